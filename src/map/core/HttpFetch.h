#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>

namespace core {

// One GET on the calling thread: a network access manager, a timer and an
// event loop of the call's own, all gone when it returns. Used by the fetch
// engine, the imagery version probe and the geocoder, each with its own limit.
struct HttpResult
{
    enum Outcome {
        NotSent,  // no URL: nothing was requested
        TimedOut, // the limit passed first; the request was dropped
        Aborted,  // the abort flag was raised first; the request was dropped
        Failed,   // the reply ended with an error (connection, HTTP status)
        Finished  // the reply ended without error; body may be empty
    };
    Outcome outcome = NotSent;
    QByteArray body;
    QString errorText;
    int errorCode = 0; // QNetworkReply::NetworkError
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// With abort, the call also ends (Aborted) soon after *abort turns true,
// whatever the host does: a program told to stop does not wait out a slow or
// silent host.
HttpResult HttpGet(const QString &url, const HttpHeaders &headers, int timeoutMs,
                   const std::atomic<bool> *abort = nullptr);

} // namespace core
