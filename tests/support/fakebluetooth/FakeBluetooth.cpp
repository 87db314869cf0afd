/*
 * Replaces the Bluetooth seams with test doubles whose behaviour comes from one process-wide
 * State: the adapter flag, an address-to-port table, a scan script and weak pointers to the newest
 * channel and discovery agent. install() registers makers that build Channel and Discovery objects
 * and a presence callback that reads that state, and uninstall() registers empty ones. A Channel
 * looks its device address up in the port table and connects a QTcpSocket to that loopback port,
 * turning socket signals into BluetoothChannel signals. A Discovery replays the script one step
 * per zero-delay timer, and a run counter lets stop() or a later start() cancel a replay already
 * under way.
 */
#include "FakeBluetooth.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace FakeBluetooth {

namespace {
struct State
{
    bool adapterPresent = true;
    // Keys pass through QBluetoothAddress::toString here and in connectToService, so a test may
    // write an address in any form that parses to the same address.
    QHash<QString, quint16> ports;
    QList<QBluetoothDeviceInfo> script;
    ScanEnd end = ScanEnd::Finished;
    // QPointer turns null once the object is deleted, so lastChannel() and lastDiscovery() never
    // hand back a dangling pointer.
    QPointer<Channel> lastChannel;
    QPointer<Discovery> lastDiscovery;
    // Counts every Channel constructed; nothing in this file resets it.
    int channelsMade = 0;
};

State &state()
{
    // A function-local static, built on first use and shared by every test in the process, so a
    // test must set what it relies on.
    static State s;
    return s;
}
} // namespace

void install()
{
    BluetoothSeams::setChannelMaker([](QObject *parent) { return new Channel(parent); });
    BluetoothSeams::setDiscoveryMaker([](QObject *parent) { return new Discovery(parent); });
    // The lambda reads the flag on each call, so setAdapterPresent() takes effect even after
    // install().
    BluetoothSeams::setAdapterPresence([] { return state().adapterPresent; });
}

void uninstall()
{
    BluetoothSeams::setChannelMaker({});
    BluetoothSeams::setDiscoveryMaker({});
    BluetoothSeams::setAdapterPresence({});
}

void setAdapterPresent(bool present)
{
    state().adapterPresent = present;
}

void setDevicePort(const QString &address, quint16 port)
{
    // A second call for the same address replaces the port.
    state().ports.insert(QBluetoothAddress(address).toString(), port);
}

void clearDevicePorts()
{
    state().ports.clear();
}

QBluetoothDeviceInfo device(const QString &name, const QString &address)
{
    // Class of device: a serial adapter is an uncategorised device.
    return QBluetoothDeviceInfo(QBluetoothAddress(address), name, 0);
}

void setScanScript(const QList<QBluetoothDeviceInfo> &devices, ScanEnd end)
{
    // playStep() reads the script afresh at each step, so replacing it changes a replay already
    // running.
    state().script = devices;
    state().end = end;
}

Channel *lastChannel()
{
    return state().lastChannel;
}

Discovery *lastDiscovery()
{
    return state().lastDiscovery;
}

int channelsMade()
{
    return state().channelsMade;
}

// ------------------------------------------------------------------ channel

Channel::Channel(QObject *parent) : BluetoothChannel(parent), m_socket(new QTcpSocket(this))
{
    state().lastChannel = this;
    ++state().channelsMade;
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_connected = true;
        emit connected();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &BluetoothChannel::readyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_connected = false;
        emit disconnected();
    });
    // A refused port maps to ServiceNotFoundError and any other socket error to NetworkError, and
    // m_errorString takes the socket's text. A remote close before connected() is therefore still
    // reported as a NetworkError.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The peer going away is a clean loss, reported by disconnected().
        if (e == QAbstractSocket::RemoteHostClosedError && m_connected)
            return;
        const auto code = e == QAbstractSocket::ConnectionRefusedError
                              ? QBluetoothSocket::ServiceNotFoundError
                              : QBluetoothSocket::NetworkError;
        fail(code, m_socket->errorString());
    });
}

void Channel::connectToService(const QBluetoothAddress &address, const QBluetoothUuid &uuid)
{
    m_address = address.toString();
    m_service = uuid;
    const auto port = state().ports.constFind(m_address);
    // The failure is queued on a zero-delay timer so error() arrives after connectToService()
    // returns, as it would from a real radio.
    if (address.isNull() || port == state().ports.constEnd()) {
        // Out of range, or no device chosen: the radio says so later.
        QTimer::singleShot(0, this, [this] {
            fail(QBluetoothSocket::HostNotFoundError, QStringLiteral("Host not found"));
        });
        return;
    }
    m_socket->connectToHost(QHostAddress::LocalHost, port.value());
}

qint64 Channel::bytesAvailable() const
{
    return m_socket->bytesAvailable();
}

qint64 Channel::read(char *data, qint64 maxLength)
{
    return m_socket->read(data, maxLength);
}

qint64 Channel::write(const char *data, qint64 length)
{
    // Returns -1 before connected() and after disconnected(), whatever the socket's own state.
    if (!m_connected)
        return -1;
    return m_socket->write(data, length);
}

void Channel::injectError(QBluetoothSocket::SocketError error, const QString &text)
{
    fail(error, text);
}

void Channel::fail(QBluetoothSocket::SocketError error, const QString &text)
{
    // The text is stored before the signal so a slot calling errorString() already sees it.
    m_errorString = text;
    emit this->error(error);
}

// ---------------------------------------------------------------- discovery

void Discovery::start()
{
    // Recorded on start() rather than at construction, so lastDiscovery() is the agent that last
    // scanned.
    state().lastDiscovery = this;
    ++m_starts;
    m_running = true;
    // The token ties queued steps to this run: start() makes m_run 1, stop() makes it 2, and the
    // queued playStep(1, 0) then sees 1 != 2 and does nothing.
    const int run = ++m_run;
    QTimer::singleShot(0, this, [this, run] { playStep(run, 0); });
}

void Discovery::stop()
{
    ++m_stops;
    m_running = false;
    ++m_run; // a script still playing stops here
}

void Discovery::playStep(int run, int step)
{
    if (run != m_run)
        return;
    const State &s = state();
    if (step < s.script.size()) {
        emit deviceDiscovered(s.script.at(step));
        // One device per return to the event loop, so a test can observe each discovery
        // separately.
        QTimer::singleShot(0, this, [this, run, step] { playStep(run, step + 1); });
        return;
    }
    // ScanEnd::Nothing matches neither branch: no signal follows and running() stays true.
    if (s.end == ScanEnd::Finished)
        finish();
    else if (s.end == ScanEnd::Error)
        fail(QStringLiteral("The Bluetooth adapter is powered off."));
}

void Discovery::finish()
{
    m_running = false;
    emit finished();
}

void Discovery::fail(const QString &text)
{
    m_running = false;
    emit error(text);
}

} // namespace FakeBluetooth
