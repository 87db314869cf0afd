#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QRgb>
#include <QString>
#include <QStringList>

class QThread;
class SimTileServerWorker;

// A map tile service on 127.0.0.1: several listening ports (the service's
// servers 0, 1, 2, ...), real HTTP/1.1 over real sockets, on a thread of its
// own so that a client blocking the test thread is still answered.
//
// It serves a generated 256 x 256 PNG for every street-map ("/vt/...") and
// satellite ("/kh/...") tile path, whose first pixels tell layer, x, y and
// zoom (decodeTile), the imagery version page ("/maps/api/js...") and geocoder
// answers ("/maps/geo...") as the test sets them. Faults are switches, each
// for the targets containing a text (or all): a delay, holding answers until
// released, 500, 200 without a body, 200 with something that is no picture
// (a web page, a picture cut short, a picture of another size), a body that
// never ends, silence. Everything received is
// recorded; it counts the requests in flight (received, not yet answered) and
// their peak.
class SimTileServer
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    enum class Fault {
        None,
        Error500,  // "500 Internal Server Error" with a short body
        EmptyBody, // "200 OK", Content-Length: 0
        HtmlPage,  // "200 OK" with a web page in place of the tile (a portal, a quota notice)
        CutPicture, // "200 OK" with the first half of the tile's PNG only
        Silent,    // never answered; the connection stays open
        // "200 OK" with pictures a plain decode takes for whole tiles:
        CutJpeg,      // the first half of the tile as a JPEG (the decoder greys the rest)
        CutPngEnd,    // the tile's PNG without the last 4 bytes (its end chunk's check sum)
        TinyPng,      // a whole PNG of 1 x 1 pixel
        OtherSize,    // a whole PNG tile of 512 x 512 pixels
        // "200 OK" with the tile's length, and then nothing: the body never comes.
        HeadOnly,
        // "200 OK" with no length and a body that never ends: the tile's PNG,
        // then zeros as fast as the client reads them (endlessBytesSent).
        EndlessBody,
    };

    struct Received {
        int server = -1;      // index of the port it arrived on
        QByteArray method;
        QByteArray target;    // as sent
        Headers headers;
        QByteArray header(const QByteArray &name) const;
        QByteArray requestLine() const { return method + ' ' + target; }
    };

    struct TileId {
        bool valid = false;
        int layer = 0; // the map type number: 1 street map, 4 satellite
        int x = 0;
        int y = 0;
        int zoom = 0;
    };

    static constexpr int kStreetLayer = 1;
    static constexpr int kSatelliteLayer = 4;

    explicit SimTileServer(int servers = 4);
    ~SimTileServer();
    SimTileServer(const SimTileServer &) = delete;
    SimTileServer &operator=(const SimTileServer &) = delete;

    bool start();
    void stop();
    int serverCount() const { return m_servers; }
    quint16 port(int server) const;
    // "127.0.0.1:port" of every server, in server order.
    QStringList hosts() const;

    void setVersionPage(const QByteArray &body);
    void setGeocoderAnswer(const QByteArray &body);

    // Fault for the targets containing match (empty: every target); a later
    // call for the same match replaces it.
    void setFault(Fault fault, const QByteArray &match = QByteArray());
    void clearFaults();
    // Every answer waits this long.
    void setDelay(int ms);
    // Every tile picture is followed by this many bytes of nothing (after
    // the PNG's end, where decoders stop): tiles that fill a disk sooner.
    void setTilePadding(int bytes);
    // Answers wait until release() (held requests stay in flight).
    void hold();
    void release();

    QList<Received> received() const;
    QList<QByteArray> requestLines() const;
    int requestCount(const QByteArray &match = QByteArray()) const;
    int inFlight() const;
    // Bytes of endless bodies written to the socket so far (taken by the
    // client, or waiting in the sockets' buffers).
    qint64 endlessBytesSent() const;
    int peakInFlight() const;
    // Forgets what was received and restarts the peak count.
    void clearReceived();

    static QByteArray tilePng(int layer, int x, int y, int zoom);
    // The same picture as a JPEG (its colours near, not exact).
    static QByteArray tileJpeg(int layer, int x, int y, int zoom);
    static QImage tileImage(int layer, int x, int y, int zoom);
    static TileId decodeTile(const QByteArray &png);
    // The tile a pixel of a drawn map shows, from the fill colour: x and y
    // modulo 256, the zoom and the layer; invalid for a transparent pixel.
    static TileId decodePixel(QRgb pixel);
    static QRgb tileColour(int layer, int x, int y, int zoom);
    // Layer, x, y and zoom of a tile path as the station builds it; invalid
    // for other targets.
    static TileId parseTileTarget(const QByteArray &target);

private:
    friend class SimTileServerWorker;
    struct Answer {
        Fault fault = Fault::None;
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        int delayMs = 0;
        bool held = false;
    };
    Answer answerFor(const QByteArray &target) const;
    void record(const Received &request);
    void answered();
    void sentEndless(qint64 bytes);

    const int m_servers;
    mutable QMutex m_mutex;
    QList<QPair<QByteArray, Fault>> m_faults;
    QByteArray m_versionPage;
    QByteArray m_geocoderAnswer;
    int m_delayMs = 0;
    int m_tilePadding = 0;
    bool m_holding = false;
    QList<Received> m_received;
    int m_inFlight = 0;
    int m_peak = 0;
    qint64 m_endlessBytes = 0;
    mutable QHash<QByteArray, QByteArray> m_pngs;

    QThread *m_thread = nullptr;
    SimTileServerWorker *m_worker = nullptr;
    QList<quint16> m_ports;
};
