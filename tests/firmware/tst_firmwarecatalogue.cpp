// The firmware catalogues as data and pure functions: gzip decoding, JSON
// checks, manifest entry parse, choice lists, PX4 tables and download names.
// Peers: files in a temporary folder and synthetic manifests; no network.
#include "FirmwareCatalogue.h"
#include "FirmwareFixtures.h"
#include "SyntheticManifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace FirmwareCatalogue;
using SyntheticManifest::Entry;
using FU = FirmUpHlpr;

namespace {

// A missing or unreadable file reads as an empty array, which fails any compare against real
// content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One manifest entry with a single USB id and a URL whose path is release, platform and format,
// e.g. entry(9, "fmuv3") ends in /OFFICIAL/fmuv3/arducopter.apj; choiceLists relies on the
// platform showing in that path.
Entry entry(int boardId, const QString &platform, const QString &mavType = QStringLiteral("Copter"),
            const QString &release = QStringLiteral("OFFICIAL"), const QString &format = QStringLiteral("apj"),
            const QStringList &bootloaders = {})
{
    Entry e;
    e.boardId = boardId;
    e.platform = platform;
    e.mavType = mavType;
    e.releaseType = release;
    e.format = format;
    e.bootloaders = bootloaders;
    e.usbIds = QStringList{QStringLiteral("0x2DAE/0x1011")};
    e.url = QStringLiteral("https://fw.example.test/%1/%2/arducopter.%3").arg(release, platform, format);
    return e;
}

QVector<ManifestFirmwareEntry> parse(const QVector<Entry> &entries, int *refused = nullptr)
{
    // Goes through the same JSON text the synthetic writer emits, so the parse sees manifest bytes
    // rather than hand-built objects; refused may stay null when a test does not count refusals.
    const QJsonDocument doc = QJsonDocument::fromJson(SyntheticManifest::manifestJson(entries));
    return parseEntries(doc.object(), nullptr, refused);
}

// A small manifest in the shape the choice lists are asked about: board 9 in
// several flavours (CubeBlack listed second on purpose), other boards, other
// releases and formats, and helicopter builds.
QVector<Entry> smallManifest()
{
    // choiceLists expects a port description equal to one of these bootloader names to make the
    // entry carrying it the best choice.
    const QStringList cubeBl{QStringLiteral("CubeBlack-BL")};
    const QStringList fmuBl{QStringLiteral("PX4 BL FMU v2.x")};
    return {
        entry(9, "Pixhawk1", "Copter", "OFFICIAL", "apj", fmuBl),
        entry(9, "CubeBlack", "Copter", "OFFICIAL", "apj", cubeBl),
        entry(9, "fmuv2", "Copter", "OFFICIAL", "apj", fmuBl),
        entry(9, "fmuv3", "Copter", "OFFICIAL", "apj", fmuBl),
        entry(9, "CubeBlack", "Copter", "BETA", "apj", cubeBl),
        entry(9, "fmuv3", "Copter", "OFFICIAL", "px4", fmuBl),
        entry(9, "CubeBlack-heli", "HELICOPTER", "OFFICIAL", "apj", cubeBl),
        entry(9, "CubeBlack-heli", "Copter", "OFFICIAL", "apj", cubeBl),
        entry(9, "CubeBlack", "FIXED_WING", "OFFICIAL", "apj", cubeBl),
        entry(9, "CubeBlack", "Copter", "STABLE-4.5.7", "apj", cubeBl),
        entry(140, "CubeOrange", "Copter", "OFFICIAL", "apj", {QStringLiteral("CubeOrange-BL")}),
        entry(50, "fmuv5", "Copter", "OFFICIAL", "apj", {}),
    };
}

} // namespace

// Tests the catalogue's pure functions; the only shared state is the scratch folder every
// file-based test writes into.
class TestFirmwareCatalogue : public QObject
{
    Q_OBJECT
    fixtures::ScratchFolder m_dir;

private slots:
    // A QVERIFY failing in initTestCase stops the whole run, so no test writes files when the
    // folder could not be entered.
    void initTestCase() { QVERIFY(m_dir.enter()); }
    void cleanupTestCase() { m_dir.leave(); }

    // ---- gzip ----

    void gzipRoundTrip()
    {
        // Larger than many decoder buffers, with a run that compresses well
        // and a part that does not.
        const QByteArray text = SyntheticManifest::manifestJson(SyntheticManifest::generate({600, 1789, 32211, 7, "https://x.test"}));
        // Checks the premise of the comment above for this seed: a text under 100000 bytes would
        // exercise less of the decoder.
        QVERIFY(text.size() > 100000);
        const QString gz = m_dir.write("round.json.gz", SyntheticManifest::gzip(text));
        QVERIFY(inflateGzipFile(gz, m_dir.path("round.json")));
        // Compared byte for byte with the text that was gzipped.
        QCOMPARE(readFile(m_dir.path("round.json")), text);
    }

    // The reason column is a substring the failure text must contain; the damaged row gives "",
    // which every text contains, so only the failure itself is checked there.
    void gzipFailuresLeaveTheDestination_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("reason");
        const QByteArray good = SyntheticManifest::gzip(QByteArray(50000, 'x') + "end");
        QTest::newRow("truncated") << good.left(good.size() / 2) << "ends early";
        // A gzip member ends in an 8-byte trailer of CRC-32 and length; dropping the last 4 bytes
        // keeps the CRC but loses the length.
        QTest::newRow("trailer cut") << good.left(good.size() - 4) << "ends early";
        QTest::newRow("html error page") << QByteArray("<html><body>502 Bad Gateway</body></html>") << "not gzip";
        QTest::newRow("plain json") << QByteArray("{\"firmware\": []}") << "not gzip";
        // An empty source counts as a stream that ends early, not as one that is not gzip.
        QTest::newRow("empty") << QByteArray() << "ends early";
        QByteArray damaged = good;
        // XOR with 0x55 always changes the byte, flipping bits in the middle of the compressed
        // data.
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
        QTest::newRow("damaged") << damaged << "";
    }
    void gzipFailuresLeaveTheDestination()
    {
        QFETCH(QByteArray, source);
        QFETCH(QString, reason);
        // The destination already holds content, so the test sees whether a failed inflate leaves
        // it alone or replaces it.
        const QString dest = m_dir.write("kept.json", "previous content");
        QString why;
        QVERIFY(!inflateGzipFile(m_dir.write("bad.gz", source), dest, &why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        QCOMPARE(readFile(dest), QByteArray("previous content"));
        // The pattern kept.json* also catches any temporary file written beside the destination
        // and left behind; only the destination itself may remain.
        QCOMPARE(QDir(m_dir.path(".")).entryList({"kept.json*"}, QDir::Files), QStringList{"kept.json"});
    }

    void gzipMissingSource()
    {
        QString why;
        QVERIFY(!inflateGzipFile(m_dir.path("absent.gz"), m_dir.path("out.json"), &why));
        // A missing source fails before any output exists: the reason starts with "cannot open"
        // and no destination file is made.
        QVERIFY(why.startsWith("cannot open"));
        QVERIFY(!QFile::exists(m_dir.path("out.json")));
    }

    // ---- JSON checks ----

    void jsonChecks()
    {
        QJsonDocument doc;
        QString error;
        QVERIFY(isValidJsonBytes("{\"a\": 1}", doc, error));
        QCOMPARE(doc.object().value("a").toInt(), 1);

        // 150 leading blanks and a doubled comma; the error must be exactly the message text, with
        // no offset added to it.
        QVERIFY(!isValidJsonBytes(QByteArray(150, ' ') + "{\"a\": 1,, }", doc, error));
        QCOMPARE(error, QStringLiteral("unterminated object"));

        const QString missing = m_dir.path("nothing.json");
        QVERIFY(!isValidJsonFile(missing, doc, error));
        // For a file that cannot be opened the error starts with a fixed prefix and the path;
        // whatever follows is not pinned by the test.
        QVERIFY2(error.startsWith(QStringLiteral("File open failed: file:error %1 ").arg(missing)), qPrintable(error));
    }

    // ---- entry parse ----

    void entryFields()
    {
        // Two bootloader names, which must come back in the order given.
        Entry e = entry(9, "CubeBlack", "Copter", "OFFICIAL", "apj", {"CubeBlack-BL", "CubeBlack+BL"});
        e.usbIds = QStringList{"0x2DAE/0x1011", "0x2DAE/0x1012", "0xZZZZ/0x0001", "0x1209"};
        e.signature = "abc123";
        e.version = "4.5.7";
        const auto entries = parse({e});
        QCOMPARE(entries.size(), 1);
        const ManifestFirmwareEntry &p = entries.first();
        QCOMPARE(p.boardId, 9);
        // Release OFFICIAL maps to StableFirmware and mavType Copter to CopterFirmware; the
        // display name is the platform, " - " and the version.
        QCOMPARE(p.firmwareType, FU::StableFirmware);
        QCOMPARE(p.vehicleType, FU::CopterFirmware);
        QCOMPARE(p.url, e.url);
        QCOMPARE(p.version, QStringLiteral("4.5.7"));
        QCOMPARE(p.displayName, QStringLiteral("CubeBlack - 4.5.7"));
        QCOMPARE(p.bootloaderNames, (QStringList{"CubeBlack-BL", "CubeBlack+BL"}));
        // A vendor that is not hexadecimal reads as 0; an id without its
        // product half is left out of both lists.
        QCOMPARE(p.usbVendorIds, (QList<int>{0x2DAE, 0x2DAE, 0}));
        QCOMPARE(p.usbProductIds, (QList<int>{0x1011, 0x1012, 0x0001}));
        // An apj entry counts as ChibiOS; choiceLists and syntheticMixParses both read a false
        // isChibiOS as a px4-format build.
        QVERIFY(p.isChibiOS);
        QVERIFY(!p.isFmuV2);
        QCOMPARE(p.firmwareSignature, QStringLiteral("abc123"));
    }

    // An entry is kept only when its vehicle and release names match in case, the release is a
    // bare name such as OFFICIAL, BETA or DEV rather than a versioned one, the format is apj or
    // px4, and a "-heli" platform carries HELICOPTER.
    void whichEntriesAreKept_data()
    {
        QTest::addColumn<QString>("mavType");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("kept");
        QTest::newRow("copter official apj") << "Copter" << "OFFICIAL" << "apj" << "CubeBlack" << true;
        QTest::newRow("plane beta px4") << "FIXED_WING" << "BETA" << "px4" << "fmuv3" << true;
        QTest::newRow("rover dev") << "GROUND_ROVER" << "DEV" << "apj" << "Pixhawk1" << true;
        QTest::newRow("sub") << "SUBMARINE" << "OFFICIAL" << "apj" << "Pixhawk1" << true;
        QTest::newRow("heli on heli platform") << "HELICOPTER" << "OFFICIAL" << "apj" << "CubeBlack-heli" << true;
        QTest::newRow("copter on heli platform") << "Copter" << "OFFICIAL" << "apj" << "CubeBlack-heli" << false;
        QTest::newRow("versioned release") << "Copter" << "STABLE-4.5.7" << "apj" << "CubeBlack" << false;
        QTest::newRow("release in lower case") << "Copter" << "official" << "apj" << "CubeBlack" << false;
        QTest::newRow("unknown vehicle") << "ANTENNA_TRACKER" << "OFFICIAL" << "apj" << "CubeBlack" << false;
        QTest::newRow("vehicle in other case") << "COPTER" << "OFFICIAL" << "apj" << "CubeBlack" << false;
        QTest::newRow("hex format") << "Copter" << "OFFICIAL" << "hex" << "CubeBlack" << false;
        QTest::newRow("abin format") << "Copter" << "OFFICIAL" << "abin" << "CubeBlack" << false;
    }
    void whichEntriesAreKept()
    {
        QFETCH(QString, mavType);
        QFETCH(QString, release);
        QFETCH(QString, format);
        QFETCH(QString, platform);
        QFETCH(bool, kept);
        // One entry goes in, so the parse yields either that entry or none.
        QCOMPARE(parse({entry(9, platform, mavType, release, format)}).size(), kept ? 1 : 0);
    }

    // Catalogue URLs come from the network and are flashed as they stand.
    void unsafeUrlsAreDropped_data()
    {
        // Only http and https survive, and a path that climbs up, ends in a folder, or hides a
        // slash or backslash behind percent-encoding is dropped.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("kept");
        QTest::newRow("https") << "https://fw.example.test/Copter/x/arducopter.apj" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/a/b.apj" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://fw.example.test/a.apj" << false;
        QTest::newRow("no scheme") << "/tmp/a.apj" << false;
        QTest::newRow("encoded traversal") << "https://fw.example.test/a/..%2F..%2Fx" << false;
        QTest::newRow("dot dot") << "https://fw.example.test/a/.." << false;
        QTest::newRow("folder") << "https://fw.example.test/a/" << false;
        QTest::newRow("backslash") << "https://fw.example.test/a/..%5Cx.apj" << false;
    }
    void unsafeUrlsAreDropped()
    {
        QFETCH(QString, url);
        QFETCH(bool, kept);
        Entry e = entry(9, "CubeBlack");
        e.url = url;
        // Starts at -1, so a kept row shows that the parse wrote 0 rather than leaving the count
        // alone.
        int refused = -1;
        QCOMPARE(parse({e}, &refused).size(), kept ? 1 : 0);
        QCOMPARE(refused, kept ? 0 : 1);
    }

    // A kept name is the last path segment, percent-decoded, with the query ignored; it is refused
    // when it decodes to something holding a slash, "..", NUL or a colon, when it is empty, or
    // when the scheme is not http or https.
    void downloadNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name"); // empty: refused
        QTest::newRow("plain") << "https://h.test/Copter/stable/CubeBlack/arducopter.apj" << "arducopter.apj";
        QTest::newRow("query ignored") << "http://h.test/a/fw.px4?x=/etc/y" << "fw.px4";
        QTest::newRow("encoded blank") << "http://h.test/a/my%20fw.apj" << "my fw.apj";
        QTest::newRow("tilde") << "http://h.test/SiK/stable/radio~hm_trp.ihx" << "radio~hm_trp.ihx";
        QTest::newRow("encoded slashes") << "http://h.test/a/..%2F..%2Fx" << "";
        QTest::newRow("encoded dot dot") << "http://h.test/a/%2E%2E" << "";
        QTest::newRow("empty segment") << "http://h.test/a/" << "";
        QTest::newRow("no path") << "http://h.test" << "";
        QTest::newRow("file scheme") << "file:///home/op/fw.apj" << "";
        QTest::newRow("data scheme") << "data:text/plain,abc" << "";
        QTest::newRow("nul") << "http://h.test/a%00.apj" << "";
        QTest::newRow("drive colon") << "http://h.test/C%3Aevil.apj" << "";
    }
    void downloadNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QString got, reason;
        const bool ok = downloadFileName(QUrl(url), &got, &reason);
        // Success goes with a non-empty expected name, and a refusal must always come with a
        // reason.
        QCOMPARE(ok, !name.isEmpty());
        if (ok)
            QCOMPARE(got, name);
        else
            QVERIFY(!reason.isEmpty());
    }

    // The generator's mix goes through the parse as the generator meant it:
    // the real manifest's proportion of usable entries, nothing else kept.
    void syntheticMixParses()
    {
        SyntheticManifest::Options options;
        options.entries = 5000;
        options.seed = 3;
        const QVector<Entry> entries = SyntheticManifest::generate(options);
        const QString gz = m_dir.path("mix.json.gz");
        QVERIFY(SyntheticManifest::write(gz, entries));
        const ParseResult r = parseManifestFile(gz, m_dir.path("mix.json"));
        QVERIFY2(r.ok, qPrintable(r.error));
        // total counts every entry read, whether kept or not.
        QCOMPARE(r.total, 5000);
        QCOMPARE(r.entries.size(), SyntheticManifest::usableCount(entries));
        // 5000 * 1789 / 32211 in 64-bit integers is 8945000 / 32211, which truncates to 277 kept
        // entries.
        QCOMPARE(r.entries.size(), int(qint64(5000) * 1789 / 32211));
        bool sawHeli = false, sawPx4 = false;
        for (const ManifestFirmwareEntry &e : r.entries) {
            // No kept entry is a custom build or has the default vehicle type, and the mix must
            // include at least one helicopter entry and one px4-format entry.
            QVERIFY(e.firmwareType != FU::CustomFirmware);
            QVERIFY(e.vehicleType != FU::DefaultVehicleFirmware);
            sawHeli = sawHeli || e.vehicleType == FU::HeliFirmware;
            sawPx4 = sawPx4 || !e.isChibiOS;
        }
        QVERIFY(sawHeli);
        QVERIFY(sawPx4);
    }

    void manifestWithoutFirmwareArray()
    {
        // A top-level array gives no object, so there is no "firmware" key, and the parse fails
        // with an error naming it.
        const ParseResult r = parseManifestFile(m_dir.write("odd.json.gz", SyntheticManifest::gzip("[1, 2]")),
                                                m_dir.path("odd.json"));
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains("\"firmware\""));
    }

    // ---- choice lists ----

    void choiceLists_data()
    {
        // build, vehicle, chibiOS, boardId and port fill a ChoiceQuery; names is the expected list
        // in order and best the index chosen in it.
        QTest::addColumn<int>("build");
        QTest::addColumn<int>("vehicle");
        QTest::addColumn<bool>("chibiOS");
        QTest::addColumn<int>("boardId");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("best");

        const QStringList copterBoard9{"Pixhawk1 - 4.5.7", "CubeBlack - 4.5.7", "fmuv2 - 4.5.7", "fmuv3 - 4.5.7"};
        // The entry whose bootloader name equals the port description is second among the kept
        // ones, so best is 1; the copter list leaves out the Copter build on the heli platform,
        // the versioned release, and the BETA, px4, HELICOPTER and FIXED_WING rows.
        QTest::newRow("CubeBlack-BL picks its entry") << 0 << 0 << true << 9 << "CubeBlack-BL" << copterBoard9 << 1;
        // A port description that equals no bootloader name puts the prompt first, with best 0 on
        // it.
        QTest::newRow("not in bootloader: prompt first") << 0 << 0 << true << 9 << "CubeBlack"
            << (QStringList{"Choose board type"} + copterBoard9) << 0;
        QTest::newRow("bootloader name matches nothing") << 0 << 0 << true << 9 << "Other-BL"
            << (QStringList{"Choose board type"} + copterBoard9) << 0;
        // Board 255 is given the board 9 entries less the fmuv2 one.
        QTest::newRow("board 255: no fmuv2") << 0 << 0 << true << 255 << "CubeBlack-BL"
            << QStringList{"Pixhawk1 - 4.5.7", "CubeBlack - 4.5.7", "fmuv3 - 4.5.7"} << 1;
        // chibiOS false selects px4-format entries, and board 9 has one of them.
        QTest::newRow("px4 format") << 0 << 0 << false << 9 << "CubeBlack-BL" << QStringList{"fmuv3 - 4.5.7"} << 0;
        QTest::newRow("heli") << 0 << 1 << true << 9 << "CubeBlack-BL" << QStringList{"CubeBlack-heli - 4.5.7"} << 0;
        // A list of one entry gets no prompt, even when the port description matches nothing.
        QTest::newRow("beta: one entry, no prompt") << 1 << 0 << true << 9 << "CubeBlack" << QStringList{"CubeBlack - 4.5.7"} << 0;
        QTest::newRow("plane") << 0 << 2 << true << 9 << "CubeBlack-BL" << QStringList{"CubeBlack - 4.5.7"} << 0;
        // No entry of build type 2 exists here, so both lists are empty and best stays 0.
        QTest::newRow("nothing matches") << 2 << 0 << true << 9 << "CubeBlack-BL" << QStringList() << 0;
        QTest::newRow("other board") << 0 << 0 << true << 140 << "CubeOrange-BL" << QStringList{"CubeOrange - 4.5.7"} << 0;
    }
    void choiceLists()
    {
        QFETCH(int, build);
        QFETCH(int, vehicle);
        QFETCH(bool, chibiOS);
        QFETCH(int, boardId);
        QFETCH(QString, port);
        QFETCH(QStringList, names);
        QFETCH(int, best);
        // Every version is then set to 4.5.7, so each name reads "<platform> - 4.5.7".
        QVector<Entry> manifest = smallManifest();
        for (Entry &e : manifest)
            e.version = "4.5.7";
        const auto entries = parse(manifest);
        ChoiceQuery q;
        q.buildType = FU::FirmwareBuildType_t(build);
        q.vehicleType = vehicle;
        q.chibiOS = chibiOS;
        q.boardId = boardId;
        q.portDescription = port;
        const ChoiceLists lists = buildChoiceLists(entries, q, "Choose board type");
        QCOMPARE(lists.names, names);
        QCOMPARE(lists.bestIndex, best);
        // urls runs parallel to names: the prompt row has an empty URL, and every other row a URL
        // holding the name's first word, the platform that entry() put into its path.
        QCOMPARE(lists.urls.size(), lists.names.size());
        for (int i = 0; i < lists.names.size(); ++i) {
            if (lists.names.at(i) == QLatin1String("Choose board type"))
                QCOMPARE(lists.urls.at(i), QString());
            else
                QVERIFY(lists.urls.at(i).contains(lists.names.at(i).section(' ', 0, 0)));
        }
    }

    // ---- PX4 tables ----

    void firmwareTables_data()
    {
        QTest::addColumn<int>("boardId");
        QTest::addColumn<FU::FirmwareKey>("key");
        // An empty string is a real value in these tables, held by the single-mode row.
        QTest::addColumn<QString>("url"); // "-": no entry for the key
        const FU::FirmwareKey stable(FU::AutoPilotStackPX4, FU::StableFirmware, FU::DefaultVehicleFirmware);
        const FU::FirmwareKey beta(FU::AutoPilotStackPX4, FU::BetaFirmware, FU::DefaultVehicleFirmware);
        const FU::FirmwareKey master(FU::AutoPilotStackPX4, FU::DeveloperFirmware, FU::DefaultVehicleFirmware);
        // The leading letter of each URL shows which of the three prefixes given to
        // buildFirmwareTables the entry was built from.
        QTest::newRow("9 stable") << 9 << stable << "P/Firmware/stable/px4fmu-v2_default.px4";
        QTest::newRow("255 beta") << 255 << beta << "P/Firmware/beta/px4fmu-v3_default.px4";
        QTest::newRow("50 master") << 50 << master << "P/Firmware/master/px4fmu-v5_default.px4";
        QTest::newRow("13") << 13 << stable << "P/Firmware/stable/px4fmu-v4pro_default.px4";
        QTest::newRow("1010") << 1010 << beta << "P/Firmware/beta/cuav_x7pro_default.px4";
        QTest::newRow("65 fixed table wins") << 65 << stable << "P/Firmware/stable/asc-v1_default.px4";
        // Board 53's URLs come through px4BoardTargets under the prefix passed to
        // firmwareTableForBoard, one for each build type.
        QTest::newRow("53 from targets, stable") << 53 << stable << "P/Firmware/stable/px4_fmu-v6x_default.px4";
        QTest::newRow("53 from targets, master") << 53 << master << "P/Firmware/master/px4_fmu-v6x_default.px4";
        QTest::newRow("98 board maker") << 98 << stable << "B/PX4/stable/aerocore_default.px4";
        QTest::newRow("64 single mode") << 64 << FU::FirmwareKey(FU::SingleFirmwareMode, FU::StableFirmware, FU::DefaultVehicleFirmware) << "";
        QTest::newRow("64 single beta") << 64 << FU::FirmwareKey(FU::SingleFirmwareMode, FU::BetaFirmware, FU::DefaultVehicleFirmware) << "-";
        QTest::newRow("6 flow px4") << 6 << FU::FirmwareKey(FU::PX4FlowPX4, FU::StableFirmware, FU::DefaultVehicleFirmware) << "P/Flow/master/px4flow.px4";
        QTest::newRow("6 flow apm") << 6 << FU::FirmwareKey(FU::PX4FlowAPM, FU::StableFirmware, FU::DefaultVehicleFirmware) << "A/Tools/PX4Flow/px4flow-klt-latest.px4";
        QTest::newRow("78 radio") << 78 << FU::FirmwareKey(FU::ThreeDRRadio, FU::StableFirmware, FU::DefaultVehicleFirmware) << "P/SiK/stable/radio~hm_trp.ihx";
        QTest::newRow("78 not px4") << 78 << stable << "-";
        // A key with a non-default vehicle type, or with the APM stack, finds no entry.
        QTest::newRow("50 copter key") << 50 << FU::FirmwareKey(FU::AutoPilotStackPX4, FU::StableFirmware, FU::CopterFirmware) << "-";
        QTest::newRow("APM key") << 9 << FU::FirmwareKey(FU::AutoPilotStackAPM, FU::StableFirmware, FU::DefaultVehicleFirmware) << "-";
        QTest::newRow("unknown board") << 4242 << stable << "-";
    }
    void firmwareTables()
    {
        QFETCH(int, boardId);
        QFETCH(FU::FirmwareKey, key);
        QFETCH(QString, url);
        const auto tables = buildFirmwareTables({"P", "B", "A"});
        // The three prefixes build 22 fixed tables.
        QCOMPARE(tables.size(), 22);
        const FirmwareTable table = firmwareTableForBoard(tables, boardId, "P");
        // The default "-" in value() turns a missing key into a visible mismatch instead of an
        // empty string.
        if (url == QLatin1String("-"))
            QVERIFY(!table.contains(key));
        else
            QCOMPARE(table.value(key, "-"), url);
    }

    void tableShapes()
    {
        const auto tables = buildFirmwareTables({"P", "B", "A"});
        QCOMPARE(px4BoardTargets().size(), 37);
        for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
            // Each table has three keys, except board 64 with four, board 6 with two and board 78
            // with one.
            const int expected = it.key() == 64 ? 4 : it.key() == 6 ? 2 : it.key() == 78 ? 1 : 3;
            QCOMPARE(it.value().size(), expected);
        }
        // The expected hash puts 4, 1 and 4 into the low three bytes in key order: 4 + 256 +
        // 262144 = 262404.
        QCOMPARE(qHash(FU::FirmwareKey(FU::ThreeDRRadio, FU::BetaFirmware, FU::SubFirmware)),
                 uint(4 | (1 << 8) | (4 << 16)));
    }
};

// A core application only, since none of these tests needs a GUI.
QTEST_GUILESS_MAIN(TestFirmwareCatalogue)
#include "tst_firmwarecatalogue.moc"
