#pragma once

// Stands in for the system's port listing: pseudo-terminals carrying the USB
// ids of a flight controller, present or unplugged as the test decides.

#include "GCSerialPortInfo.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

class PortPanel
{
public:
    PortPanel()
    {
        GCSerialPortInfo::setPortSource([this] {
            QMutexLocker lock(&m_mutex);
            return m_ports;
        });
    }
    ~PortPanel() { GCSerialPortInfo::setPortSource({}); }
    PortPanel(const PortPanel &) = delete;
    PortPanel &operator=(const PortPanel &) = delete;

    // A board in its bootloader; the ids are those of a PX4 FMU v2 in the
    // station's board table, the description is how it names itself on USB.
    void plug(const QString &path, const QString &description = QStringLiteral("PX4 BL FMU v2.x"),
              quint16 vendorId = 0x26AC, quint16 productId = 0x0011)
    {
        QMutexLocker lock(&m_mutex);
        m_ports = {port(path, description, vendorId, productId)};
    }
    // One more board beside those already plugged.
    void plugAnother(const QString &path, const QString &description = QStringLiteral("PX4 BL FMU v2.x"))
    {
        QMutexLocker lock(&m_mutex);
        m_ports.append(port(path, description, 0x26AC, 0x0011));
    }
    void unplug()
    {
        QMutexLocker lock(&m_mutex);
        m_ports.clear();
    }

private:
    static GCSerialPortInfo port(const QString &path, const QString &description, quint16 vendorId,
                                 quint16 productId)
    {
        SerialPortDescription d;
        d.portName = path;
        d.systemLocation = path;
        d.description = description;
        d.vendorId = vendorId;
        d.productId = productId;
        d.hasVendorId = d.hasProductId = true;
        return GCSerialPortInfo(d);
    }

    QMutex m_mutex;
    QList<GCSerialPortInfo> m_ports;
};
