#include "BluetoothLink.h"

BluetoothLink *BluetoothLink::s_instance = nullptr;

BluetoothLink *BluetoothLink::getInstance()
{
    if (!s_instance)
        s_instance = new BluetoothLink();
    return s_instance;
}

BluetoothLink::BluetoothLink(QObject *parent) : QObject(parent) {}

BluetoothLink::~BluetoothLink()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void BluetoothLink::_connect() {}

void BluetoothLink::_disconnect()
{
    if (m_connected) {
        m_connected = false;
        emit disconnected();
    }
}

void BluetoothLink::_writeBytes(const char *, qint64) {}
