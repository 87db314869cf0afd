/*
 * Holds the operator's link choice in one instance and moves it between memory and the Qt
 * settings. Setters change one field and emit changed() only when the value differs. connected()
 * records what a link actually opened with, emits changed() and saves. load() runs at construction
 * and falls back to defaults and to the shared host keys. save() writes every key back, taking the
 * shared keys from the kind now chosen.
 */
#include "LinkChoice.h"

#include "CommLinkSettings.h"
#include "SettingsStoreFile.h"

#include <QDebug>
#include <QSettings>

LinkChoice *LinkChoice::s_instance = nullptr;

namespace {
const QString kGroup = QStringLiteral("CommLinkSettings");
const QString kKind = QStringLiteral("interface");
const QString kHost = QStringLiteral("hostAddress");
const QString kPort = QStringLiteral("hostPort");
// Each network kind's own endpoint, beside the one the keys above name.
const QString kTcpHost = QStringLiteral("tcpHostAddress");
const QString kTcpPort = QStringLiteral("tcpHostPort");
const QString kUdpHost = QStringLiteral("udpHostAddress");
const QString kUdpPort = QStringLiteral("udpHostPort");

// This is the port range that setPort() and load() accept. Zero or negative is out, so such a
// stored port falls back instead of being kept.
bool validPort(int port)
{
    return port >= 1 && port <= 65535;
}
} // namespace

LinkChoice *LinkChoice::getInstance()
{
    // The constructor stores itself in s_instance, so the pointer from new need not be kept. The
    // instance has no parent and lives until it is deleted.
    if (!s_instance)
        new LinkChoice();
    return s_instance;
}

LinkChoice::LinkChoice(QObject *parent) : QObject(parent)
{
    s_instance = this;
    load();
}

LinkChoice::~LinkChoice()
{
    // The pointer is cleared only if it still names this object, so another instance's
    // registration is not undone.
    if (s_instance == this)
        s_instance = nullptr;
}

void LinkChoice::setKind(int kind)
{
    // Any value outside Serial..Bluetooth becomes Serial. setKind(7) chooses 0 and emits only if
    // the kind was not already Serial.
    const int chosen = (kind >= Serial && kind <= Bluetooth) ? kind : Serial;
    if (chosen == m_kind)
        return;
    m_kind = chosen;
    emit changed();
}

LinkChoice::Endpoint *LinkChoice::endpoint(int kind)
{
    // Only Tcp and Udp have an endpoint. Serial, Bluetooth and any other number give null, which
    // host(), port() and the setters treat as having no host or port.
    return kind == Tcp ? &m_tcp : kind == Udp ? &m_udp : nullptr;
}

const LinkChoice::Endpoint *LinkChoice::endpoint(int kind) const
{
    return kind == Tcp ? &m_tcp : kind == Udp ? &m_udp : nullptr;
}

QString LinkChoice::host(int kind) const
{
    const Endpoint *e = endpoint(kind);
    return e ? e->host : QString();
}

int LinkChoice::port(int kind) const
{
    const Endpoint *e = endpoint(kind);
    return e ? e->port : 0;
}

void LinkChoice::setHost(int kind, const QString &host)
{
    Endpoint *e = endpoint(kind);
    if (!e || e->host == host)
        return;
    e->host = host;
    emit changed();
}

bool LinkChoice::setPort(int kind, int port)
{
    Endpoint *e = endpoint(kind);
    // A Serial or Bluetooth kind also ends here, with the same warning, and nothing changes.
    if (!e || !validPort(port)) {
        qWarning() << "Host port" << port << "refused for link kind" << kind << ": a port is 1 to 65535";
        return false;
    }
    if (e->port != port) {
        e->port = static_cast<quint16>(port);
        emit changed();
    }
    return true;
}

LinkSettings LinkChoice::settingsFor(int kind) const
{
    // Every kind starts from the last connected serial line, and only Tcp and Udp overwrite its
    // host and port. A serial link therefore keeps whatever host fields m_serial held.
    LinkSettings settings = m_serial;
    if (const Endpoint *e = endpoint(kind)) {
        settings.hostAddress = e->host;
        settings.hostPort = e->port;
    }
    return settings;
}

void LinkChoice::connected(int kind, const LinkSettings &settings)
{
    // setKind() may already have emitted changed(). The emit below fires regardless, because the
    // endpoint or serial line may differ even when the kind does not.
    setKind(kind);
    if (Endpoint *e = endpoint(kind)) {
        e->host = settings.hostAddress;
        e->port = settings.hostPort;
    } else if (kind == Serial) {
        m_serial.portName = settings.portName;
        m_serial.baudRate = settings.baudRate;
        m_serial.dataBits = settings.dataBits;
        m_serial.parity = settings.parity;
        m_serial.stopBits = settings.stopBits;
        m_serial.flowControl = settings.flowControl;
    }
    emit changed();
    save();
}

void LinkChoice::load()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    m_kind = settings.value(kKind, 0).toInt();
    // A stored kind that no longer exists chooses the serial port, as
    // setKind() does with any other value.
    if (m_kind < Serial || m_kind > Bluetooth)
        m_kind = Serial;
    m_serial.parity = settings.value(QStringLiteral("parity"), 0).toInt();
    m_serial.baudRate = settings.value(QStringLiteral("baudRate"), 9600).toInt();
    m_serial.dataBits = settings.value(QStringLiteral("dataBits"), 8).toInt();
    m_serial.flowControl = settings.value(QStringLiteral("flowControl"), 0).toInt();
    m_serial.portName = settings.value(QStringLiteral("name"), QStringLiteral("Select Comm Port")).toString();
    m_serial.stopBits = settings.value(QStringLiteral("stopBits"), 1).toInt();
    // The endpoint under the old keys is the one of the kind stored (a
    // program that knows only those keys may have written them since); the
    // other kind's own keys come next, and the old keys when it has none.
    Endpoint shared;
    shared.host = settings.value(kHost, QStringLiteral("127.0.0.1")).toString();
    const int sharedPort = settings.value(kPort, 14550).toInt();
    // A stored port outside 1..65535, such as 0 or 70000, falls back to 14550.
    shared.port = static_cast<quint16>(validPort(sharedPort) ? sharedPort : 14550);
    // Suppose the stored interface is Udp with hostAddress H. Then m_udp takes H, and m_tcp takes
    // tcpHostAddress, or H when that key is absent. This way a store with only the old keys feeds
    // both kinds.
    const auto own = [&](int kind, const QString &hostKey, const QString &portKey) {
        if (kind == m_kind)
            return shared;
        Endpoint e;
        e.host = settings.value(hostKey, shared.host).toString();
        const int port = settings.value(portKey, int(shared.port)).toInt();
        e.port = static_cast<quint16>(validPort(port) ? port : shared.port);
        return e;
    };
    m_tcp = own(Tcp, kTcpHost, kTcpPort);
    m_udp = own(Udp, kUdpHost, kUdpPort);
    settings.endGroup();
    // No page sets the stop bits: the stored choice is the one to apply.
    CommLinkSettings::getInstance()->setStopBits(m_serial.stopBits);
    // This is also emitted from the constructor, before any listener can be connected to the new
    // instance.
    emit changed();
}

void LinkChoice::save() const
{
    // The old keys name the network kind that connected (the TCP one when
    // the link is no network link), for a program that reads only those.
    const Endpoint &shared = m_kind == Udp ? m_udp : m_tcp;
    storefile::changeSettings([this, &shared](QSettings &settings) {
        settings.beginGroup(kGroup);
        // The kind is written as its number, the same one load() range-checks when reading it
        // back.
        settings.setValue(kKind, m_kind);
        settings.setValue(QStringLiteral("parity"), m_serial.parity);
        settings.setValue(QStringLiteral("baudRate"), m_serial.baudRate);
        settings.setValue(QStringLiteral("dataBits"), m_serial.dataBits);
        settings.setValue(QStringLiteral("flowControl"), m_serial.flowControl);
        settings.setValue(QStringLiteral("stopBits"), m_serial.stopBits);
        settings.setValue(QStringLiteral("name"), m_serial.portName);
        settings.setValue(kHost, shared.host);
        settings.setValue(kPort, static_cast<int>(shared.port));
        settings.setValue(kTcpHost, m_tcp.host);
        settings.setValue(kTcpPort, static_cast<int>(m_tcp.port));
        settings.setValue(kUdpHost, m_udp.host);
        settings.setValue(kUdpPort, static_cast<int>(m_udp.port));
        settings.endGroup();
    });
}
