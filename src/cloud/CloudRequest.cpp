#include "CloudRequest.h"

#include "ServerApiConfig.h"
#include "SkyholdLogin.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {
QNetworkRequest cloudRequest(const QUrl &url, const QByteArray &authorization)
{
    QNetworkRequest request(url);
    request.setRawHeader(QByteArrayLiteral("Authorization"), authorization);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(ServerApiConfig::instance()->requestTimeoutMs());
    return request;
}

void whenFinished(QNetworkReply *reply, QNetworkAccessManager *manager, QObject *context,
                  const std::function<void(QNetworkReply *)> &done)
{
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
    QNetworkReply *reply = manager->post(cloudRequest(url, authorization), body);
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
    if (method == "GET") {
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

bool cloudSignInRefused(QNetworkReply *reply)
{
    return cloudReplyStatus(reply) == 401;
}
