// What the dashboard reads of the calibration and cloud classes, over the
// link manager's real parameter tables and a temporary working folder: the
// radio calibration state, the channel functions and the tracking files.
#include "GCSLogs.h"
#include "MySerialPort.h"
#include "RCCalibrationController.h"
#include "RCChannelData.h"
#include "RCChannelModel.h"
#include "ReadDatabase.h"
#include "Wiring.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using Values = QList<QPair<QString, float>>;

// The tables only grow: every case writes what it depends on, and names
// channels no case writes where it needs parameters that are absent.
void setTables(const Values &values)
{
    ReadDatabase tables;
    for (const auto &v : values)
        tables.updateValueInDatabase(v.first, v.second);
}

Values calibratedSticks(int channels)
{
    Values out;
    for (int ch = 1; ch <= channels; ++ch)
        out << qMakePair(QStringLiteral("RC%1_MIN").arg(ch), 982.0f)
            << qMakePair(QStringLiteral("RC%1_MAX").arg(ch), 2006.0f)
            << qMakePair(QStringLiteral("RC%1_TRIM").arg(ch), 1494.0f);
    return out;
}

void setLive(const QList<int> &channels)
{
    uint16_t pwm[RCCalibrationController::kChannels] = {};
    for (const int ch : channels)
        pwm[ch - 1] = 1500;
    RCCalibrationController::instance()->setAllChannelsPWMValue(pwm);
}
} // namespace

Q_DECLARE_METATYPE(Values)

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

    void rcSetupNeeded_data()
    {
        QTest::addColumn<Values>("tables");
        QTest::addColumn<QList<int>>("live");
        QTest::addColumn<bool>("needed");
        QTest::newRow("received channel never downloaded") << Values{} << QList<int>{13} << true;
        QTest::newRow("first four calibrated, nothing received") << calibratedSticks(4) << QList<int>{} << false;
        QTest::newRow("autopilot defaults") << (Values{{"RC1_MIN", 1100}, {"RC1_MAX", 1900}, {"RC1_TRIM", 1500}}
                                                + calibratedSticks(4).mid(3))
                                             << QList<int>{} << true;
        QTest::newRow("trim outside the range") << (Values{{"RC1_MIN", 1000}, {"RC1_MAX", 1400}, {"RC1_TRIM", 1500}}
                                                    + calibratedSticks(4).mid(3))
                                                 << QList<int>{} << true;
        QTest::newRow("a received channel without values") << calibratedSticks(4) << QList<int>{1, 2, 3, 4, 14} << true;
        QTest::newRow("every received channel calibrated") << calibratedSticks(6) << QList<int>{1, 2, 3, 4, 5, 6} << false;
    }
    void rcSetupNeeded()
    {
        QFETCH(Values, tables);
        QFETCH(QList<int>, live);
        QFETCH(bool, needed);
        setTables(tables);
        setLive(live);
        QCOMPARE(RCCalibrationController::instance()->rcSetupNeeded(), needed);
    }

    void channelFunctions()
    {
        setTables({{"RC6_OPTION", 15}, {"RC8_OPTION", 153}, {"RC9_OPTION", 9999}, {"RC10_OPTION", -3}});
        RCChannelModel *model = RCChannelModel::instance();
        QSignalSpy changed(model, &RCChannelModel::modelDataListChanged);
        model->findRCChannelWithValue();
        QCOMPARE(changed.count(), 1);
        const QVariantList list = model->modelDataList();
        QCOMPARE(list.size(), RCChannelModel::kChannels);
        auto entry = [&list](int index) { return qobject_cast<RCChannelData *>(list.at(index).value<QObject *>()); };
        QCOMPARE(entry(0)->getChannelName(), QStringLiteral("CH1"));
        QCOMPARE(entry(5)->getFunctionName(), QStringLiteral("Sprayer"));
        QCOMPARE(entry(7)->getFunctionName(), QStringLiteral("ARM/DISARM"));
        QCOMPARE(entry(8)->getFunctionName(), QStringLiteral("Option 9999"));
        // A value no option can be, and a channel the tables lack: nothing assigned.
        QCOMPARE(entry(9)->getFunctionName(), QStringLiteral("Do Nothing"));
        QCOMPARE(entry(10)->getFunctionName(), QStringLiteral("Do Nothing"));
    }

    void trackingFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("droneId");
        QTest::newRow("no folder") << QStringList{} << false << QString();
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
        QDir(GCSLogs::trackingFolder()).removeRecursively();
        if (!files.isEmpty())
            QVERIFY(QDir().mkpath(GCSLogs::trackingFolder()));
        for (const QString &name : files) {
            QFile f(QDir(GCSLogs::trackingFolder()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(GCSLogs::instance()->isAnyTrackingFilePresent(), present);
        QCOMPARE(GCSLogs::instance()->getDroneIdFromTrackingFiles(), droneId);
    }
};

QTEST_GUILESS_MAIN(TestDashboardSources)
#include "tst_dashboardsources.moc"
