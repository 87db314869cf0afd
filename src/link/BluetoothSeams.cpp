/*
 * Builds the RFCOMM channel, the device discovery and the adapter check either from a maker
 * function installed by a setter or, when none is set, from the Qt classes. Each Qt wrapper owns
 * its Qt object as a child and re-emits that object's signals as the seam's own signals. The link
 * and the configuration therefore see only the abstract interfaces. The makers live in
 * function-local statics, and setting an empty function makes the factories fall back to the Qt
 * classes again.
 */
#include "BluetoothSeams.h"

#include <QBluetoothLocalDevice>

namespace {

// QBluetoothSocket for the RFCOMM protocol.
class QtBluetoothChannel : public BluetoothChannel
{
public:
    explicit QtBluetoothChannel(QObject *parent)
        : BluetoothChannel(parent), m_socket(new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this))
    {
        connect(m_socket, &QBluetoothSocket::connected, this, &BluetoothChannel::connected);
        connect(m_socket, &QBluetoothSocket::disconnected, this, &BluetoothChannel::disconnected);
        connect(m_socket, &QBluetoothSocket::readyRead, this, &BluetoothChannel::readyRead);
        // QOverload selects the error signal instead of the error() accessor of the same name.
        connect(m_socket, QOverload<QBluetoothSocket::SocketError>::of(&QBluetoothSocket::error), this,
                &BluetoothChannel::error);
    }
    void connectToService(const QBluetoothAddress &address, const QBluetoothUuid &uuid) override
    {
        m_socket->connectToService(address, uuid, QIODevice::ReadWrite);
    }
    qint64 bytesAvailable() const override { return m_socket->bytesAvailable(); }
    qint64 read(char *data, qint64 maxLength) override { return m_socket->read(data, maxLength); }
    qint64 write(const char *data, qint64 length) override { return m_socket->write(data, length); }
    QString errorString() const override { return m_socket->errorString(); }

private:
    QBluetoothSocket *m_socket;
};

class QtBluetoothDiscovery : public BluetoothDiscovery
{
public:
    explicit QtBluetoothDiscovery(QObject *parent)
        : BluetoothDiscovery(parent), m_agent(new QBluetoothDeviceDiscoveryAgent(this))
    {
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                &BluetoothDiscovery::deviceDiscovered);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &BluetoothDiscovery::finished);
        connect(m_agent,
                QOverload<QBluetoothDeviceDiscoveryAgent::Error>::of(&QBluetoothDeviceDiscoveryAgent::error),
                this, [this] { emit error(m_agent->errorString()); });
    }
    void setInquiryType(QBluetoothDeviceDiscoveryAgent::InquiryType type) override
    {
        m_agent->setInquiryType(type);
    }
    void start() override { m_agent->start(); }
    void stop() override { m_agent->stop(); }

private:
    QBluetoothDeviceDiscoveryAgent *m_agent;
};

// Function-local statics are built on first use, so a setter may run before any factory without
// depending on the order in which globals are initialized.
BluetoothSeams::ChannelMaker &channelMaker()
{
    static BluetoothSeams::ChannelMaker m;
    return m;
}

BluetoothSeams::DiscoveryMaker &discoveryMaker()
{
    static BluetoothSeams::DiscoveryMaker m;
    return m;
}

BluetoothSeams::AdapterPresence &adapterPresence()
{
    static BluetoothSeams::AdapterPresence p;
    return p;
}

} // namespace

namespace BluetoothSeams {

BluetoothChannel *makeChannel(QObject *parent)
{
    // An empty std::function tests false, so an unset or cleared maker falls through to the Qt
    // class.
    if (channelMaker())
        return channelMaker()(parent);
    return new QtBluetoothChannel(parent);
}

BluetoothDiscovery *makeDiscovery(QObject *parent)
{
    if (discoveryMaker())
        return discoveryMaker()(parent);
    return new QtBluetoothDiscovery(parent);
}

bool adapterPresent()
{
    if (adapterPresence())
        return adapterPresence()();
    // Asked afresh every time: an adapter can be plugged in or switched on.
    return QBluetoothLocalDevice().isValid();
}

void setChannelMaker(ChannelMaker maker)
{
    channelMaker() = std::move(maker);
}

void setDiscoveryMaker(DiscoveryMaker maker)
{
    discoveryMaker() = std::move(maker);
}

void setAdapterPresence(AdapterPresence presence)
{
    adapterPresence() = std::move(presence);
}

} // namespace BluetoothSeams
