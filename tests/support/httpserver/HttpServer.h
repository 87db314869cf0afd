#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

class QThread;
class HttpServerCore;

// An HTTP/1.1 server on 127.0.0.1 in a thread of its own, standing in for the
// station's outside services (firmware servers, later the cloud, the internet
// probe). Replies are canned per path; faults are switches on a reply: a delay
// before it, a body paced out in small pieces, a body that stalls after some
// bytes with the connection left open, a connection dropped after some bytes.
// Every request is recorded. Content-Length always announces the whole body,
// so a stalled or dropped body looks short to the client, as on a real line;
// a chunked or endless body announces none. Headers go out as set, whatever
// the request asked for: a Content-Encoding the client refused is sent all
// the same, as a careless host does.
//
// Growing it: a later suite adds what its peer needs (methods, a handler per
// path) beside the canned replies; the switches stay as they are.
class HttpServer
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Reply {
        int status = 200;
        QByteArray reason;        // empty: the usual phrase of the status
        Headers headers;          // added after the status line
        QByteArray body;
        int delayMs = 0;          // wait before anything is sent
        int chunkBytes = 0;       // > 0: the body goes out in pieces of this size ...
        int chunkIntervalMs = 0;  // ... this far apart
        qint64 stallAfter = -1;   // >= 0: this many body bytes, then silence
        qint64 dropAfter = -1;    // >= 0: this many body bytes, then the connection closes
        bool held = false;        // nothing is sent until releaseHeld()
        bool chunked = false;     // Transfer-Encoding: chunked, no Content-Length
        bool endless = false;     // the body again and again until the client goes
    };

    struct Request {
        QByteArray method;
        QByteArray target;  // as sent, e.g. "/Firmware/stable/x.px4?y=1"
        QByteArray path;    // target without the query
        Headers headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Listens on 127.0.0.1 (port 0: any free one).
    bool start(quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    // The reply for requests whose path (without query) is exactly this.
    void setReply(const QByteArray &path, const Reply &reply);
    // The reply for every other path (a 404 unless set).
    void setFallback(const Reply &reply);
    void clearReplies();
    // Sends the replies held back so far (the request has been answered
    // only once the test says so: an outstanding download on demand).
    void releaseHeld();
    // Requests whose held reply has not been released yet.
    int heldCount() const;

    QList<Request> requests() const;
    // "METHOD target" of every request, in arrival order.
    QList<QByteArray> requestLines() const;
    int requestCount(const QByteArray &path) const;
    void clearRequests();
    // Connections closed by the client before its reply was complete
    // (a cancelled or timed-out download).
    int abandonedReplies() const;

    static QByteArray reasonPhrase(int status);

private:
    friend class HttpServerCore;
    Reply replyFor(const QByteArray &path) const;
    void record(const Request &request);
    void noteAbandoned();
    void setHeld(int count);

    mutable QMutex m_mutex;
    QHash<QByteArray, Reply> m_replies;
    Reply m_fallback;
    QList<Request> m_requests;
    int m_abandoned = 0;
    int m_held = 0;

    QThread *m_thread = nullptr;
    HttpServerCore *m_core = nullptr;
    quint16 m_port = 0;
};
