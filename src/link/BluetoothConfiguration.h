#pragma once

#include <QBluetoothDeviceInfo>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "BluetoothSeams.h"

// Device discovery for the Bluetooth link and the device the operator chose.
// The list holds one entry per (name, address) found by the current scan, in
// the order of discovery. Names come from any device in range: they are
// shown as plain text. The discovery comes from BluetoothSeams
// (QBluetoothDeviceDiscoveryAgent in the station).
class BluetoothConfiguration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString devName READ devName WRITE setDevName NOTIFY devNameChanged)
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)
    Q_PROPERTY(QStringList nameList READ nameList NOTIFY nameListChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
public:
    static BluetoothConfiguration *getInstance();
    ~BluetoothConfiguration() override;

    QString devName() const { return m_devName; }
    QString address() const { return m_address; }
    QStringList nameList() const { return m_nameList; }
    bool scanning() const { return m_agent != nullptr; }

    Q_INVOKABLE void startScan();
    Q_INVOKABLE bool isBluetoothAvailable();
    // The name at that list position; empty at or past the end and before the start.
    Q_INVOKABLE QString getDeviceNameAt(int m_index);

public slots:
    void setDevName(QString name);
    // Positions outside the list choose nothing.
    void setDevName(int currIndex);
    void deviceDiscovered(QBluetoothDeviceInfo info);
    void doneScanning();

signals:
    void devNameChanged();
    void addressChanged();
    void nameListChanged();
    void scanningChanged();

private:
    explicit BluetoothConfiguration(QObject *parent = nullptr);
    void choose(const QString &name);

    static BluetoothConfiguration *s_instance;
    QPointer<BluetoothDiscovery> m_agent;
    QString m_devName;
    QString m_address;
    QStringList m_nameList;
    QList<QPair<QString, QString>> m_devices; // (name, address text), parallel to m_nameList
};
