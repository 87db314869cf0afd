// What the dashboard reads of the cloud classes after a parameter download,
// in a temporary working folder: whether tracking files lie there and the
// drone id they name. (The radio state and channel functions it reads are
// covered with the radio calibration.)
#include "GCSLogs.h"
#include "Wiring.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestDashboardSources : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        installSubsystemHooks();
    }

    void trackingFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("droneId");
        QTest::newRow("no files") << QStringList{} << false << QString();
        QTest::newRow("one file") << QStringList{"SKY42_DroneParam.json"} << true << "SKY42";
        QTest::newRow("first matching name") << QStringList{"abc_DroneParam.json", "B7_DroneParam.json", "C1_DroneParam.json"}
                                             << true << "B7";
        QTest::newRow("only other files") << QStringList{"notes.txt", "SKY_DroneParam.json.bak"} << false << QString();
    }
    void trackingFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, present);
        QFETCH(QString, droneId);
        // The local tracking files lie in the working folder (this suite's own).
        QDir folder(GCSLogs::discoveryFolder());
        for (const QString &old : folder.entryList({"*_DroneParam.json*", "notes.txt"}, QDir::Files))
            QVERIFY(folder.remove(old));
        for (const QString &name : files) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(GCSLogs::instance()->isAnyTrackingFilePresent(), present);
        QCOMPARE(GCSLogs::instance()->getDroneIdFromTrackingFiles(), droneId);
    }
};

QTEST_GUILESS_MAIN(TestDashboardSources)
#include "tst_dashboardsources.moc"
