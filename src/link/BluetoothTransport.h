#pragma once

#include "LinkTransport.h"

class BluetoothLink;

// The Bluetooth link as a transport of the link manager. The connection
// itself is made by the connection page through BluetoothLink::_connect();
// the link's connected() then runs the manager's openSerialPort(), whose open
// only takes the link as open. A lost connection is left to the disconnect
// timer (and to the pages, which hear BluetoothLink::disconnected()).
class BluetoothTransport : public LinkTransport
{
    Q_OBJECT
public:
    explicit BluetoothTransport(BluetoothLink *link, QObject *parent = nullptr);

    Traits traits() const override;
    bool open(QIODevice::OpenMode) override { return true; }
    void close() override;
    bool isOpen() const override;
    qint64 write(const char *data, qint64 length) override;
    // The link delivers its blocks itself.
    QByteArray readAll() override { return {}; }
    SilenceAction onSilence() override;
    TelemetryLoss onTelemetryLoss() const override;

protected:
    bool readOnce() override { return false; }

private:
    BluetoothLink *m_link;
};
