/*
 * Keeps one shared scan state for the Bluetooth pages. startScan() makes a discovery agent through
 * BluetoothSeams and wires found devices into deviceDiscovered(). It wires the agent's end or
 * failure into doneScanning(), which drops the agent so scanning() turns false. Found devices
 * build up as (name, address) pairs in m_devices, beside the display names in m_nameList, and both
 * lists are cleared when each scan starts. Choosing by name or by list position looks up the first
 * matching pair and publishes its name and address, which the link connects to.
 */
#include "BluetoothConfiguration.h"

#include "BluetoothSeams.h"

#include <QBluetoothAddress>
#include <QDebug>

// Created on first use by getInstance() and reset by the destructor, so a later getInstance()
// builds a fresh one.
BluetoothConfiguration *BluetoothConfiguration::s_instance = nullptr;

BluetoothConfiguration *BluetoothConfiguration::getInstance()
{
    if (!s_instance)
        s_instance = new BluetoothConfiguration();
    return s_instance;
}

BluetoothConfiguration::BluetoothConfiguration(QObject *parent) : QObject(parent)
{
    // Registered so the device info can travel through queued signal connections into
    // deviceDiscovered().
    qRegisterMetaType<QBluetoothDeviceInfo>("QBluetoothDeviceInfo");
}

BluetoothConfiguration::~BluetoothConfiguration()
{
    if (m_agent) {
        m_agent->stop();
        delete m_agent;
    }
    if (s_instance == this)
        s_instance = nullptr;
}

void BluetoothConfiguration::startScan()
{
    qDebug() << "Start scanning";
    // A running scan is only stopped and restarted; a new agent is made and wired only when none
    // exists, and only then does scanning() change.
    if (m_agent) {
        m_agent->stop();
    } else {
        m_agent = BluetoothSeams::makeDiscovery(this);
        connect(m_agent, &BluetoothDiscovery::deviceDiscovered, this,
                &BluetoothConfiguration::deviceDiscovered);
        connect(m_agent, &BluetoothDiscovery::finished, this, &BluetoothConfiguration::doneScanning);
        // A failing agent never reports finished(): its error ends the scan
        // the same way, or the page would show a scan that never stops.
        connect(m_agent, &BluetoothDiscovery::error, this, [this](const QString &text) {
            qDebug() << "Bluetooth scan failed:" << text;
            doneScanning();
        });
        emit scanningChanged();
    }
    qDebug() << "Clear list";
    m_nameList.clear();
    m_devices.clear();
    emit nameListChanged();
    // Rechecked because m_agent is a QPointer and doneScanning() sets it to null.
    if (!m_agent)
        return;
    m_agent->setInquiryType(QBluetoothDeviceDiscoveryAgent::GeneralUnlimitedInquiry);
    m_agent->start();
}

void BluetoothConfiguration::doneScanning()
{
    if (!m_agent)
        return;
    // Disconnecting first keeps signals still queued from the old agent away from this object, and
    // deleteLater() lets this run from inside the agent's own signal.
    m_agent->disconnect(this);
    m_agent->deleteLater();
    m_agent = nullptr;
    emit scanningChanged();
}

void BluetoothConfiguration::deviceDiscovered(QBluetoothDeviceInfo info)
{
    const QString name = info.name();
    if (name.isEmpty() || !info.isValid())
        return;
    const QString address = info.address().toString();
    const QPair<QString, QString> record(name, address);
    // The same name at another address gets a second entry, so m_nameList can hold a name twice.
    if (m_devices.contains(record))
        return;
    m_devices.append(record);
    m_nameList.append(name);
    emit nameListChanged();
}

bool BluetoothConfiguration::isBluetoothAvailable()
{
    return BluetoothSeams::adapterPresent();
}

QString BluetoothConfiguration::getDeviceNameAt(int m_index)
{
    if (m_index < 0 || m_index >= m_nameList.size())
        return QString();
    return m_nameList.at(m_index);
}

void BluetoothConfiguration::choose(const QString &name)
{
    for (const auto &record : qAsConst(m_devices)) {
        // With two entries of one name, either choice yields the first entry's address; a name not
        // in the list changes nothing.
        if (record.first != name)
            continue;
        m_devName = record.first;
        m_address = record.second;
        emit devNameChanged();
        emit addressChanged();
        return;
    }
}

void BluetoothConfiguration::setDevName(QString name)
{
    qDebug() << "Bluetooth Device name : " << name;
    choose(name);
}

void BluetoothConfiguration::setDevName(int currIndex)
{
    qDebug() << "Bluetooth Device currIndex : " << currIndex;
    if (m_nameList.isEmpty() || currIndex < 0 || currIndex >= m_nameList.size())
        return;
    choose(m_nameList.at(currIndex));
}
