/*
 * Turns the firmware catalogues into plain values: lookup maps from manifest texts to build and
 * vehicle types, per-board download tables, and a pipeline that reads a gzip-compressed JSON
 * manifest into firmware entries and then into the name and URL lists offered for one board. On
 * the manifest path, parseLocalManifest restores the kept file if needed and calls
 * parseManifestFile. That function runs inflateGzipFile, isValidJsonFile and parseEntries in that
 * order, and parseEntries checks each URL with downloadFileName. buildChoiceLists then filters the
 * resulting entries for one board and selection. The only shared state is the function-local
 * static maps, which C++ initializes once even when first reached from several threads.
 */
#include "FirmwareCatalogue.h"

#include "FirmwareServers.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonParseError>
#include <QSaveFile>

#include <cstdio>

#include <zlib.h>

namespace FirmwareCatalogue {

namespace {

using FU = FirmUpHlpr;

// The decoding streams through buffers of this size instead of reading the
// file whole.
constexpr int kInflateChunk = 5120;
// Upper bound of a decoded manifest. The real one decodes to a few tens of MB;
// a body that inflates past this is not a manifest but a decompression bomb,
// and must not fill the disk and then the memory of the parse.
constexpr qint64 kMaxDecodedManifestBytes = 256ll * 1024 * 1024;
// Excerpt of a JSON text around a parse error, for the debug output.
constexpr int kExcerptBefore = 100;
// With kExcerptBefore, a parse error at offset 250 shows bytes 150 to 349; at offset 40 the start
// clamps to 0 and the excerpt covers bytes 0 to 199.
constexpr int kExcerptLength = 200;

// Stores the message only when the caller asked for one, so every failing path of inflateGzipFile
// can pass a null error pointer.
void fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Renames over an existing file: readers see the old file or the new one.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    // QFile::rename returns false when the target name already exists, so the target is removed
    // first.
    QFile::remove(to);
    return QFile::rename(from, to);
#else
    // std::rename returns 0 on success; the names are converted with Qt's local file name encoding
    // first.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

} // namespace

// Built once on first call and returned by reference, so callers may hold the reference. Keys
// match case-sensitively: "Beta" is not "BETA".
const QHash<QString, BuildType> &releaseTypes()
{
    static const QHash<QString, BuildType> map{
        {QStringLiteral("OFFICIAL"), FU::StableFirmware},
        {QStringLiteral("BETA"), FU::BetaFirmware},
        {QStringLiteral("DEV"), FU::DeveloperFirmware},
    };
    return map;
}

// Keys match exactly and case-sensitively; "Copter" is mixed case while the others are upper case,
// so "COPTER" falls to the default vehicle type.
const QHash<QString, VehicleType> &mavTypes()
{
    static const QHash<QString, VehicleType> map{
        {QStringLiteral("Copter"), FU::CopterFirmware},
        {QStringLiteral("HELICOPTER"), FU::HeliFirmware},
        {QStringLiteral("FIXED_WING"), FU::PlaneFirmware},
        {QStringLiteral("GROUND_ROVER"), FU::RoverFirmware},
        {QStringLiteral("SUBMARINE"), FU::SubFirmware},
    };
    return map;
}

// Unknown or empty text yields CustomFirmware; for example "RC" gives CustomFirmware.
BuildType buildTypeFromReleaseType(const QString &text)
{
    return releaseTypes().value(text, FU::CustomFirmware);
}

// Unknown or empty text yields DefaultVehicleFirmware, the same value parseEntries uses to skip an
// entry.
VehicleType vehicleTypeFromMavType(const QString &text)
{
    return mavTypes().value(text, FU::DefaultVehicleFirmware);
}

// These texts are the folder names in the paths built by buildFirmwareTables and
// firmwareTableForBoard. CustomFirmware and any value outside the switch give an empty string.
QString buildTypeName(BuildType type)
{
    switch (type) {
    case FU::StableFirmware:
        return QStringLiteral("stable");
    case FU::BetaFirmware:
        return QStringLiteral("beta");
    case FU::DeveloperFirmware:
        return QStringLiteral("master");
    case FU::CustomFirmware:
        break;
    }
    return QString();
}

// Consulted by firmwareTableForBoard only for ids missing from the fixed tables, so ids present in
// both, such as 9 or 50, are served by the fixed table. QMap keeps the keys sorted, not in the
// listed order.
const QMap<int, QString> &px4BoardTargets()
{
    static const QMap<int, QString> targets{
        {9, QStringLiteral("px4_fmu-v2_default")},
        {255, QStringLiteral("px4_fmu-v3_default")},
        {11, QStringLiteral("px4_fmu-v4_default")},
        {13, QStringLiteral("px4_fmu-v4pro_default")},
        {20, QStringLiteral("uvify_core_default")},
        {50, QStringLiteral("px4_fmu-v5_default")},
        {51, QStringLiteral("px4_fmu-v5x_default")},
        {52, QStringLiteral("px4_fmu-v6_default")},
        {53, QStringLiteral("px4_fmu-v6x_default")},
        {54, QStringLiteral("px4_fmu-v6u_default")},
        {55, QStringLiteral("sky-drones_smartap-airlink_default")},
        {88, QStringLiteral("airmind_mindpx-v2_default")},
        {12, QStringLiteral("bitcraze_crazyflie_default")},
        {14, QStringLiteral("bitcraze_crazyflie21_default")},
        {42, QStringLiteral("omnibus_f4sd_default")},
        {33, QStringLiteral("mro_x21_default")},
        {65, QStringLiteral("intel_aerofc-v1_default")},
        {123, QStringLiteral("holybro_kakutef7_default")},
        {41775, QStringLiteral("modalai_fc-v1_default")},
        {41776, QStringLiteral("modalai_fc-v2_default")},
        {78, QStringLiteral("holybro_pix32v5_default")},
        {79, QStringLiteral("holybro_can-gps-v1_default")},
        {28, QStringLiteral("nxp_fmuk66-v3_default")},
        {30, QStringLiteral("nxp_fmuk66-e_default")},
        {31, QStringLiteral("nxp_fmurt1062-v1_default")},
        {85, QStringLiteral("freefly_can-rtk-gps_default")},
        {120, QStringLiteral("cubepilot_cubeyellow_default")},
        {136, QStringLiteral("mro_x21-777_default")},
        {139, QStringLiteral("holybro_durandal-v1_default")},
        {140, QStringLiteral("cubepilot_cubeorange_default")},
        {141, QStringLiteral("mro_ctrl-zero-f7_default")},
        {142, QStringLiteral("mro_ctrl-zero-f7-oem_default")},
        {1009, QStringLiteral("cuav_nora_default")},
        {1010, QStringLiteral("cuav_x7pro_default")},
        {1017, QStringLiteral("mro_pixracerpro_default")},
        {1023, QStringLiteral("mro_ctrl-zero-h7_default")},
        {1024, QStringLiteral("mro_ctrl-zero-h7-oem_default")},
    };
    return targets;
}

// Each table maps a (stack, build, vehicle) key to a download URL, and the tables are keyed by
// board id. Most boards get the stable, beta and developer builds of a single file.
QHash<int, FirmwareTable> buildFirmwareTables(const ServerBases &servers)
{
    // The three builds each generated table lists; CustomFirmware has no server folder and is
    // never generated.
    static const FU::FirmwareBuildType_t kBuilds[] = {FU::StableFirmware, FU::BetaFirmware,
                                                      FU::DeveloperFirmware};
    // Every generated PX4 key carries the default vehicle type.
    auto px4Key = [](BuildType build) {
        return FirmwareKey(FU::AutoPilotStackPX4, build, FU::DefaultVehicleFirmware);
    };
    // Three PX4 builds of one file on a server: base + prefix + build + "/" + file.
    auto threeBuilds = [&](const QString &base, const QString &prefix, const QString &file) {
        FirmwareTable table;
        for (BuildType build : kBuilds)
            table.insert(px4Key(build), base + prefix + buildTypeName(build) + QLatin1Char('/') + file);
        return table;
    };
    // fmu("v4") names the file px4fmu-v4_default.px4 on the px4 base.
    auto fmu = [&](const QString &version) {
        return threeBuilds(servers.px4, QStringLiteral("/Firmware/"),
                           QStringLiteral("px4fmu-%1_default.px4").arg(version));
    };
    auto px4File = [&](const char *file) {
        return threeBuilds(servers.px4, QStringLiteral("/Firmware/"), QString::fromLatin1(file));
    };

    // QHash::insert replaces an existing value, so inserting a board id twice would keep only the
    // later table.
    QHash<int, FirmwareTable> tables;
    tables.insert(9, fmu(QStringLiteral("v2")));
    tables.insert(255, fmu(QStringLiteral("v3")));
    tables.insert(11, fmu(QStringLiteral("v4")));
    tables.insert(13, fmu(QStringLiteral("v4pro")));
    tables.insert(50, fmu(QStringLiteral("v5")));
    tables.insert(1010, threeBuilds(servers.px4, QStringLiteral("/Firmware/"),
                                    QStringLiteral("cuav_x7pro_default.px4")));
    tables.insert(33, px4File("auav-x21_default.px4"));
    tables.insert(88, px4File("mindpx-v2_default.px4"));
    // Copied out so that the extra single-firmware key can be added before the table is inserted.
    FirmwareTable tap = px4File("tap-v1_default.px4");
    // The single-firmware board has no image of its own on any server.
    tap.insert(FirmwareKey(FU::SingleFirmwareMode, FU::StableFirmware, FU::DefaultVehicleFirmware),
               QString());
    tables.insert(64, tap);
    tables.insert(65, px4File("asc-v1_default.px4"));
    tables.insert(12, px4File("crazyflie_default.px4"));
    tables.insert(42, px4File("omnibus_f4sd_default.px4"));
    tables.insert(123, px4File("holybro_kakutef7_default.px4"));
    tables.insert(139, px4File("holybro_durandal-v1_default.px4"));
    tables.insert(28, px4File("nxp_fmuk66-v3_default.px4"));
    tables.insert(41775, px4File("modalai_fc-v1_default.px4"));
    tables.insert(141, px4File("mro_ctrl-zero-f7_default.px4"));
    tables.insert(20, px4File("uvify_core_default.px4"));
    tables.insert(1009, px4File("cuav_nora_default.px4"));
    // This board's builds live on the boardMaker base under "/PX4/" rather than "/Firmware/".
    tables.insert(98, threeBuilds(servers.boardMaker, QStringLiteral("/PX4/"),
                                  QStringLiteral("aerocore_default.px4")));

    // Two stacks for one board, each with only a stable build; the second URL uses the ardupilot
    // base.
    FirmwareTable flow;
    flow.insert(FirmwareKey(FU::PX4FlowPX4, FU::StableFirmware, FU::DefaultVehicleFirmware),
                servers.px4 + QStringLiteral("/Flow/master/px4flow.px4"));
    flow.insert(FirmwareKey(FU::PX4FlowAPM, FU::StableFirmware, FU::DefaultVehicleFirmware),
                servers.ardupilot + QStringLiteral("/Tools/PX4Flow/px4flow-klt-latest.px4"));
    tables.insert(6, flow);

    // A single stable entry for the radio board; the path uses the "stable" folder directly rather
    // than buildTypeName.
    FirmwareTable radio;
    radio.insert(FirmwareKey(FU::ThreeDRRadio, FU::StableFirmware, FU::DefaultVehicleFirmware),
                 servers.px4 + QStringLiteral("/SiK/stable/radio~hm_trp.ihx"));
    tables.insert(78, radio);
    return tables;
}

// A fixed table wins over the target map. Example: board 52 has no fixed table, so it gets px4Base
// + "/Firmware/stable/px4_fmu-v6_default.px4" plus the beta and master variants.
FirmwareTable firmwareTableForBoard(const QHash<int, FirmwareTable> &tables, int boardId,
                                    const QString &px4Base)
{
    const auto fixed = tables.constFind(boardId);
    if (fixed != tables.constEnd())
        return fixed.value();
    FirmwareTable table;
    const auto target = px4BoardTargets().constFind(boardId);
    // For an id found in neither place, the empty table tells the caller that no firmware is known
    // for the board.
    if (target == px4BoardTargets().constEnd())
        return table;
    // Uses the same three builds, in the same order, as buildFirmwareTables.
    for (BuildType build : {FU::StableFirmware, FU::BetaFirmware, FU::DeveloperFirmware}) {
        table.insert(FirmwareKey(FU::AutoPilotStackPX4, build, FU::DefaultVehicleFirmware),
                     px4Base + QStringLiteral("/Firmware/%1/%2.px4").arg(buildTypeName(build), target.value()));
    }
    return table;
}

// Both files are opened before the decoder starts, so an open failure needs no inflateEnd.
// QSaveFile writes to a temporary file, and only commit() puts it in place of the destination.
bool inflateGzipFile(const QString &source, const QString &destination, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("cannot open %1: %2").arg(source, in.errorString()));
        return false;
    }
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly)) {
        fail(error, QStringLiteral("cannot write %1: %2").arg(destination, out.errorString()));
        return false;
    }
    // Zero-initialized so that zalloc, zfree and opaque are null and zlib uses its default
    // allocator; inflateInit2 requires these fields to be set.
    z_stream zs{};
    // 15 + 16: a gzip wrapper and nothing else.
    if (inflateInit2(&zs, 15 + 16) != Z_OK) {
        // cancelWriting discards the temporary file, so the destination keeps its old content.
        out.cancelWriting();
        fail(error, QStringLiteral("cannot start the gzip decoder"));
        return false;
    }

    // Both buffers are on the stack, about 10 KB together.
    char inBuf[kInflateChunk];
    char outBuf[kInflateChunk];
    int rc = Z_OK;
    // Only Z_STREAM_END sets ended; failure holds the first error, and a non-empty failure stops
    // both loops.
    bool ended = false;
    QString failure;
    while (!ended && failure.isEmpty()) {
        // A negative result is a read error; a short read is normal and is decoded as it is.
        const qint64 got = in.read(inBuf, sizeof inBuf);
        if (got < 0) {
            failure = QStringLiteral("cannot read %1: %2").arg(source, in.errorString());
            break;
        }
        if (got == 0)
            break; // the file ended; whether the stream did is checked below
        zs.next_in = reinterpret_cast<Bytef *>(inBuf);
        zs.avail_in = static_cast<uInt>(got);
        // While inflate fills outBuf completely, more output may be pending for the same input, so
        // the loop runs again; a partly filled buffer means this input chunk was consumed.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(outBuf);
            zs.avail_out = sizeof outBuf;
            rc = inflate(&zs, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress was possible with the current buffers, for
            // example all input was used and more is needed. It is not fatal here, because the
            // next read supplies more input.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                failure = QStringLiteral("not gzip data or damaged (%1)")
                              .arg(QString::fromLatin1(zs.msg ? zs.msg : "zlib error"));
                break;
            }
            // Example: avail_out of 1120 after the call means 5120 - 1120 = 4000 bytes to write.
            const qint64 produced = qint64(sizeof outBuf) - zs.avail_out;
            if (out.write(outBuf, produced) != produced) {
                failure = QStringLiteral("cannot write %1: %2").arg(destination, out.errorString());
                break;
            }
            // Checked after each write, so decoding stops at most one chunk past the limit once
            // total_out exceeds 256 MiB.
            if (qint64(zs.total_out) > kMaxDecodedManifestBytes) {
                failure = QStringLiteral("decodes to more than %1 bytes").arg(kMaxDecodedManifestBytes);
                break;
            }
            if (rc == Z_STREAM_END) {
                ended = true;
                break;
            }
        } while (zs.avail_out == 0);
    }
    // Runs on every path after a successful init and releases zlib's internal state.
    inflateEnd(&zs);

    // Input that ran out before Z_STREAM_END counts as truncated; an empty source file is treated
    // the same way.
    if (failure.isEmpty() && !ended)
        failure = QStringLiteral("the gzip data ends early (truncated file)");
    if (!failure.isEmpty()) {
        out.cancelWriting();
        fail(error, failure);
        return false;
    }
    // commit moves the temporary file over the destination; a failure here also leaves the old
    // file in place.
    if (!out.commit()) {
        fail(error, QStringLiteral("cannot write %1: %2").arg(destination, out.errorString()));
        return false;
    }
    return true;
}

// jsonDoc is assigned whatever fromJson returned, even on failure. The excerpt is logged only to
// debug output, and the caller gets just the parser's error text.
bool isValidJsonBytes(const QByteArray &bytes, QJsonDocument &jsonDoc, QString &errorString)
{
    QJsonParseError parseError;
    jsonDoc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error == QJsonParseError::NoError)
        return true;
    const int start = qMax(0, parseError.offset - kExcerptBefore);
    qDebug().noquote() << QStringLiteral("Json read error '%1'")
                    .arg(QString::fromUtf8(bytes.mid(start, kExcerptLength)));
    errorString = parseError.errorString();
    return false;
}

// Reads the whole file into memory at once. Only the open error text is built here; parse errors
// come from isValidJsonBytes.
bool isValidJsonFile(const QString &fileName, QJsonDocument &jsonDoc, QString &errorString)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        errorString = QStringLiteral("File open failed: file:error %1 %2").arg(fileName, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    return isValidJsonBytes(bytes, jsonDoc, errorString);
}

// Checks run in order: the URL must be valid, its scheme (lower-cased) must be fetchable, and its
// host must be non-empty; only then is the file name examined.
bool downloadFileName(const QUrl &url, QString *name, QString *reason)
{
    if (!url.isValid() || !FirmwareServers::isFetchableScheme(url.scheme().toLower())
        || url.host().isEmpty()) {
        if (reason)
            *reason = QStringLiteral("only http and https URLs are fetched");
        return false;
    }
    // The last segment as the server spells it: an encoded "/" inside it
    // must not become a folder part once decoded.
    const QString encoded = url.path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1);
    // Example: for the path "/a/b%2Fc.px4", the last segment is "b%2Fc.px4", which decodes to
    // "b/c.px4". Its fileName is "c.px4", which differs from the decoded text, so the URL is
    // refused.
    const QString decoded = QUrl::fromPercentEncoding(encoded.toUtf8());
    const QString base = QFileInfo(decoded).fileName();
    // base == decoded rejects any '/' that decoding produced. A backslash is refused outright, so
    // the check does not depend on the platform's separators.
    bool clean = !decoded.isEmpty() && base == decoded && base != QLatin1String(".")
                 && base != QLatin1String("..") && !decoded.contains(QLatin1Char('\\'));
    // Control characters below 0x20 and ':' each make the name unusable as a file name.
    for (const QChar c : decoded) {
        if (c.unicode() < 0x20 || c == QLatin1Char(':'))
            clean = false;
    }
    if (!clean) {
        if (reason)
            *reason = QStringLiteral("the URL names no usable file");
        return false;
    }
    // name is optional; parseEntries passes null because it needs only the verdict.
    if (name)
        *name = base;
    return true;
}

// A missing or non-array "firmware" value reads as an empty array, giving total 0. Entries failing
// the type, format or platform filters are skipped without being counted; only URL rejections
// count in refused.
QVector<ManifestFirmwareEntry> parseEntries(const QJsonObject &manifest, int *total, int *refused)
{
    const QJsonArray firmware = manifest.value(QLatin1String("firmware")).toArray();
    if (total)
        *total = firmware.size();
    int dropped = 0;
    QVector<ManifestFirmwareEntry> entries;
    const auto &vehicles = mavTypes();
    const auto &releases = releaseTypes();
    for (const QJsonValue &value : firmware) {
        const QJsonObject o = value.toObject();
        const VehicleType vehicle =
            vehicles.value(o.value(QLatin1String("mav-type")).toString(), FU::DefaultVehicleFirmware);
        // An unknown or missing mav-type maps to the default vehicle, and the entry is skipped.
        if (vehicle == FU::DefaultVehicleFirmware)
            continue;
        const BuildType release = releases.value(
            o.value(QLatin1String("mav-firmware-version-type")).toString(), FU::CustomFirmware);
        if (release == FU::CustomFirmware)
            continue;
        const QString format = o.value(QLatin1String("format")).toString();
        // Only apj and px4 images are kept; apj sets isChibiOS below.
        if (format != QLatin1String("apj") && format != QLatin1String("px4"))
            continue;
        const QString platform = o.value(QLatin1String("platform")).toString();
        // A heli platform is kept only for helicopter entries: platform "x-heli" with mav-type
        // "Copter" is dropped.
        if (platform.contains(QLatin1String("-heli")) && vehicle != FU::HeliFirmware)
            continue;

        ManifestFirmwareEntry e;
        e.url = o.value(QLatin1String("url")).toString();
        // The URL is handed to the flasher as it stands: a scheme other than
        // http(s) (a "file:" entry would flash a local file) or a name that
        // is not a plain file name never reaches the lists.
        if (!downloadFileName(QUrl(e.url, QUrl::StrictMode), nullptr)) {
            // Only this rejection is counted in refused.
            ++dropped;
            continue;
        }
        // A missing or non-numeric board_id becomes 0.
        e.boardId = o.value(QLatin1String("board_id")).toInt(0);
        e.firmwareType = release;
        e.vehicleType = vehicle;
        e.version = o.value(QLatin1String("mav-firmware-version")).toString();
        for (const QJsonValue &bl : o.value(QLatin1String("bootloader_str")).toArray())
            e.bootloaderNames.append(bl.toString());
        for (const QJsonValue &id : o.value(QLatin1String("USBID")).toArray()) {
            const QStringList pieces = id.toString().split(QLatin1Char('/'));
            // An id without its product half is skipped: the two lists stay
            // index-aligned pairs.
            if (pieces.size() < 2)
                continue;
            bool ok = false;
            // mid(2) drops the first two characters before the hex parse. Example: "0x1234/0x00AB"
            // gives vendor 0x1234 and product 0xAB. A half that fails to parse is stored as 0, so
            // the pair is still appended.
            const int vendor = pieces.at(0).mid(2).toInt(&ok, 16);
            e.usbVendorIds.append(ok ? vendor : 0);
            const int product = pieces.at(1).mid(2).toInt(&ok, 16);
            e.usbProductIds.append(ok ? product : 0);
        }
        // Example: platform "fmuv3" and version "4.1.0" give "fmuv3 - 4.1.0".
        e.displayName = QStringLiteral("%1 - %2").arg(platform, e.version);
        e.isChibiOS = (format == QLatin1String("apj"));
        e.isFmuV2 = platform.contains(QLatin1String("fmuv2"));
        e.firmwareSignature = o.value(QLatin1String("firmware_signature")).toString();
        entries.append(std::move(e));
    }
    if (refused)
        *refused = dropped;
    return entries;
}

// Each failure returns early with ok false and error set. source names the gz file when one is
// given, so messages point at the input that was read. elapsedMs covers the whole decode and
// parse, including the promotion.
ParseResult parseManifestFile(const QString &gzFile, const QString &jsonFile, const QString &promoteTo)
{
    QElapsedTimer clock;
    clock.start();
    ParseResult result;
    result.source = gzFile.isEmpty() ? jsonFile : gzFile;
    if (!gzFile.isEmpty()) {
        QString why;
        // Decoding writes jsonFile through QSaveFile, so a failure keeps any earlier jsonFile;
        // that file is not parsed, because the function returns here.
        if (!inflateGzipFile(gzFile, jsonFile, &why)) {
            qDebug() << "Inflate of compressed manifest failed" << gzFile << why;
            result.error = QStringLiteral("Inflate of compressed manifest failed: %1").arg(why);
            return result;
        }
    }
    // Without a gzFile, the caller's jsonFile must already exist.
    if (!QFile::exists(jsonFile)) {
        result.error = QStringLiteral("%1 does not exist").arg(jsonFile);
        return result;
    }
    {
        QJsonDocument doc;
        QString why;
        if (!isValidJsonFile(jsonFile, doc, why)) {
            qDebug() << "Json file read failed" << why;
            result.error = QStringLiteral("Json file read failed: %1").arg(why);
            return result;
        }
        // A JSON array, or an object without an array "firmware", is refused here, so parseEntries
        // always receives the array.
        if (!doc.isObject() || !doc.object().value(QLatin1String("firmware")).isArray()) {
            result.error = QStringLiteral("%1 holds no \"firmware\" array").arg(result.source);
            return result;
        }
        result.entries = parseEntries(doc.object(), &result.total, &result.refused);
    } // the document goes before the promotion
    // Promotion happens only for a decoded gz file that parsed. A failed rename is only logged: ok
    // stays true because the entries are already in hand.
    if (!promoteTo.isEmpty() && !gzFile.isEmpty() && !replaceFile(gzFile, promoteTo)) {
        qWarning() << "Could not replace" << promoteTo << "with" << gzFile;
    }
    result.ok = true;
    result.elapsedMs = clock.elapsed();
    return result;
}

ParseResult parseLocalManifest(const QString &gzFile, const QString &jsonFile, const QString &embedded)
{
    QFile kept(gzFile);
    // Only a zero-byte file is removed; the exists() check comes first, so a missing file is left
    // to the copy below.
    if (kept.exists() && kept.size() < 1)
        kept.remove(); // left by an interrupted write; the embedded copy takes its place
    // If the copy fails, the parse below reports the missing file and the embedded manifest is
    // read instead.
    if (!QFile::exists(gzFile) && QFile::copy(embedded, gzFile)) {
        // Copies out of the resources are read-only; the next download must
        // be able to replace it.
        QFile::setPermissions(gzFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    // No promoteTo is passed, so this call never moves the kept file.
    ParseResult result = parseManifestFile(gzFile, jsonFile);
    if (result.ok)
        return result;
    // The kept file is damaged: it stays as it is (someone may want to look at
    // it), and this run lists the embedded entries.
    qWarning() << "Kept firmware manifest unusable:" << result.error << "; reading the embedded one";
    // The embedded manifest is decoded into the same jsonFile, overwriting whatever the failed
    // attempt left there.
    ParseResult fallback = parseManifestFile(embedded, jsonFile);
    // Both reasons are joined, the kept file's error first.
    if (!fallback.ok)
        fallback.error = result.error + QStringLiteral("; ") + fallback.error;
    return fallback;
}

ChoiceLists buildChoiceLists(const QVector<ManifestFirmwareEntry> &entries, const ChoiceQuery &query,
                             const QString &choosePrompt)
{
    ChoiceLists lists;
    lists.bestIndex = -1;
    // Example: a query for board 255 matches entries with board id 9.
    const int boardId = query.boardId == 255 ? 9 : query.boardId;
    // Only a port description ending in "-BL" can preselect an entry.
    const bool inBootloader = query.portDescription.endsWith(QLatin1String("-BL"));
    for (const ManifestFirmwareEntry &e : entries) {
        if (e.firmwareType != query.buildType || e.isChibiOS != query.chibiOS
            || int(e.vehicleType) != query.vehicleType || e.boardId != boardId)
            continue;
        // Board id 255 stands for a v3 board, which is served by the id 9
        // builds except those made for the smaller v2 flash.
        if (e.isFmuV2 && query.boardId == 255)
            continue;
        // The bestIndex == -1 test keeps the first bootloader match. The index is the entry's
        // position in names, taken before the append.
        if (inBootloader && lists.bestIndex == -1 && e.bootloaderNames.contains(query.portDescription))
            lists.bestIndex = lists.names.size();
        lists.names.append(e.displayName);
        lists.urls.append(e.url);
    }
    // Without a preselection, index 0 is used. With two or more matches, the prompt is placed at 0
    // with an empty URL, keeping names and urls aligned. Example: three matches and no bootloader
    // match give four names with bestIndex 0 on the prompt; one match is selected directly; no
    // match leaves both lists empty.
    if (lists.bestIndex == -1) {
        lists.bestIndex = 0;
        if (lists.names.size() >= 2) {
            lists.names.prepend(choosePrompt);
            lists.urls.prepend(QString());
        }
    }
    return lists;
}

} // namespace FirmwareCatalogue
