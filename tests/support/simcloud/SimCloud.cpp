/*
 * Serves scripted HTTP/1.1 on a local port: accept registers each socket with a Connection buffer,
 * readFrom appends incoming bytes and calls parseOne until no whole request is left, and each
 * parsed request is recorded in m_requests, signalled, then passed to answer. answer takes a reply
 * from the per method-and-path script, else from the handler, else a 404, and writes it or acts
 * out its fault. start and startTls both call stop first, so one listener and its connections
 * exist at a time; with TLS, TlsServer hands over QSslSocket objects already told to encrypt.
 */
#include "SimCloud.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#ifndef SIMCLOUD_CERT_DIR
#error "SIMCLOUD_CERT_DIR names the folder of the build's test certificates"
#endif

namespace {

// Any status not listed still gets a phrase: 418 goes out as HTTP/1.1 418 Status.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Key into m_script, e.g. GET and /a%20b give "GET /a%20b"; the path is matched still encoded.
QByteArray scriptKey(const QByteArray &method, const QByteArray &path)
{
    return method + ' ' + path;
}

// A parameter of a header value such as `name="x"` or `boundary=y`.
QByteArray headerParameter(const QByteArray &value, const QByteArray &name)
{
    // Group 2 is a quoted value, group 3 a bare one up to the next semicolon; the (^|;) anchor
    // keeps name from matching inside filename, so form-data; name="file"; filename="x.bin" gives
    // file and x.bin.
    const QRegularExpression re(QStringLiteral("(?:^|;)\\s*%1=(\"([^\"]*)\"|([^;]*))")
                                    .arg(QRegularExpression::escape(QString::fromLatin1(name))),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(value));
    if (!m.hasMatch())
        return QByteArray();
    // capturedStart tells an empty quoted value from an unquoted one: name="" takes group 2 and
    // yields empty.
    const QString found = m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
    return found.trimmed().toLatin1();
}

SimCloud::Headers parseHeaders(const QList<QByteArray> &lines)
{
    SimCloud::Headers headers;
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // The value as sent after "Name: ": blanks inside it count (the
        // station's " Bearer " starts with one).
        QByteArray value = line.mid(colon + 1);
        if (value.startsWith(' '))
            value.remove(0, 1);
        if (value.endsWith('\r'))
            value.chop(1);
        // Names are trimmed and kept in sent order, duplicates included; findHeader returns the
        // first.
        headers.append({line.left(colon).trimmed(), value});
    }
    return headers;
}

QByteArray findHeader(const SimCloud::Headers &headers, const QByteArray &name)
{
    // Names compare case-insensitively; an absent header gives an empty array, which
    // Content-Length reads as zero.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QList<SimCloud::Part> parseMultipart(const QByteArray &body, const QByteArray &boundary)
{
    QList<SimCloud::Part> parts;
    const QByteArray delimiter = "--" + boundary;
    // Each part runs from after its delimiter line to the CRLF before the next: boundary b and --b
    // CRLF H CRLF CRLF X CRLF --b-- give one part with header line H and data X, then --b-- ends
    // the walk.
    int at = body.indexOf(delimiter);
    while (at >= 0) {
        int start = at + delimiter.size();
        if (body.mid(start, 2) == "--")
            break;
        if (body.mid(start, 2) == "\r\n")
            start += 2;
        // A part with no later delimiter is dropped, so a cut body yields only its complete parts.
        const int next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        const QByteArray raw = body.mid(start, next - start);
        const int headEnd = raw.indexOf("\r\n\r\n");
        SimCloud::Part part;
        part.headers = parseHeaders(raw.left(headEnd < 0 ? 0 : headEnd).split('\n'));
        part.data = headEnd < 0 ? raw : raw.mid(headEnd + 4);
        const QByteArray disposition = findHeader(part.headers, "Content-Disposition");
        part.name = headerParameter(disposition, "name");
        part.fileName = headerParameter(disposition, "filename");
        part.contentType = findHeader(part.headers, "Content-Type");
        parts.append(part);
        at = next + 2;
    }
    return parts;
}

// Hands each accepted connection over as a TLS server socket.
class TlsServer : public QTcpServer
{
public:
    TlsServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent)
        : QTcpServer(parent), m_certificate(certificate), m_key(key)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Parented to this server, so deleting the server in stop also deletes it.
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // A client that refuses the certificate simply goes away.
        connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), socket,
                [] {});
        // The handshake proceeds in the event loop; the socket is queued at once and readyRead
        // reports only decrypted data.
        socket->startServerEncryption();
        addPendingConnection(socket);
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

} // namespace

struct SimCloud::Connection {
    QByteArray buffer;
};

namespace {
SimCloud::Reply typedReply(int status, const QByteArray &body, const QByteArray &type)
{
    SimCloud::Reply r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), type));
    return r;
}
} // namespace

SimCloud::Reply SimCloud::Reply::json(int status, const QByteArray &body)
{
    return typedReply(status, body, "application/json");
}

SimCloud::Reply SimCloud::Reply::text(int status, const QByteArray &body)
{
    return typedReply(status, body, "text/plain");
}

// Status stays 200 with an empty body; for Cut this means a zero length is announced, unless a
// body is set afterwards.
SimCloud::Reply SimCloud::Reply::failing(Fault fault)
{
    Reply r;
    r.fault = fault;
    return r;
}

QByteArray SimCloud::Request::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

QString SimCloud::Request::queryValue(const QString &key) const
{
    for (const auto &item : query)
        if (item.first == key)
            return item.second;
    return QString();
}

// The leading slash gives an empty first piece, skipped: /files/a%2Fb gives files and a/b, so a
// decoded segment may hold a slash.
QStringList SimCloud::Request::segments() const
{
    QStringList decoded;
    const QList<QByteArray> raw = path.split('/');
    for (int i = 1; i < raw.size(); ++i)
        decoded << QUrl::fromPercentEncoding(raw.at(i));
    return decoded;
}

SimCloud::SimCloud(QObject *parent) : QObject(parent) {}

SimCloud::~SimCloud()
{
    stop();
}

QString SimCloud::certificateDir()
{
    return QStringLiteral(SIMCLOUD_CERT_DIR);
}

bool SimCloud::trustTestCertificate()
{
    const QList<QSslCertificate> ours =
        QSslCertificate::fromPath(certificateDir() + QStringLiteral("/simcloud-cert.pem"));
    if (ours.isEmpty())
        return false;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = config.caCertificates();
    // Added at most once across calls; sockets configured after this take the new default.
    if (!authorities.contains(ours.first()))
        authorities.append(ours.first());
    config.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(config);
    return true;
}

bool SimCloud::start(quint16 port)
{
    // The earlier listener and connections go; scripts, handler and recorded requests stay.
    stop();
    m_tls = false;
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &SimCloud::accept);
    return m_server->listen(QHostAddress::LocalHost, port);
}

bool SimCloud::startTls(Certificate certificate, quint16 port)
{
    stop();
    const QString stem = certificate == Certificate::Trusted ? QStringLiteral("simcloud")
                                                             : QStringLiteral("simcloud-stranger");
    QFile certFile(certificateDir() + QLatin1Char('/') + stem + QStringLiteral("-cert.pem"));
    QFile keyFile(certificateDir() + QLatin1Char('/') + stem + QStringLiteral("-key.pem"));
    if (!QSslSocket::supportsSsl() || !certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    m_certificate = QSslCertificate(&certFile, QSsl::Pem);
    m_key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
    if (m_certificate.isNull() || m_key.isNull())
        return false;
    m_tls = true;
    m_server = new TlsServer(m_certificate, m_key, this);
    connect(m_server, &QTcpServer::newConnection, this, &SimCloud::accept);
    return m_server->listen(QHostAddress::LocalHost, port);
}

void SimCloud::stop()
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        // Detached first so the disconnected handler cannot run during abort and take the
        // Connection this loop deletes; abort drops unsent data.
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
        delete it.value();
    }
    m_connections.clear();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

quint16 SimCloud::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void SimCloud::setReply(const QByteArray &method, const QByteArray &path, const Reply &reply)
{
    m_script.insert(scriptKey(method, path), {reply});
}

void SimCloud::queueReply(const QByteArray &method, const QByteArray &path, const Reply &reply)
{
    m_script[scriptKey(method, path)].append(reply);
}

void SimCloud::clearReplies()
{
    m_script.clear();
}

QList<SimCloud::Request> SimCloud::requestsTo(const QByteArray &path) const
{
    QList<Request> found;
    // Compares the still-encoded path exactly; the query is excluded, so /a?x=1 counts for /a.
    for (const Request &r : m_requests)
        if (r.path == path)
            found.append(r);
    return found;
}

void SimCloud::accept()
{
    // Drains all pending sockets, since one newConnection signal may cover several.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_connections.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            delete m_connections.take(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected would otherwise wait for a further
        // read signal.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SimCloud::readFrom(QTcpSocket *socket)
{
    Connection *c = m_connections.value(socket);
    if (!c)
        return;
    c->buffer += socket->readAll();
    Request request;
    // Pipelined requests are each recorded, signalled and answered in order; contains is rechecked
    // because answer may abort the socket, whose disconnected handler then deletes c.
    while (m_connections.contains(socket) && parseOne(*c, &request)) {
        m_requests.append(request);
        emit requestReceived();
        answer(socket, request);
    }
}

bool SimCloud::parseOne(Connection &c, Request *out)
{
    // Until the whole head is present nothing is consumed; each return false leaves the buffer as
    // it was for the next read.
    const int headEnd = c.buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    QList<QByteArray> lines = c.buffer.left(headEnd).split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    const QList<QByteArray> first = lines.takeFirst().split(' ');
    Request r;
    r.method = first.value(0);
    r.target = first.value(1);
    r.headers = parseHeaders(lines);

    int consumed = headEnd + 4;
    if (r.header("Transfer-Encoding").toLower().contains("chunked")) {
        QByteArray body;
        for (;;) {
            const int lineEnd = c.buffer.indexOf("\r\n", consumed);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            // The size line is hex, extensions after ; dropped: 1a;x=y gives 26; an unreadable
            // size returns false without consuming.
            const int size = c.buffer.mid(consumed, lineEnd - consumed).split(';').first().trimmed().toInt(&ok, 16);
            if (!ok)
                return false;
            const int dataStart = lineEnd + 2;
            // The last chunk: bytes up to the next CRLF are consumed, which ends the message when
            // no trailer follows.
            if (size == 0) {
                const int trailerEnd = c.buffer.indexOf("\r\n", dataStart);
                if (trailerEnd < 0)
                    return false;
                consumed = trailerEnd + 2;
                break;
            }
            // Each chunk's data is followed by CRLF: size 5 starting at 10 needs the buffer to
            // reach 17, and the next size line starts there.
            if (c.buffer.size() < dataStart + size + 2)
                return false;
            body += c.buffer.mid(dataStart, size);
            consumed = dataStart + size + 2;
        }
        r.body = body;
    } else {
        const int length = r.header("Content-Length").toInt();
        if (c.buffer.size() < consumed + length)
            return false;
        r.body = c.buffer.mid(consumed, length);
        consumed += length;
    }
    c.buffer.remove(0, consumed);

    const int q = r.target.indexOf('?');
    r.path = q < 0 ? r.target : r.target.left(q);
    if (q >= 0) {
        // "+" is a blank only by form convention; the station never sends it
        // for one, so it is kept as it came.
        const QUrlQuery query(QString::fromLatin1(r.target.mid(q + 1)));
        r.query = query.queryItems(QUrl::FullyDecoded);
    }
    const QByteArray type = r.header("Content-Type");
    if (type.toLower().startsWith("multipart/"))
        r.parts = parseMultipart(r.body, headerParameter(type, "boundary"));
    *out = r;
    return true;
}

void SimCloud::answer(QTcpSocket *socket, const Request &request)
{
    Reply reply;
    bool found = false;
    auto it = m_script.find(scriptKey(request.method, request.path));
    if (it != m_script.end() && !it->isEmpty()) {
        // With more than one reply queued the first is taken; the last is only read: queued A then
        // B answers A, B, B, B.
        reply = it->size() > 1 ? it->takeFirst() : it->first();
        found = true;
    }
    if (!found && m_handler)
        found = m_handler(request, &reply);
    if (!found)
        reply = Reply::text(404, "not found");

    // Silent: recorded, nothing written, the connection left open.
    if (reply.fault == Fault::Silent)
        return;
    if (reply.fault == Fault::Close) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &h : reply.headers)
        out += h.first + ": " + h.second + "\r\n";
    // Every reply offers keep-alive, so a client may send its next request on this connection.
    out += "Connection: keep-alive\r\n";
    if (reply.chunked) {
        // A chunked reply takes this branch before Cut is looked at, so it is sent whole.
        out += "Transfer-Encoding: chunked\r\n\r\n";
        // Several chunks, so that a reader that stops after the first is caught.
        const int piece = qMax(1, reply.body.size() / 3 + 1);
        for (int at = 0; at < reply.body.size(); at += piece) {
            const QByteArray chunk = reply.body.mid(at, piece);
            out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        out += "0\r\n\r\n";
    } else if (reply.fault == Fault::Cut) {
        // The full length is announced but half, rounded down, is sent: 9 bytes send 4;
        // disconnectFromHost closes after writing them.
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n"
               + reply.body.left(reply.body.size() / 2);
        socket->write(out);
        socket->disconnectFromHost();
        return;
    } else {
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    }
    socket->write(out);
}
