#pragma once

#include <QByteArray>
#include <QBluetoothSocket>
#include <QObject>
#include <QPointer>
#include <QString>

#include "BluetoothSeams.h"
class BluetoothConfiguration;

// RFCOMM link to a Bluetooth serial adapter on the vehicle (Serial Port
// Profile). Connects to the device chosen in BluetoothConfiguration, hands
// every received block on unchanged and writes the link manager's masked
// frames. The socket comes from BluetoothSeams (QBluetoothSocket in the
// station). GUI thread only; the link manager's writer holds its link lock
// around _writeBytes().
class BluetoothLink : public QObject
{
    Q_OBJECT
    Q_PROPERTY(BluetoothConfiguration *m_config READ config NOTIFY configChanged)
public:
    // The Serial Port Profile's 16-bit service class.
    static constexpr quint16 kSerialPortService = 0x1101;

    static BluetoothLink *getInstance();
    static bool exists() { return s_instance != nullptr; }
    ~BluetoothLink() override;

    bool isConnected() const { return m_connected; }
    BluetoothConfiguration *config() const { return m_config; }

public slots:
    bool _connect();
    void _disconnect();
    bool _hardwareConnect();
    void readBytes();
    void _writeBytes(const char *data, qint64 len);
    void deviceConnected();
    void deviceDisconnected();
    void deviceError(QBluetoothSocket::SocketError error);

signals:
    void bytesReceived(QByteArray data);
    void connected();
    void disconnected();
    void communicationError(QString title, QString error);
    void configChanged();

private:
    explicit BluetoothLink(QObject *parent = nullptr);
    void releaseSocket();

    static BluetoothLink *s_instance;
    bool m_connected = false;
    BluetoothConfiguration *m_config = nullptr;
    QPointer<BluetoothChannel> m_socket;
};
