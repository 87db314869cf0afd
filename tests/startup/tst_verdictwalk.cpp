// The verdicts on accepted commands, walked: every command whose effect the
// station watches, against the simulated vehicle over TCP reporting once a
// link second (a 200 ms "second"), doing it in time, late within the bound,
// late with 45 % of its reports lost, never, only after the verdict,
// elsewhere, or in an equivalent mode; the count of reports a verdict
// waits for; and the vehicle falling silent while a verdict waits.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <functional>
#include <memory>

#include "CommandSender.h"
#include "OutcomeLine.h"
#include "EffectWatch.h"
#include "LinkConstants.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "SettingsHandler.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "SimVehiclePayload.h"
#include "UIUpdater.h"
#include "Vehicle.h"
#include "VehicleTypeManager.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 15000;
// The link's second: long enough that a report sent before the vehicle did
// something is read before the bound passes, even on a loaded machine.
constexpr int kUnitMs = 200;
// The bound of every effect, the production one in link seconds. The slow
// bound (a climb, a gimbal's turn) is shortened to the same, so that each
// kind of report is walked against the same clock.
constexpr int kBoundUnits = 3;
// Where in its second the vehicle reports, counted from the command: the
// report after the bound comes 0.2 s after it, the one before 0.8 s before.
constexpr int kPhaseMs = kUnitMs / 5;

using Evidence = EffectWatch::Evidence;

// What the vehicle does of the command it accepted. When it acts is counted
// in its own reports since the command, not in time: a machine that holds
// the walk up then delays its reports and its act alike, and never turns a
// report sent before the act into one read after the bound.
enum When {
    InTime,       // after its first report: the second shows it
    Late,         // after its second: the third shows it, the last report
                  // that can before three that do not would be a verdict
    LateLossy,    // after its third, with 45 % of the reports of its kind
                  // lost: the second is, so the fourth shows it after the
                  // bound, and only two that do not show it came
    Never,
    AfterVerdict, // once the verdict is said
    Elsewhere,    // after the verdict, a mode neither asked nor held before
    Equivalent,   // in time, in the mode the vehicle returns in
};

struct Row
{
    const char *name;
    bool quadplane;
    int command; // its own number; CommandSender::kSetMode for a mode
    float param1;
    float param3;
    uint32_t mode;        // the mode asked (a SET_MODE)
    uint32_t modeBefore;
    bool armedBefore;
    Evidence evidence;
    int showsAsMode;      // the mode that shows it; -1: not a mode
    int equivalentMode;   // the vehicle's own way of doing it; -1: none
    const char *what;     // the command as the outcome line names it
    const char *verdict;  // the words while the vehicle does not do it
};

// Copter modes: STABILIZE 0, ALT HOLD 2, LOITER 5, RTL 6, LAND 9, SMART_RTL
// 21; plane modes: FBW A 5, RTL 11, QLOITER 19, QRTL 21.
const QList<Row> &rows()
{
    static const QList<Row> list {
        {"flight mode LOITER", false, CommandSender::kSetMode, 0, 0, 5, 0, false,
         Evidence::Heartbeat, 5, -1, "flight mode LOITER",
         "The vehicle accepted LOITER but stays in STABILIZE"},
        {"flight mode RTL (copter)", false, CommandSender::kSetMode, 0, 0, 6, 0, false,
         Evidence::Heartbeat, 6, 21, "flight mode RTL",
         "The vehicle accepted RTL but stays in STABILIZE"},
        {"flight mode RTL (quadplane)", true, CommandSender::kSetMode, 0, 0, 11, 19, false,
         Evidence::Heartbeat, 11, 21, "flight mode RTL",
         "The vehicle accepted RTL but stays in QLOITER"},
        {"arm", false, MAV_CMD_COMPONENT_ARM_DISARM, 1, 0, 0, 0, false, Evidence::Heartbeat, -1,
         -1, "arm", "The vehicle accepted arm but stays disarmed"},
        {"disarm", false, MAV_CMD_COMPONENT_ARM_DISARM, 0, 0, 0, 0, true, Evidence::Heartbeat,
         -1, -1, "disarm", "The vehicle accepted disarm but stays armed"},
        {"return to launch (copter)", false, MAV_CMD_NAV_RETURN_TO_LAUNCH, 0, 0, 0, 0, true,
         Evidence::Heartbeat, 6, 21, "return to launch",
         "The vehicle accepted return to launch but stays in STABILIZE"},
        {"return to launch (quadplane)", true, MAV_CMD_NAV_RETURN_TO_LAUNCH, 0, 0, 0, 19, true,
         Evidence::Heartbeat, 11, 21, "return to launch",
         "The vehicle accepted return to launch but stays in QLOITER"},
        {"land", false, MAV_CMD_NAV_LAND, 0, 0, 0, 0, true, Evidence::Heartbeat, 9, -1, "land",
         "The vehicle accepted land but stays in STABILIZE"},
        {"take-off", false, MAV_CMD_NAV_TAKEOFF, 0, 0, 0, 0, true, Evidence::Position, -1, -1,
         "take-off", "The vehicle accepted take-off but stays at 0.0 m"},
        {"gimbal", false, MAV_CMD_DO_MOUNT_CONTROL, -3000, 4500, 0, 0, false, Evidence::Mount, -1,
         -1, "gimbal control",
         "The vehicle accepted gimbal control to pitch -30°, yaw 45° but the gimbal stays at "
         "pitch 0°, yaw 0°"},
        {"sprayer on", false, MAV_CMD_DO_SPRAYER, 1, 0, 0, 0, true, Evidence::ServoOutputs, -1,
         -1, "sprayer on", "The vehicle accepted sprayer on but its pump output stays off"},
    };
    return list;
}

uint32_t lostMessage(Evidence e)
{
    switch (e) {
    case Evidence::Heartbeat:
        return MAVLINK_MSG_ID_HEARTBEAT;
    case Evidence::Position:
        return MAVLINK_MSG_ID_GLOBAL_POSITION_INT;
    case Evidence::Mount:
        return MAVLINK_MSG_ID_MOUNT_ORIENTATION;
    case Evidence::ServoOutputs:
        return MAVLINK_MSG_ID_SERVO_OUTPUT_RAW;
    }
    return 0;
}

// A seed that loses every other report from the second on (".x..x.x.x"):
// of the three reports before a lossy vehicle acts, the second is lost, and
// the fourth, the first after the bound, shows the act; never two heartbeats
// in a row.
constexpr quint32 kLossSeed = 88;

// When the vehicle falls silent: after its yes, before its answer, or with
// the link's telemetry bound before its answer.
enum SilenceAt { AfterYes, BeforeAnswer, TelemetryBound };
} // namespace

class TestVerdictWalk : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;
    std::unique_ptr<SimGimbal> m_gimbal;
    // Everything the vehicle reports, once a link second, as an autopilot
    // streams it; the vehicle's own heartbeat timer is off once connected.
    QTimer m_tick;
    uint16_t m_pumpUs = 1000;
    // The vehicle's reports since the walk's command (-1: none sent yet),
    // and what it does after the report of that count.
    int m_reportsSinceCommand = -1;
    int m_actAfterReport = 0;
    std::function<void()> m_act;

    MySerialPort *link() { return MySerialPort::getInstance(); }
    UIUpdater *ui() { return UIUpdater::getInstance(); }
    EffectWatch &watch() { return link()->effectWatch(); }

    void report()
    {
        if (!m_sim)
            return;
        m_sim->sendHeartbeat();
        m_sim->sendPosition();
        m_gimbal->report();
        mavlink_servo_output_raw_t out {};
        out.servo9_raw = m_pumpUs;
        SIM_SEND(*m_sim, SERVO_OUTPUT_RAW, out);
        if (m_reportsSinceCommand >= 0 && ++m_reportsSinceCommand == m_actAfterReport && m_act)
            m_act();
    }

    bool connectVehicle(bool quadplane)
    {
        m_sim = std::make_unique<SimVehicle>();
        if (quadplane) {
            m_sim->setVehicleType(MAV_TYPE_FIXED_WING);
            m_sim->setParameters({{QStringLiteral("Q_ENABLE"), 1, MAV_PARAM_TYPE_INT8},
                                  {QStringLiteral("TRIM_ARSPD_CM"), 1200, MAV_PARAM_TYPE_INT32}});
            m_sim->setBanner({QStringLiteral("ArduPlane V4.4.0 (3b8e9d1c)")});
        } else {
            m_sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                                  {QStringLiteral("FRAME_TYPE"), 0, MAV_PARAM_TYPE_INT8}});
            m_sim->setBanner({QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")});
        }
        m_gimbal = std::make_unique<SimGimbal>(m_sim.get());
        // It hears the command but turns only when the walk says.
        m_gimbal->setAnswers(false);
        m_gimbal->setAngles(0, 0, 0);
        if (!simlink::connectTo(*m_sim, kUnitMs, kWait))
            return false;
        ui()->getCustomeModeList();
        m_sim->stopHeartbeats();
        m_tick.start(kUnitMs);
        return true;
    }

    // The outcome line's words, for a failure's message.
    static QByteArray outcomeLineWords()
    {
        QStringList words;
        const QVariantList ends = CommandSender::instance()->earlierEnds()
                                  + CommandSender::instance()->shownEnds();
        for (const QVariant &e : ends)
            words << e.toMap().value(QStringLiteral("text")).toString();
        return QStringLiteral("outcome line: [%1]").arg(words.join(QStringLiteral(" | "))).toUtf8();
    }

    static bool outcomeLineAllGood()
    {
        const QVariantList ends = CommandSender::instance()->earlierEnds()
                                  + CommandSender::instance()->shownEnds();
        for (const QVariant &e : ends)
            if (!e.toMap().value(QStringLiteral("good")).toBool())
                return false;
        return true;
    }

    // The line of the page the command was sent from.
    QString pageLine(const Row &r)
    {
        return r.command == CommandSender::kSetMode ? ui()->modeNotShown() : ui()->commandNotShown();
    }

    void perform(const Row &r, bool equivalent)
    {
        if (r.command == MAV_CMD_COMPONENT_ARM_DISARM)
            m_sim->setBaseMode(uint8_t(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED
                                       | (r.param1 > 0 ? MAV_MODE_FLAG_SAFETY_ARMED : 0)));
        else if (r.showsAsMode >= 0)
            m_sim->setCustomMode(uint32_t(equivalent ? r.equivalentMode : r.showsAsMode));
        else if (r.command == MAV_CMD_NAV_TAKEOFF)
            m_sim->setPosition(47.0, 8.0, 502000, 2000);
        else if (r.command == MAV_CMD_DO_MOUNT_CONTROL)
            m_gimbal->setAngles(0, r.param1 / 100, r.param3 / 100);
        else if (r.command == MAV_CMD_DO_SPRAYER)
            m_pumpUs = 1500;
    }

    // The vehicle as the row finds it, its state read by the station; the
    // vehicle acknowledges the command and does only what the walk says.
    bool standAsBefore(const Row &r)
    {
        m_pumpUs = 1000;
        m_gimbal->setAngles(0, 0, 0);
        m_sim->setPosition(47.0, 8.0, 500000, 0);
        m_sim->setCustomMode(r.modeBefore);
        m_sim->setBaseMode(uint8_t(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED
                                   | (r.armedBefore ? MAV_MODE_FLAG_SAFETY_ARMED : 0)));
        m_sim->setKeepsModeOnSetMode(true);
        m_sim->setKeepsArmedStateOnArm(true);
        const QString mode = ui()->modeName(int(r.modeBefore));
        const QString armed = r.armedBefore ? QStringLiteral("ARMED") : QStringLiteral("DISARMED");
        return QTest::qWaitFor(
            [&] {
                const EffectWatch::Reports &now = watch().reports();
                return ui()->knownMode() == mode && ui()->vehicleArmingStatus() == armed
                       && now.position && now.mount && now.servoOutputs
                       && now.relativeAltMm == 0;
            },
            kWait);
    }

    void send(const Row &r)
    {
        if (r.command == CommandSender::kSetMode) {
            CommandSender::instance()->sendSetMode(
                r.mode, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, -1, -1,
                QStringLiteral("flight mode %1").arg(ui()->modeName(int(r.mode))));
            return;
        }
        CommandSender::Command c;
        c.command = uint16_t(r.command);
        c.params[0] = r.param1;
        c.params[2] = r.param3;
        CommandSender::instance()->send(c);
    }

    // Whether the frame is the row's command as the vehicle receives it.
    static bool isCommand(const Row &r, const mavlink_message_t &msg)
    {
        if (r.command == CommandSender::kSetMode)
            return msg.msgid == MAVLINK_MSG_ID_SET_MODE;
        if (msg.msgid != MAVLINK_MSG_ID_COMMAND_LONG)
            return false;
        mavlink_command_long_t c;
        mavlink_msg_command_long_decode(&msg, &c);
        return c.command == LinkConstants::wireCommand(uint16_t(r.command));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        link()->setTimeUnitMs(kUnitMs);
        // Effects watched from the moment each command is sent: the identity
        // question before each action is the identity walk's to check.
        link()->setProvesBeforeActing(false);
        // Silence is not what this walks: the link's telemetry bound is the
        // longest it takes (36 s at this second), so that a machine holding
        // the walk up for a second or two never ends the vehicle under it,
        // and with it the outcome line the walk reads.
        link()->setTelemTimeOut(180);
        m_tick.setTimerType(Qt::PreciseTimer);
        connect(&m_tick, &QTimer::timeout, this, &TestVerdictWalk::report);
    }

    void init()
    {
        EffectWatch::Timings t;
        t.showWithinMs = kBoundUnits * kUnitMs;
        t.slowShowWithinMs = kBoundUnits * kUnitMs;
        watch().setTimings(t);
    }

    void cleanup()
    {
        m_tick.stop();
        m_reportsSinceCommand = -1;
        m_actAfterReport = 0;
        m_act = nullptr;
        link()->closeSerialPort(0);
        m_gimbal.reset();
        m_sim.reset();
        watch().setTimings(EffectWatch::Timings());
    }

    // Every watched command, whatever the vehicle does of it: a verdict only
    // when the vehicle's reports after the bound still do not show it, none
    // for a vehicle that does it late, through lost reports or its own way;
    // a verdict withdrawn from the page's line and the outcome line the
    // moment the vehicle shows otherwise; and on the outcome line the
    // vehicle's yes naming the command, whatever followed.
    void walk_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("when");
        const char *whens[] = {"done in time", "done late", "done late, 45 % of its reports lost",
                               "never done", "done after the verdict",
                               "another mode after the verdict", "done its own way"};
        for (int i = 0; i < rows().size(); ++i) {
            const Row &r = rows().at(i);
            for (int w = InTime; w <= Equivalent; ++w) {
                if (w == Equivalent && r.equivalentMode < 0)
                    continue;
                if (w == Elsewhere && r.showsAsMode < 0 && r.command != CommandSender::kSetMode)
                    continue;
                QTest::addRow("%s, %s", r.name, whens[w]) << i << w;
            }
        }
    }

    void walk()
    {
        QFETCH(int, row);
        QFETCH(int, when);
        const Row &r = rows().at(row);
        QVERIFY(connectVehicle(r.quadplane));
        QCOMPARE(VehicleTypeManager::instance()->getVehicleType(),
                 LocalStrings::getInstance()->getLocalTextValue(
                     QLatin1String(r.quadplane ? "quadPlane" : "quadCopter")));
        QVERIFY(standAsBefore(r));
        const int command = r.command;
        const QString stateBefore = ui()->vehicleArmingStatus();
        const QString modeBefore = ui()->knownMode();

        // The vehicle reports in step with the command from the moment it
        // hears it, and does it after the report the column says.
        m_actAfterReport = when == InTime || when == Equivalent ? 1 : when == Late ? 2 : when == LateLossy ? 3 : 0;
        const Row *shown = &r;
        m_act = [=] { perform(*shown, when == Equivalent); };
        SimVehicle *sim = m_sim.get();
        connect(sim, &SimVehicle::messageReceived, sim, [=](mavlink_message_t msg) {
            if (!isCommand(*shown, msg))
                return;
            m_tick.stop();
            m_reportsSinceCommand = 0;
            QTimer::singleShot(kPhaseMs, Qt::PreciseTimer, sim, [this] {
                report();
                m_tick.start(kUnitMs);
            });
        });
        if (when == LateLossy)
            m_sim->setRandomLoss(lostMessage(r.evidence), 0.45, kLossSeed);
        QSignalSpy verdicts(&watch(), &EffectWatch::notShown);
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        CommandSender::instance()->dismissEnds();
        send(r);
        const auto outcome = [&] {
            for (const QList<QVariant> &e : ended)
                if (e.at(0).toInt() == command)
                    return e.at(1).toInt();
            return -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(outcome(), int(CommandSender::Accepted), kWait);
        const QString yes = QStringLiteral("The vehicle accepted: %1.").arg(QString::fromUtf8(r.what));
        const QString words = QString::fromUtf8(r.verdict);

        if (when == InTime || when == Late || when == LateLossy || when == Equivalent) {
            // Once the reports show it nothing more is awaited, and nothing
            // was said on the way.
            QTRY_VERIFY_WITH_TIMEOUT(!watch().waiting(command), kWait);
            QVERIFY2(verdicts.isEmpty(), qPrintable(verdicts.value(0).value(1).toString()));
            QVERIFY(!watch().said(command));
            QCOMPARE(pageLine(r), QString());
            QVERIFY2(outcomeLineAllGood(), outcomeLineWords().constData());
            QVERIFY2(onOutcomeLine(yes), outcomeLineWords().constData());
            QCOMPARE(CommandSender::instance()->lastText(), yes);
            if (when == LateLossy)
                QVERIFY(m_sim->framesLost() > 0);
            if (when == Equivalent)
                QTRY_COMPARE_WITH_TIMEOUT(ui()->knownMode(), ui()->modeName(r.equivalentMode), kWait);
            return;
        }

        // The reports never show it: said on the page's line and on the
        // outcome line, beside the vehicle's yes; the shown state stays the
        // vehicle's.
        QTRY_COMPARE_WITH_TIMEOUT(pageLine(r), words, kWait);
        QVERIFY2(onOutcomeLine(words), outcomeLineWords().constData());
        QVERIFY2(onOutcomeLine(yes), outcomeLineWords().constData());
        QCOMPARE(CommandSender::instance()->lastText(), words);
        QCOMPARE(verdicts.size(), 1);
        QCOMPARE(ui()->vehicleArmingStatus(), stateBefore);
        QCOMPARE(ui()->knownMode(), modeBefore);
        if (when == Never)
            return;

        // The vehicle shows otherwise: the words go from every line, the
        // vehicle's yes stays.
        if (when == AfterVerdict)
            perform(r, false);
        else
            m_sim->setCustomMode(r.quadplane ? 5 : 2);
        if (when == Elsewhere) {
            // Moved on without doing it: where it went replaces where it
            // stayed, on every line, so that the vehicle's yes never stands
            // alone for what it did not do.
            const QString went = QString(words).replace(
                QStringLiteral(" stays in %1").arg(modeBefore),
                QStringLiteral(" went to %1").arg(ui()->modeName(r.quadplane ? 5 : 2)));
            QVERIFY(went != words);
            QTRY_COMPARE_WITH_TIMEOUT(pageLine(r), went, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(!onOutcomeLine(words), kWait);
            QVERIFY(onOutcomeLine(went));
            QVERIFY(onOutcomeLine(yes));
            QCOMPARE(CommandSender::instance()->lastText(), went);
            QVERIFY(watch().said(command));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(pageLine(r), QString(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!onOutcomeLine(words), kWait);
        QVERIFY(CommandSender::instance()->lastText() != words);
        QVERIFY2(onOutcomeLine(yes), outcomeLineWords().constData());
        QVERIFY2(outcomeLineAllGood(), outcomeLineWords().constData());
        QVERIFY(!watch().said(command));
    }

    // A verdict waits for both: the bound, and three reports of the
    // effect's kind after the acceptance. Reports sent one by one, each
    // read before the next: with the bound passed, two say nothing and the
    // third says it; before the bound, any number say nothing.
    void verdictWaitsForBoundAndReports_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("boundPassed");
        for (int i : {0, 3, 8, 9, 10}) {
            QTest::addRow("%s, bound passed", rows().at(i).name) << i << true;
            QTest::addRow("%s, within the bound", rows().at(i).name) << i << false;
        }
    }
    void verdictWaitsForBoundAndReports()
    {
        QFETCH(int, row);
        QFETCH(bool, boundPassed);
        const Row &r = rows().at(row);
        EffectWatch::Timings t;
        t.showWithinMs = boundPassed ? 1 : 600000;
        t.slowShowWithinMs = t.showWithinMs;
        watch().setTimings(t);
        QVERIFY(connectVehicle(r.quadplane));
        QVERIFY(standAsBefore(r));
        // The walk reports by hand from here.
        m_tick.stop();
        QSignalSpy verdicts(&watch(), &EffectWatch::notShown);
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        send(r);
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), kWait);
        QCOMPARE(ended.first().at(1).toInt(), int(CommandSender::Accepted));
        QVERIFY(watch().waiting(r.command));
        QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
        // Each report differs from the one before by a little that shows
        // nothing, so that the walk sees it read.
        const auto reportOnce = [&](int n) {
            switch (r.evidence) {
            case Evidence::Heartbeat: {
                const int before = heartbeats.count();
                m_sim->sendHeartbeat();
                return QTest::qWaitFor([&] { return heartbeats.count() > before; }, kWait);
            }
            case Evidence::Position:
                m_sim->setPosition(47.0, 8.0, 500000 + n * 100, n * 100);
                m_sim->sendPosition();
                return QTest::qWaitFor([&] { return watch().reports().relativeAltMm == n * 100; },
                                       kWait);
            case Evidence::Mount:
                m_gimbal->setAngles(0, n * 0.1f, 0);
                m_gimbal->report();
                return QTest::qWaitFor(
                    [&] { return qFuzzyCompare(watch().reports().mountPitch, n * 0.1f); }, kWait);
            case Evidence::ServoOutputs: {
                mavlink_servo_output_raw_t out {};
                out.servo9_raw = uint16_t(1000 + n);
                SIM_SEND(*m_sim, SERVO_OUTPUT_RAW, out);
                return QTest::qWaitFor([&] { return watch().reports().servo9 == 1000 + n; },
                                       kWait);
            }
            }
            return false;
        };
        const int reports = boundPassed ? 2 : 5;
        for (int n = 1; n <= reports; ++n) {
            QVERIFY(reportOnce(n));
            QVERIFY2(verdicts.isEmpty(), qPrintable(QStringLiteral("after report %1").arg(n)));
        }
        QVERIFY(watch().waiting(r.command));
        QCOMPARE(pageLine(r), QString());
        if (!boundPassed)
            return;
        QVERIFY(reportOnce(3));
        QCOMPARE(verdicts.size(), 1);
        QVERIFY(watch().said(r.command));
        QTRY_VERIFY_WITH_TIMEOUT(!pageLine(r).isEmpty(), kWait);
    }

    // The vehicle falls silent while a watched command waits for its word,
    // the link still open. Accepted: its yes on the outcome line gives way
    // to the silence's words there and on the page's line as soon as the
    // vehicle is silent, until its reports, back, show the effect after
    // all. Not yet answered: the command ends in the silence's words, not
    // in a wait's, whether the vehicle's silence or the link's telemetry
    // bound comes first. Never a green line while nothing confirms it.
    void silenceEndsTheVerdict_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("at");
        for (int i = 0; i < rows().size(); ++i)
            QTest::addRow("%s, accepted, then silent", rows().at(i).name) << i << int(AfterYes);
        for (int i : {0, 3, 4, 9}) {
            QTest::addRow("%s, silent before its answer", rows().at(i).name) << i << int(BeforeAnswer);
            QTest::addRow("%s, telemetry bound before its answer", rows().at(i).name)
                << i << int(TelemetryBound);
        }
    }
    void silenceEndsTheVerdict()
    {
        QFETCH(int, row);
        QFETCH(int, at);
        const Row &r = rows().at(row);
        QVERIFY(connectVehicle(r.quadplane));
        QVERIFY(standAsBefore(r));
        if (at != AfterYes) {
            const Row *asked = &r;
            m_sim->setHandler(r.command == CommandSender::kSetMode ? MAVLINK_MSG_ID_SET_MODE
                                                                   : MAVLINK_MSG_ID_COMMAND_LONG,
                              [asked](const mavlink_message_t &msg) { return isCommand(*asked, msg); });
        }
        CommandSender *sender = CommandSender::instance();
        sender->dismissEnds();
        const QString what = QString::fromLatin1(r.what);
        const QString yes = QStringLiteral("The vehicle accepted: %1.").arg(what);
        const QString words =
            at == AfterYes
                ? QStringLiteral("The vehicle accepted %1, then stopped answering: nothing it "
                                 "reported shows it done.")
                      .arg(what)
                : QStringLiteral("The vehicle stopped answering before it answered: %1.").arg(what);
        QSignalSpy silent(&link()->vehicle(), &Vehicle::fellSilent);
        QSignalSpy ended(sender, &CommandSender::ended);
        // Nothing more of the vehicle from here but its answer.
        m_tick.stop();
        send(r);
        if (at == AfterYes)
            QTRY_COMPARE_WITH_TIMEOUT(sender->lastText(), yes, kWait);
        if (at == TelemetryBound) {
            QTRY_VERIFY_WITH_TIMEOUT(sender->isWaiting(r.command), kWait);
            QVERIFY(silent.isEmpty());
            link()->commDataLost();
        }
        QTRY_COMPARE_WITH_TIMEOUT(sender->lastText(), words, kWait);
        QVERIFY(at == TelemetryBound || !silent.isEmpty());
        QVERIFY(!sender->lastGood());
        QVERIFY2(!outcomeLineAllGood() && !outcomeLineWords().contains(yes.toUtf8()),
                 outcomeLineWords());
        QList<QVariantList> ends;
        for (const QVariantList &e : qAsConst(ended))
            if (e.at(0).toInt() == r.command)
                ends.append(e);
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends.first().at(1).toInt(),
                 int(at == AfterYes         ? CommandSender::Accepted
                     : at == BeforeAnswer ? CommandSender::Unanswered
                                          : CommandSender::LinkClosed));
        if (at != AfterYes) {
            QCOMPARE(pageLine(r), QString());
            return;
        }
        QCOMPARE(pageLine(r), words);
        // Back, and doing it: the words go, and the yes stands again.
        perform(r, false);
        m_tick.start(kUnitMs);
        QTRY_COMPARE_WITH_TIMEOUT(pageLine(r), QString(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(sender->lastText(), yes, kWait);
        QVERIFY2(outcomeLineAllGood(), outcomeLineWords());
    }
};

QTEST_MAIN(TestVerdictWalk)
#include "tst_verdictwalk.moc"
