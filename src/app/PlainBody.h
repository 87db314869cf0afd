#pragma once

#include <QString>
#include <QtGlobal>

class QNetworkReply;
class QNetworkRequest;

// Every byte limit on an HTTP reply counts what the body holds, not what
// came over the wire. Qt's network access asks for gzip and deflate on its
// own and inflates the body before any reader sees it, so a small packed
// body (1 MB that inflates to 1 GiB) would pass every count only after it
// had filled memory. Each request therefore asks for the body as it is
// ("Accept-Encoding: identity", which also turns Qt's inflating off), and a
// reply that comes packed all the same is refused: its real size cannot be
// bounded before it is unpacked.
//
// Every network reader of the station goes through here (a source scan in
// the suite holds every reader to it): askPlainBody on the request, then
// boundReply on the reply, or, for a reader that streams and counts its own
// bytes, packedBodyProblem on the head.

// Asks for the body unpacked.
void askPlainBody(QNetworkRequest &request);

// Why the reply cannot be taken: the host packed its body although asked not
// to (naming the packing); empty when the body comes as it is. Read once the
// reply's head came (metaDataChanged, or any later signal).
QString packedBodyProblem(const QNetworkReply *reply);

// The one bounded reader. Ends the reply as a lost connection would
// (aborted) once it comes packed or its body passes maxBytes (counted as
// received, which with an unpacked body is what it holds; an announced
// length past the limit ends it before its body). A reader that holds the
// body until the end (HoldsBody) also gets a bounded read buffer, so an
// endless answer cannot fill memory ahead of the count. The reason, in
// words, stays on the reply (replyRefusal) and goes to the log under
// `what`.
// A reader that streams (Streams) writes each piece away as it comes; its
// reply holds at most kStreamBufferBytes ahead of it.
enum class BodyUse { HoldsBody, Streams };
constexpr qint64 kStreamBufferBytes = 1024 * 1024;
void boundReply(QNetworkReply *reply, qint64 maxBytes, const QString &what, BodyUse use = BodyUse::HoldsBody);

// Why boundReply refused the reply; empty when it did not.
QString replyRefusal(const QNetworkReply *reply);
enum class Refusal { None, Packed, TooLarge };
Refusal replyRefusalKind(const QNetworkReply *reply);
