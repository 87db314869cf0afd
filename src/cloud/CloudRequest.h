#pragma once

#include <QByteArray>
#include <QUrl>

#include <functional>

// The service answers with JSON of a few kilobytes (drone lists, firmware
// information, sign-in records); a host that goes wrong is cut off here.
constexpr qint64 kMaxCloudReplyBytes = 16 * 1024 * 1024;

class QHttpMultiPart;
class QNetworkReply;
class QObject;

// One request to the maker's cloud, as every cloud caller sends it: a
// network access manager of its own, Content-Type "application/json",
// redirects not followed (a 302 is itself the answer), TLS certificate errors
// never ignored, and the configured time limit, after which the request ends
// like a lost connection (no status, no body). `done` runs once with the
// finished reply unless `context` is gone by then; reply and manager are
// released afterwards. The Authorization value is never logged. A 401 to a
// request that carried the signed-in operator's token ends that sign-in
// (SkyholdLogin::noteCloudReply) before `done` runs; `done` still reads the
// status and must say that the sign-in was refused (cloudSignInRefused()),
// never take the refusal for an empty answer.
//
// Its answer is bounded by what it holds: asked for unpacked, refused when it
// comes packed all the same (PlainBody.h), and ended once past
// kMaxCloudReplyBytes; either ends like a lost connection, the reason in the
// log.
void sendCloudRequest(const QByteArray &method, const QUrl &url, const QByteArray &authorization,
                      const QByteArray &body, QObject *context,
                      const std::function<void(QNetworkReply *)> &done);

// A multipart form POSTed the same way (its own Content-Type, the same time
// limit, no redirects, certificate errors never ignored); the body, which
// may stream from files it owns, belongs to the reply from here on.
void sendCloudMultipart(const QUrl &url, const QByteArray &authorization, QHttpMultiPart *body,
                        QObject *context, const std::function<void(QNetworkReply *)> &done);

// Why the answer cannot be used as the cloud's, in the operator's words (from
// LocalStrings); empty when the cloud answered with a body of its own. Said
// where the operator acted, instead of taking the answer for a refusal:
// refused by the bounded reader (packed, too large), no answer within the
// limit, a closed port, an answer cut before its end, another failure of
// the connection, or a page that is
// not the cloud's (a 2xx answer whose body is not JSON: what a captive
// portal sends in its place).
QString cloudAnswerProblem(QNetworkReply *reply, const QByteArray &body);

// The reply's HTTP status, 0 when the service did not answer.
int cloudReplyStatus(QNetworkReply *reply);

// The service refused the request's credentials (HTTP 401).
bool cloudSignInRefused(QNetworkReply *reply);

// A bearer authorization without its token ("Bearer " and nothing after it):
// there is no sign-in to present. Such a request never leaves the station;
// sendCloudRequest and sendCloudMultipart end it at once as the service
// would, refused (HTTP 401), so its caller says so in its own words.
bool cloudAuthorizationMissing(const QByteArray &authorization);
