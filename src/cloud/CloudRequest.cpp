#include "CloudRequest.h"

#include "PlainBody.h"
#include "ServerApiConfig.h"
#include "SkyholdLogin.h"

#include <QBuffer>
#include <QDebug>
#include <QHttpMultiPart>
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
        QMetaObject::invokeMethod(this, [this] {
            setFinished(true);
            emit finished();
        }, Qt::QueuedConnection);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

QNetworkRequest cloudRequest(const QUrl &url, const QByteArray &authorization)
{
    QNetworkRequest request(url);
    if (!authorization.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), authorization);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(ServerApiConfig::instance()->requestTimeoutMs());
    askPlainBody(request);
    return request;
}

// An answer packed although asked plain, or one past the limit, ends as a
// lost connection would; the log says which.
void boundReply(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        const QString packed = packedBodyProblem(reply);
        if (packed.isEmpty())
            return;
        qWarning().noquote() << QStringLiteral("Cloud answer to %1 refused: %2").arg(reply->url().path(), packed);
        reply->abort();
    });
    const auto refuseLarge = [reply](qint64 received) {
        qWarning().noquote() << QStringLiteral("Cloud answer to %1 refused: more than %2 bytes (cut off after %3)")
                                    .arg(reply->url().path())
                                    .arg(kMaxCloudReplyBytes)
                                    .arg(received);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [refuseLarge](qint64 received, qint64 announced) {
        if (received > kMaxCloudReplyBytes || announced > kMaxCloudReplyBytes)
            refuseLarge(received);
    });
    // The body waits in the reply until it ends, and the network thread
    // reads ahead of the progress count: unbounded, an endless answer fills
    // memory well past the limit before the count reaches it. What the reply
    // holds is judged as it arrives instead. Its buffer is bounded too, at
    // twice the limit: the network thread stops short of a full buffer by up
    // to a read (megabytes), so a bound at the limit itself could stall an
    // answer just under it until the transfer timeout.
    reply->setReadBufferSize(2 * kMaxCloudReplyBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, refuseLarge] {
        if (reply->isRunning() && reply->bytesAvailable() > kMaxCloudReplyBytes)
            refuseLarge(reply->bytesAvailable());
    });
}

void whenFinished(QNetworkReply *reply, QNetworkAccessManager *manager, QObject *context,
                  const std::function<void(QNetworkReply *)> &done)
{
    boundReply(reply);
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
    QNetworkReply *reply = cloudAuthorizationMissing(authorization)
        ? new UnsentRefusal(cloudRequest(url, authorization), "POST", manager)
        : manager->post(cloudRequest(url, authorization), body);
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
    return value.size() >= scheme.size() && value.left(scheme.size()).toLower() == scheme
        && value.mid(scheme.size()).trimmed().isEmpty();
}

bool cloudSignInRefused(QNetworkReply *reply)
{
    return cloudReplyStatus(reply) == 401;
}
