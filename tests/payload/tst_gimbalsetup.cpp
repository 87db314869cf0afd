// The gimbal and camera-trigger set-up against the simulated vehicle over TCP
// (with the run's link mask and command offset): the refresh from the
// vehicle's parameters (the copter defaults of ../shared/testdata, and sets of
// our own), then every write as the vehicle decoded it: the edge cases, the
// refusals (no output, trigger slots outside 5 to 16), and a second vehicle
// without a gimbal.

#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include "CameraGimbleController.h"
#include "ParamFollowUp.h"
#include "ParamSender.h"
#include "PayloadTestSupport.h"
#include "ReadDatabase.h"
#include "Wiring.h"

using payloadtest::kWait;
using payloadtest::ParamSet;

namespace {

using Operation = std::function<void(CameraGimbleController *)>;
// What to look at afterwards (another type than Operation for the table).
struct Check
{
    // A Check that is built but never given a callable holds an empty run, and calling it throws
    // std::bad_function_call. Every row of writes_data gives one, even if it is only `none`.
    Check() = default;
    // The constructor is not explicit, so any lambda taking a CameraGimbleController * converts to
    // a Check. That is what lets `const Check none = [](...) {}` and `Check([](...) {...})`
    // compile.
    template <typename F>
    Check(F f) : run(std::move(f)) {}
    // Lets writes() run the row's check as `check(g)`, the same way it calls the Operation.
    void operator()(CameraGimbleController *g) const { run(g); }
    std::function<void(CameraGimbleController *)> run;
};
using Params = QList<SimVehicle::Param>;

// A vehicle's parameters: the frame class, every output's function and
// every channel's option (none), the relay pin (none) and the trigger type
// (servo), as a copter reports them, then the given ones (which replace
// those). The station writes only names the vehicle reported, so the
// outputs and channels a case moves an axis to must be there.
Params vehicle(std::initializer_list<std::pair<const char *, float>> values)
{
    // The defaults come first, so a later override can find them by name. FRAME_CLASS is the only
    // INT8 entry here; every other default is INT16.
    Params out {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}};
    // Outputs 1 to 16 start with function 0, so no output carries an axis or the trigger until a
    // row gives it one.
    for (int i = 1; i <= 16; ++i)
        out.append({QStringLiteral("SERVO%1_FUNCTION").arg(i), 0, MAV_PARAM_TYPE_INT16});
    for (int i = 1; i <= 16; ++i)
        out.append({QStringLiteral("RC%1_OPTION").arg(i), 0, MAV_PARAM_TYPE_INT16});
    out.append({QStringLiteral("RELAY_PIN"), -1, MAV_PARAM_TYPE_INT16});
    out.append({QStringLiteral("CAM_TRIGG_TYPE"), 0, MAV_PARAM_TYPE_INT16});
    // Each given pair either replaces the value of a name already in the list, keeping that
    // entry's type, or is appended as INT16. For example, {"SERVO9_FUNCTION", 8} rewrites the
    // existing entry, while {"SERVO9_MIN", 1000} is added. If a name is given twice, the later
    // value wins, because the second pass finds the entry the first one made.
    for (const auto &v : values) {
        const QString name = QLatin1String(v.first);
        // A linear search that stops at the first entry with that name. The defaults above hold no
        // duplicates, so there is at most one.
        const auto kept = std::find_if(out.begin(), out.end(),
                                       [&](const SimVehicle::Param &p) { return p.name == name; });
        if (kept != out.end())
            kept->value = v.second;
        else
            out.append({name, v.second, MAV_PARAM_TYPE_INT16});
    }
    // Order: the defaults in the order built above, then the new names in the order they were
    // given.
    return out;
}

// A three-axis gimbal: tilt on output 10, roll 9, pan 11; tilt and pan
// channels 9 and 10; angle limits of its own.
Params gimbalVehicle()
{
    // Output index and output differ by 4 throughout these tests, so tilt on SERVO10 reads as
    // index 6 and pan on SERVO11 as index 7. RC channels 9 and 10 likewise read as RC indices 5
    // and 6.
    return vehicle({{"SERVO9_FUNCTION", 8}, {"SERVO9_MIN", 1000}, {"SERVO9_MAX", 2000},
                    {"SERVO10_FUNCTION", 7}, {"SERVO10_MIN", 1050}, {"SERVO10_MAX", 1950},
                    {"SERVO10_REVERSED", 1}, {"SERVO11_FUNCTION", 6}, {"SERVO11_MIN", 1200},
                    {"SERVO11_MAX", 1800}, {"SERVO11_REVERSED", 0}, {"RC9_OPTION", 213}, {"RC10_OPTION", 214},
                    {"MNT1_PITCH_MIN", -90}, {"MNT1_PITCH_MAX", 20}, {"MNT1_TYPE", 1},
                    {"CAM_TRIGG_TYPE", 1}, {"RELAY_PIN", 13}});
}

// Replaces the singleton, so each case starts from a controller that has read nothing from the
// tables. The "before any refresh" rows rely on that start state.
CameraGimbleController *freshGimbal()
{
    delete CameraGimbleController::instance();
    return CameraGimbleController::instance();
}

} // namespace

// Registering these types is what allows them to be QTest column types and QFETCH targets in the
// data-driven tests below.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Params)
Q_DECLARE_METATYPE(QList<ParamSet>)

class TestGimbalSetup : public QObject
{
    Q_OBJECT

private:
    // Used as the working directory for the whole run (see initTestCase), so the tables the
    // controller reads live there.
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;

    // A new vehicle with these parameters, connected and downloaded.
    bool useVehicle(const Params &params)
    {
        // The old link is closed before its vehicle is deleted. If closing fails, the old vehicle
        // is kept and the caller's QVERIFY fails.
        if (!channeltest::closeLink())
            return false;
        delete m_sim;
        // makeVehicle can return null. The short-circuit then skips openAndDownload, so true means
        // a vehicle exists and its parameters were downloaded.
        m_sim = channeltest::makeVehicle(this, params);
        return m_sim && channeltest::openAndDownload();
    }

    QList<ParamSet> writes(const std::function<void()> &operation)
    {
        // Settling first keeps traffic left over from the download, or from the previous row, out
        // of the capture below.
        channeltest::settle(m_sim);
        // A move's second step goes out once the vehicle confirmed the first.
        return payloadtest::paramSets(payloadtest::sent(m_sim, [&] {
            operation();
            // On a timeout this only warns. The missing second step of a move then shows up as a
            // short list in the caller's comparison.
            if (!QTest::qWaitFor([] { return ParamFollowUp::waiting() == 0; }, channeltest::kWait))
                qWarning("A radio option move still waits for the vehicle.");
        }));
    }

private slots:
    void initTestCase()
    {
        // Moves into the temporary directory. QVERIFY here aborts the whole suite if that fails.
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_link = MySerialPort::getInstance();
        MavlinkAdapter::getInstance()->setChecksumDelayMs(50);
    }

    void vehicleDefaults()
    {
        // The parameter file comes from the shared test data. When it is absent the case is
        // skipped rather than failed.
        const QString file = QStringLiteral(SKYHOLD_TESTDATA_DIR "/params/copter-defaults.param");
        if (!QFile::exists(file))
            QSKIP("../shared/testdata is not present");
        // A second SimVehicle is used here only to parse the file. Its parameter list becomes the
        // vehicle that useVehicle connects.
        SimVehicle reader;
        QVERIFY(reader.loadParamFile(file));
        QVERIFY(useVehicle(reader.parameters()));
        CameraGimbleController *g = freshGimbal();
        g->getAllUpdateValueFromDatabase();
        // In the copter defaults, tilt, roll and pan sit on outputs 10, 9 and 11, which read as
        // indices 6, 5 and 7.
        QCOMPARE(g->getTiltOutChannel(), 6);
        QCOMPARE(g->getRollOutChannel(), 5);
        QCOMPARE(g->getPanOutChannel(), 7);
        QVERIFY(g->getIsTiltEnabled() && g->getIsRollEnabled() && g->getIsPanEnabled());
        QCOMPARE(g->getTiltMinAngleLimit(), -135.0);
        QCOMPARE(g->getTiltMaxAngleLimit(), 45.0);
        QCOMPARE(g->getRollMinAngleLimit(), -30.0);
        QCOMPARE(g->getRollMaxAngleLimit(), 30.0);
        QCOMPARE(g->getPanMinAngleLimit(), -160.0);
        QCOMPARE(g->getPanMaxAngleLimit(), 160.0);
        QCOMPARE(g->getTiltMinServoPwmLimit(), 1100);
        QCOMPARE(g->getPanMaxServoPwmLimit(), 1900);
        QCOMPARE(g->getGimbalSettingType(), 1);
        QCOMPARE(g->getGimbalSettingDefaultMode(), 3);
        // No RC channel carries an axis.
        QCOMPARE(g->getTiltRcChannel(), -4);
        QCOMPARE(g->getPanRcChannel(), -4);
    }

    void refreshOwnSet()
    {
        QVERIFY(useVehicle(gimbalVehicle()));
        CameraGimbleController *g = freshGimbal();
        g->getAllUpdateValueFromDatabase();
        QCOMPARE(g->getTiltOutChannel(), 6);
        // SERVO10_REVERSED 1 on the tilt's output reads as true, and 1050 is that output's
        // SERVO10_MIN.
        QCOMPARE(g->getTiltServoReverse(), true);
        QCOMPARE(g->getTiltMinServoPwmLimit(), 1050);
        QCOMPARE(g->getRollMaxServoPwmLimit(), 2000);
        QCOMPARE(g->getPanMinServoPwmLimit(), 1200);
        // RC9_OPTION 213 reads as tilt index 5 (9 - 4), and RC10_OPTION 214 as pan index 6. No
        // channel holds a roll option, so roll stays at -4.
        QCOMPARE(g->getTiltRcChannel(), 5);
        QCOMPARE(g->getPanRcChannel(), 6);
        QCOMPARE(g->getRollRcChannel(), -4);
        QCOMPARE(g->getTiltMinAngleLimit(), -90.0);
        QCOMPARE(g->getCameraTriggerType(), 1);
        QCOMPARE(g->getCamRelayPin(), 13);
        // Missing from the vehicle: the defaults stay.
        QCOMPARE(g->getRollMinAngleLimit(), -45.0);
        QCOMPARE(g->getPanMaxAngleLimit(), 45.0);
        // gimbalVehicle sets nothing that this getter reads, so it reports the controller's own
        // start value.
        QCOMPARE(g->getCameraServoOn(), 0);
    }

    // ---- writes as the vehicle decoded them ----

    void writes_data()
    {
        QTest::addColumn<Params>("params");
        // When false, the operation runs against a controller that has not read the tables. This
        // is how the rows test what is refused or skipped before any refresh.
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<Operation>("operation");
        // Each expected entry is a name, a value and a type. writes() passes the list through
        // withVehicleTypes with the row's parameters before comparing.
        QTest::addColumn<QList<ParamSet>>("expected");
        QTest::addColumn<Check>("check");

        const Check none = [](CameraGimbleController *) {};
        const Params plain = vehicle({});
        // Outputs 9 and 10 carry functions that are none of the three axes, so the refresh finds
        // no gimbal output.
        const Params noGimbal = vehicle({{"SERVO9_FUNCTION", 33}, {"SERVO10_FUNCTION", 34}});

        QTest::newRow("before any refresh") << plain << false << Operation([](CameraGimbleController *) {}) << QList<ParamSet> {}
            << Check([](CameraGimbleController *g) {
                   QCOMPARE(g->getTiltOutChannel(), 0);
                   QCOMPARE(g->getIsTiltEnabled(), true);
                   QCOMPARE(g->getTiltRcChannel(), -4);
               });
        // Index 3 is output 7. The previous index is 0, which names no output, so no clearing
        // write goes out before the single set.
        QTest::newRow("tilt to index 3 before any refresh: output 0 skipped") << plain << false
            << Operation([](CameraGimbleController *g) { g->setTiltOutChannel(3); })
            << QList<ParamSet> {{"SERVO7_FUNCTION", 7, 2}}
            << Check([](CameraGimbleController *g) { QCOMPARE(g->getTiltOutChannel(), 3); });
        // With nothing kept there is nothing to clear, so nothing is sent, yet the axis still
        // reports itself disabled.
        QTest::newRow("tilt removed before any refresh") << plain << false
            << Operation([](CameraGimbleController *g) { g->setTiltOutChannel(0); }) << QList<ParamSet> {}
            << Check([](CameraGimbleController *g) {
                   QCOMPARE(g->getTiltOutChannel(), 0);
                   QCOMPARE(g->getIsTiltEnabled(), false);
               });
        // An output move clears the old output first and then sets the new one (2 + 4 = 6). RC
        // moves use the opposite order.
        QTest::newRow("tilt on 9 moved to index 2") << vehicle({{"SERVO9_FUNCTION", 7}}) << true
            << Operation([](CameraGimbleController *g) { g->setTiltOutChannel(2); })
            << QList<ParamSet> {{"SERVO9_FUNCTION", 0, 2}, {"SERVO6_FUNCTION", 7, 2}} << none;
        QTest::newRow("tilt on 9 removed") << vehicle({{"SERVO9_FUNCTION", 7}}) << true
            << Operation([](CameraGimbleController *g) { g->setTiltOutChannel(0); })
            << QList<ParamSet> {{"SERVO9_FUNCTION", 0, 2}}
            << Check([](CameraGimbleController *g) { QCOMPARE(g->getIsTiltEnabled(), false); });
        // Pan index 8 is output 12.
        QTest::newRow("pan added to a vehicle without one") << plain << true
            << Operation([](CameraGimbleController *g) { g->setPanOutChannel(8); })
            << QList<ParamSet> {{"SERVO12_FUNCTION", 6, 2}}
            << Check([](CameraGimbleController *g) { QCOMPARE(g->getPanOutChannel(), 8); });
        // Tilt function sits on both outputs 9 and 11. The refresh keeps 11, which is index 7.
        QTest::newRow("two tilt outputs: the higher") << vehicle({{"SERVO9_FUNCTION", 7}, {"SERVO11_FUNCTION", 7}}) << true
            << Operation([](CameraGimbleController *) {}) << QList<ParamSet> {}
            << Check([](CameraGimbleController *g) { QCOMPARE(g->getTiltOutChannel(), 7); });
        QTest::newRow("each axis tests its own output") << vehicle({{"SERVO9_FUNCTION", 7}}) << true
            << Operation([](CameraGimbleController *) {}) << QList<ParamSet> {}
            << Check([](CameraGimbleController *g) {
                   QCOMPARE(g->getIsTiltEnabled(), true);
                   QCOMPARE(g->getIsRollEnabled(), false);
                   QCOMPARE(g->getIsPanEnabled(), false);
               });
        // Index 0 is no channel: with the axis on none, nothing to clear (and
        // never channel 4, a stick).
        QTest::newRow("RC index 0: no channel") << plain << false
            << Operation([](CameraGimbleController *g) { g->setTiltRcChannel(0); g->setTiltRcChannel(0); })
            << QList<ParamSet> {} << none;
        // After the refresh the tilt is on RC9, so index 0 clears that channel's option and sets
        // no other.
        QTest::newRow("RC index 0 takes the axis off its channel") << gimbalVehicle() << true
            << Operation([](CameraGimbleController *g) { g->setTiltRcChannel(0); })
            << QList<ParamSet> {{"RC9_OPTION", 0, 2}} << none;
        // Indices 5, 6 and 7 are channels 9, 10 and 11, and each gets its axis's option: tilt 213,
        // roll 212, pan 214.
        QTest::newRow("RC channels of the three axes") << plain << false
            << Operation([](CameraGimbleController *g) { g->setTiltRcChannel(5); g->setRollRcChannel(6); g->setPanRcChannel(7); })
            << QList<ParamSet> {{"RC9_OPTION", 213, 2}, {"RC10_OPTION", 212, 2}, {"RC11_OPTION", 214, 2}}
            << Check([](CameraGimbleController *g) {
                   // The controller follows the vehicle's options, not the wish.
                   g->getAllUpdateValueFromDatabase();
                   // Pan reads back as 7 because the vehicle's RC11_OPTION is now 214.
                   QCOMPARE(g->getPanRcChannel(), 7);
               });
        // A move sets the new channel first and clears the old one once the
        // vehicle confirmed it.
        QTest::newRow("tilt moves from 9 to 12") << gimbalVehicle() << true
            << Operation([](CameraGimbleController *g) { g->setTiltRcChannel(8); })
            << QList<ParamSet> {{"RC12_OPTION", 213, 2}, {"RC9_OPTION", 0, 2}} << none;
        // The vehicle's meanings: 212 is the mount's roll, 163 its lock (no axis).
        QTest::newRow("refresh: roll on the channel of 212") << vehicle({{"RC11_OPTION", 212}}) << true
            << Operation([](CameraGimbleController *) {}) << QList<ParamSet> {}
            << Check([](CameraGimbleController *g) { QCOMPARE(g->getRollRcChannel(), 7); });
        QTest::newRow("refresh: a mount lock is no roll channel") << vehicle({{"RC10_OPTION", 163}}) << true
            << Operation([](CameraGimbleController *) {}) << QList<ParamSet> {}
            << Check([](CameraGimbleController *g) {
                   QCOMPARE(g->getRollRcChannel(), CameraGimbleController::kNoChannel - 4);
               });
        // The relay pin is sent on each call, even when the value repeats.
        QTest::newRow("relay pin: always written") << plain << false
            << Operation([](CameraGimbleController *g) { g->setCamRelayPin(0); g->setCamRelayPin(0); })
            << QList<ParamSet> {{"RELAY_PIN", 0, 2}, {"RELAY_PIN", 0, 2}} << none;
        // The repeated trigger type produces only one write, because the second call carries an
        // unchanged value.
        QTest::newRow("trigger type, twice") << plain << false
            << Operation([](CameraGimbleController *g) { g->setCameraTriggerType(1); g->setCameraTriggerType(1); })
            << QList<ParamSet> {{"CAM_TRIGG_TYPE", 1, 2}} << none;
        // -45 equals the table's default for this limit, so nothing is sent.
        QTest::newRow("angle default: nothing") << plain << false
            << Operation([](CameraGimbleController *g) { g->setTiltMinAngleLimit(-45.0); }) << QList<ParamSet> {} << none;
        // A fraction for an integer the vehicle holds is refused where the
        // write leaves (the vehicle would store -90): the table keeps its value.
        QTest::newRow("angle limits, type 4") << vehicle({{"MNT1_PITCH_MIN", -45}, {"MNT1_YAW_MAX", 45}}) << false
            << Operation([](CameraGimbleController *g) { g->setTiltMinAngleLimit(-90.5); g->setPanMaxAngleLimit(170); })
            << QList<ParamSet> {{"MNT1_YAW_MAX", 170, 4}}
            << Check([](CameraGimbleController *) {
                   // The refused fractional -90.5 leaves the table at the vehicle's -45. In the
                   // same operation, the integer 170 for MNT1_YAW_MAX still goes out.
                   QCOMPARE(ReadDatabase().readFromDatabaseSt(QStringLiteral("MNT1_PITCH_MIN")).paramValue, -45.0f);
               });
        QTest::newRow("PWM and reverse on the axis's output") << gimbalVehicle() << true
            << Operation([](CameraGimbleController *g) {
                   // The tilt is on output 10, so its minimum goes to SERVO10_MIN.
                   g->setTiltMinServoPwmLinit(1000);
                   g->setPanServoReverse(true);
                   // SERVO9_MAX already holds 2000, so this produces no write.
                   g->setRollMaxServoPwmLinit(2000); // kept already
               })
            << QList<ParamSet> {{"SERVO10_MIN", 1000, 2}, {"SERVO11_REVERSED", 1, 2}} << none;
        // Every output holding function 10 is cleared, target included, before output 9 is set.
        // That gives three writes.
        QTest::newRow("trigger output 9 made the only one") << vehicle({{"SERVO9_FUNCTION", 10}, {"SERVO12_FUNCTION", 10}}) << false
            << Operation([](CameraGimbleController *g) { g->sendAuxPinForCameraTrigg(QStringLiteral("9")); })
            << QList<ParamSet> {{"SERVO9_FUNCTION", 0, 2}, {"SERVO12_FUNCTION", 0, 2}, {"SERVO9_FUNCTION", 10, 2}} << none;
        // The trigger channel follows the RC move order: the new channel is set first, then the
        // old RC7 is cleared.
        QTest::newRow("trigger channel 16") << vehicle({{"RC7_OPTION", 9}}) << false
            << Operation([](CameraGimbleController *g) { g->sendRCchannForCameraTrigg(QStringLiteral("16")); })
            << QList<ParamSet> {{"RC16_OPTION", 9, 2}, {"RC7_OPTION", 0, 2}} << none;
        QTest::newRow("refresh reads the trigger output and channel") << vehicle({{"SERVO13_FUNCTION", 10}, {"RC8_OPTION", 9}}) << true
            << Operation([](CameraGimbleController *) {}) << QList<ParamSet> {}
            << Check([](CameraGimbleController *g) {
                   // Read from SERVO13_FUNCTION 10 and from RC8_OPTION 9.
                   QCOMPARE(g->getAuxPinFunction(), 13);
                   QCOMPARE(g->getCamTriggRcChannel(), 8);
               });

        // Refused: nothing written.
        QTest::newRow("refused: PWM and reverse with no output") << noGimbal << true
            << Operation([](CameraGimbleController *g) {
                   // The refresh found no axis output on this vehicle, so none of these four calls
                   // has a SERVO name to write.
                   g->setTiltMinServoPwmLinit(1000);
                   g->setRollMaxServoPwmLinit(2100);
                   g->setPanServoReverse(true);
                   g->setTiltServoReverse(true);
               })
            << QList<ParamSet> {}
            << Check([](CameraGimbleController *g) { QCOMPARE(g->getTiltMinServoPwmLimit(), 1100); });
        // Without a refresh the controller knows no output for any axis, even though this vehicle
        // has a gimbal.
        QTest::newRow("refused: PWM before any refresh") << gimbalVehicle() << false
            << Operation([](CameraGimbleController *g) { g->setPanMinServoPwmLinit(1000); g->setRollServoReverse(true); })
            << QList<ParamSet> {} << none;
        QTest::newRow("refused: trigger on a motor output") << vehicle({{"SERVO9_FUNCTION", 10}}) << false
            << Operation([](CameraGimbleController *g) {
                   // Outputs 1 and 4 and output 17 are refused, as is any text that is not plain
                   // decimal digits: signs, spaces, "9.0", hex and the empty string.
                   for (const char *t : {"1", "4", "17", "-9", " 9", "9.0", "x", "", "0x9"})
                       g->sendAuxPinForCameraTrigg(QLatin1String(t));
               })
            << QList<ParamSet> {} << none;
        QTest::newRow("refused: trigger channel outside 5 to 16") << vehicle({{"RC9_OPTION", 9}}) << false
            << Operation([](CameraGimbleController *g) {
                   // 3 and 18 lie outside 5 to 16. "+10" and "10;" are refused even though they
                   // hold a number inside that range.
                   for (const char *t : {"3", "18", "+10", "10;"})
                       g->sendRCchannForCameraTrigg(QLatin1String(t));
               })
            << QList<ParamSet> {} << none;
        QTest::newRow("refused: output index outside 0 to 12") << gimbalVehicle() << true
            << Operation([](CameraGimbleController *g) {
                   g->setTiltOutChannel(13);
                   g->setRollOutChannel(-1);
                   g->setPanOutChannel(100);
               })
            << QList<ParamSet> {}
            << Check([](CameraGimbleController *g) { QCOMPARE(g->getTiltOutChannel(), 6); });
        // The noGimbal vehicle has no MNT1_ names, so the angle limits keep the controller's
        // defaults of -45 and 45.
        QTest::newRow("missing angles keep their defaults") << noGimbal << true
            << Operation([](CameraGimbleController *) {}) << QList<ParamSet> {}
            << Check([](CameraGimbleController *g) {
                   QCOMPARE(g->getTiltMinAngleLimit(), -45.0);
                   QCOMPARE(g->getPanMaxAngleLimit(), 45.0);
                   QCOMPARE(g->getTiltOutChannel(), 0);
                   QCOMPARE(g->getIsTiltEnabled(), false);
               });
    }

    void writes()
    {
        QFETCH(Params, params);
        QFETCH(bool, refresh);
        QFETCH(Operation, operation);
        QFETCH(QList<ParamSet>, expected);
        QFETCH(Check, check);
        // Every row gets a newly built vehicle, so parameters written by earlier rows do not carry
        // over.
        QVERIFY(useVehicle(params));
        CameraGimbleController *g = freshGimbal();
        if (refresh)
            g->getAllUpdateValueFromDatabase();
        // Compares the parameter sets as the vehicle decoded them, in order, against the row's
        // list.
        QCOMPARE(writes([&] { operation(g); }), payloadtest::withVehicleTypes(expected, params));
        // The check runs after the capture, so any refresh it does is not counted as a write.
        check(g);
    }

    // The set-up of the first vehicle is not written to a second one that
    // has no gimbal.
    void secondVehicleWithoutGimbal()
    {
        QVERIFY(useVehicle(gimbalVehicle()));
        CameraGimbleController *g = freshGimbal();
        g->getAllUpdateValueFromDatabase();
        QCOMPARE(g->getTiltOutChannel(), 6);
        // Outputs 10 and 11, where the first vehicle had tilt and pan, now carry other functions.
        const Params second = vehicle({{"SERVO10_FUNCTION", 33}, {"SERVO11_FUNCTION", 34}});
        QVERIFY(useVehicle(second));
        g->getAllUpdateValueFromDatabase();
        // A new refresh drops the first vehicle's outputs, so no axis has one here.
        QCOMPARE(g->getTiltOutChannel(), 0);
        QCOMPARE(g->getIsTiltEnabled(), false);
        QCOMPARE(g->getIsPanEnabled(), false);
        QCOMPARE(g->getTiltRcChannel(), -4);
        // With no output known, none of these PWM or reverse settings are sent.
        QCOMPARE(writes([g] {
                     g->setTiltMinServoPwmLinit(1300);
                     g->setTiltServoReverse(false);
                     g->setPanMaxServoPwmLinit(1700);
                     g->setRollMinServoPwmLinit(900);
                 }),
                 QList<ParamSet> {});
        // An output chosen now is written without clearing the old vehicle's.
        QCOMPARE(writes([g] { g->setTiltOutChannel(1); }),
                 payloadtest::withVehicleTypes({{"SERVO5_FUNCTION", 7, 2}}, second));
    }

    // A vehicle without a mount's settings (no MNT1_ names): the angle
    // limits are not sent, and the sender says which names it lacks.
    void angleLimitsOnAVehicleWithoutAMount()
    {
        QVERIFY(useVehicle(vehicle({})));
        CameraGimbleController *g = freshGimbal();
        g->getAllUpdateValueFromDatabase();
        // The spy must exist before the writes, since the refusals are emitted during them.
        QSignalSpy refused(ParamSender::instance(), &ParamSender::paramWriteRefused);
        QCOMPARE(writes([g] {
                     g->setTiltMinAngleLimit(-90.5);
                     g->setPanMaxAngleLimit(170);
                 }),
                 QList<ParamSet> {});
        // QTRY waits up to kWait, so refusals emitted after writes() returns are still counted.
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 2, kWait);
        // Each refusal carries the parameter name and a message. The missing name is reported for
        // -90.5 here, rather than the fraction.
        QCOMPARE(refused.at(0), (QVariantList {QStringLiteral("MNT1_PITCH_MIN"),
                                               QStringLiteral("This vehicle does not have: MNT1_PITCH_MIN")}));
        QCOMPARE(refused.at(1).at(0).toString(), QStringLiteral("MNT1_YAW_MAX"));
    }
};

QTEST_MAIN(TestGimbalSetup)
#include "tst_gimbalsetup.moc"
