// What each write does, judged by the one parameter write and the one command path, against the
// simulated vehicle over TCP: protections off, functions taken, orders, restarts; consent, refusal, kept store, follow-ups.
//
// The walk: every way a write reaches the vehicle is found in the sources
// (a new caller of the packer, of the sender or of the shared write fails the
// suite), and each writer (page write, set, chooser, bound control,
// parameter editor, parameter file, follow-up, held write; the kept store
// and the commands in their own cases) meets each effect class armed and
// disarmed, with the consent given, refused (the question's No) or absent,
// and with a value another station changed between the question and the
// send.

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "MySerialPort.h"
#include "AdvanceSetting.h"
#include "CommandSender.h"
#include "CompassSensorParameters.h"
#include "LocalStrings.h"
#include "ParamBinding.h"
#include "ParamConfirmation.h"
#include "ParamFollowUp.h"
#include "ParamSetRecording.h"
#include "ParamValueCodec.h"
#include "ParamWrite.h"
#include "PumpSettingsStore.h"
#include "RcOption.h"
#include "ReportedParams.h"
#include "ReadDatabase.h"
#include "SensorsComponentController.h"
#include "SprayingConfiguration.h"
#include "VehicleTypeManager.h"
#include "WriteConsent.h"
#include "WriteEffects.h"

using channeltest::kWait;
using paramsets::Sent;

namespace {

constexpr int kEchoWaitMs = 1500;
const QString kDrone = QStringLiteral("SIM0001");

QString text(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

// A vehicle with its protections on, the flight-mode switch on channel 5,
// the sticks on 1 to 4, the motor emergency stop on channel 7, motor 1 on
// output 1 and the pump on output 9, a quad X frame, telemetry (MAVLink 2)
// on serial port 1.
QList<SimVehicle::Param> vehicleParameters()
{
    QList<SimVehicle::Param> list {
        {"BATT_MONITOR", 4}, {"FS_THR_ENABLE", 1}, {"FS_GCS_ENABLE", 1}, {"BATT_FS_LOW_ACT", 2},
        {"BATT_FS_CRT_ACT", 1}, {"FS_CRASH_CHECK", 1}, {"ARMING_CHECK", 1}, {"FENCE_ENABLE", 1},
        {"FLTMODE_CH", 5}, {"RSSI_CHANNEL", 0}, {"RCMAP_ROLL", 1}, {"RCMAP_PITCH", 2},
        {"RCMAP_THROTTLE", 3}, {"RCMAP_YAW", 4}, {"SERVO9_FUNCTION", 22}, {"SERVO10_FUNCTION", 0},
        {"BATT_LOW_VOLT", 10.5f}, {"BATT_CRT_VOLT", 10.0f}, {"BATT_LOW_MAH", 0}, {"BATT_CRT_MAH", 0},
        {"MOT_SPIN_ARM", 0.1f}, {"MOT_SPIN_MIN", 0.15f}, {"MOT_SPIN_MAX", 0.95f},
        {"MOT_BAT_VOLT_MIN", 10.0f}, {"MOT_BAT_VOLT_MAX", 12.8f}, {"MOT_PWM_MIN", 1000},
        {"MOT_PWM_MAX", 2000}, {"WPNAV_SPEED", 500},
        {"SPRAY_ENABLE", 1, MAV_PARAM_TYPE_INT8},
        {"SPRAY_PUMP_RATE", 35, MAV_PARAM_TYPE_INT8}, {"SPRAY_PUMP_MIN", 5, MAV_PARAM_TYPE_INT8},
        {"COMPASS_PRIO1_ID", 97539}, {"COMPASS_PRIO2_ID", 131874}, {"COMPASS_PRIO3_ID", 263178},
        {"SERVO1_FUNCTION", 33}, {"BRD_SAFETY_DEFLT", 1}, {"GPS_TYPE", 1}, {"INS_USE", 1},
        {"FRAME_CLASS", 1}, {"SERIAL1_PROTOCOL", 2}, {"SYSID_THISMAV", 1}, {"RC3_MIN", 1100},
        {"RC3_MAX", 1900}, {"FS_EKF_THRESH", 0.8f}, {"ARMING_REQUIRE", 1}, {"LOG_MAX_FILES", 500},
        {"FRAME_TYPE", 1}, {"FENCE_ACTION", 1}, {"SERVO1_MIN", 1000}, {"SERVO1_MAX", 2000},
    };
    for (int n = RcOption::kFirstChannel; n <= RcOption::kLastChannel; ++n)
        list.append({RcOption::parameterName(n), n == 7 ? 31.0f : 0.0f});
    return list;
}

// What the shipped documentation file of a kind writes for a name, read
// from the file itself: its unit, and whether it lists value labels or bits.
struct Documented
{
    QString units;
    bool choices = false;
};

Documented documented(WriteEffects::Documentation kind, const QString &name)
{
    Documented d;
    const char *path = kind == WriteEffects::Documentation::Copter  ? ":/paramfacts/copter.xml"
                       : kind == WriteEffects::Documentation::Rover ? ":/paramfacts/rover.xml"
                       : kind == WriteEffects::Documentation::Px4   ? ":/paramfacts/px4.xml"
                                                                    : nullptr;
    if (!path)
        return d;
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return d;
    QXmlStreamReader xml(&file);
    bool inside = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && !inside && xml.name() == name) {
            inside = true;
        } else if (xml.isStartElement() && inside) {
            const QString field = xml.name().toString();
            const QString value = xml.readElementText();
            if (field == QLatin1String("Units"))
                d.units = value;
            else if (field == QLatin1String("Values") || field == QLatin1String("Bitmask"))
                d.choices = true;
        } else if (xml.isEndElement() && inside && xml.name() == name) {
            break;
        }
    }
    return d;
}

enum class Consent { Given, Refused, Absent };

// Every way a write is carried to the one sender, as the source holds them.
enum class Writer { Single, Set, Chooser, Control, Editor, File, FollowUp, Held };

const char *writerName(Writer w)
{
    switch (w) {
    case Writer::Single: return "page write";
    case Writer::Set: return "set";
    case Writer::Chooser: return "chooser";
    case Writer::Control: return "bound control";
    case Writer::Editor: return "parameter editor";
    case Writer::File: return "parameter file";
    case Writer::FollowUp: return "follow-up";
    case Writer::Held: return "held write";
    }
    return "";
}

// The source's callers of the shared write, each carried by one writer of
// the walk; a caller added later fails the walk until it is placed here.
const QMap<QString, Writer> &knownCallers()
{
    static const QMap<QString, Writer> callers {
        {"calibration/AirFrame.cpp:write", Writer::Single},
        {"calibration/CompassCal.cpp:write", Writer::Single},
        {"calibration/CompassSensorParameters.cpp:write", Writer::Single},
        {"calibration/CompassSensorParameters.cpp:writeAll", Writer::Set},
        {"calibration/MotorTest.cpp:write", Writer::Single},
        {"calibration/RCCalibrationController.cpp:write", Writer::Single},
        {"calibration/RCCalibrationController.cpp:writeAll", Writer::Set},
        {"calibration/RCCalibrationSettings.cpp:write", Writer::Single},
        {"calibration/SensorsComponentController.cpp:write", Writer::Single},
        {"flightsettings/BasicTuning.cpp:write", Writer::Single},
        {"flightsettings/BasicTuning.cpp:writeAll", Writer::Set},
        {"flightsettings/FlightModesController.cpp:write", Writer::Single},
        {"flightsettings/PowerSetup.cpp:write", Writer::Single},
        {"flightsettings/RcOption.cpp:write", Writer::Single},
        {"flightsettings/RcOption.cpp:writeAll", Writer::Set},
        {"flightsettings/SafetyController.cpp:write", Writer::Single},
        {"flightsettings/SafetyController.cpp:writeAll", Writer::Set},
        {"flightsettings/SafetySettings.cpp:write", Writer::Single},
        {"flightsettings/SafetySettings.cpp:writeAll", Writer::Set},
        {"flightsettings/SprayingConfiguration.cpp:write", Writer::Single},
        {"flightsettings/SprayingConfiguration.cpp:writeAll", Writer::Set},
        {"operations/Flightflyplanning.cpp:write", Writer::Single},
        {"params/AdvanceSetting.cpp:write", Writer::Editor},
        {"params/ParamBinding.cpp:write", Writer::Control},
        {"params/ParamFollowUp.cpp:writeAll", Writer::FollowUp},
        {"params/ParamSender.cpp:write", Writer::Single},
        {"params/SetFlightParameters.cpp:write", Writer::Single},
        {"params/SetFlightParameters.cpp:writeAll", Writer::Set},
        {"params/SetFlightParameters.cpp:writeChoice", Writer::Chooser},
        {"params/VehicleTypeManager.cpp:write", Writer::Single},
        {"params/WriteEffects.cpp:write", Writer::Held},
        {"params/WriteEffects.cpp:writeAll", Writer::Held},
        {"payload/CameraGimbleController.cpp:write", Writer::Single},
        {"payload/CameraTriggerController.cpp:write", Writer::Single},
        {"payload/MR72Sensor.cpp:write", Writer::Single},
        {"payload/MR72Sensor.cpp:writeChoice", Writer::Chooser},
        {"payload/RangefinderWriter.cpp:write", Writer::Single},
        {"payload/RangefinderWriter.cpp:writeChoice", Writer::Chooser},
    };
    return callers;
}

// The code of each file under `root` whose name matches `filters`, by its
// path relative to `root`, in order: line comments removed, as a comment
// may show how a write is made. A file that cannot be read stands with a
// null text, so that a walk fails on it rather than pass it by.
QMap<QString, QString> codeUnder(const QString &root, const QStringList &filters)
{
    QMap<QString, QString> code;
    static const QRegularExpression comment(QStringLiteral("//[^\\n]*"));
    QDirIterator it(root, filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        const QString file = QDir(root).relativeFilePath(f.fileName());
        if (!f.open(QIODevice::ReadOnly)) {
            code.insert(file, QString());
            continue;
        }
        QString source = QString::fromUtf8(f.readAll());
        source.remove(comment);
        code.insert(file, source);
    }
    return code;
}

// What the table must make of the write.
enum class Verdict { Plain, Asked, Refused };

} // namespace

Q_DECLARE_METATYPE(Consent)
Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(QList<Sent>)
Q_DECLARE_METATYPE(QVector<ParamWrite::Value>)

class TestWriteEffects : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    ReadDatabase m_tables;

    QList<Sent> recorded() { return paramsets::recorded(m_sim); }
    void startRecording() { paramsets::startRecording(m_sim); }

    // The vehicle as the fixture made it, disarmed, no consent or held
    // write left from another case.
    void freshVehicle()
    {
        const QList<SimVehicle::Param> params = vehicleParameters();
        for (const SimVehicle::Param &p : params) {
            if (m_sim->parameterValue(p.name, -1) != p.value) {
                m_sim->putParameter(p.name, p.value, p.type);
                m_sim->reportParameter(p.name);
            }
        }
        setArmed(false);
        for (const SimVehicle::Param &p : params)
            QTRY_VERIFY_WITH_TIMEOUT(ParamWrite::holds(p.name, p.value), kWait);
        WriteConsent::instance()->forget();
        WriteEffectsModel::instance()->dropHeld();
    }

    void setArmed(bool armed)
    {
        m_sim->setBaseMode(armed ? MAV_MODE_FLAG_SAFETY_ARMED | MAV_MODE_FLAG_CUSTOM_MODE_ENABLED
                                 : MAV_MODE_FLAG_CUSTOM_MODE_ENABLED);
        m_sim->sendHeartbeat();
        QTRY_COMPARE_WITH_TIMEOUT(MySerialPort::getInstance()->armedFlag(), armed ? 1 : 0, kWait);
    }

    // Another station writes the vehicle.
    void otherStationSets(const QString &name, float value)
    {
        m_sim->putParameter(name, value, MAV_PARAM_TYPE_REAL32);
        m_sim->reportParameter(name);
        QTRY_VERIFY_WITH_TIMEOUT(ParamWrite::holds(name, value), kWait);
    }

    // The station's outcome line, or the list it opens, says the words.
    static bool lineSays(const QString &words)
    {
        const QVariantList ends =
            CommandSender::instance()->shownEnds() + CommandSender::instance()->earlierEnds();
        for (const QVariant &end : ends)
            if (end.toMap().value(QStringLiteral("text")).toString().contains(words))
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        // Frames and ends counted one by one here: the identity question
        // before each action is the identity walk's to check.
        MySerialPort::getInstance()->setProvesBeforeActing(false);
        ParamConfirmation::setDefaultTimeouts({kEchoWaitMs});
        CommandSender::setDefaultTimings({kEchoWaitMs, kEchoWaitMs});
        CommandSender::instance()->setTimings({kEchoWaitMs, kEchoWaitMs});
        // The shipped documentation of an ArduCopter: it says which
        // values need a restart and which failsafe choices disable.
        AdvanceSetting::registerMetaDataFile(QStringLiteral(SKYHOLD_BINARY_DIR));
        m_sim = paramsets::linkedVehicle(this, m_dir, vehicleParameters());
        QVERIFY(m_sim);
        VehicleTypeManager::instance()->setCurrentVehicleType(QStringLiteral("QuadCopter"));
        MySerialPort::getInstance()->setDroneIdProperty(kDrone);
    }

    void init() { freshVehicle(); }

    // Each class of effect, one write at a time through the shared write,
    // armed and disarmed, with the consent given, refused or absent.
    void singleWrite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("words");
        struct Row
        {
            const char *tag;
            const char *name;
            double value;
            Verdict verdict;
            const char *words;
        };
        const Row rows[] = {
            {"plain value", "WPNAV_SPEED", 600, Verdict::Plain, ""},
            {"value already held", "BATT_MONITOR", 4, Verdict::Plain, ""},
            {"battery monitor off", "BATT_MONITOR", 0, Verdict::Asked, "battery monitor"},
            {"radio failsafe off", "FS_THR_ENABLE", 0, Verdict::Asked, "radio failsafe"},
            {"ground station failsafe off", "FS_GCS_ENABLE", 0, Verdict::Asked, "ground station failsafe"},
            {"low battery action off", "BATT_FS_LOW_ACT", 0, Verdict::Asked, "low battery failsafe"},
            {"crash check off", "FS_CRASH_CHECK", 0, Verdict::Asked, "crash check"},
            {"arming checks off", "ARMING_CHECK", 0, Verdict::Asked, "arming checks"},
            {"arming check bits off", "ARMING_CHECK", 4, Verdict::Asked, "arming checks"},
            {"fence off", "FENCE_ENABLE", 0, Verdict::Asked, "fence"},
            {"emergency stop removed", "RC7_OPTION", 0, Verdict::Asked, "emergency stop"},
            {"emergency stop on the mode switch", "RC5_OPTION", 31, Verdict::Asked, "FLTMODE_CH"},
            {"proximity on the mode switch", "RC5_OPTION", 40, Verdict::Asked, "FLTMODE_CH"},
            {"rssi on the throttle stick", "RSSI_CHANNEL", 3, Verdict::Asked, "RCMAP_THROTTLE"},
            {"mode switch onto the stop", "FLTMODE_CH", 7, Verdict::Asked, "RC7_OPTION"},
            {"stick onto the mode switch", "RCMAP_YAW", 5, Verdict::Asked, "FLTMODE_CH"},
            {"pump output taken", "SERVO9_FUNCTION", 33, Verdict::Asked, "output 9"},
            {"free channel", "RC8_OPTION", 40, Verdict::Plain, ""},
            {"free output", "SERVO10_FUNCTION", 23, Verdict::Plain, ""},
            {"gps off", "GPS_TYPE", 0, Verdict::Asked, "GPS"},
            {"imu out of use", "INS_USE", 0, Verdict::Asked, "IMU"},
            {"ekf failsafe off", "FS_EKF_THRESH", 0, Verdict::Asked, "EKF failsafe"},
            {"motor off its output", "SERVO1_FUNCTION", 0, Verdict::Asked, "motor 1 off output 1"},
            {"safety switch off at start", "BRD_SAFETY_DEFLT", 0, Verdict::Asked, "safety switch"},
            {"fence action report only", "FENCE_ACTION", 0, Verdict::Asked, "fence's breach action"},
            {"frame class changed", "FRAME_CLASS", 2, Verdict::Asked, "FRAME_CLASS from 1 to 2"},
            {"frame type changed", "FRAME_TYPE", 3, Verdict::Asked, "FRAME_TYPE from 1 to 3"},
            {"telemetry port protocol changed", "SERIAL1_PROTOCOL", 1, Verdict::Asked, "serial port 1"},
            {"servo min above max", "SERVO1_MIN", 2100, Verdict::Refused, "SERVO1_MAX"},
            {"servo max below min", "SERVO1_MAX", 900, Verdict::Refused, "SERVO1_MIN"},
            {"arming requirement off", "ARMING_REQUIRE", 0, Verdict::Asked, "arming requirement"},
            {"system id changed", "SYSID_THISMAV", 5, Verdict::Asked, "system id 5"},
            {"rc min above max", "RC3_MIN", 1950, Verdict::Refused, "RC3_MAX"},
            {"rc max below min", "RC3_MAX", 1000, Verdict::Refused, "RC3_MIN"},
            {"restart needed alone", "LOG_MAX_FILES", 400, Verdict::Plain, ""},
            {"restart needed with its effect", "BATT_MONITOR", 3, Verdict::Plain, ""},
            {"restart said with the effect", "BATT_MONITOR", 0, Verdict::Asked, "restarts"},
            {"output cleared", "SERVO9_FUNCTION", 0, Verdict::Plain, ""},

            {"critical volts above low", "BATT_CRT_VOLT", 11, Verdict::Refused, "BATT_LOW_VOLT"},
            {"low volts under critical", "BATT_LOW_VOLT", 9.5, Verdict::Refused, "BATT_CRT_VOLT"},
            {"spin min above max", "MOT_SPIN_MIN", 0.97, Verdict::Refused, "MOT_SPIN_MAX"},
            {"armed spin above min", "MOT_SPIN_ARM", 0.2, Verdict::Refused, "MOT_SPIN_MIN"},
            {"battery volts min above max", "MOT_BAT_VOLT_MIN", 13, Verdict::Refused, "MOT_BAT_VOLT_MAX"},
            {"pwm min above max", "MOT_PWM_MIN", 2100, Verdict::Refused, "MOT_PWM_MAX"},
        };
        for (const Row &r : rows)
            QTest::newRow(r.tag) << QString::fromLatin1(r.name) << r.value << r.verdict
                                 << QString::fromLatin1(r.words);
    }

    void singleWrite()
    {
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(Verdict, verdict);
        QFETCH(QString, words);
        WriteEffectsModel *effects = WriteEffectsModel::instance();
        const QString question = effects->question(name, value);
        QCOMPARE(question.isEmpty(), verdict != Verdict::Asked);
        const QString refusal = effects->refusalOf(name, value);
        QCOMPARE(refusal.isEmpty(), verdict != Verdict::Refused);
        QVERIFY((verdict == Verdict::Refused ? refusal : question).contains(words));
        const QList<Sent> none;
        const QList<Sent> once {{name, float(value), MAV_PARAM_TYPE_REAL32}};
        for (const bool armed : {false, true}) {
            setArmed(armed);
            for (const Consent consent : {Consent::Absent, Consent::Refused, Consent::Given}) {
                freshVehicle();
                setArmed(armed);
                startRecording();
                QSignalSpy asked(effects, &WriteEffectsModel::consentWanted);
                ParamConfirmation outcome;
                outcome.begin();
                if (consent == Consent::Given)
                    effects->consent(name, value);
                const bool sent = ParamWrite::write(m_tables, name, value);
                if (consent == Consent::Refused && !asked.isEmpty())
                    effects->refuseHeld();
                QSignalSpy reported(&outcome, &ParamConfirmation::reported);
                outcome.finish(QStringLiteral("done"));
                if (verdict == Verdict::Asked && consent == Consent::Absent) {
                    // One question, no notice before it: the Update's
                    // outcome waits for the answer.
                    QCOMPARE(reported.size(), 0);
                    effects->refuseHeld();
                }
                QVERIFY(!reported.isEmpty() || reported.wait(kWait));
                const bool leaves = verdict == Verdict::Plain
                                    || (verdict == Verdict::Asked && consent == Consent::Given);
                QCOMPARE(sent, leaves);
                QCOMPARE(recorded(), leaves ? once : none);
                const QString said = reported.last().at(0).toString();
                if (leaves) {
                    QCOMPARE(said, QStringLiteral("done"));
                    continue;
                }
                // The refusal names the write and its effect, in the outcome;
                // only an effect a yes can lift is asked, and a write held
                // for that question is said as the question alone (never
                // as a refusal on the station's line before it); a broken
                // order is said on the line, as no question follows.
                // A refusal names its effect; a question's No says the
                // write was not sent (the question named the effect).
                QVERIFY2(said.contains(name)
                             && said.contains(verdict == Verdict::Refused
                                                  ? words
                                                  : QStringLiteral("was not sent: you answered No")),
                         qPrintable(said));
                QVERIFY2(!said.contains(QStringLiteral("waits for your answer")), qPrintable(said));
                QCOMPARE(lineSays(name), verdict == Verdict::Refused);
                QCOMPARE(asked.size(), verdict == Verdict::Asked && consent != Consent::Given ? 1 : 0);
                QVERIFY(!ParamWrite::holds(name, value));
            }
        }
    }

    // The station's own question: a Yes sends exactly the write asked
    // about; when another station changed the vehicle between the question
    // and the Yes, nothing leaves and the question comes again in new words.
    void heldWriteAsked_data()
    {
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::newRow("values as asked") << false;
        QTest::newRow("changed by another station") << true;
    }

    void heldWriteAsked()
    {
        QFETCH(bool, changedMeanwhile);
        WriteEffectsModel *effects = WriteEffectsModel::instance();
        startRecording();
        QSignalSpy asked(effects, &WriteEffectsModel::consentWanted);
        QVERIFY(!ParamWrite::write(m_tables, QStringLiteral("RC5_OPTION"), 31));
        QCOMPARE(asked.size(), 1);
        const QString first = asked.last().at(0).toString();
        QVERIFY(first.contains(QStringLiteral("FLTMODE_CH")));
        if (changedMeanwhile)
            otherStationSets(QStringLiteral("RSSI_CHANNEL"), 5);
        effects->sendHeld();
        if (!changedMeanwhile) {
            QCOMPARE(recorded(), (QList<Sent> {{"RC5_OPTION", 31, MAV_PARAM_TYPE_REAL32}}));
            return;
        }
        // The Yes was for another state: nothing is sent, and the question
        // ends in words instead of asking again on its own.
        QCOMPARE(recorded(), QList<Sent>());
        QCOMPARE(asked.size(), 1);
        QVERIFY(effects->heldQuestion().isEmpty());
    }

    // One held write is one question: the Update it belongs to says
    // nothing before the answer (no notice ahead of the question), then one
    // outcome: the echo after Yes; after No, or a Yes given after the
    // vehicle was armed, the write was not sent, in those words, and the
    // bound controls of the name show the vehicle's value again.
    void heldWriteOneQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("sent");
        QTest::newRow("Yes") << "yes" << "Done." << true;
        QTest::newRow("No") << "no" << text("heldNotSentNo").arg("FS_THR_ENABLE", "0") << false;
        QTest::newRow("armed before the Yes")
            << "armed" << text("heldNotSentMoved").arg("FS_THR_ENABLE", "0") << false;
        QTest::newRow("the question saw the state move")
            << "ended" << text("heldNotSentMoved").arg("FS_THR_ENABLE", "0") << false;
    }

    void heldWriteOneQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(QString, said);
        QFETCH(bool, sent);
        const QString name = QStringLiteral("FS_THR_ENABLE");
        WriteEffectsModel *effects = WriteEffectsModel::instance();
        ParamConfirmation update;
        QSignalSpy reported(&update, &ParamConfirmation::reported);
        QSignalSpy asked(effects, &WriteEffectsModel::consentWanted);
        ParamBinding binding;
        binding.setName(name);
        QSignalSpy notTaken(&binding, &ParamBinding::notTaken);
        startRecording();
        update.begin();
        QVERIFY(!ParamWrite::write(m_tables, name, 0));
        update.finish(QStringLiteral("Done."));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(reported.size(), 0);
        QVERIFY(update.waiting() == false);
        if (answer == QLatin1String("yes")) {
            effects->sendHeld();
        } else if (answer == QLatin1String("no")) {
            effects->refuseHeld();
        } else if (answer == QLatin1String("armed")) {
            setArmed(true);
            effects->sendHeld();
        } else {
            effects->endHeld();
        }
        QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, kWait);
        const QString words = reported.first().first().toString();
        QVERIFY2(words.startsWith(said), qPrintable(words));
        QVERIFY2(!words.contains(QStringLiteral("waits for your answer")), qPrintable(words));
        QVERIFY2(!words.contains(text("paramsNotConfirmed").left(20)), qPrintable(words));
        QCOMPARE(recorded(), sent ? (QList<Sent> {{name, 0, MAV_PARAM_TYPE_REAL32}}) : QList<Sent>());
        QCOMPARE(notTaken.size(), sent ? 0 : 1);
        QCOMPARE(asked.size(), 1);
    }

    // The sprayer's Pump On and Off: with the vehicle armed, only on a Yes
    // given armed, checked again at the send; Pump Off gives back only what
    // the vehicle still holds at the test value.
    void pumpAskedArmed_data()
    {
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QString>("askedIn");
        QTest::addColumn<bool>("runs");
        QTest::newRow("disarmed, no question") << false << "none" << true;
        QTest::newRow("armed, no question") << true << "none" << false;
        QTest::newRow("armed, asked disarmed") << true << "disarmed" << false;
        QTest::newRow("disarmed, asked armed") << false << "armed" << false;
        QTest::newRow("armed, asked armed") << true << "armed" << true;
    }

    void pumpAskedArmed()
    {
        QFETCH(bool, armed);
        QFETCH(QString, askedIn);
        QFETCH(bool, runs);
        WriteEffectsModel *effects = WriteEffectsModel::instance();
        QString state;
        if (askedIn != QLatin1String("none")) {
            setArmed(askedIn == QLatin1String("armed"));
            state = effects->questionState();
        }
        setArmed(armed);
        bool sprayed = false;
        const QMetaObject::Connection heard =
            connect(m_sim, &SimVehicle::messageReceived, this, [&sprayed](const mavlink_message_t &msg) {
                if (msg.msgid == MAVLINK_MSG_ID_COMMAND_LONG
                    && mavlink_msg_command_long_get_command(&msg) == MAV_CMD_DO_SPRAYER)
                    sprayed = true;
            });
        const auto disconnectLater = qScopeGuard([heard] { QObject::disconnect(heard); });
        startRecording();
        SprayingConfiguration::instance()->makeSprayerOnOff(1, state);
        const auto sprayer = [&sprayed] { return sprayed; };
        if (runs) {
            QTRY_VERIFY_WITH_TIMEOUT(sprayer(), kWait);
            QCOMPARE(recorded().size(), 2);
        } else {
            QCOMPARE(recorded(), QList<Sent>());
            QVERIFY(lineSays(text(askedIn == QLatin1String("none") ? "pumpArmedNotSent"
                                                                     : "pumpStateMovedNotSent")));
            QVERIFY(!sprayer());
        }
        // Pump Off gives back what the vehicle holds at the test value
        // only: a rate another station set since stays.
        setArmed(false);
        if (runs) {
            for (const char *name : {"SPRAY_PUMP_RATE", "SPRAY_PUMP_MIN"})
                QTRY_VERIFY_WITH_TIMEOUT(ParamWrite::holds(QString::fromLatin1(name), 100), kWait);
            otherStationSets(QStringLiteral("SPRAY_PUMP_RATE"), 60);
            startRecording();
            SprayingConfiguration::instance()->makeSprayerOnOff(0, effects->questionState());
            QCOMPARE(recorded(), (QList<Sent> {{"SPRAY_PUMP_MIN", 5, MAV_PARAM_TYPE_INT8}}));
            QVERIFY(lineSays(QStringLiteral("SPRAY_PUMP_RATE is 60 on the vehicle now")));
            QTRY_VERIFY_WITH_TIMEOUT(ParamWrite::holds(QStringLiteral("SPRAY_PUMP_MIN"), 5), kWait);
            otherStationSets(QStringLiteral("SPRAY_PUMP_RATE"), 35);
        }
    }

    // The compass order is taken at a restart, never given to an armed
    // vehicle: a move while armed sends nothing.
    void compassOrderArmed()
    {
        setArmed(true);
        startRecording();
        CompassSensorParameters *compass = CompassSensorParameters::instance();
        QCOMPARE(compass->moveShownCompass(compass->priorityOrder(), 1, 1),
                 int(CompassSensorParameters::Refused));
        // The page's words, given by the one write's judgement.
        QCOMPARE(compass->moveRefusal(), text("compassOrderArmed"));
        QCOMPARE(recorded(), QList<Sent>());
    }

    // The rules pages keep for their own writes, each driven through All
    // Parameters (one edit) and a parameter file: the same judgement, made
    // where the write leaves. The Sensors page's compass order (refused
    // while armed, never one compass in two places; a sound reorder goes);
    // the order pairs the Safety, Tuning and Motor pages check before their
    // Update (a threshold or range crossed). A rule's rows are each given
    // alone to the editor; a file gives them together.
    void pageRulesJudgedAlike_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QVector<ParamWrite::Value>>("rows");
        QTest::addColumn<QStringList>("vehicle");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("words");
        struct Rule
        {
            const char *page;
            const char *tag;
            QVector<ParamWrite::Value> rows;
            QStringList vehicle; // NAME=VALUE the vehicle holds first
            bool armed;
            Verdict verdict;
            QString words;
        };
        // The fixture's order: 97539 first, 131874 second, 263178 third.
        const QVector<ParamWrite::Value> swap {{"COMPASS_PRIO1_ID", 131874}, {"COMPASS_PRIO2_ID", 97539}};
        const Rule rules[] = {
            {"sensors", "compass moved while armed", {{"COMPASS_PRIO1_ID", 555}}, {}, true, Verdict::Refused,
             text("compassOrderArmed")},
            {"sensors", "compass emptied while armed", {{"COMPASS_PRIO3_ID", 0}}, {}, true, Verdict::Refused,
             text("compassOrderArmed")},
            {"sensors", "compasses swapped while armed", swap, {}, true, Verdict::Refused,
             text("compassOrderArmed")},
            {"sensors", "one compass in two places", {{"COMPASS_PRIO2_ID", 97539}}, {}, false, Verdict::Refused,
             text("compassOrderTwice").arg("97539", "COMPASS_PRIO1_ID", "COMPASS_PRIO2_ID")},
            {"sensors", "one compass in two places by the file's own rows",
             {{"COMPASS_PRIO3_ID", 555}, {"COMPASS_PRIO2_ID", 555}}, {}, false, Verdict::Refused,
             QStringLiteral("in two places")},
            {"sensors", "a new compass in a place", {{"COMPASS_PRIO3_ID", 555}}, {}, false, Verdict::Plain, {}},
            {"sensors", "a place emptied", {{"COMPASS_PRIO3_ID", 0}}, {}, false, Verdict::Plain, {}},
            {"sensors", "compasses swapped", swap, {}, false, Verdict::Plain, {}},
            {"safety", "critical volts above low", {{"BATT_CRT_VOLT", 11}}, {}, false, Verdict::Refused,
             QStringLiteral("BATT_LOW_VOLT")},
            {"safety", "critical capacity above low", {{"BATT_CRT_MAH", 1500}}, {"BATT_LOW_MAH=1000"}, false,
             Verdict::Refused, QStringLiteral("BATT_LOW_MAH")},
            {"tuning", "armed spin above minimum spin", {{"MOT_SPIN_ARM", 0.2}}, {}, false, Verdict::Refused,
             QStringLiteral("MOT_SPIN_MIN")},
            {"tuning", "minimum spin above maximum", {{"MOT_SPIN_MIN", 0.97}}, {}, false, Verdict::Refused,
             QStringLiteral("MOT_SPIN_MAX")},
            {"motors", "minimum output above maximum", {{"MOT_PWM_MIN", 2100}}, {}, false, Verdict::Refused,
             QStringLiteral("MOT_PWM_MAX")},
        };
        for (const Rule &r : rules) {
            for (const Writer w : {Writer::Editor, Writer::File}) {
                // Two rows are one write only for a file: each alone in
                // the editor would be another write.
                if (w == Writer::Editor && r.rows.size() > 1)
                    continue;
                QTest::addRow("%s: %s, %s", r.page, r.tag, writerName(w))
                    << w << r.rows << r.vehicle << r.armed << r.verdict << r.words;
            }
        }
    }

    void pageRulesJudgedAlike()
    {
        QFETCH(Writer, writer);
        QFETCH(QVector<ParamWrite::Value>, rows);
        QFETCH(QStringList, vehicle);
        QFETCH(bool, armed);
        QFETCH(Verdict, verdict);
        QFETCH(QString, words);
        for (const QString &held : vehicle)
            otherStationSets(held.section(QLatin1Char('='), 0, 0), held.section(QLatin1Char('='), 1).toFloat());
        setArmed(armed);
        startRecording();
        QSignalSpy held(WriteEffectsModel::instance(), &WriteEffectsModel::writeHeld);
        QSignalSpy asked(WriteEffectsModel::instance(), &WriteEffectsModel::consentWanted);
        AdvanceSetting *editor = AdvanceSetting::instance();
        QTemporaryDir files;
        if (writer == Writer::Editor) {
            QCOMPARE(editor->writeValue(rows.first().name, QString::number(rows.first().value)),
                     verdict == Verdict::Plain);
        } else {
            QByteArray content;
            for (const ParamWrite::Value &row : rows)
                content += QStringLiteral("%1,%2\n").arg(row.name).arg(row.value).toUtf8();
            const QString path = files.filePath(QStringLiteral("rows.param"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            editor->setTimings({20, 2});
            editor->uploadParamToDevice(path);
            QTRY_COMPARE_WITH_TIMEOUT(editor->paramStatus(), int(AdvanceSetting::Finished), 4 * kWait);
        }
        QCOMPARE(asked.size(), 0);
        if (verdict == Verdict::Plain) {
            QList<Sent> expected;
            for (const ParamWrite::Value &row : rows)
                expected.append({row.name, float(row.value), MAV_PARAM_TYPE_REAL32});
            if (writer == Writer::File)
                QTRY_COMPARE_WITH_TIMEOUT(paramsets::uploadedRows(recorded()), expected, kWait);
            else
                QTRY_COMPARE_WITH_TIMEOUT(recorded(), expected, kWait);
            for (const ParamWrite::Value &row : rows)
                QTRY_VERIFY_WITH_TIMEOUT(ParamWrite::holds(row.name, row.value), kWait);
            return;
        }
        // Refused in words naming the rule, whichever writer; nothing left,
        // and the vehicle keeps what it held.
        channeltest::settle(m_sim);
        QCOMPARE(recorded(), QList<Sent>());
        QVERIFY(!held.isEmpty());
        for (const QList<QVariant> &h : qAsConst(held))
            QVERIFY2(h.at(1).toString().contains(words), qPrintable(h.at(1).toString()));
        if (writer == Writer::File) {
            QCOMPARE(editor->refusedReasons().size(), rows.size());
            for (const QString &reason : editor->refusedReasons())
                QVERIFY2(reason.contains(words), qPrintable(reason));
        }
        for (const ParamWrite::Value &row : rows)
            QVERIFY(!ParamWrite::holds(row.name, row.value));
    }

    // The one way a value is put in words (questions, refusals, held
    // writes, a value a question saw move, outcome rows): as the parameter's
    // type carries it.
    void valueWords_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("words");
        QTest::newRow("a float's 12.8") << double(12.8f) << int(MAV_PARAM_TYPE_REAL32) << "12.8";
        QTest::newRow("12.8 typed") << 12.8 << int(MAV_PARAM_TYPE_REAL32) << "12.8";
        QTest::newRow("no type known") << double(12.8f) << 0 << "12.8";
        QTest::newRow("a float's 0.1") << double(0.1f) << int(MAV_PARAM_TYPE_REAL32) << "0.1";
        QTest::newRow("negative fraction") << -2.5 << int(MAV_PARAM_TYPE_REAL32) << "-2.5";
        QTest::newRow("whole float") << 1500.0 << int(MAV_PARAM_TYPE_REAL32) << "1500";
        QTest::newRow("every digit of an INT32") << 2147483647.0 << int(MAV_PARAM_TYPE_INT32) << "2147483647";
        QTest::newRow("INT8") << 3.0 << int(MAV_PARAM_TYPE_INT8) << "3";
        QTest::newRow("a float's 1e-5") << double(1e-5f) << int(MAV_PARAM_TYPE_REAL32) << "1e-05";
    }

    void valueWords()
    {
        QFETCH(double, value);
        QFETCH(int, type);
        QFETCH(QString, words);
        QCOMPARE(ParamValueCodec::text(value, uint8_t(type)), words);
    }

    // Numbers in words as the parameter carries them: a float's 12.8 reads
    // 12.8, a whole number has no fraction.
    void numbersAsCarried()
    {
        const QString refusal =
            WriteEffectsModel::instance()->refusalOf(QStringLiteral("MOT_BAT_VOLT_MIN"), 13.3f);
        QVERIFY2(refusal.contains(QStringLiteral("13.3")), qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("12.8")), qPrintable(refusal));
        QVERIFY2(!refusal.contains(QStringLiteral("0000")), qPrintable(refusal));
        const QString question = WriteEffectsModel::instance()->question(QStringLiteral("FS_THR_ENABLE"), 0);
        QVERIFY2(question.startsWith(QStringLiteral("FS_THR_ENABLE = 0 ")), qPrintable(question));
    }

    // A value beside its name carries the unit the vehicle kind's own
    // documentation writes ("10.5 V"); a choice, a mask, an undocumented
    // name or a kind without documentation (plane, sub) none. The unit
    // expected is read from the shipped file itself.
    void valueWithUnit_data()
    {
        QTest::addColumn<int>("autopilot");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("unit");
        const int ardupilot = MAV_AUTOPILOT_ARDUPILOTMEGA, px4 = MAV_AUTOPILOT_PX4;
        const int quad = MAV_TYPE_QUADROTOR, rover = MAV_TYPE_GROUND_ROVER;
        struct Row
        {
            const char *tag;
            int autopilot, type;
            const char *name, *number;
            bool unit;
        };
        const Row rows[] = {
            {"copter volts", ardupilot, quad, "BATT_LOW_VOLT", "10.5", true},
            {"copter centimetres", ardupilot, quad, "RTL_ALT", "1500", true},
            {"copter seconds", ardupilot, quad, "FS_GCS_TIMEOUT", "5", true},
            {"rover speed", ardupilot, rover, "CRUISE_SPEED", "2.5", true},
            {"px4 seconds", px4, quad, "COM_DL_LOSS_T", "10", true},
            {"enum", ardupilot, quad, "FS_THR_ENABLE", "0", false},
            {"labelled points of a quantity", ardupilot, quad, "ACRO_RP_RATE_TC", "0.5", true},
            {"labelled off point of a quantity", ardupilot, quad, "ATC_RATE_R_MAX", "0", true},
            {"px4 labelled points of a quantity", px4, quad, "IMU_GYRO_RATEMAX", "400", true},
            {"bitmask", ardupilot, quad, "ARMING_CHECK", "1", false},
            {"bitmask beside a unit", ardupilot, quad, "AEROM_OPTIONS", "1", false},
            {"name without documentation", ardupilot, quad, "NOT_DOCUMENTED", "3", false},
            {"plane: no documentation", ardupilot, MAV_TYPE_FIXED_WING, "BATT_LOW_VOLT", "10.5", false},
            {"sub: no documentation", ardupilot, MAV_TYPE_SUBMARINE, "RTL_ALT", "1500", false},
        };
        for (const Row &r : rows)
            QTest::newRow(r.tag) << r.autopilot << r.type << QString::fromLatin1(r.name)
                                 << QString::fromLatin1(r.number) << r.unit;
    }

    void valueWithUnit()
    {
        QFETCH(int, autopilot);
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(bool, unit);
        const WriteEffects::Documentation kind = WriteEffects::documentationOf(uint8_t(autopilot), uint8_t(type));
        const Documented doc = documented(kind, name);
        if (unit) {
            QVERIFY2(!doc.units.isEmpty(), qPrintable(name));
            // Labels beside the unit name points of the quantity: still said.
            if (QByteArray(QTest::currentDataTag()).contains("labelled"))
                QVERIFY2(doc.choices, qPrintable(name));
        } else if (QByteArray(QTest::currentDataTag()).contains("beside a unit")) {
            // The rule bites: the file writes a unit, and it is not said.
            QVERIFY2(!doc.units.isEmpty() && doc.choices, qPrintable(name));
        }
        QCOMPARE(WriteEffects::withUnit(kind, name, number), unit ? number + QLatin1Char(' ') + doc.units : number);
    }

    // The station's words about a write to the vehicle on the link (an
    // ArduCopter) say the value with its unit wherever it stands beside its
    // name: question, refusal and its order, held write, not sent, the
    // file's outcome rows.
    void wordsCarryUnits()
    {
        const QString volts = documented(WriteEffects::Documentation::Copter, QStringLiteral("BATT_LOW_VOLT")).units;
        const QString cm = documented(WriteEffects::Documentation::Copter, QStringLiteral("RTL_ALT")).units;
        QVERIFY(!volts.isEmpty() && !cm.isEmpty());
        WriteEffectsModel *effects = WriteEffectsModel::instance();

        const QString question = effects->question(QStringLiteral("BATT_LOW_VOLT"), 0);
        QVERIFY2(question.startsWith(QStringLiteral("BATT_LOW_VOLT = 0 %1 ").arg(volts)), qPrintable(question));

        const QString refusal = effects->refusalOf(QStringLiteral("BATT_CRT_VOLT"), 11);
        QVERIFY2(refusal.startsWith(QStringLiteral("BATT_CRT_VOLT = 11 %1 ").arg(volts)), qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("BATT_LOW_VOLT (10.5 %1)").arg(volts)), qPrintable(refusal));

        const WriteEffects::Effect effect = WriteEffects::ofParam(QStringLiteral("BATT_LOW_VOLT"), 0);
        QVERIFY(effect.needsConsent());
        QCOMPARE(WriteEffects::heldText(QStringLiteral("BATT_LOW_VOLT"), 0, effect),
                 text("effectHeldForAnswer").arg(QStringLiteral("BATT_LOW_VOLT"), QStringLiteral("0 ") + volts,
                                                 effect.words));
        QCOMPARE(WriteEffects::refusalText(QStringLiteral("BATT_LOW_VOLT"), 0, effect),
                 text("effectNeedsConsent").arg(QStringLiteral("BATT_LOW_VOLT"), QStringLiteral("0 ") + volts,
                                                effect.words));

        QSignalSpy answered(effects, &WriteEffectsModel::heldAnswered);
        effects->hold({{QStringLiteral("BATT_LOW_VOLT"), 0, MAV_PARAM_TYPE_REAL32},
                       {QStringLiteral("FS_THR_ENABLE"), 0, MAV_PARAM_TYPE_REAL32}});
        effects->refuseHeld();
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered.first().at(2).toStringList(),
                 (QStringList {text("heldNotSentNo").arg(QStringLiteral("BATT_LOW_VOLT"), QStringLiteral("0 ") + volts),
                               text("heldNotSentNo").arg(QStringLiteral("FS_THR_ENABLE"), QStringLiteral("0"))}));

        QCOMPARE(AdvanceSetting::valueWords(QStringLiteral("RTL_ALT"), 1500), QStringLiteral("1500 ") + cm);
        QCOMPARE(AdvanceSetting::valueWords(QStringLiteral("FS_THR_ENABLE"), 1), QStringLiteral("1"));
    }

    // A consent holds its write, its value, its effect and its vehicle.
    void consentBounds_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("used once") << 0;
        QTest::newRow("another value") << 1;
        QTest::newRow("effect changed by another station") << 2;
        QTest::newRow("link ended") << 3;
    }

    void consentBounds()
    {
        QFETCH(int, step);
        const QString name = QStringLiteral("RC5_OPTION");
        WriteEffectsModel::instance()->consent(name, 31);
        double value = 31;
        if (step == 0) {
            QVERIFY(ParamWrite::write(m_tables, name, 31));
            QTRY_VERIFY_WITH_TIMEOUT(ParamWrite::holds(name, 31), kWait);
            otherStationSets(name, 0);
        } else if (step == 1) {
            value = 40;
        } else if (step == 2) {
            otherStationSets(QStringLiteral("RSSI_CHANNEL"), 5);
        } else {
            QVERIFY(channeltest::closeLink());
            QVERIFY(channeltest::openAndDownload());
            MySerialPort::getInstance()->setDroneIdProperty(kDrone);
        }
        startRecording();
        QVERIFY(!ParamWrite::write(m_tables, name, value));
        QCOMPARE(recorded(), QList<Sent>());
    }

    // A page's Update: its changed values are a set (beginSet) while each
    // leaves through the one sender, and each is judged against the
    // vehicle's own value of its name, never the set's: the pages' writes
    // the set once hid (Protect's GCS failsafe, Power's battery monitor,
    // the crash check, the fence, the battery volts order, the signal
    // strength input on the throttle stick) are asked or refused as the
    // same write alone.
    void pageUpdateJudged_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("judged");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("Protect: GCS failsafe disabled")
            << QStringList {"BATT_FS_LOW_ACT", "FS_GCS_ENABLE"} << QVariantList {1, 0}
            << QStringLiteral("FS_GCS_ENABLE") << Verdict::Asked;
        QTest::newRow("Power: battery monitor disabled")
            << QStringList {"BATT_MONITOR"} << QVariantList {0} << QStringLiteral("BATT_MONITOR") << Verdict::Asked;
        QTest::newRow("Other parameters: crash check off")
            << QStringList {"FS_CRASH_CHECK"} << QVariantList {0} << QStringLiteral("FS_CRASH_CHECK")
            << Verdict::Asked;
        QTest::newRow("Geofence: fence off")
            << QStringList {"FENCE_ENABLE"} << QVariantList {0} << QStringLiteral("FENCE_ENABLE") << Verdict::Asked;
        QTest::newRow("Advance tuning: battery volts min above max")
            << QStringList {"MOT_BAT_VOLT_MIN"} << QVariantList {13} << QStringLiteral("MOT_BAT_VOLT_MIN")
            << Verdict::Refused;
        QTest::newRow("RC settings: signal strength on the throttle stick")
            << QStringList {"RSSI_CHANNEL"} << QVariantList {3} << QStringLiteral("RSSI_CHANNEL") << Verdict::Asked;
        QTest::newRow("both volts raised in order")
            << QStringList {"MOT_BAT_VOLT_MAX", "MOT_BAT_VOLT_MIN"} << QVariantList {14, 13}
            << QStringLiteral("MOT_BAT_VOLT_MIN") << Verdict::Plain;
    }

    void pageUpdateJudged()
    {
        QFETCH(QStringList, names);
        QFETCH(QVariantList, values);
        QFETCH(QString, judged);
        QFETCH(Verdict, verdict);
        WriteEffectsModel *effects = WriteEffectsModel::instance();
        QSignalSpy asked(effects, &WriteEffectsModel::consentWanted);
        QSignalSpy held(effects, &WriteEffectsModel::writeHeld);
        startRecording();
        ParamConfirmation outcome;
        QSignalSpy reported(&outcome, &ParamConfirmation::reported);
        outcome.begin();
        // As ParamBindings.send does it: the set announced, then each value
        // through its bound control.
        effects->beginSet(names, values);
        for (int i = 0; i < names.size(); ++i) {
            ParamBinding control;
            control.setName(names.at(i));
            control.write(values.at(i).toDouble());
        }
        effects->endSet();
        outcome.finish(QStringLiteral("Parameters are sent to device"));
        if (verdict == Verdict::Asked) {
            // One question, said as the question alone: no refusal on the
            // line and no outcome before the answer; the others of the
            // Update left as they would alone.
            QCOMPARE(asked.size(), 1);
            QCOMPARE(reported.size(), 0);
            QVERIFY(!lineSays(judged));
            QCOMPARE(recorded().size(), names.size() - 1);
            QCOMPARE(held.last().at(0).toString(), judged);
            // The Yes sends it, and the Update's outcome is the vehicle's
            // echo of all of it.
            effects->sendHeld();
            QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, kWait);
            QCOMPARE(reported.last().at(0).toString(), QStringLiteral("Parameters are sent to device"));
            const double value = values.at(names.indexOf(judged)).toDouble();
            QVERIFY(ParamWrite::holds(judged, value));
            return;
        }
        QVERIFY(!reported.isEmpty() || reported.wait(kWait));
        const QList<Sent> sent = recorded();
        const bool judgedLeft = std::any_of(sent.cbegin(), sent.cend(), [&](const Sent &s) { return s.name == judged; });
        QCOMPARE(judgedLeft, verdict == Verdict::Plain);
        // Every other value of the Update leaves as it would alone.
        QCOMPARE(sent.size(), verdict == Verdict::Plain ? names.size() : names.size() - 1);
        if (verdict == Verdict::Plain) {
            QCOMPARE(reported.last().at(0).toString(), QStringLiteral("Parameters are sent to device"));
            return;
        }
        const QString said = reported.last().at(0).toString();
        QVERIFY2(said.contains(judged) && said != QStringLiteral("Parameters are sent to device"), qPrintable(said));
        QVERIFY(held.size() >= 1);
        QCOMPARE(held.last().at(0).toString(), judged);
        QCOMPARE(asked.size(), 0);
        QVERIFY(lineSays(judged));
    }

    // A consent is for the state it was given in: armed by another
    // station, or the value written by another, between the answer and the
    // send asks again; the answer given in the new state sends.
    void consentState_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("change");
        for (const char *path : {"page question", "page question answered late", "station question"})
            for (const char *change : {"armed", "value written by another station"})
                QTest::addRow("%s, %s", path, change) << QString::fromLatin1(path) << QString::fromLatin1(change);
    }

    void consentState()
    {
        QFETCH(QString, path);
        QFETCH(QString, change);
        WriteEffectsModel *effects = WriteEffectsModel::instance();
        const QString name = QStringLiteral("FS_THR_ENABLE");
        QSignalSpy asked(effects, &WriteEffectsModel::consentWanted);
        const auto changeState = [&] {
            if (change == QLatin1String("armed"))
                setArmed(true);
            else
                otherStationSets(name, 2);
        };
        startRecording();
        if (path == QLatin1String("page question")) {
            QVERIFY(effects->consent(name, 0));
            changeState();
            QVERIFY(!ParamWrite::write(m_tables, name, 0));
        } else if (path == QLatin1String("page question answered late")) {
            // The Yes comes after the change: no consent at all.
            const QString askedIn = effects->questionState();
            if (change == QLatin1String("armed")) {
                changeState();
                QVERIFY(!effects->consent(name, 0, askedIn));
            } else {
                // The value is part of the effect's words' ground, not of
                // the state: the consent is given, and judged at the send.
                QVERIFY(effects->consent(name, 0, askedIn));
                changeState();
            }
            QVERIFY(!ParamWrite::write(m_tables, name, 0));
        } else {
            QVERIFY(!ParamWrite::write(m_tables, name, 0));
            QCOMPARE(asked.size(), 1);
            changeState();
            QSignalSpy answered(effects, &WriteEffectsModel::heldAnswered);
            effects->sendHeld();
            // Ended in words, nothing sent; the operator's next write asks
            // in the state as it is now.
            QCOMPARE(answered.size(), 1);
            QCOMPARE(answered.first().at(1).toBool(), false);
            QVERIFY(answered.first().at(2).toStringList().first().startsWith(
                text("heldNotSentMoved").arg(name, QStringLiteral("0")).left(20)));
            QCOMPARE(recorded(), QList<Sent>());
            QVERIFY(!ParamWrite::write(m_tables, name, 0));
        }
        QCOMPARE(recorded(), QList<Sent>());
        // Asked again, in the state as it is now.
        QTRY_VERIFY_WITH_TIMEOUT(asked.size() >= (path == QLatin1String("station question") ? 2 : 1), kWait);
        if (change == QLatin1String("armed"))
            QVERIFY(asked.last().at(0).toString().contains(text("effectVehicleArmed")));
        effects->sendHeld();
        QCOMPARE(recorded(), (QList<Sent> {{name, 0, MAV_PARAM_TYPE_REAL32}}));
    }

    // The motor test's emergency stop chooser: its question answered after
    // another station armed the vehicle gives no consent; nothing goes out,
    // and the station asks again naming the armed vehicle.
    void estopChooserArmedMeanwhile()
    {
        WriteEffectsModel *effects = WriteEffectsModel::instance();
        QSignalSpy asked(effects, &WriteEffectsModel::consentWanted);
        const QString askedIn = effects->questionState();
        setArmed(true);
        QVERIFY(!effects->consent(QStringLiteral("RC5_OPTION"), 31, askedIn));
        startRecording();
        SprayingConfiguration::instance()->setMotorEmergRCOptionValue(5, QStringLiteral("31"));
        QCOMPARE(recorded(), QList<Sent>());
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.last().at(0).toString().contains(text("effectVehicleArmed")));
        QVERIFY(ParamWrite::holds(QStringLiteral("RC7_OPTION"), 31));
    }

    // A set is judged as it will stand: a pair raised together keeps its
    // order; one value of the set that needs a consent holds back all.
    void setsJudgedWhole_data()
    {
        QTest::addColumn<QVector<ParamWrite::Value>>("set");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("both volts raised in order")
            << QVector<ParamWrite::Value> {{"BATT_CRT_VOLT", 11.5}, {"BATT_LOW_VOLT", 12}} << true;
        QTest::newRow("pair crossed")
            << QVector<ParamWrite::Value> {{"BATT_CRT_VOLT", 12}, {"BATT_LOW_VOLT", 11.5}} << false;
        QTest::newRow("rc range raised in order")
            << QVector<ParamWrite::Value> {{"RC3_MAX", 2000}, {"RC3_MIN", 1950}} << true;
        QTest::newRow("rc range crossed within the set")
            << QVector<ParamWrite::Value> {{"RC3_MIN", 1500}, {"RC3_MAX", 1400}} << false;
        QTest::newRow("servo range raised in order")
            << QVector<ParamWrite::Value> {{"SERVO1_MIN", 2050}, {"SERVO1_MAX", 2100}} << true;
        QTest::newRow("motor moved to another output")
            << QVector<ParamWrite::Value> {{"SERVO10_FUNCTION", 33}, {"SERVO1_FUNCTION", 0}} << true;
        QTest::newRow("one of the set turns a failsafe off")
            << QVector<ParamWrite::Value> {{"WPNAV_SPEED", 700}, {"FS_GCS_ENABLE", 0}} << false;
    }

    void setsJudgedWhole()
    {
        QFETCH(QVector<ParamWrite::Value>, set);
        QFETCH(bool, leaves);
        startRecording();
        QCOMPARE(ParamWrite::writeAll(m_tables, set), leaves);
        QList<Sent> expected;
        if (leaves)
            for (const ParamWrite::Value &v : set)
                expected.append({v.name, float(v.value), MAV_PARAM_TYPE_REAL32});
        QCOMPARE(recorded(), expected);
    }

    // A follow-up goes through the same table: the stop moved from channel 7
    // to 8 clears 7 only once 8 holds it (no protection lost, nothing
    // asked); its removal alone is asked.
    void followUpThroughTheTable()
    {
        startRecording();
        QSignalSpy asked(WriteEffectsModel::instance(), &WriteEffectsModel::consentWanted);
        QVERIFY(RcOption::move(m_tables, 31, 8, 31));
        QCOMPARE(recorded(), (QList<Sent> {{"RC8_OPTION", 31, MAV_PARAM_TYPE_REAL32},
                                           {"RC7_OPTION", 0, MAV_PARAM_TYPE_REAL32}}));
        QCOMPARE(asked.size(), 0);
        startRecording();
        QVERIFY(!RcOption::move(m_tables, 31, 0, 0));
        QCOMPARE(recorded(), QList<Sent>());
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.last().at(0).toString().contains(QStringLiteral("RC8_OPTION")));
    }

    // Commands that restart the vehicle: refused while armed whatever the
    // consent, refused without it, sent with it; each refusal said in words
    // naming the command.
    void restartCommand_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<Consent>("consent");
        for (const int command : {int(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN), int(MAV_CMD_PREFLIGHT_STORAGE)})
            for (const bool armed : {false, true})
                for (const Consent consent : {Consent::Absent, Consent::Given})
                    QTest::addRow("%d %s %s", command, armed ? "armed" : "disarmed",
                                  consent == Consent::Given ? "consent" : "no consent")
                        << command << armed << consent;
    }

    void restartCommand()
    {
        QFETCH(int, command);
        QFETCH(bool, armed);
        QFETCH(Consent, consent);
        setArmed(armed);
        // The vehicle answers but does not restart: the link stays.
        m_sim->setCommandResult(MAV_RESULT_DENIED);
        startRecording();
        if (consent == Consent::Given)
            WriteEffectsModel::instance()->consentCommand(command);
        CommandSender::Command c;
        c.command = uint16_t(command);
        c.params = {command == MAV_CMD_PREFLIGHT_STORAGE ? 2.0f : 1.0f, 0, 0, 0, 0, 0, 0};
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        // Only this command's ends: the station's own questions of who the
        // vehicle is end through the same sender, at their own pace.
        const auto endsOfCommand = [&ended, command] {
            QList<QList<QVariant>> out;
            for (const QList<QVariant> &e : qAsConst(ended))
                if (e.at(0).toInt() == command)
                    out << e;
            return out;
        };
        CommandSender::instance()->send(c);
        QTRY_COMPARE_WITH_TIMEOUT(endsOfCommand().size(), 1, kWait);
        const bool leaves = !armed && consent == Consent::Given;
        channeltest::settle(m_sim);
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG).size(), leaves ? 1 : 0);
        if (!leaves) {
            const QString words = endsOfCommand().last().at(3).toString();
            QVERIFY2(words.contains(CommandSender::nameAsSent(command, c.params)), qPrintable(words));
            QVERIFY(words.contains(text("effectRestart")));
        }
        m_sim->setCommandResult(MAV_RESULT_ACCEPTED);
    }

    // The compass order's follow-up reboot: armed at that moment, it is
    // refused in words and the link stays; an order another station mixed
    // meanwhile is said and no reboot is asked for.
    void priorityFollowUp()
    {
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        setArmed(true);
        startRecording();
        SensorsComponentController controller;
        controller.rebootVehicle();
        QTRY_VERIFY_WITH_TIMEOUT(lineSays(text("effectRestart")), kWait);
        channeltest::settle(m_sim);
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG).size(), 0);
        QVERIFY(MySerialPort::getInstance()->isSerialPortOpen());

        CompassSensorParameters *compasses = CompassSensorParameters::instance();
        QCOMPARE(compasses->mixedOrderText(), QString());
        otherStationSets(QStringLiteral("COMPASS_PRIO3_ID"), 97539);
        QVERIFY(compasses->mixedOrderText().contains(QStringLiteral("97539")));
    }

    // The pump's kept store gives back only the pump's own names, within
    // range, for the drone it was kept for; everything else is said, and the
    // page's claim of kept values ends with it.
    void keptStore_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<Sent>>("back");
        QTest::addColumn<QString>("said");
        QTest::newRow("own values")
            << QByteArray("{\"SIM0001\":[{\"name\":\"SPRAY_PUMP_RATE\",\"value\":10},{\"name\":\"SPRAY_PUMP_MIN\",\"value\":0}]}")
            << QList<Sent> {{"SPRAY_PUMP_RATE", 10, 2}, {"SPRAY_PUMP_MIN", 0, 2}} << QString();
        QTest::newRow("foreign names and out of range")
            << QByteArray("{\"SIM0001\":[{\"name\":\"ARMING_CHECK\",\"value\":0},{\"name\":\"SPRAY_PUMP_RATE\",\"value\":-5}]}")
            << QList<Sent>() << QStringLiteral("ARMING_CHECK");
        QTest::newRow("another drone's")
            << QByteArray("{\"OTHER01\":[{\"name\":\"SPRAY_PUMP_RATE\",\"value\":10}]}") << QList<Sent>()
            << QStringLiteral("OTHER01");
        QTest::newRow("cut short")
            << QByteArray("{\"SIM0001\":[{\"name\":\"SPRAY_PUMP_RATE\",\"val") << QList<Sent>()
            << PumpSettingsStore::fileName();
    }

    void keptStore()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<Sent>, back);
        QFETCH(QString, said);
        QFile store(PumpSettingsStore::fileName());
        QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write(file);
        store.close();
        SprayingConfiguration *s = SprayingConfiguration::instance();
        // Pump On was pressed by an earlier run of the station, and once more
        // now: the vehicle holds the test values, and this On keeps nothing.
        otherStationSets(QStringLiteral("SPRAY_PUMP_RATE"), 100);
        otherStationSets(QStringLiteral("SPRAY_PUMP_MIN"), 100);
        s->makeSprayerOnOff(1);
        QCOMPARE(s->keptPumpSettings().isEmpty(), back.isEmpty());
        QCOMPARE(s->keptPumpProblem().isEmpty(), said.isEmpty());
        QVERIFY(s->keptPumpProblem().contains(said));
        startRecording();
        QSignalSpy noteFollows(s, &SprayingConfiguration::keptPumpChanged);
        s->makeSprayerOnOff(0);
        QCOMPARE(recorded(), back);
        // The page's note is made again from what Pump Off found: a broken
        // or foreign store promises nothing back.
        QVERIFY(noteFollows.count() >= 1);
        if (!said.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(lineSays(said), kWait);
        QFile::remove(PumpSettingsStore::fileName());
        QFile::remove(PumpSettingsStore::fileName() + QStringLiteral(".unreadable"));
    }

    // The product walk: every writer the source holds × each effect class,
    // as it stands at the click and at the send (another station may have
    // changed the vehicle meanwhile) × armed and disarmed × the consent
    // given, refused or absent. Each cell: the write leaves only when its
    // effect at the send needs no consent, or the consent made at the click
    // named that very effect; every write kept back is said, naming it.
    void writerProduct_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<Verdict>("atClick");
        QTest::addColumn<Verdict>("atSend");
        QTest::addColumn<bool>("sameWords");
        QTest::addColumn<int>("armed");
        QTest::addColumn<Consent>("consent");
        struct Row
        {
            const char *tag;
            const char *name;
            double value;
            QStringList meanwhile; // NAME=VALUE set by another station
            Verdict atClick;
            Verdict atSend;
            bool sameWords;
        };
        const Row rows[] = {
            {"plain", "WPNAV_SPEED", 600, {}, Verdict::Plain, Verdict::Plain, true},
            {"plain, changed meanwhile", "WPNAV_SPEED", 600, {"WPNAV_SPEED=550"}, Verdict::Plain,
             Verdict::Plain, true},
            {"protection off", "FS_GCS_ENABLE", 0, {}, Verdict::Asked, Verdict::Asked, true},
            {"protection lost meanwhile", "RC8_OPTION", 0, {"RC8_OPTION=31", "RC7_OPTION=0"},
             Verdict::Plain, Verdict::Asked, false},
            {"function taken", "RC5_OPTION", 31, {}, Verdict::Asked, Verdict::Asked, true},
            {"function taken, another claim meanwhile", "RC5_OPTION", 31, {"RSSI_CHANNEL=5"},
             Verdict::Asked, Verdict::Asked, false},
            {"order broken", "BATT_CRT_VOLT", 11, {}, Verdict::Refused, Verdict::Refused, true},
            {"order mended meanwhile", "BATT_CRT_VOLT", 11, {"BATT_LOW_VOLT=12"}, Verdict::Refused,
             Verdict::Plain, false},
            {"identity", "SYSID_THISMAV", 5, {}, Verdict::Asked, Verdict::Asked, true},
            {"motor off its output", "SERVO1_FUNCTION", 0, {}, Verdict::Asked, Verdict::Asked, true},
            {"motor driven elsewhere meanwhile", "SERVO1_FUNCTION", 0, {"SERVO9_FUNCTION=33"},
             Verdict::Asked, Verdict::Plain, false},
            {"frame", "FRAME_CLASS", 2, {}, Verdict::Asked, Verdict::Asked, true},
            {"serial port protocol", "SERIAL1_PROTOCOL", 1, {}, Verdict::Asked, Verdict::Asked, true},
            {"safety switch", "BRD_SAFETY_DEFLT", 0, {}, Verdict::Asked, Verdict::Asked, true},
        };
        const Writer writers[] = {Writer::Single, Writer::Set, Writer::Chooser, Writer::Control,
                                  Writer::Editor, Writer::File, Writer::FollowUp, Writer::Held};
        // 0 disarmed, 1 armed, 2 armed by another station between the
        // consent and the send.
        const char *states[] = {"disarmed", "armed", "armed after the consent"};
        for (const Writer w : writers)
            for (const Row &r : rows)
                for (const int armed : {0, 1, 2})
                    for (const Consent c : {Consent::Absent, Consent::Refused, Consent::Given})
                        QTest::addRow("%s, %s, %s, consent %s", writerName(w), r.tag, states[armed],
                                      c == Consent::Given ? "given" : c == Consent::Refused ? "refused" : "absent")
                            << w << QString::fromLatin1(r.name) << r.value << r.meanwhile << r.atClick
                            << r.atSend << r.sameWords << armed << c;
    }

    void writerProduct()
    {
        QFETCH(Writer, writer);
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(QStringList, meanwhile);
        QFETCH(Verdict, atClick);
        QFETCH(Verdict, atSend);
        QFETCH(bool, sameWords);
        QFETCH(int, armed);
        QFETCH(Consent, consent);
        WriteEffectsModel *effects = WriteEffectsModel::instance();
        setArmed(armed == 1);
        // Armed by another station after the answer: no consent holds.
        const bool armedMeanwhile = armed == 2;
        // The companion of a set and the first step of a follow-up: a free
        // output given a function, which needs nothing.
        const ParamWrite::Value companion {QStringLiteral("SERVO10_FUNCTION"), 23};
        const Sent companionSent {companion.name, float(companion.value), MAV_PARAM_TYPE_REAL32};
        QSignalSpy held(effects, &WriteEffectsModel::writeHeld);
        QSignalSpy asked(effects, &WriteEffectsModel::consentWanted);
        startRecording();
        const auto anotherStation = [&] {
            for (const QString &change : meanwhile)
                otherStationSets(change.section(QLatin1Char('='), 0, 0),
                                 change.section(QLatin1Char('='), 1).toFloat());
            if (armedMeanwhile)
                setArmed(true);
        };

        bool leaves = false;
        QList<Sent> expected;
        if (writer == Writer::Held) {
            // The station's own question: the write is held at the click,
            // the answer comes after the other station's change.
            // A write that needs nothing leaves at once: the vehicle has it
            // before the other station acts.
            if (ParamWrite::write(m_tables, name, value))
                QTRY_VERIFY_WITH_TIMEOUT(ParamWrite::holds(name, value), kWait);
            anotherStation();
            if (consent == Consent::Given)
                effects->sendHeld();
            else if (consent == Consent::Refused)
                effects->dropHeld();
            leaves = atClick == Verdict::Plain
                     || (atClick == Verdict::Asked && consent == Consent::Given && sameWords
                         && atSend == Verdict::Asked && !armedMeanwhile);
        } else {
            // The page's question at the click, answered before the send.
            if (consent == Consent::Given && atClick == Verdict::Asked)
                effects->consent(name, value);
            anotherStation();
            QTemporaryDir files;
            switch (writer) {
            case Writer::Single:
                ParamWrite::write(m_tables, name, value);
                break;
            case Writer::Set:
                ParamWrite::writeAll(m_tables, {companion, {name, value}});
                break;
            case Writer::Chooser: {
                ParamWrite::Choice choice;
                ParamWrite::writeChoice(m_tables, name, {int(value)}, 0, &choice);
                break;
            }
            case Writer::Control: {
                ParamBinding control;
                control.setName(name);
                control.write(value);
                break;
            }
            case Writer::Editor:
                AdvanceSetting::instance()->writeValue(name, QString::number(value));
                break;
            case Writer::File: {
                const QString path = files.filePath(QStringLiteral("row.param"));
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QStringLiteral("%1,%2\n").arg(name).arg(value).toUtf8());
                file.close();
                AdvanceSetting *editor = AdvanceSetting::instance();
                editor->setTimings({20, 2});
                editor->uploadParamToDevice(path);
                QTRY_COMPARE_WITH_TIMEOUT(editor->paramStatus(), int(AdvanceSetting::Finished), 4 * kWait);
                break;
            }
            case Writer::FollowUp:
                QVERIFY(ParamWrite::write(m_tables, companion.name, companion.value));
                ParamFollowUp::writeAfter(companion.name, companion.value, {{name, value}});
                QTRY_COMPARE_WITH_TIMEOUT(ParamFollowUp::waiting(), 0, kWait);
                break;
            case Writer::Held:
                break;
            }
            if (consent == Consent::Refused && !asked.isEmpty())
                effects->dropHeld();
            leaves = atSend == Verdict::Plain
                     || (atSend == Verdict::Asked && consent == Consent::Given && sameWords && !armedMeanwhile);
        }
        if (writer == Writer::Set || writer == Writer::FollowUp)
            if (writer == Writer::FollowUp || leaves)
                expected.append(companionSent);
        if (leaves)
            expected.append({name, float(value), MAV_PARAM_TYPE_REAL32});
        QCOMPARE(writer == Writer::File ? paramsets::uploadedRows(recorded()) : recorded(), expected);
        if (leaves)
            return;
        // Kept back: said, naming the write; and the vehicle keeps what it
        // held.
        const bool said = std::any_of(held.cbegin(), held.cend(),
                                      [&](const QList<QVariant> &h) { return h.at(0).toString() == name; });
        QVERIFY2(said, qPrintable(name));
        QVERIFY(!ParamWrite::holds(name, value));
    }

    // The walk from the sources: the link's packer of PARAM_SET has one
    // caller, the parameter sender above it, and that sender one caller, the
    // shared write, which consults the table. The link reaches nothing of the
    // parameters to write: no header of theirs, no library of theirs. A page
    // or class added later that packs or sends a parameter write itself fails
    // here.
    void everyParameterWriteGoesThroughTheTable()
    {
        // Each caller of the shared write is one the product walk carries.
        const QString root = QStringLiteral(SKYHOLD_SOURCE_DIR "/src");
        const QMap<QString, QString> cpp = codeUnder(root, {QStringLiteral("*.cpp")});
        {
            const QRegularExpression call(QStringLiteral("ParamWrite::(write|writeAll|writeChoice)\\s*\\("));
            QStringList found;
            for (auto source = cpp.cbegin(); source != cpp.cend(); ++source) {
                QVERIFY2(!source.value().isNull(), qPrintable(source.key()));
                auto m = call.globalMatch(source.value());
                while (m.hasNext()) {
                    const QString entry = source.key() + QLatin1Char(':') + m.next().captured(1);
                    if (!found.contains(entry))
                        found.append(entry);
                }
            }
            found.sort();
            QCOMPARE(found, knownCallers().keys());
        }
        // The pages: a bound control's write is made in one place (the
        // shared Update, and Protect's return altitude), and every page's
        // question passes the state it was shown in with its consent.
        {
            const QRegularExpression write(QStringLiteral("\\b(paramBinding|altitude|binding)\\.write\\s*\\("));
            const QRegularExpression consent(QStringLiteral("WriteEffects\\.consent\\(([^;]*)\\)"));
            QStringList writers, stateless;
            const QMap<QString, QString> pages =
                codeUnder(QStringLiteral(SKYHOLD_SOURCE_DIR "/qml"), {QStringLiteral("*.qml"), QStringLiteral("*.js")});
            for (auto source = pages.cbegin(); source != pages.cend(); ++source) {
                QVERIFY2(!source.value().isNull(), qPrintable(source.key()));
                if (write.match(source.value()).hasMatch())
                    writers.append(source.key());
                auto m = consent.globalMatch(source.value());
                while (m.hasNext())
                    if (!m.next().captured(1).contains(QLatin1String("askedIn")))
                        stateless.append(source.key());
            }
            QCOMPARE(writers, (QStringList {QStringLiteral("GenericComp/ParamBindings.js"),
                                            QStringLiteral("Safety/Protect.qml")}));
            QCOMPARE(stateless, QStringList());
        }
        const QMap<QString, QString> sources = codeUnder(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")});
        const auto filesMatching = [&sources](const QRegularExpression &pattern) {
            QStringList found;
            for (auto source = sources.cbegin(); source != sources.cend(); ++source)
                if (source.value().isNull() || pattern.match(source.value()).hasMatch())
                    found.append(source.key());
            return found;
        };
        QCOMPARE(filesMatching(QRegularExpression(QStringLiteral(
                     "sendParamSet\\s*\\(|sendMavlinkMessage\\s*\\(|SK_PACK\\([^;]*\\bPARAM_SET\\b"
                     "|mavlink_msg_param_set_(pack|encode)"))),
                 (QStringList {QStringLiteral("link/MavlinkAdapter.cpp"),
                               QStringLiteral("link/MavlinkAdapter.h"),
                               QStringLiteral("params/ParamSender.cpp")}));
        QCOMPARE(filesMatching(QRegularExpression(QStringLiteral(
                     "ParamSender::instance\\(\\)\\s*->\\s*send\\s*\\("))),
                 (QStringList {QStringLiteral("params/ParamWrite.cpp")}));
        // The link below: no parameter header, no parameter library.
        const QStringList linkFiles = filesMatching(QRegularExpression(QStringLiteral(
            "#include\\s*\"(ReadDatabase|ParamConfirmation|WriteEffects|WriteConsent|ParamWrite|ParamSender)\\.h\"")));
        for (const QString &file : linkFiles)
            QVERIFY2(!file.startsWith(QLatin1String("link/")), qPrintable(file));
        QFile linkCmake(root + QStringLiteral("/link/CMakeLists.txt"));
        QVERIFY(linkCmake.open(QIODevice::ReadOnly));
        QVERIFY(!linkCmake.readAll().contains("sk_params"));
        // The link's own call for a write only ever switches the vibration
        // failsafe on, and it is judged like any other.
        QVERIFY(WriteEffects::ofParam(QStringLiteral("FS_VIBE_ENABLE"), 1,
                                      [](const QString &, double *v) {
                                          *v = 0;
                                          return true;
                                      })
                    .kind
                == WriteEffects::Kind::None);
    }

    // A PX4 vehicle, whose metadata the station does not ship: its own
    // names stand in (failsafe actions, circuit breakers, system id, frame,
    // outputs, channel maps, battery thresholds), judged the same way.
    // Last: the link becomes a PX4 vehicle's.
    void px4Effects_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("words");
        QTest::newRow("rc loss failsafe off") << "NAV_RCL_ACT" << 0.0 << Verdict::Asked << "radio loss failsafe";
        QTest::newRow("data link loss failsafe off") << "NAV_DLL_ACT" << 0.0 << Verdict::Asked << "data link loss";
        QTest::newRow("geofence action none") << "GF_ACTION" << 0.0 << Verdict::Asked << "geofence";
        QTest::newRow("circuit breaker opened") << "CBRK_SUPPLY_CHK" << 894281.0 << Verdict::Asked << "CBRK_SUPPLY_CHK";
        QTest::newRow("system id") << "MAV_SYS_ID" << 2.0 << Verdict::Asked << "system id 2";
        QTest::newRow("kill switch on the throttle") << "RC_MAP_KILL_SW" << 3.0 << Verdict::Asked << "RC_MAP_THROTTLE";
        QTest::newRow("critical above low") << "BAT_CRIT_THR" << 0.2 << Verdict::Refused << "BAT_LOW_THR";
        QTest::newRow("airframe changed") << "SYS_AUTOSTART" << 4002.0 << Verdict::Asked << "SYS_AUTOSTART from 4001";
        QTest::newRow("motor off its output") << "PWM_MAIN_FUNC1" << 0.0 << Verdict::Asked << "motor 1 off output 1";
        QTest::newRow("output pwm min above max") << "PWM_MAIN_MIN1" << 2100.0 << Verdict::Refused << "PWM_MAIN_MAX1";
        QTest::newRow("telemetry moved to another port") << "MAV_1_CONFIG" << 0.0 << Verdict::Asked << "MAV_1_CONFIG";
        QTest::newRow("another failsafe action") << "NAV_RCL_ACT" << 3.0 << Verdict::Plain << "";
    }

    void px4Effects()
    {
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(Verdict, verdict);
        QFETCH(QString, words);
        if (!m_sim->px4()) {
            QVERIFY(channeltest::closeLink());
            m_sim->setPx4(true);
            const QList<SimVehicle::Param> px4 {
                {"NAV_RCL_ACT", 2, MAV_PARAM_TYPE_INT32}, {"NAV_DLL_ACT", 2, MAV_PARAM_TYPE_INT32},
                {"GF_ACTION", 1, MAV_PARAM_TYPE_INT32}, {"CBRK_SUPPLY_CHK", 0, MAV_PARAM_TYPE_INT32},
                {"MAV_SYS_ID", 1, MAV_PARAM_TYPE_INT32}, {"SYS_AUTOSTART", 4001, MAV_PARAM_TYPE_INT32},
                {"PWM_MAIN_FUNC1", 101, MAV_PARAM_TYPE_INT32}, {"PWM_MAIN_FUNC2", 102, MAV_PARAM_TYPE_INT32},
                {"RC_MAP_THROTTLE", 3, MAV_PARAM_TYPE_INT32}, {"RC_MAP_KILL_SW", 0, MAV_PARAM_TYPE_INT32},
                {"BAT_LOW_THR", 0.15f}, {"BAT_CRIT_THR", 0.07f}, {"BAT_EMERGEN_THR", 0.05f},
                {"PWM_MAIN_MIN1", 1000, MAV_PARAM_TYPE_INT32}, {"PWM_MAIN_MAX1", 2000, MAV_PARAM_TYPE_INT32},
                {"MAV_1_CONFIG", 102, MAV_PARAM_TYPE_INT32},
            };
            for (const SimVehicle::Param &p : px4)
                m_sim->putParameter(p.name, p.value, p.type);
            QVERIFY(channeltest::openAndDownload());
            MySerialPort::getInstance()->setDroneIdProperty(kDrone);
            QTRY_VERIFY_WITH_TIMEOUT(MySerialPort::getInstance()->vehicle().px4(), kWait);
        }
        WriteEffectsModel *effects = WriteEffectsModel::instance();
        QCOMPARE(effects->question(name, value).isEmpty(), verdict != Verdict::Asked);
        QCOMPARE(effects->refusalOf(name, value).isEmpty(), verdict != Verdict::Refused);
        if (verdict != Verdict::Plain)
            QVERIFY((verdict == Verdict::Refused ? effects->refusalOf(name, value) : effects->question(name, value))
                        .contains(words));
        for (const Consent consent : {Consent::Absent, Consent::Given}) {
            WriteConsent::instance()->forget();
            effects->dropHeld();
            startRecording();
            if (consent == Consent::Given)
                effects->consent(name, value);
            const bool sent = ParamWrite::write(m_tables, name, value);
            const bool leaves = verdict == Verdict::Plain || (verdict == Verdict::Asked && consent == Consent::Given);
            QCOMPARE(sent, leaves);
            QCOMPARE(recorded().size(), leaves ? 1 : 0);
            if (leaves) {
                // Back as it was for the next row.
                double was = 0;
                QTRY_VERIFY_WITH_TIMEOUT(ReportedParams::value(name, &was) && was == value, kWait);
                break;
            }
        }
        WriteConsent::instance()->forget();
        effects->dropHeld();
    }

    void cleanupTestCase()
    {
        channeltest::closeLink();
    }
};

QTEST_MAIN(TestWriteEffects)
#include "tst_writeeffects.moc"
