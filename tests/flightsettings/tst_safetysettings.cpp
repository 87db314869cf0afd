// The safety settings classes and the two writes they share (the parameter
// write and the radio-option move), against the simulated vehicle over TCP:
// each PARAM_SET as the vehicle received it (name, value, type byte) and the
// station's table entry after it; the fly view's failsafe cache.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

#include "ChannelTestSupport.h"
#include "WriteEffects.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "ParamConfirmation.h"
#include "ParamSetRecording.h"
#include "ParamWrite.h"
#include "RcOption.h"
#include "RcOptionMeanings.h"
#include "ReadDatabase.h"
#include "SafetyController.h"
#include "SafetySettings.h"
#include "Wiring.h"

using channeltest::kWait;
using paramsets::Sent;

namespace {

// The vehicle's parameters with their own types: a write of these classes
// gives no type, so each PARAM_SET carries the type the vehicle declared.
const QList<SimVehicle::Param> &vehicleParameters()
{
    static const QList<SimVehicle::Param> params = [] {
        QList<SimVehicle::Param> list {
            {"BATT_FS_LOW_ACT", 2, MAV_PARAM_TYPE_INT8}, {"BATT_FS_CRT_ACT", 1, MAV_PARAM_TYPE_INT8},
            {"BATT_LOW_VOLT", 14.4f}, {"BATT_CRT_VOLT", 13.8f},
            {"BATT_LOW_MAH", 0, MAV_PARAM_TYPE_INT32}, {"BATT_CRT_MAH", 0, MAV_PARAM_TYPE_INT32},
            {"BATT_VLT_OFFSET", 0}, {"BATT_AMP_OFFSET", 0},
            {"FS_THR_ENABLE", 1, MAV_PARAM_TYPE_INT8}, {"FS_THR_VALUE", 975, MAV_PARAM_TYPE_INT16},
            {"FS_GCS_ENABLE", 1, MAV_PARAM_TYPE_INT8}, {"FS_OPTIONS", 0, MAV_PARAM_TYPE_INT32},
            {"FENCE_ACTION", 1, MAV_PARAM_TYPE_INT8}, {"FENCE_ALT_MAX", 100}, {"FENCE_RADIUS", 300},
            {"RTL_ALT", 1500, MAV_PARAM_TYPE_INT32}, {"RTL_LOIT_TIME", 5000, MAV_PARAM_TYPE_INT32},
            {"RTL_ALT_FINAL", 0, MAV_PARAM_TYPE_INT16}, {"LAND_SPEED", 50, MAV_PARAM_TYPE_INT16},
            {"LOIT_SPEED", 1250}, {"BRD_SAFETY_DEFLT", 1, MAV_PARAM_TYPE_INT8},
            {"BRD_SAFETYOPTION", 3, MAV_PARAM_TYPE_INT16}, {"AVOID_ALT", 200}, {"AVOID_DIST_MAX", 5},
            {"AVOID_MARGIN", 2}, {"AVOID_FLAG", 0, MAV_PARAM_TYPE_INT8}, {"OA_FLAG", 0, MAV_PARAM_TYPE_INT8}};
        for (int n = RcOption::kFirstChannel; n <= RcOption::kLastChannel; ++n)
            list.append({RcOption::parameterName(n), n == 7 ? 40.0f : 0.0f, MAV_PARAM_TYPE_INT16});
        return list;
    }();
    return params;
}

int vehicleType(const QString &name)
{
    for (const SimVehicle::Param &p : vehicleParameters())
        if (p.name == name)
            return p.type;
    return 0;
}

Sent sent(const char *name, float value)
{
    const QString id = QString::fromLatin1(name);
    return {id, value, vehicleType(id)};
}

using Call = std::function<void(SafetyController &, SafetySettings &)>;
struct Operation
{
    const char *tag;
    Call call;
    QList<Sent> sent;
};

// From the settings' parameter tables: one operation, its parameter and value.
const QList<Operation> &singleWrites()
{
    using C = SafetyController;
    using S = SafetySettings;
    static const QList<Operation> ops {
        {"generalFailsafeTrigger", [](C &c, S &) { c.generalFailsafeTrigger(3); }, {sent("FS_GCS_ENABLE", 3)}},
        {"batteryVoltOffset", [](C &c, S &) { c.batteryVoltOffset(0.35f); }, {sent("BATT_VLT_OFFSET", 0.35f)}},
        {"batteryAmpOffset", [](C &c, S &) { c.batteryAmpOffset(-0.2f); }, {sent("BATT_AMP_OFFSET", -0.2f)}},
        {"setFenceAlt", [](C &c, S &) { c.setFenceAlt(120); }, {sent("FENCE_ALT_MAX", 120)}},
        {"setFenceRadi", [](C &c, S &) { c.setFenceRadi(300); }, {sent("FENCE_RADIUS", 300)}},
        {"returnCurrentAltitude", [](C &c, S &) { c.returnCurrentAltitude(); }, {sent("RTL_ALT", 0)}},
        {"returnSpecificAltitude", [](C &c, S &) { c.returnSpecificAltitude(1500); }, {sent("RTL_ALT", 1500)}},
        {"loiterHomeAbove", [](C &c, S &) { c.loiterHomeAbove(5000); }, {sent("RTL_LOIT_TIME", 5000)}},
        {"finalLoiterAltitude", [](C &c, S &) { c.finalLoiterAltitude(200); }, {sent("RTL_ALT_FINAL", 200)}},
        {"landWithDescend", [](C &c, S &) { c.landWithDescend(50); }, {sent("LAND_SPEED", 50)}},
        {"loiterSpeed", [](C &c, S &) { c.loiterSpeed(1250); }, {sent("LOIT_SPEED", 1250)}},
        {"setBRDSafetyState", [](C &c, S &) { c.setBRDSafetyState(1); }, {sent("BRD_SAFETY_DEFLT", 1)}},
        {"setBRDSafetyOption", [](C &c, S &) { c.setBRDSafetyOption(3); }, {sent("BRD_SAFETYOPTION", 3)}},
        {"setSafetyEnable", [](C &, S &s) { s.setSafetyEnable(0); }, {sent("BRD_SAFETY_DEFLT", 0)}},
        {"setAvoidAltitude", [](C &, S &s) { s.setAvoidAltitude(250); }, {sent("AVOID_ALT", 250)}},
        {"setAvoidanceDistance", [](C &, S &s) { s.setAvoidanceDistance(12); }, {sent("AVOID_DIST_MAX", 12)}},
        {"setAvoidanceMargin", [](C &, S &s) { s.setAvoidanceMargin(2.5f); }, {sent("AVOID_MARGIN", 2.5f)}},
        // Operations of more than one write, and the edge cases.
        {"options 1, 3 and 6", [](C &c, S &) { c.setFailsafeOptions(true, false, true, false, false, true); },
         {sent("FS_OPTIONS", 37)}},
        {"options none", [](C &c, S &) { c.setFailsafeOptions(false, false, false, false, false, false); },
         {sent("FS_OPTIONS", 0)}},
        {"battery failsafe", [](C &c, S &) { c.battery1FailSafeTriggers(2, 1, 14.4f, 13.8f, 0, 0); },
         {sent("BATT_FS_LOW_ACT", 2), sent("BATT_FS_CRT_ACT", 1), sent("BATT_LOW_VOLT", 14.4f),
          sent("BATT_CRT_VOLT", 13.8f), sent("BATT_LOW_MAH", 0), sent("BATT_CRT_MAH", 0)}},
        {"fence action ignores radius and altitude", [](C &c, S &) { c.geoFence(1, 50, 100); },
         {sent("FENCE_ACTION", 1)}},
        {"proximity flags", [](C &, S &s) { s.setProximityEnable(1); },
         {sent("AVOID_FLAG", 1), sent("OA_FLAG", 1)}},
        {"no number is refused", [](C &c, S &s) {
             c.landWithDescend(std::numeric_limits<float>::quiet_NaN());
             s.setAvoidAltitude(std::numeric_limits<float>::infinity());
             c.battery1FailSafeTriggers(1, 1, -std::numeric_limits<float>::infinity(), 10, 0, 0);
         },
         {}},
        // A set is all or nothing: one refused value writes none of it.
        {"battery failsafe with one capacity no number", [](C &c, S &) {
             c.battery1FailSafeTriggers(2, 1, 14.4f, 13.8f, 0, std::numeric_limits<float>::quiet_NaN());
         },
         {}},
        {"radio option move to no number", [](C &, S &) {
             ReadDatabase db;
             db.updateValueInDatabase(QStringLiteral("RC7_OPTION"), 40);
             RcOption::move(db, 40, 6, std::numeric_limits<float>::quiet_NaN());
         },
         {}},
    };
    return ops;
}

} // namespace

Q_DECLARE_METATYPE(QList<Sent>)

class TestSafetySettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;

    void startRecording() { paramsets::startRecording(m_sim); }

    QList<Sent> recorded() { return paramsets::recorded(m_sim); }

    static float tableValue(const QString &name) { return paramsets::tableValue(name); }

    // The station's tables: every channel's option 0, then the holders.
    static void setOptions(const QList<int> &holders)
    {
        ReadDatabase db;
        for (int n = RcOption::kFirstChannel; n <= RcOption::kLastChannel; ++n)
            db.updateValueInDatabase(RcOption::parameterName(n), holders.contains(n) ? 40.0f : 0.0f);
    }

private slots:
    void initTestCase()
    {
        m_sim = paramsets::linkedVehicle(this, m_dir, vehicleParameters());
        QVERIFY(m_sim);
    }

    void operations_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < singleWrites().size(); ++i)
            QTest::newRow(singleWrites().at(i).tag) << i;
    }

    void operations()
    {
        QFETCH(int, index);
        const Operation &op = singleWrites().at(index);
        startRecording();
        // An operation's case is its value: a write that asks (the safety
        // switch off at start) has the operator's yes for that value first.
        for (const Sent &s : op.sent)
            WriteEffectsModel::instance()->consent(s.name, s.value);
        SafetyController controller;
        op.call(controller, *SafetySettings::instance());
        QCOMPARE(recorded(), op.sent);
        // The table holds each value at once (the last one of a name).
        for (const Sent &s : op.sent) {
            float last = s.value;
            for (const Sent &t : op.sent)
                if (t.name == s.name)
                    last = t.value;
            QCOMPARE(tableValue(s.name), last);
        }
    }

    void sharedWriteRefusesNoNumber_data()
    {
        QTest::addColumn<float>("value");
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<float>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity();
    }

    void sharedWriteRefusesNoNumber()
    {
        QFETCH(float, value);
        ReadDatabase db;
        db.updateValueInDatabase(QStringLiteral("LAND_SPEED"), 50);
        startRecording();
        QVERIFY(!ParamWrite::write(db, QStringLiteral("LAND_SPEED"), value));
        QVERIFY(recorded().isEmpty());
        QCOMPARE(tableValue(QStringLiteral("LAND_SPEED")), 50.0f);
    }

    // The vehicle's own type wins over the caller's. A name the vehicle
    // never reported is refused where the write leaves: nothing is sent and
    // the tables never hold it.
    void sharedWriteType()
    {
        ReadDatabase db;
        startRecording();
        QVERIFY(ParamWrite::write(db, QStringLiteral("LAND_SPEED"), 60));
        QVERIFY(ParamWrite::write(db, QStringLiteral("LAND_SPEED"), 70, MAV_PARAM_TYPE_REAL32));
        QVERIFY(!ParamWrite::write(db, QStringLiteral("NOT_ON_VEHICLE"), 1, MAV_PARAM_TYPE_UINT8));
        QCOMPARE(recorded(), (QList<Sent>{{"LAND_SPEED", 60, MAV_PARAM_TYPE_INT16},
                                          {"LAND_SPEED", 70, MAV_PARAM_TYPE_INT16}}));
        QVERIFY(qIsNaN(tableValue(QStringLiteral("NOT_ON_VEHICLE"))));
    }

    // Which channel holds proximity avoidance, and what a move writes.
    void proximityChannel_data()
    {
        QTest::addColumn<QList<int>>("holders");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<Sent>>("writes");
        // The new channel is set first; the channels that held the function
        // are cleared once the vehicle confirmed it.
        QTest::newRow("RC7 and RC9 hold it, to 9: RC7 cleared")
            << QList<int>{7, 9} << 7 << 9 << "40" << QList<Sent>{sent("RC7_OPTION", 0)};
        QTest::newRow("RC7 and RC9 hold it, to 4: both cleared after")
            << QList<int>{7, 9} << 7 << 4 << "40"
            << QList<Sent>{sent("RC4_OPTION", 40), sent("RC7_OPTION", 0), sent("RC9_OPTION", 0)};
        QTest::newRow("none holds it") << QList<int>{} << -1 << 4 << "40" << QList<Sent>{sent("RC4_OPTION", 40)};
        QTest::newRow("move to 9") << QList<int>{7} << 7 << 9 << "40"
                                   << QList<Sent>{sent("RC9_OPTION", 40), sent("RC7_OPTION", 0)};
        QTest::newRow("channel 0 clears only") << QList<int>{7} << 7 << 0 << "0" << QList<Sent>{sent("RC7_OPTION", 0)};
        QTest::newRow("the same channel: nothing to change") << QList<int>{12} << 12 << 12 << "40" << QList<Sent>{};
        QTest::newRow("channel 17 clears only") << QList<int>{16} << 16 << 17 << "40" << QList<Sent>{sent("RC16_OPTION", 0)};
        QTest::newRow("value text no number, the channel holds 0 already")
            << QList<int>{} << -1 << 3 << "abc" << QList<Sent>{};
    }

    void proximityChannel()
    {
        QFETCH(QList<int>, holders);
        QFETCH(int, found);
        QFETCH(int, channel);
        QFETCH(QString, value);
        QFETCH(QList<Sent>, writes);
        setOptions(holders);
        SafetyController controller;
        QCOMPARE(controller.findRCChannelWithValue40(), found);
        startRecording();
        controller.setProximityAvoidanceEnable(channel, value);
        QCOMPARE(recorded(), writes);
        for (const Sent &w : writes)
            QCOMPARE(tableValue(w.name), w.value);
    }

    // The move serves any function: a truncated 15.7 counts as 15.
    void optionMoveOfAnotherFunction()
    {
        setOptions({});
        ReadDatabase db;
        db.updateValueInDatabase(QStringLiteral("RC5_OPTION"), 15.7f);
        QCOMPARE(RcOption::findChannel(db, 15), 5);
        startRecording();
        RcOption::move(db, 15, 6, 15);
        QCOMPARE(recorded(), (QList<Sent>{sent("RC6_OPTION", 15), sent("RC5_OPTION", 0)}));
    }

    // A move whose new channel the vehicle echoes only after the outcome's
    // bound: the words first say where the vehicle had the function then,
    // and once its echo came, where it has it now (both channels, as the
    // old one's clear was held back), never words no longer true.
    void optionMoveEchoAfterTheBound()
    {
        using RcOptionMeanings::kMotorEmergencyStop;
        const QString newName = RcOption::parameterName(12);
        const auto report = [this](int channel, float value) {
            QSignalSpy answered(MySerialPort::getInstance(), &MySerialPort::paramUpdated);
            m_sim->putParameter(RcOption::parameterName(channel), value, MAV_PARAM_TYPE_INT16);
            m_sim->reportParameter(RcOption::parameterName(channel));
            return answered.wait(kWait);
        };
        QVERIFY(report(11, kMotorEmergencyStop));
        // The vehicle holds back its answer to the new channel's write.
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [newName](const mavlink_message_t &msg) {
            mavlink_param_set_t p;
            mavlink_msg_param_set_decode(&msg, &p);
            return QString::fromLatin1(p.param_id, int(strnlen(p.param_id, 16))) == newName;
        });
        ParamConfirmation outcome;
        outcome.setTimeouts({300});
        QSignalSpy said(&outcome, &ParamConfirmation::reported);
        outcome.begin();
        ReadDatabase db;
        QVERIFY(RcOption::move(db, kMotorEmergencyStop, 12, kMotorEmergencyStop));
        outcome.finish(QStringLiteral("moved"));
        QVERIFY(said.wait(kWait));
        LocalStrings *strings = LocalStrings::getInstance();
        const QString name = RcOptionMeanings::name(kMotorEmergencyStop);
        const QString first = said.takeFirst().at(0).toString();
        QVERIFY2(first.contains(strings->getLocalTextValue(QStringLiteral("optionOnChannel")).arg(name, QStringLiteral("11"))),
                 qPrintable(first));
        channeltest::settle(m_sim);
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, {});

        // The echo after the bound: the vehicle has the stop on both.
        QVERIFY(report(12, kMotorEmergencyStop));
        QTRY_COMPARE_WITH_TIMEOUT(said.count(), 1, kWait);
        const QString now = said.takeFirst().at(0).toString();
        QVERIFY2(now.contains(strings->getLocalTextValue(QStringLiteral("optionOnChannels"))
                                  .arg(name, QStringLiteral("11, 12"))),
                 qPrintable(now));
        QVERIFY2(now.contains(strings->getLocalTextValue(QStringLiteral("paramsConfirmedOnly")).arg(newName)),
                 qPrintable(now));
        QVERIFY2(!now.contains(strings->getLocalTextValue(QStringLiteral("paramsNotConfirmed")).arg(newName)),
                 qPrintable(now));
        // A value that changes none of the words says nothing again.
        QVERIFY(report(5, 0));
        QCOMPARE(said.count(), 0);
        // The next Update no longer follows the last one's words.
        outcome.begin();
        outcome.abandon();
        QVERIFY(report(11, 0));
        QCOMPARE(said.count(), 0);
        QVERIFY(report(12, 0));
        QCOMPARE(said.count(), 0);
    }

    void cacheOnlyOnRequest()
    {
        SafetyController controller;
        QCOMPARE(controller.getRcFailsafeTrottleValue(), 0);
        QCOMPARE(controller.getRcFailsafeEnableStatus(), 0);
        QCOMPARE(controller.getLowActionEnableStatus(), 0);
        QCOMPARE(controller.getCriticalActionEnableStatus(), 0);
        QCOMPARE(controller.getLowActionThresholdValue(), 0.0);
        QCOMPARE(controller.getCriticalActionThresholdValue(), 0.0);
        const QList<QPair<QString, float>> settings {{"BATT_FS_LOW_ACT", 2}, {"BATT_FS_CRT_ACT", 1},
                                                     {"BATT_LOW_VOLT", 14.4f}, {"BATT_CRT_VOLT", 13.8f},
                                                     {"FS_THR_ENABLE", 1}, {"FS_THR_VALUE", 975}};
        // The vehicle's own values, as it answers a read of each.
        MySerialPort *link = MySerialPort::getInstance();
        QSignalSpy answered(link, &MySerialPort::paramUpdated);
        for (const auto &s : settings) {
            m_sim->putParameter(s.first, s.second, MAV_PARAM_TYPE_REAL32);
            link->requestParam(s.first);
        }
        QTRY_VERIFY_WITH_TIMEOUT(answered.count() >= settings.size(), kWait);
        // A value only the station's tables hold fills nothing.
        ReadDatabase db;
        db.updateValueInDatabase(QStringLiteral("FS_THR_VALUE"), 1100);
        controller.getUpdatedSafetyController();
        QCOMPARE(controller.getRcFailsafeTrottleValue(), 975);
        QCOMPARE(controller.getRcFailsafeEnableStatus(), 1);
        QCOMPARE(controller.getLowActionEnableStatus(), 2);
        QCOMPARE(controller.getCriticalActionEnableStatus(), 1);
        QCOMPARE(controller.getLowActionThresholdValue(), double(14.4f));
        QCOMPARE(controller.getCriticalActionThresholdValue(), double(13.8f));
        // A write changes the vehicle and the tables, not the cache; the
        // cache takes it once the vehicle echoed it.
        answered.clear();
        // The operator said yes to the question naming both actions off.
        WriteEffectsModel::instance()->consent(QStringLiteral("BATT_FS_LOW_ACT"), 0);
        WriteEffectsModel::instance()->consent(QStringLiteral("BATT_FS_CRT_ACT"), 0);
        controller.battery1FailSafeTriggers(0, 0, 11, 10, 0, 0);
        QCOMPARE(controller.getLowActionEnableStatus(), 2);
        QCOMPARE(controller.getLowActionThresholdValue(), double(14.4f));
        QTRY_VERIFY_WITH_TIMEOUT(answered.count() >= 6, kWait);
        controller.getUpdatedSafetyController();
        QCOMPARE(controller.getLowActionEnableStatus(), 0);
        QCOMPARE(controller.getLowActionThresholdValue(), 11.0);
    }

    void boardSafetyStateFromTheTables()
    {
        SafetyController controller;
        ReadDatabase().updateValueInDatabase(QStringLiteral("BRD_SAFETY_DEFLT"), 1.9f);
        QCOMPARE(controller.getBRDSafetyState(), 1);
        ReadDatabase().updateValueInDatabase(QStringLiteral("BRD_SAFETY_DEFLT"), -1.9f);
        QCOMPARE(controller.getBRDSafetyState(), -1);
    }
};

QTEST_MAIN(TestSafetySettings)
#include "tst_safetysettings.moc"
