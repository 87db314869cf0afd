// Every store of the station killed before each step of keeping it aside,
// two programs (two stations, two tile users, two OS users) opening one
// store at once, and two writers of one shared settings file: real child
// processes of this suite, held at a step by the store's step seam, on real
// files in a temporary folder. And every kept copy beside an earlier one.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "AllSensorListModel.h"
#include "AltitudeSetup.h"
#include "DroneParamMonitor.h"
#include "GCSLogs.h"
#include "MySerialPort.h"
#include "PumpSettingsStore.h"
#include "FlightNotifications.h"
#include "GCSLogs.h"
#include "MySerialPort.h"
#include "RPASearchModel.h"
#include "ReaderThread.h"
#include "SerialPortSettings.h"
#include "SettingsHandler.h"
#include "SettingsStoreFile.h"
#include "SkyholdLogin.h"
#include "SqlCipherDriver.h"
#include "StoreFile.h"
#include "StoreFiles.h"
#include "TileDatabase.h"
#include "databaseoperations.h"

namespace {

// A SQLite store as the station opens it: its file in the working folder,
// the table its rows go to and the column that carries a row's tag.
struct Kind
{
    QString name;
    QString file;
    QString table;
    QString tagColumn;
    bool wal;
    bool key;
};

const QByteArray kKey = "correct horse battery staple";

QList<Kind> sqliteKinds()
{
    const QString notifications = QString::fromLatin1(databaseoperations::kFileName);
    return {
        {QStringLiteral("notification"), notifications, QStringLiteral("FlightLogs"), QStringLiteral("flightTextLogs"),
         true, false},
        {QStringLiteral("encrypted notification"), notifications, QStringLiteral("FlightLogs"),
         QStringLiteral("flightTextLogs"), true, true},
        {QStringLiteral("serial settings"), SerialPortSettings::fileName(), QStringLiteral("Settings"),
         QStringLiteral("COM_Port"), false, false},
        {QStringLiteral("mission altitude"), QStringLiteral("readKwel.db"), QStringLiteral("MissionAltitude"),
         QStringLiteral("MissionALT"), false, false},
        {QStringLiteral("tiles"), core::TileDatabase::FileName(), QStringLiteral("Tiles"), QStringLiteral("Y"), false,
         false},
        {QStringLiteral("telemetry"), ReaderThread::databaseFileName(), QStringLiteral("Parameters"),
         QStringLiteral("PARAM_ID"), false, false},
    };
}

Kind kindNamed(const QString &name)
{
    for (const Kind &kind : sqliteKinds())
        if (kind.name == name)
            return kind;
    return {};
}

// A tag as the store keeps it: the altitude and tile stores hold numbers.
QString tagValue(const Kind &kind, const QString &tag, int row)
{
    if (kind.name == QLatin1String("mission altitude") || kind.name == QLatin1String("tiles"))
        return QString::number((tag == QLatin1String("B") ? 2000 : tag == QLatin1String("A") ? 1000 : 0) + row);
    return QStringLiteral("%1 row %2").arg(tag).arg(row);
}

// Writes rows through the store's own opener; the number stored.
int writeRows(const Kind &kind, int rows, const QString &tag)
{
    int stored = 0;
    if (kind.table == QLatin1String("FlightLogs")) {
        databaseoperations::instance()->openDatabase();
        for (int i = 0; i < rows; ++i)
            FlightNotifications::instance()->addFlightLogs(QStringLiteral("d1"), QStringLiteral("One"),
                                                           QStringLiteral("Warnings"), QString(),
                                                           tagValue(kind, tag, i));
        if (databaseoperations::instance()->isOpen()) {
            QSqlQuery q(databaseoperations::instance()->database());
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM FlightLogs WHERE flightTextLogs LIKE '%1 row %'").arg(tag))
                && q.next())
                stored = q.value(0).toInt();
        }
        return stored;
    }
    if (kind.name == QLatin1String("tiles")) {
        core::TileDatabase tiles;
        tiles.SetFolder(QDir::currentPath() + QLatin1Char('/'));
        for (int i = 0; i < rows; ++i)
            stored += tiles.StoreImage("tile bytes", 1, core::Point(7, tagValue(kind, tag, i).toInt()), 12) ? 1 : 0;
        return stored;
    }
    auto insert = [&](const QString &connection) {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (!db.isOpen())
            return;
        QSqlQuery q(db);
        for (int i = 0; i < rows; ++i) {
            q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(kind.table, kind.tagColumn));
            q.addBindValue(tagValue(kind, tag, i));
            stored += q.exec() ? 1 : 0;
        }
    };
    if (kind.name == QLatin1String("serial settings")) {
        SerialPortSettings settings;
        insert(SerialPortSettings::connectionName());
    } else if (kind.name == QLatin1String("telemetry")) {
        // The station only reads this store: the rows' writer makes the table.
        ReaderThread reader;
        QSqlQuery(QSqlDatabase::database(ReaderThread::connectionName(), false))
            .exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Parameters (PARAM_ID varchar(50), PARAM_INDEX INTEGER, "
                                 "PARAM_VALUE Float, PARAM_COUNT INTEGER, PARAM_TYPE INTEGER, Timestamp DATETIME NOT "
                                 "NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')))"));
        insert(ReaderThread::connectionName());
    } else {
        AltitudeSetup altitude;
        if (altitude.connectToDatabase())
            insert(AltitudeSetup::connectionName());
    }
    return stored;
}

// One action logged for the drone "d1" by the station's action log (its
// folder DroneLogs in the working folder), as a session of that drone.
void logDroneAction()
{
    MySerialPort::getInstance()->setDroneIdProperty(QStringLiteral("d1"));
    GCSLogs::instance()->logAction(QStringLiteral("Land speed updated"));
}

// A child: "--child KIND HOLD ROWS TAG [--other-user]". Holds at the step
// HOLD (saying "at HOLD" and reading a line: the parent kills it or says go),
// writes ROWS rows tagged TAG through the store's opener and says "stored N";
// TAG "fill" then waits to be killed, as a session that never closed.
int runChild(int argc, char *argv[])
{
    if (argc > 6 && std::strcmp(argv[6], "--other-user") == 0 && ::geteuid() == 0
        && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        std::puts("cannot become an ordinary user");
        return 3;
    }
    QCoreApplication app(argc, argv);
    SqlCipherDriver::registerDriver();
    const Kind kind = kindNamed(QString::fromLocal8Bit(argv[2]));
    const QString hold = QString::fromLocal8Bit(argv[3]);
    const int rows = QByteArray(argv[4]).toInt();
    const QString tag = QString::fromLocal8Bit(argv[5]);
    // Once: a store that is opened again (each notification tries) would
    // otherwise stop at the step again.
    static bool held = false;
    storefile::setStepHook([hold](const QString &step, const QString &) {
        if (step != hold || held)
            return;
        held = true;
        std::printf("at %s\n", qPrintable(step));
        std::fflush(stdout);
        char line[16] = {};
        if (!std::fgets(line, sizeof line, stdin))
            std::_Exit(4);
    });
    int stored = 0;
    if (kind.name.isEmpty()) {
        // The one-file stores: the settings file and the cloud's action logs;
        // and the writers of the shared settings files, each setting TAG.
        const QString store = QString::fromLocal8Bit(argv[2]);
        if (store == QLatin1String("SkyholdConfig.conf"))
            storefile::keepAsideIfUnusableSettings(store);
        else if (store == QLatin1String("settings store write"))
            storefile::changeSettings(QDir::current().absoluteFilePath(QStringLiteral("SkyholdConfig.conf")),
                                      [&tag](QSettings &settings) { settings.setValue(tag, 1); });
        else if (store == SettingsHandler::settingsFileName() || store == QLatin1String("settings keyed"))
            SettingsHandler::getInstance()->writeKeyedValue(tag, 1);
        else if (store == QLatin1String("settings fixed"))
            SettingsHandler::writeFixedValue(SettingsHandler::DisconnectTimeElement, QStringLiteral("disconnectTime"), 42);
        else if (store == QLatin1String("settings wizard"))
            SettingsHandler::getInstance()->saveWizardState(3, {1, 2}, true, true);
        else if (store == QLatin1String("drone action log"))
            logDroneAction();
        else
            storefile::moveAside(store, QStringLiteral(".bad"));
    } else {
        stored = writeRows(kind, rows, tag);
    }
    std::printf("stored %d\n", stored);
    std::fflush(stdout);
    if (tag == QLatin1String("fill")) {
        char line[16] = {};
        std::fgets(line, sizeof line, stdin);
    }
    databaseoperations::instance()->closeDatabase();
    return 0;
}

class Child
{
public:
    Child(const QString &folder, const QStringList &args, const QString &tempFolder = QString())
    {
        m_process.setWorkingDirectory(folder);
        if (!tempFolder.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TMPDIR"), tempFolder);
            m_process.setProcessEnvironment(env);
        }
        m_process.start(QCoreApplication::applicationFilePath(), QStringList {QStringLiteral("--child")} + args);
    }
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // The next line it says; empty when it ended first.
    QByteArray line()
    {
        if (!QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 60000))
            return QByteArray("no line in time");
        return m_process.readLine().trimmed();
    }
    void go()
    {
        m_process.write("go\n");
        m_process.waitForBytesWritten();
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool endsWell()
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(120000))
            return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QString said() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    QByteArray rest() { return m_process.readAllStandardOutput(); }

private:
    QProcess m_process;
};

// A session that wrote rows (tagged "fill") and was killed with the store
// open, as one that never closed; what it said it stored.
QByteArray sessionKilledAfterRows(const QString &folder, const QString &kind, int rows)
{
    Child session(folder, {kind, QStringLiteral("none"), QString::number(rows), QStringLiteral("fill")});
    const QByteArray line = session.line();
    session.kill();
    return line;
}

// Rows of the store at file whose tag column has the tag (every row when
// empty); -1 when the file does not open or the table does not read.
int countRows(const Kind &kind, const QString &file, const QString &tag = QString())
{
    static int serial = 0;
    const QString name = QStringLiteral("survival_count_%1").arg(++serial);
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            kind.table == QLatin1String("FlightLogs") ? QString::fromLatin1(SqlCipherDriver::kDriverName)
                                                      : QStringLiteral("QSQLITE"),
            name);
        db.setDatabaseName(file);
        if (kind.table == QLatin1String("FlightLogs"))
            db.setConnectOptions(QString::fromLatin1(SqlCipherDriver::kConnectOptions));
        if (db.open(QString(), kind.key ? QString::fromLatin1(kKey) : QString())) {
            QSqlQuery q(db);
            QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(kind.table);
            if (!tag.isEmpty())
                sql += QStringLiteral(" WHERE CAST(%1 AS TEXT) LIKE '%2'")
                           .arg(kind.tagColumn,
                                kind.name == QLatin1String("mission altitude") || kind.name == QLatin1String("tiles")
                                    ? (tag == QLatin1String("A") ? QStringLiteral("1___") : QStringLiteral("2___"))
                                    : tag + QStringLiteral(" row %"));
            if (q.exec(sql) && q.next())
                count = q.value(0).toInt();
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// The names kept aside for file, without the companions' suffixes.
QStringList keptStores(const QString &folder, const QString &file)
{
    QStringList stems;
    for (QString name : QDir(folder).entryList({file + QStringLiteral(".unreadable-*")},
                                               QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString &suffix : storefile::companionSuffixes())
            if (name.endsWith(suffix))
                name.chop(suffix.size());
        if (!stems.contains(name))
            stems << name;
    }
    return stems;
}

void setUpKey(const QString &folder)
{
    const QString keyFile = folder + QStringLiteral("/store.key");
    storefiles::write(keyFile, kKey + "\n");
    storefiles::write(folder + QLatin1Char('/') + SettingsHandler::settingsFileName(),
                      QStringLiteral("[{\"%1\": \"%2\"}]")
                          .arg(QString::fromLatin1(databaseoperations::kKeyFileSetting), keyFile)
                          .toUtf8());
}

} // namespace

class TestStoreSurvival : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SqlCipherDriver::registerDriver(); }

    // A store left by a session killed with its rows in its log (or with a
    // rollback store's rows in the file), unusable only because a companion
    // is a folder; a program that keeps it aside is killed before each of
    // its steps. The next opening finds the four files together under one
    // kept name, with every committed row, and says so.
    void killedWhileKeepingAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("step");
        for (const Kind &kind : sqliteKinds()) {
            // "say": the move is done, its message not yet written.
            const QStringList steps = kind.wal
                                          ? QStringList {"record", "move -wal", "move -shm", "move store", "end record", "say"}
                                          : QStringList {"record", "move -journal", "move store", "end record", "say"};
            for (const QString &step : steps)
                QTest::newRow(qPrintable(kind.name + QStringLiteral(", killed before ") + step)) << kind.name << step;
        }
    }

    void killedWhileKeepingAside()
    {
        QFETCH(QString, kind);
        QFETCH(QString, step);
        const Kind store = kindNamed(kind);
        const int rows = 20;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(store.file);
        if (store.key)
            setUpKey(dir.path());
        QCOMPARE(sessionKilledAfterRows(dir.path(), kind, rows), QByteArray("stored ") + QByteArray::number(rows));
        if (store.wal) {
            QVERIFY2(QFileInfo(file + QStringLiteral("-wal")).size() > 0, "the rows are not in the log");
            QVERIFY(QFile::remove(file + QStringLiteral("-shm")) && QDir().mkdir(file + QStringLiteral("-shm")));
        } else {
            QVERIFY(QDir().mkdir(file + QStringLiteral("-journal")));
        }
        {
            Child killed(dir.path(), {kind, step, QStringLiteral("0"), QStringLiteral("none")});
            QCOMPARE(killed.line(), QByteArray("at ") + step.toUtf8());
            killed.kill();
        }
        Child next(dir.path(), {kind, QStringLiteral("none"), QStringLiteral("0"), QStringLiteral("next")});
        QCOMPARE(next.line(), QByteArray("stored 0"));
        QVERIFY(next.endsWell());
        const QString said = next.said();
        const QStringList kept = keptStores(dir.path(), store.file);
        QVERIFY2(kept.size() == 1, qPrintable(kept.join(QStringLiteral(", ")) + QLatin1Char('\n') + said));
        const QString keptFile = dir.filePath(kept.first());
        QVERIFY(!QFileInfo::exists(storefile::moveRecordName(file)));
        // One message, naming the kept file.
        const QRegularExpression words(step == QLatin1String("record")
                                           ? QStringLiteral("could not be used \\(.*\\); kept it as ")
                                           : QStringLiteral("was being kept aside when a program stopped .*finished "
                                                            "keeping it, with its companions, as "));
        QVERIFY2(said.contains(words) && said.contains(kept.first()), qPrintable(said));
        // Every part under the one kept name; the store's name holds a new store.
        QVERIFY(QFileInfo(keptFile + (store.wal ? QStringLiteral("-shm") : QStringLiteral("-journal"))).isDir());
        if (store.wal)
            QVERIFY(QFileInfo(keptFile + QStringLiteral("-wal")).size() > 0);
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(countRows(store, file), 0);
        // The folder a test made stands for a companion that can be removed.
        QVERIFY(QDir().rmdir(keptFile + (store.wal ? QStringLiteral("-shm") : QStringLiteral("-journal"))));
        QCOMPARE(countRows(store, keptFile), rows);
    }

    // A store with rows in its log is judged on a copy in the temporary
    // folder; a program killed while it judges leaves that copy, and the
    // next judging removes it: no whole store stays behind for ever. The
    // store itself keeps every row.
    void killedWhileJudgingLeavesNoCopy_data()
    {
        QTest::addColumn<QString>("kind");
        for (const Kind &kind : sqliteKinds())
            if (kind.wal)
                QTest::newRow(qPrintable(kind.name)) << kind.name;
    }

    void killedWhileJudgingLeavesNoCopy()
    {
        QFETCH(QString, kind);
        const Kind store = kindNamed(kind);
        const int rows = 12;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString temp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temp));
        const QString file = dir.filePath(store.file);
        if (store.key)
            setUpKey(dir.path());
        QCOMPARE(sessionKilledAfterRows(dir.path(), kind, rows), QByteArray("stored ") + QByteArray::number(rows));
        QVERIFY2(QFileInfo(file + QStringLiteral("-wal")).size() > 0, "the rows are not in the log");
        const auto copies = [&] {
            return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        {
            Child killed(dir.path(), {kind, QStringLiteral("judge copy"), QStringLiteral("0"), QStringLiteral("none")},
                         temp);
            QCOMPARE(killed.line(), QByteArray("at judge copy"));
            killed.kill();
        }
        QCOMPARE(copies().size(), 1);
        Child next(dir.path(), {kind, QStringLiteral("none"), QStringLiteral("0"), QStringLiteral("next")}, temp);
        QCOMPARE(next.line(), QByteArray("stored 0"));
        QVERIFY(next.endsWell());
        QVERIFY2(copies().isEmpty(), qPrintable(copies().join(QLatin1Char(' '))));
        QCOMPARE(keptStores(dir.path(), store.file), QStringList());
        QCOMPARE(countRows(store, file, QStringLiteral("fill")), rows);
    }

    // A move left half done (its record there, the log kept aside, the store
    // still under its name) in a folder this user cannot write: it cannot be
    // finished, and that is what is said, whether the lock file is missing
    // or there but not this user's to write; nothing is moved or opened.
    void halfKeptAsideInReadOnlyFolder_data()
    {
        QTest::addColumn<bool>("lockFile");
        QTest::newRow("no lock file") << false;
        QTest::newRow("lock file of another user") << true;
    }

    void halfKeptAsideInReadOnlyFolder()
    {
        QFETCH(bool, lockFile);
        if (::geteuid() != 0)
            QSKIP("not run as root: the second user cannot be had");
        const Kind store = kindNamed(QStringLiteral("serial settings"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString file = dir.filePath(store.file);
        const QString kept = file + QStringLiteral(".unreadable-20260101-000000");
        const QByteArray junk = QByteArray("not a store\n").repeated(300);
        QVERIFY(storefiles::write(file, junk));
        QVERIFY(storefiles::write(kept + QStringLiteral("-journal"), "journal bytes"));
        QVERIFY(storefiles::write(storefile::moveRecordName(file),
                                  R"({"keptSuffix":".unreadable-20260101-000000","problem":"is not a database",)"
                                  R"("parts":["-journal",""]})"));
        for (const QString &name : {file, kept + QStringLiteral("-journal"), storefile::moveRecordName(file)})
            QVERIFY(::chmod(QFile::encodeName(name).constData(), 0666) == 0);
        if (lockFile)
            QVERIFY(storefiles::write(file + QStringLiteral(".lock"), QByteArray()));
        Child other(dir.path(), {store.name, QStringLiteral("none"), QStringLiteral("1"), QStringLiteral("B"),
                                 QStringLiteral("--other-user")});
        QCOMPARE(other.line(), QByteArray("stored 0"));
        QVERIFY(other.endsWell());
        const QString said = other.said();
        QVERIFY2(said.contains(QStringLiteral("is half kept aside")) && said.contains(QStringLiteral("read-only"))
                     && said.contains(QFileInfo(kept).fileName()),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("may be in use by another")), qPrintable(said));
        QCOMPARE(storefiles::bytes(file), junk);
        QVERIFY(QFileInfo::exists(storefile::moveRecordName(file)));
        QVERIFY(!QFileInfo::exists(kept));
    }

    // The one-file stores move in one rename (or are copied whole): a kill
    // before it leaves the file whole at its name, and the next opening
    // keeps it aside whole.
    void oneFileStoresKilledBeforeTheirStep_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("keptPattern");
        QTest::newRow("Qt settings store") << "SkyholdConfig.conf" << "move store" << "SkyholdConfig.conf.unreadable-*";
        QTest::newRow("general settings") << "generalSettings.json" << "copy store" << "generalSettings.json.damaged*";
        QTest::newRow("drone action log") << "DroneLogs/d1.json" << "move store" << "d1.json.bad*";
    }

    void oneFileStoresKilledBeforeTheirStep()
    {
        QFETCH(QString, file);
        QFETCH(QString, step);
        QFETCH(QString, keptPattern);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("DroneLogs")));
        const QByteArray bytes = QByteArray("[CommLinkSettings]\nhostPort=14600\nna\x00me", 36).repeated(20);
        QVERIFY(storefiles::write(dir.filePath(file), bytes));
        {
            Child killed(dir.path(), {file, step, QStringLiteral("0"), QStringLiteral("none")});
            QCOMPARE(killed.line(), QByteArray("at ") + step.toUtf8());
            killed.kill();
        }
        QCOMPARE(storefiles::bytes(dir.filePath(file)), bytes);
        const QString folder = QFileInfo(dir.filePath(file)).absolutePath();
        QCOMPARE(QDir(folder).entryList({keptPattern}, QDir::Files), QStringList());
        Child next(dir.path(), {file, QStringLiteral("none"), QStringLiteral("0"), QStringLiteral("next")});
        QCOMPARE(next.line(), QByteArray("stored 0"));
        QVERIFY(next.endsWell());
        const QStringList kept = QDir(folder).entryList({keptPattern}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(storefiles::bytes(folder + QLatin1Char('/') + kept.first()), bytes);
    }

    // Two programs write the settings file at once (the station and the
    // demo cloud pointing it at itself): the first is held between its read
    // and its replace, the second writes its own key meanwhile. Neither's
    // change is lost.
    void twoWritersOfTheSettingsFile_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("keyed value") << "settings keyed";
        QTest::newRow("fixed element") << "settings fixed";
        QTest::newRow("wizard state") << "settings wizard";
    }

    void twoWritersOfTheSettingsFile()
    {
        QFETCH(QString, first);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(SettingsHandler::settingsFileName());
        QVERIFY(storefiles::write(file, R"([{"generalSettings": {}}, {"themeValue": 1}, {"defaultTeam": ""},
                                             {"disconnectTime": 10}, {"initialSetupFlag": 0}, {"versionNumber": "x"}])"));
        Child station(dir.path(), {first, QStringLiteral("replace"), QStringLiteral("0"), QStringLiteral("stationKey")});
        QCOMPARE(station.line(), QByteArray("at replace"));
        Child cloud(dir.path(), {QStringLiteral("settings keyed"), QStringLiteral("wait for lock"), QStringLiteral("0"),
                                 QStringLiteral("cloudHost")});
        // Its turn comes once the station has written.
        const QByteArray cloudSays = cloud.line();
        if (cloudSays == "at wait for lock")
            cloud.go();
        station.go();
        QCOMPARE(station.line(), QByteArray("stored 0"));
        QVERIFY2(station.endsWell(), qPrintable(station.said()));
        QVERIFY2(cloud.endsWell(), qPrintable(cloud.said()));

        const QJsonArray array = QJsonDocument::fromJson(storefiles::bytes(file)).array();
        auto keyed = [&array](const QString &key) {
            for (const QJsonValue &v : array)
                if (v.toObject().contains(key))
                    return v.toObject().value(key);
            return QJsonValue(QJsonValue::Undefined);
        };
        QVERIFY2(keyed(QStringLiteral("cloudHost")) == QJsonValue(1), storefiles::bytes(file).constData());
        if (first == QLatin1String("settings keyed"))
            QCOMPARE(keyed(QStringLiteral("stationKey")), QJsonValue(1));
        else if (first == QLatin1String("settings fixed"))
            QCOMPARE(array.at(SettingsHandler::DisconnectTimeElement).toObject().value("disconnectTime"), QJsonValue(42));
        else
            QCOMPARE(keyed(QStringLiteral("currentVizardIndex")), QJsonValue(3));
    }

    // The Qt settings store, damaged: a station judging it at its start is
    // held between the judging and the keeping aside while a second program
    // judges it too (a second station) or writes its keys (the demo cloud
    // pointing the station at a vehicle). The damaged file is kept once,
    // whole; nothing says it could not be kept; the keys written are in the
    // store the station goes on with.
    void settingsStoreJudgedWhileAnotherUsesIt_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("second station") << "SkyholdConfig.conf";
        QTest::newRow("writer") << "settings store write";
    }

    void settingsStoreJudgedWhileAnotherUsesIt()
    {
        QFETCH(QString, second);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("SkyholdConfig.conf"));
        const QByteArray damaged = QByteArray("[CommLinkSettings]\nhostPort=14600\nna\x00me", 36).repeated(20);
        QVERIFY(storefiles::write(file, damaged));
        Child station(dir.path(), {QStringLiteral("SkyholdConfig.conf"), QStringLiteral("move store"),
                                   QStringLiteral("0"), QStringLiteral("none")});
        QCOMPARE(station.line(), QByteArray("at move store"));
        Child other(dir.path(), {second, QStringLiteral("wait for lock"), QStringLiteral("0"), QStringLiteral("hostPort")});
        const QByteArray otherSays = other.line();
        if (otherSays == "at wait for lock")
            other.go();
        station.go();
        QCOMPARE(station.line(), QByteArray("stored 0"));
        QVERIFY(station.endsWell());
        QVERIFY(other.endsWell());
        const QString said = station.said() + other.said();
        QVERIFY2(!said.contains(QStringLiteral("cannot be kept aside")) && !said.contains(QStringLiteral("not used")),
                 qPrintable(said));
        const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("SkyholdConfig.conf.unreadable-*")}, QDir::Files);
        QVERIFY2(kept.size() == 1, qPrintable(kept.join(QStringLiteral(", "))));
        QCOMPARE(storefiles::bytes(dir.filePath(kept.first())), damaged);
        if (second == QLatin1String("settings store write"))
            QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("hostPort")).toInt(), 1);
    }

    // Every place that keeps a copy of a file it cannot read, with a copy
    // kept earlier under the name it would take: the earlier copy stays byte
    // for byte, and the file as it was is kept too, under a name of its own.
    void keptCopyBesideAnEarlierOne_data()
    {
        QTest::addColumn<QString>("place");
        for (const char *place : {"parameter history", "external sensor file", "pump settings", "drone action log",
                                  "settings file written", "settings file renewed", "Qt settings store", "SQLite store",
                                  "search history", "login records"})
            QTest::newRow(place) << QString::fromLatin1(place);
    }

    void keptCopyBesideAnEarlierOne()
    {
        QFETCH(QString, place);
        const QString drone = QStringLiteral("SIM0001");
        const QDateTime at(QDate(2026, 3, 1), QTime(12, 0, 5));
        const QString stamp = QStringLiteral(".unreadable-20260301-120005");
        struct Place
        {
            QString file;
            QString earlier;
            std::function<void()> keep;
        };
        const QMap<QString, Place> places {
            {QStringLiteral("parameter history"),
             {GCSLogs::localTrackingFileName(drone), GCSLogs::localTrackingFileName(drone) + QStringLiteral(".unreadable"),
              [] { DroneParamMonitor::instance()->storeAllParamOnConnect(); }}},
            {QStringLiteral("external sensor file"),
             {AllSensorListModel::radarFileName(), AllSensorListModel::radarFileName() + QStringLiteral(".damaged"),
              [&drone] { AllSensorListModel::instance()->storeMR72Sensor(drone, QStringLiteral("MR72 Front")); }}},
            {QStringLiteral("pump settings"),
             {PumpSettingsStore::fileName(), PumpSettingsStore::fileName() + QStringLiteral(".unreadable"),
              [&drone] { PumpSettingsStore::keep(drone, {{QStringLiteral("SPRAY_PUMP_RATE"), 10, 9}}); }}},
            {QStringLiteral("drone action log"),
             {GCSLogs::actionLogPath(drone), GCSLogs::actionLogPath(drone) + QStringLiteral(".bad"),
              [] { GCSLogs::instance()->logAction(QStringLiteral("Connected")); }}},
            {QStringLiteral("settings file written"),
             {SettingsHandler::settingsFileName(), SettingsHandler::damagedBackupFileName(),
              [] { SettingsHandler::storeKeyedInt(QStringLiteral("CAN_Index"), 1); }}},
            {QStringLiteral("settings file renewed"),
             {SettingsHandler::settingsFileName(), SettingsHandler::upgradeBackupFileName(),
              [] { SettingsHandler::getInstance()->createDefaultGeneralSettingsData(); }}},
            {QStringLiteral("Qt settings store"),
             {QStringLiteral("SkyholdConfig.conf"), QStringLiteral("SkyholdConfig.conf") + stamp,
              [&at] { storefile::keepAsideIfUnusableSettings(QStringLiteral("SkyholdConfig.conf"), at); }}},
            {QStringLiteral("search history"),
             {RPASearchModel::historyFileName(), RPASearchModel::historyFileName() + QStringLiteral(".unreadable"),
              [] { RPASearchModel::getInstance()->storeSearchHistory(QStringLiteral("Sensors"), QStringLiteral("x")); }}},
            {QStringLiteral("login records"),
             {QString::fromLatin1(SkyholdLogin::kLoginRecordFile),
              QString::fromLatin1(SkyholdLogin::kLoginRecordFile) + QStringLiteral(".unreadable"),
              [] { SkyholdLogin::instance()->addSkyholdLoginProcessLogs(QStringLiteral("Info"), QStringLiteral("x")); }}},
            {QStringLiteral("SQLite store"),
             {QStringLiteral("readKwel.db"), QStringLiteral("readKwel.db") + stamp, [&at] {
                  storefile::Spec spec;
                  spec.file = QStringLiteral("readKwel.db");
                  spec.what = QStringLiteral("mission altitude store");
                  spec.tables = QStringList {QStringLiteral("MissionAltitude")};
                  spec.at = at;
                  storefile::keepAsideIfUnusable(spec);
              }}},
        };
        QVERIFY(places.contains(place));
        const Place kept = places.value(place);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(QDir().mkpath(GCSLogs::logFolder()));
        MySerialPort::getInstance()->setDroneIdProperty(drone);
        // The renewal keeps whatever the file holds; the others what they cannot read.
        const QByteArray before = place == QLatin1String("settings file renewed")
                                      ? QByteArray(R"([{"versionNumber": "an older build"}, {"CAN_Index": 2}])")
                                      : QByteArray("{\"DroneParam\": [ cut \x01\x02 here", 25).repeated(40);
        if (place == QLatin1String("parameter history")) {
            // The history read when the vehicle came, damaged on disk since.
            QVERIFY(storefiles::write(kept.file, R"({"DroneParam": []})"));
            DroneParamMonitor::instance()->readDroneParamfromJson();
        }
        const QByteArray earlier("an earlier copy, kept from an earlier damage");
        QVERIFY(storefiles::write(kept.earlier, earlier));
        QVERIFY(storefiles::write(kept.file, before));
        kept.keep();

        const QFileInfo info(kept.file);
        const QStringList copies = info.dir().entryList({QFileInfo(kept.earlier).fileName() + QLatin1Char('*')},
                                                        QDir::Files);
        const QByteArray earlierNow = storefiles::bytes(kept.earlier);
        QStringList others;
        for (const QString &name : copies)
            if (info.dir().filePath(name) != info.dir().filePath(QFileInfo(kept.earlier).fileName()))
                others << info.dir().filePath(name);
        const QByteArray keptNow = others.size() == 1 ? storefiles::bytes(others.first()) : QByteArray();
        delete DroneParamMonitor::instance();
        delete AllSensorListModel::instance();
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(earlierNow, earlier);
        QVERIFY2(others.size() == 1, qPrintable(copies.join(QStringLiteral(", "))));
        QCOMPARE(keptNow, before);
    }

    // A damaged drone action log kept aside by a session killed after the
    // move and before its message: the next session says where it went.
    void droneLogKeptAsideBeforeItsMessage()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("DroneLogs")));
        const QString log = dir.filePath(QStringLiteral("DroneLogs/d1.json"));
        const QByteArray bytes = QByteArray("{\"CONFIG_ACTION\": [ cut sh");
        QVERIFY(storefiles::write(log, bytes));
        {
            Child killed(dir.path(), {QStringLiteral("drone action log"), QStringLiteral("say"), QStringLiteral("0"),
                                      QStringLiteral("none")});
            QCOMPARE(killed.line(), QByteArray("at say"));
            killed.kill();
            QVERIFY2(!killed.said().contains(QStringLiteral("kept as")), qPrintable(killed.said()));
        }
        const QString folder = dir.filePath(QStringLiteral("DroneLogs"));
        const QStringList kept = QDir(folder).entryList({QStringLiteral("d1.json.bad*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(storefiles::bytes(folder + QLatin1Char('/') + kept.first()), bytes);
        Child next(dir.path(), {QStringLiteral("drone action log"), QStringLiteral("none"), QStringLiteral("0"),
                                QStringLiteral("next")});
        QCOMPARE(next.line(), QByteArray("stored 0"));
        QVERIFY(next.endsWell());
        const QString said = next.said();
        QVERIFY2(said.contains(QStringLiteral("kept as")) && said.contains(kept.first()), qPrintable(said));
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.keeping")}, QDir::Files), QStringList());
    }

    // A lock file another user made unwritable for this one (an older
    // program's, or changed by hand): the store may be open under it, so it
    // is neither judged nor opened nor moved, and that is said.
    void lockThatCannotBeTakenIsRefusedInWords()
    {
        if (::geteuid() != 0)
            QSKIP("not run as root: the second user cannot be had");
        const Kind store = kindNamed(QStringLiteral("serial settings"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        const QString file = dir.filePath(store.file);
        const QByteArray junk = QByteArray("not a store\n").repeated(500);
        QVERIFY(storefiles::write(file, junk));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
        const QString lock = file + QStringLiteral(".lock");
        QVERIFY(storefiles::write(lock, QByteArray()));
        QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0644) == 0);
        Child other(dir.path(), {store.name, QStringLiteral("none"), QStringLiteral("3"), QStringLiteral("B"),
                                 QStringLiteral("--other-user")});
        QCOMPARE(other.line(), QByteArray("stored 0"));
        QVERIFY(other.endsWell());
        const QString said = other.said();
        QVERIFY2(said.contains(QStringLiteral("is not opened")) && said.contains(QStringLiteral("lock file")),
                 qPrintable(said));
        QCOMPARE(storefiles::bytes(file), junk);
        QCOMPARE(keptStores(dir.path(), store.file), QStringList());
    }

    // Two programs open one store at once: the first is held with the store
    // judged and open, the second is let on once it has found the store in
    // use. Every row of both is in the store, at most the damaged file is
    // kept aside, and what each says is true. Two OS users: the second runs
    // as an ordinary user in a folder every user may write.
    void twoProgramsOnOneStore_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<bool>("damaged");
        for (const Kind &kind : sqliteKinds()) {
            for (bool otherUser : {false, true}) {
                for (bool damaged : {false, true}) {
                    const QString pair = kind.name == QLatin1String("tiles")
                                             ? (otherUser ? QStringLiteral("two users' map programs")
                                                          : QStringLiteral("two map programs"))
                                             : (otherUser ? QStringLiteral("two users' stations")
                                                          : QStringLiteral("two stations"));
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                                 .arg(kind.name, pair, damaged ? QStringLiteral("damaged")
                                                                               : QStringLiteral("healthy"))))
                        << kind.name << otherUser << damaged;
                }
            }
        }
    }

    void twoProgramsOnOneStore()
    {
        QFETCH(QString, kind);
        QFETCH(bool, otherUser);
        QFETCH(bool, damaged);
        if (otherUser && ::geteuid() != 0)
            QSKIP("not run as root: the second user cannot be had");
        const Kind store = kindNamed(kind);
        const int rows = 15;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        const QString file = dir.filePath(store.file);
        if (store.key)
            setUpKey(dir.path());
        int before = 0;
        const QByteArray junk = QByteArray("not a store\n").repeated(500);
        if (damaged) {
            QVERIFY(storefiles::write(file, junk));
        } else {
            Child session(dir.path(), {kind, QStringLiteral("none"), QStringLiteral("5"), QStringLiteral("C")});
            QCOMPARE(session.line(), QByteArray("stored 5"));
            QVERIFY(session.endsWell());
            before = 5;
        }
        Child first(dir.path(), {kind, QStringLiteral("opened"), QString::number(rows), QStringLiteral("A")});
        QCOMPARE(first.line(), QByteArray("at opened"));
        QStringList second {kind, QStringLiteral("wait for lock"), QString::number(rows), QStringLiteral("B")};
        if (otherUser)
            second << QStringLiteral("--other-user");
        Child other(dir.path(), second);
        QCOMPARE(other.line(), QByteArray("at wait for lock"));
        other.go();
        first.go();
        const QByteArray firstStored = first.line();
        QVERIFY2(first.endsWell(), qPrintable(first.said()));
        QCOMPARE(firstStored, QByteArray("stored ") + QByteArray::number(rows));
        const QByteArray otherStored = other.line();
        const bool otherEnded = other.endsWell();
        const QString otherSaid = other.said();
        QVERIFY2(otherEnded, qPrintable(otherSaid));

        QCOMPARE(countRows(store, file, QStringLiteral("A")), rows);
        // The second's count is what it found stored afterwards: true words.
        const int otherRows = countRows(store, file, QStringLiteral("B"));
        QCOMPARE(otherStored, QByteArray("stored ") + QByteArray::number(otherRows));
        // Another user's store may not be writable for this user: then it is
        // left as it is, said in words.
        // Whether the store refuses at its opening or at its first write
        // depends on which program took the lock first: both are said.
        if (!otherUser || otherRows != rows)
            QVERIFY2(otherRows == rows || otherSaid.contains(QStringLiteral("not opened"))
                         || otherSaid.contains(QStringLiteral("not being stored")),
                     qPrintable(otherSaid));
        // Another user's store open under that user's program is said in
        // the station's words, never as SQLite's bare open failure.
        if (otherUser && otherRows != rows)
            QVERIFY2(!otherSaid.contains(QStringLiteral("unable to open database file")), qPrintable(otherSaid));
        QCOMPARE(countRows(store, file), before + rows + otherRows);
        const QStringList kept = keptStores(dir.path(), store.file);
        QVERIFY2(otherSaid.indexOf(QStringLiteral("kept it as")) < 0, qPrintable(otherSaid));
        if (!damaged) {
            QVERIFY2(kept.isEmpty(), qPrintable(kept.join(QStringLiteral(", "))));
        } else {
            QCOMPARE(kept.size(), 1);
            QCOMPARE(storefiles::bytes(dir.filePath(kept.first())), junk);
        }
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 6 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestStoreSurvival suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_storesurvival.moc"
