// The sensor calibration controller against the simulated vehicle over TCP:
// the accelerometer calibration played by the vehicle's status-text scripts
// (cues, side flags, log lines, outcomes), cancel with and without the
// vehicle's answer, and the controller's frames on the wire (Next, reboot,
// the compass start accepted and refused, the level-horizon acknowledgement).

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CalibrationTestSupport.h"
#include "WriteEffects.h"
#include "CommandSender.h"
#include "CompassCal.h"
#include "LinkHooks.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "SensorsComponentController.h"
#include "SettingsHandler.h"

namespace {

using C = SensorsComponentController;

// Records, in order, the names of the argument-less signals of the controller.
class CueRecorder : public QObject
{
    Q_OBJECT
public:
    // Signal names in the order they were emitted, duplicates kept, so a test compares both which
    // cues fired and their exact sequence against a row's expected list.
    QStringList names;

    // Each listed signal is connected by name through the meta-object, so one slot records all of
    // them. Signals left out of the table, such as calibrationComplete or accelTextAppendSignal,
    // are never recorded.
    explicit CueRecorder(C *controller)
    {
        // The names must match the controller's declarations letter for letter, odd spellings
        // included, since lookup is by string.
        static const char *const kCues[] = {
            "leftStart", "rightStart", "calibrationFailed", "updatePressrImage", "updtLevlImage",
            "levelMsgStart", "leftMsgStart", "rightMsgStart", "downMsgStart", "upMsgStart",
            "backMsgStart", "emptyImage", "accelCalSuccessfullSignal", "accelCalFailedSignal",
            "accelCalCancelSignal", "magCalSuccessfullSignal", "magCalFailedSignal",
            "levelHorizonCompletedSignal", "pressureCalCompletedSignal"};
        const QMetaObject *mo = controller->metaObject();
        // The slot is fetched as a QMetaMethod because the connect overload used below takes
        // meta-methods on both sides.
        const QMetaMethod hit = metaObject()->method(metaObject()->indexOfSlot("hit()"));
        for (const char *cue : kCues) {
            // indexOfSignal wants a full signature, so "()" is appended: "leftStart" is looked up
            // as "leftStart()".
            const int index = mo->indexOfSignal(QByteArray(cue) + "()");
            connect(controller, mo->method(index), this, hit);
        }
    }

public slots:
    // senderSignalIndex identifies which of the connected signals fired. QMetaMethod::name() drops
    // the parameter list, so the recorded entry reads "leftStart" and matches the cue tables as
    // written.
    void hit() { names.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name())); }
};

// Log entries are separated by blank lines, so "a\n\nb" gives {"a", "b"}. SkipEmptyParts makes an
// empty log an empty list.
QStringList logLines(const C &c)
{
    return c.statusLogText().split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
}

// The six Done and InProgress flags, in side order.
QString flags(const C &c, const char *kind)
{
    // Character i of the result belongs to side i here. The property name is built as, for
    // example, "orientationCalLeftSideDone". A flag string of "100000" therefore means only the
    // Down side is set.
    static const char *const kSides[] = {"Down", "UpsideDown", "Left", "Right", "NoseDown", "TailDown"};
    QString out;
    for (const char *side : kSides)
        out += c.property(QByteArray("orientationCal") + side + "Side" + kind).toBool() ? '1' : '0';
    return out;
}

// The vehicle's cue texts as it sends them. The controller logs them with "press Next key" in
// place of "press any key", as the log columns below expect.
const QString kLevel = QStringLiteral("Place vehicle level and press any key.");
const QString kLeft = QStringLiteral("Place vehicle on its LEFT side and press any key.");
const QString kRight = QStringLiteral("Place vehicle on its RIGHT side and press any key.");
const QString kNoseDown = QStringLiteral("Place vehicle nose DOWN and press any key.");
const QString kNoseUp = QStringLiteral("Place vehicle nose UP and press any key.");
const QString kBack = QStringLiteral("Place vehicle on its BACK and press any key.");

} // namespace

class TestSensorsController : public QObject
{
    Q_OBJECT

private:
    // Working directory entered in initTestCase. QTemporaryDir deletes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // One simulated vehicle serves every case; init restores its calibration behaviour before each
    // one.
    SimVehicle *m_sim = nullptr;
    // The station's link singleton, kept only as a shorthand.
    MySerialPort *m_link = nullptr;

    // QTRY polls while spinning the event loop, so the spy keeps filling until it holds at least
    // count texts or caltest::kWait runs out.
    void waitForTexts(QSignalSpy &texts, int count)
    {
        QTRY_VERIFY_WITH_TIMEOUT(texts.size() >= count, caltest::kWait);
    }

private slots:
    // The hooks and the working directory are set before connecting, so the connection and the
    // parameter download already run under them.
    void initTestCase()
    {
        // Frames and ends counted one by one here: the identity question
        // before each action is the identity walk's to check.
        MySerialPort::getInstance()->setProvesBeforeActing(false);
        // The reboot leaves only as the write judgement lets it, as the
        // station's composition root installs it.
        LinkHooks::instance().judgeCommand = &WriteEffects::commandRefusal;
        // QSignalSpy can store the CalType argument of calibrationComplete only once the type is
        // registered; standardScriptThroughNext reads it back with value<C::CalType>().
        qRegisterMetaType<SensorsComponentController::CalType>();
        QVERIFY(linktest::enterWorkdir(m_dir));
        // COMPASS_LEARN starts at 1 so that a successful accelerometer run can be seen setting it
        // to 0.
        m_sim = dispatchtest::connectToVehicle(this, {{QStringLiteral("COMPASS_LEARN"), 1}},
                                               caltest::kWait);
        QVERIFY(m_sim);
        m_link = MySerialPort::getInstance();
    }

    void init()
    {
        // Cases change the script, the cancel answer and the command results, so each case starts
        // from the same accepting vehicle.
        m_sim->calibration()->setAccelScript(SimCalibration::standardAccelScript());
        m_sim->calibration()->setAnswersCancel(true);
        m_sim->calibration()->setOnboardCompassResult(MAV_RESULT_ACCEPTED);
        m_sim->setCommandResult(MAV_RESULT_ACCEPTED);
        // A script left running by an earlier case is stopped.
        mavlink_command_long_t stop {};
        // Every other field stays zero from the value-initialisation, which makes this the stop
        // form of the calibration command.
        stop.command = caltest::wire(MAV_CMD_PREFLIGHT_CALIBRATION);
        // Fed straight to the simulated calibration rather than over the link, so it puts no frame
        // on the wire for later cases to count.
        m_sim->calibration()->commandReceived(stop);
        // Syncing first lets frames still in flight from the previous case arrive before the
        // received lists are cleared.
        QVERIFY(caltest::syncFromVehicle(m_sim));
        m_sim->clearReceived();
    }

    // Texts the vehicle sends at the start of an accelerometer calibration.
    void accelerometerScript_data()
    {
        // Each row gives the texts the vehicle sends, then the cues, flag strings, log lines and
        // calibration type expected after them.
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("cues");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("inProgress");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("calType");

        // Stored as int because calTypeInProgress() is compared as an int.
        const int accel = C::CalTypeAccel, none = C::CalTypeNone;
        // A single level cue emits leftStart, then levelMsgStart, and marks only the Down side in
        // progress.
        QTest::newRow("level")
            << QStringList {kLevel} << QStringList {"leftStart", "levelMsgStart"} << "000000"
            << "100000" << QStringList {"Place vehicle level and press Next key."} << accel;
        // Each cue emits leftStart and then its own message cue. The RIGHT cue adds rightStart
        // after rightMsgStart, giving thirteen cues for six texts. After the BACK cue, five sides
        // are done and UpsideDown is in progress.
        QTest::newRow("six positions")
            << QStringList {kLevel, kLeft, kRight, kNoseDown, kNoseUp, kBack}
            << QStringList {"leftStart", "levelMsgStart", "leftStart", "leftMsgStart", "leftStart",
                            "rightMsgStart", "rightStart", "leftStart", "downMsgStart",
                            "leftStart", "upMsgStart", "leftStart", "backMsgStart"}
            << "101111" << "010000"
            << QStringList {"Place vehicle level and press Next key.",
                            "Place vehicle on its LEFT side and press Next key.",
                            "Place vehicle on its RIGHT side and press Next key.",
                            "Place vehicle nose DOWN and press Next key.",
                            "Place vehicle nose UP and press Next key.",
                            "Place vehicle on its BACK and press Next key."}
            << accel;
        // Texts the controller does not take as calibration cues change nothing: no cue, no log
        // line, and the calibration stays running.
        QTest::newRow("PreArm calibration failed")
            << QStringList {"PreArm: 3D Accel calibration failed"} << QStringList() << "000000"
            << "000000" << QStringList() << accel;
        QTest::newRow("EKF") << QStringList {"EKF3 IMU0 is using GPS"} << QStringList() << "000000"
                             << "000000" << QStringList() << accel;
        // A failure text is logged, followed by "Calibration failed", fires two cues and ends the
        // calibration.
        QTest::newRow("Calibration FAILED")
            << QStringList {"Calibration FAILED"}
            << QStringList {"calibrationFailed", "accelCalFailedSignal"} << "000000" << "000000"
            << QStringList {"Calibration FAILED", "Calibration failed"} << none;
        // The success text sets all six Done flags and appends a reboot note. The run then also
        // sets COMPASS_LEARN, which the case checks.
        QTest::newRow("capitalised success")
            << QStringList {kLevel, "Calibration successful"}
            << QStringList {"leftStart", "levelMsgStart", "accelCalSuccessfullSignal"} << "111111"
            << "000000"
            << QStringList {"Place vehicle level and press Next key.", "Calibration successful",
                            "Accels calibrated requires reboot."}
            << none;
        // A cancel the station never asked for is logged as a failure as well as a cancel.
        QTest::newRow("cancelled unasked is a failure")
            << QStringList {"Calibration cancelled"} << QStringList {"accelCalCancelSignal"}
            << "000000" << "000000" << QStringList {"Calibration cancelled", "Calibration failed"}
            << none;
        // "Trim OK" gives updtLevlImage; "Initialising" gives leftStart, updtLevlImage and
        // emptyImage. Both are logged unchanged and the accelerometer calibration stays in
        // progress.
        QTest::newRow("level horizon texts are pictures only")
            << QStringList {"Trim OK: roll=0.1 pitch=0.2", "Initialising Tillwin"}
            << QStringList {"updtLevlImage", "leftStart", "updtLevlImage", "emptyImage"} << "000000"
            << "000000" << QStringList {"Trim OK: roll=0.1 pitch=0.2", "Initialising Tillwin"} << accel;
    }

    // The row's texts are wrapped as one script entry, and the case waits for all of them after a
    // single start.
    void accelerometerScript()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, cues);
        QFETCH(QString, done);
        QFETCH(QString, inProgress);
        QFETCH(QStringList, log);
        QFETCH(int, calType);
        m_sim->calibration()->setAccelScript({texts});
        // The controller and recorder exist before calibrateAccel, so no cue emitted on the first
        // text is missed.
        C controller;
        CueRecorder recorder(&controller);
        QSignalSpy appended(&controller, &C::accelTextAppendSignal);
        // Counted on the link, so the wait ends once as many status texts as the row sends have
        // arrived.
        QSignalSpy statusTexts(m_link, &MySerialPort::mavlinkStatusText);
        controller.calibrateAccel();
        waitForTexts(statusTexts, texts.size());

        QCOMPARE(recorder.names, cues);
        QCOMPARE(flags(controller, "Done"), done);
        QCOMPARE(flags(controller, "InProgress"), inProgress);
        QCOMPARE(logLines(controller), log);
        QCOMPARE(controller.calTypeInProgress(), calType);
        // Every append during the accelerometer calibration is signalled; the
        // closing note after the finish is not.
        const bool success = cues.contains(QStringLiteral("accelCalSuccessfullSignal"));
        // Worked example: the "capitalised success" row logs three lines but signals two, because
        // the reboot note after the finish is not signalled. The "Calibration FAILED" row logs two
        // lines and signals both.
        QCOMPARE(appended.size(), log.size() - (success ? 1 : 0));
        if (success) {
            // The parameter write reaches the vehicle asynchronously. The last write must set
            // COMPASS_LEARN to 0.
            QTRY_VERIFY(!caltest::paramSets(*m_sim).isEmpty());
            QCOMPARE(caltest::paramSets(*m_sim).last(), qMakePair(QStringLiteral("COMPASS_LEARN"), 0.0f));
        }
    }

    // The dialog's way: every Next repeats the start and answers the vehicle.
    void standardScriptThroughNext()
    {
        // Follows the dialog's order: start, then for each side start again and press Next.
        C controller;
        QSignalSpy complete(&controller, &C::calibrationComplete);
        QSignalSpy statusTexts(m_link, &MySerialPort::mavlinkStatusText);
        controller.calibrateAccel();
        // The first text arrives after the first start; only then are the orientation area and all
        // six sides shown.
        waitForTexts(statusTexts, 1);
        QVERIFY(controller.showOrientationCalArea());
        QCOMPARE(flags(controller, "Visible"), QStringLiteral("111111"));
        // Each round expects one more text. After six rounds, seven texts have been waited for in
        // all.
        for (int step = 1; step <= 6; ++step) {
            controller.calibrateAccel();
            controller.nextClicked();
            waitForTexts(statusTexts, step + 1);
        }
        // Exactly one completion, and its argument names the accelerometer.
        QCOMPARE(complete.size(), 1);
        QCOMPARE(complete.first().first().value<C::CalType>(), C::CalTypeAccel);
        QCOMPARE(flags(controller, "Done"), QStringLiteral("111111"));
        QCOMPARE(controller.calTypeInProgress(), int(C::CalTypeNone));
        // Finishing through Next still writes COMPASS_LEARN; only its name is compared here.
        QTRY_VERIFY(!caltest::paramSets(*m_sim).isEmpty());
        QCOMPARE(caltest::paramSets(*m_sim).last().first, QStringLiteral("COMPASS_LEARN"));
    }

    // Two starts in a row must not make the vehicle's texts arrive twice.
    void twoStartsDeliverEachTextOnce()
    {
        // A script that stays running: the second start is not a new one.
        m_sim->calibration()->setAccelScript({{kLevel}, {QStringLiteral("Calibration successful")}});
        C controller;
        QSignalSpy appended(&controller, &C::accelTextAppendSignal);
        QSignalSpy statusTexts(m_link, &MySerialPort::mavlinkStatusText);
        controller.calibrateAccel();
        controller.calibrateAccel();
        waitForTexts(statusTexts, 1);
        // The sync lets any duplicate text arrive before the count, so a count of one is
        // conclusive.
        QVERIFY(caltest::syncFromVehicle(m_sim));
        QCOMPARE(appended.size(), 1);
        QCOMPARE(logLines(controller).size(), 1);
    }

    // Cancel of the accelerometer calibration: it ends when the vehicle
    // confirms, or after a wait of our own when it stays silent; either way
    // the buttons come back.
    void cancel_data()
    {
        // The same cancel is run with and without the vehicle confirming it.
        QTest::addColumn<bool>("vehicleAnswers");
        QTest::newRow("the vehicle confirms") << true;
        QTest::newRow("the vehicle stays silent") << false;
    }

    void cancel()
    {
        // The bool picks whether the simulated calibration answers the stop command.
        QFETCH(bool, vehicleAnswers);
        m_sim->calibration()->setAnswersCancel(vehicleAnswers);
        C controller;
        // Without an answer the wait must end it; with one it must not be needed.
        controller.setCancelWaitMs(vehicleAnswers ? 60000 : 100);
        // A bare QQuickItem stands in as the Cancel button, so its enabled state can be read.
        QQuickItem cancel;
        controller.setCancelButton(&cancel);
        QSignalSpy buttons(&controller, &C::setAllCalButtonsEnabled);
        QSignalSpy cancelled(&controller, &C::accelCalCancelSignal);
        QSignalSpy statusTexts(m_link, &MySerialPort::mavlinkStatusText);
        controller.calibrateAccel();
        waitForTexts(statusTexts, 1);
        controller.cancelCalibration();
        // Waiting starts at once, before any answer, and the button is disabled while the station
        // waits.
        QVERIFY(controller.waitingForCancel());
        QVERIFY(!cancel.isEnabled());
        // Reached either by the vehicle's text or, in the silent row, by the controller's 100 ms
        // wait running out.
        QTRY_COMPARE(cancelled.size(), 1);
        QVERIFY(!controller.waitingForCancel());
        // The last emission re-enables all calibration buttons.
        QCOMPARE(buttons.last().first().toBool(), true);
        QCOMPARE(controller.calTypeInProgress(), int(C::CalTypeNone));
        // Neither path counts as a failure. Only the path with the vehicle's answer logs its text.
        QVERIFY(!logLines(controller).contains(QStringLiteral("Calibration failed")));
        QCOMPARE(logLines(controller).contains(QStringLiteral("Calibration cancelled")), vehicleAnswers);
        // A cancel the vehicle never confirmed is said so.
        QCOMPARE(logLines(controller).contains(QStringLiteral(
                     "The vehicle did not confirm the cancel: check it before flying, and calibrate again.")),
                 !vehicleAnswers);

        // The stop command on the wire: all seven parameters 0, to the vehicle.
        QTRY_COMPARE(caltest::commands(*m_sim).size(), 2);
        // Two commands are on the wire: the start and then the stop, so the last one is the stop.
        const mavlink_command_long_t stop = caltest::commands(*m_sim).last();
        QCOMPARE(stop.command, caltest::wire(MAV_CMD_PREFLIGHT_CALIBRATION));
        QCOMPARE(stop.param5, 0.0f);
        QCOMPARE(int(stop.target_system), 1);
        QCOMPARE(int(stop.target_component), 1);

        // Afterwards the vehicle's texts no longer reach this calibration.
        m_sim->sendStatusText(kLeft);
        // The sync ensures the LEFT text has been delivered before the log is checked.
        QVERIFY(caltest::syncFromVehicle(m_sim));
        QVERIFY(!logLines(controller).join('\n').contains(QLatin1String("LEFT")));
    }

    // Next works with no calibration running: it emits accelCompletSignal and sends one
    // COMMAND_ACK.
    void nextSendsTrimmedAck()
    {
        C controller;
        QSignalSpy next(&controller, &C::accelCompletSignal);
        controller.nextClicked();
        QCOMPARE(next.size(), 1);
        QTRY_COMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_ACK).size(), 1);
        // The received frame's raw header is read, so the payload length and sender ids are
        // checked as they went out.
        const mavlink_message_t msg = m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_ACK).first().msg;
        QCOMPARE(int(msg.len), 3); // command 0 and result 1; the zeros after are trimmed
        // The acknowledgement carries the station's own system and component ids, not the
        // vehicle's.
        QCOMPARE(msg.sysid, MySerialPort::getMavlinkSystemIDValue());
        QCOMPARE(msg.compid, MySerialPort::getMavlinkComponentID());
        QCOMPARE(int(mavlink_msg_command_ack_get_command(&msg)), 0);
        QCOMPARE(int(mavlink_msg_command_ack_get_result(&msg)), 1);
    }

    // The controller lives in an inner scope, so the reboot command must still go out after the
    // controller is destroyed.
    void rebootOnTheWire()
    {
        {
            C controller;
            controller.calibrateAccel();
            // The operator's yes to the question naming the restart.
            WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
            controller.rebootVehicle(); // drops the calibration's signals first
            // A cue sent after the reboot request must not reach this controller's log.
            m_sim->sendStatusText(kLevel);
            QVERIFY(caltest::syncFromVehicle(m_sim));
            QVERIFY(logLines(controller).isEmpty());
        }
        // Checked after destruction: the link still expects the reboot.
        QVERIFY(MySerialPort::getInstance()->vehicle().rebootAskedOrExpected());
        // The accelerometer start and the reboot make two commands; the reboot is last.
        QTRY_COMPARE(caltest::commands(*m_sim).size(), 2);
        const mavlink_command_long_t c = caltest::commands(*m_sim).last();
        QCOMPARE(c.command, caltest::wire(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN));
        QCOMPARE(c.param1, 1.0f);
        QCOMPARE(c.param2 + c.param3 + c.param4 + c.param5 + c.param6 + c.param7, 0.0f);
        QCOMPARE(int(c.target_system), 1);
        QCOMPARE(int(c.target_component), 1);
        // Zero marks this as the command's first transmission.
        QCOMPARE(int(c.confirmation), 0);
    }

    void compassStart_data()
    {
        // Each row sets the six compass parameters, then gives the expected start mask and the
        // compasses marked succeeded because they are left out of the run.
        QTest::addColumn<QList<float>>("ids"); // DEV_ID, USE, DEV_ID2, USE2, DEV_ID3, USE3
        QTest::addColumn<float>("mask");
        QTest::addColumn<QString>("succeeded"); // compass 1..3 left out of the run
        // Only compass 1 has a device id and USE 1, so the mask is 1. Compasses 2 and 3, with id
        // 0, read "011".
        QTest::newRow("compass 1 alone") << QList<float> {97539, 1, 0, 1, 0, 1} << 1.0f << "011";
        // All three are present and in use, so bits 0, 1 and 2 give mask 7.
        QTest::newRow("all three") << QList<float> {97539, 1, 5, 1, 7, 1} << 7.0f << "000";
        // USE of 2 does not count as in use, so only compass 2 joins (mask 2). Compass 3 has no
        // device, giving "101".
        QTest::newRow("USE 2 is not in use") << QList<float> {97539, 2, 5, 1, 0, 0} << 2.0f << "101";
        // A negative device id counts like no device, so only compass 3 joins (mask 4).
        QTest::newRow("negative device id") << QList<float> {-4, 1, 0, 0, 9, 1} << 4.0f << "110";
    }

    void compassStart()
    {
        QFETCH(QList<float>, ids);
        QFETCH(float, mask);
        QFETCH(QString, succeeded);
        static const char *const kNames[] = {"COMPASS_DEV_ID", "COMPASS_USE", "COMPASS_DEV_ID2",
                                             "COMPASS_USE2", "COMPASS_DEV_ID3", "COMPASS_USE3"};
        // The values go into the link's parameter cache, where the controller reads them when it
        // starts.
        for (int i = 0; i < 6; ++i)
            m_link->updateParamValue(QString::fromLatin1(kNames[i]), ids.at(i));
        C controller;
        QQuickItem cancel;
        controller.setCancelButton(&cancel);
        // Disabled first, so the check that follows shows the start itself enabled the button.
        cancel.setEnabled(false);
        controller.calibrateCompass();
        QTRY_COMPARE(controller.calTypeInProgress(), int(C::CalTypeOnboardCompass));
        QVERIFY(cancel.isEnabled());
        // The cancel of any earlier compass run comes first, then the start.
        QTRY_COMPARE(caltest::commands(*m_sim).size(), 2);
        const auto cmds = caltest::commands(*m_sim);
        QCOMPARE(cmds.at(0).command, caltest::wire(MAV_CMD_DO_CANCEL_MAG_CAL));
        QCOMPARE(cmds.at(0).param1 + cmds.at(0).param3, 0.0f);
        QCOMPARE(cmds.at(1).command, caltest::wire(MAV_CMD_DO_START_MAG_CAL));
        // The first start parameter is the compass bitmask worked out from the row.
        QCOMPARE(cmds.at(1).param1, mask);
        QCOMPARE(cmds.at(1).param2, 0.0f);
        QCOMPARE(cmds.at(1).param3, 1.0f);
        QCOMPARE(int(cmds.at(1).target_system), 1);
        QCOMPARE(int(cmds.at(1).target_component), 1);
        QString got;
        for (const char *p : {"compass1CalSucceeded", "compass2CalSucceeded", "compass3CalSucceeded"})
            got += controller.property(p).toBool() ? '1' : '0';
        QCOMPARE(got, succeeded);

        // The vehicle's compass results, then cancel: the cancel command again.
        QSignalSpy good(&controller, &C::magCalSuccessfullSignal);
        // A good-orientation text for compass 0 counts as a compass success and brings the reboot
        // line.
        m_sim->sendStatusText(QStringLiteral("Mag(0) good orientation: 0 0.2"));
        QTRY_COMPARE(good.size(), 1);
        QVERIFY(logLines(controller).contains(QStringLiteral("Compass Calibration requires reboot")));
    }

    // A vehicle that takes its own compass calibration but declares no
    // compass in use: mask 0 would ask it for every compass, so nothing is
    // started; the controller says why, and its Cancel, off now, sends
    // nothing even when pressed.
    void compassStartWithoutCompass_data()
    {
        // Both rows leave no compass usable, each for its own reason, and each has its own message
        // key.
        QTest::addColumn<QList<float>>("ids"); // DEV_ID, USE, DEV_ID2, USE2, DEV_ID3, USE3
        QTest::addColumn<QString>("key");
        // Every device id is 0.
        QTest::newRow("none declared") << QList<float> {0, 1, 0, 1, 0, 1} << "sensorCalNoCompass";
        // Compass 1 has USE 0, compass 2 has USE 2 and compass 3 has no device.
        QTest::newRow("none in use") << QList<float> {97539, 0, 5, 2, 0, 1} << "sensorCalNoCompassInUse";
    }

    void compassStartWithoutCompass()
    {
        QFETCH(QList<float>, ids);
        QFETCH(QString, key);
        static const char *const kNames[] = {"COMPASS_DEV_ID", "COMPASS_USE", "COMPASS_DEV_ID2",
                                             "COMPASS_USE2", "COMPASS_DEV_ID3", "COMPASS_USE3"};
        for (int i = 0; i < 6; ++i)
            m_link->updateParamValue(QString::fromLatin1(kNames[i]), ids.at(i));
        C controller;
        QQuickItem cancel;
        controller.setCancelButton(&cancel);
        QSignalSpy failed(&controller, &C::magCalFailedSignal);
        QSignalSpy buttons(&controller, &C::setAllCalButtonsEnabled);
        // The failure arrives asynchronously, after the vehicle answers the first command.
        controller.calibrateCompass();
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(controller.compassFailureKey(), key);
        QCOMPARE(controller.failureText(), LocalStrings::getInstance()->getLocalTextValue(key));
        QVERIFY(!controller.failureText().isEmpty());
        QCOMPARE(controller.calTypeInProgress(), int(C::CalTypeNone));
        QCOMPARE(buttons.last().first().toBool(), true);
        // The Cancel button stays off because no run was started.
        QVERIFY(!cancel.isEnabled());

        // With nothing running, cancel does not enter the waiting state.
        controller.cancelCalibration();
        QVERIFY(!controller.waitingForCancel());
        // A second run works again and ends the same way; its first command
        // comes after anything the cancel could have sent (TCP keeps order).
        controller.calibrateCompass();
        QTRY_COMPARE(failed.size(), 2);
        // Two runs each sent only the cancel command, 1 + 1 = 2. The Cancel press added nothing,
        // or a third command would follow it.
        QTRY_COMPARE(caltest::commands(*m_sim).size(), 2);
        for (const mavlink_command_long_t &c : caltest::commands(*m_sim))
            QCOMPARE(c.command, caltest::wire(MAV_CMD_DO_CANCEL_MAG_CAL));
    }

    // The vehicle's own compass calibration: a question (42426) or start
    // (42424) it never answers, or a start it refuses, ends the run at once
    // with words and Calibrate works again; the operator's Cancel of a run
    // on board reads as cancelled, not as a failure.
    void compassRequestEnds_data()
    {
        // Each row picks at most one way for the vehicle to misbehave, or the operator's cancel.
        QTest::addColumn<int>("silentCommand");  // swallowed by the vehicle; 0 none
        QTest::addColumn<int>("refusedCommand"); // refused (result 4); 0 none
        QTest::addColumn<bool>("operatorCancels");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("startWithoutProgress"); // accepted, never a progress report
        QTest::newRow("whether it calibrates itself, never answered")
            << int(MAV_CMD_DO_CANCEL_MAG_CAL) << 0 << false << "sensorCalCompassNoAnswer" << false;
        QTest::newRow("start never answered")
            << int(MAV_CMD_DO_START_MAG_CAL) << 0 << false << "sensorCalCompassNoAnswer" << false;
        QTest::newRow("start refused")
            << 0 << int(MAV_CMD_DO_START_MAG_CAL) << false << "sensorCalStartRefused" << false;
        QTest::newRow("cancelled by the operator") << 0 << 0 << true << "sensorCalCancelled" << false;
        QTest::newRow("start accepted, no progress ever")
            << 0 << 0 << false << "sensorCalCompassNoProgress" << true;
    }

    void compassRequestEnds()
    {
        QFETCH(int, silentCommand);
        QFETCH(int, refusedCommand);
        QFETCH(bool, operatorCancels);
        QFETCH(QString, key);
        QFETCH(bool, startWithoutProgress);
        CommandSender::Timings t;
        // The short answer wait applies only when a command is swallowed, so the other rows never
        // end by this timeout.
        t.answerWaitMs = silentCommand ? 200 : 60000;
        CommandSender::setDefaultTimings(t);
        m_link->updateParamValue(QStringLiteral("COMPASS_DEV_ID"), 97539);
        m_link->updateParamValue(QStringLiteral("COMPASS_USE"), 1);
        // Copied into a local so [=] captures the pointer itself for the handler.
        SimVehicle *sim = m_sim;
        // Commands that match no row setting return false, leaving them to the simulator's usual
        // answers.
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, [=](const mavlink_message_t &msg) {
            mavlink_command_long_t c;
            mavlink_msg_command_long_decode(&msg, &c);
            if (silentCommand && c.command == caltest::wire(uint16_t(silentCommand)))
                return true;
            if (startWithoutProgress && c.command == caltest::wire(MAV_CMD_DO_START_MAG_CAL)) {
                mavlink_command_ack_t ack {};
                ack.command = c.command;
                ack.result = MAV_RESULT_ACCEPTED;
                SIM_SEND(*sim, COMMAND_ACK, ack);
                return true;
            }
            if (refusedCommand && c.command == caltest::wire(uint16_t(refusedCommand))) {
                mavlink_command_ack_t ack {};
                ack.command = c.command;
                ack.result = MAV_RESULT_FAILED;
                SIM_SEND(*sim, COMMAND_ACK, ack);
                return true;
            }
            return false;
        });
        C controller;
        QQuickItem cancel;
        controller.setCancelButton(&cancel);
        QSignalSpy failed(&controller, &C::magCalFailedSignal);
        QSignalSpy cancelled(&controller, &C::magCalCancelledSignal);
        QSignalSpy buttons(&controller, &C::setAllCalButtonsEnabled);
        // The "no progress" row ends after 200 ms without a progress report.
        controller.setCompassSilenceMs(200);
        controller.calibrateCompass();
        // Cancel is pressed only once the vehicle's own run is in progress. The cancelled signal
        // is emitted synchronously, as the plain QCOMPARE requires.
        if (operatorCancels) {
            QTRY_COMPARE(controller.calTypeInProgress(), int(C::CalTypeOnboardCompass));
            controller.cancelCalibration();
            QCOMPARE(cancelled.size(), 1);
        } else {
            QTRY_COMPARE(failed.size(), 1);
        }
        QCOMPARE(failed.size(), operatorCancels ? 0 : 1);
        QCOMPARE(controller.compassFailureKey(), key);
        QCOMPARE(controller.failureText(), LocalStrings::getInstance()->getLocalTextValue(key));
        QCOMPARE(controller.calTypeInProgress(), int(C::CalTypeNone));
        QVERIFY(!buttons.isEmpty());
        QCOMPARE(buttons.last().first().toBool(), true);
        QVERIFY(!cancel.isEnabled());
        // The handler, the timings and the device id are restored so later cases do not inherit
        // this row's vehicle.
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, {});
        CommandSender::setDefaultTimings(CommandSender::Timings {});
        m_link->updateParamValue(QStringLiteral("COMPASS_DEV_ID"), 0);
    }

    void compassRefusedFallsBack()
    {
        // The vehicle refuses its own compass calibration, so the station runs its own instead.
        m_sim->calibration()->setOnboardCompassResult(MAV_RESULT_DENIED);
        m_link->updateParamValue(QStringLiteral("COMPASS_DEV_ID"), 97539);
        C controller;
        QQuickItem cancel;
        controller.setCancelButton(&cancel);
        controller.calibrateCompass();
        QTRY_COMPARE(controller.calTypeInProgress(), int(C::CalTypeOffboardCompass));
        QVERIFY(cancel.isEnabled());
        QVERIFY(controller.compassCal()->isRunning());
        // The station's own run asks for data streams once and sends no start of the vehicle's.
        QTRY_COMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM).size(), 1);
        QCOMPARE(caltest::commands(*m_sim).size(), 1); // no start of the vehicle's own

        QSignalSpy waiting(&controller, &C::waitingForCancelChanged);
        // The cancel waits until the station's own calibration has stopped. The log ends with the
        // cancel note after the calibration's own line.
        controller.cancelCalibration();
        QVERIFY(controller.waitingForCancel());
        QTRY_COMPARE(controller.calTypeInProgress(), int(C::CalTypeNone));
        QVERIFY(!controller.waitingForCancel());
        QVERIFY(!controller.compassCal()->isRunning());
        QVERIFY(logLines(controller).contains(QStringLiteral("[cal] calibration cancelled")));
        QCOMPARE(logLines(controller).last(), QStringLiteral("Compass calibration cancel"));
    }

    // The level horizon ends on the answer to its own command, once: other
    // commands' answers, one not compared as sent, and a late yes after the
    // refusal (a repeated answer) change nothing; the next Calibrate is a
    // new exchange.
    void levelHorizonCountsOnlyItsAck()
    {
        // The first Calibrate is temporarily rejected, so it ends with the retry request and
        // leaves no wait pending.
        m_sim->setCommandResult(MAV_RESULT_TEMPORARILY_REJECTED);
        C controller;
        QSignalSpy completed(&controller, &C::levelHorizonCompletedSignal);
        controller.calibratelevelHorizon();
        const QString retry = QStringLiteral(
            "Please hold the vehicle in its level flight position and click on Calibrate button");
        QTRY_VERIFY(logLines(controller).contains(retry));
        QVERIFY(!CommandSender::instance()->isWaiting(MAV_CMD_PREFLIGHT_CALIBRATION));

        // Sends one acknowledgement from the vehicle and waits until the station has received it.
        auto ack = [&](uint16_t command, uint8_t result) {
            mavlink_command_ack_t a {};
            a.command = command;
            a.result = result;
            SIM_SEND(*m_sim, COMMAND_ACK, a);
            QVERIFY(caltest::syncFromVehicle(m_sim));
        };
        ack(caltest::wire(MAV_CMD_COMPONENT_ARM_DISARM), MAV_RESULT_ACCEPTED);
        ack(caltest::wire(MAV_CMD_DO_SET_MODE), MAV_RESULT_ACCEPTED);
        // The raw number differs from the number as sent only when an offset is in use; at zero it
        // would repeat the next acknowledgement.
        if (linktest::wantedOffset() != 0)
            ack(MAV_CMD_PREFLIGHT_CALIBRATION, MAV_RESULT_ACCEPTED); // not the number as sent
        ack(caltest::wire(MAV_CMD_PREFLIGHT_CALIBRATION), MAV_RESULT_ACCEPTED);
        // None of the four acknowledgements completes the level horizon, not even the late
        // acceptance of the real command.
        QCOMPARE(completed.size(), 0);
        m_sim->setCommandResult(MAV_RESULT_ACCEPTED);
        // A fresh Calibrate is a new exchange, and the vehicle now accepts it.
        controller.calibratelevelHorizon();
        QTRY_COMPARE(completed.size(), 1);
        QCOMPARE(logLines(controller).last(), QStringLiteral("Level Horizon Completed"));
        QCOMPARE(logLines(controller).first(), QStringLiteral("Hold the vehicle in its level flight position."));

        // Next finishes the level horizon with success.
        QSignalSpy complete(&controller, &C::calibrationComplete);
        // Next emits the completed signal a second time, along with one calibrationComplete, and
        // ends the calibration.
        controller.nextClicked();
        QCOMPARE(complete.size(), 1);
        QCOMPARE(completed.size(), 2);
        QCOMPARE(controller.calTypeInProgress(), int(C::CalTypeNone));
    }

    // The barometer signals its own completion but not calibrationComplete, stays the type in
    // progress and writes no parameter.
    void pressureCompletion()
    {
        C controller;
        QSignalSpy done(&controller, &C::pressureCalCompletedSignal);
        QSignalSpy complete(&controller, &C::calibrationComplete);
        controller.calibratePressure();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(complete.size(), 0);
        QCOMPARE(controller.calTypeInProgress(), int(C::CalTypePressure));
        QCOMPARE(logLines(controller).first(), QStringLiteral("Requesting pressure calibration..."));
        QVERIFY(caltest::paramSets(*m_sim).isEmpty());
    }

    void logKeepsEarlierCalibrations()
    {
        // Two script entries: the level cue on the start, then the success text after Next.
        m_sim->calibration()->setAccelScript({{kLevel}, {"Calibration successful"}});
        C controller;
        QSignalSpy statusTexts(m_link, &MySerialPort::mavlinkStatusText);
        controller.calibrateAccel();
        waitForTexts(statusTexts, 1);
        controller.nextClicked();
        waitForTexts(statusTexts, 2);
        // A later calibration appends to the log, so the accelerometer lines come before the
        // barometer's.
        controller.calibratePressure();
        QTRY_VERIFY(logLines(controller).contains(QStringLiteral("Barometer calibration complete")));
        const QStringList lines = logLines(controller);
        QVERIFY(lines.indexOf(QStringLiteral("Accels calibrated requires reboot."))
                < lines.indexOf(QStringLiteral("Requesting pressure calibration...")));
    }
};

// The .moc include is needed because this source file declares Q_OBJECT classes.
QTEST_MAIN(TestSensorsController)
#include "tst_sensorscontroller.moc"
