#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include "DemoSigning.h"
#include "SimCloud.h"

// The demo cloud's firmware service: the account's drones (one "Ox++" drone
// and one of another board) at "/Marovine/OEM/drones", the firmware assigned
// to the Ox++ drone at "/Marovine/OEM/firmware/v2/<drone id>" pointing at
// "/firmwarefiles/<name>" on this same server (served without any
// credential), and the software-version catalogue
// "/Marovine/getSoftwareVersions?softwareType=OxPlusPlus|OxPlusPlusConfig",
// which wants "Bearer <catalogue token>". The drone and firmware roads want
// what `authorised` accepts.
//
// It also serves the station's installer at
// "/downloads/Skyhold_CONFIG_for_Ox++.exe" with its detached Ed25519
// signature beside it (".sig"), signed with a key made for the run.
class DemoFirmware
{
public:
    static constexpr const char *kOxDroneId = "OX-DEMO-0001";
    static constexpr const char *kOxDroneName = "Demo Ox";
    static constexpr const char *kOtherDroneId = "PX-DEMO-0002";

    DemoFirmware(std::function<bool(const QByteArray &authorization)> authorised, const QString &catalogueToken);

    // The file the Ox++ drone is assigned (its name ends in .apj or .zip).
    void setFirmwareFile(const QString &name, const QByteArray &bytes, const QString &version);
    // Signs the .apj it serves (a signature line) with this PEM RSA private
    // key; false when the key is none.
    bool setSigningKey(const QByteArray &privateKeyPem);
    // The file as served.
    QByteArray servedFile() const { return m_served; }
    // Fault: the firmware road names the SHA-256 of these bytes, not of the
    // file served (empty: the served file's own, as a sound cloud does).
    void setCatalogueHashOf(const QByteArray &bytes) { m_catalogueHashOf = bytes; }
    // The installer's bytes, and the public key its signature checks with
    // (Base64, the station's installerPublicKey).
    void setInstaller(const QByteArray &bytes) { m_installer = bytes; }
    QByteArray installer() const { return m_installer; }
    QByteArray installerPublicKey() const { return m_installerKey.publicKeyBase64(); }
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
    void sign();

    std::function<bool(const QByteArray &)> m_authorised;
    QString m_catalogueToken;
    QString m_fileName;
    QByteArray m_file;
    QByteArray m_served;
    QByteArray m_catalogueHashOf;
    QByteArray m_signingKey;
    QByteArray m_installer;
    DemoSigning::InstallerKey m_installerKey;
    QString m_version;
    QStringList m_firmwareVersions;
    QStringList m_stationVersions;
};
