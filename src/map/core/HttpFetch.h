#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace core {

// One GET on the calling thread: a network access manager, a timer and an
// event loop of the call's own, all gone when it returns. Used by the fetch
// engine, the imagery version probe and the geocoder, each with its own limits.
//
// Bounded in time and in size: the whole answer, body included, must end
// within the time limit, and a body that grows past maxBytes is dropped as
// soon as it does. The count is of what the body holds: the body is asked
// for unpacked, and one that comes packed all the same is dropped unread
// (PlainBody.h). The body is taken from the reply as it arrives and the
// reply's own buffer is kept small, so a host that never ends its body costs
// at most maxBytes and one piece more, not what it manages to send.
struct HttpResult
{
    enum Outcome {
        NotSent,  // no URL: nothing was requested
        TimedOut, // the limit passed first; the request was dropped
        Aborted,  // AbortAllFetches() came first, or a signal ended the wait; dropped
        TooLarge, // the body (or its announced length) passed maxBytes; dropped
        Packed,   // the body came packed (gzip, deflate) though asked plain; dropped
        Failed,   // the reply ended with an error (connection, HTTP status)
        Finished  // the reply ended without error; body may be empty
    };
    Outcome outcome = NotSent;
    QByteArray body;      // only when Finished
    QString errorText;    // Failed and Packed: why, in words
    int errorCode = 0;    // QNetworkReply::NetworkError
    bool answered = false; // the host's answer had begun (its head came)
    qint64 bytesRead = 0;  // body bytes taken from the reply, whatever the outcome
};

// What the reply may hold before the call has taken it: the network thread
// stops reading the socket beyond this, so an endless body waits in the
// host's socket, not in this process, and a call reads at most this much past
// its maxBytes.
constexpr qint64 kReplyBufferBytes = 64 * 1024;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// A call ends early (Aborted) once AbortAllFetches() was called.
HttpResult HttpGet(const QString &url, const HttpHeaders &headers, int timeoutMs, qint64 maxBytes);

// For a program that is ending: every request under way ends within a few
// milliseconds and every later one at once, unanswered, whatever the host
// does, so that a slow or silent host does not hold the program past its
// stop. One lock-free store: safe to call from a signal handler. Not undone.
void AbortAllFetches();

} // namespace core
