#pragma once

#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include "BluetoothSeams.h"

class QTcpSocket;

// Bluetooth for machines without an adapter. install() puts these in place
// of the Qt classes behind BluetoothSeams; uninstall() restores them.
//
// The channel: connecting to a device address connects a TCP socket to the
// loopback port the test gave that address (the simulated vehicle, or a
// server of the test's own). An address with no port, or an empty one, fails
// as a device out of range; a refused port fails as a service not found. A
// peer that closes is a clean loss (disconnected() only).
//
// The discovery: each start() plays the script (devices, then finished(),
// an error, or nothing), one step per return to the event loop; a test can
// also drive the agent in use by hand.
namespace FakeBluetooth {

enum class ScanEnd { Finished, Error, Nothing };

void install();
void uninstall();

void setAdapterPresent(bool present);
void setDevicePort(const QString &address, quint16 port);
void clearDevicePorts();

// A device as the discovery reports it; an empty name gives a nameless one.
QBluetoothDeviceInfo device(const QString &name, const QString &address);
void setScanScript(const QList<QBluetoothDeviceInfo> &devices, ScanEnd end = ScanEnd::Finished);

class Channel;
class Discovery;
// The channel and the discovery agent made last (null once deleted).
Channel *lastChannel();
Discovery *lastDiscovery();
int channelsMade();

class Channel : public BluetoothChannel
{
    Q_OBJECT
public:
    explicit Channel(QObject *parent = nullptr);
    void connectToService(const QBluetoothAddress &address, const QBluetoothUuid &uuid) override;
    qint64 bytesAvailable() const override;
    qint64 read(char *data, qint64 maxLength) override;
    qint64 write(const char *data, qint64 length) override;
    QString errorString() const override { return m_errorString; }

    QString address() const { return m_address; }
    QBluetoothUuid service() const { return m_service; }
    // A socket error as the radio would report it.
    void injectError(QBluetoothSocket::SocketError error, const QString &text);

private:
    void fail(QBluetoothSocket::SocketError error, const QString &text);
    QTcpSocket *m_socket;
    QString m_address;
    QBluetoothUuid m_service;
    QString m_errorString;
    bool m_connected = false;
};

class Discovery : public BluetoothDiscovery
{
    Q_OBJECT
public:
    explicit Discovery(QObject *parent = nullptr) : BluetoothDiscovery(parent) {}
    void setInquiryType(QBluetoothDeviceDiscoveryAgent::InquiryType type) override { m_inquiry = type; }
    void start() override;
    void stop() override;

    int starts() const { return m_starts; }
    int stops() const { return m_stops; }
    QBluetoothDeviceDiscoveryAgent::InquiryType inquiryType() const { return m_inquiry; }
    bool running() const { return m_running; }

    void discover(const QBluetoothDeviceInfo &info) { emit deviceDiscovered(info); }
    void finish();
    void fail(const QString &text);

private:
    void playStep(int run, int step);
    int m_starts = 0;
    int m_stops = 0;
    int m_run = 0;
    bool m_running = false;
    QBluetoothDeviceDiscoveryAgent::InquiryType m_inquiry =
        QBluetoothDeviceDiscoveryAgent::LimitedInquiry;
};

} // namespace FakeBluetooth
