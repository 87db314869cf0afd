// The cloud firmware catalogue against the simulated cloud over HTTP: drone
// list, firmware information, the firmware download (.apj, zips, hostile
// zips, failures) and the software versions; and the signature forwarding
// against the simulated vehicle's command channel over TCP.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../cloud/CloudTestSupport.h"
#include "../cloud/ChannelTestSupport.h"
#include "CommandSender.h"
#include "BackupManifest.h"
#include "FileDownloads.h"
#include "FirmUpHlpr.h"
#include "FirmwareSigning.h"
#include "FirmwareServers.h"
#include "FirmwareUploader.h"
#include "LocalStrings.h"
#include "HandleMavlinkResponse.h"
#include "LinkTestSupport.h"
#include "SettingsHandler.h"
#include "SimCloud.h"
#include "SimCommander.h"
#include "SimVehicle.h"
#include "SkyholdLogin.h"
#include "Wiring.h"

// Registers SimCloud::Reply with the meta-type system so it can be a QTest data column and be read
// with QFETCH.
Q_DECLARE_METATYPE(SimCloud::Reply)

namespace {

// Upper bound in milliseconds for every wait on the simulated cloud, the vehicle or a signal.
constexpr int kWait = 10000;
// Written to the settings as the catalogue token; softwareVersions checks that the version request
// carries it as its bearer token.
const char *const kCatalogueToken = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";

QByteArray fixture(const QString &name)
{
    // FIXTURE_DIR is fixed at build time; a missing file reads as empty, which download() turns
    // into an explicit failure.
    QFile f(QStringLiteral(FIXTURE_DIR "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// One drone row with eight fields; droneList checks that a kept row keeps all eight of them.
QJsonObject drone(const QString &name, const QString &id, const QString &board)
{
    return {{"drone_name", name}, {"drone_id", id}, {"vehicle_type", "Copter"}, {"frame_type", "X"},
            {"application_type", "Survey"}, {"model_number", "M1"}, {"board_name", board},
            {"registration_date", "2026-01-01"}};
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below the folder, relative, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList names;
    // Hidden files count too, so a stray dotfile left by a download would show in the
    // before-and-after comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Paths relative to the folder keep the comparison independent of where the temporary folder
    // lies.
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

QString testFirmwarePath()
{
    // The test-data folder is fixed at build time; signatureForwarding skips when this file is not
    // there.
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/firmware/plane-4.4.0-board150.apj");
}

QByteArray sha256(const QByteArray &bytes)
{
    // A raw 32-byte digest rather than hex, as the record's hash fields are filled with it.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A backup firmware file as the backup writer makes it: the firmware
// fixture with a FRAM image and, unless told otherwise, the record naming
// this drone.
QByteArray backupOf(const QString &droneId, bool withRecord = true)
{
    // Starts from the firmware fixture, so image, image_size and board_id are the fixture's own.
    QJsonObject apj = QJsonDocument::fromJson(fixture("firmware.apj")).object();
    apj.insert("firmware_backup", "Firmware Backup File");
    const QByteArray fram(700, 'f');
    // qCompress puts a 4-byte uncompressed length before the zlib stream; mid(4) drops it, so only
    // the stream is base64-encoded.
    apj.insert("extf_image", QString::fromLatin1(qCompress(fram, 9).mid(4).toBase64()));
    apj.insert("extf_image_size", fram.size());
    if (withRecord) {
        QByteArray image;
        QString why;
        // The image is inflated only to hash it; if that fails an empty array is returned, which
        // backupFlag checks before use.
        if (!BackupManifest::inflate(apj, "image", "image_size", &image, &why))
            return QByteArray();
        BackupManifest record;
        record.droneId = droneId;
        record.boardId = apj.value("board_id").toInt();
        record.board = QStringLiteral("test board");
        // The record holds hashes of the inflated image and of the 700 FRAM bytes; the "FRAM
        // swapped" row replaces the FRAM afterwards, so its hash no longer matches.
        record.imageSha256 = sha256(image);
        record.framSha256 = sha256(fram);
        apj.insert(BackupManifest::kKey, record.toJson());
    }
    return QJsonDocument(apj).toJson(QJsonDocument::Indented);
}

} // namespace

class TestFirmwareUploader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Parented to the test object, so it lives for the whole run.
    SimCloud *m_cloud = nullptr;
    // The uploader singleton; dueStepSurvivesARestart deletes it and fetches it again, refreshing
    // this pointer there.
    FirmwareUploader *m_up = nullptr;
    // Every firmwareDownloadStatus string in the order emitted; tests clear it before the step
    // they check.
    QStringList m_statuses;

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_cloud->port()).arg(path);
    }

    void writeSetting(const char *key, const QJsonValue &value)
    {
        // Keys come from FirmwareServers, and values are stored as JSON values in the settings
        // singleton.
        SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(key), value);
    }

    // Waits for the status that ends a road.
    bool waitForEnd(const QStringList &ends)
    {
        QElapsedTimer t;
        t.start();
        // Polls every 10 ms for up to kWait; any one of the endings counts and their order is not
        // checked here, so callers compare the full list afterwards.
        while (t.elapsed() < kWait) {
            for (const QString &e : ends)
                if (m_statuses.contains(e))
                    return true;
            QTest::qWait(10);
        }
        return false;
    }

    void listDrones(const QJsonArray &drones)
    {
        m_cloud->setReply("GET", "/Marovine/OEM/drones", SimCloud::Reply::json(200, json({{"drones", drones}})));
        QSignalSpy changed(m_up, &FirmwareUploader::availableUASListChanged);
        m_up->getUASList();
        // Two change signals: one when getUASList empties the list at once, and one when the reply
        // fills it.
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, kWait);
    }

    // The cloud's catalogue names this address, with the SHA-256 of
    // `served` (none for a null one), and it is the selected firmware; the
    // requests and statuses of the choice are forgotten.
    void catalogue(const QString &address, const QByteArray &served)
    {
        // The drone sits at row 0, which setSelectedUAS and getUASFirmwareInfo use below.
        listDrones({drone("Alpha", "A-1", "Ox++")});
        QJsonObject entry {{"build", "picked"}, {"url", address}};
        // A null array (QByteArray()) leaves the hash field out; an empty but non-null one would
        // still name the hash of no bytes.
        if (!served.isNull())
            entry.insert("sha256_signature",
                         QString::fromLatin1(QCryptographicHash::hash(served, QCryptographicHash::Sha256).toHex()));
        // No current firmware: the choice downloads nothing by itself.
        m_cloud->setReply("GET", "/Marovine/OEM/firmware/v2/A-1",
                          SimCloud::Reply::json(200, json({{"firmware", QJsonObject {}},
                                                           {"firmwares", QJsonArray {entry}}})));
        m_statuses.clear();
        m_up->setSelectedUAS(0);
        m_up->getUASFirmwareInfo(0);
        // With an empty current firmware the info request ends at this status, yet the build list
        // is still taken from "firmwares", as the next line checks.
        QVERIFY(waitForEnd({"FailedToFetchFirmwareInfo"}));
        QCOMPARE(m_up->getFirmwareURL("picked"), address);
        m_statuses.clear();
        // Clearing both leaves the caller seeing only what its own download does.
        m_cloud->clearRequests();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_cloud = new SimCloud(this);
        QVERIFY(m_cloud->start());
        CloudTest::pointAt(*m_cloud, 1500);
        const FirmwareServers::Keys k = FirmwareServers::keys(FirmwareServers::SoftwareCatalogue);
        // The software catalogue is pointed at the simulator over plain http, with its own token
        // distinct from the operator's.
        writeSetting(k.scheme, QStringLiteral("http"));
        writeSetting(k.host, QStringLiteral("127.0.0.1"));
        writeSetting(k.port, m_cloud->port());
        writeSetting(FirmwareServers::kCatalogueTokenKey, QString::fromLatin1(kCatalogueToken));
        // 1500 ms is the transfer bound that downloadFailureWords expects to see written as
        // "within 1.5 s".
        writeSetting(FirmwareServers::kTransferTimeoutKey, 1500);
        // The operator token: the drone list and firmware information requests carry it, and the
        // firmware file request must not.
        ServerApiConfig::instance()->setToken(QStringLiteral("operator-token"));
        m_up = FirmwareUploader::instance();
        // Collects the uploader's statuses; the same connection is made again after the simulated
        // restart.
        connect(m_up, &FirmwareUploader::firmwareDownloadStatus, this, [this](const QString &s) { m_statuses << s; });
    }

    void init()
    {
        // Leaves no reply or request from an earlier test on the simulator.
        m_cloud->clearReplies();
        m_cloud->clearRequests();
        m_statuses.clear();
    }

    // ---------------------------------------------------------- drone list

    void droneList_data()
    {
        QTest::addColumn<SimCloud::Reply>("reply");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("statuses");
        // The first two drones' board names differ only in case, and only the exact match
        // survives.
        const QJsonArray drones {drone("Alpha", "A-1", "Ox++"), drone("Beta", "B-2", "ox++"),
                                 drone("Gamma", "C-3", "Other")};
        QTest::newRow("only Ox++ exactly") << SimCloud::Reply::json(200, json({{"drones", drones}}))
                                           << QStringList {"Alpha"} << QStringList {"FirmwareInfoDownloading"};
        // A redirect to a login page counts as a failure, not as a reply to follow.
        SimCloud::Reply redirect = SimCloud::Reply::text(302, "Found");
        redirect.headers.append(qMakePair(QByteArray("Location"), QByteArray("/login")));
        QTest::newRow("302") << redirect << QStringList()
                             << QStringList {"FirmwareInfoDownloading", "FailedToFetchFirmwareInfo"};
        QTest::newRow("500") << SimCloud::Reply::json(500, "{}") << QStringList()
                             << QStringList {"FirmwareInfoDownloading", "FailedToFetchFirmwareInfo"};
        // Close drops the connection; Silent never answers, so that row ends only on the transfer
        // bound.
        QTest::newRow("dropped connection") << SimCloud::Reply::failing(SimCloud::Fault::Close) << QStringList()
                                            << QStringList {"FirmwareInfoDownloading", "FailedToFetchFirmwareInfo"};
        QTest::newRow("no answer") << SimCloud::Reply::failing(SimCloud::Fault::Silent) << QStringList()
                                   << QStringList {"FirmwareInfoDownloading", "FailedToFetchFirmwareInfo"};
    }

    void droneList()
    {
        QFETCH(SimCloud::Reply, reply);
        QFETCH(QStringList, names);
        QFETCH(QStringList, statuses);
        m_cloud->setReply("GET", "/Marovine/OEM/drones", reply);
        QSignalSpy changed(m_up, &FirmwareUploader::availableUASListChanged);
        m_up->getUASList();
        // The list is emptied synchronously, before any reply arrives.
        QCOMPARE(m_up->availableUASList().size(), 0); // emptied at once
        // Failure rows end on their last status; the success row ends when the list has changed
        // twice.
        if (statuses.size() > 1)
            QVERIFY(waitForEnd({statuses.last()}));
        else
            QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, kWait);
        QCOMPARE(m_statuses, statuses);
        QStringList got;
        for (const QVariant &row : m_up->availableUASList())
            got << row.toMap().value("drone_name").toString();
        QCOMPARE(got, names);
        // A connection closed without an answer may be tried once more.
        const auto requests = m_cloud->requestsTo("/Marovine/OEM/drones");
        QVERIFY(!requests.isEmpty());
        // The header is compared byte for byte, leading blank included.
        QCOMPARE(requests.first().header("Authorization"), QByteArray(" Bearer operator-token"));
        if (!names.isEmpty()) {
            const QVariantMap row = m_up->availableUASList().first().toMap();
            // All eight fields of the drone row are kept, and the id is read from its drone_id.
            QCOMPARE(row.keys().size(), 8);
            QCOMPARE(row.value("drone_id").toString(), QStringLiteral("A-1"));
        }
    }

    // An index outside the list: the two statuses and no request.
    void invalidRowIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("-1") << -1;
        // With one drone listed, 1 is the first index past the end.
        QTest::newRow("row count") << 1;
    }

    void invalidRowIndex()
    {
        QFETCH(int, index);
        listDrones({drone("Alpha", "A-1", "Ox++")});
        m_statuses.clear();
        m_cloud->clearRequests();
        m_up->getUASFirmwareInfo(index);
        QCOMPARE(m_statuses, (QStringList {"FirmwareInfoDownloading", "FailedToFetchFirmwareInfo"}));
        // Gives a stray request time to reach the simulator before the count is read.
        QTest::qWait(50);
        QCOMPARE(m_cloud->requests().size(), 0);
    }

    // ------------------------------------------------- firmware information

    void firmwareInformation_data()
    {
        QTest::addColumn<QString>("fileUrl");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("statuses");
        // A current firmware with a URL leads straight into its download, so one call yields four
        // statuses.
        QTest::newRow("with url") << "/files/cloud.apj" << 200
                                  << QStringList {"FirmwareInfoDownloading", "FirmwareInfoReceived",
                                                  "FirmwareFileDownloading", "FirmwareDownloadFinished"};
        // An empty URL in the current firmware ends at the failure status, with no download.
        QTest::newRow("empty url") << "" << 200
                                   << QStringList {"FirmwareInfoDownloading", "FailedToFetchFirmwareInfo"};
        QTest::newRow("302") << "/files/cloud.apj" << 302
                             << QStringList {"FirmwareInfoDownloading", "FailedToFetchFirmwareInfo"};
    }

    void firmwareInformation()
    {
        QFETCH(QString, fileUrl);
        QFETCH(int, status);
        QFETCH(QStringList, statuses);
        listDrones({drone("Alpha", "A-1", "Ox++")});
        m_statuses.clear();
        // The empty-url row sends an empty URL; the hash is the served fixture's, so the automatic
        // download passes the catalogue check.
        const QJsonObject firmware {{"url", fileUrl.isEmpty() ? QString() : url(fileUrl)},
                                    {"version", "4.5.1"}, {"build", "b451"}, {"code_checksum", "1"},
                                    {"data_checksum", "2"},
                                    {"sha256_signature", QString::fromLatin1(QCryptographicHash::hash(
                                         fixture("firmware.apj"), QCryptographicHash::Sha256).toHex())}};
        // A second build that is listed but never downloaded.
        const QJsonArray firmwares {firmware, QJsonObject {{"build", "b450"}, {"url", url("/files/old.apj")}}};
        m_cloud->setReply("GET", "/Marovine/OEM/firmware/v2/A-1",
                          SimCloud::Reply::json(status, json({{"firmware", firmware}, {"firmwares", firmwares}})));
        m_cloud->setReply("GET", "/files/cloud.apj", SimCloud::Reply::text(200, fixture("firmware.apj")));
        m_up->setSelectedUAS(0);
        // The drone comes from the selected row; the request goes to A-1's route, as the reply set
        // above shows.
        m_up->downloadLatestFirmwareInfo(QStringLiteral("unused"));
        QVERIFY(waitForEnd({"FirmwareDownloadFinished", "FailedToFetchFirmwareInfo", "FirmwareFileNotFound"}));
        QCOMPARE(m_statuses, statuses);
        QCOMPARE(m_cloud->requestsTo("/Marovine/OEM/firmware/v2/A-1").first().header("Authorization"),
                 QByteArray(" Bearer operator-token"));
        // The build list follows the order of "firmwares" whenever the reply is 200, even when the
        // current firmware has no URL.
        if (status == 200)
            QCOMPARE(m_up->availableFirmwareList(), (QStringList {"b451", "b450"}));
        if (statuses.last() == QLatin1String("FirmwareDownloadFinished")) {
            const auto fileRequests = m_cloud->requestsTo("/files/cloud.apj");
            QCOMPARE(fileRequests.size(), 1);
            // The file request goes out without the operator's bearer token.
            QVERIFY(fileRequests.first().header("Authorization").isEmpty());
            QCOMPARE(m_up->getVersion(), QStringLiteral("4.5.1"));
            // A finished download lands at firmwareDownloadPath.
            QCOMPARE(m_up->getFirmwareFilePath(), FirmwareUploader::firmwareDownloadPath());
            QCOMPARE(readFile(m_up->getFirmwareFilePath()), fixture("firmware.apj"));
            // Another build of the same reply can be chosen by name.
            QCOMPARE(m_up->getFirmwareURL("b450"), url("/files/old.apj"));
            // An unknown build name gives an empty URL.
            QCOMPARE(m_up->getFirmwareURL("none"), QString());
        }
    }

    // --------------------------------------------------------- downloads

    void download_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<SimCloud::Reply>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("requested");
        const QByteArray apj = fixture("firmware.apj");
        auto file = [](const QString &name) { return SimCloud::Reply::text(200, fixture(name)); };
        // requested says whether the simulator must see any request at all; rows refused on their
        // address alone send none.
        QTest::newRow("apj") << "/files/cloud.apj" << SimCloud::Reply::text(200, apj) << "FirmwareDownloadFinished" << true;
        // The firmware is found inside a zip even when it lies in a subfolder.
        QTest::newRow("zip with sub/arducopter.apj") << "/files/cloud.zip" << file("nested.zip")
                                                     << "FirmwareDownloadFinished" << true;
        // An entry with an absolute name still yields the firmware, but only at the download path;
        // download() checks that nothing is written to the absolute path.
        QTest::newRow("absolute entry name") << "/files/cloud.zip" << file("absolute-entry.zip")
                                             << "FirmwareDownloadFinished" << true;
        QTest::newRow("zip without the firmware") << "/files/cloud.zip" << file("no-firmware.zip")
                                                  << "FirmwareFileNotFound" << true;
        // Entries that climb out with .. or use backslashes are not taken as the firmware.
        QTest::newRow("parent entry") << "/files/cloud.zip" << file("parent-entry.zip") << "FirmwareFileNotFound" << true;
        QTest::newRow("backslash entry") << "/files/cloud.zip" << file("backslash-entry.zip")
                                         << "FirmwareFileNotFound" << true;
        // An entry declaring an oversized length fails the download instead of being inflated.
        QTest::newRow("huge declared size") << "/files/cloud.zip" << file("huge-entry.zip")
                                            << "FirmwareFileFailed" << true;
        // Three bytes that start like a zip signature but are no zip.
        QTest::newRow("not a zip") << "/files/cloud.zip" << SimCloud::Reply::text(200, "PK?") << "FirmwareFileFailed"
                                   << true;
        QTest::newRow("404") << "/files/cloud.apj" << SimCloud::Reply::text(404, "no") << "FirmwareFileNotFound" << true;
        // A 500 gets its own status, separate from a missing file.
        QTest::newRow("500: the server failed, no file missing")
            << "/files/cloud.apj" << SimCloud::Reply::text(500, "oops") << "FirmwareFileServerFailed" << true;
        SimCloud::Reply cut = SimCloud::Reply::text(200, apj);
        cut.fault = SimCloud::Fault::Cut;
        QTest::newRow("dropped connection") << "/files/cloud.apj" << cut << "FirmwareFileFailed" << true;
        // A .bin name is refused before any request, while the upper-case .APJ row below is
        // accepted.
        QTest::newRow("other name") << "/files/cloud.bin" << SimCloud::Reply::text(200, apj) << "FirmwareFileFailed"
                                    << false;
        QTest::newRow("other scheme") << "ftp" << SimCloud::Reply::text(200, apj) << "FirmwareFileFailed" << false;
        // An https address aimed at the http-only simulator, like the ftp one, is refused before
        // any request.
        QTest::newRow("https while the cloud is http") << "https" << SimCloud::Reply::text(200, apj)
                                                       << "FirmwareFileFailed" << false;
        QTest::newRow("UPPER.APJ") << "/files/UPPER.APJ" << SimCloud::Reply::text(200, apj)
                                   << "FirmwareDownloadFinished" << true;
    }

    void download()
    {
        QFETCH(QString, path);
        QFETCH(SimCloud::Reply, reply);
        QFETCH(QString, status);
        QFETCH(bool, requested);
        // Without the fixture, every hash and content compare below would run on empty data.
        if (fixture("firmware.apj").isEmpty())
            QFAIL("fixture folder missing");
        QString address = url(path);
        if (path == QLatin1String("ftp") || path == QLatin1String("https"))
            address = QStringLiteral("%1://127.0.0.1:%2/files/cloud.apj").arg(path).arg(m_cloud->port());
        // The simulator routes by path alone, so the reply is set for /files/cloud.apj whatever
        // the scheme.
        m_cloud->setReply("GET", QUrl(address).path().toLatin1(), reply);

        // An older firmware lies there, and the settings file beside the folder.
        QVERIFY(QDir().mkpath(FirmUpHlpr::downloadFolder()));
        // A stale firmware at the download path: a failure must remove it, and a success replace
        // it.
        QFile stale(FirmwareUploader::firmwareDownloadPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("{\"stale\": true}");
        stale.close();
        // The settings file is snapshotted to show that a download never writes settings.
        const QByteArray settingsBefore = readFile(SettingsHandler::settingsFileName());
        QStringList filesBefore = filesBelow(QDir::currentPath());
        // The stale firmware is taken out of the before list, since after a failure it must be
        // gone.
        filesBefore.removeAll(QStringLiteral("FirmwareDownloads/arducopter.apj"));
        // Removed first, so that its absence afterwards shows the absolute zip entry was not
        // written there.
        QFile::remove(QStringLiteral("/tmp/skyhold-absolute/arducopter.apj"));

        // The hash is computed over exactly the bytes served, so the hash check passes and each
        // row succeeds or fails for its own reason.
        catalogue(address, reply.body);
        m_up->downloadLatestFirmwareFile(address);
        QVERIFY(waitForEnd({"FirmwareDownloadFinished", "FirmwareFileNotFound", "FirmwareFileServerFailed",
                            "FirmwareFileFailed"}));
        QCOMPARE(m_statuses, (QStringList {"FirmwareFileDownloading", status}));
        // A failure always has its words; a success none.
        QCOMPARE(m_up->downloadFailure().isEmpty(), status == QLatin1String("FirmwareDownloadFinished"));
        QCOMPARE(m_cloud->requests().isEmpty(), !requested);

        QStringList filesAfter = filesBelow(QDir::currentPath());
        const bool finished = status == QLatin1String("FirmwareDownloadFinished");
        // removeAll returns the count removed: one download file after success and none after
        // failure, with no other file added or removed.
        QCOMPARE(filesAfter.removeAll(QStringLiteral("FirmwareDownloads/arducopter.apj")), finished ? 1 : 0);
        QCOMPARE(filesAfter, filesBefore);
        QCOMPARE(readFile(SettingsHandler::settingsFileName()), settingsBefore);
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/skyhold-absolute/arducopter.apj")));
        if (finished) {
            QCOMPARE(readFile(FirmwareUploader::firmwareDownloadPath()), fixture("firmware.apj"));
            QCOMPARE(m_up->getFirmwareFilePath(), FirmwareUploader::firmwareDownloadPath());
        } else {
            // A failure leaves the uploader with no file path to flash.
            QVERIFY(m_up->getFirmwareFilePath().isEmpty());
        }
    }

    // Each way a firmware download fails, in the words the page shows: the
    // server's refusal with its status, a body cut short, no answer within
    // the bound, and a 200 that is no firmware. None is "not found".
    void downloadFailureWords_data()
    {
        QTest::addColumn<SimCloud::Reply>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("words");
        const QByteArray apj = fixture("firmware.apj");
        QTest::newRow("403") << SimCloud::Reply::text(403, "forbidden") << "FirmwareFileFailed"
                             << "    The firmware server refused the file (HTTP 403).";
        QTest::newRow("401") << SimCloud::Reply::text(401, "who are you") << "FirmwareFileFailed"
                             << "    The firmware server refused the file (HTTP 401).";
        // 5xx statuses get FirmwareFileServerFailed and advise trying later.
        QTest::newRow("500") << SimCloud::Reply::text(500, "oops") << "FirmwareFileServerFailed"
                             << "    The firmware server failed to deliver the file (HTTP 500): try again later.";
        QTest::newRow("503") << SimCloud::Reply::text(503, "busy") << "FirmwareFileServerFailed"
                             << "    The firmware server failed to deliver the file (HTTP 503): try again later.";
        QTest::newRow("404 is not found") << SimCloud::Reply::text(404, "no") << "FirmwareFileNotFound"
                                          << "    Firmware file not found.";
        SimCloud::Reply cut = SimCloud::Reply::text(200, apj);
        cut.fault = SimCloud::Fault::Cut;
        // Fault::Cut stops the body at half its length, so the words give half the size in whole
        // bytes, the full size and 50 %.
        QTest::newRow("cut halfway") << cut << "FirmwareFileFailed"
                                     << QStringLiteral("    The firmware file was cut short: %1 of %2 bytes arrived (50 %).")
                                            .arg(apj.size() / 2)
                                            .arg(apj.size());
        // 1.5 s is the 1500 ms transfer bound written to the settings in initTestCase.
        QTest::newRow("never answered") << SimCloud::Reply::failing(SimCloud::Fault::Silent) << "FirmwareFileFailed"
                                        << "    The firmware server did not answer within 1.5 s.";
        // A 200 whose body is not JSON fails the firmware check, which quotes the parser's
        // message.
        QTest::newRow("an error page with 200")
            << SimCloud::Reply::text(200, "<html>Service unavailable</html>") << "FirmwareFileFailed"
            << "    The cloud's file is no firmware the station can flash: Supplied file is not a valid JSON document";
        QJsonObject wrongSize = QJsonDocument::fromJson(apj).object();
        // The stated image_size is raised to 4000 while the image still inflates to 3000 bytes, as
        // the expected words show; catalogue() hashes this altered body, so only the size check
        // fails.
        wrongSize.insert("image_size", 4000);
        QTest::newRow("an image of another size")
            << SimCloud::Reply::text(200, QJsonDocument(wrongSize).toJson()) << "FirmwareFileFailed"
            << "    The cloud's file is no firmware the station can flash: Extracted image size 3000 does not match "
               "with stored size: Expected(4000) Actual(3000)";
    }

    void downloadFailureWords()
    {
        QFETCH(SimCloud::Reply, reply);
        QFETCH(QString, status);
        QFETCH(QString, words);
        m_cloud->setReply("GET", "/files/cloud.apj", reply);
        catalogue(url("/files/cloud.apj"), reply.body);
        m_up->downloadLatestFirmwareFile(url("/files/cloud.apj"));
        QVERIFY(waitForEnd({"FirmwareDownloadFinished", "FirmwareFileNotFound", "FirmwareFileServerFailed",
                            "FirmwareFileFailed"}));
        QCOMPARE(m_statuses, (QStringList {"FirmwareFileDownloading", status}));
        QCOMPARE(m_up->downloadFailure(), words);
        // Nothing is left to flash, and no file remains at the download path.
        QVERIFY(m_up->getFirmwareFilePath().isEmpty());
        QVERIFY(!QFile::exists(FirmwareUploader::firmwareDownloadPath()));
    }

    // A downloaded backup firmware leaves its FRAM step due once its flash
    // completed (not by its download: a failed or cancelled flash leaves no
    // backup on the board), for the drone its own record names (never the
    // drone the cloud was asked for); it stays due until the next flash.
    void backupFlag()
    {
        // Starts with the backup flag cleared, whatever earlier tests left.
        m_up->setCheckBackupFirmware(false);
        const QByteArray backupFile = backupOf(QStringLiteral("OX-REC_7"));
        QVERIFY(!backupFile.isEmpty());
        m_cloud->setReply("GET", "/files/backup.apj", SimCloud::Reply::text(200, backupFile));
        m_cloud->setReply("GET", "/files/plain.apj", SimCloud::Reply::text(200, fixture("firmware.apj")));
        catalogue(url("/files/backup.apj"), backupFile);
        m_up->downloadLatestFirmwareFile(url("/files/backup.apj"));
        QVERIFY(waitForEnd({"FirmwareDownloadFinished"}));
        // Downloading a backup does not, by itself, set the flag.
        QVERIFY(!m_up->getBackupFirmwareFLag());
        const QString backup = m_up->getFirmwareFilePath();
        // Flashing some other file leaves it unset as well.
        m_up->firmwareFlashed(QDir::current().absoluteFilePath(QStringLiteral("another.apj")));
        QVERIFY(!m_up->getBackupFirmwareFLag());
        // An empty result means there are no words for the page.
        QCOMPARE(m_up->firmwareFlashed(backup), QString());
        QVERIFY(m_up->getBackupFirmwareFLag());
        QCOMPARE(m_up->flashedBackupDroneId(), QStringLiteral("OX-REC_7"));
        // The step follows the record's drone, not A-1, the drone the cloud was asked about.
        QCOMPARE(m_up->droneId(), QStringLiteral("A-1"));
        catalogue(url("/files/plain.apj"), fixture("firmware.apj"));
        m_up->downloadLatestFirmwareFile(url("/files/plain.apj"));
        QVERIFY(waitForEnd({"FirmwareDownloadFinished"}));
        // A later plain download leaves the step due.
        QVERIFY(m_up->getBackupFirmwareFLag());
        // The next flash of any board ends it, in words.
        const QString ended = m_up->boardRewritten(QStringLiteral("PX4 BL FMU v2.x"));
        QVERIFY2(ended.contains(QStringLiteral("OX-REC_7")) && ended.contains(QStringLiteral("PX4 BL FMU v2.x")),
                 qPrintable(ended));
        QVERIFY(!m_up->getBackupFirmwareFLag());
        QVERIFY(m_up->flashedBackupDroneId().isEmpty());
        // Ending the step also deletes the step file.
        QVERIFY(!QFile::exists(QLatin1String(FirmwareUploader::kFramStepFile)));
        // With nothing due, a second rewrite returns no words.
        QCOMPARE(m_up->boardRewritten(QStringLiteral("PX4 BL FMU v2.x")), QString());
        // A plain firmware flashed under the same name is no backup.
        m_up->firmwareFlashed(m_up->getFirmwareFilePath());
        QVERIFY(!m_up->getBackupFirmwareFLag());
    }

    // A backup file flashed by hand (the Manual tab: not the downloaded
    // one, under any name) is recognised by its own record: its FRAM step
    // is due the same way, and offered to its own drone only. A plain
    // firmware flashed by hand leaves no step and says nothing.
    void manualBackupRecognised()
    {
        m_up->setCheckBackupFirmware(false);
        // Written under a name unlike the download path, as a file chosen by hand would be.
        const QString byHand = QDir::current().absoluteFilePath(QStringLiteral("renamed-by-hand.apj"));
        QFile file(byHand);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(backupOf(QStringLiteral("OX-REC_9")));
        file.close();
        QCOMPARE(m_up->firmwareFlashed(byHand), QString());
        QVERIFY(m_up->getBackupFirmwareFLag());
        QCOMPARE(m_up->flashedBackupDroneId(), QStringLiteral("OX-REC_9"));
        QVERIFY(m_up->framStepDueFor(QStringLiteral("OX-REC_9")));
        QVERIFY(!m_up->framStepDueFor(QStringLiteral("OX-DEMO-0001")));
        // An empty drone id never matches.
        QVERIFY(!m_up->framStepDueFor(QString()));
        const QString plain = QDir::current().absoluteFilePath(QStringLiteral("plain-by-hand.apj"));
        QFile plainFile(plain);
        QVERIFY(plainFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        plainFile.write(fixture("firmware.apj"));
        plainFile.close();
        // Ends the step left by the backup above, so the plain flash starts with nothing due.
        m_up->boardRewritten(QStringLiteral("CubeOrange"));
        QCOMPARE(m_up->firmwareFlashed(plain), QString());
        QVERIFY(!m_up->getBackupFirmwareFLag());
        QVERIFY(!m_up->framStepDueFor(QStringLiteral("OX-REC_9")));
        QFile::remove(byHand);
        QFile::remove(plain);
    }

    // A backup whose record is missing or was edited is flashed as firmware
    // only: no FRAM step, and the words say why.
    void backupWithoutAValidRecord_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("why");
        QTest::newRow("no record") << backupOf(QStringLiteral("OX-REC_7"), false)
                                   << "carries no record of its drone";
        QByteArray edited = backupOf(QStringLiteral("OX-REC_7"));
        // Replaces the drone id everywhere in the file text, the record included.
        edited.replace("OX-REC_7", "OX-REC_8");
        QTest::newRow("drone edited") << edited << "changed after the backup was made";
        QJsonObject otherImage = QJsonDocument::fromJson(backupOf(QStringLiteral("OX-REC_7"))).object();
        // A different FRAM image of the same size, put in after the record hashed the original.
        otherImage.insert("extf_image", QString::fromLatin1(qCompress(QByteArray(700, 'g'), 9).mid(4).toBase64()));
        QTest::newRow("FRAM swapped") << QJsonDocument(otherImage).toJson() << "FRAM image is not the one";
    }

    void backupWithoutAValidRecord()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, why);
        m_up->setCheckBackupFirmware(false);
        m_cloud->setReply("GET", "/files/backup.apj", SimCloud::Reply::text(200, file));
        catalogue(url("/files/backup.apj"), file);
        m_up->downloadLatestFirmwareFile(url("/files/backup.apj"));
        QVERIFY(waitForEnd({"FirmwareDownloadFinished"}));
        // The words come from flashing the downloaded file, the path the page would flash.
        const QString words = m_up->firmwareFlashed(m_up->getFirmwareFilePath());
        QVERIFY2(words.contains(why) && words.contains(QStringLiteral("firmware only")), qPrintable(words));
        QVERIFY(!m_up->getBackupFirmwareFLag());
        // No step file is written for such a flash.
        QVERIFY(!QFile::exists(QLatin1String(FirmwareUploader::kFramStepFile)));
    }

    // A step still due is found due by the next run, for its drone; one
    // whose file no longer holds what was flashed, or whose record is
    // unreadable, is dropped, and the next run says so once.
    void dueStepSurvivesARestart_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("notice");
        QTest::newRow("kept") << "" << "";
        QTest::newRow("file changed") << "file" << "no longer holds what was flashed";
        QTest::newRow("record damaged") << "record" << "could not be read";
    }

    void dueStepSurvivesARestart()
    {
        QFETCH(QString, fault);
        QFETCH(QString, notice);
        m_up->setCheckBackupFirmware(false);
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("kept-backup.apj"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(backupOf(QStringLiteral("OX-REC_9")));
        file.close();
        // Flashing the backup directly, with its board name, writes the step file the next run
        // reads.
        QCOMPARE(m_up->backupFlashed(FlashedFile::take(path, QStringLiteral("PX4 BL FMU v2.x"))), QString());
        QVERIFY(QFile::exists(QLatin1String(FirmwareUploader::kFramStepFile)));
        if (fault == QLatin1String("file")) {
            // Overwrites the flashed file with another drone's backup, so its contents no longer
            // match what was flashed.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(backupOf(QStringLiteral("OX-REC_10")));
            file.close();
        } else if (fault == QLatin1String("record")) {
            QFile record(QLatin1String(FirmwareUploader::kFramStepFile));
            QVERIFY(record.open(QIODevice::WriteOnly));
            // Leaves the step file as broken JSON.
            record.write("{ cut");
            record.close();
        }

        // The station starts again.
        delete m_up;
        // The singleton was deleted just above; asking again gives the object this run checks, and
        // the status connection has to be made anew on it.
        m_up = FirmwareUploader::instance();
        connect(m_up, &FirmwareUploader::firmwareDownloadStatus, this, [this](const QString &s) { m_statuses << s; });
        if (notice.isEmpty()) {
            QVERIFY(m_up->getBackupFirmwareFLag());
            QCOMPARE(m_up->flashedBackupDroneId(), QStringLiteral("OX-REC_9"));
            // The board name given at flash time comes back after the restart.
            QCOMPARE(m_up->flashedBackupBoard(), QStringLiteral("PX4 BL FMU v2.x"));
            QCOMPARE(m_up->takeFramStepNotice(), QString());
        } else {
            QVERIFY(!m_up->getBackupFirmwareFLag());
            const QString words = m_up->takeFramStepNotice();
            QVERIFY2(words.contains(notice), qPrintable(words));
            // The notice is given once: a second take is empty, and the dropped step's file is
            // gone.
            QCOMPARE(m_up->takeFramStepNotice(), QString());
            QVERIFY(!QFile::exists(QLatin1String(FirmwareUploader::kFramStepFile)));
        }
        // Clears the flag again for the tests that follow.
        m_up->setCheckBackupFirmware(false);
        QFile::remove(path);
    }

    // The catalogue's SHA-256 is the file's: another file served under its
    // address, or one the catalogue gave no hash for, is never offered.
    void catalogueHashIsChecked_data()
    {
        QTest::addColumn<QByteArray>("named");
        QTest::addColumn<QString>("why");
        // Bytes unlike the served fixture give a mismatching hash, while a null array gives no
        // hash field at all.
        QTest::newRow("another file served") << QByteArray("another file") << "the catalogue's";
        QTest::newRow("no hash named") << QByteArray() << "names no SHA-256";
    }

    void catalogueHashIsChecked()
    {
        QFETCH(QByteArray, named);
        QFETCH(QString, why);
        const QByteArray served = fixture("firmware.apj");
        m_cloud->setReply("GET", "/files/cloud.apj", SimCloud::Reply::text(200, served));
        catalogue(url("/files/cloud.apj"), named);
        m_up->downloadLatestFirmwareFile(url("/files/cloud.apj"));
        QVERIFY(waitForEnd({"FirmwareDownloadFinished", "FirmwareFileFailed"}));
        QCOMPARE(m_statuses, (QStringList {"FirmwareFileDownloading", "FirmwareFileFailed"}));
        QVERIFY2(m_up->downloadFailure().contains(why), qPrintable(m_up->downloadFailure()));
        QVERIFY(m_up->downloadFailure().contains(QStringLiteral("nothing is flashed")));
        QVERIFY(m_up->getFirmwareFilePath().isEmpty());
        QVERIFY(!QFile::exists(FirmwareUploader::firmwareDownloadPath()));
    }

    void progress()
    {
        QQuickItem item;
        item.setProperty("value", -1.0);
        m_up->setProgressBar(&item);
        // A total of 0 leaves the bar at -1; 50 of 200 then gives 0.25.
        m_up->downloadProgress(50, 0);
        QCOMPARE(item.property("value").toDouble(), -1.0);
        m_up->downloadProgress(50, 200);
        QCOMPARE(item.property("value").toDouble(), 0.25);
        // The item lives on the stack and is destroyed at return, so the uploader's pointer is
        // cleared first.
        m_up->setProgressBar(nullptr);
    }

    void setFirmwareUrl_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        // A file URL is turned into its local path with percent-escapes decoded, while a plain
        // path is kept as given.
        QTest::newRow("file URL") << "file:///home/pilot/fw/arducopter.apj" << "/home/pilot/fw/arducopter.apj";
        QTest::newRow("encoded blank") << "file:///home/pilot/my%20fw.apj" << "/home/pilot/my fw.apj";
        QTest::newRow("plain path") << "/home/pilot/fw/a.apj" << "/home/pilot/fw/a.apj";
    }

    void setFirmwareUrl()
    {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        m_up->setFirmwareURL(given);
        QCOMPARE(m_up->getFirmwareFilePath(), kept);
    }

    // ------------------------------------------------- software versions

    void softwareVersions_data()
    {
        QTest::addColumn<int>("softType");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("announcements");
        // Types 1 and 0 send different softwareType values; a 200 with versions 1.2, 1.3, 1.3
        // gives three latestversionresponse signals and two version changes, ending at 1.3; a 500
        // leaves 0.9 and emits nothing.
        QTest::newRow("firmware") << 1 << "OxPlusPlus" << 200 << "1.3" << 2 << 2;
        QTest::newRow("station") << 0 << "OxPlusPlusConfig" << 200 << "1.3" << 2 << 2;
        QTest::newRow("500") << 1 << "OxPlusPlus" << 500 << "0.9" << 0 << 0;
    }

    void softwareVersions()
    {
        QFETCH(int, softType);
        QFETCH(QString, type);
        QFETCH(int, status);
        QFETCH(QString, version);
        QFETCH(int, changes);
        QFETCH(int, announcements);
        // A known starting version, so the version changes are counted from it.
        m_up->setVersionName(QStringLiteral("0.9"));
        const QJsonArray versions {QJsonObject {{"version_number", "1.2"}}, QJsonObject {{"version_number", "1.3"}},
                                   QJsonObject {{"version_number", "1.3"}}};
        m_cloud->setReply("GET", "/Marovine/getSoftwareVersions",
                          SimCloud::Reply::json(status, json({{"versions", versions}})));
        // The spies are made after setVersionName, so its own change is not counted.
        QSignalSpy changed(m_up, &FirmwareUploader::versionNameChanged);
        QSignalSpy latest(m_up, &FirmwareUploader::latestversionresponse);
        QSignalSpy built(SkyholdLogin::instance(), &SkyholdLogin::serverBuildNO);
        m_up->getSoftwareVersions(softType);
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud->requests().size(), 1, kWait);
        // A 200 is waited out by its signals, any other status by a short pause, so a late signal
        // would still be counted.
        if (status == 200)
            QTRY_COMPARE_WITH_TIMEOUT(latest.count(), announcements + 1, kWait);
        else
            QTest::qWait(200);
        const SimCloud::Request r = m_cloud->requests().first();
        QCOMPARE(r.path, QByteArray("/Marovine/getSoftwareVersions"));
        QCOMPARE(r.queryValue("softwareType"), type);
        // The version check carries the catalogue token, not the operator's.
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer ") + kCatalogueToken);
        QCOMPARE(m_up->getVersionName(), version);
        QCOMPARE(changed.count(), changes);
        // The login singleton hears of a build only from a successful station check (type 0).
        QCOMPARE(built.count(), status == 200 && softType == 0 ? 1 : 0);
    }

    // A version check that failed says how: the server's error or refusal
    // with its status, or no answer.
    void softwareVersionsFailureWords_data()
    {
        QTest::addColumn<SimCloud::Reply>("reply");
        QTest::addColumn<QString>("words");
        // 5xx reads as the cloud failing and 4xx as a refusal, each with its status; no answer and
        // a closed connection read alike.
        QTest::newRow("500") << SimCloud::Reply::json(500, "{}")
                             << "The latest version could not be checked: the cloud failed (HTTP 500).";
        QTest::newRow("502") << SimCloud::Reply::json(502, "{}")
                             << "The latest version could not be checked: the cloud failed (HTTP 502).";
        QTest::newRow("404") << SimCloud::Reply::json(404, "{}")
                             << "The latest version could not be checked: the cloud refused the request (HTTP 404).";
        QTest::newRow("no answer") << SimCloud::Reply::failing(SimCloud::Fault::Silent)
                                   << "The latest version could not be checked: the cloud did not answer.";
        QTest::newRow("closed") << SimCloud::Reply::failing(SimCloud::Fault::Close)
                                << "The latest version could not be checked: the cloud did not answer.";
        // An answer of 200 that shows no version says why.
        const auto words = [](const char *key) {
            // Expected texts are looked up by key in LocalStrings, so the test follows those texts
            // instead of copying them.
            return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
        };
        SimCloud::Reply packed = SimCloud::Reply::json(200, "{\"versions\":[{\"version_number\":\"1.3\"}]}");
        // Claims gzip encoding for a body that is plain JSON.
        packed.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        QTest::newRow("packed") << packed << words("cloudAnswerPacked");
        QTest::newRow("a captive portal's page") << SimCloud::Reply::text(200, "<html>Hotel Wi-Fi</html>")
                                                 << words("cloudNotItsPage");
        // A 200 with an empty versions list.
        QTest::newRow("no version") << SimCloud::Reply::json(200, "{\"versions\":[]}") << words("cloudLatestNone");
    }

    void softwareVersionsFailureWords()
    {
        QFETCH(SimCloud::Reply, reply);
        QFETCH(QString, words);
        m_cloud->setReply("GET", "/Marovine/getSoftwareVersions", reply);
        QSignalSpy failed(m_up, &FirmwareUploader::softwareVersionsFailed);
        m_up->getSoftwareVersions(1);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
        // The words arrive as the signal's first argument.
        QCOMPARE(failed.first().first().toString(), words);
    }

    // A product firmware's check offered a version; the station's own
    // check is then refused: no build is announced to the station (the
    // product's version is never taken for the station's).
    void stationVersionIsNeverTheProducts()
    {
        m_cloud->setReply("GET", "/Marovine/getSoftwareVersions",
                          SimCloud::Reply::json(200, json({{"versions", QJsonArray {QJsonObject {{"version_number", "4.5.1"}}}}})));
        QSignalSpy latest(m_up, &FirmwareUploader::latestversionresponse);
        m_up->getSoftwareVersions(1);
        QTRY_COMPARE_WITH_TIMEOUT(latest.count(), 1, kWait);
        QCOMPARE(m_up->getVersionName(), QStringLiteral("4.5.1"));
        // A product firmware's check leaves the station's build alone.
        QVERIFY(SkyholdLogin::instance()->getUpdatedBuildVersion() != QLatin1String("4.5.1"));

        m_cloud->setReply("GET", "/Marovine/getSoftwareVersions", SimCloud::Reply::json(401, "{}"));
        QSignalSpy failed(m_up, &FirmwareUploader::softwareVersionsFailed);
        QSignalSpy offer(SkyholdLogin::instance(), &SkyholdLogin::softwareUpdateReady);
        m_up->getSoftwareVersions(0);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
        // The second argument is 0, the type passed to this check.
        QCOMPARE(failed.first().at(1).toInt(), 0);
        QVERIFY(!failed.first().first().toString().isEmpty());
        // The refusal leaves no station version and no pending update offer.
        QCOMPARE(m_up->getStationVersion(), QString());
        QCOMPARE(SkyholdLogin::instance()->getUpdatedBuildVersion(), QString());
        QVERIFY(!SkyholdLogin::instance()->isUpdateAvailable());
        QCOMPARE(offer.count(), 0);
    }

    // ---------------------------------------------------------- signature

    void base64Decoder_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray full(256, '\0');
        for (int i = 0; i < 256; ++i)
            full[i] = char(i);
        // 256 bytes encode to 344 characters ending in "==": 85 full groups of three bytes plus
        // one byte.
        QTest::newRow("256 bytes, ==") << full.toBase64() << true << full;
        // One character short is not a whole group and is refused.
        QTest::newRow("343 characters") << full.toBase64().left(343) << false << QByteArray();
        QTest::newRow("one fill") << QByteArray("TWE=") << true << QByteArray("Ma");
        // Blanks and quote marks are skipped, so "TW Fu" reads as "TWFu".
        QTest::newRow("blanks and quotes skipped") << QByteArray("\"TW Fu\"") << true << QByteArray("Man");
        // Three fill characters cannot close a group.
        QTest::newRow("three fills") << QByteArray("T===") << false << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
        // Decoding stops at the first group that ends in a fill, and the text after it is ignored.
        QTest::newRow("stops after the fill") << QByteArray("TWE=TWFu") << true << QByteArray("Ma");
    }

    void base64Decoder()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        // A refusal must leave the output exactly as it was.
        QByteArray out("untouched");
        QCOMPARE(FirmwareUploader::decodeBase64(text, &out), ok);
        QCOMPARE(out, ok ? bytes : QByteArray("untouched"));
    }

    // CR LF line ends give the same copy as LF ones.
    void lineEnds()
    {
        const QByteArray lf = signing::withSignatureLine("{\n    \"a\": 1,\n}\n", "QUJD");
        QByteArray crlf = lf;
        crlf.replace("\n", "\r\n");
        const auto a = FirmwareUploader::splitSignature(lf);
        const auto b = FirmwareUploader::splitSignature(crlf);
        QVERIFY(a.found);
        QCOMPARE(a.signatureText, QByteArray("QUJD"));
        QCOMPARE(a.unsignedCopy, QByteArray("{\n    \"a\": 1,\n}\n"));
        QCOMPARE(b.unsignedCopy, a.unsignedCopy);
        QCOMPARE(b.signatureText, a.signatureText);
    }

    // Three frames, byte-exact and in order; undecodable or short text is no
    // signature and sends nothing; a file with no signature line is refused
    // in words and sends nothing; the vehicle checks the signature and
    // answers.
    void signatureForwarding()
    {
        const QByteArray original = readFile(testFirmwarePath());
        // Skips rather than fails when the test-data folder lacks the firmware.
        if (original.isEmpty())
            QSKIP("../shared/testdata/firmware/plane-4.4.0-board150.apj is not there");
        signing::TestKey key;
        QVERIFY(key.make());
        // A simulated vehicle with one parameter, reached over the link that the channel helpers
        // open.
        SimVehicle *sim = channeltest::makeVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
        QVERIFY(sim);
        auto *commander = new SimCommander(sim, 1, 1, sim);
        // The vehicle checks signatures against this key's public half.
        commander->setFirmwarePublicKey(key.publicPem());
        // Opens the link and downloads the parameters; the test stops if either fails.
        QVERIFY(channeltest::openAndDownload());
        QSignalSpy verdicts(HandleMavlinkResponse::getInstance(), &HandleMavlinkResponse::firmwareUpgradeMsg);

        const QByteArray digest = QCryptographicHash::hash(original, QCryptographicHash::Sha256);
        // The signature is made over the SHA-256 digest of the unsigned file and is 256 bytes
        // long.
        const QByteArray signature = key.sign(digest);
        QCOMPARE(signature.size(), 256);
        const QString signedPath = QDir::current().absoluteFilePath("signed.apj");
        QFile out(signedPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The signature goes into the file as base64 on its signature line.
        out.write(signing::withSignatureLine(original, signature.toBase64()));
        out.close();

        // Frames and verdict.
        m_up->setFirmwareURL(QUrl::fromLocalFile(signedPath).toString());
        commander->clearKeyBlocks();
        m_up->testFirmwareUploader();
        // Three key blocks: the digest, then the signature in two halves.
        QTRY_COMPARE_WITH_TIMEOUT(commander->keyBlocks().size(), 3, kWait);
        const auto blocks = commander->keyBlocks();
        QCOMPARE(int(blocks[0].kind), 4);
        QCOMPARE(int(blocks[0].index), 0);
        QCOMPARE(int(blocks[0].length), 32);
        // Each block carries 250 data bytes, here the 32-byte digest followed by 218 zeros.
        QCOMPARE(blocks[0].data, digest + QByteArray(250 - 32, '\0'));
        for (int half = 0; half < 2; ++half) {
            QCOMPARE(int(blocks[1 + half].kind), 3);
            QCOMPARE(int(blocks[1 + half].index), half);
            QCOMPARE(int(blocks[1 + half].length), 128);
            // Halves 0 and 1 are signature bytes 0-127 and 128-255, each followed by 122 zeros.
            QCOMPARE(blocks[1 + half].data, signature.mid(128 * half, 128) + QByteArray(250 - 128, '\0'));
        }
        QCOMPARE(m_up->firmwareHash(), digest);
        QCOMPARE(m_up->signature(), signature);
        QTRY_COMPARE_WITH_TIMEOUT(verdicts.count(), 1, kWait);
        QCOMPARE(verdicts.first().first().toString(), QStringLiteral("Firmware signature: verify success"));
        // No temporary file is left in the current folder after the check.
        QVERIFY(QDir().entryList({"*.tmp"}, QDir::Files).isEmpty());

        // CR LF: the same hash.
        QByteArray crlf = signing::withSignatureLine(original, signature.toBase64());
        crlf.replace("\n", "\r\n");
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(crlf);
        out.close();
        verdicts.clear();
        m_up->testFirmwareUploader();
        // The CR LF copy hashes to the same digest as the file as read.
        QCOMPARE(m_up->firmwareHash(), digest);
        QTRY_COMPARE_WITH_TIMEOUT(verdicts.count(), 1, kWait);
        QCOMPARE(verdicts.first().first().toString(), QStringLiteral("Firmware signature: verify success"));

        // One flipped byte of the firmware.
        QByteArray flipped = original;
        // 20 bytes past the "image" key lies inside its value; swapping A and B always changes
        // that byte.
        const int at = flipped.indexOf("\"image\"") + 20;
        flipped[at] = flipped[at] == 'A' ? 'B' : 'A';
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(signing::withSignatureLine(flipped, signature.toBase64()));
        out.close();
        verdicts.clear();
        m_up->testFirmwareUploader();
        QTRY_COMPARE_WITH_TIMEOUT(verdicts.count(), 1, kWait);
        QCOMPARE(verdicts.first().first().toString(), QStringLiteral("Firmware signature: verify failed"));

        // The file at its path as it stands is refused with these words, and
        // nothing is sent, never the signature or digest of an earlier check.
        const auto refusedUnsent = [&](const QString &path, const QString &words) {
            // Each refusal reports once as Refused with its words and zeroes the 256-byte
            // signature and the 32-byte digest; after the link settles, no block has reached the
            // vehicle.
            m_up->setFirmwareURL(path);
            commander->clearKeyBlocks();
            QSignalSpy checked(m_up, &FirmwareUploader::signatureChecked);
            m_up->testFirmwareUploader();
            QCOMPARE(checked.count(), 1);
            QCOMPARE(checked.first().at(0).toInt(), int(CommandSender::Refused));
            QCOMPARE(checked.first().at(1).toString(), words);
            QCOMPARE(m_up->signature(), QByteArray(256, '\0'));
            QCOMPARE(m_up->firmwareHash(), QByteArray(32, '\0'));
            channeltest::settle(sim);
            QCOMPARE(commander->keyBlocks().size(), 0);
        };
        const auto rewrite = [&](const QByteArray &bytes) {
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            out.close();
        };

        // 343 characters, or a whole text of half a signature: no signature
        // at all.
        for (const QByteArray &damaged : {signature.toBase64().left(343), signature.left(128).toBase64()}) {
            // 343 characters lack a full group; the complete base64 text of 128 bytes decodes but
            // is half the length a signature needs.
            rewrite(signing::withSignatureLine(original, damaged));
            refusedUnsent(signedPath, QStringLiteral("    Firmware signature not checked: the file holds no valid signature."));
        }

        // No signature line (the test firmware, and the signed file with its
        // line taken away), after a good check: refused in words.
        rewrite(signing::withSignatureLine(original, signature.toBase64()));
        // A good check comes first, so the refusals below show that no value from it carries over.
        verdicts.clear();
        m_up->testFirmwareUploader();
        QTRY_COMPARE_WITH_TIMEOUT(verdicts.count(), 1, kWait);
        const QString noSignature = QStringLiteral(
            "    Firmware signature not checked: the file holds no signature; nothing was sent to the vehicle.");
        // The test firmware itself has no signature line.
        refusedUnsent(testFirmwarePath(), noSignature);
        // The signed file with its line taken away is the original again.
        rewrite(original);
        refusedUnsent(signedPath, noSignature);
        // Neither folder is left holding a temporary file.
        QVERIFY(QDir(QFileInfo(testFirmwarePath()).absolutePath()).entryList({"*.tmp"}, QDir::Files).isEmpty());
        QVERIFY(QDir().entryList({"*.tmp"}, QDir::Files).isEmpty());

        // Closes the vehicle's link at index 0 so the port is not left open after the test.
        MySerialPort::getInstance()->closeSerialPort(0);
    }
};

QTEST_MAIN(TestFirmwareUploader)
#include "tst_firmwareuploader.moc"
