#pragma once

#include "LinkTransport.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMutex>

class QUdpSocket;

// MAVLink over UDP: binds the host port on every IPv4 address, learns each
// sender that the link manager confirms as the vehicle (or a forwarder of
// its frames) as a peer, and sends each frame as one datagram. Nothing goes
// to a preset address, and nothing to a peer judged gone:
//
// - a frame goes to the address of the vehicle that was proven (the sender
//   of its answer to who it is), and to no other peer: a second vehicle on
//   the system id, or one that lost only its downlink, is not the vehicle;
// - a question of who is there goes to every peer heard within
//   `kPeerGoneUnits` link seconds (and to the proven vehicle): every vehicle on the link must
//   hear it for two to be told apart;
// - while no vehicle is proven (before its first answer, or one that cannot
//   say who it is) a frame goes to every peer heard within that time.
//
// The UDP lock guards the socket, the peers and the sender of the block being
// delivered: the writer takes it inside the link manager's link lock, the
// reader alone; the order is never reversed.
class UdpTransport : public LinkTransport
{
    Q_OBJECT
public:
    // Bytes read in one burst before the rest waits for the next turn of the
    // event loop.
    static constexpr int kBurstLimit = 20480;
    // The largest datagram UDP carries.
    static constexpr int kMaxDatagram = 65536;
    // A peer unheard for three link seconds (three of a vehicle's heartbeat
    // intervals) is gone.
    static constexpr int kPeerGoneUnits = 3;

    explicit UdpTransport(const LinkSettings *settings, QObject *parent = nullptr);

    // Where a sender is answered: at 127.0.0.1 when it is one of this
    // machine's own addresses (a simulator here may send from any of them),
    // else where it sent from.
    static QHostAddress answerAddress(const QHostAddress &sender,
                                      const QList<QHostAddress> &localAddresses);
    ~UdpTransport() override;

    Traits traits() const override;
    bool open(QIODevice::OpenMode mode) override;
    void close() override;
    bool isOpen() const override;
    qint64 write(const char *data, qint64 length) override;
    QByteArray readAll() override;
    bool wantsReopenForWrite() const override;
    bool acceptLastSender() override;
    qint64 writeQuestion(const char *data, qint64 length) override;
    void provenByLastSender() override;
    void forgetProvenVehicle() override;
    void setTimeUnitMs(int ms) override { m_peerGoneMs = kPeerGoneUnits * qMax(1, ms); }
    SilenceAction onSilence() override { return SilenceAction::CloseLink; }
    TelemetryLoss onTelemetryLoss() const override { return TelemetryLoss::Suspend; }

protected:
    bool readOnce() override;
    bool hasWaiting() const override;

private:
    struct Datagram
    {
        QByteArray bytes;
        QHostAddress address;
        quint16 port = 0;
    };
    struct Peer
    {
        QHostAddress address;
        quint16 port = 0;
        QElapsedTimer heard;
    };
    QList<Datagram> takeDatagrams();
    // Under the lock: every peer heard lately, or the proven vehicle alone.
    qint64 sendTo(const QByteArray &datagram, bool everyLivePeer);

    const LinkSettings *m_settings;
    mutable QMutex m_lock;
    QUdpSocket *m_socket = nullptr;
    bool m_bound = false;
    QList<Peer> m_peers;
    // The proven vehicle's address (port 0: none proven).
    QHostAddress m_vehicleAddress;
    quint16 m_vehiclePort = 0;
    int m_peerGoneMs = kPeerGoneUnits * 1000;
    QList<QHostAddress> m_localAddresses;
    Datagram m_last; // the datagram being delivered
    bool m_delivering = false;
};
