#include "BluetoothConfiguration.h"

BluetoothConfiguration *BluetoothConfiguration::s_instance = nullptr;

BluetoothConfiguration *BluetoothConfiguration::getInstance()
{
    if (!s_instance)
        s_instance = new BluetoothConfiguration();
    return s_instance;
}

BluetoothConfiguration::BluetoothConfiguration(QObject *parent) : QObject(parent) {}

BluetoothConfiguration::~BluetoothConfiguration()
{
    if (s_instance == this)
        s_instance = nullptr;
}
