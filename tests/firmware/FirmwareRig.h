#pragma once

// What the firmware suites share around the upgrade controller: short waits
// for the worker, the firmware servers pointed at a local HTTP server, and a
// status log item that keeps every entry the controller appends.

#include "FirmwareServers.h"
#include "SettingsHandler.h"
#include "ThrHelperFirmUp.h"

#include <QJsonValue>
#include <QQuickItem>
#include <QStringList>
#include <QVariant>

namespace rig {

inline ThrHelperFirmUp::Timings fastTimings()
{
    ThrHelperFirmUp::Timings t;
    t.scanIntervalMs = 10;
    t.openRetryPauseMs = 0;
    t.bootloader.command = 500;
    t.bootloader.erase = 300;
    t.bootloader.crc = 2000;
    t.bootloader.radio = 200;
    t.bootloader.rebootPause = 0;
    return t;
}

// Every firmware server at http://127.0.0.1:port (port 1: nothing listens, so
// a controller made without a server fails at once and stays on this machine).
inline void pointFirmwareServersAt(quint16 port, int transferTimeoutMs = 3000)
{
    SettingsHandler *settings = SettingsHandler::getInstance();
    for (auto server : {FirmwareServers::ArduPilot, FirmwareServers::Px4, FirmwareServers::BoardMaker}) {
        const FirmwareServers::Keys k = FirmwareServers::keys(server);
        settings->writeKeyedValue(QString::fromLatin1(k.scheme), QStringLiteral("http"));
        settings->writeKeyedValue(QString::fromLatin1(k.host), QStringLiteral("127.0.0.1"));
        settings->writeKeyedValue(QString::fromLatin1(k.port), int(port));
    }
    settings->writeKeyedValue(QString::fromLatin1(FirmwareServers::kTransferTimeoutKey), transferTimeoutMs);
}

// The page's text area as the controller sees it: an item with an "append"
// method; here it keeps the entries as they arrive.
class StatusLog : public QQuickItem
{
    Q_OBJECT
public:
    Q_INVOKABLE QVariant append(const QVariant &entry)
    {
        entries.append(entry.toString());
        return QVariant();
    }
    bool contains(const QString &part) const
    {
        for (const QString &e : entries) {
            if (e.contains(part))
                return true;
        }
        return false;
    }
    QStringList entries;
};

// The page's progress bar: keeps every value the controller writes.
class ProgressBar : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)
public:
    double value() const { return values.isEmpty() ? 0.0 : values.last(); }
    void setValue(double v) { values.append(v); }
    bool sawBetween(double low, double high) const
    {
        for (double v : values) {
            if (v > low && v < high)
                return true;
        }
        return false;
    }
    QList<double> values;
};

} // namespace rig
