#pragma once

#include <QObject>
#include <QString>

#include "LinkTransport.h"

// What the operator chose for the next Connect: the kind of link and, for
// each kind, its own endpoint (the serial port and its line settings, the
// TCP host and port, the UDP address and listening port; the Bluetooth
// device is the Bluetooth link's own choice). The connection dialog edits
// it freely and nothing here touches a link: the link manager reads it only
// when the operator connects, and keeps what it opened apart from it. So
// looking at the dialog, or editing it and closing it, never closes, opens
// or changes the open link.
//
// The choice that connected is stored in the Qt settings group
// "CommLinkSettings" under the keys the station always used (interface,
// name, baudRate, dataBits, parity, stopBits, flowControl, hostAddress,
// hostPort), the last two being the network endpoint of the kind stored as
// `interface`. Each network kind also keeps its own endpoint under keys of
// its own, for the kind that did not connect last; a store written before
// those keys existed gives its one address and port to both kinds, as the
// station then used them for both.
class LinkChoice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY changed)
public:
    // The link manager's kinds, by the same numbers.
    enum Kind { Serial = 0, Tcp = 1, Udp = 2, Bluetooth = 3 };

    static LinkChoice *getInstance();
    ~LinkChoice() override;

    int kind() const { return m_kind; }
    // A kind that does not exist chooses the serial port.
    Q_INVOKABLE void setKind(int kind);
    static bool isNetwork(int kind) { return kind == Tcp || kind == Udp; }

    // The address and port of a network kind (empty and 0 for the others).
    Q_INVOKABLE QString host(int kind) const;
    Q_INVOKABLE int port(int kind) const;
    Q_INVOKABLE void setHost(int kind, const QString &host);
    // A port outside 1 to 65535, or a kind without one, is refused (false)
    // and the choice stays as it was.
    Q_INVOKABLE bool setPort(int kind, int port);

    // What a link of the kind opens with: its own endpoint and the serial
    // line settings last connected (the serial transport takes the page's
    // serial choice over them as it opens).
    LinkSettings settingsFor(int kind) const;
    // A link of the kind opened with these settings: they are the choice
    // now, and they are stored.
    void connected(int kind, const LinkSettings &settings);

    // Reads the stored choice (the link manager, as it is made).
    void load();

signals:
    void changed();

private:
    explicit LinkChoice(QObject *parent = nullptr);
    void save() const;

    struct Endpoint
    {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 14550;
    };
    Endpoint *endpoint(int kind);
    const Endpoint *endpoint(int kind) const;

    static LinkChoice *s_instance;
    int m_kind = Serial;
    Endpoint m_tcp;
    Endpoint m_udp;
    // The serial line last connected (port name, baud, bits, parity, stop
    // bits, flow control); its host fields are unused.
    LinkSettings m_serial;
};
