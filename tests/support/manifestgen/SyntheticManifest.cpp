/*
 * Builds synthetic firmware manifests for tests. generate() fills Entry values from fixed board
 * and vehicle tables using a seeded random generator. It marks an evenly spread share of entries
 * as usable and gives every other entry one of four reasons to be dropped. entryObject() turns one
 * Entry into the JSON keys the station reads plus some it ignores, and manifestJson() wraps them
 * in a root object. gzip() compresses the text in one deflate pass, and write() stores the result
 * whole or not at all. For a given Options value the output is identical on every run, since all
 * randomness comes from the seed.
 */
#include "SyntheticManifest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>

#include <zlib.h>

namespace SyntheticManifest {

namespace {

struct Board {
    int id;
    const char *platform;
    const char *bootloader;
    const char *usbId;
};

// Boards as the real manifest lists them: several platforms share a board id,
// and each names the USB identity of its bootloader.
const Board kBoards[] = {
    {9, "CubeBlack", "CubeBlack-BL", "0x2DAE/0x1011"},
    {9, "Pixhawk1", "PX4 BL FMU v2.x", "0x26AC/0x0011"},
    {9, "fmuv2", "PX4 BL FMU v2.x", "0x26AC/0x0011"},
    {9, "fmuv3", "PX4 BL FMU v3.x", "0x26AC/0x0011"},
    {9, "Pixhawk1-1M", "PX4 BL FMU v2.x", "0x26AC/0x0011"},
    {11, "Pixracer", "PX4 BL FMU v4.x", "0x26AC/0x0012"},
    {50, "fmuv5", "PX4 BL FMU v5.x", "0x26AC/0x0032"},
    {53, "Pixhawk6X", "PX4 BL FMU v6X.x", "0x3162/0x0035"},
    {120, "CubeYellow", "CubeYellow-BL", "0x2DAE/0x1002"},
    {139, "Durandal", "Durandal-BL", "0x3162/0x004B"},
    {140, "CubeOrange", "CubeOrange-BL", "0x2DAE/0x1016"},
    {1013, "MatekH743", "MatekH743-BL", "0x1209/0x5740"},
    {1063, "CubeOrangePlus", "CubeOrangePlus-BL", "0x2DAE/0x1058"},
    {5600, "SkyholdFC", "SkyholdFC-BL", "0x1209/0x5741"},
};

struct Vehicle {
    const char *mavType;
    const char *folder;
    const char *file;
};

// Each vehicle type comes with the folder and file name its URL uses. The URL keeps these even
// when an unusable entry later changes mavType, so a Plane draw that is dropped as a "-heli"
// Copter still points into Plane/arduplane.
const Vehicle kVehicles[] = {
    {"Copter", "Copter", "arducopter"},
    {"HELICOPTER", "Copter", "arducopter-heli"},
    {"FIXED_WING", "Plane", "arduplane"},
    {"GROUND_ROVER", "Rover", "ardurover"},
    {"SUBMARINE", "Sub", "ardusub"},
};

// Vehicle types the station does not flash.
const char *const kUnknownTypes[] = {"ANTENNA_TRACKER", "AIRSHIP", "", "Blimp"};
// These formats are drawn for the OFFICIAL entries that are dropped for their format; none of them
// is apj or px4.
const char *const kOtherFormats[] = {"hex", "abin", "bin", "elf"};

// Gives the URL folder for a release type. OFFICIAL with 4.5.7 gives "stable-4.5.7", BETA gives
// "beta", DEV gives "latest", and anything else gives its lower case, so "STABLE-4.3.2" becomes
// "stable-4.3.2".
QString releaseFolder(const QString &release, const QString &version)
{
    if (release == QLatin1String("OFFICIAL"))
        return QStringLiteral("stable-") + version;
    if (release == QLatin1String("BETA"))
        return QStringLiteral("beta");
    if (release == QLatin1String("DEV"))
        return QStringLiteral("latest");
    return release.toLower();
}

} // namespace

QJsonObject entryObject(const Entry &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("board_id"), e.boardId);
    o.insert(QStringLiteral("mav-type"), e.mavType);
    o.insert(QStringLiteral("vehicletype"), e.mavType);
    o.insert(QStringLiteral("mav-firmware-version-type"), e.releaseType);
    o.insert(QStringLiteral("mav-firmware-version"), e.version);
    // Version parts come from the text before the first '-', so "4.6.0-beta2" gives 4, 6 and 0. A
    // missing part becomes an empty string, since QStringList::value() returns one for an index
    // out of range.
    const QStringList parts = e.version.section(QLatin1Char('-'), 0, 0).split(QLatin1Char('.'));
    o.insert(QStringLiteral("mav-firmware-version-major"), parts.value(0));
    o.insert(QStringLiteral("mav-firmware-version-minor"), parts.value(1));
    o.insert(QStringLiteral("mav-firmware-version-patch"), parts.value(2));
    o.insert(QStringLiteral("mav-autopilot"), QStringLiteral("ARDUPILOTMEGA"));
    o.insert(QStringLiteral("format"), e.format);
    o.insert(QStringLiteral("platform"), e.platform);
    o.insert(QStringLiteral("url"), e.url);
    o.insert(QStringLiteral("bootloader_str"), QJsonArray::fromStringList(e.bootloaders));
    o.insert(QStringLiteral("USBID"), QJsonArray::fromStringList(e.usbIds));
    if (!e.signature.isEmpty())
        o.insert(QStringLiteral("firmware_signature"), e.signature);
    // Keys the station ignores.
    o.insert(QStringLiteral("git-sha"), QStringLiteral("4f2c9e1b7d0a53c86e19b2f4a7d3c05e91b8a6f2"));
    o.insert(QStringLiteral("latest"), e.releaseType == QLatin1String("OFFICIAL") ? 1 : 0);
    // The size depends on the board id alone, so all entries for one board agree.
    o.insert(QStringLiteral("image_size"), 1800000 + e.boardId);
    o.insert(QStringLiteral("brand_name"), e.platform);
    return o;
}

QByteArray manifestJson(const QVector<Entry> &entries)
{
    QJsonArray firmware;
    for (const Entry &e : entries)
        firmware.append(entryObject(e));
    QJsonObject root;
    root.insert(QStringLiteral("format-version"), QStringLiteral("1.0.0"));
    root.insert(QStringLiteral("firmware"), firmware);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray gzip(const QByteArray &data)
{
    z_stream zs{};
    // 15 + 16: write the gzip wrapper.
    if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // The buffer holds deflateBound's worst case plus slack, so the single deflate call with
    // Z_FINISH can finish the stream. A failed init, or any result other than Z_STREAM_END, yields
    // an empty array.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 64, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    // total_out is read before deflateEnd frees the stream state, and the buffer is then cut to
    // the bytes actually produced.
    const int produced = int(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return QByteArray();
    out.truncate(produced);
    return out;
}

bool write(const QString &path, const QVector<Entry> &entries)
{
    // Whole or not at all: a failed write leaves no half manifest.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = gzip(manifestJson(entries));
    // commit() runs only when every byte was written; otherwise the QSaveFile is discarded
    // uncommitted and the file at path stays as it was.
    return f.write(bytes) == bytes.size() && f.commit();
}

QVector<Entry> generate(const Options &options)
{
    // Every draw comes from this one generator in a fixed order, so adding, removing or reordering
    // a bounded() call changes every later entry for the same seed.
    QRandomGenerator rng(options.seed);
    QVector<Entry> entries;
    entries.reserve(options.entries);
    const int boardCount = int(sizeof kBoards / sizeof kBoards[0]);
    for (int i = 0; i < options.entries; ++i) {
        // Board and vehicle are drawn independently and uniformly, so any vehicle type can pair
        // with any board.
        const Board &board = kBoards[rng.bounded(boardCount)];
        const Vehicle &vehicle = kVehicles[rng.bounded(int(sizeof kVehicles / sizeof kVehicles[0]))];
        Entry e;
        e.boardId = board.id;
        e.mavType = QString::fromLatin1(vehicle.mavType);
        e.platform = QString::fromLatin1(board.platform);
        if (e.mavType == QLatin1String("HELICOPTER"))
            e.platform += QStringLiteral("-heli");
        e.bootloaders = QStringList{QString::fromLatin1(board.bootloader)};
        e.usbIds = QStringList{QString::fromLatin1(board.usbId)};
        // About one entry in ten is px4 and one in four carries a signature, whichever branch
        // follows.
        e.format = rng.bounded(10) == 0 ? QStringLiteral("px4") : QStringLiteral("apj");
        if (rng.bounded(4) == 0)
            e.signature = QStringLiteral("sig-%1").arg(i);

        // Evenly spread: entry i is usable when the running share steps up.
        const qint64 before = qint64(i) * options.usableOf / options.usablePer;
        // Over the first N entries the usable count telescopes to N*usableOf/usablePer, rounded
        // down. With the defaults, entry 0 gives 0 and 0. Entry 18 gives 32202/32211 = 0 before
        // and 33991/32211 = 1 after, so it is the first usable one, and 32211 entries give exactly
        // 1789.
        const qint64 after = qint64(i + 1) * options.usableOf / options.usablePer;
        e.usable = after > before;
        if (e.usable) {
            static const char *const kKept[] = {"OFFICIAL", "BETA", "DEV"};
            static const char *const kVersions[] = {"4.5.7", "4.6.0-beta2", "4.7.0-dev"};
            // Release type and version are drawn with one index, so they always agree: OFFICIAL
            // 4.5.7, BETA 4.6.0-beta2, DEV 4.7.0-dev.
            const int r = rng.bounded(3);
            e.releaseType = QString::fromLatin1(kKept[r]);
            e.version = QString::fromLatin1(kVersions[r]);
        } else {
            // The ways the real manifest's other entries fall out.
            const int kind = rng.bounded(100);
            // kind splits 0..99 into shares: 84 versioned releases, 10 other formats (84..93), 4
            // unknown types (94..97) and 2 mislabelled helicopter builds (98 and 99).
            if (kind < 84) {
                const int minor = rng.bounded(7);
                // The version runs from 4.0.0 to 4.6.7. About one in five becomes BETA-x.y.z and
                // the rest STABLE-x.y.z, which releaseFolder lowers into the URL folder.
                e.version = QStringLiteral("4.%1.%2").arg(minor).arg(rng.bounded(8));
                e.releaseType = (rng.bounded(5) == 0 ? QStringLiteral("BETA-") : QStringLiteral("STABLE-"))
                                + e.version;
                e.unusable = QStringLiteral("a versioned release (STABLE-x.y.z, BETA-x.y.z): the station keeps "
                                            "OFFICIAL, BETA and DEV only");
            } else if (kind < 94) {
                // The version stays the Entry default, so the URL folder is "stable-" followed by
                // that version.
                e.releaseType = QStringLiteral("OFFICIAL");
                e.format = QString::fromLatin1(kOtherFormats[rng.bounded(4)]);
                e.unusable = QStringLiteral("a format other than apj and px4");
            } else if (kind < 98) {
                e.releaseType = QStringLiteral("DEV");
                e.mavType = QString::fromLatin1(kUnknownTypes[rng.bounded(4)]);
                e.unusable = QStringLiteral("a vehicle type the station does not know");
            } else {
                // A helicopter build listed under another vehicle type.
                e.releaseType = QStringLiteral("OFFICIAL");
                e.mavType = QStringLiteral("Copter");
                // The platform is rebuilt from the board so it carries exactly one "-heli", even
                // when the drawn vehicle was HELICOPTER and the suffix was already added above.
                e.platform = QString::fromLatin1(board.platform) + QStringLiteral("-heli");
                e.unusable = QStringLiteral("a helicopter build (\"-heli\" platform) listed as Copter");
            }
        }
        // The URL is built after every branch so it reflects the final release type, version,
        // platform and format, for example urlBase/Copter/stable-4.5.7/CubeBlack/arducopter.apj.
        e.url = QStringLiteral("%1/%2/%3/%4/%5.%6")
                    .arg(options.urlBase, QString::fromLatin1(vehicle.folder),
                         releaseFolder(e.releaseType, e.version), e.platform,
                         QString::fromLatin1(vehicle.file), e.format);
        entries.append(e);
    }
    return entries;
}

// Counts the usable flags; for a generate() result this is the telescoped total, for example 1789
// for the default options.
int usableCount(const QVector<Entry> &entries)
{
    int n = 0;
    for (const Entry &e : entries)
        n += e.usable ? 1 : 0;
    return n;
}

} // namespace SyntheticManifest
