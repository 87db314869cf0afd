#include "BluetoothLink.h"

#include "BluetoothConfiguration.h"
#include "BluetoothSeams.h"

#include <QBluetoothAddress>
#include <QBluetoothUuid>
#include <QDebug>
#include <QMetaEnum>

BluetoothLink *BluetoothLink::s_instance = nullptr;

BluetoothLink *BluetoothLink::getInstance()
{
    if (!s_instance)
        s_instance = new BluetoothLink();
    return s_instance;
}

BluetoothLink::BluetoothLink(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<QBluetoothSocket::SocketError>("QBluetoothSocket::SocketError");
    // The pages reach the discovery through the property m_config.
    qRegisterMetaType<BluetoothConfiguration *>("BluetoothConfiguration*");
    m_config = BluetoothConfiguration::getInstance();
}

BluetoothLink::~BluetoothLink()
{
    _disconnect();
    if (s_instance == this)
        s_instance = nullptr;
}

bool BluetoothLink::_connect()
{
    return _hardwareConnect();
}

// Forgets the socket and its signals; it is deleted on the next return to
// the event loop, so that a handler of its own signal may call this.
void BluetoothLink::releaseSocket()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->deleteLater();
    m_socket = nullptr;
}

bool BluetoothLink::_hardwareConnect()
{
    releaseSocket();
    m_socket = BluetoothSeams::makeChannel(this);
    connect(m_socket, &BluetoothChannel::connected, this, &BluetoothLink::deviceConnected);
    connect(m_socket, &BluetoothChannel::readyRead, this, &BluetoothLink::readBytes);
    connect(m_socket, &BluetoothChannel::disconnected, this, &BluetoothLink::deviceDisconnected);
    connect(m_socket, &BluetoothChannel::error, this, &BluetoothLink::deviceError);
    const QBluetoothUuid uuid(kSerialPortService);
    const QBluetoothAddress address(m_config->address());
    m_socket->connectToService(address, uuid);
    return true;
}

void BluetoothLink::readBytes()
{
    // A receiver may release the socket while a block is handed on.
    while (m_socket && m_socket->bytesAvailable() > 0) {
        QByteArray block(static_cast<int>(m_socket->bytesAvailable()), '\0');
        const qint64 n = m_socket->read(block.data(), block.size());
        if (n <= 0)
            break;
        block.resize(static_cast<int>(n));
        emit bytesReceived(block);
    }
}

void BluetoothLink::_writeBytes(const char *data, qint64 len)
{
    if (!m_socket)
        return;
    if (m_socket->write(data, len) <= 0)
        qDebug() << "Bluetooth write error";
}

void BluetoothLink::_disconnect()
{
    qDebug() << "Bluetooth disconnect called";
    if (m_socket) {
        releaseSocket();
        emit disconnected();
    }
    m_connected = false;
}

void BluetoothLink::deviceConnected()
{
    m_connected = true;
    emit connected();
    qDebug() << "Bluetooth connected";
}

void BluetoothLink::deviceDisconnected()
{
    m_connected = false;
    emit disconnected();
    qDebug() << "Bluetooth disconnected";
}

void BluetoothLink::deviceError(QBluetoothSocket::SocketError error)
{
    m_connected = false;
    qDebug() << "Bluetooth error"
             << QMetaEnum::fromType<QBluetoothSocket::SocketError>().valueToKey(error);
    // The socket stays until the next connect or disconnect; the text is the
    // socket's own.
    emit communicationError(tr("Bluetooth Link Error"), m_socket ? m_socket->errorString() : QString());
}
