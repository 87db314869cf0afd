// Vehicle file backups: the backup writer and the FRAM extraction over real
// files, the firmware-backup upload against the simulated cloud, and the
// fixed-name transfers against the simulated vehicle's FTP server over TCP
// (the run's link mask and command offset).

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../cloud/CloudTestSupport.h"
#include "../dispatch/DispatchTestSupport.h"
#include "BackupManifest.h"
#include "FileManager.h"
#include "FirmFileDecoder.h"
#include "FramCard.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "ServerApiConfig.h"
#include "SimCloud.h"
#include "AdvanceSetting.h"
#include "SimCommander.h"
#include "SimFtpServer.h"
#include "SimVehicle.h"
#include "Wiring.h"

Q_DECLARE_METATYPE(SimCloud::Reply)

namespace {
constexpr int kWait = 10000;

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) ^ (i >> 5));
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList apjFiles()
{
    return QDir::current().entryList({QStringLiteral("*.apj")}, QDir::Files);
}

QJsonObject boardInfo()
{
    return {{"board_id", 140}, {"description", "CubeOrange"}, {"summary", "CubeOrange-bdshot"},
            {"flash_total", 2048}, {"USBID", "1209/5740"}, {"version", "4.5.7"}, {"magic", "APJFWv1"},
            {"board_revision", 3}};
}
} // namespace

class TestFileBackup : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_home;
    SimCloud *m_cloud = nullptr;
    SimVehicle *m_sim = nullptr;
    SimCommander *m_commander = nullptr;

    FileManager *fm() { return FileManager::instance(); }
    SimFtpServer *srv() { return m_sim->ftp(); }

    void writePieces(const QByteArray &firmware, const QByteArray &fram, const QJsonObject &info)
    {
        QVERIFY(writeFile("main_firm.bin", firmware));
        QVERIFY(writeFile("tesk_fram.bin", fram));
        QVERIFY(writeFile("board_info.json", QJsonDocument(info).toJson()));
    }

    // Opens the link again when a case before closed it and waits for its
    // parameters, then gives it the drone id when one is named; false when
    // they did not come.
    bool reopenLink(const QString &droneId = QString())
    {
        MySerialPort *link = MySerialPort::getInstance();
        if (link->isSerialPortOpen())
            return true;
        QSignalSpy done(link, &MySerialPort::paramDownloadSuccessfully);
        link->openSerialPort();
        if (!done.wait(kWait))
            return false;
        if (!droneId.isEmpty())
            link->setDroneIdProperty(droneId);
        return true;
    }

    // The words the vehicle was asked to act on: the drone-id question is
    // asked again after the vehicle's events (who said them), at its own
    // pace, and is no action.
    QList<uint16_t> actionWords() const
    {
        QList<uint16_t> words = m_commander->words();
        words.removeAll(uint16_t(0));
        return words;
    }

    void settle()
    {
        QTRY_COMPARE_WITH_TIMEOUT(fm()->operation(), int(FileManager::Idle), kWait);
        QVERIFY(dispatchtest::drain(m_sim, kWait));
    }

private slots:
    void initTestCase()
    {
        // Frames and ends counted one by one here: the identity question
        // before each action is the identity walk's to check.
        MySerialPort::getInstance()->setProvesBeforeActing(false);
        QVERIFY(linktest::enterWorkdir(m_dir));
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
        installSubsystemHooks();
        m_cloud = new SimCloud(this);
        QVERIFY(m_cloud->start());
        CloudTest::pointAt(*m_cloud, 1500);
        m_sim = dispatchtest::listeningVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
        QVERIFY(m_sim);
        m_commander = new SimCommander(m_sim, 1, 1, m_sim);
        // The vehicle names itself as the drone the cases give the link: it
        // is asked again after its events, and a vehicle answering that it
        // has no id is unidentified, whose backup is refused.
        m_commander->setDroneId(QByteArrayLiteral("OX-BACKUP_1"));
        QSignalSpy done(MySerialPort::getInstance(), &MySerialPort::paramDownloadSuccessfully);
        MySerialPort::getInstance()->openSerialPort();
        QVERIFY(done.wait(kWait));
        fm()->setAckTimeoutMs(500);
    }

    void init()
    {
        for (const QString &name : apjFiles())
            QFile::remove(name);
        fm()->removeDownloadedFiles();
        MySerialPort::getInstance()->setDroneIdProperty(QStringLiteral("OX-BACKUP_1"));
    }

    // ------------------------------------------------------ backup writer

    void boardInformation_data()
    {
        QTest::addColumn<QJsonValue>("usbid");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QJsonValue("1209/5740") << "0x1209/5740";
        QTest::newRow("number") << QJsonValue(4617) << "0x";
        QTest::newRow("missing") << QJsonValue() << "0x";
    }

    void boardInformation()
    {
        QFETCH(QJsonValue, usbid);
        QFETCH(QString, expected);
        QJsonObject info = boardInfo();
        if (usbid.isUndefined() || usbid.isNull())
            info.remove("USBID");
        else
            info.insert("USBID", usbid);
        const QByteArray firmware = pattern(3000, 1);
        const QByteArray fram = pattern(1000, 2);
        writePieces(firmware, fram, info);
        QSignalSpy created(fm(), &FileManager::apjFileCreated);
        QVERIFY(fm()->startAPJwrite());
        QCOMPARE(created.count(), 1);
        const QString path = created.first().first().toString();
        QCOMPARE(fm()->getBackupFirmwareFilePath(), path);
        QVERIFY(QFileInfo(path).fileName().startsWith("OX-BACKUP_1_"));
        QCOMPARE(QFileInfo(path).fileName().size(), QString("OX-BACKUP_1_ddMMyyyyHHmmss.apj").size());
        const QJsonObject apj = QJsonDocument::fromJson(readFile(path)).object();
        QCOMPARE(apj.value("USBID").toString(), expected);
        QCOMPARE(apj.value("flash_total").toInt(), 2097152);
        QCOMPARE(apj.value("image_maxsize").toInt(), 2097152);
        QCOMPARE(apj.value("flash_free").toInt(), 2097152 - 3000);
        QCOMPARE(apj.value("extflash_total").toInt(), 16777216);
        QCOMPARE(apj.value("extflash_free").toInt(), 16777216 - 1000);
        QCOMPARE(apj.value("image_size").toInt(), 3000);
        QCOMPARE(apj.value("extf_image_size").toInt(), 1000);
        QCOMPARE(apj.value("board_id").toInt(), 140);
        QCOMPARE(apj.value("firmware_backup").toString(), QStringLiteral("Firmware Backup File"));
        QCOMPARE(apj.value("summary").toString(), QStringLiteral("CubeOrange-bdshot"));
        QCOMPARE(apj.value("board_revision").toInt(), 3);
    }

    // The backup file loads as firmware with the exact image, and its FRAM
    // image comes back byte for byte (also through a file: URL).
    void roundTrip()
    {
        const QByteArray firmware = pattern(8192, 7);
        const QByteArray fram = pattern(4096, 9);
        writePieces(firmware, fram, boardInfo());
        QVERIFY(fm()->startAPJwrite());
        const QString path = fm()->getBackupFirmwareFilePath();

        FirmFileDecoder decoder;
        QVERIFY(decoder.load(path, 140));
        QCOMPARE(readFile(decoder.imageFile()), firmware);

        for (const QString &given : {path, QUrl::fromLocalFile(path).toString()}) {
            QFile::remove(FileManager::kFramUploadName);
            QSignalSpy extracted(fm(), &FileManager::extfImageExtracted);
            QVERIFY(fm()->extractExtfImageFromApj(given));
            QCOMPARE(extracted.count(), 1);
            const QString out = extracted.first().first().toString();
            QCOMPARE(out, QDir::current().absoluteFilePath(FileManager::kFramUploadName));
            QCOMPARE(readFile(out), fram);
        }
    }

    // Nothing written, nothing announced.
    // Two backups within one second share a stamp: the second takes the
    // next free name, the first stays as written, and the one in hand is
    // the second.
    void secondBackupNeverWritesOverTheFirst()
    {
        writePieces(pattern(3000, 1), pattern(1000, 2), boardInfo());
        QSignalSpy created(fm(), &FileManager::apjFileCreated);
        QVERIFY(fm()->startAPJwrite());
        const QByteArray first = readFile(created.first().first().toString());
        const QString stamp = QFileInfo(created.first().first().toString()).completeBaseName();
        // The same stamp for the second: an earlier file under the name it
        // will want.
        QVERIFY(fm()->startAPJwrite());
        QCOMPARE(created.count(), 2);
        const QString a = created.at(0).first().toString(), b = created.at(1).first().toString();
        QVERIFY(a != b);
        QCOMPARE(readFile(a), first);
        QVERIFY(QFileInfo(b).completeBaseName() == stamp + " (2)" || QFileInfo(b).completeBaseName() != stamp);
        QCOMPARE(fm()->getBackupFirmwareFilePath(), b);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("droneId");
        QTest::newRow("no main_firm.bin") << "main_firm.bin" << "OX-BACKUP_1";
        QTest::newRow("no tesk_fram.bin") << "tesk_fram.bin" << "OX-BACKUP_1";
        QTest::newRow("no board_info.json") << "board_info.json" << "OX-BACKUP_1";
        QTest::newRow("no drone id") << "" << "";
        QTest::newRow("drone id with a path") << "" << "../OX";
    }

    void refusals()
    {
        QFETCH(QString, missing);
        QFETCH(QString, droneId);
        writePieces(pattern(100, 1), pattern(50, 2), boardInfo());
        if (!missing.isEmpty())
            QVERIFY(QFile::remove(missing));
        MySerialPort::getInstance()->setDroneIdProperty(droneId);
        QSignalSpy created(fm(), &FileManager::apjFileCreated);
        QVERIFY(!fm()->startAPJwrite());
        QCOMPARE(created.count(), 0);
        QCOMPARE(apjFiles(), QStringList());
        QVERIFY(QDir::current().entryList({"..*", "*.apj*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // A declared FRAM size above the image limit is refused before memory
    // is taken; a file without the image, or not JSON, likewise.
    void extractionRefusals_data()
    {
        QTest::addColumn<QByteArray>("apj");
        const QByteArray packed = qCompress(QByteArray(10, 'x')).mid(4).toBase64();
        QTest::newRow("oversized") << QJsonDocument(QJsonObject {{"extf_image", QString::fromLatin1(packed)},
                                                                 {"extf_image_size", 4294967295.0}})
                                          .toJson();
        QTest::newRow("no extf_image") << QJsonDocument(QJsonObject {{"image", "AAAA"}}).toJson();
        QTest::newRow("not json") << QByteArray("{ nope");
        QTest::newRow("not zlib") << QJsonDocument(QJsonObject {{"extf_image", "AAAA"}, {"extf_image_size", 16}})
                                         .toJson();
    }

    void extractionRefusals()
    {
        QFETCH(QByteArray, apj);
        QFile::remove(FileManager::kFramUploadName);
        QVERIFY(writeFile("crafted.apj", apj));
        QSignalSpy extracted(fm(), &FileManager::extfImageExtracted);
        QVERIFY(!fm()->extractExtfImageFromApj(QDir::current().absoluteFilePath("crafted.apj")));
        QCOMPARE(extracted.count(), 0);
        QVERIFY(!QFile::exists(FileManager::kFramUploadName));
        QFile::remove("crafted.apj");
    }

    void removeDownloadedFiles()
    {
        QVERIFY(fm()->removeDownloadedFiles());
        writePieces("a", "b", boardInfo());
        QVERIFY(fm()->removeDownloadedFiles());
        for (const char *name : {"main_firm.bin", "tesk_fram.bin", "board_info.json"})
            QVERIFY(!QFile::exists(name));
    }

    // ------------------------------------------------------------ upload

    void upload_data()
    {
        QTest::addColumn<SimCloud::Reply>("reply");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("message");
        QTest::newRow("201 with a message")
            << SimCloud::Reply::json(201, "{\"message\":\"Backup stored\"}") << true << "Backup stored";
        QTest::newRow("200 empty") << SimCloud::Reply::text(200, "") << true << "Firmware upload succeeded.";
        QTest::newRow("413 with text") << SimCloud::Reply::text(413, "too large") << false
                                       << "Upload failed with HTTP 413\nError: %1\nMessage: too large";
        // A refused sign-in is said as such (its own signal: trying again
        // cannot help), not as an upload error.
        QTest::newRow("401 refused sign-in")
            << SimCloud::Reply::json(401, "{\"message\":\"Unauthorized\"}") << false
            << LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("cloudSignInRefused"));
        QTest::newRow("silent") << SimCloud::Reply::failing(SimCloud::Fault::Silent) << false
                                << "Upload failed with HTTP 0\nError: %1\nMessage: ";
    }

    void upload()
    {
        QFETCH(SimCloud::Reply, reply);
        QFETCH(bool, succeeds);
        QFETCH(QString, message);
        const QByteArray path = "/Marovine/Manufacturer/firmwares/firmwareBackup";
        m_cloud->clearRequests();
        m_cloud->setReply("POST", path, reply);
        const QByteArray bytes = pattern(70000, 3);
        QVERIFY(writeFile("OX_01012026000000.apj", bytes));
        QSignalSpy ok(fm(), &FileManager::uploadSucceeded);
        QSignalSpy failed(fm(), &FileManager::uploadFailed);
        QSignalSpy refused(fm(), &FileManager::uploadRefused);
        fm()->uploadFirmware(QDir::current().absoluteFilePath("OX_01012026000000.apj"), "token-123");
        QTRY_VERIFY_WITH_TIMEOUT(ok.count() + failed.count() + refused.count() == 1, kWait);
        QTest::qWait(50);
        QCOMPARE(ok.count() + failed.count() + refused.count(), 1);
        const bool signInRefused = reply.status == 401;
        QCOMPARE(refused.count(), signInRefused ? 1 : 0);
        const QString got = (succeeds ? ok : signInRefused ? refused : failed).first().first().toString();
        if (message.contains("%1")) {
            // The network's own error text sits in the middle.
            const QStringList lines = got.split('\n');
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines[0], message.split('\n')[0]);
            QVERIFY(lines[1].startsWith("Error: ") && lines[1].size() > 7);
            QCOMPARE(lines[2], message.split('\n')[2]);
        } else {
            QCOMPARE(got, message);
        }
        const QList<SimCloud::Request> sent = m_cloud->requestsTo(path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer token-123"));
        QCOMPARE(sent.first().parts.size(), 1);
        const SimCloud::Part part = sent.first().parts.first();
        QCOMPARE(part.name, QByteArray("file"));
        QCOMPARE(part.fileName, QByteArray("OX_01012026000000.apj"));
        QCOMPARE(part.data, bytes);
    }

    void unreadableFileNeverReachesTheNetwork()
    {
        m_cloud->clearRequests();
        QSignalSpy failed(fm(), &FileManager::uploadFailed);
        fm()->uploadFirmware(QDir::current().absoluteFilePath("missing.apj"), "token-123");
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Cannot open firmware file."));
        QTest::qWait(100);
        QCOMPARE(m_cloud->requests().size(), 0);
    }

    // ------------------------------------------------------ vehicle files

    // The boot log lands in ~/Downloads, made when missing; a second one
    // never writes over the first, it takes the next free name.
    void bootLogIntoDownloads()
    {
        settle();
        QDir(m_home.path() + "/Downloads").removeRecursively();
        const QByteArray log = pattern(5000, 5);
        QVERIFY(srv()->putFile("BOOTLOGS.txt", log));
        QSignalSpy complete(fm(), &FileManager::bootlogDownloadComplete);
        fm()->streamPath();
        QVERIFY(complete.wait(kWait));
        QCOMPARE(readFile(m_home.path() + "/Downloads/BOOTLOGS.txt"), log);
        QCOMPARE(fm()->lastDownloadPath(), m_home.path() + "/Downloads/BOOTLOGS.txt");
        const QByteArray later = pattern(3000, 6);
        QVERIFY(srv()->putFile("BOOTLOGS.txt", later));
        fm()->streamPath();
        QVERIFY(complete.wait(kWait));
        QCOMPARE(readFile(m_home.path() + "/Downloads/BOOTLOGS.txt"), log);
        QCOMPARE(readFile(m_home.path() + "/Downloads/BOOTLOGS (2).txt"), later);
        QCOMPARE(fm()->lastDownloadPath(), m_home.path() + "/Downloads/BOOTLOGS (2).txt");
    }

    // The three pieces, each started the moment the previous one is written
    // (the next open goes out before the earlier transfer's last replies
    // are all in), then the backup file.
    void piecesChainedOnCompletion()
    {
        settle();
        const QByteArray firmware = pattern(20000, 11);
        const QByteArray fram = pattern(6000, 12);
        QVERIFY(srv()->putFile("TESK/FIRM_BKP/main_firm.bin", firmware));
        QVERIFY(srv()->putFile("TESK/FIRM_BKP/tesk_fram.bin", fram));
        QVERIFY(srv()->putFile("board_info.json", QJsonDocument(boardInfo()).toJson()));
        QStringList steps;
        QSignalSpy errors(fm(), &FileManager::commandError);
        auto next = connect(fm(), &FileManager::bootlogDownloadComplete, this, [&] {
            if (QFile::exists("board_info.json")) {
                steps << "apj";
                fm()->startAPJwrite();
            } else if (QFile::exists("tesk_fram.bin")) {
                steps << "board";
                fm()->droneInfoFilePath();
            } else {
                steps << "fram";
                fm()->framFilePath();
            }
        });
        QSignalSpy created(fm(), &FileManager::apjFileCreated);
        fm()->firmwareFilePath();
        QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, kWait);
        disconnect(next);
        QCOMPARE(steps, (QStringList {"fram", "board", "apj"}));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(readFile("main_firm.bin"), firmware);
        QCOMPARE(readFile("tesk_fram.bin"), fram);
    }

    // The way back: the FRAM image of a backup file extracted, sent to the
    // SD card, and the FRAM word; the vehicle's "FRAM write finished".
    void framBackToTheVehicle()
    {
        settle();
        const QByteArray fram = pattern(7000, 31);
        writePieces(pattern(5000, 30), fram, boardInfo());
        QVERIFY(fm()->startAPJwrite());
        QSignalSpy extracted(fm(), &FileManager::extfImageExtracted);
        QVERIFY(fm()->extractExtfImageFromApj(fm()->getBackupFirmwareFilePath()));
        QSignalSpy done(fm(), &FileManager::fileUploadingDone);
        fm()->sendFirmwareFRAMFiletoSD();
        QVERIFY(done.wait(kWait));
        QCOMPARE(srv()->fileBytes("TESK/FIRM_BKP/load_teskfram.bin"), fram);
        QSignalSpy finished(MySerialPort::getInstance(), &MySerialPort::framFinish);
        m_commander->clear();
        QVERIFY(fm()->writeFramOnVehicle());
        QVERIFY(finished.wait(kWait));
        QCOMPARE(actionWords(), (QList<uint16_t> {SimCommander::kWordFlashFram}));
        QCOMPARE(m_commander->framWritten(), fram);
    }

    // The backup carries its drone, its board and both images' hashes in
    // a record of its own, itself hashed; the loader still takes the file.
    void backupCarriesItsDrone()
    {
        const QByteArray firmware = pattern(4000, 51);
        const QByteArray fram = pattern(2000, 52);
        writePieces(firmware, fram, boardInfo());
        QVERIFY(fm()->startAPJwrite());
        const QByteArray text = readFile(fm()->getBackupFirmwareFilePath());
        const QJsonObject record = QJsonDocument::fromJson(text).object().value(BackupManifest::kKey).toObject();
        QCOMPARE(record.value("drone_id").toString(), QStringLiteral("OX-BACKUP_1"));
        QCOMPARE(record.value("board_id").toInt(), 140);
        QCOMPARE(record.value("board").toString(), QStringLiteral("CubeOrange"));
        QCOMPARE(record.value("image_sha256").toString().toLatin1(),
                 QCryptographicHash::hash(firmware, QCryptographicHash::Sha256).toHex());
        QCOMPARE(record.value("extf_image_sha256").toString().toLatin1(),
                 QCryptographicHash::hash(fram, QCryptographicHash::Sha256).toHex());
        QCOMPARE(record.value("manifest_sha256").toString().size(), 64);
        const BackupManifest::Reading reading = BackupManifest::read(text);
        QCOMPARE(int(reading.status), int(BackupManifest::Status::Valid));
        QCOMPARE(reading.fram, fram);
        QCOMPARE(fm()->getBackupDroneId(), QStringLiteral("OX-BACKUP_1"));
        FirmFileDecoder decoder;
        QVERIFY(decoder.load(fm()->getBackupFirmwareFilePath(), 140));
        QCOMPARE(readFile(decoder.imageFile()), firmware);
    }

    // A backup renamed after another drone is still its own drone's: the
    // name says nothing. Its FRAM goes to none but that drone.
    void renamedBackupKeepsItsDrone()
    {
        settle();
        writePieces(pattern(3000, 61), pattern(1500, 62), boardInfo());
        QVERIFY(fm()->startAPJwrite());
        const QString other = QDir::current().absoluteFilePath("OX-OTHER_2_01012026101500.apj");
        QFile::remove(other);
        QVERIFY(QFile::copy(fm()->getBackupFirmwareFilePath(), other));
        fm()->setBackupFirmFilePath(QUrl::fromLocalFile(other).toString());
        QCOMPARE(fm()->getBackupDroneId(), QStringLiteral("OX-BACKUP_1"));
        QCOMPARE(FileManager::backupDroneIdOf(other), QStringLiteral("OX-BACKUP_1"));
        MySerialPort::getInstance()->setDroneIdProperty(QStringLiteral("OX-OTHER_2"));
        QVERIFY(fm()->extractExtfImageFromApj(fm()->getBackupFirmwareFilePath()));
        QSignalSpy errors(fm(), &FileManager::commandError);
        QSignalSpy started(fm(), &FileManager::startFileUploading);
        QVERIFY(srv()->putFile("TESK/FIRM_BKP/load_teskfram.bin", "untouched"));
        fm()->sendFirmwareFRAMFiletoSD();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(),
                 LocalStrings::getInstance()->getLocalTextValue("framOtherDrone").arg("OX-BACKUP_1", "OX-OTHER_2"));
        QVERIFY(!fm()->writeFramOnVehicle());
        QCOMPARE(started.count(), 0);
        QCOMPARE(srv()->fileBytes("TESK/FIRM_BKP/load_teskfram.bin"), QByteArray("untouched"));
        QFile::remove(other);
    }

    // A backup whose record is missing, edited or no longer matches its
    // images gives no FRAM, in words; nothing of an earlier one is left.
    void framRefusedWithoutAValidRecord_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("why");
        QTest::newRow("no record") << "remove" << "carries no record of its drone";
        QTest::newRow("drone changed") << "drone" << "changed after the backup was made";
        QTest::newRow("board changed") << "board" << "changed after the backup was made";
        QTest::newRow("FRAM of another backup") << "fram" << "FRAM image is not the one";
        QTest::newRow("board of the file changed") << "fileboard" << "names board 140, the file board 9";
    }

    void framRefusedWithoutAValidRecord()
    {
        QFETCH(QString, edit);
        QFETCH(QString, why);
        writePieces(pattern(3000, 71), pattern(1500, 72), boardInfo());
        QVERIFY(fm()->startAPJwrite());
        QJsonObject apj = QJsonDocument::fromJson(readFile(fm()->getBackupFirmwareFilePath())).object();
        QJsonObject record = apj.value(BackupManifest::kKey).toObject();
        if (edit == "remove")
            apj.remove(BackupManifest::kKey);
        else if (edit == "drone")
            record.insert("drone_id", "OX-OTHER_2");
        else if (edit == "board")
            record.insert("board_id", 9);
        else if (edit == "fram")
            apj.insert("extf_image", QString::fromLatin1(qCompress(pattern(1500, 73), 9).mid(4).toBase64()));
        else if (edit == "fileboard")
            apj.insert("board_id", 9);
        if (edit == "drone" || edit == "board")
            apj.insert(BackupManifest::kKey, record);
        const QString edited = QDir::current().absoluteFilePath("edited.apj");
        QVERIFY(writeFile(edited, QJsonDocument(apj).toJson()));
        QVERIFY(writeFile(FileManager::kFramUploadName, "an earlier FRAM"));
        QSignalSpy extracted(fm(), &FileManager::extfImageExtracted);
        QVERIFY(!fm()->extractExtfImageFromApj(edited));
        QCOMPARE(extracted.count(), 0);
        QVERIFY2(fm()->getError().contains(why) && fm()->getError().contains("firmware only"),
                 qPrintable(fm()->getError()));
        QVERIFY(!QFile::exists(FileManager::kFramUploadName));
        QVERIFY(FileManager::backupDroneIdOf(edited).isEmpty());
        QFile::remove(edited);
    }

    // The steps by hand name the drone of the backup in hand: a newer
    // backup of another drone is that drone's, and the FRAM file made from
    // the older one is gone with it.
    void handStepsNameTheFileInHand()
    {
        MySerialPort::getInstance()->setDroneIdProperty(QStringLiteral("OX-DEMO-0001"));
        writePieces(pattern(3000, 81), pattern(1500, 82), boardInfo());
        QVERIFY(fm()->startAPJwrite());
        QVERIFY(fm()->extractExtfImageFromApj(fm()->getBackupFirmwareFilePath()));
        QCOMPARE(fm()->getBackupDroneId(), QStringLiteral("OX-DEMO-0001"));
        MySerialPort::getInstance()->setDroneIdProperty(QStringLiteral("SIM0002"));
        writePieces(pattern(3000, 83), pattern(1500, 84), boardInfo());
        QVERIFY(fm()->startAPJwrite());
        QCOMPARE(fm()->getBackupDroneId(), QStringLiteral("SIM0002"));
        QVERIFY(!QFile::exists(FileManager::kFramUploadName));
        QSignalSpy errors(fm(), &FileManager::commandError);
        fm()->sendFirmwareFRAMFiletoSD();
        QCOMPARE(errors.count(), 1);
    }

    // The backup word starts the vehicle's copy; the cancel word stops it
    // before "100".
    void backupWords()
    {
        settle();
        QTemporaryDir images;
        QVERIFY(writeFile(images.filePath("main_firm.bin"), pattern(900, 1)));
        QVERIFY(writeFile(images.filePath("tesk_fram.bin"), pattern(300, 2)));
        m_commander->setBackupImages(images.path());
        m_commander->setBackupStepMs(50);
        m_commander->clear();
        AdvanceSetting &advance = *AdvanceSetting::instance();
        QSignalSpy complete(MySerialPort::getInstance(), &MySerialPort::backupComplete);
        advance.sendFirmwareBackupRq();
        QVERIFY(complete.wait(kWait));
        QCOMPARE(srv()->fileBytes("TESK/FIRM_BKP/main_firm.bin"), pattern(900, 1));
        advance.sendFirmwareBackupRq();
        advance.cancelFirmwareBackupRq();
        QTRY_COMPARE_WITH_TIMEOUT(actionWords().size(), 3, kWait);
        QCOMPARE(actionWords(), (QList<uint16_t> {SimCommander::kWordBackup, SimCommander::kWordBackup,
                                                SimCommander::kWordCancelBackup}));
        QTest::qWait(300);
        QCOMPARE(complete.count(), 1);
    }

    // Pressed while the vehicle is being identified, the backup says so at
    // once and sends nothing; once it answered, a backup starts.
    void backupWhileIdentifying()
    {
        settle();
        MySerialPort *link = MySerialPort::getInstance();
        m_commander->clear();
        link->vehicle().followed(); // a doubt: asked who it is
        QVERIFY(link->vehicleIdentifying());
        QSignalSpy ended(AdvanceSetting::instance(), &AdvanceSetting::firmwareBackupEnded);
        AdvanceSetting::instance()->sendFirmwareBackupRq();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().at(1).toString(),
                 LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("backupVehicleIdentifying")));
        QTRY_VERIFY_WITH_TIMEOUT(!link->vehicleIdentifying(), kWait);
        // Only its questions of who the vehicle is reached the vehicle.
        QVERIFY(!m_commander->words().contains(SimCommander::kWordBackup));
    }

    // The FRAM image to "TESK/FIRM_BKP//load_teskfram.bin"; any file to
    // the root folder, from a path or a file: URL.
    void uploads()
    {
        settle();
        // The FRAM file as the station makes it, from a backup of this run.
        const QByteArray image = pattern(3000, 21);
        writePieces(pattern(1000, 20), image, boardInfo());
        QVERIFY(fm()->startAPJwrite());
        QVERIFY(fm()->extractExtfImageFromApj(fm()->getBackupFirmwareFilePath()));
        QSignalSpy done(fm(), &FileManager::fileUploadingDone);
        fm()->sendFirmwareFRAMFiletoSD();
        QVERIFY(done.wait(kWait));
        QCOMPARE(srv()->fileBytes("TESK/FIRM_BKP/load_teskfram.bin"), image);

        settle();
        const QByteArray terrain = pattern(1200, 22);
        QVERIFY(QDir().mkpath("terrain"));
        QVERIFY(writeFile("terrain/N48E011.DAT", terrain));
        fm()->uploadFile(QUrl::fromLocalFile(QDir::current().absoluteFilePath("terrain/N48E011.DAT")).toString());
        QVERIFY(done.wait(kWait));
        QCOMPARE(srv()->fileBytes("N48E011.DAT"), terrain);
    }

    // Before the vehicle is told to write its FRAM, the file on its SD card
    // is read back (size and CRC, through the file service) against the
    // backup record's FRAM image: only the whole file of this drone's
    // backup is flashed; a send cut part-way, another file, none, another
    // drone, or the link lost under the check end in words, nothing sent.
    // Both ways the steps are taken: the FRAM extracted in this run, and
    // the backup in hand when only Flash FRAM is pressed after a new
    // connection.
    void framProvenBeforeTheFlash_data()
    {
        QTest::addColumn<bool>("extracted");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("words");
        QVector<framcard::State> cards = framcard::states();
        // The whole file, with the drone or the link gone under the check.
        cards.append(framcard::State {"another drone connected", "framOtherDrone"});
        cards.append(framcard::State {"link lost under the check", "framProofLinkClosed"});
        for (const bool extracted : {true, false})
            for (const framcard::State &card : cards)
                QTest::addRow("%s, %s", extracted ? "extracted in this run" : "backup in hand", card.name)
                    << extracted << QString::fromLatin1(card.name) << QString::fromLatin1(card.refusal);
    }

    void framProvenBeforeTheFlash()
    {
        QFETCH(bool, extracted);
        QFETCH(QString, card);
        QFETCH(QString, words);
        MySerialPort *link = MySerialPort::getInstance();
        QVERIFY(reopenLink(QStringLiteral("OX-BACKUP_1")));
        settle();
        const QByteArray fram = pattern(32768, 81);
        writePieces(pattern(4000, 80), fram, boardInfo());
        QVERIFY(fm()->startAPJwrite());
        if (extracted)
            QVERIFY(fm()->extractExtfImageFromApj(fm()->getBackupFirmwareFilePath()));
        else
            fm()->setBackupFirmFilePath(fm()->getBackupFirmwareFilePath());
        // The drone and link rows find the whole file there.
        const bool cardRow = !card.startsWith(QLatin1String("another drone")) && !card.startsWith(QLatin1String("link lost"));
        QVERIFY(framcard::arrange(srv(), fram, cardRow ? card : QStringLiteral("whole")));
        if (card.startsWith(QLatin1String("another drone")))
            link->setDroneIdProperty(QStringLiteral("OX-OTHER_9"));
        m_commander->clear();
        m_commander->clearFramWritten();
        srv()->clearRequests();
        QSignalSpy proof(fm(), &FileManager::framProofEnded);
        QSignalSpy finished(link, &MySerialPort::framFinish);
        const bool started = fm()->writeFramOnVehicle();
        if (card.startsWith(QLatin1String("another drone"))) {
            // Refused before anything reaches the vehicle.
            QVERIFY(!started);
            QCOMPARE(fm()->getError(), LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("framOtherDrone"))
                                           .arg(QStringLiteral("OX-BACKUP_1"), QStringLiteral("OX-OTHER_9")));
            QCOMPARE(srv()->requestsOf(SimFtpServer::CalcFileCRC32).size(), 0);
        } else {
            QVERIFY(started);
            if (card.startsWith(QLatin1String("link lost")))
                link->closeSerialPort(0);
            QTRY_COMPARE_WITH_TIMEOUT(proof.count(), 1, kWait);
            QCOMPARE(proof.first().at(0).toBool(), words.isEmpty());
            if (!words.isEmpty()) {
                const QString said = proof.first().at(1).toString();
                QVERIFY2(said.startsWith(framcard::refusalOpening(words)), qPrintable(said));
                QCOMPARE(fm()->getError(), said);
            }
        }
        if (words.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, kWait);
            QCOMPARE(actionWords(), (QList<uint16_t> {SimCommander::kWordFlashFram}));
            QCOMPARE(m_commander->framWritten(), fram);
        } else {
            // Nothing asked of the vehicle: no flash word, no FRAM written.
            if (link->isSerialPortOpen())
                QVERIFY(dispatchtest::drain(m_sim, kWait));
            QCOMPARE(actionWords(), QList<uint16_t>());
            QCOMPARE(m_commander->framWritten(), QByteArray());
        }
        // The next case finds the link as the suite keeps it.
        QVERIFY(reopenLink());
        link->setDroneIdProperty(QStringLiteral("OX-BACKUP_1"));
    }

    // A link that closes under a piece's transfer ends it at once in words
    // that say so: not an acknowledgement's timeout later, and nothing after.
    void linkClosedUnderATransferIsSaid_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("words");
        QTest::newRow("the firmware piece") << false << "The link closed: main_firm.bin was not downloaded.";
        QTest::newRow("the FRAM image") << true << "The link closed: load_teskfram.bin was not uploaded.";
    }
    void linkClosedUnderATransferIsSaid()
    {
        QFETCH(bool, upload);
        QFETCH(QString, words);
        MySerialPort *link = MySerialPort::getInstance();
        QVERIFY(reopenLink());
        settle();
        QVERIFY(srv()->putFile("TESK/FIRM_BKP/main_firm.bin", pattern(20000, 41)));
        // The FRAM image as the station sends it: taken from a backup file
        // in this run.
        writePieces(pattern(5000, 42), pattern(3000, 43), boardInfo());
        QVERIFY(fm()->startAPJwrite());
        QVERIFY(fm()->extractExtfImageFromApj(fm()->getBackupFirmwareFilePath()));
        // The vehicle hears and answers nothing more: the transfer waits.
        srv()->setSilent(true);
        fm()->setAckTimeoutMs(50);
        QSignalSpy errors(fm(), &FileManager::commandError);
        if (upload)
            fm()->sendFirmwareFRAMFiletoSD();
        else
            fm()->firmwareFilePath();
        QVERIFY(fm()->operation() != FileManager::Idle);
        link->closeSerialPort(0);
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kWait);
        QCOMPARE(errors.first().first().toString(), words);
        QCOMPARE(fm()->operation(), int(FileManager::Idle));
        // Several acknowledgement waits later, no timeout follows it.
        QTest::qWait(400);
        QCOMPARE(errors.count(), 1);
        srv()->setSilent(false);
        fm()->setAckTimeoutMs(500);
        QSignalSpy done(link, &MySerialPort::paramDownloadSuccessfully);
        link->openSerialPort();
        QVERIFY(done.wait(kWait));
    }
};

QTEST_MAIN(TestFileBackup)
#include "tst_filebackup.moc"
