#pragma once

#include <QByteArray>
#include <QObject>

// RFCOMM link to the vehicle. Only what the link manager calls exists so far;
// device discovery and the socket itself come with the Bluetooth page.
class BluetoothLink : public QObject
{
    Q_OBJECT
public:
    static BluetoothLink *getInstance();
    static bool exists() { return s_instance != nullptr; }
    ~BluetoothLink() override;

    bool isConnected() const { return m_connected; }
    Q_INVOKABLE void _connect();
    Q_INVOKABLE void _disconnect();
    void _writeBytes(const char *data, qint64 length);

signals:
    void connected();
    void disconnected();
    void bytesReceived(QByteArray data);

private:
    explicit BluetoothLink(QObject *parent = nullptr);
    static BluetoothLink *s_instance;
    bool m_connected = false;
};
