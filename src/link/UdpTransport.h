#pragma once

#include "LinkTransport.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>

class QUdpSocket;

// MAVLink over UDP: binds the host port on every IPv4 address, learns each
// sender that the link manager confirms as the vehicle (or a forwarder of
// its frames) as a peer, and sends every frame as one datagram to every peer
// learned so far. Nothing goes to a preset address.
//
// The UDP lock guards the socket, the peers and the sender of the block being
// delivered: the writer takes it inside the link manager's link lock, the
// reader alone; the order is never reversed.
class UdpTransport : public LinkTransport
{
    Q_OBJECT
public:
    // Bytes read in one burst before the rest waits for the next readyRead().
    static constexpr int kBurstLimit = 20480;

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
    void readPending() override;
    bool wantsReopenForWrite() const override;
    bool acceptLastSender() override;
    SilenceAction onSilence() override { return SilenceAction::CloseLink; }
    TelemetryLoss onTelemetryLoss() const override { return TelemetryLoss::Suspend; }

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
    };
    QList<Datagram> takeDatagrams();

    const LinkSettings *m_settings;
    mutable QMutex m_lock;
    QUdpSocket *m_socket = nullptr;
    bool m_bound = false;
    QList<Peer> m_peers;
    QList<QHostAddress> m_localAddresses;
    Datagram m_last; // the datagram being delivered
    bool m_delivering = false;
};
