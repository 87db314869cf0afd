#include "CloudRequest.h"

#include "ServerApiConfig.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

void sendCloudRequest(const QByteArray &method, const QUrl &url, const QByteArray &authorization,
                      const QByteArray &body, QObject *context,
                      const std::function<void(QNetworkReply *)> &done)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), authorization);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(ServerApiConfig::instance()->requestTimeoutMs());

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
    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager, guard, done] {
        if (guard)
            done(reply);
        reply->deleteLater();
        manager->deleteLater();
    });
}

int cloudReplyStatus(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}
