#pragma once

#include "FirmUpHlpr.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

// The firmware catalogues as data and pure functions: the two value maps, the
// PX4 tables and targets, the gzip decoding, the JSON checks, the manifest
// entry parse and the choice lists. Nothing here touches the controller, so the
// parse can run on a pool thread and the benchmark can call it directly.
namespace FirmwareCatalogue {

using BuildType = FirmUpHlpr::FirmwareBuildType_t;
using VehicleType = FirmUpHlpr::FirmwareVehicleType_t;
using FirmwareKey = FirmUpHlpr::FirmwareKey;
using FirmwareTable = FirmUpHlpr::FirmwareTable;

// "OFFICIAL", "BETA", "DEV"; any other text is CustomFirmware.
const QHash<QString, BuildType> &releaseTypes();
// "Copter", "HELICOPTER", "FIXED_WING", "GROUND_ROVER", "SUBMARINE"; any other
// text is DefaultVehicleFirmware.
const QHash<QString, VehicleType> &mavTypes();
BuildType buildTypeFromReleaseType(const QString &text);
VehicleType vehicleTypeFromMavType(const QString &text);
// "stable", "beta", "master" as the PX4 servers name the builds.
QString buildTypeName(BuildType type);

// Board id to PX4 build target, for boards without a fixed table.
const QMap<int, QString> &px4BoardTargets();

// The fixed tables, with URLs on the given server bases (scheme://host[:port]).
struct ServerBases {
    QString px4;
    QString boardMaker;
    QString ardupilot;
};
QHash<int, FirmwareTable> buildFirmwareTables(const ServerBases &servers);
// The fixed table of the board, else the three PX4 builds of its target on
// the PX4 server, else an empty table.
FirmwareTable firmwareTableForBoard(const QHash<int, FirmwareTable> &tables, int boardId,
                                    const QString &px4Base);

// Decodes a gzip file into another, streaming through small buffers; the
// destination is replaced only when the whole stream decoded (a truncated or
// damaged source leaves it as it was). error gets the reason on failure.
bool inflateGzipFile(const QString &source, const QString &destination, QString *error = nullptr);

// JSON checks with the texts the firmware pages log.
bool isValidJsonBytes(const QByteArray &bytes, QJsonDocument &jsonDoc, QString &errorString);
bool isValidJsonFile(const QString &fileName, QJsonDocument &jsonDoc, QString &errorString);

// Only http and https URLs are fetched, and the file they are saved under is
// the last path segment as the server spells it, decoded, with no folder part
// (empty, "." and ".." refused). False with the reason otherwise.
bool downloadFileName(const QUrl &url, QString *name, QString *reason = nullptr);

// The usable entries of a manifest ("firmware" array), in manifest order.
// Entries whose URL could not be fetched safely are counted in refused.
QVector<ManifestFirmwareEntry> parseEntries(const QJsonObject &manifest, int *total = nullptr,
                                            int *refused = nullptr);

struct ParseResult {
    bool ok = false;
    QString error;
    QString source;   // the file whose entries these are
    int total = 0;    // elements of the "firmware" array
    int refused = 0;  // dropped for an unsafe URL
    QVector<ManifestFirmwareEntry> entries;
    qint64 elapsedMs = 0;
};

// The worker's job: decode gzFile (when given) into jsonFile, check and parse
// it. With promoteTo set, a gzFile that parsed replaces promoteTo.
ParseResult parseManifestFile(const QString &gzFile, const QString &jsonFile,
                              const QString &promoteTo = QString());

// The local catalogue: the kept gzFile (an empty one is deleted, a missing one
// is copied from the embedded manifest); when the kept file does not decode or
// parse, the embedded manifest is read instead and the kept file stays.
ParseResult parseLocalManifest(const QString &gzFile, const QString &jsonFile,
                               const QString &embedded);

struct ChoiceQuery {
    BuildType buildType = FirmUpHlpr::StableFirmware;
    bool chibiOS = true;
    int vehicleType = FirmUpHlpr::CopterFirmware;
    int boardId = 0;          // as the bootloader reports it; 255 counts as 9
    QString portDescription;  // how the board in its bootloader shows on USB
};

struct ChoiceLists {
    QStringList names;
    QStringList urls;
    int bestIndex = 0;
};

// The entries matching the board and the selection, in manifest order, with
// the one whose bootloader names the board's port description preselected;
// without such an entry and with two or more matches a prompt comes first.
ChoiceLists buildChoiceLists(const QVector<ManifestFirmwareEntry> &entries, const ChoiceQuery &query,
                             const QString &choosePrompt);

} // namespace FirmwareCatalogue
