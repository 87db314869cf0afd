#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace core {

// One GET on the calling thread: a network access manager, a timer and an
// event loop of the call's own, all gone when it returns. Used by the fetch
// engine, the imagery version probe and the geocoder, each with its own limit.
struct HttpResult
{
    enum Outcome {
        NotSent,  // no URL: nothing was requested
        TimedOut, // the limit passed first; the request was dropped
        Failed,   // the reply ended with an error (connection, HTTP status)
        Finished  // the reply ended without error; body may be empty
    };
    Outcome outcome = NotSent;
    QByteArray body;
    QString errorText;
    int errorCode = 0; // QNetworkReply::NetworkError
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

HttpResult HttpGet(const QString &url, const HttpHeaders &headers, int timeoutMs);

} // namespace core
