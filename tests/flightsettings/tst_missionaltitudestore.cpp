// The mission altitude store "readKwel.db" as the link opening makes it:
// real link openings to the simulated vehicle over TCP (with the run's mask
// and offset), the store read back as a real SQLite file.

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "../app/DebugCapture.h"
#include "AltitudeSetup.h"
#include "DispatchTestSupport.h"
#include "MySerialPort.h"
#include "Wiring.h"

namespace {

constexpr int kWait = 10000;
const QString kStoreFile = QStringLiteral("readKwel.db");
const QString kInspect = QStringLiteral("inspect");

// Runs a statement on the store through a connection of the test's own.
QList<QVariantList> query(const QString &sql)
{
    QList<QVariantList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kInspect);
        db.setDatabaseName(kStoreFile);
        db.open();
        QSqlQuery q(db);
        if (q.exec(sql)) {
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row.append(q.value(i));
                rows.append(row);
            }
        }
    }
    QSqlDatabase::removeDatabase(kInspect);
    return rows;
}

} // namespace

class TestMissionAltitudeStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimVehicle> m_sim;

    // Opens a link to a fresh vehicle; the store's messages of that opening.
    QString openLink()
    {
        closeLink();
        DebugCapture capture;
        m_sim.reset(dispatchtest::connectToVehicle(nullptr, {{"FRAME_CLASS", 1, MAV_PARAM_TYPE_INT8}}, kWait));
        return capture.text();
    }

    void closeLink()
    {
        if (MySerialPort::getInstance()->isSerialPortOpen())
            MySerialPort::getInstance()->closeSerialPort(0);
        m_sim.reset();
    }

private slots:
    void initTestCase() { installSubsystemHooks(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(linktest::enterWorkdir(*m_dir));
    }

    void cleanup()
    {
        closeLink();
        m_dir.reset();
    }

    void firstOpeningCreatesSecondKeeps()
    {
        QVERIFY(!QFileInfo::exists(kStoreFile));
        const QString first = openLink();
        QVERIFY(m_sim);
        QVERIFY2(first.contains("Connected to Database."), qPrintable(first));
        QVERIFY2(first.contains("MissionAltitude Table created!"), qPrintable(first));
        QVERIFY(QFileInfo(kStoreFile).isFile());
        QCOMPARE(QSqlDatabase::database(AltitudeSetup::connectionName(), false).connectOptions(),
                 QString("-DTHREADSAFE=2"));
        const QString create = "CREATE TABLE MissionAltitude ( ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
                               "UNIQUE,MissionALT INTEGER)";
        QCOMPARE(query("SELECT sql FROM sqlite_master WHERE name = 'MissionAltitude'"),
                 (QList<QVariantList> {{create}}));
        QCOMPARE(query("SELECT COUNT(*) FROM MissionAltitude"), (QList<QVariantList> {{0}}));

        // A row of someone else's, then a second opening: all kept.
        query("INSERT INTO MissionAltitude (MissionALT) VALUES (120)");
        const QString second = openLink();
        QVERIFY(m_sim);
        QVERIFY2(second.contains("MissionAltitude Table created!"), qPrintable(second));
        QCOMPARE(query("SELECT sql FROM sqlite_master WHERE name = 'MissionAltitude'"),
                 (QList<QVariantList> {{create}}));
        QCOMPARE(query("SELECT ID, MissionALT FROM MissionAltitude"), (QList<QVariantList> {{1, 120}}));
    }

    // A folder where the file should be: kept aside under its own name, with
    // one message, and a new store starts; the link opens all the same.
    void folderInItsPlaceKeptAside()
    {
        QVERIFY(QDir().mkdir(kStoreFile));
        QVERIFY(QFile(kStoreFile + "/inside").open(QIODevice::WriteOnly));
        const QString messages = openLink();
        QVERIFY(m_sim);
        QVERIFY(MySerialPort::getInstance()->isSerialPortOpen());
        const QStringList kept = QDir().entryList({kStoreFile + ".unreadable-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(QDir(kept.first()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList {"inside"});
        QCOMPARE(messages.count(QStringLiteral("kept it as")), 1);
        QVERIFY2(messages.contains(kept.first()), qPrintable(messages));
        QVERIFY2(messages.contains("MissionAltitude Table created!"), qPrintable(messages));
        QVERIFY(QFileInfo(kStoreFile).isFile());
        QCOMPARE(query("SELECT COUNT(*) FROM MissionAltitude"), (QList<QVariantList> {{0}}));
    }

    // A text file under the store's name: the same.
    void textFileKeptAside()
    {
        {
            QFile text(kStoreFile);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("altitudes elsewhere\n");
        }
        const QString messages = openLink();
        QVERIFY(m_sim);
        const QStringList kept = QDir().entryList({kStoreFile + ".unreadable-*"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QFile old(kept.first());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("altitudes elsewhere\n"));
        QCOMPARE(query("SELECT COUNT(*) FROM MissionAltitude"), (QList<QVariantList> {{0}}));
    }
};

QTEST_MAIN(TestMissionAltitudeStore)
#include "tst_missionaltitudestore.moc"
