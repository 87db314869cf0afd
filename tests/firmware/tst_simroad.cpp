// The road of "scripts/run.sh --sim" with the peers as the programs it
// starts: the simulated board (skyhold-simbootloader) plugged in by hand and
// seen by the station through --sim-board's port listing; the demo cloud
// (skyhold-simcloud) pointing the station at itself, serving the demo drone's
// firmware signed with the run's key, which the simulated vehicle
// (skyhold-simvehicle --firmware-key) checks on "Verify Sign"; and the
// announced station build bringing the update offer, whose "Update Now"
// fetches the cloud's signed installer. The demo cloud writes only into its
// station folder and refuses arguments it cannot honour.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../cloud/CloudTestSupport.h"
#include "FirmBootloaderHlpr.h"
#include "FirmwareSigning.h"
#include "FirmwareUploader.h"
#include "GCSerialPortInfo.h"
#include "HandleMavlinkResponse.h"
#include "InstallerLauncher.h"
#include "LocalStrings.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "ServerApiConfig.h"
#include "SettingsHandler.h"
#include "SkyholdLogin.h"
#include "Wiring.h"

#include <openssl/pem.h>

namespace {
constexpr int kWait = 15000;
const QString kBuild = QStringLiteral(SKYHOLD_BINARY_DIR "/tests/support");

QByteArray privatePem(const signing::TestKey &key)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(n));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool listed(const QString &path)
{
    const QList<GCSerialPortInfo> ports = GCSerialPortInfo::listPorts();
    for (const GCSerialPortInfo &port : ports)
        if (port.systemLocation() == path && port.isFlashable())
            return true;
    return false;
}
} // namespace

class TestSimRoad : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_home;

    // Starts a program of the run and waits for the line beginning with `until`.
    static QString start(QProcess &process, const QString &program, const QStringList &args, const QString &until)
    {
        process.setProgram(program);
        process.setArguments(args);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        if (!process.waitForStarted(kWait))
            return {};
        QString line;
        (void)QTest::qWaitFor([&] {
            while (process.canReadLine()) {
                line = QString::fromLocal8Bit(process.readLine()).trimmed();
                if (line.startsWith(until))
                    return true;
            }
            return process.state() == QProcess::NotRunning;
        }, kWait);
        return line.startsWith(until) ? line : QString();
    }

    static void stop(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(kWait))
            process.kill();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
        installSubsystemHooks();
    }

    // Unplugged until plugged by hand; a bootloader the station opens; it
    // leaves when the firmware boots and comes back at the next plug, one
    // plug being enough although the station reboots the board twice (the
    // second time on the port it still holds after the board left).
    void boardIsPluggedByHand()
    {
        const QString link = QDir::current().absoluteFilePath(QStringLiteral("simboard"));
        QProcess board;
        QVERIFY(!start(board, kBuild + "/simbootloader/skyhold-simbootloader", {"--link", link}, "unplugged").isEmpty());
        GCSerialPortInfo::addSimulatedBoard(link);
        QVERIFY(!listed(link));

        for (int plug = 0; plug < 3; ++plug) {
            QVERIFY(writeFile(link + ".plug", {}));
            QTRY_VERIFY_WITH_TIMEOUT(listed(link), kWait);
            QVERIFY(!QFileInfo::exists(link + ".plug"));
            // The plug holds: the program looks every 100 ms, and nothing
            // booted since the plug may take it away again.
            QVERIFY2(!QTest::qWaitFor([&] { return !listed(link); }, 1000), "the plug was undone");
            FirmBootloaderHlpr bootloader;
            QVERIFY(bootloader.openPort(link));
            quint32 rev = 0, boardId = 0, flashSize = 0;
            QVERIFY2(bootloader.readBoardInfo(rev, boardId, flashSize), qPrintable(bootloader.errorString()));
            QCOMPARE(boardId, 9u);
            QCOMPARE(flashSize, 256u * 1024u);
            QVERIFY(bootloader.rebootBoard());
            QTRY_VERIFY_WITH_TIMEOUT(!listed(link), kWait);
            bootloader.rebootBoard();
            bootloader.closePort();
        }
        stop(board);
        QVERIFY(!QFileInfo::exists(link));
        GCSerialPortInfo::setPortSource({});
    }

    // The demo cloud ends at once, naming the argument it cannot honour,
    // rather than listening somewhere the operator did not ask for; and it
    // leaves its working folder as it was.
    void cloudRefusesArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("port not a number") << QStringList{"--port", "abc"} << "--port";
        QTest::newRow("port out of range") << QStringList{"--port", "99999"} << "--port";
        QTest::newRow("negative port") << QStringList{"--port", "-1"} << "--port";
        QTest::newRow("vehicle without station") << QStringList{"--vehicle-tcp", "5760"} << "--station-folder";
        QTest::newRow("vehicle port out of range")
            << QStringList{"--station-folder", "station", "--vehicle-tcp", "70000"} << "--vehicle-tcp";
    }
    void cloudRefusesArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        QTemporaryDir startFolder;
        QVERIFY(startFolder.isValid());
        QProcess cloud;
        cloud.setWorkingDirectory(startFolder.path());
        cloud.start(kBuild + "/simcloud/skyhold-simcloud", args);
        QVERIFY(cloud.waitForFinished(kWait));
        QCOMPARE(cloud.exitStatus(), QProcess::NormalExit);
        QVERIFY(cloud.exitCode() != 0);
        const QString said = QString::fromLocal8Bit(cloud.readAllStandardError());
        QVERIFY2(said.contains(named), qPrintable(said));
        QCOMPARE(QDir(startFolder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // Only the station folder gets settings, and they name the running build,
    // so that the station there keeps them.
    void cloudWritesOnlyIntoStationFolder()
    {
        for (const bool withStation : {false, true}) {
            QTemporaryDir startFolder;
            QTemporaryDir stationFolder;
            QVERIFY(startFolder.isValid() && stationFolder.isValid());
            QStringList args{"--port", "0"};
            if (withStation)
                args << "--station-folder" << stationFolder.path();
            QProcess cloud;
            cloud.setWorkingDirectory(startFolder.path());
            QVERIFY(!start(cloud, kBuild + "/simcloud/skyhold-simcloud", args, "Demo account").isEmpty());
            stop(cloud);
            QCOMPARE(QDir(startFolder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
            if (!withStation)
                continue;
            QFile written(QDir(stationFolder.path()).filePath(SettingsHandler::settingsFileName()));
            QVERIFY(written.open(QIODevice::ReadOnly));
            const QJsonArray settings = QJsonDocument::fromJson(written.readAll()).array();
            QCOMPARE(settings.at(SettingsHandler::VersionNumberElement).toObject().value("versionNumber").toString(),
                     LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("versionNo")));
            bool named = false;
            for (const QJsonValue &v : settings)
                named = named || v.toObject().value(QString::fromLatin1(ServerApiConfig::kHostKey)) == "127.0.0.1";
            QVERIFY(named);
        }
    }

    // Sign-in, the demo drone's signed firmware, "Verify Sign" to the
    // vehicle program, the update offer and the installer's signed download.
    void cloudFirmwareAndInstaller()
    {
        signing::TestKey key;
        QVERIFY(key.make());
        const QString keyPath = QDir::current().absoluteFilePath(QStringLiteral("firmware-key.pem"));
        QVERIFY(writeFile(keyPath, privatePem(key)));
        QVERIFY(writeFile(keyPath + ".pub", key.publicPem()));

        QProcess vehicle;
        const QStringList tcp = start(vehicle, kBuild + "/simvehicle/skyhold-simvehicle",
                                      {"--tcp", "0", "--firmware-key", keyPath + ".pub", "--mask",
                                       QString::number(linktest::wantedMask()), "--offset",
                                       QString::number(linktest::wantedOffset())},
                                      "tcp ")
                                    .split(QLatin1Char(' '));
        QCOMPARE(tcp.size(), 3);
        QProcess cloud;
        QVERIFY(!start(cloud, kBuild + "/simcloud/skyhold-simcloud",
                       {"--port", "0", "--station-folder", QDir::currentPath(), "--firmware-signing-key", keyPath,
                        "--announce-build", "999.0.0"},
                       "Demo account")
                     .isEmpty());
        ServerApiConfig::instance()->resetFromSettings();

        SkyholdLogin *login = SkyholdLogin::instance();
        QSignalSpy signedIn(login, &SkyholdLogin::loginSuccessSignal);
        login->getMarovineUserLogin(QStringLiteral("pilot@skyhold.example"), QStringLiteral("skyhold-demo"));
        QVERIFY(signedIn.wait(kWait));

        FirmwareUploader *up = FirmwareUploader::instance();
        QStringList statuses;
        connect(up, &FirmwareUploader::firmwareDownloadStatus, this, [&](const QString &s) { statuses << s; });
        QSignalSpy listChanged(up, &FirmwareUploader::availableUASListChanged);
        up->getUASList();
        QTRY_VERIFY_WITH_TIMEOUT(up->availableUASList().size() == 1, kWait);
        up->getUASFirmwareInfo(0);
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains("FirmwareDownloadFinished") || statuses.contains("FirmwareFileNotFound")
                                     || statuses.contains("FailedToFetchFirmwareInfo"),
                                 kWait);
        QCOMPARE(statuses.last(), QStringLiteral("FirmwareDownloadFinished"));
        QFile firmware(FirmwareUploader::firmwareDownloadPath());
        QVERIFY(firmware.open(QIODevice::ReadOnly));
        QVERIFY(FirmwareUploader::splitSignature(firmware.readAll()).found);

        // "Verify Sign" once the board is back in normal mode.
        MySerialPort *link = MySerialPort::getInstance();
        link->setInterFace(MySerialPort::TcpKind);
        link->setHostAddr(QStringLiteral("127.0.0.1"));
        link->setHostPort(tcp.at(2).toInt());
        QSignalSpy downloaded(link, &MySerialPort::paramDownloadSuccessfully);
        link->openSerialPort();
        QVERIFY(downloaded.wait(kWait));
        QSignalSpy verdicts(HandleMavlinkResponse::getInstance(), &HandleMavlinkResponse::firmwareUpgradeMsg);
        up->testFirmwareUploader();
        QTRY_VERIFY_WITH_TIMEOUT(!verdicts.isEmpty(), kWait);
        QCOMPARE(verdicts.first().first().toString(), QStringLiteral("Firmware signature: verify success"));
        link->closeSerialPort(0);

        // The announced build: the offer, then "Update Now".
        QSignalSpy offer(login, &SkyholdLogin::softwareUpdateReady);
        up->getSoftwareVersions(0);
        QVERIFY(offer.wait(kWait));
        QCOMPARE(up->getVersionName(), QStringLiteral("999.0.0"));
        InstallerLauncher *installer = InstallerLauncher::instance();
        QSignalSpy completed(installer, &InstallerLauncher::downloadCompleted);
        QSignalSpy failed(installer, &InstallerLauncher::processError);
        installer->startUpdateWorkflow();
        QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty() || !failed.isEmpty(), kWait);
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
        QVERIFY(QFileInfo::exists(InstallerLauncher::targetPath()));
        QVERIFY(InstallerLauncher::targetPath().startsWith(m_home.path()));

        stop(cloud);
        stop(vehicle);
    }
};

QTEST_MAIN(TestSimRoad)
#include "tst_simroad.moc"
