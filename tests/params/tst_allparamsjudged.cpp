// All Parameters' edits judged by the vehicle's own documentation, against the simulated vehicle
// over TCP as an ArduCopter, a Rover, a PX4 quadrotor and an ArduPlane (the station's own table).
//
// A write that switches a protection, a sensor or an input off is held for
// one question and nothing leaves; a harmless write of the same vehicle
// leaves at once.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "AdvanceSetting.h"
#include "MySerialPort.h"
#include "ParamSetRecording.h"
#include "WriteConsent.h"
#include "WriteEffects.h"

using paramsets::Sent;

namespace {

// One vehicle the test connects as: the tag its rows use, the heartbeat type given to the
// simulated vehicle, whether it acts as PX4, and the parameters it holds from the start.
struct Kind
{
    const char *tag;
    uint8_t type;
    bool px4;
    QList<SimVehicle::Param> params;
};

// Built once, so connectKind can keep a pointer into it. Each kind holds every parameter its rows
// write, at the value the judgement compares against; for example, copter COMPASS_ENABLE sits at 1
// before a row writes 0. SYSID_MYGCS 200 is the id the SYSID_ENFORCE row expects in its question.
const QList<Kind> &kinds()
{
    static const QList<Kind> list {
        {"copter", MAV_TYPE_QUADROTOR, false,
         {{"COMPASS_ENABLE", 1}, {"INS_ENABLE_MASK", 127}, {"AHRS_EKF_TYPE", 3}, {"RC_PROTOCOLS", 1},
          {"BATT_LOW_VOLT", 10.5f}, {"BATT_CRT_VOLT", 10}, {"FLTMODE_CH", 5}, {"RC3_REVERSED", 0},
          {"SYSID_ENFORCE", 0}, {"SYSID_MYGCS", 200}, {"WPNAV_SPEED", 500}, {"FS_OPTIONS", 19}}},
        {"rover", MAV_TYPE_GROUND_ROVER, false,
         {{"FS_ACTION", 2}, {"MODE_CH", 8}, {"COMPASS_ENABLE", 1}, {"CRUISE_SPEED", 2}}},
        {"px4", MAV_TYPE_QUADROTOR, true,
         {{"RC_MAP_THROTTLE", 3, MAV_PARAM_TYPE_INT32}, {"COM_RC_IN_MODE", 0, MAV_PARAM_TYPE_INT32},
          {"NAV_DLL_ACT", 2, MAV_PARAM_TYPE_INT32}, {"MPC_XY_VEL_MAX", 12}}},
        {"plane", MAV_TYPE_FIXED_WING, false,
         {{"FS_SHORT_ACTN", 0}, {"FS_LONG_ACTN", 1}, {"FLTMODE_CH", 8}, {"TRIM_ARSPD_CM", 1200}}},
    };
    return list;
}

} // namespace

// Drives writes through AdvanceSetting::writeValue for each kind, one row per write, and checks
// both the question asked and what reaches the simulated vehicle.
class TestAllParamsJudged : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The vehicle of the connected kind, deleted and made anew whenever the kind changes.
    SimVehicle *m_sim = nullptr;
    // Tag of the kind now connected; empty until the first connect.
    QString m_kind;

    // Keeps the open link when the tag is the one already connected. Otherwise it closes the link,
    // replaces the vehicle, opens and downloads again, and waits until the station judges by the
    // new vehicle's documentation. As the rows are grouped by kind, a full run connects four
    // times.
    bool connectKind(const QString &tag)
    {
        if (tag == m_kind)
            return true;
        const Kind *kind = nullptr;
        for (const Kind &k : kinds())
            if (QLatin1String(k.tag) == tag)
                kind = &k;
        // An unknown tag fails before anything is torn down.
        if (!kind || !channeltest::closeLink())
            return false;
        delete m_sim;
        m_sim = channeltest::makeVehicle(this, kind->params);
        if (!m_sim)
            return false;
        m_sim->setVehicleType(kind->type);
        m_sim->setPx4(kind->px4);
        if (!channeltest::openAndDownload())
            return false;
        // Set only after the download succeeds, so after a failure the next row of that kind
        // connects again instead of reusing the link.
        m_kind = tag;
        // A PX4 vehicle is judged by PX4 documentation, and any other by what its ArduPilot
        // heartbeat type maps to.
        const auto wanted = kind->px4 ? WriteEffects::Documentation::Px4
                                      : WriteEffects::documentationOf(MAV_AUTOPILOT_ARDUPILOTMEGA, kind->type);
        // False when the station has not switched within kWait.
        return QTest::qWaitFor([wanted] { return WriteEffects::vehicleDocumentation() == wanted; },
                               channeltest::kWait);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        MySerialPort::getInstance()->setProvesBeforeActing(false);
    }

    void cleanupTestCase() { channeltest::closeLink(); }

    // Rows are named by kind, parameter and written text, as "copter COMPASS_ENABLE 0", and are
    // grouped by kind to spare reconnects.
    void allParametersAsks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");
        struct Row
        {
            const char *kind;
            const char *name;
            const char *text;
            const char *words; // "" for a write that leaves at once
        };
        const Row rows[] = {
            {"copter", "COMPASS_ENABLE", "0", "switches off the compasses"},
            {"copter", "INS_ENABLE_MASK", "0", "FirstIMU"},
            {"copter", "AHRS_EKF_TYPE", "0", "position estimator"},
            {"copter", "RC_PROTOCOLS", "0", "every radio protocol"},
            {"copter", "BATT_LOW_VOLT", "0", "low battery voltage failsafe"},
            {"copter", "FLTMODE_CH", "0", "flight mode switch"},
            {"copter", "RC3_REVERSED", "1", "reverses"},
            {"copter", "SYSID_ENFORCE", "1", "system id 200"},
            {"copter", "WPNAV_SPEED", "1000", ""},
            {"copter", "FS_OPTIONS", "0", ""},
            {"rover", "FS_ACTION", "0", "\"Nothing\""},
            {"rover", "MODE_CH", "0", "MODE_CH"},
            {"rover", "COMPASS_ENABLE", "0", "compasses"},
            {"rover", "CRUISE_SPEED", "3", ""},
            {"px4", "RC_MAP_THROTTLE", "0", "throttle stick"},
            {"px4", "COM_RC_IN_MODE", "1", "gives up the radio"},
            {"px4", "NAV_DLL_ACT", "0", "data link loss failsafe"},
            {"px4", "MPC_XY_VEL_MAX", "10", ""},
            {"plane", "FS_SHORT_ACTN", "3", "short radio failsafe action"},
            {"plane", "FS_LONG_ACTN", "0", "the flight would continue"},
            {"plane", "FLTMODE_CH", "0", "flight mode switch"},
            {"plane", "TRIM_ARSPD_CM", "1500", ""},
        };
        for (const Row &r : rows)
            QTest::addRow("%s %s %s", r.kind, r.name, r.text) << QString::fromLatin1(r.kind) << QString::fromLatin1(r.name)
                                                              << QString::fromLatin1(r.text) << QString::fromLatin1(r.words);
    }

    void allParametersAsks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, words);
        QVERIFY(connectKind(kind));
        // Earlier answers and held writes are cleared, so one row's consent cannot let the next
        // row's write through or leave a question pending.
        WriteConsent::instance()->forget();
        WriteEffectsModel::instance()->dropHeld();
        // Only the PARAM_SETs the vehicle receives from here on are recorded.
        paramsets::startRecording(m_sim);
        QSignalSpy asked(WriteEffectsModel::instance(), &WriteEffectsModel::consentWanted);
        // The rows expect false for a write that is held for a question, and true for a harmless
        // one.
        const bool sent = AdvanceSetting::instance()->writeValue(name, text);
        // Harmless: no question is asked, and exactly one PARAM_SET leaves, for this parameter.
        if (words.isEmpty()) {
            QVERIFY(sent);
            QCOMPARE(asked.size(), 0);
            const QList<Sent> sets = paramsets::recorded(m_sim);
            QCOMPARE(sets.size(), 1);
            QCOMPARE(sets.first().name, name);
            return;
        }
        // Protective: the write is held and asked once, with a question naming the parameter and
        // the row's words, and nothing is sent.
        QVERIFY(!sent);
        QCOMPARE(asked.size(), 1);
        const QString question = asked.first().at(0).toString();
        QVERIFY2(question.contains(words) && question.contains(name), qPrintable(question));
        QCOMPARE(paramsets::recorded(m_sim), QList<Sent>());
        // No: nothing leaves, and the vehicle keeps its value.
        WriteEffectsModel::instance()->dropHeld();
        QCOMPARE(paramsets::recorded(m_sim), QList<Sent>());
    }
};

QTEST_MAIN(TestAllParamsJudged)
#include "tst_allparamsjudged.moc"
