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
        Aborted,  // AbortAllFetches() came first; the request was dropped
        Failed,   // the reply ended with an error (connection, HTTP status)
        Finished  // the reply ended without error; body may be empty
    };
    Outcome outcome = NotSent;
    QByteArray body;
    QString errorText;
    int errorCode = 0; // QNetworkReply::NetworkError
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// A call ends early (Aborted) once AbortAllFetches() was called.
HttpResult HttpGet(const QString &url, const HttpHeaders &headers, int timeoutMs);

// For a program that is ending: every request under way ends within a few
// milliseconds and every later one at once, unanswered, whatever the host
// does, so that a slow or silent host does not hold the program past its
// stop. One lock-free store: safe to call from a signal handler. Not undone.
void AbortAllFetches();

} // namespace core
