#pragma once

#include <QObject>

// Bluetooth device choice of the connection page; filled with the Bluetooth page.
class BluetoothConfiguration : public QObject
{
    Q_OBJECT
public:
    static BluetoothConfiguration *getInstance();
    explicit BluetoothConfiguration(QObject *parent = nullptr);
    ~BluetoothConfiguration() override;

private:
    static BluetoothConfiguration *s_instance;
};
