/*
 * Serves canned HTTP replies from a worker thread, split between HttpServer, which holds the
 * configuration and the request log under one mutex, and HttpServerCore, which lives in that
 * thread and owns the listening socket and connections. start(), stop() and releaseHeld() cross
 * into the worker with blocking queued invocations, so every socket is created, used and destroyed
 * in its own thread. The core calls back into the owner through replyFor(), record(), setHeld()
 * and noteAbandoned(), each taking the mutex. Each connection parses requests in order, picks a
 * reply by path and sends it as a head followed by a body paced by timers.
 */
#include "HttpServer.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QSharedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

// Requests larger than this are not what the station sends; the connection is
// closed instead of buffering without end.
constexpr int kMaxRequestBytes = 1024 * 1024;
// What an endless body may keep waiting on this side for a slow reader.
constexpr qint64 kEndlessBufferBytes = 256 * 1024;

} // namespace

// Lives in the server's thread: the listening socket, the connections and the
// timers that pace replies.
class HttpServerCore : public QObject
{
public:
    // The owner is not owned; it must outlive the core, which HttpServer::stop() ensures by
    // deleting the core first.
    explicit HttpServerCore(HttpServer *owner) : m_owner(owner) {}

    bool listen(quint16 port)
    {
        // Runs in the worker thread via start(); parenting to the core keeps the server in that
        // thread, and shutdown() deletes it.
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, port))
            return false;
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket *s = m_server->nextPendingConnection())
                accept(s);
        });
        return true;
    }
    quint16 port() const { return m_server ? m_server->serverPort() : 0; }

    void releaseHeld()
    {
        // Looping over a copy keeps the loop unaffected if a sent reply leads to another held
        // request being appended. A null socket pointer means the client has already gone.
        const auto held = m_held;
        m_held.clear();
        for (const auto &h : held) {
            if (h.first)
                sendHead(h.first, h.second);
        }
        m_owner->setHeld(0);
    }

    void shutdown()
    {
        m_held.clear();
        for (const QPointer<QTcpSocket> &s : qAsConst(m_sockets)) {
            if (s) {
                // Dropping the signals first keeps the disconnected handler from running during
                // abort(), where it would edit m_sockets mid-loop and count abandoned replies.
                s->disconnect();
                s->abort();
                delete s.data();
            }
        }
        m_sockets.clear();
        delete m_server;
        m_server = nullptr;
    }

private:
    // Per-connection state, shared through QSharedPointer by the socket's lambdas and pending
    // timers, so it lives as long as any of them.
    struct Conn {
        QByteArray in;
        bool busy = false;         // a reply is going out (or stalled)
        bool closeAfter = false;
        HttpServer::Reply reply;
        qint64 sent = 0;           // body bytes written so far
    };

    void accept(QTcpSocket *s)
    {
        m_sockets.append(s);
        auto conn = QSharedPointer<Conn>::create();
        // The socket is the context object, so these handlers and every timer bound to s die with
        // the socket.
        connect(s, &QTcpSocket::readyRead, s, [this, s, conn] {
            conn->in += s->readAll();
            // Past 1 MiB of unanswered input the connection is aborted instead of buffered.
            if (conn->in.size() > kMaxRequestBytes) {
                s->abort();
                return;
            }
            serveNext(s, conn);
        });
        connect(s, &QTcpSocket::disconnected, s, [this, s, conn] {
            // A reply still going out, stalled or held when the connection ends counts as
            // abandoned.
            if (conn->busy)
                m_owner->noteAbandoned();
            m_sockets.removeAll(s);
            s->deleteLater();
        });
    }

    // Takes one complete request off the input, if there is one and no reply
    // is under way (requests on one connection are answered in order).
    void serveNext(QTcpSocket *s, const QSharedPointer<Conn> &conn)
    {
        if (conn->busy)
            return;
        // Lines are split on '\n' and trimmed, which also strips each '\r'.
        const int end = conn->in.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        HttpServer::Request req;
        const QList<QByteArray> lines = conn->in.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        // "/a/b?x=1" gives "/a/b"; a target without '?' is taken whole.
        req.path = req.target.left(req.target.indexOf('?') < 0 ? req.target.size() : req.target.indexOf('?'));
        qint64 length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            // Lines with no colon, or one at position 0 (an empty name), are skipped.
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            req.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // For a head ending at 40 with Content-Length 10, at least 54 bytes (40 + 4 + 10) must be
        // buffered.
        if (conn->in.size() < end + 4 + length)
            return; // the body is still coming
        req.body = conn->in.mid(end + 4, int(length));
        // Only this request is consumed; pipelined bytes after it stay for the next serveNext().
        conn->in.remove(0, int(end + 4 + length));
        m_owner->record(req);

        conn->busy = true;
        conn->sent = 0;
        // replyFor() returns a copy, so a later setReply() does not change this response.
        conn->reply = m_owner->replyFor(req.path);
        conn->closeAfter = req.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
        if (conn->reply.held) {
            m_held.append({QPointer<QTcpSocket>(s), conn});
            m_owner->setHeld(m_held.size());
            return;
        }
        // Even a zero delay goes through the event loop, and the timer is dropped if the socket is
        // deleted first.
        QTimer::singleShot(qMax(0, conn->reply.delayMs), s, [this, s, conn] { sendHead(s, conn); });
    }

    void sendHead(QTcpSocket *s, const QSharedPointer<Conn> &conn)
    {
        const HttpServer::Reply &r = conn->reply;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' '
                          + (r.reason.isEmpty() ? HttpServer::reasonPhrase(r.status) : r.reason) + "\r\n";
        bool hasLength = false;
        for (const auto &h : r.headers) {
            head += h.first + ": " + h.second + "\r\n";
            // A Content-Length set by the test suppresses the computed one below.
            hasLength = hasLength || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        }
        if (r.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!hasLength && !r.endless)
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        head += "\r\n";
        s->write(head);
        sendBody(s, conn);
    }

    // The endless body: as fast as the client takes it, never more than a
    // little waiting in this side's buffer.
    void sendEndless(QTcpSocket *s, const QSharedPointer<Conn> &conn)
    {
        const HttpServer::Reply &r = conn->reply;
        if (s->state() != QAbstractSocket::ConnectedState || r.body.isEmpty())
            return;
        if (s->bytesToWrite() < kEndlessBufferBytes) {
            // The body wraps: with a 10-byte body and chunkBytes 4, pieces start at 0, 4 and 8 (2
            // bytes, sent becomes 10), then again at 0.
            const qint64 at = conn->sent % r.body.size();
            QByteArray piece = r.body.mid(int(at), r.chunkBytes > 0 ? r.chunkBytes : -1);
            conn->sent += piece.size();
            if (r.chunked)
                piece = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            s->write(piece);
        }
        // A full buffer retries after 5 ms; otherwise the next piece follows after
        // chunkIntervalMs.
        QTimer::singleShot(s->bytesToWrite() < kEndlessBufferBytes ? qMax(0, r.chunkIntervalMs) : 5, s,
                           [this, s, conn] { sendEndless(s, conn); });
    }

    void sendBody(QTcpSocket *s, const QSharedPointer<Conn> &conn)
    {
        const HttpServer::Reply &r = conn->reply;
        if (r.endless) {
            sendEndless(s, conn);
            return;
        }
        // The smallest of body size, stallAfter and dropAfter: a 100-byte body with stallAfter 30
        // and chunkBytes 8 goes out as 8, 8, 8 and 6 bytes.
        qint64 limit = r.body.size();
        if (r.stallAfter >= 0)
            limit = qMin(limit, r.stallAfter);
        if (r.dropAfter >= 0)
            limit = qMin(limit, r.dropAfter);
        qint64 piece = limit - conn->sent;
        if (r.chunkBytes > 0)
            piece = qMin<qint64>(piece, r.chunkBytes);
        if (piece > 0) {
            if (r.chunked)
                s->write(QByteArray::number(piece, 16) + "\r\n");
            s->write(r.body.constData() + conn->sent, piece);
            if (r.chunked)
                s->write("\r\n");
            conn->sent += piece;
        }
        if (conn->sent < limit) {
            // More to send: the next piece goes out after chunkIntervalMs.
            QTimer::singleShot(qMax(0, r.chunkIntervalMs), s, [this, s, conn] { sendBody(s, conn); });
            return;
        }
        if (r.dropAfter >= 0 && conn->sent < r.body.size()) {
            // Flushes what was written before closing so the client receives exactly dropAfter
            // bytes.
            s->flush();
            s->disconnectFromHost();
            return;
        }
        if (r.stallAfter >= 0 && conn->sent < r.body.size())
            return; // silence; the connection stays open until the client gives up
        if (r.chunked)
            s->write("0\r\n\r\n");
        // Clearing busy before serveNext() lets a pipelined request queued behind this one be
        // answered.
        conn->busy = false;
        if (conn->closeAfter) {
            s->disconnectFromHost();
            return;
        }
        serveNext(s, conn);
    }

    HttpServer *m_owner;
    QList<QPair<QPointer<QTcpSocket>, QSharedPointer<Conn>>> m_held;
    QTcpServer *m_server = nullptr;
    QList<QPointer<QTcpSocket>> m_sockets;
};

QByteArray HttpServer::Request::header(const QByteArray &name) const
{
    // Case-insensitive; the first matching header wins and an absent one gives an empty array.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

HttpServer::HttpServer()
{
    // The default fallback, restored by clearReplies().
    m_fallback.status = 404;
    m_fallback.body = "not found";
}

HttpServer::~HttpServer()
{
    stop();
}

bool HttpServer::start(quint16 port)
{
    // A running server is shut down first, so start() also restarts.
    stop();
    m_thread = new QThread;
    // Created without a parent so it can be moved to the new thread.
    m_core = new HttpServerCore(this);
    m_core->moveToThread(m_thread);
    m_thread->start();
    bool ok = false;
    quint16 bound = 0;
    HttpServerCore *core = m_core;
    // The blocking call waits for listen() in the worker, which keeps the references to ok and
    // bound valid; like any BlockingQueuedConnection it deadlocks if called from the worker thread
    // itself.
    QMetaObject::invokeMethod(
        m_core,
        [core, port, &ok, &bound] {
            ok = core->listen(port);
            bound = core->port();
        },
        Qt::BlockingQueuedConnection);
    // With port 0 this is the port the system picked.
    m_port = bound;
    if (!ok)
        stop();
    return ok;
}

void HttpServer::stop()
{
    if (!m_thread)
        return;
    HttpServerCore *core = m_core;
    // Sockets belong to the worker thread, so they are torn down there before the thread quits and
    // the core is deleted.
    QMetaObject::invokeMethod(m_core, [core] { core->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_core;
    delete m_thread;
    m_core = nullptr;
    m_thread = nullptr;
    m_port = 0;
}

QString HttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void HttpServer::setReply(const QByteArray &path, const Reply &reply)
{
    QMutexLocker lock(&m_mutex);
    // A second reply for the same path replaces the first.
    m_replies.insert(path, reply);
}

void HttpServer::setFallback(const Reply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_fallback = reply;
}

void HttpServer::clearReplies()
{
    QMutexLocker lock(&m_mutex);
    m_replies.clear();
    m_fallback = Reply();
    m_fallback.status = 404;
    m_fallback.body = "not found";
}

HttpServer::Reply HttpServer::replyFor(const QByteArray &path) const
{
    QMutexLocker lock(&m_mutex);
    // Exact path match, otherwise a copy of the fallback.
    return m_replies.value(path, m_fallback);
}

void HttpServer::record(const Request &request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
}

void HttpServer::releaseHeld()
{
    // Does nothing before start() or after stop().
    if (!m_core)
        return;
    HttpServerCore *core = m_core;
    QMetaObject::invokeMethod(m_core, [core] { core->releaseHeld(); }, Qt::BlockingQueuedConnection);
}

int HttpServer::heldCount() const
{
    QMutexLocker lock(&m_mutex);
    // The count the core last reported through setHeld().
    return m_held;
}

void HttpServer::setHeld(int count)
{
    QMutexLocker lock(&m_mutex);
    m_held = count;
}

void HttpServer::noteAbandoned()
{
    QMutexLocker lock(&m_mutex);
    ++m_abandoned;
}

QList<HttpServer::Request> HttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<QByteArray> HttpServer::requestLines() const
{
    QMutexLocker lock(&m_mutex);
    QList<QByteArray> lines;
    for (const Request &r : m_requests)
        lines.append(r.method + ' ' + r.target);
    return lines;
}

int HttpServer::requestCount(const QByteArray &path) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const Request &r : m_requests)
        n += (r.path == path) ? 1 : 0;
    return n;
}

void HttpServer::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    // Also resets the abandoned count, so one call starts a fresh tally.
    m_abandoned = 0;
}

int HttpServer::abandonedReplies() const
{
    QMutexLocker lock(&m_mutex);
    return m_abandoned;
}

QByteArray HttpServer::reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Any status not listed gets the generic phrase "Status".
    default: return "Status";
    }
}
