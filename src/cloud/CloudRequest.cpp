/*
 * Sends requests to the cloud and judges their answers. Each request gets a network access manager
 * of its own. A bearer authorization with no token is never sent; it gets a local 401 reply
 * instead, so callers see one path either way. whenFinished bounds the reply's size, tells the
 * sign-in the status, runs the caller's callback if its context still exists, and then releases
 * both the reply and the manager. cloudAnswerProblem turns a failed or foreign answer into the
 * operator's text.
 */
#include "CloudRequest.h"

#include "LocalStrings.h"
#include "PlainBody.h"
#include "ServerApiConfig.h"
#include "SkyholdLogin.h"

#include <QBuffer>
#include <QDebug>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {
// The answer to a request that was never sent for want of a sign-in: refused
// as the service refuses a missing token, finished once control returns to
// the event loop, with nothing to read.
class UnsentRefusal : public QNetworkReply
{
public:
    // Only GET and POST map to their own operations; any other method is reported as
    // CustomOperation.
    UnsentRefusal(const QNetworkRequest &request, const QByteArray &method, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(method == "GET" ? QNetworkAccessManager::GetOperation
                                     : method == "POST" ? QNetworkAccessManager::PostOperation
                                                        : QNetworkAccessManager::CustomOperation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 401);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QByteArrayLiteral("Unauthorized"));
        setError(QNetworkReply::AuthenticationRequiredError, QStringLiteral("Not signed in: the request was not sent"));
        open(QIODevice::ReadOnly);
        // Queued because whenFinished connects to finished only after this constructor returns; a
        // signal emitted here would reach nobody.
        QMetaObject::invokeMethod(this, [this] {
            setFinished(true);
            emit finished();
        }, Qt::QueuedConnection);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    // Returning -1 together with bytesAvailable 0 makes readAll() give an empty body.
    qint64 readData(char *, qint64) override { return -1; }
};

QNetworkRequest cloudRequest(const QUrl &url, const QByteArray &authorization)
{
    QNetworkRequest request(url);
    if (!authorization.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), authorization);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(ServerApiConfig::instance()->requestTimeoutMs());
    // Applied last, so the plain-body request covers every header set above.
    askPlainBody(request);
    return request;
}

void whenFinished(QNetworkReply *reply, QNetworkAccessManager *manager, QObject *context,
                  const std::function<void(QNetworkReply *)> &done)
{
    boundReply(reply, kMaxCloudReplyBytes, QStringLiteral("Cloud answer to %1").arg(reply->url().path()));
    // If the context is destroyed first, done is skipped, but the reply and manager are still
    // released.
    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager, guard, done] {
        // The sign-in learns of a refusal before the caller reads the reply.
        SkyholdLogin::instance()->noteCloudReply(
            reply->request().rawHeader(QByteArrayLiteral("Authorization")), cloudReplyStatus(reply));
        if (guard)
            done(reply);
        reply->deleteLater();
        manager->deleteLater();
    });
}
} // namespace

void sendCloudMultipart(const QUrl &url, const QByteArray &authorization, QHttpMultiPart *body,
                        QObject *context, const std::function<void(QNetworkReply *)> &done)
{
    auto *manager = new QNetworkAccessManager();
    // The refusal is parented to the manager, so it is freed along the same path as a real reply.
    QNetworkReply *reply = cloudAuthorizationMissing(authorization)
        ? new UnsentRefusal(cloudRequest(url, authorization), "POST", manager)
        : manager->post(cloudRequest(url, authorization), body);
    // The body is owned by the reply even when nothing is sent, so it is freed with the refusal
    // too.
    body->setParent(reply);
    whenFinished(reply, manager, context, done);
}

void sendCloudRequest(const QByteArray &method, const QUrl &url, const QByteArray &authorization,
                      const QByteArray &body, QObject *context,
                      const std::function<void(QNetworkReply *)> &done)
{
    QNetworkRequest request = cloudRequest(url, authorization);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    auto *manager = new QNetworkAccessManager();
    QNetworkReply *reply = nullptr;
    if (cloudAuthorizationMissing(authorization)) {
        qWarning() << "Cloud request not sent: no sign-in to present" << url.path();
        reply = new UnsentRefusal(request, method, manager);
    } else if (method == "GET") {
        reply = manager->get(request);
    } else {
        // The buffer is parented to the manager, which is deleted only after finished. Every
        // method other than GET, POST included, goes through sendCustomRequest with this buffer.
        auto *buffer = new QBuffer(manager);
        buffer->setData(body);
        buffer->open(QIODevice::ReadOnly);
        reply = manager->sendCustomRequest(request, method, buffer);
    }
    whenFinished(reply, manager, context, done);
}

int cloudReplyStatus(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool cloudAuthorizationMissing(const QByteArray &authorization)
{
    const QByteArray value = authorization.trimmed();
    const QByteArray scheme = QByteArrayLiteral("bearer");
    // For example, "Bearer " trims to "Bearer": its first six letters lower-case to "bearer" and
    // nothing follows, so the result is true. For "Bearer abc" or "Basic x" the result is false.
    return value.size() >= scheme.size() && value.left(scheme.size()).toLower() == scheme
        && value.mid(scheme.size()).trimmed().isEmpty();
}

bool cloudSignInRefused(QNetworkReply *reply)
{
    return cloudReplyStatus(reply) == 401;
}

QString cloudAnswerProblem(QNetworkReply *reply, const QByteArray &body)
{
    const auto text = [](const char *key) {
        return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
    };
    // Refusals by the bounded reader are checked before the status, since such a reply may still
    // carry one.
    switch (replyRefusalKind(reply)) {
    case Refusal::Packed:
        return text("cloudAnswerPacked");
    case Refusal::TooLarge:
        return text("cloudAnswerTooLarge").arg(kMaxCloudReplyBytes / (1024 * 1024));
    case Refusal::None:
        break;
    }
    const int status = cloudReplyStatus(reply);
    // A connection that failed after the head came: the answer was cut (or
    // did not end within the limit), not another page.
    if (status != 0 && reply->error() != QNetworkReply::NoError
        && reply->error() < QNetworkReply::ProxyConnectionRefusedError)
        return text("cloudAnswerCut").arg(reply->errorString());
    if (status == 0) {
        if (reply->error() == QNetworkReply::NoError)
            return QString();
        const QUrl url = reply->url();
        if (reply->error() == QNetworkReply::ConnectionRefusedError)
            return text("cloudPortClosed").arg(url.host()).arg(url.port(url.scheme() == QLatin1String("http") ? 80 : 443));
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            return text("cloudNoAnswer").arg((ServerApiConfig::instance()->requestTimeoutMs() + 999) / 1000);
        return text("cloudUnreachable").arg(reply->errorString());
    }
    // Only a non-empty 2xx body must parse as JSON. Other statuses, and empty bodies, return empty
    // here.
    if (status >= 200 && status < 300 && !body.trimmed().isEmpty()) {
        QJsonParseError error;
        QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            return text("cloudNotItsPage");
    }
    return QString();
}
