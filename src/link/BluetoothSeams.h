#pragma once

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QObject>
#include <QString>

#include <functional>

// What the Bluetooth link needs of the operating system, each behind a small
// seam so that a machine without an adapter (and every test) can drive it:
// the RFCOMM byte channel, the device discovery and the adapter's presence.
// The station uses the Qt classes; a test installs its own makers, as with
// SerialPortLister::setProvider. An empty function restores the Qt class.

// The RFCOMM socket of the link, as the link uses it.
class BluetoothChannel : public QObject
{
    Q_OBJECT
public:
    explicit BluetoothChannel(QObject *parent = nullptr) : QObject(parent) {}
    // Starts the connection; the outcome arrives as connected() or error().
    virtual void connectToService(const QBluetoothAddress &address, const QBluetoothUuid &uuid) = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual qint64 read(char *data, qint64 maxLength) = 0;
    virtual qint64 write(const char *data, qint64 length) = 0;
    virtual QString errorString() const = 0;

signals:
    void connected();
    void disconnected();
    void readyRead();
    void error(QBluetoothSocket::SocketError error);
};

// The device discovery, as the configuration uses it.
class BluetoothDiscovery : public QObject
{
    Q_OBJECT
public:
    explicit BluetoothDiscovery(QObject *parent = nullptr) : QObject(parent) {}
    virtual void setInquiryType(QBluetoothDeviceDiscoveryAgent::InquiryType type) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void deviceDiscovered(const QBluetoothDeviceInfo &info);
    void finished();
    // The discovery failed (no adapter, adapter off, input/output error): no
    // finished() follows.
    void error(QString text);
};

namespace BluetoothSeams {

using ChannelMaker = std::function<BluetoothChannel *(QObject *parent)>;
using DiscoveryMaker = std::function<BluetoothDiscovery *(QObject *parent)>;
using AdapterPresence = std::function<bool()>;

BluetoothChannel *makeChannel(QObject *parent);
BluetoothDiscovery *makeDiscovery(QObject *parent);
bool adapterPresent();

void setChannelMaker(ChannelMaker maker);
void setDiscoveryMaker(DiscoveryMaker maker);
void setAdapterPresence(AdapterPresence presence);

} // namespace BluetoothSeams
