// The sprayer back end (SprayingConfiguration) and the ESC calibration
// trigger (PowerSetup) against the simulated vehicle over TCP: each
// PARAM_SET and the DO_SPRAYER command as the vehicle received them, in
// order; the flow meter's counter from the vehicle's battery 1 messages;
// the calibration refusing unsound scales; the sprayer channel and its
// settings keys.

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include "ChannelTestSupport.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "ParamSetRecording.h"
#include "RcOption.h"
#include "PowerSetup.h"
#include "ReadDatabase.h"
#include "SettingsHandler.h"
#include "SimVehicleBatteries.h"
#include "SprayingConfiguration.h"
#include "UIUpdater.h"
#include "Wiring.h"

using channeltest::kWait;

using linktest::readFile;
using paramsets::Sent;

namespace {

// On the vehicle as REAL32; the pump's are INT8 and the capacity INT16,
// and their writes carry the vehicle's types.
QList<SimVehicle::Param> vehicleParameters()
{
    QList<SimVehicle::Param> list;
    for (const char *n : {"SPRAY_ENABLE", "SPRAY_SPINNER", "SPRAY_SPEED_MIN", "BATT2_AMP_PERVLT"})
        list.append({QString::fromLatin1(n), 1, MAV_PARAM_TYPE_REAL32});
    // The pump's and spinner's outputs hold real PWM ranges: a minimum
    // above the maximum would be refused.
    for (const char *n : {"SERVO9", "SERVO10"}) {
        list.append({QStringLiteral("%1_MIN").arg(QLatin1String(n)), 1050, MAV_PARAM_TYPE_REAL32});
        list.append({QStringLiteral("%1_MAX").arg(QLatin1String(n)), 1950, MAV_PARAM_TYPE_REAL32});
    }
    // The pump's and spinner's outputs drive nothing yet: giving them their
    // function takes none from another.
    for (const char *n : {"SERVO9_FUNCTION", "SERVO10_FUNCTION"})
        list.append({QString::fromLatin1(n), 0, MAV_PARAM_TYPE_REAL32});
    // The pump's own rate and minimum, as the sprayer's integer type.
    list.append({QStringLiteral("SPRAY_PUMP_RATE"), 35, MAV_PARAM_TYPE_INT8});
    list.append({QStringLiteral("SPRAY_PUMP_MIN"), 5, MAV_PARAM_TYPE_INT8});
    list.append({QStringLiteral("BATT2_CAPACITY"), 5000, MAV_PARAM_TYPE_INT16});
    for (int n = RcOption::kFirstChannel; n <= RcOption::kLastChannel; ++n)
        list.append({RcOption::parameterName(n), 0, MAV_PARAM_TYPE_REAL32});
    return list;
}

using Call = void (*)(SprayingConfiguration *);

} // namespace

Q_DECLARE_METATYPE(QList<Sent>)
Q_DECLARE_METATYPE(Call)

class TestSprayer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;

    QList<Sent> recorded() { return paramsets::recorded(m_sim); }

    void startRecording() { paramsets::startRecording(m_sim); }

    // The vehicle's flow counter (battery 1's time remaining), as the
    // station has stored it.
    void setCounter(int value)
    {
        QSignalSpy stored(UIUpdater::getInstance(), &UIUpdater::changePulseCount);
        m_sim->sendBatteryStatus(1, {3800}, 0, 50, 2500, value);
        QTRY_VERIFY_WITH_TIMEOUT(!stored.isEmpty() && UIUpdater::getInstance()->getConsumedVolume() == value, kWait);
    }

    static float tableValue(const QString &name) { return paramsets::tableValue(name); }

private slots:
    void initTestCase()
    {
        // Frames and ends counted one by one here: the identity question
        // before each action is the identity walk's to check.
        MySerialPort::getInstance()->setProvesBeforeActing(false);
        m_sim = paramsets::linkedVehicle(this, m_dir, vehicleParameters());
        QVERIFY(m_sim);
    }

    void setters_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QList<Sent>>("writes");
        const int real = MAV_PARAM_TYPE_REAL32;
        QTest::newRow("SPRAY_ENABLE") << Call([](SprayingConfiguration *s) { s->setParamToEnableSpray(1); })
                                      << QList<Sent>{{"SPRAY_ENABLE", 1, real}};
        QTest::newRow("SERVO9_FUNCTION") << Call([](SprayingConfiguration *s) { s->setServoAsPump(22); })
                                         << QList<Sent>{{"SERVO9_FUNCTION", 22, real}};
        QTest::newRow("SERVO9_MIN") << Call([](SprayingConfiguration *s) { s->setServoAsSprayingPumpMinValue(1000); })
                                    << QList<Sent>{{"SERVO9_MIN", 1000, real}};
        QTest::newRow("SERVO9_MAX") << Call([](SprayingConfiguration *s) { s->setServoAsSprayingPumpMaxValue(2000); })
                                    << QList<Sent>{{"SERVO9_MAX", 2000, real}};
        QTest::newRow("SERVO10_FUNCTION") << Call([](SprayingConfiguration *s) { s->setServoAsSpinner(23); })
                                          << QList<Sent>{{"SERVO10_FUNCTION", 23, real}};
        QTest::newRow("SERVO10_MIN") << Call([](SprayingConfiguration *s) { s->setServoAsSprayingSpinnerMinValue(1100); })
                                     << QList<Sent>{{"SERVO10_MIN", 1100, real}};
        QTest::newRow("SERVO10_MAX") << Call([](SprayingConfiguration *s) { s->setServoAsSprayingSpinnerMaxValue(1900); })
                                     << QList<Sent>{{"SERVO10_MAX", 1900, real}};
        QTest::newRow("SPRAY_SPINNER") << Call([](SprayingConfiguration *s) { s->setSpraySpinner(1500); })
                                       << QList<Sent>{{"SPRAY_SPINNER", 1500, real}};
        QTest::newRow("SPRAY_SPEED_MIN") << Call([](SprayingConfiguration *s) { s->setSpraySpeedMin(100); })
                                         << QList<Sent>{{"SPRAY_SPEED_MIN", 100, real}};
        QTest::newRow("BATT2_AMP_PERVLT") << Call([](SprayingConfiguration *s) { s->setBattAmp(17.5f); })
                                          << QList<Sent>{{"BATT2_AMP_PERVLT", 17.5f, real}};
        QTest::newRow("BATT2_CAPACITY 12000")
            << Call([](SprayingConfiguration *s) { s->setBattCapacityParamValue(12); })
            << QList<Sent>{{"BATT2_CAPACITY", 12000, MAV_PARAM_TYPE_INT16}};
        QTest::newRow("no number writes nothing")
            << Call([](SprayingConfiguration *s) {
                   s->setSpraySpinner(std::numeric_limits<float>::quiet_NaN());
                   s->setBattAmp(std::numeric_limits<float>::infinity());
               })
            << QList<Sent>{};
    }

    void setters()
    {
        QFETCH(Call, call);
        QFETCH(QList<Sent>, writes);
        startRecording();
        call(SprayingConfiguration::instance());
        QCOMPARE(recorded(), writes);
        for (const Sent &s : writes)
            QCOMPARE(tableValue(s.name), s.value);
    }

    void pumpFunctionKeptWhenSent()
    {
        SprayingConfiguration::instance()->setServoAsPump(22);
        QCOMPARE(SprayingConfiguration::instance()->pumpFunction(), 22);
    }

    // DO_SPRAYER with the value as given (header 255/0) after the pump's
    // writes, the counter kept as the reading at on or off. Pump On runs the
    // pump at full rate (100, 100); Pump Off gives the vehicle back the rate
    // and minimum it had before (35, 5), once; an Off without an On writes
    // nothing.
    void pumpSwitch_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QList<Sent>>("writes");
        QTest::addColumn<bool>("on");
        const QList<Sent> full {{"SPRAY_PUMP_RATE", 100, 2}, {"SPRAY_PUMP_MIN", 100, 2}};
        const QList<Sent> back {{"SPRAY_PUMP_RATE", 35, 2}, {"SPRAY_PUMP_MIN", 5, 2}};
        QTest::newRow("on") << QList<int>{1} << full << true;
        QTest::newRow("on, off") << QList<int>{1, 0} << full + back << false;
        QTest::newRow("on, 2 counts as off") << QList<int>{1, 2} << full + back << false;
        QTest::newRow("on, on, off") << QList<int>{1, 1, 0} << full + full + back << false;
        QTest::newRow("on, off, off") << QList<int>{1, 0, 0} << full + back << false;
    }

    void pumpSwitch()
    {
        QFETCH(QList<int>, values);
        QFETCH(QList<Sent>, writes);
        QFETCH(bool, on);
        setCounter(4321);
        SprayingConfiguration *s = SprayingConfiguration::instance();
        // Whatever an earlier case left running is ended first.
        s->makeSprayerOnOff(0);
        startRecording();
        for (int value : values)
            s->makeSprayerOnOff(value);
        QCOMPARE(recorded(), writes);
        QCOMPARE(on ? s->readingAtOn() : s->readingAtOff(), 4321.0f);
        QList<int> order;
        for (const SimVehicle::Received &r : m_sim->received())
            if (r.msg.msgid == MAVLINK_MSG_ID_PARAM_SET || r.msg.msgid == MAVLINK_MSG_ID_COMMAND_LONG)
                order << int(r.msg.msgid);
        QCOMPARE(order.first(), int(MAVLINK_MSG_ID_PARAM_SET));
        QCOMPARE(order.last(), int(MAVLINK_MSG_ID_COMMAND_LONG));
        QCOMPARE(order.count(int(MAVLINK_MSG_ID_COMMAND_LONG)), values.size());
        const SimVehicle::Received command = m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG).last();
        QCOMPARE(int(command.msg.sysid), 255);
        QCOMPARE(int(command.msg.compid), 0);
        mavlink_command_long_t c;
        mavlink_msg_command_long_decode(&command.msg, &c);
        QCOMPARE(int(c.command), MAV_CMD_DO_SPRAYER + linktest::wantedOffset());
        QCOMPARE(c.param1, float(values.last()));
        s->makeSprayerOnOff(0);
    }

    // A parameter the vehicle reports as INT16 is written as INT16 whatever
    // type the writer names.
    void typesOnlyFromTheVehicle()
    {
        m_sim->setParameters(vehicleParameters());
        m_sim->setIgnoresUnknownParams(true);
        QSignalSpy done(MySerialPort::getInstance(), &MySerialPort::paramDownloadSuccessfully);
        MavlinkAdapter::getInstance()->refreshParameters();
        QVERIFY(done.wait(kWait));
        SprayingConfiguration *s = SprayingConfiguration::instance();
        startRecording();
        s->setBattCapacityParamValue(12);
        const QList<Sent> sent = recorded();
        // The other cases' vehicle again.
        m_sim->setIgnoresUnknownParams(false);
        m_sim->setParameters(vehicleParameters());
        MavlinkAdapter::getInstance()->refreshParameters();
        QVERIFY(done.wait(kWait));
        QCOMPARE(sent, (QList<Sent>{{"BATT2_CAPACITY", 12000, MAV_PARAM_TYPE_INT16}}));
    }

    // The flow meter's scale: written only when it is sound.
    void calibration_data()
    {
        QTest::addColumn<int>("litres");
        QTest::addColumn<int>("atOn");
        QTest::addColumn<int>("atOff");
        QTest::addColumn<float>("current");
        QTest::addColumn<bool>("written");
        QTest::addColumn<float>("scale");
        QTest::newRow("5 L over 5000 counts") << 5 << 1200 << 6200 << 17.0f << true << 17.0f;
        QTest::newRow("2 L over 1000 counts") << 2 << 0 << 1000 << 10.0f << true << 20.0f;
        QTest::newRow("equal readings") << 5 << 1200 << 1200 << 17.0f << false << 0.0f;
        QTest::newRow("off below on (counter reset)") << 5 << 6200 << 1200 << 17.0f << false << 0.0f;
        QTest::newRow("0 L") << 0 << 1200 << 6200 << 17.0f << false << 0.0f;
        QTest::newRow("current scale 0") << 5 << 1200 << 6200 << 0.0f << false << 0.0f;
    }

    void calibration()
    {
        QFETCH(int, litres);
        QFETCH(int, atOn);
        QFETCH(int, atOff);
        QFETCH(float, current);
        QFETCH(bool, written);
        QFETCH(float, scale);
        SprayingConfiguration *s = SprayingConfiguration::instance();
        s->setNewAmpperVolt(-1);
        ReadDatabase().updateValueInDatabase(QStringLiteral("BATT2_AMP_PERVLT"), current);
        s->setSelectedLitre(litres);
        setCounter(atOn);
        s->makeSprayerOnOff(1);
        setCounter(atOff);
        s->makeSprayerOnOff(0);
        startRecording();
        QCOMPARE(s->calculateAmpPerVolt(), written);
        const QList<Sent> expected = written ? QList<Sent>{{"BATT2_AMP_PERVLT", scale, MAV_PARAM_TYPE_REAL32}}
                                             : QList<Sent>{};
        QCOMPARE(recorded(), expected);
        QCOMPARE(s->getNewAmpperVolt(), written ? scale : -1.0f);
        QCOMPARE(tableValue("BATT2_AMP_PERVLT"), written ? scale : current);
    }

    void sprayerChannel_data()
    {
        QTest::addColumn<QList<int>>("holders");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<Sent>>("writes");
        const int real = MAV_PARAM_TYPE_REAL32;
        // The new channel first; the channels that held the sprayer are
        // cleared once the vehicle confirmed it.
        QTest::newRow("RC7 and RC9: both move to 8") << QList<int>{7, 9} << 7 << 8 << "15"
            << QList<Sent>{{"RC8_OPTION", 15, real}, {"RC7_OPTION", 0, real}, {"RC9_OPTION", 0, real}};
        QTest::newRow("same channel: nothing to change") << QList<int>{7} << 7 << 7 << "15" << QList<Sent>{};
        QTest::newRow("no channel clears only") << QList<int>{7} << 7 << 0 << "0"
            << QList<Sent>{{"RC7_OPTION", 0, real}};
    }

    void sprayerChannel()
    {
        QFETCH(QList<int>, holders);
        QFETCH(int, found);
        QFETCH(int, channel);
        QFETCH(QString, value);
        QFETCH(QList<Sent>, writes);
        ReadDatabase db;
        for (int n = RcOption::kFirstChannel; n <= RcOption::kLastChannel; ++n)
            db.updateValueInDatabase(RcOption::parameterName(n), holders.contains(n) ? 15 : 0);
        SprayingConfiguration *s = SprayingConfiguration::instance();
        QCOMPARE(s->findRCChannelWithValue15(), found);
        startRecording();
        s->setRCOptionValue(channel, value);
        QCOMPARE(recorded(), writes);
    }

    // ESC_CALIBRATION = 3, through the shared write (the tables show it),
    // when the vehicle's own value reads 0 (truncated); a value only the
    // station's tables hold (a write never echoed) decides nothing.
    void escCalibration_data()
    {
        QTest::addColumn<float>("onVehicle");
        QTest::addColumn<float>("inTablesOnly");
        QTest::addColumn<bool>("sends");
        QTest::newRow("0.7 on the vehicle, 3 in the tables") << 0.7f << 3.0f << true;
        QTest::newRow("-0.5 on the vehicle, 1 in the tables") << -0.5f << 1.0f << true;
        QTest::newRow("3 on the vehicle, 0 in the tables") << 3.0f << 0.0f << false;
        QTest::newRow("1 on the vehicle, 0 in the tables") << 1.0f << 0.0f << false;
    }

    void escCalibration()
    {
        QFETCH(float, onVehicle);
        QFETCH(float, inTablesOnly);
        QFETCH(bool, sends);
        const QString name = QStringLiteral("ESC_CALIBRATION");
        m_sim->putParameter(name, onVehicle, MAV_PARAM_TYPE_REAL32);
        QSignalSpy answered(MySerialPort::getInstance(), &MySerialPort::paramUpdated);
        MySerialPort::getInstance()->requestParam(name);
        QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty() && answered.last().at(0).toString() == name, kWait);
        ReadDatabase db;
        db.updateValueInDatabase(name, inTablesOnly);
        startRecording();
        PowerSetup::instance()->calibrateEsc();
        const QList<Sent> sent = recorded();
        QCOMPARE(sent.size(), sends ? 1 : 0);
        if (sends) {
            QCOMPARE(sent.first().value, 3.0f);
            QCOMPARE(tableValue(name), 3.0f);
        }
    }

    // The vehicle's batteries: battery 1's counter moves while the pump runs
    // and stands while it is off.
    void flowCounterFollowsThePump()
    {
        auto *batteries = new SimBatteries(m_sim, 2);
        SprayingConfiguration *s = SprayingConfiguration::instance();
        UIUpdater *ui = UIUpdater::getInstance();
        s->makeSprayerOnOff(1);
        QTRY_VERIFY_WITH_TIMEOUT(batteries->pumpRunning(), kWait);
        batteries->play(20);
        const int start = ui->getConsumedVolume();
        QTRY_VERIFY_WITH_TIMEOUT(ui->getConsumedVolume() >= start + 3 * SimBatteries::kCountsPerTick, kWait);
        s->makeSprayerOnOff(0);
        QTRY_VERIFY_WITH_TIMEOUT(!batteries->pumpRunning(), kWait);
        // Stopped: two more rounds bring the same counter.
        channeltest::settle(m_sim);
        const int stopped = batteries->flowCounter();
        QSignalSpy stored(ui, &UIUpdater::changePulseCount);
        QTRY_VERIFY_WITH_TIMEOUT(stored.count() >= 2, kWait);
        QCOMPARE(ui->getConsumedVolume(), stopped);
        QCOMPARE(batteries->flowCounter(), stopped);
        delete batteries;
    }

    void settingsKeys()
    {
        SettingsHandler::getInstance();
        const QString file = SettingsHandler::settingsFileName();
        const QByteArray saved = readFile(file);
        SprayingConfiguration *s = SprayingConfiguration::instance();
        QFile::remove(file);
        QCOMPARE(s->getRCxOptionIndex(), -1);
        QCOMPARE(s->getRCxOptionTitle(), QString());
        s->storeRCxOption(6);
        QCOMPARE(QJsonDocument::fromJson(readFile(file)),
                 QJsonDocument::fromJson(R"([{"Spraying_RCx_OPTION":"RC6_OPTION"},{"Spraying_ChannIndex":6}])"));
        QCOMPARE(s->getRCxOptionIndex(), 6);
        QCOMPARE(s->getRCxOptionTitle(), QStringLiteral("RC6_OPTION"));
        s->storeRCxOption(9);
        QCOMPARE(QJsonDocument::fromJson(readFile(file)),
                 QJsonDocument::fromJson(R"([{"Spraying_RCx_OPTION":"RC9_OPTION"},{"Spraying_ChannIndex":9}])"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(saved);
    }
};

QTEST_MAIN(TestSprayer)
#include "tst_sprayer.moc"
