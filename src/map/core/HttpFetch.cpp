#include "HttpFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace core {

HttpResult HttpGet(const QString &url, const HttpHeaders &headers, int timeoutMs)
{
    HttpResult result;
    if (url.isEmpty())
        return result;
    QEventLoop loop;
    QNetworkAccessManager manager;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);

    QNetworkRequest request{QUrl(url)};
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    QNetworkReply *reply = manager.get(request);
    timer.start(timeoutMs);
    loop.exec();

    if (!timer.isActive()) {
        result.outcome = HttpResult::TimedOut;
        reply->abort();
        delete reply;
        return result;
    }
    timer.stop();
    if (reply->error() != QNetworkReply::NoError) {
        result.outcome = HttpResult::Failed;
        result.errorText = reply->errorString();
        result.errorCode = int(reply->error());
    } else {
        result.outcome = HttpResult::Finished;
        result.body = reply->readAll();
    }
    delete reply;
    return result;
}

} // namespace core
