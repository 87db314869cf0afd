// The one place every parameter write leaves, against the simulated vehicle
// over TCP in its behaviours (stock, lacks names, never echoes, clamps, PX4):
// a name the vehicle never reported is refused there and named in the
// page's outcome, nothing of it reaches the vehicle (nor from a set, nor
// from a file's upload); what goes out is addressed to the vehicle's
// autopilot; the one record of reported values keeps the vehicle's types and
// forgets the vehicle when its link closes; action-log rows are written from
// the echo of the write, with nothing for a write the vehicle did not take.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "AdvanceSetting.h"
#include "ChannelTestSupport.h"
#include "GCSLogs.h"
#include "LocalStrings.h"
#include "ParamConfirmation.h"
#include "ParamEchoRows.h"
#include "ParamSender.h"
#include "ParamWrite.h"
#include "ReadDatabase.h"
#include "ReportedParams.h"
#include "VehicleIds.h"
#include "Wiring.h"
#include "WriteEffects.h"

using channeltest::kWait;

namespace {
// Short enough for many cases, long enough for a loaded machine's echo.
constexpr int kEchoWaitMs = 1500;
const QString kDrone = QStringLiteral("AB12");

QString paramName(const char *id)
{
    return QString::fromLatin1(id, int(strnlen(id, 16)));
}

QString text(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

enum class PeerKind { Stock, Px4 };

// How the vehicle treats a write of the row's name.
enum class Answer {
    Echoes,      // takes it and echoes
    NeverEchoes, // ignores the write
    Clamps,      // takes it within its own limits and echoes what it took
    Lacks        // does not have the name
};
} // namespace
Q_DECLARE_METATYPE(PeerKind)
Q_DECLARE_METATYPE(Answer)

class TestParamGuard : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;
    PeerKind m_vehicle = PeerKind::Stock;
    QSet<QString> m_silenced;

    static QList<SimVehicle::Param> stockParams()
    {
        return {{"RTL_ALT", 1500, MAV_PARAM_TYPE_INT32},
                {"ATC_INPUT_TC", 0.15f},
                {"BAT1_N_CELLS", 4, MAV_PARAM_TYPE_INT8},
                {"WPNAV_SPEED", 500},
                {"FS_CRASH_CHECK", 1, MAV_PARAM_TYPE_INT8}};
    }

    // The station on a fresh vehicle of the kind, its list downloaded and
    // the drone's id known (the action log needs it).
    bool connectTo(PeerKind vehicle)
    {
        if (!channeltest::closeLink())
            return false;
        delete m_sim;
        m_silenced.clear();
        m_vehicle = vehicle;
        m_sim = channeltest::makeVehicle(this, vehicle == PeerKind::Px4 ? SimVehicle::px4Parameters()
                                                                      : stockParams());
        if (!m_sim)
            return false;
        m_sim->setPx4(vehicle == PeerKind::Px4);
        m_sim->setIgnoresUnknownParams(true);
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [this](const mavlink_message_t &msg) {
            mavlink_param_set_t s;
            mavlink_msg_param_set_decode(&msg, &s);
            return m_silenced.contains(paramName(s.param_id));
        });
        if (!channeltest::openAndDownload())
            return false;
        m_link->setDroneIdProperty(kDrone);
        return true;
    }

    QList<mavlink_param_set_t> setsOf(const QString &name) const
    {
        QList<mavlink_param_set_t> sets;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
            mavlink_param_set_t s;
            mavlink_msg_param_set_decode(&r.msg, &s);
            if (paramName(s.param_id) == name)
                sets.append(s);
        }
        return sets;
    }

    // The rows of the drone's action log, oldest first.
    static QStringList actionRows()
    {
        QFile file(GCSLogs::actionLogPath(kDrone));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList rows;
        const QJsonArray actions =
            QJsonDocument::fromJson(file.readAll()).object().value("CONFIG_ACTION").toArray();
        for (const QJsonValue &a : actions)
            rows.append(a.toObject().value("action").toString());
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        ParamConfirmation::setDefaultTimeouts({kEchoWaitMs});
        m_link = MySerialPort::getInstance();
        QVERIFY(connectTo(PeerKind::Stock));
    }

    void init()
    {
        // The stock vehicle as it came: the name a case had it report later
        // is missing again.
        if (m_vehicle != PeerKind::Stock || !m_link->isSerialPortOpen()
            || m_sim->hasParameter(QStringLiteral("LAND_SPEED")))
            QVERIFY(connectTo(PeerKind::Stock));
        m_silenced.clear();
        m_sim->clearClamps();
        channeltest::settle(m_sim);
        m_sim->clearReceived();
        QFile::remove(GCSLogs::actionLogPath(kDrone));
    }

    void cleanupTestCase()
    {
        channeltest::closeLink();
    }

    // One Update's writes, some of names the vehicle has and some it lacks:
    // only the held names go out, each addressed to the vehicle's autopilot,
    // and the outcome names what the vehicle does not have.
    void guard_data()
    {
        QTest::addColumn<PeerKind>("vehicle");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("outcome");
        const QString ok = QStringLiteral("Parameters are sent to device");
        QTest::newRow("stock copter: held name sent")
            << PeerKind::Stock << QStringList{"RTL_ALT"} << QStringList{"RTL_ALT"} << ok;
        QTest::newRow("copter lacks the name: refused")
            << PeerKind::Stock << QStringList{"MOT_THST_EXPO"} << QStringList{}
            << text("paramsMissing").arg("MOT_THST_EXPO");
        QTest::newRow("copter lacks one of two: the other sent")
            << PeerKind::Stock << QStringList{"LAND_SPEED", "WPNAV_SPEED"} << QStringList{"WPNAV_SPEED"}
            << text("paramsConfirmedOnly").arg("WPNAV_SPEED") + " " + text("paramsMissing").arg("LAND_SPEED");
        QTest::newRow("PX4: an ArduPilot name refused")
            << PeerKind::Px4 << QStringList{"GPS_TYPE", "GPS_TYPE2"} << QStringList{}
            << text("paramsMissing").arg("GPS_TYPE, GPS_TYPE2");
        QTest::newRow("PX4: its own name sent")
            << PeerKind::Px4 << QStringList{"MPC_XY_VEL_MAX"} << QStringList{"MPC_XY_VEL_MAX"} << ok;
    }

    void guard()
    {
        QFETCH(PeerKind, vehicle);
        QFETCH(QStringList, names);
        QFETCH(QStringList, sent);
        QFETCH(QString, outcome);
        if (vehicle != m_vehicle)
            QVERIFY(connectTo(vehicle));
        m_sim->clearReceived();

        ParamConfirmation page;
        QSignalSpy reported(&page, &ParamConfirmation::reported);
        QSignalSpy refused(ParamSender::instance(), &ParamSender::paramWriteRefused);
        page.begin();
        ReadDatabase db;
        for (const QString &name : names)
            QCOMPARE(ParamWrite::write(db, name, 7), sent.contains(name));
        page.finish(QStringLiteral("Parameters are sent to device"));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, kWait);
        QCOMPARE(reported.first().first().toString(), outcome);

        QStringList refusedNames;
        for (const QList<QVariant> &r : refused) {
            refusedNames << r.at(0).toString();
            QCOMPARE(r.at(1).toString(), text("paramsMissing").arg(r.at(0).toString()));
        }
        for (const QString &name : names) {
            QCOMPARE(refusedNames.contains(name), !sent.contains(name));
            // A refused name never enters the tables either.
            if (!sent.contains(name))
                QVERIFY(!m_link->paramWriteUnconfirmed(name));
        }

        channeltest::settle(m_sim);
        for (const QString &name : names) {
            const QList<mavlink_param_set_t> sets = setsOf(name);
            QCOMPARE(sets.size(), sent.contains(name) ? 1 : 0);
            for (const mavlink_param_set_t &s : sets) {
                QCOMPARE(int(s.target_system), int(VehicleIds::kSystem));
                QCOMPARE(int(s.target_component), int(VehicleIds::kAutopilot));
            }
        }
    }

    // A set that belongs together writes the names the vehicle has and
    // refuses only the one it lacks.
    void setSkipsOnlyTheMissingName()
    {
        ReadDatabase db;
        QSignalSpy refused(ParamSender::instance(), &ParamSender::paramWriteRefused);
        QVERIFY(!ParamWrite::writeAll(db, {{"RTL_ALT", 1800}, {"LAND_SPEED", 50}, {"WPNAV_SPEED", 600}}));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first().first().toString(), QStringLiteral("LAND_SPEED"));
        channeltest::settle(m_sim);
        QCOMPARE(setsOf("RTL_ALT").size(), 1);
        QCOMPARE(setsOf("WPNAV_SPEED").size(), 1);
        QCOMPARE(setsOf("LAND_SPEED").size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->parameterValue("RTL_ALT", 0), 1800.0f, kWait);
        QVERIFY(ParamWrite::write(db, "RTL_ALT", 1500));
    }

    // A name the vehicle reports only later (a feature's settings appear
    // once it is enabled) is refused before its PARAM_VALUE and sent after
    // it, with the page's success.
    void nameReportedLaterIsSent()
    {
        const QString name = QStringLiteral("LAND_SPEED");
        ReadDatabase db;
        QSignalSpy refused(ParamSender::instance(), &ParamSender::paramWriteRefused);
        QVERIFY(!ParamWrite::write(db, name, 50));
        QCOMPARE(refused.count(), 1);

        m_sim->putParameter(name, 30, MAV_PARAM_TYPE_INT16);
        m_sim->reportParameter(name);
        QTRY_VERIFY_WITH_TIMEOUT(m_link->vehicleReported(name), kWait);

        ParamConfirmation page;
        QSignalSpy reported(&page, &ParamConfirmation::reported);
        page.begin();
        QVERIFY(ParamWrite::write(db, name, 50));
        page.finish(QStringLiteral("Parameters are sent to device"));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, kWait);
        QCOMPARE(reported.first().first().toString(), QStringLiteral("Parameters are sent to device"));
        QCOMPARE(refused.count(), 1);
        channeltest::settle(m_sim);
        const QList<mavlink_param_set_t> sets = setsOf(name);
        QCOMPARE(sets.size(), 1);
        QCOMPARE(int(sets.first().param_type), int(MAV_PARAM_TYPE_INT16));
        QCOMPARE(m_sim->parameterValue(name, 0), 50.0f);
    }

    // A file's rows of names the vehicle lacks are listed and never sent;
    // the others are.
    void uploadListsMissingNames()
    {
        const QString path = m_dir.filePath("guard.param");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("WPNAV_SPEED,650\nNOT_ON_VEHICLE,5\nLAND_SPEED,50\n");
        f.close();
        AdvanceSetting *editor = AdvanceSetting::instance();
        editor->setTimings({300, 2});
        editor->uploadParamToDevice(path);
        QTRY_COMPARE_WITH_TIMEOUT(editor->paramStatus(), int(AdvanceSetting::Finished), 4 * kWait);
        QCOMPARE(editor->missingParams(), (QStringList{"NOT_ON_VEHICLE,5", "LAND_SPEED,50"}));
        QVERIFY(editor->notConfirmedParams().isEmpty());
        channeltest::settle(m_sim);
        QCOMPARE(setsOf("NOT_ON_VEHICLE").size(), 0);
        QCOMPARE(setsOf("LAND_SPEED").size(), 0);
        QCOMPARE(setsOf("WPNAV_SPEED").size(), 1);
        QCOMPARE(m_sim->parameterValue("WPNAV_SPEED", 0), 650.0f);
        ReadDatabase db;
        QVERIFY(ParamWrite::write(db, "WPNAV_SPEED", 500));
    }

    // The record keeps the type the vehicle reported with each value.
    void recordKeepsTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("whole");
        QTest::newRow("INT32") << "RTL_ALT" << int(MAV_PARAM_TYPE_INT32) << true;
        QTest::newRow("INT8") << "BAT1_N_CELLS" << int(MAV_PARAM_TYPE_INT8) << true;
        QTest::newRow("REAL32") << "ATC_INPUT_TC" << int(MAV_PARAM_TYPE_REAL32) << false;
        QTest::newRow("never reported") << "LAND_SPEED" << -1 << false;
    }

    void recordKeepsTypes()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(bool, whole);
        QCOMPARE(ReportedParams::type(name), type);
        QCOMPARE(ReportedParams::holdsWholeNumbers(name), whole);
        double v = -1;
        QCOMPARE(ReportedParams::value(name, &v), type >= 0);
    }

    // Action-log rows come from the echo: the row for a write the vehicle
    // took, with the value it confirmed; none for one it ignored, clamped
    // or could not take.
    void rowsFromEchoes_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("written");
        QTest::addColumn<QString>("row"); // empty: no row
        QTest::newRow("stock echo: the row") << Answer::Echoes << "RTL_ALT" << 2000.0 << "Return altitude 2000";
        QTest::newRow("never echoes: no row") << Answer::NeverEchoes << "RTL_ALT" << 2000.0 << "";
        QTest::newRow("clamped to 1000: no row") << Answer::Clamps << "RTL_ALT" << 2000.0 << "";
        QTest::newRow("lacks the name: no row") << Answer::Lacks << "LAND_SPEED" << 50.0 << "";
    }

    void rowsFromEchoes()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, name);
        QFETCH(double, written);
        QFETCH(QString, row);
        if (answer == Answer::NeverEchoes)
            m_silenced.insert(name);
        if (answer == Answer::Clamps)
            m_sim->setClamp(name, 0, 1000);
        ParamEchoRows *rows = ParamEchoRows::instance();
        QSignalSpy undone(m_link, &MySerialPort::paramWriteUndone);
        ReadDatabase db;
        const QString before = m_link->reportedValueText(name);
        QCOMPARE(ParamWrite::write(db, name, written), answer != Answer::Lacks);
        QCOMPARE(rows->logOnEcho(name, QStringLiteral("Return altitude %1")), answer != Answer::Lacks);
        // Nothing before the vehicle's word.
        QCOMPARE(actionRows(), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(rows->waitingCount(), 0, kWait);
        // The write's own row (every confirmed write has one), then the
        // page's words.
        QStringList expected;
        if (!row.isEmpty())
            expected << ParamEchoRows::changeRow(name, before, m_link->reportedValueText(name), QString()) << row;
        QCOMPARE(actionRows(), expected);
        if (answer == Answer::NeverEchoes)
            QCOMPARE(undone.count(), 1);
        if (answer == Answer::Clamps)
            QCOMPARE(ReportedParams::type(name), int(MAV_PARAM_TYPE_INT32));

        // The vehicle's own value back for the next case.
        m_silenced.clear();
        m_sim->clearClamps();
        if (answer != Answer::Lacks) {
            QVERIFY(ParamWrite::write(db, name, 1500));
            QTRY_VERIFY_WITH_TIMEOUT(!m_link->paramWriteUnconfirmed(name), kWait);
        }
    }

    // Every write the vehicle confirmed has its row in the action log, from
    // the echo, whatever sent it: a page's write with no words of its own,
    // a question's yes (the crash check turned off, with the consent that
    // sent it), a file's values; old and new value in each. A write the
    // vehicle ignores has none.
    void everyConfirmedWriteLogged()
    {
        const auto reported = [this](const char *name) { return m_link->reportedValueText(QLatin1String(name)); };
        const QStringList names {"WPNAV_SPEED", "FS_CRASH_CHECK", "RTL_ALT", "ATC_INPUT_TC"};
        QHash<QString, QString> before;
        for (const QString &name : names)
            before.insert(name, m_link->reportedValueText(name));
        ReadDatabase db;
        QVERIFY(ParamWrite::write(db, "WPNAV_SPEED", 600));
        const WriteEffects::Effect crash = WriteEffects::ofParam(QStringLiteral("FS_CRASH_CHECK"), 0);
        QVERIFY(crash.needsConsent());
        QVERIFY(WriteEffectsModel::instance()->consent(QStringLiteral("FS_CRASH_CHECK"), 0));
        QVERIFY(ParamWrite::write(db, "FS_CRASH_CHECK", 0));
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->paramWriteUnconfirmed("FS_CRASH_CHECK"), kWait);
        m_silenced.insert(QStringLiteral("BAT1_N_CELLS"));
        QSignalSpy undone(m_link, &MySerialPort::paramWriteUndone);
        QVERIFY(ParamWrite::write(db, "BAT1_N_CELLS", 6));
        QTRY_COMPARE_WITH_TIMEOUT(undone.count(), 1, kWait);

        QFile file(m_dir.filePath(QStringLiteral("load.param")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RTL_ALT,1700\nATC_INPUT_TC,0.2\n");
        file.close();
        AdvanceSetting::instance()->uploadParamToDevice(file.fileName());
        QTRY_VERIFY_WITH_TIMEOUT(!AdvanceSetting::instance()->uploading(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->paramWriteUnconfirmed("ATC_INPUT_TC"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(actionRows().size(), 4, kWait);
        QStringList expected;
        for (const QString &name : names)
            expected << ParamEchoRows::changeRow(name, before.value(name), reported(name.toLatin1().constData()),
                                                 name == QLatin1String("FS_CRASH_CHECK") ? crash.words : QString());
        QCOMPARE(actionRows(), expected);
        QVERIFY(actionRows().at(1).contains(crash.words));
        QCOMPARE(reported("FS_CRASH_CHECK"), QStringLiteral("0"));
        // The stock vehicle's values back for the next case.
        QVERIFY(connectTo(PeerKind::Stock));
    }

    // A closed link leaves nothing of the vehicle in the record, the list or
    // the export; the history at sign-out reads the copy taken at the close,
    // with that vehicle's id.
    void closedLinkForgetsTheVehicle()
    {
        double v = 0;
        QVERIFY(ReportedParams::value("RTL_ALT", &v));
        QVERIFY(!AdvanceSetting::instance()->dataList().isEmpty());
        QVERIFY(channeltest::closeLink());
        QVERIFY(!ReportedParams::value("RTL_ALT", &v));
        QCOMPARE(ReportedParams::type("RTL_ALT"), -1);
        QVERIFY(AdvanceSetting::instance()->dataList().isEmpty());
        const ClosedLinkReport &closed = m_link->reportAtClose();
        QCOMPARE(closed.droneId, kDrone);
        QVERIFY(closed.complete);
        QCOMPARE(closed.params.valueText("RTL_ALT"), QStringLiteral("1500"));
        QCOMPARE(closed.params.type("BAT1_N_CELLS"), int(MAV_PARAM_TYPE_INT8));
        // A write now has no vehicle to go to.
        ReadDatabase db;
        QVERIFY(!ParamWrite::write(db, "RTL_ALT", 1600));
    }
};

QTEST_MAIN(TestParamGuard)
#include "tst_paramguard.moc"
