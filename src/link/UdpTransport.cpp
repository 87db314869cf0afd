/*
 * Implements the UDP link: it binds the host port, reads pending datagrams in bursts and hands
 * each one to the link manager as its own block. While a block is being delivered, the transport
 * remembers its sender, so the manager's handlers can make that sender a peer or the proven
 * vehicle. Writes go through sendTo, either to every live peer or to the proven vehicle. The
 * socket, the peers, the proven vehicle and the block being delivered are shared between the
 * writer and the reader under m_lock. open and close both drop every peer and the proven vehicle.
 */
#include "UdpTransport.h"

#include <QDebug>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QUdpSocket>

UdpTransport::UdpTransport(const LinkSettings *settings, QObject *parent)
    : LinkTransport(parent), m_settings(settings)
{
}

UdpTransport::~UdpTransport() = default;

LinkTransport::Traits UdpTransport::traits() const
{
    Traits t;
    t.disconnectTimeoutUnits = 6;
    t.writesWhileDisconnected = true;
    t.learnsPeers = true;
    return t;
}

bool UdpTransport::open(QIODevice::OpenMode)
{
    // Reopening deletes the old socket at once, so a new open starts learning peers from nothing.
    if (m_socket) {
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
    m_peers.clear();
    m_vehicleAddress = QHostAddress();
    m_vehiclePort = 0;
    // This is a snapshot taken per open: answerAddress maps a sender to loopback only if its
    // address was local at this moment.
    m_localAddresses = QNetworkInterface::allAddresses();
    m_socket = new QUdpSocket(this);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // ShareAddress lets other sockets bind the same port, so another program on this machine can
    // listen alongside.
    if (m_socket->bind(QHostAddress::AnyIPv4, m_settings->hostPort,
                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        m_socket->joinMulticastGroup(QHostAddress(QStringLiteral("224.0.0.1")));
        m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 65536);
        m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 131072);
        connect(m_socket, &QUdpSocket::readyRead, this, &UdpTransport::readPending,
                Qt::UniqueConnection);
        qDebug() << "Success to open socket!!!!";
        m_bound = true;
        return true;
    }
    // m_socket stays allocated after a failed bind; isOpen reads m_bound, which reports the
    // failure.
    m_bound = false;
    qDebug() << "Failed to open UDP socket !!!!";
    qDebug() << tr("Error binding UDP port: %1").arg(m_socket->errorString());
    emit errorOccurred(m_socket->errorString());
    return false;
}

void UdpTransport::close()
{
    QMutexLocker lock(&m_lock);
    m_bound = false;
    if (m_socket) {
        disconnect(m_socket, &QUdpSocket::readyRead, this, &UdpTransport::readPending);
        m_socket->close();
        // deleteLater keeps the socket alive until control returns to the event loop, so a signal
        // it is still emitting does not run on freed memory.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_peers.clear();
    m_vehicleAddress = QHostAddress();
    m_vehiclePort = 0;
}

bool UdpTransport::isOpen() const
{
    return m_bound;
}

bool UdpTransport::wantsReopenForWrite() const
{
    QMutexLocker lock(&m_lock);
    return m_socket == nullptr;
}

qint64 UdpTransport::write(const char *data, qint64 length)
{
    QMutexLocker lock(&m_lock);
    // The length is clamped at zero. While no vehicle is proven (port 0), the frame goes to every
    // live peer; once one is proven, it goes to that address alone.
    return sendTo(QByteArray(data, static_cast<int>(qMax<qint64>(0, length))), m_vehiclePort == 0);
}

qint64 UdpTransport::writeQuestion(const char *data, qint64 length)
{
    QMutexLocker lock(&m_lock);
    // A question always reaches every live peer, and sendTo adds the proven vehicle if it is not
    // among them.
    return sendTo(QByteArray(data, static_cast<int>(qMax<qint64>(0, length))), true);
}

qint64 UdpTransport::sendTo(const QByteArray &datagram, bool everyLivePeer)
{
    qint64 result = 0;
    if (!m_socket)
        return result;
    // result keeps only the last send's return value; with no live peer and no proven vehicle,
    // nothing is sent and 0 is returned.
    const auto send = [&](const QHostAddress &address, quint16 port) {
        result = m_socket->writeDatagram(datagram, address, port);
        if (result < 0)
            qDebug() << "Error writing to count:" << result << " " << address << ":" << port;
    };
    bool vehicleSent = false;
    if (everyLivePeer) {
        for (const Peer &p : qAsConst(m_peers)) {
            // A peer is skipped if it was never heard or has been silent too long. With 1000 ms
            // units, m_peerGoneMs is 3000, so a peer last heard 3.2 s ago gets nothing.
            if (!p.heard.isValid() || p.heard.elapsed() > m_peerGoneMs)
                continue;
            // This notes that the proven vehicle was already reached as a peer, so it is not sent
            // the datagram twice.
            vehicleSent = vehicleSent || (p.port == m_vehiclePort && p.address == m_vehicleAddress);
            send(p.address, p.port);
        }
    }
    // The proven vehicle hears whatever is meant for it, in a silence too.
    if (m_vehiclePort != 0 && !vehicleSent)
        send(m_vehicleAddress, m_vehiclePort);
    return result;
}

void UdpTransport::provenByLastSender()
{
    QMutexLocker lock(&m_lock);
    // This is valid only inside readOnce's emission, when m_last is the sender of the block being
    // parsed.
    if (!m_delivering || !m_socket)
        return;
    if (m_vehiclePort != m_last.port || m_vehicleAddress != m_last.address)
        qDebug() << "The proven vehicle is at" << m_last.address << m_last.port;
    m_vehicleAddress = m_last.address;
    m_vehiclePort = m_last.port;
}

void UdpTransport::forgetProvenVehicle()
{
    QMutexLocker lock(&m_lock);
    m_vehicleAddress = QHostAddress();
    m_vehiclePort = 0;
}

QHostAddress UdpTransport::answerAddress(const QHostAddress &sender,
                                         const QList<QHostAddress> &localAddresses)
{
    for (const QHostAddress &local : localAddresses) {
        // TolerantConversion lets an IPv4-mapped IPv6 address match its plain IPv4 form.
        if (local.isEqual(sender, QHostAddress::TolerantConversion))
            return QHostAddress(QStringLiteral("127.0.0.1"));
    }
    return sender;
}

QList<UdpTransport::Datagram> UdpTransport::takeDatagrams()
{
    QMutexLocker lock(&m_lock);
    QList<Datagram> out;
    if (!m_socket)
        return out;
    int total = 0;
    while (m_socket->hasPendingDatagrams()) {
        Datagram d;
        d.bytes.resize(static_cast<int>(m_socket->pendingDatagramSize()));
        QHostAddress sender;
        // A failed read ends the burst; the datagrams already read are still returned.
        if (m_socket->readDatagram(d.bytes.data(), d.bytes.size(), &sender, &d.port) < 0)
            break;
        d.address = answerAddress(sender, m_localAddresses);
        total += d.bytes.size();
        out.append(d);
        // The datagram that crosses the limit is kept. For example, with 8000-byte datagrams the
        // total reaches 24000 after the third, which exceeds 20480, so three are returned and the
        // rest wait.
        if (total > kBurstLimit)
            break;
    }
    if (out.isEmpty() && m_socket->state() == QAbstractSocket::BoundState) {
        // The socket believes a datagram waits from its last readyRead() until
        // something reads, and stops signalling at the next one: a readyRead()
        // whose datagrams an earlier read took (the read after a wait inside
        // a handler, the link's poll) would leave it silent for good. A read
        // that finds nothing clears that; one that came just now is kept.
        QByteArray bytes(kMaxDatagram, Qt::Uninitialized);
        QHostAddress sender;
        quint16 port = 0;
        // A buffer of the largest UDP size holds any datagram whole; truncate then trims it to the
        // bytes actually read.
        const qint64 n = m_socket->readDatagram(bytes.data(), bytes.size(), &sender, &port);
        if (n >= 0) {
            bytes.truncate(int(n));
            out.append({bytes, answerAddress(sender, m_localAddresses), port});
        }
    }
    return out;
}

QByteArray UdpTransport::readAll()
{
    QByteArray out;
    // Joining the blocks loses their boundaries and senders, and m_delivering stays false, so
    // acceptLastSender refuses these bytes.
    for (const Datagram &d : takeDatagrams())
        out.append(d.bytes);
    return out;
}

bool UdpTransport::hasWaiting() const
{
    QMutexLocker lock(&m_lock);
    return m_socket && m_socket->hasPendingDatagrams();
}

bool UdpTransport::readOnce()
{
    // One block per datagram, so that the manager can tell whose datagram
    // held a frame of the vehicle.
    const QList<Datagram> datagrams = takeDatagrams();
    for (const Datagram &d : datagrams) {
        {
            QMutexLocker lock(&m_lock);
            // The lock is released before emitting, so handlers that call acceptLastSender or
            // provenByLastSender can take the non-recursive mutex without deadlocking.
            m_last = d;
            m_delivering = true;
        }
        emit bytesReceived(d.bytes);
        QMutexLocker lock(&m_lock);
        // This is cleared after each block, so a call outside delivery learns no sender.
        m_delivering = false;
    }
    return !datagrams.isEmpty();
}

bool UdpTransport::acceptLastSender()
{
    QMutexLocker lock(&m_lock);
    // A socket closed while the block was parsed has no peers to learn.
    if (!m_delivering || !m_socket)
        return false;
    // A known sender only refreshes its timer and returns false; true means a new peer was added.
    for (Peer &p : m_peers) {
        if (p.address == m_last.address && p.port == m_last.port) {
            p.heard.start();
            return false;
        }
    }
    qDebug() << "Adding target" << m_last.address << m_last.port;
    Peer peer {m_last.address, m_last.port, QElapsedTimer()};
    peer.heard.start();
    m_peers.append(peer);
    return true;
}
