#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "CloudHooks.h"
#include "LinkHooks.h"
#include "LocalStrings.h"
#include "SettingsHandler.h"
#include "SkyholdLogs.h"
#include "Wiring.h"

// Starts the station itself in a fresh working folder and looks at what it
// leaves there; and the composition root installs every hook of the lower
// libraries.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartCreatesFilesAndEndsCleanly();
    void otherBuildNumberWritesDefaultsAndKeepsOldFile();
    void sameBuildNumberLeavesFilesUntouched();
    void handWrittenFileKeepsEveryKey();
    void unusableSettingsStoreKeptAside_data();
    void unusableSettingsStoreKeptAside();
    void settingsThatAreNoFilesRefused_data();
    void settingsThatAreNoFilesRefused();
    void everyHookInstalled();
    void startWithoutSessionBusAsksNoLauncher();
    void silentSessionBusHoldsNoWindow();
    void answeringSessionBusIsUsed();
    void leftoverTemporaryFilesRemovedAtStart();

private:
    bool startStation();
    void stopStation();
    QString path(const QString &name) const { return m_dir->filePath(name); }
    static QByteArray readAll(const QString &fileName);
    static void writeFile(const QString &fileName, const QByteArray &bytes);
    static QByteArray settingsWithBuild(const QString &build);

    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<QProcess> m_station;
    QByteArray m_output;
    // Where the station keeps its Qt settings store; empty: the user's own.
    QString m_configHome;
    // Set in the station's environment (an empty value: removed).
    QList<QPair<QString, QString>> m_env;
};

void TestStartup::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_output.clear();
    m_configHome.clear();
    m_env.clear();
}

void TestStartup::cleanup()
{
    if (m_station && m_station->state() != QProcess::NotRunning) {
        m_station->kill();
        m_station->waitForFinished();
    }
    m_station.reset();
}

bool TestStartup::startStation()
{
    // A second start in one case waits for its own readiness line.
    m_output.clear();
    m_station.reset(new QProcess);
    m_station->setProgram(QStringLiteral(SKYHOLD_BINARY_DIR "/SkyholdConfig"));
    m_station->setWorkingDirectory(m_dir->path());
    m_station->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The station enables its own debug lines; the readiness line is one.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (!m_configHome.isEmpty())
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome);
    for (const auto &setting : qAsConst(m_env)) {
        if (setting.second.isEmpty())
            env.remove(setting.first);
        else
            env.insert(setting.first, setting.second);
    }
    m_station->setProcessEnvironment(env);
    connect(m_station.data(), &QProcess::readyRead, this,
            [this] { m_output += m_station->readAll(); });
    m_station->start();
    if (!m_station->waitForStarted())
        return false;
    // Bounded only so that a hung station fails the case instead of the run.
    const bool ended = QTest::qWaitFor([this] {
        return m_output.contains("Root window shown") || m_station->state() == QProcess::NotRunning;
    }, 120000);
    return ended && m_output.contains("Root window shown");
}

void TestStartup::stopStation()
{
    m_station->terminate();
    QVERIFY(m_station->waitForFinished(60000));
    m_output += m_station->readAll();
    QVERIFY2(m_station->exitStatus() == QProcess::NormalExit, m_output.right(3000).constData());
    QCOMPARE(m_station->exitCode(), 0);
}

QByteArray TestStartup::readAll(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TestStartup::writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray TestStartup::settingsWithBuild(const QString &build)
{
    QJsonObject units;
    units.insert(QStringLiteral("Distance"), QStringLiteral("Feet"));
    units.insert(QStringLiteral("Area"), QStringLiteral("Square Meters"));
    units.insert(QStringLiteral("Speed"), QStringLiteral("Feet/Seconds"));
    units.insert(QStringLiteral("Temperature"), QStringLiteral("Celsius"));
    const QJsonArray array{
        QJsonObject{{QStringLiteral("generalSettings"), units}},
        QJsonObject{{QStringLiteral("themeValue"), 0}},
        QJsonObject{{QStringLiteral("defaultTeam"), QStringLiteral("blue")}},
        QJsonObject{{QStringLiteral("disconnectTime"), 30}},
        QJsonObject{{QStringLiteral("initialSetupFlag"), 1}},
        QJsonObject{{QStringLiteral("versionNumber"), build}},
        QJsonObject{{QStringLiteral("droneId"), QStringLiteral("SKY_0042")}},
    };
    return QJsonDocument(array).toJson();
}

void TestStartup::firstStartCreatesFilesAndEndsCleanly()
{
    QVERIFY2(startStation(), m_output.constData());

    QVERIFY(QFileInfo(path(SettingsHandler::settingsFileName())).isFile());
    QVERIFY(QFileInfo(path(SkyholdLogs::logFileName())).isFile());
    QVERIFY(QFileInfo(path(QStringLiteral("SkyholdWorkspace"))).isDir());

    const QJsonArray settings = QJsonDocument::fromJson(readAll(path(SettingsHandler::settingsFileName()))).array();
    QCOMPARE(settings.at(5).toObject().value(QStringLiteral("versionNumber")).toString(),
             LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("versionNo")));
    // Nothing to keep on a first start.
    QVERIFY(!QFile::exists(path(SettingsHandler::upgradeBackupFileName())));

    stopStation();
}

void TestStartup::otherBuildNumberWritesDefaultsAndKeepsOldFile()
{
    const QByteArray oldSettings = settingsWithBuild(QStringLiteral("1999"));
    writeFile(path(SettingsHandler::settingsFileName()), oldSettings);

    QVERIFY2(startStation(), m_output.constData());
    stopStation();

    const QJsonArray settings = QJsonDocument::fromJson(readAll(path(SettingsHandler::settingsFileName()))).array();
    QCOMPARE(settings.size(), 6);
    QCOMPARE(settings.at(5).toObject().value(QStringLiteral("versionNumber")).toString(),
             LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("versionNo")));
    QCOMPARE(settings.at(1).toObject().value(QStringLiteral("themeValue")).toInt(), 1);
    QCOMPARE(readAll(path(SettingsHandler::upgradeBackupFileName())), oldSettings);
}

void TestStartup::sameBuildNumberLeavesFilesUntouched()
{
    const QByteArray settings =
        settingsWithBuild(LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("versionNo")));
    const QByteArray log("\n2024-03-05 14:02:11 Serial Port Status Disconnected");
    writeFile(path(SettingsHandler::settingsFileName()), settings);
    writeFile(path(SkyholdLogs::logFileName()), log);

    QVERIFY2(startStation(), m_output.constData());
    stopStation();

    QCOMPARE(readAll(path(SettingsHandler::settingsFileName())), settings);
    QCOMPARE(readAll(path(SkyholdLogs::logFileName())), log);
    QVERIFY(!QFile::exists(path(SettingsHandler::upgradeBackupFileName())));
}

// A file without a build number is the operator's (the README asks for keys
// written by hand): the station adds its elements and loses none of theirs.
void TestStartup::handWrittenFileKeepsEveryKey()
{
    const QJsonArray handWritten{
        QJsonObject{{QStringLiteral("cloudHost"), QStringLiteral("127.0.0.1")}},
        QJsonObject{{QStringLiteral("cloudPort"), 5443}},
        QJsonObject{{QStringLiteral("themeValue"), 0}},
        QJsonObject{{QStringLiteral("generalSettings"), QJsonObject{{QStringLiteral("Distance"), QStringLiteral("Feet")}}}},
        QJsonObject{{QStringLiteral("linkByteMask"), 90}},
    };
    writeFile(path(SettingsHandler::settingsFileName()), QJsonDocument(handWritten).toJson());

    QVERIFY2(startStation(), m_output.constData());
    stopStation();

    const QJsonArray settings = QJsonDocument::fromJson(readAll(path(SettingsHandler::settingsFileName()))).array();
    QCOMPARE(settings.at(SettingsHandler::VersionNumberElement).toObject().value(QStringLiteral("versionNumber")).toString(),
             LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("versionNo")));
    // Fixed keys the operator wrote stay at their places with their values...
    QCOMPARE(settings.at(SettingsHandler::ThemeValueElement).toObject().value(QStringLiteral("themeValue")).toInt(-1), 0);
    const QJsonObject units =
        settings.at(SettingsHandler::GeneralSettingsElement).toObject().value(QStringLiteral("generalSettings")).toObject();
    QCOMPARE(units.value(QStringLiteral("Distance")).toString(), QStringLiteral("Feet"));
    QCOMPARE(units.value(QStringLiteral("Speed")).toString(), QStringLiteral("Meters/Seconds"));
    QCOMPARE(settings.at(SettingsHandler::DisconnectTimeElement).toObject().value(QStringLiteral("disconnectTime")).toInt(),
             SettingsHandler::kDefaultDisconnectTimeS);
    // ...and every other key follows them, in the operator's order.
    QCOMPARE(settings.size(), 9);
    QCOMPARE(settings.at(6).toObject(), handWritten.at(0).toObject());
    QCOMPARE(settings.at(7).toObject(), handWritten.at(1).toObject());
    QCOMPARE(settings.at(8).toObject(), handWritten.at(4).toObject());
    QVERIFY(!QFile::exists(path(SettingsHandler::upgradeBackupFileName())));

    // The next start finds a file of its own build and leaves it as it is.
    const QByteArray completed = readAll(path(SettingsHandler::settingsFileName()));
    QVERIFY2(startStation(), m_output.constData());
    stopStation();
    QCOMPARE(readAll(path(SettingsHandler::settingsFileName())), completed);
}

// The Qt settings store holds the link settings: one the station cannot use
// (binary bytes, a file cut in the middle of a key, a folder in its place) is
// kept aside as it was, said once, and the station starts with a new one,
// rather than being read in part and written over.
void TestStartup::unusableSettingsStoreKeptAside_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("binary bytes") << "binary";
    QTest::newRow("cut in a key") << "cut";
    // The saved TCP link cut inside its port: read in part it would become
    // a port of three digits, or the serial defaults.
    QTest::newRow("cut in a value") << "cut value";
    QTest::newRow("folder in its place") << "folder";
}

void TestStartup::unusableSettingsStoreKeptAside()
{
    QFETCH(QString, shape);
    m_configHome = path(QStringLiteral("config"));
    const QString folder = m_configHome + QStringLiteral("/tesk");
    const QString store = folder + QStringLiteral("/SkyholdConfig.conf");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray whole("[CommLinkSettings]\nbaudRate=57600\nhostAddress=127.0.0.1\nhostPort=14600\n"
                           "interface=1\nname=ttyUSB3\n");
    QByteArray before;
    if (shape == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(store + QStringLiteral("/inside")));
    } else {
        before = shape == QLatin1String("binary")      ? whole + QByteArray("\x00\x01\xfe[\x02\n\x7f\x00", 8).repeated(40)
                 : shape == QLatin1String("cut value") ? whole.left(whole.indexOf("hostPort=") + 12)
                                                       : whole + QByteArray("hostTimeo");
        writeFile(store, before);
    }

    QVERIFY2(startStation(), m_output.constData());
    stopStation();

    const QStringList kept = QDir(folder).entryList({QStringLiteral("SkyholdConfig.conf.unreadable-*")},
                                                    QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(kept.size(), 1);
    const QString keptPath = folder + QLatin1Char('/') + kept.first();
    if (shape == QLatin1String("folder"))
        QVERIFY(QFileInfo::exists(keptPath + QStringLiteral("/inside")));
    else
        QCOMPARE(readAll(keptPath), before);
    QVERIFY(!QFileInfo(store).isDir());
    const QList<QByteArray> said = m_output.split('\n');
    int mentions = 0;
    for (const QByteArray &line : said)
        mentions += line.contains("SkyholdConfig.conf") ? 1 : 0;
    QCOMPARE(mentions, 1);
    QVERIFY2(m_output.contains(keptPath.toUtf8()), m_output.right(3000).constData());
}

// A FIFO in the place of a settings file would hold the start on its first
// read, with nothing said: the station judges each from its status, says
// which, and does not start (1); the FIFO stays where it was, unread.
void TestStartup::settingsThatAreNoFilesRefused_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("generalSettings.json") << "generalSettings.json";
    QTest::newRow("SkyholdConfig.conf") << "config/tesk/SkyholdConfig.conf";
    QTest::newRow("two-factor store") << "config/Skyhold/KwelConfig.conf";
    QTest::newRow("battery list store") << "config/MyCompany/MyApp.conf";
}

void TestStartup::settingsThatAreNoFilesRefused()
{
    QFETCH(QString, where);
    m_configHome = path(QStringLiteral("config"));
    const QString fifo = path(where);
    QVERIFY(QDir().mkpath(QFileInfo(fifo).absolutePath()));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(!startStation());
    // Bounded only so that a hung station fails the case instead of the run.
    QVERIFY2(m_station->state() == QProcess::NotRunning || m_station->waitForFinished(60000),
             m_output.right(3000).constData());
    m_output += m_station->readAll();
    QCOMPARE(m_station->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_station->exitCode(), 1);
    QVERIFY2(m_output.contains(QFileInfo(fifo).absoluteFilePath().toUtf8() + " is not a regular file but a FIFO"),
             m_output.right(3000).constData());
    QVERIFY(!m_output.contains("Root window shown"));
    struct stat info = {};
    QVERIFY(::stat(QFile::encodeName(fifo).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
}

// A hook nobody installed is skipped without a word: the composition root
// must install every one the lower libraries declare.
void TestStartup::everyHookInstalled()
{
    installSubsystemHooks();
    QCOMPARE(LinkHooks::instance().missing(), QStringList());
    QCOMPARE(CloudHooks::instance().missing(), QStringList());
}

// No session bus address and a D-Bus launcher on PATH that never answers:
// the station never starts it (D-Bus would wait for it without a bound
// before the window is drawn), says that no keyring is available, and its
// window comes.
void TestStartup::startWithoutSessionBusAsksNoLauncher()
{
    m_configHome = path(QStringLiteral("config"));
    const QString bin = path(QStringLiteral("bin"));
    const QString marker = path(QStringLiteral("launcher-ran"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(path(QStringLiteral("run"))));
    writeFile(bin + QStringLiteral("/dbus-launch"),
              QStringLiteral("#!/bin/sh\ntouch '%1'\nexec sleep 3600\n").arg(marker).toUtf8());
    QFile::setPermissions(bin + QStringLiteral("/dbus-launch"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_env = {{QStringLiteral("PATH"), bin + QLatin1Char(':') + qEnvironmentVariable("PATH")},
             {QStringLiteral("DISPLAY"), QStringLiteral(":97")},
             {QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run"))},
             {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString()}};
    QVERIFY2(startStation(), m_output.right(3000).constData());
    stopStation();
    QVERIFY2(!QFile::exists(marker), m_output.right(3000).constData());
    // The login page read the keyring while the window was built: said.
    QVERIFY2(m_output.contains("No system keyring is available"), m_output.right(3000).constData());
}

// A session bus that accepts and never answers (as a hung desktop's does):
// the station asks it within its bound, leaves it off for the run and says
// so, and its window comes within 15 s; the keyring, read while the window
// is built, says why it has nothing.
void TestStartup::silentSessionBusHoldsNoWindow()
{
    m_configHome = path(QStringLiteral("config"));
    QLocalServer bus;
    QVERIFY(bus.listen(path(QStringLiteral("silent-bus"))));
    // Connections taken and held, never answered.
    QList<QLocalSocket *> held;
    connect(&bus, &QLocalServer::newConnection, this, [&] {
        while (QLocalSocket *peer = bus.nextPendingConnection())
            held.append(peer);
    });
    m_env = {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus.fullServerName()}};
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(startStation(), m_output.right(3000).constData());
    const qint64 shownAfterMs = clock.elapsed();
    stopStation();
    QVERIFY2(shownAfterMs < 15000, qPrintable(QString::number(shownAfterMs)));
    QVERIFY(!held.isEmpty());
    QVERIFY2(m_output.contains("The desktop session bus (unix:path=" + bus.fullServerName().toUtf8()
                               + ") did not answer within 3 s"),
             m_output.right(3000).constData());
    QVERIFY2(m_output.contains("the desktop session bus did not answer at the start"), m_output.right(3000).constData());
    qDeleteAll(held);
}

// A session bus that answers (a dbus-daemon of the case's own) is used as
// it is: nothing is left off and nothing said about it.
void TestStartup::answeringSessionBusIsUsed()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("no dbus-daemon on this machine");
    m_configHome = path(QStringLiteral("config"));
    const QString address = QStringLiteral("unix:path=") + path(QStringLiteral("bus"));
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                       QStringLiteral("--address=") + address});
    QVERIFY(bus.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine() || bus.state() == QProcess::NotRunning, 30000);
    QVERIFY2(bus.state() == QProcess::Running, bus.readAllStandardError().constData());
    m_env = {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address}};
    QVERIFY2(startStation(), m_output.right(3000).constData());
    stopStation();
    bus.terminate();
    QVERIFY(bus.waitForFinished(10000));
    QVERIFY2(!m_output.contains("did not answer"), m_output.right(3000).constData());
    QVERIFY2(!m_output.contains("left off"), m_output.right(3000).constData());
}

// Temporary files of writes an earlier run was stopped in are removed at
// the next start, each said; a fresh one (a write of another program now)
// and every file without the station's mark stay, operator's copies whose
// six-letter suffix looks like a temporary's included.
void TestStartup::leftoverTemporaryFilesRemovedAtStart()
{
    m_configHome = path(QStringLiteral("config"));
    const QString left = path(QStringLiteral("SkyholdLoginData.json.Q1w2E3.skyhold-part"));
    const QString fresh = path(QStringLiteral("SkyholdLoginData.json.R4t5Y6.skyhold-part"));
    const QStringList operators {path(QStringLiteral("SkyholdLoginData.json.backup")),
                                 path(QStringLiteral("SkyholdLoginData.json.PILOT1")),
                                 path(QStringLiteral("SkyholdLoginData.json.Q1w2E3")),
                                 path(QStringLiteral("generalSettings.json.Backup")),
                                 path(QStringLiteral("generalSettings.json.copy01"))};
    for (const QString &file : QStringList {left, fresh} + operators)
        writeFile(file, "[{\"LoginData\": {\"Ty");
    for (const QString &file : QStringList {left} + operators) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QVERIFY2(startStation(), m_output.right(3000).constData());
    stopStation();
    QVERIFY(!QFile::exists(left));
    QVERIFY(QFile::exists(fresh));
    for (const QString &file : operators)
        QVERIFY2(QFile::exists(file), qPrintable(file));
    QVERIFY2(m_output.contains("SkyholdLoginData.json.Q1w2E3.skyhold-part"), m_output.right(3000).constData());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
