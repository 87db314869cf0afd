/*
 * Serves generated map tiles, a version page and a geocoder answer over HTTP on one or more
 * localhost ports, from a worker object that lives on its own QThread. start and stop drive the
 * worker with blocking queued calls. The worker parses each request head, calls the owner's record
 * and answerFor, then writes or schedules the answer, so the owner state it touches is read and
 * written under m_mutex. A connection answers one request at a time, and m_inFlight counts
 * requests recorded but not yet answered or abandoned. Tile pictures encode layer, coordinates and
 * zoom in their first-row pixels and fill colour, and faults matched against the target swap in
 * broken answers.
 */
#include "SimTileServer.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

// One pixel per value, opaque, so that PNG keeps the 24 bits exactly.
constexpr QRgb kMagic = 0xFF5A1E00u;

// Statuses without an entry get the generic phrase "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// Lives on the server's thread: owns the listeners and the connections.
class SimTileServerWorker : public QObject
{
    Q_OBJECT
public:
    explicit SimTileServerWorker(SimTileServer *owner) : m_owner(owner) {}

    QList<quint16> listen(int servers)
    {
        QList<quint16> ports;
        for (int i = 0; i < servers; ++i) {
            auto *server = new QTcpServer(this);
            if (!server->listen(QHostAddress::LocalHost, 0))
                return {};
            connect(server, &QTcpServer::newConnection, this, [this, server, i] {
                // Drains every pending connection, since several can queue before one signal is
                // handled.
                while (QTcpSocket *socket = server->nextPendingConnection())
                    adopt(socket, i);
            });
            ports.append(server->serverPort());
        }
        return ports;
    }

    // Runs on the worker thread. Deleting the listeners also deletes the sockets they handed out,
    // which are their children, and dropping m_held means a later flushHeld sends nothing.
    void shutdown()
    {
        m_held.clear();
        const auto children = findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly);
        qDeleteAll(children);
    }

public slots:
    // The list is copied and cleared first, because each send can parse and schedule further
    // requests that may be held again into a fresh list.
    void flushHeld()
    {
        const auto held = m_held;
        m_held.clear();
        for (const Pending &p : held)
            send(p);
    }

private:
    struct Pending {
        // The QPointer turns null if the socket is deleted, which send checks before writing.
        QPointer<QTcpSocket> socket;
        SimTileServer::Answer answer;
    };

    struct Connection {
        // Index of the listener that accepted the connection, copied into each Received.
        int server = -1;
        QByteArray buffer;
        bool busy = false; // an answer of this connection is still owed
    };

    // readyRead appends to the buffer and parses it. disconnected drops the entry and, if an
    // answer was still owed, takes that request out of the in-flight count.
    void adopt(QTcpSocket *socket, int server)
    {
        m_connections.insert(socket, Connection{server, {}, false});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_connections[socket].buffer += socket->readAll();
            process(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // A request that was never answered leaves the flight with its client.
            if (m_connections.value(socket).busy)
                m_owner->answered();
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }

    // A head ends at the first blank line and is cut from the buffer. busy then blocks the loop,
    // so a pipelined second request waits until send clears busy and calls process again. Bytes
    // after a head are read as the start of the next request.
    void process(QTcpSocket *socket)
    {
        Connection &c = m_connections[socket];
        while (!c.busy) {
            const int end = c.buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = c.buffer.left(end);
            c.buffer.remove(0, end + 4);
            const QList<QByteArray> lines = head.split('\n');
            // value() turns missing parts of the request line into empty byte arrays.
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            SimTileServer::Received r;
            r.server = c.server;
            r.method = requestLine.value(0);
            r.target = requestLine.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const int colon = line.indexOf(':');
                if (colon > 0)
                    r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            c.busy = true;
            // Recording comes before scheduling, so m_inFlight rises before an immediate send
            // lowers it.
            m_owner->record(r);
            schedule(Pending{socket, m_owner->answerFor(r.target)});
        }
    }

    void schedule(const Pending &p)
    {
        // A silent request stays busy and in flight until the client disconnects.
        if (p.answer.fault == SimTileServer::Fault::Silent)
            return;
        // Held is checked before delay, and flushHeld sends held answers at once, without their
        // delay.
        if (p.answer.held) {
            m_held.append(p);
            return;
        }
        if (p.answer.delayMs > 0) {
            QTimer::singleShot(p.answer.delayMs, this, [this, p] { send(p); });
            return;
        }
        send(p);
    }

    void send(const Pending &p)
    {
        // A client that gave up was already taken out of the flight.
        if (!p.socket || !m_connections.contains(p.socket))
            return;
        const SimTileServer::Answer &a = p.answer;
        if (a.fault == SimTileServer::Fault::EndlessBody) {
            sendEndless(p.socket, a);
            return;
        }
        if (a.fault == SimTileServer::Fault::HeadOnly) {
            // Owed (in flight) until the client closes.
            p.socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + a.contentType + "\r\nContent-Length: "
                            + QByteArray::number(a.body.size()) + "\r\n\r\n");
            // busy stays set, so later requests on this connection are never parsed.
            return;
        }
        // A 404 becomes "HTTP/1.1 404 Not Found" with Content-Length 9 for "not found";
        // Content-Type is left out when empty.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) + "\r\n";
        if (!a.contentType.isEmpty())
            out += "Content-Type: " + a.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        out += "Connection: keep-alive\r\n\r\n";
        out += a.body;
        p.socket->write(out);
        // Clearing busy, counting the answer and then calling process lets the next buffered
        // request on this connection be handled.
        m_connections[p.socket].busy = false;
        m_owner->answered();
        process(p.socket);
    }

    // The head without a length, the picture, then zeros for ever: topped up
    // as the client takes them, so that what waits here stays small. The
    // answer stays owed (in flight) until the client closes.
    void sendEndless(QTcpSocket *socket, const SimTileServer::Answer &a)
    {
        static constexpr qint64 kPiece = 64 * 1024;
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + a.contentType + "\r\nConnection: close\r\n\r\n";
        socket->write(head);
        // Only body and zero bytes count toward endlessBytesSent, not the head; a failed write's
        // -1 is taken as 0 by sentEndless.
        m_owner->sentEndless(socket->write(a.body));
        const QByteArray zeros(kPiece, '\0');
        const QPointer<QTcpSocket> guard(socket);
        auto topUp = [this, guard, zeros] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState)
                return;
            // Fills until at least kPiece bytes are queued: with 10 KiB pending, one 64 KiB piece
            // brings it to 74 KiB and the loop stops.
            while (guard->bytesToWrite() < kPiece)
                m_owner->sentEndless(guard->write(zeros));
        };
        connect(socket, &QTcpSocket::bytesWritten, this, topUp);
        topUp();
    }

    SimTileServer *m_owner;
    QHash<QTcpSocket *, Connection> m_connections;
    QList<Pending> m_held;
};

SimTileServer::SimTileServer(int servers) : m_servers(servers) {}

// Stopping here joins the thread before the worker's pointer back to this object goes stale.
SimTileServer::~SimTileServer()
{
    stop();
}

// Does nothing while running. The worker has no parent so it can move to the new thread, and
// listen runs there through a blocking call, so ports is filled before this returns.
bool SimTileServer::start()
{
    if (m_thread)
        return true;
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("SimTileServer"));
    m_worker = new SimTileServerWorker(this);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    QList<quint16> ports;
    QMetaObject::invokeMethod(m_worker, [this, &ports] { ports = m_worker->listen(m_servers); },
                              Qt::BlockingQueuedConnection);
    m_ports = ports;
    // True only if every listener got a port; on failure the thread keeps running until stop.
    return m_ports.size() == m_servers;
}

void SimTileServer::stop()
{
    if (!m_thread)
        return;
    // Shutdown runs on the worker thread, where the sockets live, and the worker is deleted only
    // after that thread has finished.
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
    m_worker = nullptr;
    m_thread = nullptr;
    m_ports.clear();
}

quint16 SimTileServer::port(int server) const
{
    // Gives 0 for an index out of range or before start.
    return m_ports.value(server);
}

QStringList SimTileServer::hosts() const
{
    QStringList out;
    for (quint16 p : m_ports)
        out.append(QStringLiteral("127.0.0.1:%1").arg(p));
    return out;
}

void SimTileServer::setVersionPage(const QByteArray &body)
{
    QMutexLocker locker(&m_mutex);
    m_versionPage = body;
}

void SimTileServer::setGeocoderAnswer(const QByteArray &body)
{
    QMutexLocker locker(&m_mutex);
    m_geocoderAnswer = body;
}

// One fault per match string: setting a match again replaces its fault and keeps its place in the
// list.
void SimTileServer::setFault(Fault fault, const QByteArray &match)
{
    QMutexLocker locker(&m_mutex);
    for (auto &f : m_faults) {
        if (f.first == match) {
            f.second = fault;
            return;
        }
    }
    m_faults.append({match, fault});
}

void SimTileServer::clearFaults()
{
    QMutexLocker locker(&m_mutex);
    m_faults.clear();
}

void SimTileServer::setDelay(int ms)
{
    QMutexLocker locker(&m_mutex);
    m_delayMs = ms;
}

void SimTileServer::setTilePadding(int bytes)
{
    QMutexLocker locker(&m_mutex);
    // Negative padding counts as 0.
    m_tilePadding = qMax(0, bytes);
}

void SimTileServer::hold()
{
    QMutexLocker locker(&m_mutex);
    m_holding = true;
}

// The flag is cleared under the lock before flushHeld is queued, so requests parsed after this are
// not held.
void SimTileServer::release()
{
    {
        QMutexLocker locker(&m_mutex);
        m_holding = false;
    }
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, "flushHeld", Qt::QueuedConnection);
}

QList<SimTileServer::Received> SimTileServer::received() const
{
    QMutexLocker locker(&m_mutex);
    return m_received;
}

// received() copies under the lock, and the lines are built without holding it.
QList<QByteArray> SimTileServer::requestLines() const
{
    QList<QByteArray> out;
    for (const Received &r : received())
        out.append(r.requestLine());
    return out;
}

// Counts by substring, so an empty match counts every request.
int SimTileServer::requestCount(const QByteArray &match) const
{
    QMutexLocker locker(&m_mutex);
    int n = 0;
    for (const Received &r : m_received)
        n += r.target.contains(match) ? 1 : 0;
    return n;
}

int SimTileServer::inFlight() const
{
    QMutexLocker locker(&m_mutex);
    return m_inFlight;
}

qint64 SimTileServer::endlessBytesSent() const
{
    QMutexLocker locker(&m_mutex);
    return m_endlessBytes;
}

void SimTileServer::sentEndless(qint64 bytes)
{
    QMutexLocker locker(&m_mutex);
    // Negative write results add nothing.
    m_endlessBytes += qMax<qint64>(0, bytes);
}

int SimTileServer::peakInFlight() const
{
    QMutexLocker locker(&m_mutex);
    return m_peak;
}

void SimTileServer::clearReceived()
{
    QMutexLocker locker(&m_mutex);
    m_received.clear();
    // The peak restarts from the requests still in flight, not from zero.
    m_peak = m_inFlight;
}

QByteArray SimTileServer::Received::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

// A request counts as in flight from here until answered(), which send calls, or a disconnect
// calls while the connection is busy.
void SimTileServer::record(const Received &request)
{
    QMutexLocker locker(&m_mutex);
    m_received.append(request);
    m_peak = qMax(m_peak, ++m_inFlight);
}

void SimTileServer::answered()
{
    QMutexLocker locker(&m_mutex);
    --m_inFlight;
}

// When several matches occur in the target, the fault added last to the list wins. Error500,
// EmptyBody, Silent and HtmlPage replace the answer for any target. Other faults change only tile
// answers, since the version and geocoder pages return first. Each layer/x/y/zoom PNG is made once
// and cached in m_pngs.
SimTileServer::Answer SimTileServer::answerFor(const QByteArray &target) const
{
    Answer a;
    QMutexLocker locker(&m_mutex);
    a.delayMs = m_delayMs;
    a.held = m_holding;
    for (const auto &f : m_faults) {
        if (target.contains(f.first))
            a.fault = f.second;
    }
    switch (a.fault) {
    case Fault::Error500:
        a.status = 500;
        a.body = "server error";
        return a;
    case Fault::EmptyBody:
    case Fault::Silent:
        return a;
    case Fault::HtmlPage:
        a.contentType = "text/html";
        a.body = "<!DOCTYPE html>\n<html><head><title>Sign in to continue</title></head>"
                 "<body><p>This network needs a sign-in before it carries map tiles.</p></body></html>\n";
        return a;
    case Fault::CutPicture:
    case Fault::CutJpeg:
    case Fault::CutPngEnd:
    case Fault::TinyPng:
    case Fault::OtherSize:
    case Fault::EndlessBody:
    case Fault::HeadOnly:
    case Fault::None:
        break;
    }
    if (target.startsWith("/maps/api/js")) {
        a.contentType = "text/javascript";
        a.body = m_versionPage;
        return a;
    }
    if (target.startsWith("/maps/geo")) {
        a.contentType = "text/plain";
        a.body = m_geocoderAnswer;
        return a;
    }
    const TileId tile = parseTileTarget(target);
    // A target that is neither a page nor a parsable tile gets a 404.
    if (!tile.valid) {
        a.status = 404;
        a.body = "not found";
        return a;
    }
    const QByteArray key = QByteArray::number(tile.layer) + '/' + QByteArray::number(tile.x) + '/'
                           + QByteArray::number(tile.y) + '/' + QByteArray::number(tile.zoom);
    auto it = m_pngs.constFind(key);
    if (it == m_pngs.constEnd())
        it = m_pngs.insert(key, tilePng(tile.layer, tile.x, tile.y, tile.zoom));
    a.contentType = "image/png";
    switch (a.fault) {
    case Fault::CutPicture:
        // Half the bytes: a 1000-byte PNG is served as its first 500.
        a.body = it.value().left(it.value().size() / 2);
        break;
    case Fault::CutJpeg: {
        const QByteArray jpeg = tileJpeg(tile.layer, tile.x, tile.y, tile.zoom);
        a.contentType = "image/jpeg";
        a.body = jpeg.left(jpeg.size() / 2);
        break;
    }
    case Fault::CutPngEnd:
        // Drops the last four bytes, the CRC of the final PNG chunk.
        a.body = it.value().left(it.value().size() - 4);
        break;
    case Fault::TinyPng:
    case Fault::OtherSize: {
        // Re-encoded at 1 × 1 or 512 × 512 without caching, so decodeTile rejects both for their
        // size.
        const int side = a.fault == Fault::TinyPng ? 1 : 512;
        QBuffer buffer(&a.body);
        buffer.open(QIODevice::WriteOnly);
        tileImage(tile.layer, tile.x, tile.y, tile.zoom).scaled(side, side).save(&buffer, "PNG");
        break;
    }
    default:
        // Padding appends zero bytes after the cached PNG and leaves the PNG bytes themselves
        // unchanged.
        a.body = it.value() + QByteArray(m_tilePadding, '\0');
        break;
    }
    return a;
}

QByteArray SimTileServer::tilePng(int layer, int x, int y, int zoom)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tileImage(layer, x, y, zoom).save(&buffer, "PNG");
    return png;
}

QByteArray SimTileServer::tileJpeg(int layer, int x, int y, int zoom)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Converted to RGB32 and saved as JPEG at quality 90; decodeTile reads only PNG.
    tileImage(layer, x, y, zoom).convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 90);
    return jpeg;
}

QImage SimTileServer::tileImage(int layer, int x, int y, int zoom)
{
    QImage image(256, 256, QImage::Format_ARGB32);
    // The fill tells the tile in a picture of the map: any pixel off the
    // first row decodes with decodePixel.
    image.fill(tileColour(layer, x, y, zoom));
    // Row 0 starts with the marker, then layer, x, y and zoom, each with alpha 255; x and y are
    // masked to 24 bits, so x 5 is stored as 0xFF000005.
    const QRgb values[5] = {kMagic, QRgb(0xFF000000u | quint32(layer)), QRgb(0xFF000000u | (quint32(x) & 0xFFFFFFu)),
                            QRgb(0xFF000000u | (quint32(y) & 0xFFFFFFu)), QRgb(0xFF000000u | quint32(zoom))};
    for (int i = 0; i < 5; ++i)
        image.setPixel(i, 0, values[i]);
    return image;
}

SimTileServer::TileId SimTileServer::decodeTile(const QByteArray &png)
{
    TileId id;
    const QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    // Anything but a 256 × 256 PNG with the marker pixel gives an invalid id.
    if (image.width() != 256 || image.height() != 256 || image.pixel(0, 0) != kMagic)
        return id;
    id.layer = int(image.pixel(1, 0) & 0xFFFFFFu);
    id.x = int(image.pixel(2, 0) & 0xFFFFFFu);
    id.y = int(image.pixel(3, 0) & 0xFFFFFFu);
    id.zoom = int(image.pixel(4, 0) & 0xFFFFFFu);
    id.valid = true;
    return id;
}

QRgb SimTileServer::tileColour(int layer, int x, int y, int zoom)
{
    const int layerBit = layer == kSatelliteLayer ? 1 : 0;
    // x 300, y 7, zoom 12 on the satellite layer gives red 300 & 255 = 44, green 7 and blue (12 <<
    // 3) | 1 = 97.
    return qRgb(x & 0xFF, y & 0xFF, ((zoom & 0x1F) << 3) | layerBit);
}

// Inverse of tileColour within its ranges: x and y return modulo 256 and zoom modulo 32. Any layer
// other than satellite returns as the street layer, and only fully opaque pixels count as valid.
SimTileServer::TileId SimTileServer::decodePixel(QRgb pixel)
{
    TileId id;
    id.layer = (qBlue(pixel) & 1) ? kSatelliteLayer : kStreetLayer;
    id.x = qRed(pixel);
    id.y = qGreen(pixel);
    id.zoom = qBlue(pixel) >> 3;
    id.valid = qAlpha(pixel) == 255;
    return id;
}

// Only the /vt/lyrs= and /kh/v= prefixes are tiles. The pattern needs &x=, &y= and &z= in that
// order, then &s=, with an optional &s= between x and y, so /vt/lyrs=m&x=3&y=5&z=10&s=G gives x 3,
// y 5 and zoom 10.
SimTileServer::TileId SimTileServer::parseTileTarget(const QByteArray &target)
{
    TileId id;
    if (target.startsWith("/vt/lyrs="))
        id.layer = kStreetLayer;
    else if (target.startsWith("/kh/v="))
        id.layer = kSatelliteLayer;
    else
        return id;
    static const QRegularExpression coords(QStringLiteral("&x=(\\d+)(?:&s=)?&y=(\\d+)&z=(\\d+)&s="));
    const QRegularExpressionMatch m = coords.match(QString::fromLatin1(target));
    if (!m.hasMatch())
        return id;
    id.x = m.captured(1).toInt();
    id.y = m.captured(2).toInt();
    id.zoom = m.captured(3).toInt();
    id.valid = true;
    return id;
}

#include "SimTileServer.moc"
