#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include "SimCloud.h"

// The demo cloud's firmware service: the account's drones (one "Ox++" drone
// and one of another board) at "/Marovine/OEM/drones", the firmware assigned
// to the Ox++ drone at "/Marovine/OEM/firmware/v2/<drone id>" pointing at
// "/firmwarefiles/<name>" on this same server (served without any
// credential), and the software-version catalogue
// "/Marovine/getSoftwareVersions?softwareType=OxPlusPlus|OxPlusPlusConfig",
// which wants "Bearer <catalogue token>". The drone and firmware roads want
// what `authorised` accepts.
class DemoFirmware
{
public:
    static constexpr const char *kOxDroneId = "OX-DEMO-0001";
    static constexpr const char *kOxDroneName = "Demo Ox";
    static constexpr const char *kOtherDroneId = "PX-DEMO-0002";

    DemoFirmware(std::function<bool(const QByteArray &authorization)> authorised, const QString &catalogueToken);

    // The file the Ox++ drone is assigned (its name ends in .apj or .zip).
    void setFirmwareFile(const QString &name, const QByteArray &bytes, const QString &version);
    // Published versions, oldest first: of the product's firmware, and of
    // the station (the last one is what the station compares its build with).
    void setFirmwareVersions(const QStringList &versions) { m_firmwareVersions = versions; }
    void setStationVersions(const QStringList &versions) { m_stationVersions = versions; }

    // `scheme` of the server ("http" or "https").
    bool handle(const SimCloud::Request &request, SimCloud::Reply *reply, const QString &scheme);

    // A small JSON firmware file (.apj) for the board id, as the demo serves
    // when given none.
    static QByteArray demoApj(int boardId, const QString &version);

private:
    std::function<bool(const QByteArray &)> m_authorised;
    QString m_catalogueToken;
    QString m_fileName;
    QByteArray m_file;
    QString m_version;
    QStringList m_firmwareVersions;
    QStringList m_stationVersions;
};
