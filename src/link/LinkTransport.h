#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>

// What the operator chose for the link: the serial settings taken from the
// connection page at every serial open, and the network address. Held by the
// link manager, read by its transports.
struct LinkSettings
{
    QString hostAddress = QStringLiteral("127.0.0.1");
    quint16 hostPort = 5762;
    QString portName;
    int baudRate = 9600;
    int dataBits = 8;
    int parity = 0;
    int stopBits = 1;
    int flowControl = 0;
};

// One kind of link to the vehicle (serial port, TCP client, UDP socket,
// Bluetooth) as the link manager drives it. The manager picks the transport
// of the selected kind once and then only talks to that object: everything
// in which the kinds differ is answered here, never by a branch on the kind
// in the manager.
//
// All of it runs on the GUI thread, except write(), which the manager calls
// under its link lock from whichever thread writes (it hands writes of other
// threads over to the GUI thread first).
class LinkTransport : public QObject
{
    Q_OBJECT
public:
    // How the kind behaves around a connection.
    struct Traits
    {
        // Length of the disconnect timer, in link seconds.
        int disconnectTimeoutUnits = 3;
        // Frames go out even while the station is not connected (the socket
        // itself decides whether anyone hears them).
        bool writesWhileDisconnected = false;
        // The peers are learned from the vehicle's datagrams: the opening
        // requests wait for the first one, and a silent download is asked
        // for again instead of being reported as a link error.
        bool learnsPeers = false;
        // The connection is made outside the manager (the Bluetooth page
        // connects the device); an open only takes the link as open.
        bool connectsOnItsOwn = false;
    };

    // What the disconnect timer does when it fires.
    enum class SilenceAction {
        Nothing,     // the link is healthy
        LinkLost,    // the link went away: close it and leave the station disconnected
        CloseLink,   // close the link but stay connected; the next write opens it again
        Disconnect,  // end the connection if the vehicle had been heard
    };

    // What the telemetry timeout does.
    enum class TelemetryLoss {
        Ignore,            // the link itself still says it is up
        Suspend,           // report the loss and forget that the vehicle was heard
        SuspendKeepHeard,  // report the loss if the vehicle had been heard, and keep that
    };

    explicit LinkTransport(QObject *parent = nullptr) : QObject(parent) {}

    virtual Traits traits() const = 0;

    // Takes the operator's current choice into the settings before an open
    // made by the connection page (only the serial kind has anything to take).
    virtual void applyChosenSettings(LinkSettings &) {}
    virtual bool open(QIODevice::OpenMode mode) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The bytes are written as they are (already numbered and masked).
    virtual qint64 write(const char *data, qint64 length) = 0;
    // Everything the link holds now, in one block, without learning anything.
    virtual QByteArray readAll() = 0;
    // Reads what the link holds and hands it on through bytesReceived(), and
    // reads again, once control is back in the event loop, whatever came
    // while it was handed on.
    //
    // Why: a handler of a received frame may wait in an event loop of its own
    // (an upload, a probe, a box). The socket or port does not signal
    // readyRead inside its own readyRead, and a UDP socket then stops
    // signalling altogether until it is read: bytes that came during such a
    // wait would lie unread, and the station would be deaf to a vehicle that
    // goes on talking. A wait may delay reading; it never stops it.
    //
    // A read asked while one is handing on its bytes (from inside that
    // wait) is not run there, where the parser is in the middle of the block
    // before: it runs after that block, in order.
    void readPending();
    // Reads if the link holds bytes that nobody read: the link manager's
    // steady poll while the link is open, in case a read was missed some
    // other way.
    void readIfWaiting();

    // The link was closed by a timer while the station stays connected: the
    // next write must open it again.
    virtual bool wantsReopenForWrite() const { return false; }
    // The block just delivered held a frame of the vehicle: its sender is
    // taken as a peer. True when that peer is new.
    virtual bool acceptLastSender() { return false; }
    // A question of who is on the link (IdentityGate's identity requests):
    // every vehicle that may be there must hear it. Where a link has one
    // peer, the same as write().
    virtual qint64 writeQuestion(const char *data, qint64 length) { return write(data, length); }
    // The block just delivered held the vehicle's proof of who it is: its
    // sender is where the proven vehicle is, and where write() sends.
    virtual void provenByLastSender() {}
    // No vehicle is proven on the link (it ended, another begins).
    virtual void forgetProvenVehicle() {}
    // The link's second (tests shorten it): the kinds that judge their
    // peers by time count in it.
    virtual void setTimeUnitMs(int) {}

    virtual SilenceAction onSilence() = 0;
    virtual TelemetryLoss onTelemetryLoss() const = 0;

protected:
    // One read of what the link holds, handed on through bytesReceived();
    // true when it took any bytes.
    virtual bool readOnce()
    {
        const QByteArray bytes = readAll();
        emit bytesReceived(bytes);
        return !bytes.isEmpty();
    }
    // Bytes (or datagrams) wait in the link unread.
    virtual bool hasWaiting() const { return false; }

signals:
    // One block of received bytes, still masked.
    void bytesReceived(QByteArray bytes);
    // The peer went away on its own (only kinds that notice it at once).
    void disconnected();
    // An open that completes later (TCP) did not: the link never came up.
    void openFailed(QString text);
    void errorOccurred(QString text);

private:
    void readLater();

    bool m_reading = false;    // readOnce() is handing bytes on
    bool m_readAgain = false;  // a read was asked meanwhile
    bool m_readQueued = false; // a read waits for the event loop
};
