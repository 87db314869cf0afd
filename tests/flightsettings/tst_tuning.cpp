// Airframe, motor test and tuning back ends (AirFrame, MotorTest, BasicTuning
// with AutoTune, the motor emergency stop of SprayingConfiguration) against
// the simulated vehicle over TCP: each PARAM_SET as the vehicle received it
// (name, value, type byte), the motor-test frame byte for byte and how its
// answer reads on a page, and the
// AutoTune settings keys in generalSettings.json.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

#include "MySerialPort.h"
#include "AirFrame.h"
#include "BasicTuning.h"
#include "ChannelTestSupport.h"
#include "CommandOutcome.h"
#include "CommandSender.h"
#include "LinkConstants.h"
#include "ParamSetRecording.h"
#include "ParamWrite.h"
#include "FramePacker.h"
#include "MotorTest.h"
#include "RcOption.h"
#include "ReadDatabase.h"
#include "SettingsHandler.h"
#include "SprayingConfiguration.h"
#include "TESK_COMMANDER.h"
#include "VehicleTypeManager.h"
#include "Wiring.h"
#include "WriteEffects.h"

using channeltest::kWait;

using linktest::readFile;
using paramsets::inTables;
using paramsets::Sent;

namespace {

// The setters of the tuning pages, from the parameter tables of the tuning
// and AutoTune design: setter, argument type and the parameter it writes.
struct Setter
{
    // The exact name of a BasicTuning method, looked up at run time through
    // QMetaObject::invokeMethod; a name that matches no invokable method makes invokeSetter return
    // false, and singleSetters then fails on its QVERIFY.
    const char *setter;
    // Picks the argument the call is made with: true passes Q_ARG(double, ...), false narrows to
    // Q_ARG(float, ...). A flag that disagrees with the method's real parameter type finds no
    // match, so invokeMethod returns false.
    bool takesDouble;
    // The parameter name expected in the recorded PARAM_SET. Two setters may share a parameter,
    // for example setAttitudeFltt and setRollaxisTargetFreq both name ATC_RAT_RLL_FLTT.
    const char *parameter;
};

// Built once, on the first call, as a function-local static, so every call returns the same list
// in the same order; singleSetters_data stores only indexes into it, and singleSetters reads them
// back.
const QList<Setter> &setters()
{
    // Three parameters each appear under two setters: ATC_RAT_RLL_FLTT, ATC_RAT_PIT_FLTD and
    // MOT_THST_EXPO. pairsGiveIdenticalFrames_data names exactly those three pairs, so a change to
    // one of them must be made in both places.
    static const QList<Setter> list {
        {"setRCRollPGains", false, "ATC_RAT_RLL_P"}, {"setRCRollIGains", false, "ATC_RAT_RLL_I"},
        {"setAttitudeRollAxisDGain", false, "ATC_RAT_RLL_D"}, {"setRollaxisErrorFreq", false, "ATC_RAT_RLL_FLTE"},
        {"setRollaxisderivativeFreq", false, "ATC_RAT_RLL_FLTD"}, {"setAttitudeFltt", false, "ATC_RAT_RLL_FLTT"},
        {"setRollaxisTargetFreq", false, "ATC_RAT_RLL_FLTT"}, {"setAttitudeRollAxisIGain", false, "ATC_RAT_RLL_IMAX"},
        {"setRCPitchPGain", false, "ATC_RAT_PIT_P"}, {"setRCPitchIGains", false, "ATC_RAT_PIT_I"},
        {"setAttitudePitchAxisDGain", false, "ATC_RAT_PIT_D"}, {"setPitchaxisErrorFreq", false, "ATC_RAT_PIT_FLTE"},
        {"setPITRate", false, "ATC_RAT_PIT_FLTD"}, {"setPitchaxisderivativeFreq", false, "ATC_RAT_PIT_FLTD"},
        {"setPitchaxisTargetFreq", false, "ATC_RAT_PIT_FLTT"}, {"setAttitudePitchAxisIGain", false, "ATC_RAT_PIT_IMAX"},
        {"setAttitudeYawAxisPGain", false, "ATC_RAT_YAW_P"}, {"setAttitudeYawAxisIGain", false, "ATC_RAT_YAW_I"},
        {"setAttitudeYawAxisDGain", false, "ATC_RAT_YAW_D"}, {"setYawaxisErrorFreq", false, "ATC_RAT_YAW_FLTE"},
        {"setYawaxisderivativeFreq", false, "ATC_RAT_YAW_FLTD"}, {"setyawaxisTargetFreq", false, "ATC_RAT_YAW_FLTT"},
        {"setAttitudeYawAxisIMaxGain", false, "ATC_RAT_YAW_IMAX"},
        {"setVelocityControllerPGain", false, "PSC_VELZ_P"}, {"setVelocityControllerIGain", false, "PSC_VELZ_I"},
        {"setVelocityControllerDGain", false, "PSC_VELZ_D"}, {"setVelocityErrorFilter", false, "PSC_VELZ_FLTE"},
        {"setVelocityInputFltrforDTerm", false, "PSC_VELZ_FLTD"}, {"setVelocityPGain", false, "PSC_VELXY_P"},
        {"setVelocityIGain", false, "PSC_VELXY_I"}, {"setVelocityDGain", false, "PSC_VELXY_D"},
        {"setStabilizeAccelMaxPitch", false, "ATC_ACCEL_P_MAX"}, {"setStabilizeAccelMaxRoll", false, "ATC_ACCEL_R_MAX"},
        {"setStabilizeAccelMaxYaw", false, "ATC_ACCEL_Y_MAX"}, {"setAcroYawRate", false, "ACRO_Y_RATE"},
        {"setSlewYawRate", false, "ATC_SLEW_YAW"}, {"setRatePMax", false, "ATC_RATE_P_MAX"},
        {"setRateRMax", false, "ATC_RATE_R_MAX"}, {"setRateYMax", false, "ATC_RATE_Y_MAX"},
        {"setStabilizeRollP", false, "ATC_ANG_RLL_P"}, {"setStabilizePitchP", false, "ATC_ANG_PIT_P"},
        {"setStabilizeYawP", false, "ATC_ANG_YAW_P"}, {"setPSCPosZP", false, "PSC_POSZ_P"},
        {"setPositionPGain", false, "PSC_POSXY_P"},
        {"setMotorThrustExpoValue", true, "MOT_THST_EXPO"}, {"setMotThrust", false, "MOT_THST_EXPO"},
        {"setMaxVoltCompensationValue", true, "MOT_BAT_VOLT_MAX"}, {"setMinVoltCompensationValue", true, "MOT_BAT_VOLT_MIN"},
        {"setMotorSpinMaxValue", true, "MOT_SPIN_MAX"}, {"setMotorMinPWMValue", true, "MOT_PWM_MIN"},
        {"setMotorMaxPWMValue", true, "MOT_PWM_MAX"}, {"setMotorThrustHoverValue", true, "MOT_THST_HOVER"},
        {"setVelocityIMAXGain", false, "PSC_VELXY_IMAX"}, {"setGyroFilter", false, "INS_GYRO_FILTER"},
        {"setAccelFilter", false, "INS_ACCEL_FILTER"},
        {"setautoTune", false, "AUTOTUNE_AXES"}, {"setTune", false, "TUNE"},
        {"setTuneMin", false, "TUNE_MIN"}, {"setTuneMax", false, "TUNE_MAX"}};
    return list;
}

// Every parameter these classes write, on the vehicle as REAL32, with the
// radio options as INT8.
QList<SimVehicle::Param> vehicleParameters()
{
    QList<SimVehicle::Param> list;
    // Collects each parameter once. The setter table repeats some names, and without this check
    // the simulated vehicle would be given the same parameter twice.
    QStringList names;
    // Walks the setter table in order and keeps only the first sight of each name, so
    // ATC_RAT_RLL_FLTT enters the list once even though two setters write it.
    for (const Setter &s : setters())
        if (!names.contains(QLatin1String(s.parameter)))
            names << QLatin1String(s.parameter);
    // Names that no single setter writes but that other cases send or read:
    // setBasicTuningParameters writes ATC_INPUT_TC, PSC_ACCZ_P/I/D, MOT_SPIN_ARM and MOT_SPIN_MIN,
    // and the airframe case writes FRAME_CLASS and FRAME_TYPE.
    names << "ATC_INPUT_TC" << "PSC_ACCZ_P" << "PSC_ACCZ_I" << "PSC_ACCZ_D" << "MOT_SPIN_ARM" << "MOT_SPIN_MIN"
          << "FRAME_CLASS" << "FRAME_TYPE";
    // Every one starts at 0.5, which differs from both values singleSetters writes (0.1, then
    // 0.25).
    for (const QString &n : names)
        list.append({n, 0.5f, MAV_PARAM_TYPE_REAL32});
    // Motor 1's output holds a real PWM range: a minimum above the maximum
    // would be refused.
    list.append({QStringLiteral("SERVO1_MIN"), 1100, MAV_PARAM_TYPE_REAL32});
    // 1100 to 2000 leaves room for servoSetters: it writes a minimum of 1000 (still under 2000)
    // and then a maximum of 1900 (still over 1000), so the range stays in order after each write.
    list.append({QStringLiteral("SERVO1_MAX"), 2000, MAV_PARAM_TYPE_REAL32});
    // The radio options are the only INT8 parameters here; vehicleType picks the same type from
    // the _OPTION suffix, and the two must agree.
    for (int n = RcOption::kFirstChannel; n <= RcOption::kLastChannel; ++n)
        list.append({RcOption::parameterName(n), 0, MAV_PARAM_TYPE_INT8});
    return list;
}

// Gives the type byte a parameter carries on this file's vehicle, judged from its name alone: a
// name ending in _OPTION gives INT8, any other name gives REAL32.
int vehicleType(const QString &name)
{
    return name.endsWith(QLatin1String("_OPTION")) ? MAV_PARAM_TYPE_INT8 : MAV_PARAM_TYPE_REAL32;
}

// Builds one expected record from a name and a value, adding the vehicle's type;
// sent("RC9_OPTION", 17) gives {RC9_OPTION, 17, INT8}, and sent("TUNE", 4) gives {TUNE, 4,
// REAL32}.
Sent sent(const QString &name, float value)
{
    return {name, value, vehicleType(name)};
}

// Returns whether invokeMethod found and called the setter, not whether anything was written. A
// NaN argument therefore still returns true even though no PARAM_SET follows. For a float setter
// the double is narrowed first, so 0.1 arrives as 0.1f.
bool invokeSetter(const Setter &s, double value)
{
    BasicTuning *t = BasicTuning::instance();
    return s.takesDouble ? QMetaObject::invokeMethod(t, s.setter, Q_ARG(double, value))
                         : QMetaObject::invokeMethod(t, s.setter, Q_ARG(float, float(value)));
}

} // namespace

// Registers the list type so QTest can carry it in a data column (the writes columns of the _data
// functions).
Q_DECLARE_METATYPE(QList<Sent>)

class TestTuning : public QObject
{
    Q_OBJECT

private:
    // The temporary directory lives as long as the test object and is handed to linkedVehicle
    // once, in initTestCase.
    QTemporaryDir m_dir;
    // Null until initTestCase sets it; every case after that talks to this same simulated vehicle,
    // so what one case leaves on it is what the next case starts from.
    SimVehicle *m_sim = nullptr;

    // Each case calls this right before the writes it checks; in singleSetters the second list
    // holds only the writes made after the second call, not the earlier 0.1.
    void startRecording() { paramsets::startRecording(m_sim); }

    // The motor ranges the one write keeps in order, spread around the
    // setters' values (0.1, 0.25): every low end under them, every high end
    // over them, so a setter's value never crosses its pair's other end.
    void spreadOrderedPairs()
    {
        // The low ends (0.01, 0.02) sit under both setter values and the high ends (0.9) over
        // both. For example, MOT_SPIN_MAX written as 0.1 is still above MOT_SPIN_ARM 0.01 and
        // MOT_SPIN_MIN 0.02.
        const QList<QPair<QString, float>> ends {
            {"MOT_SPIN_ARM", 0.01f}, {"MOT_SPIN_MIN", 0.02f}, {"MOT_SPIN_MAX", 0.9f},
            {"MOT_BAT_VOLT_MIN", 0.01f}, {"MOT_BAT_VOLT_MAX", 0.9f}, {"MOT_PWM_MIN", 0.01f},
            {"MOT_PWM_MAX", 0.9f}};
        // Puts each value on the vehicle and has the vehicle report it, so the station hears the
        // new value instead of keeping whatever an earlier row left.
        for (const auto &end : ends) {
            m_sim->putParameter(end.first, end.second, MAV_PARAM_TYPE_REAL32);
            m_sim->reportParameter(end.first);
        }
        // Returns only once ParamWrite holds all seven values; without this wait, a setter could
        // be judged against an older range while the reports are still in flight.
        for (const auto &end : ends)
            QTRY_VERIFY_WITH_TIMEOUT(ParamWrite::holds(end.first, end.second), channeltest::kWait);
    }

    // The PARAM_SETs the vehicle received since the last startRecording, as name, value and type.
    QList<Sent> recorded() { return paramsets::recorded(m_sim); }

    // The value the station's own tables hold for a name; the cases use it to check that a write
    // reached the tables as well as the vehicle.
    static float tableValue(const QString &name) { return paramsets::tableValue(name); }

    // Sets every radio option in the station's tables only, not on the vehicle: channels in the
    // map get their value, all others 0. For example, {7: 17} leaves RC7_OPTION at 17 and every
    // other RCn_OPTION at 0.
    static void setOptions(const QMap<int, float> &options)
    {
        ReadDatabase db;
        for (int n = RcOption::kFirstChannel; n <= RcOption::kLastChannel; ++n)
            db.updateValueInDatabase(RcOption::parameterName(n), options.value(n, 0));
    }

    // True only for a COMMANDER_COMMAND whose command is the recalculate-checksum request; any
    // other message id returns false before anything is decoded.
    static bool isChecksumRequest(const mavlink_message_t &msg)
    {
        if (msg.msgid != MAVLINK_MSG_ID_COMMANDER_COMMAND)
            return false;
        mavlink_commander_command_t c;
        mavlink_msg_commander_command_decode(&msg, &c);
        return c.command == TESK_COMMANDER::kCmdRecalculateChecksum;
    }

    static QString settingsFile() { return SettingsHandler::settingsFileName(); }

    // Truncates the file and writes the whole content. It is used both to plant a file before a
    // case and to put the saved settings back afterwards.
    static void writeFile(const QString &name, const QByteArray &content)
    {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private slots:
    void initTestCase()
    {
        // Frames and ends counted one by one here: the identity question
        // before each action is the identity walk's to check.
        MySerialPort::getInstance()->setProvesBeforeActing(false);
        // Builds the linked vehicle with the parameters above; the QVERIFY on the next line ends
        // the run at once if no vehicle came up, since every case needs it.
        m_sim = paramsets::linkedVehicle(this, m_dir, vehicleParameters());
        QVERIFY(m_sim);
    }

    // ---- tuning: one row per setter ----

    void singleSetters_data()
    {
        QTest::addColumn<int>("index");
        // One row per table entry, named after the setter so a failure shows which setter broke;
        // the row carries only the index.
        for (int i = 0; i < setters().size(); ++i)
            QTest::newRow(setters().at(i).setter) << i;
    }

    void singleSetters()
    {
        QFETCH(int, index);
        const Setter &s = setters().at(index);
        // Resets the motor ranges around 0.1 and 0.25 before every row, so no setter's value is
        // refused for crossing its pair's other end.
        spreadOrderedPairs();
        startRecording();
        // Passed as the double 0.1; float setters receive 0.1f, and double setters narrow to the
        // same float when sending, so both kinds must record 0.1f.
        QVERIFY(invokeSetter(s, 0.1));
        // A double leaves as the float nearest to it.
        QCOMPARE(recorded(), QList<Sent>{sent(QLatin1String(s.parameter), 0.1f)});
        // The write also reached the station's tables, not only the vehicle.
        QCOMPARE(tableValue(QLatin1String(s.parameter)), 0.1f);
        // The same value twice is two writes; no number is none.
        startRecording();
        QVERIFY(invokeSetter(s, 0.25));
        QVERIFY(invokeSetter(s, 0.25));
        // NaN and infinity both still return true from invokeMethod (the call happens), but
        // neither may add a write; the list below must hold exactly two entries.
        QVERIFY(invokeSetter(s, std::numeric_limits<double>::quiet_NaN()));
        QVERIFY(invokeSetter(s, std::numeric_limits<double>::infinity()));
        QCOMPARE(recorded(), (QList<Sent>{sent(QLatin1String(s.parameter), 0.25f),
                                          sent(QLatin1String(s.parameter), 0.25f)}));
        // After the refused NaN and infinity, the tables still hold the last real value, 0.25.
        QCOMPARE(tableValue(QLatin1String(s.parameter)), 0.25f);
    }

    // Both setters of a pair give the same frame, byte for byte but its number.
    void pairsGiveIdenticalFrames_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("ATC_RAT_RLL_FLTT") << "setAttitudeFltt" << "setRollaxisTargetFreq";
        QTest::newRow("ATC_RAT_PIT_FLTD") << "setPITRate" << "setPitchaxisderivativeFreq";
        QTest::newRow("MOT_THST_EXPO") << "setMotThrust" << "setMotorThrustExpoValue";
    }

    void pairsGiveIdenticalFrames()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Looks a setter up by name in the table; every name in the data rows is one of its
        // entries.
        auto find = [](const QString &name) {
            for (const Setter &s : setters())
                if (name == QLatin1String(s.setter))
                    return s;
            return Setter {};
        };
        startRecording();
        QVERIFY(invokeSetter(find(first), 0.65));
        QVERIFY(invokeSetter(find(second), 0.65));
        // Lets the vehicle take in both frames before it is asked for what it received.
        channeltest::settle(m_sim);
        const QList<SimVehicle::Received> frames = m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET);
        // Exactly two PARAM_SETs, one per setter; a third would mean a setter wrote more than its
        // own parameter.
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames[0].msg.len, frames[1].msg.len);
        // Compares only the payloads (value, target, name and type). The headers differ at least
        // in their sequence numbers, so whole frames would never match.
        QCOMPARE(QByteArray(_MAV_PAYLOAD(&frames[0].msg), frames[0].msg.len),
                 QByteArray(_MAV_PAYLOAD(&frames[1].msg), frames[1].msg.len));
    }

    void properties()
    {
        BasicTuning *t = BasicTuning::instance();
        // Reset before the spy is made, so this reset's own change signal is not counted.
        t->setProperty("pitchaxisPGain", 0.0f);
        QSignalSpy changed(t, &BasicTuning::rollPitchAxis);
        startRecording();
        // Going through the setter stores 0.2 in the property without emitting rollPitchAxis (the
        // count stays 0) and writes ATC_RAT_PIT_P.
        t->setRCPitchPGain(0.2f);
        QCOMPARE(t->pitchaxisPGain(), 0.2f);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(recorded(), QList<Sent>{sent("ATC_RAT_PIT_P", 0.2f)});
        startRecording();
        // Setting the value the property already holds (0.2) emits nothing; the change to 0.3
        // emits once.
        QVERIFY(t->setProperty("pitchaxisPGain", 0.2f));
        QCOMPARE(changed.count(), 0);
        QVERIFY(t->setProperty("pitchaxisPGain", 0.3f));
        QCOMPARE(changed.count(), 1);
        // NaN differs from everything, itself included.
        QVERIFY(t->setProperty("pitchaxisPGain", std::numeric_limits<float>::quiet_NaN()));
        QVERIFY(t->setProperty("pitchaxisPGain", std::numeric_limits<float>::quiet_NaN()));
        // Counts from 1 to 3: NaN never equals the stored value, not even a NaN stored just
        // before, so both NaN sets emit.
        QCOMPARE(changed.count(), 3);
        // Setting a property writes nothing to the vehicle; only the setters do.
        QVERIFY(recorded().isEmpty());
        // The other three rate gains store into their properties alike.
        t->setRCRollPGains(0.11f);
        // These setters store quietly as setRCPitchPGain did above, which is why the count stays
        // at 3.
        t->setRCRollIGains(0.12f);
        t->setRCPitchIGains(0.13f);
        QCOMPARE(t->rollaxisPGain(), 0.11f);
        QCOMPARE(t->rollaxisIGain(), 0.12f);
        QCOMPARE(t->pitchaxisIGain(), 0.13f);
        QCOMPARE(changed.count(), 3);
    }

    void basicSet()
    {
        BasicTuning *t = BasicTuning::instance();
        // Saved so the case can show that the grouped write leaves the roll gain property
        // untouched, although it sends ATC_RAT_RLL_P.
        const float before = t->rollaxisPGain();
        QSignalSpy changed(t, &BasicTuning::rollPitchAxis);
        startRecording();
        // The ten arguments map in order onto the ten parameters of the list below, from
        // ATC_INPUT_TC to MOT_SPIN_MIN.
        QCOMPARE(t->setBasicTuningParameters(0.15, 0.135, 0.136, 0.137, 0.138, 0.5, 1, 0, 0.1, 0.15),
                 QStringLiteral("Basic Tuning parameters updated successfully."));
        // Waits until the checksum request is no longer pending, so the frame search below sees
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(!MavlinkAdapter::getInstance()->isChecksumRequestPending(), kWait);
        const QList<Sent> expected {sent("ATC_INPUT_TC", 0.15f), sent("ATC_RAT_RLL_P", 0.135f),
                                    sent("ATC_RAT_RLL_I", 0.136f), sent("ATC_RAT_PIT_P", 0.137f),
                                    sent("ATC_RAT_PIT_I", 0.138f), sent("PSC_ACCZ_P", 0.5f),
                                    sent("PSC_ACCZ_I", 1), sent("PSC_ACCZ_D", 0),
                                    sent("MOT_SPIN_ARM", 0.1f), sent("MOT_SPIN_MIN", 0.15f)};
        QCOMPARE(recorded(), expected);
        for (const Sent &s : expected)
            QCOMPARE(tableValue(s.name), s.value);
        QCOMPARE(t->rollaxisPGain(), before);
        QCOMPARE(changed.count(), 0);
        // One checksum request, after the last PARAM_SET.
        int lastSet = -1;
        // lastSet ends as the index of the last PARAM_SET among everything the vehicle received,
        // and the single checksum request must come after it. A request sent before all the writes
        // had gone out would fail the check.
        QList<int> checksums;
        const QList<SimVehicle::Received> all = m_sim->received();
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].msg.msgid == MAVLINK_MSG_ID_PARAM_SET)
                lastSet = i;
            if (isChecksumRequest(all[i].msg))
                checksums << i;
        }
        QCOMPARE(checksums.size(), 1);
        QVERIFY(checksums.first() > lastSet);
        // The getters read back the float that was stored, so 0.15 compares as double(0.15f), not
        // as the double 0.15.
        QCOMPARE(t->getRCFeelRollPitchValue(), double(0.15f));
        QCOMPARE(t->getMotorSpinMin(), double(0.15f));
    }

    void basicSetAllOrNothing()
    {
        startRecording();
        // Nine sound values and a NaN last: the message comes back and none of the first nine is
        // sent, so the set goes out whole or not at all.
        const QString text = BasicTuning::instance()->setBasicTuningParameters(
            0.15, 0.135, 0.136, 0.137, 0.138, 0.5, 1, 0, 0.1, std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(text, QStringLiteral("Please enter all input parameters"));
        QVERIFY(recorded().isEmpty());
    }

    // A parameter the vehicle lacks reads 0, not the previous lookup's value.
    void missingParameterReadsZero()
    {
        BasicTuning *t = BasicTuning::instance();
        ReadDatabase().updateValueInDatabase(QStringLiteral("MOT_SPIN_ARM"), 0.1f);
        // A value placed only in the station's tables is what the getter returns.
        QCOMPARE(t->getMotorSpinArm(), double(0.1f));
        QCOMPARE(t->getRCATCRATRLLPChannels(), double(tableValue("ATC_RAT_RLL_P")));
        // No such parameter anywhere.
        QVERIFY(!inTables(QStringLiteral("NO_SUCH_TUNING")));
        // A name in no table reads 0 through readFromDatabaseSt.
        QCOMPARE(double(ReadDatabase().readFromDatabaseSt(QStringLiteral("NO_SUCH_TUNING")).paramValue), 0.0);
    }

    // ---- in-flight tuning and AutoTune ----

    void tuningType_data()
    {
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<QList<float>>("written");
        // Each row's indexes map to the TUNE values written: 2 gives 4, 35 gives 59, 0 gives 0. An
        // out-of-range choice (40 or -1) after a valid one re-sends the kept value (4 or 26),
        // while 40 alone sends nothing, and 36 first is skipped before 1 writes 1.
        QTest::newRow("2") << QList<int>{2} << QList<float>{4};
        QTest::newRow("35") << QList<int>{35} << QList<float>{59};
        QTest::newRow("0") << QList<int>{0} << QList<float>{0};
        QTest::newRow("40 after 2") << QList<int>{2, 40} << QList<float>{4, 4};
        QTest::newRow("-1 after 7") << QList<int>{7, -1} << QList<float>{26, 26};
        QTest::newRow("40 first") << QList<int>{40} << QList<float>{};
        QTest::newRow("36 first, then 1") << QList<int>{36, 1} << QList<float>{1};
    }

    void tuningType()
    {
        QFETCH(QList<int>, indexes);
        QFETCH(QList<float>, written);
        // A fresh controller: no choice kept yet.
        delete BasicTuning::instance();
        // The controller was deleted just above, so instance() builds a fresh one with no choice
        // kept; the "40 first" and "36 first" rows depend on that.
        startRecording();
        for (int i : indexes)
            BasicTuning::instance()->setTuningType(i);
        QList<Sent> expected;
        for (float v : written)
            expected << sent("TUNE", v);
        QCOMPARE(recorded(), expected);
    }

    void autoTuneAxes_data()
    {
        QTest::addColumn<bool>("roll");
        QTest::addColumn<bool>("pitch");
        QTest::addColumn<bool>("yaw");
        QTest::addColumn<float>("mask");
        // The rows give the mask as bits: roll 1, pitch 2, yaw 4, so roll and yaw gives 1 + 4 = 5,
        // and all three give 7.
        QTest::newRow("none") << false << false << false << 0.0f;
        QTest::newRow("roll and yaw") << true << false << true << 5.0f;
        QTest::newRow("pitch") << false << true << false << 2.0f;
        QTest::newRow("all") << true << true << true << 7.0f;
    }

    void autoTuneAxes()
    {
        QFETCH(bool, roll);
        QFETCH(bool, pitch);
        QFETCH(bool, yaw);
        QFETCH(float, mask);
        startRecording();
        BasicTuning::instance()->sendAutoTuneAxes(roll, pitch, yaw);
        // Exactly one AUTOTUNE_AXES write, even for the all-false row, which sends 0.
        QCOMPARE(recorded(), QList<Sent>{sent("AUTOTUNE_AXES", mask)});
    }

    // The switch moves: the channel holding AutoTune (17) now is cleared
    // first, so the vehicle never has two.
    void autoTuneSwitch_data()
    {
        QTest::addColumn<int>("holder");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<Sent>>("writes");
        // The UI index n from 1 to 6 stands for channel n + 6: index 3 gives RC9, 1 gives RC7 and
        // 6 gives RC12. Index 0 is No Action, and 7 lies outside the switch channels, so that row
        // writes nothing.
        QTest::newRow("RC7 to 9") << 7 << 3 << "17" << QList<Sent>{sent("RC9_OPTION", 17), sent("RC7_OPTION", 0)};
        QTest::newRow("RC7 to No Action") << 7 << 0 << "0" << QList<Sent>{sent("RC7_OPTION", 0)};
        QTest::newRow("RC7 kept: nothing to change") << 7 << 1 << "17" << QList<Sent>{};
        // A value that is no number would write 0, and RC12 already holds 0 in the tables, so
        // nothing goes out.
        QTest::newRow("none held, to 12, value no number: 12 holds 0 already") << 0 << 6 << "abc" << QList<Sent>{};
        QTest::newRow("none held, No Action") << 0 << 0 << "0" << QList<Sent>{};
        QTest::newRow("index 7 is no switch channel") << 7 << 7 << "17" << QList<Sent>{};
    }

    void autoTuneSwitch()
    {
        QFETCH(int, holder);
        QFETCH(int, index);
        QFETCH(QString, value);
        QFETCH(QList<Sent>, writes);
        QMap<int, float> options;
        if (holder)
            options.insert(holder, 17);
        // Only the tables are set here; the writes the case checks are what the switch change
        // itself sends.
        setOptions(options);
        startRecording();
        BasicTuning::instance()->setAutoTuneRCOptionValue(index, value);
        QCOMPARE(recorded(), writes);
        // The No Action choice must never be stored as a parameter named "None".
        QVERIFY(!inTables(QStringLiteral("None")));
        ReadDatabase db;
        // The channel that holds 17 afterwards: index + 6 when a valid index was given 17.
        // Otherwise, if nothing was written, the earlier holder, or -1 when there was none; after
        // writes that only cleared, -1. Traced: "RC7 to No Action" writes, so -1; "RC7 kept" gives
        // 1 + 6 = 7.
        QCOMPARE(RcOption::findChannel(db, 17), index >= 1 && index <= 6 && value == "17" ? index + 6
                                                  : (writes.isEmpty() ? (holder ? holder : -1) : -1));
    }

    // The settings keys: read back, kept in place, and a damaged file left
    // as it was.
    void autoTuneSettings_data()
    {
        QTest::addColumn<QByteArray>("before");  // empty: no file
        // The read-back codes differ by failure: -1 with no file, -7 with no key, -6 when the
        // index is no number, and a stored channel reads back as channel - 6 (9 reads 3).
        QTest::addColumn<int>("readIndex");
        QTest::addColumn<QString>("readTitle");
        QTest::addColumn<int>("store");
        // A store of n writes channel index n + 6 and title RC(n+6)_OPTION, or "None" for 0. Keys
        // already in the file are updated in place, and missing ones are appended at the end.
        QTest::addColumn<QByteArray>("after");   // the array after the store
        QTest::newRow("no file") << QByteArray() << -1 << "" << 3
            << QByteArray(R"([{"AutoTune_RCx_OPTION":"RC9_OPTION"},{"AutoTune_ChannIndex":9}])");
        QTest::newRow("no key") << QByteArray(R"([{"a":1}])") << -7 << "" << 0
            << QByteArray(R"([{"a":1},{"AutoTune_RCx_OPTION":"None"},{"AutoTune_ChannIndex":6}])");
        QTest::newRow("in place, other keys kept")
            << QByteArray(R"([{"AutoTune_ChannIndex":9,"b":2},{"c":3},{"AutoTune_RCx_OPTION":"RC9_OPTION"}])")
            << 3 << "RC9_OPTION" << 5
            << QByteArray(R"([{"AutoTune_ChannIndex":11,"b":2},{"c":3},{"AutoTune_RCx_OPTION":"RC11_OPTION"}])");
        QTest::newRow("index no number") << QByteArray(R"([{"AutoTune_ChannIndex":"x"}])") << -6 << "" << 1
            << QByteArray(R"([{"AutoTune_ChannIndex":7},{"AutoTune_RCx_OPTION":"RC7_OPTION"}])");
    }

    void autoTuneSettings()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, readIndex);
        QFETCH(QString, readTitle);
        QFETCH(int, store);
        QFETCH(QByteArray, after);
        SettingsHandler::getInstance();
        // The real settings file is saved here and written back at the end of the case, so no
        // row's file outlives it.
        const QByteArray saved = readFile(settingsFile());
        QFile::remove(settingsFile());
        // An empty row means the file stays removed; any other row plants its own content.
        if (!before.isEmpty())
            writeFile(settingsFile(), before);
        BasicTuning *t = BasicTuning::instance();
        QCOMPARE(t->getAutoTuneRCxOptionIndex(), readIndex);
        QCOMPARE(t->getAutoTuneRCxOptionTitle(), readTitle);
        t->storeAutoTuneRCxOption(store);
        QCOMPARE(QJsonDocument::fromJson(readFile(settingsFile())), QJsonDocument::fromJson(after));
        QCOMPARE(t->getAutoTuneRCxOptionIndex(), store);
        // The title must match autoTuneOptionName for the stored index, "RC9_OPTION" for 3.
        QCOMPARE(t->getAutoTuneRCxOptionTitle(), BasicTuning::autoTuneOptionName(store));
        writeFile(settingsFile(), saved);
    }

    void autoTuneSettingsDamagedFile()
    {
        SettingsHandler::getInstance();
        const QByteArray saved = readFile(settingsFile());
        // An unterminated JSON object, not an array, so the file can't be read as the settings
        // list.
        const QByteArray damaged("{\"not\": \"an array\"");
        writeFile(settingsFile(), damaged);
        // The backup is removed first, so its content afterwards can only have come from this
        // store.
        QFile::remove(SettingsHandler::damagedBackupFileName());
        BasicTuning *t = BasicTuning::instance();
        // A file that doesn't parse reads -7, the same code as a missing key.
        QCOMPARE(t->getAutoTuneRCxOptionIndex(), -7);
        t->storeAutoTuneRCxOption(2);
        // The store leaves the damaged file byte for byte as it was and puts a copy of it into the
        // backup.
        QCOMPARE(readFile(settingsFile()), damaged);
        QCOMPARE(readFile(SettingsHandler::damagedBackupFileName()), damaged);
        writeFile(settingsFile(), saved);
    }

    // ---- motor test ----

    // The frame as the vehicle received it, byte for byte; numbered by the
    // writer right after a sprayer command of the same identity (255/0).
    void motorFrame()
    {
        startRecording();
        // A sprayer command goes out first, so the motor frame's sequence number can be checked
        // against a known neighbour from the same identity.
        MavlinkAdapter::getInstance()->sendDoSprayerCommand(1);
        MotorTest::instance()->startMotor(3, 10);
        channeltest::settle(m_sim);
        const QList<SimVehicle::Received> commands = m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG);
        QCOMPARE(commands.size(), 2);
        const mavlink_message_t &spray = commands[0].msg;
        const mavlink_message_t &motor = commands[1].msg;
        QCOMPARE(int(motor.sysid), 255);
        QCOMPARE(int(motor.compid), 0);
        QCOMPARE(int(spray.sysid), 255);
        QCOMPARE(int(spray.compid), 0);
        // Sequence numbers are one byte and wrap, so a sprayer frame numbered 255 would be
        // followed by 0.
        QCOMPARE(int(motor.seq), (spray.seq + 1) & 0xff);
        // MAVLink 2 framing, whose layout the expected bytes below follow.
        QVERIFY(commands[1].mavlink2);
        // What the packer makes of the table's values, with that number.
        QByteArray expected = FramePacker::packCommandLongAsSent(
            255, 0, 1, 1, uint16_t(MAV_CMD_DO_MOTOR_TEST + linktest::wantedOffset()), {3, 0, 10, 2, 1, 0, 0}, 1);
        // In a MAVLink 2 frame, byte 4 is the sequence number. The packer can't know the number
        // the writer used, so the received one is copied in, and the checksum must then be
        // recomputed.
        expected[4] = char(motor.seq);
        // The checksum covers every byte after the start byte except the two checksum bytes
        // themselves, hence the start offset of 1 and the size minus 3.
        uint16_t crc = crc_calculate(reinterpret_cast<const uint8_t *>(expected.constData()) + 1,
                                     uint16_t(expected.size() - 3));
        // COMMAND_LONG's CRC extra byte is folded in last, as MAVLink requires for the frame to
        // validate.
        crc_accumulate(MAVLINK_MSG_ID_COMMAND_LONG_CRC, &crc);
        expected[expected.size() - 2] = char(crc & 0xff);
        // The checksum sits in the last two bytes, low byte first.
        expected[expected.size() - 1] = char(crc >> 8);
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        // Re-serialises the received message, so the comparison is over the bytes as they would go
        // on the wire.
        const uint16_t n = mavlink_msg_to_send_buffer(buffer, &motor);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), n), expected);
        mavlink_command_long_t c;
        mavlink_msg_command_long_decode(&motor, &c);
        QCOMPARE(int(c.command), MAV_CMD_DO_MOTOR_TEST + linktest::wantedOffset());
        // param1 is the motor (3), param3 the throttle (10), param4 2 and param5 1, as given to
        // the packer above.
        QCOMPARE(c.param1, 3.0f);
        QCOMPARE(c.param3, 10.0f);
        QCOMPARE(c.param4, 2.0f);
        QCOMPARE(c.param5, 1.0f);
        QCOMPARE(int(c.confirmation), 1);
        QCOMPARE(int(c.target_system), 1);
        QCOMPARE(int(c.target_component), 1);
    }

    // The vehicle's answer: accepted while disarmed, refused when armed or
    // for a motor it does not have.
    void motorTestAnswer_data()
    {
        QTest::addColumn<bool>("armed");
        QTest::addColumn<int>("motor");
        QTest::addColumn<int>("result");
        QTest::newRow("disarmed") << false << 1 << int(MAV_RESULT_ACCEPTED);
        QTest::newRow("armed") << true << 1 << int(MAV_RESULT_FAILED);
        QTest::newRow("motor 9") << false << 9 << int(MAV_RESULT_FAILED);
    }

    void motorTestAnswer()
    {
        QFETCH(bool, armed);
        QFETCH(int, motor);
        QFETCH(int, result);
        // The vehicle's mode is saved and put back after the answer, so the armed row doesn't
        // leave the vehicle armed for later cases.
        const uint8_t mode = m_sim->baseMode();
        m_sim->setBaseMode(armed ? uint8_t(mode | MAV_MODE_FLAG_SAFETY_ARMED)
                                 : uint8_t(mode & ~MAV_MODE_FLAG_SAFETY_ARMED));
        startRecording();
        QSignalSpy acks(MySerialPort::getInstance(), &MySerialPort::mavlinkCommandResult);
        // What the page that sent it makes of the answer: a refusal once, in
        // plain words; an acceptance nothing.
        CommandOutcome page;
        // Counts the page's refusals; the page is told to expect the motor test only after
        // startMotor has sent it.
        QSignalSpy refused(&page, &CommandOutcome::refused);
        MotorTest::instance()->startMotor(motor, 5);
        page.expect(MAV_CMD_DO_MOTOR_TEST);
        QTRY_VERIFY_WITH_TIMEOUT(!acks.isEmpty(), kWait);
        // The answer names the command number as sent on the link, with the offset applied.
        QCOMPARE(acks.first().at(0).toInt(), MAV_CMD_DO_MOTOR_TEST + linktest::wantedOffset());
        QCOMPARE(acks.first().at(1).toInt(), result);
        m_sim->setBaseMode(mode);
        // The same answer again changes nothing.
        emit MySerialPort::getInstance()->mavlinkCommandResult(acks.first().at(0).toInt(), result);
        // The answer was emitted twice (once by the vehicle, once again just above), yet a refusal
        // reaches the page only once, and an acceptance never counts as one.
        QCOMPARE(refused.count(), result == MAV_RESULT_ACCEPTED ? 0 : 1);
        // The sender's words, naming the test and the vehicle's answer.
        if (!refused.isEmpty())
            QCOMPARE(refused.first().at(0).toString(),
                     QStringLiteral("The vehicle refused: motor test of motor %1. Its answer: it "
                                    "could not carry it out.").arg(motor));
    }

    // A page's outcome is the end of the test it sent, as the sender judged
    // it: the answer to an older test of another sender, a repeated answer
    // and one after the sender's bound reach it never.
    void motorTestOutcomeIsItsOwn_data()
    {
        QTest::addColumn<QString>("before"); // "", "foreign" (an older test waits)
        QTest::addColumn<QList<int>>("answers"); // MAV_RESULTs sent, in order; -1: the bound passes
        QTest::addColumn<QStringList>("told"); // the page's signals, in order
        QTest::newRow("another sender's older test refused, then the page's accepted")
            << "foreign" << QList<int> {MAV_RESULT_FAILED, MAV_RESULT_ACCEPTED} << QStringList {"accepted"};
        QTest::newRow("accepted, then the same number refused")
            << "" << QList<int> {MAV_RESULT_ACCEPTED, MAV_RESULT_FAILED} << QStringList {"accepted"};
        QTest::newRow("refused twice")
            << "" << QList<int> {MAV_RESULT_DENIED, MAV_RESULT_DENIED} << QStringList {"refused"};
        QTest::newRow("in progress, then accepted")
            << "" << QList<int> {MAV_RESULT_IN_PROGRESS, MAV_RESULT_ACCEPTED} << QStringList {"accepted"};
        QTest::newRow("unanswered, then a late refusal")
            << "" << QList<int> {-1, MAV_RESULT_FAILED} << QStringList {"unanswered"};
    }

    void motorTestOutcomeIsItsOwn()
    {
        QFETCH(QString, before);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, told);
        CommandSender::Timings t;
        // The answer bound is short (200 ms) only for rows where it must pass; the other rows get
        // 60000 ms, so no bound ends their exchange early.
        t.answerWaitMs = answers.contains(-1) ? 200 : 60000;
        CommandSender::setDefaultTimings(t);
        // The vehicle answers only what the case sends.
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, [](const mavlink_message_t &) { return true; });
        // The command number as it travels on the link; the answers below are emitted with it, as
        // the vehicle would send them.
        const int wire = int(LinkConstants::wireCommand(MAV_CMD_DO_MOTOR_TEST));
        if (before == QLatin1String("foreign"))
            MotorTest::instance()->startMotor(2, 5);
        CommandOutcome page;
        QStringList got;
        // Each outcome is recorded in the order it arrives, to be compared against the row's told
        // list.
        connect(&page, &CommandOutcome::accepted, &page, [&got] { got << "accepted"; });
        connect(&page, &CommandOutcome::refused, &page, [&got] { got << "refused"; });
        connect(&page, &CommandOutcome::unanswered, &page, [&got] { got << "unanswered"; });
        MotorTest::instance()->startMotor(1, 5);
        page.expect(MAV_CMD_DO_MOTOR_TEST);
        for (int answer : answers) {
            if (answer < 0) {
                // -1 waits until the sender stops waiting, that is, until its bound has passed,
                // before any later answer is emitted.
                QTRY_VERIFY_WITH_TIMEOUT(!CommandSender::instance()->isWaiting(MAV_CMD_DO_MOTOR_TEST), kWait);
                continue;
            }
            emit MySerialPort::getInstance()->mavlinkCommandResult(wire, answer);
        }
        QCOMPARE(got, told);
        // Puts back the vehicle's handler and the default timings, and withdraws any exchange
        // still open, so the next row starts with nothing pending.
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, {});
        CommandSender::setDefaultTimings(CommandSender::Timings {});
        CommandSender::instance()->withdrawExchange(wire);
    }

    void motorCheck_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The seven values in order: thrust expo, max volt compensation, min volt compensation,
        // spin max, min PWM, max PWM, thrust hover.
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("result");
        const QString ok = "Other parameters settings updated successfully.";
        QTest::newRow("all set") << QList<double>{0.65, 12, 10, 0.95, 1000, 2000, 0.35} << ok;
        QTest::newRow("expo 0 and PWM 0/0 are values") << QList<double>{0, 12, 10, 0.95, 0, 0, 0.35} << ok;
        QTest::newRow("spin max 0 is a value") << QList<double>{0.65, 12, 10, 0, 1000, 2000, 0.35} << ok;
        QTest::newRow("blank expo") << QList<double>{nan, 12, 10, 0.95, 1000, 2000, 0.35}
                                    << "Motor Thrust Expo value cannot be empty.";
        QTest::newRow("blank spin max") << QList<double>{0.65, 12, 10, nan, 1000, 2000, 0.35}
                                        << "Motor Spin Max value cannot be empty.";
        // Blanks are checked before ranges: expo 5 is out of range, yet the blank hover is what
        // gets reported.
        QTest::newRow("blanks before ranges") << QList<double>{5, 12, 10, 0.95, 1000, 2000, nan}
                                              << "Motor Thrust Hover value cannot be empty.";
        QTest::newRow("first range failure") << QList<double>{0.65, 60, 10, 0.95, 1000, 2000, 0.9}
                                             << "Invalid Max Volt Compensation value. Must be between 6 and 53.";
        // The ends of each range are allowed: expo -1 and 1, volt max 53 and 6, volt min 42 and 6,
        // spin max 1 and 0, PWM 2000 and 0, hover 0.6875 and 0.125.
        QTest::newRow("bounds") << QList<double>{-1, 53, 42, 1, 2000, 2000, 0.6875} << ok;
        QTest::newRow("low bounds") << QList<double>{1, 6, 6, 0, 0, 0, 0.125} << ok;
        QTest::newRow("expo") << QList<double>{-1.01, 12, 10, 0.95, 1000, 2000, 0.35}
                              << "Invalid Motor Thrust Expo value. Must be between -1.0 and 1.0.";
        QTest::newRow("volt min") << QList<double>{0.65, 12, 43, 0.95, 1000, 2000, 0.35}
                                  << "Invalid Min Volt Compensation value. Must be between 6 and 42.";
        QTest::newRow("spin max") << QList<double>{0.65, 12, 10, 1.5, 1000, 2000, 0.35}
                                  << "Invalid Motor Spin Max value. Must be between 0 and 1.";
        QTest::newRow("pwm min") << QList<double>{0.65, 12, 10, 0.95, -1, 2000, 0.35}
                                 << "Invalid Motor Min PWM value. Must be between 0 and 2000.";
        // Infinity is reported as out of range, not as blank.
        QTest::newRow("pwm max infinite") << QList<double>{0.65, 12, 10, 0.95, 1000,
                                                           std::numeric_limits<double>::infinity(), 0.35}
                                          << "Invalid Motor Max PWM value. Must be between 0 and 2000.";
        QTest::newRow("hover") << QList<double>{0.65, 12, 10, 0.95, 1000, 2000, 0.1}
                               << "Invalid Motor Thrust Hover value. Must be between 0.125 and 0.6875.";
    }

    void motorCheck()
    {
        QFETCH(QList<double>, values);
        QFETCH(QString, result);
        startRecording();
        QCOMPARE(MotorTest::instance()->advancedMotorSettings(values[0], values[1], values[2], values[3],
                                                               values[4], values[5], values[6]),
                 result);
        // No row writes anything, not even the rows that pass.
        QVERIFY(recorded().isEmpty());
    }

    void pwmPreview_data()
    {
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        QTest::addColumn<float>("percent");
        QTest::addColumn<float>("pwm");
        // The preview is min + (max - min) × percent / 100: 1000 + 1000 × 0.05 = 1050, and 1100 +
        // 800 × 0.20 = 1260.
        QTest::newRow("5 %") << 1000.0f << 2000.0f << 5.0f << 1050.0f;
        QTest::newRow("0 %") << 1000.0f << 2000.0f << 0.0f << 1000.0f;
        QTest::newRow("20 % of 1100-1900") << 1100.0f << 1900.0f << 20.0f << 1260.0f;
    }

    void pwmPreview()
    {
        QFETCH(float, min);
        QFETCH(float, max);
        QFETCH(float, percent);
        QFETCH(float, pwm);
        ReadDatabase db;
        db.updateValueInDatabase(QStringLiteral("SERVO1_MIN"), min);
        db.updateValueInDatabase(QStringLiteral("SERVO1_MAX"), max);
        // Reads SERVO1_MIN and SERVO1_MAX from the station's tables, as placed just above.
        QCOMPARE(MotorTest::instance()->getServoMotorVerySlowPWMValue(percent), pwm);
    }

    void servoSetters()
    {
        startRecording();
        MotorTest::instance()->setServoMotorMinValue(1000);
        MotorTest::instance()->setServoMotorMaxValue(1900);
        // A NaN maximum is not sent, and the tables keep 1900.
        MotorTest::instance()->setServoMotorMaxValue(std::numeric_limits<float>::quiet_NaN());
        QCOMPARE(recorded(), (QList<Sent>{sent("SERVO1_MIN", 1000), sent("SERVO1_MAX", 1900)}));
        QCOMPARE(tableValue("SERVO1_MAX"), 1900.0f);
    }

    void motorEmergencyStop_data()
    {
        QTest::addColumn<QList<int>>("holders");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<Sent>>("writes");
        // The new channel first; every channel that held the stop is cleared
        // once the vehicle confirmed it, so it never goes without one.
        QTest::newRow("RC7 and RC9: both move to 8") << QList<int>{7, 9} << 7 << 8 << "31"
            << QList<Sent>{sent("RC8_OPTION", 31), sent("RC7_OPTION", 0), sent("RC9_OPTION", 0)};
        // found is the lowest channel holding 31 (7 out of 7 and 9), or -1 when none does. Channel
        // 0 only clears the current holder.
        QTest::newRow("no channel clears") << QList<int>{5} << 5 << 0 << "0" << QList<Sent>{sent("RC5_OPTION", 0)};
        QTest::newRow("none held") << QList<int>{} << -1 << 16 << "31" << QList<Sent>{sent("RC16_OPTION", 31)};
    }

    void motorEmergencyStop()
    {
        QFETCH(QList<int>, holders);
        QFETCH(int, found);
        QFETCH(int, channel);
        QFETCH(QString, value);
        QFETCH(QList<Sent>, writes);
        QMap<int, float> options;
        for (int h : holders)
            options.insert(h, 31);
        setOptions(options);
        SprayingConfiguration *s = SprayingConfiguration::instance();
        // Reads the holder from the tables that setOptions filled, before any write.
        QCOMPARE(s->findRCChannelWithValue31(), found);
        startRecording();
        s->setMotorEmergRCOptionValue(channel, value);
        QCOMPARE(recorded(), writes);
    }

    // ---- airframe: the same for every vehicle type ----

    void airframe_data()
    {
        QTest::addColumn<int>("vehicle"); // VehicleTypeManager's UI index
        QTest::newRow("QuadCopter") << 0;
        QTest::newRow("Plane") << 1;
        QTest::newRow("QuadPlane") << 2;
    }

    void airframe()
    {
        QFETCH(int, vehicle);
        VehicleTypeManager::instance()->setVehicleTypeFromUI(vehicle);
        AirFrame frame;
        ReadDatabase db;
        // The tables start at class 1, so the class 2 below is a change.
        db.updateValueInDatabase(QStringLiteral("FRAME_CLASS"), 1);
        startRecording();
        // Without the second argument the class changes only in the station's tables; nothing is
        // sent, as the next checks show.
        frame.setAirframeClass(2);
        QCOMPARE(tableValue("FRAME_CLASS"), 2.0f);
        QVERIFY(recorded().isEmpty());
        startRecording();
        // Another frame is asked (the frame the vehicle holds already, as an
        // earlier row left it, is not); the operator's yes to each question.
        for (const auto &[name, value] : {std::pair<const char *, double> {"FRAME_CLASS", 3}, {"FRAME_TYPE", 1}}) {
            // The question must name the frame change, unless the vehicle already holds that value
            // from an earlier row, in which case no change is asked.
            const QString question = WriteEffectsModel::instance()->question(QLatin1String(name), value);
            QVERIFY2(question.contains(QStringLiteral("changes the frame (%1").arg(QLatin1String(name)))
                         || ParamWrite::holds(QLatin1String(name), value),
                     qPrintable(question));
            // The operator's consent for exactly this name and value, given before the write that
            // needs it.
            WriteEffectsModel::instance()->consent(QLatin1String(name), value);
        }
        // With the second argument true, the class is sent, and the type write follows it.
        frame.setAirframeClass(3, true);
        frame.setAirframeType(1);
        frame.setAirframeType(std::numeric_limits<float>::quiet_NaN());
        // NaN class and type send nothing; the list holds only the class 3 and type 1 writes.
        frame.setAirframeClass(std::numeric_limits<float>::quiet_NaN());
        QCOMPARE(recorded(), (QList<Sent>{sent("FRAME_CLASS", 3), sent("FRAME_TYPE", 1)}));
        QCOMPARE(tableValue("FRAME_CLASS"), 3.0f);
        QCOMPARE(tableValue("FRAME_TYPE"), 1.0f);
        // Puts the vehicle type back to index 0, the QuadCopter row, for the cases that follow.
        VehicleTypeManager::instance()->setVehicleTypeFromUI(0);
    }
};

QTEST_MAIN(TestTuning)
#include "tst_tuning.moc"
