// The battery monitor set-up (PowerSetup) against the simulated vehicle over
// TCP: the first monitor's list, pin and preset tables both ways, the
// refresh's preset recognition, the nine monitor instances, the surveys and
// resets as the vehicle received them, and the two local stores (the battery
// list and "Battery_Index").

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "ChannelTestSupport.h"
#include "DebugCapture.h"
#include "WriteEffects.h"
#include "ParamSetRecording.h"
#include "PowerSetup.h"
#include "ReadDatabase.h"
#include "SettingsHandler.h"
#include "Wiring.h"

using linktest::readFile;
using paramsets::inTables;
using paramsets::Sent;

namespace {

// The parameter type every expected write in writes_data carries; whole-number values are also
// sent as REAL32.
const int kReal = MAV_PARAM_TYPE_REAL32;

// Which per-instance monitors the vehicle has.
enum class Monitors {
    All,          // every name the cases write: one it never reported would not be sent at all
    FirstAndThird // BATT_MONITOR and BATT3_MONITOR only, so that the surveys meet absent ones
};

// The first monitor's parameters and every per-instance I2C and capacity
// name are on the vehicle, with the monitors asked for.
QList<SimVehicle::Param> vehicleParameters(Monitors monitors)
{
    // The eight first-monitor names below, plus three per-instance names for each battery and the
    // monitors asked for. With all nine batteries and Monitors::All this makes 8 + 27 + 9 = 44
    // parameters, all REAL32 and starting at 0.
    QList<SimVehicle::Param> list;
    for (const char *n : {"BATT_CAPACITY", "BATT_ARM_VOLT", "BATT_AMP_PERVLT", "BATT_VOLT_MULT",
                          "BATT_AMP_OFFSET", "BATT_CURR_PIN", "BATT_VOLT_PIN", "BATT_LOW_TIMER"})
        list.append({QString::fromLatin1(n), 0, MAV_PARAM_TYPE_REAL32});
    for (int b = 0; b < PowerSetup::kBatteries; ++b) {
        for (PowerSetup::Kind k : {PowerSetup::Kind::Capacity, PowerSetup::Kind::I2CAddr, PowerSetup::Kind::I2CBus})
            list.append({PowerSetup::instanceName(k, b), 0, MAV_PARAM_TYPE_REAL32});
        // A battery's monitor name is left out unless every monitor is wanted or the battery is
        // the first or third (b 0 or 2).
        if (monitors == Monitors::All || b == 0 || b == 2)
            list.append({PowerSetup::instanceName(PowerSetup::Kind::Monitor, b), 0, MAV_PARAM_TYPE_REAL32});
    }
    return list;
}

using Call = std::function<void(PowerSetup *)>;

// Write records reduced to name and value, for cases where the type is not compared. The value is
// a float, so equality is exact at float precision.
struct NameValue
{
    QString name;
    float value;
    bool operator==(const NameValue &o) const { return name == o.name && value == o.value; }
};

// Lets QCOMPARE print a NameValue on a mismatch. Nine significant digits are enough to tell any
// two floats apart.
char *toString(const NameValue &s)
{
    return QTest::toString(QStringLiteral("%1=%2").arg(s.name).arg(double(s.value), 0, 'g', 9));
}

// Sets a value in the station's parameter table through ReadDatabase; the refresh and instance
// getters read it back from there.
void setTable(const QString &name, double value)
{
    ReadDatabase().updateValueInDatabase(name, value);
}

// A fresh object: every cache 0, as before the first refresh.
PowerSetup *fresh()
{
    // Deleting the singleton makes instance() build a new one, with the starting caches
    // initialCaches checks (monitor 0, voltage pin 6, current pin 0).
    delete PowerSetup::instance();
    return PowerSetup::instance();
}

} // namespace

// These declarations let QTest::addColumn and QFETCH carry the write lists, the name-value lists
// and the calls in the data tables.
Q_DECLARE_METATYPE(QList<Sent>)
Q_DECLARE_METATYPE(QList<NameValue>)
Q_DECLARE_METATYPE(Call)

class TestPowerSetup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;

    // The vehicle's received PARAM_SETs since the last startRecording, each with name, value and
    // type.
    QList<Sent> recorded() { return paramsets::recorded(m_sim); }
    void startRecording() { paramsets::startRecording(m_sim); }
    QList<NameValue> recordedNameValues()
    {
        QList<NameValue> list;
        // Drops the type from each record, so instance writes are compared by name and value only.
        for (const Sent &s : recorded())
            list.append({s.name, s.value});
        return list;
    }

    // The per-instance monitors: the given values, every other one 0 where
    // the tables hold it and absent where they do not.
    static void setMonitors(const QMap<int, int> &values)
    {
        // The monitor name of each of the nine batteries: 0 for index 0, BATT2_ to BATT9_ for 1 to
        // 8.
        for (int b = 0; b < PowerSetup::kBatteries; ++b) {
            const QString name = PowerSetup::instanceName(PowerSetup::Kind::Monitor, b);
            // With the FirstAndThird vehicle, only BATT_MONITOR and BATT3_MONITOR are in the
            // tables, so only those two are set.
            if (values.contains(b))
                setTable(name, values.value(b));
            else if (inTables(name))
                setTable(name, 0);
        }
    }

    static void clearStore()
    {
        // The same store, with the same organization and application names, that the battery list
        // and saved battery count use (see batteryList).
        QSettings store(QStringLiteral("MyCompany"), QStringLiteral("MyApp"));
        store.clear();
        // Writes the cleared store to disk, so a fresh PowerSetup reads an empty store.
        store.sync();
    }

    // The station on a new vehicle with the monitors asked for.
    bool relink(Monitors monitors)
    {
        // The old link must close before its vehicle is deleted; if it does not close, no new
        // vehicle is made.
        if (!channeltest::closeLink())
            return false;
        delete m_sim;
        m_sim = channeltest::makeVehicle(this, vehicleParameters(monitors));
        return m_sim && channeltest::openAndDownload();
    }

private slots:
    void initTestCase()
    {
        // One vehicle with every monitor is linked for all cases; only surveys swaps it out.
        m_sim = paramsets::linkedVehicle(this, m_dir, vehicleParameters(Monitors::All));
        QVERIFY(m_sim);
    }

    // Every case but the surveys on the vehicle with every monitor, whatever
    // the last case left.
    void init()
    {
        // BATT2_MONITOR is missing only after surveys relinked with the first and third monitors,
        // so this restores the full vehicle and lets the cases run in any order.
        if (!m_sim->hasParameter(PowerSetup::instanceName(PowerSetup::Kind::Monitor, 1)))
            QVERIFY(relink(Monitors::All));
    }

    // ---- the first monitor ----

    void writes_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QList<Sent>>("writes");
        // The first monitor's list index maps to the value sent: 11 → 40, 12 → 41, 5 → 7, 13 → 15.
        // The refresh rows show the way back is not always the same (13 reads as 11).
        QTest::newRow("monitor 11 is CAN-BMS") << Call([](PowerSetup *p) { p->setBatteryMonitor(11); })
                                              << QList<Sent>{{"BATT_MONITOR", 40, kReal}};
        QTest::newRow("monitor 12 is CAN-BMS-NEXUS") << Call([](PowerSetup *p) { p->setBatteryMonitor(12); })
                                                    << QList<Sent>{{"BATT_MONITOR", 41, kReal}};
        // Turning the monitor off leaves only with the operator's yes to the
        // question naming it.
        QTest::newRow("monitor -2 is Disabled, unasked: nothing") << Call([](PowerSetup *p) { p->setBatteryMonitor(-2); })
                                                                 << QList<Sent>{};
        // Consent for BATT_MONITOR set to 0 is given before the call. The same call without it
        // (the row above) sends nothing.
        QTest::newRow("monitor -2 is Disabled") << Call([](PowerSetup *p) {
                                                       WriteEffectsModel::instance()->consent(QStringLiteral("BATT_MONITOR"), 0);
                                                       p->setBatteryMonitor(-2);
                                                   })
                                               << QList<Sent>{{"BATT_MONITOR", 0, kReal}};
        QTest::newRow("monitor 5 is SMBus-Generic") << Call([](PowerSetup *p) { p->setBatteryMonitor(5); })
                                                   << QList<Sent>{{"BATT_MONITOR", 7, kReal}};
        QTest::newRow("monitor 13 counts on") << Call([](PowerSetup *p) { p->setBatteryMonitor(13); })
                                             << QList<Sent>{{"BATT_MONITOR", 15, kReal}};
        QTest::newRow("capacity") << Call([](PowerSetup *p) { p->setBatteryCapacity(5200); })
                                  << QList<Sent>{{"BATT_CAPACITY", 5200, kReal}};
        QTest::newRow("arming voltage") << Call([](PowerSetup *p) { p->sendMinimumArmingVoltage(14.2f); })
                                        << QList<Sent>{{"BATT_ARM_VOLT", 14.2f, kReal}};
        // The current-pin list maps index 0 → -1 and 7 → 1.
        QTest::newRow("current pin 0") << Call([](PowerSetup *p) { p->setCurrentPinInPowerSetup(0); })
                                       << QList<Sent>{{"BATT_CURR_PIN", -1, kReal}};
        QTest::newRow("current pin 7") << Call([](PowerSetup *p) { p->setCurrentPinInPowerSetup(7); })
                                       << QList<Sent>{{"BATT_CURR_PIN", 1, kReal}};
        // Index 8 is past the list, so the cached pin is sent again. That cache is 0 on a fresh
        // object.
        QTest::newRow("current pin 8 before a refresh")
            << Call([](PowerSetup *p) { p->setCurrentPinInPowerSetup(8); }) << QList<Sent>{{"BATT_CURR_PIN", 0, kReal}};
        // Pin 6 sends 101 and sets the cache; the out-of-range -1 then resends that 101.
        QTest::newRow("current pin -1 after pin 6")
            << Call([](PowerSetup *p) { p->setCurrentPinInPowerSetup(6); p->setCurrentPinInPowerSetup(-1); })
            << QList<Sent>{{"BATT_CURR_PIN", 101, kReal}, {"BATT_CURR_PIN", 101, kReal}};
        // The voltage-pin list maps index 6 → 0 and 5 → 100.
        QTest::newRow("voltage pin 6") << Call([](PowerSetup *p) { p->setVoltagePinInPowerSetup(6); })
                                       << QList<Sent>{{"BATT_VOLT_PIN", 0, kReal}};
        QTest::newRow("voltage pin 5") << Call([](PowerSetup *p) { p->setVoltagePinInPowerSetup(5); })
                                       << QList<Sent>{{"BATT_VOLT_PIN", 100, kReal}};
        QTest::newRow("amps offset") << Call([](PowerSetup *p) { p->setAmpsOffsetInPowerSetup(0.33); })
                                     << QList<Sent>{{"BATT_AMP_OFFSET", 0.33f, kReal}};
        QTest::newRow("I2C address and bus")
            << Call([](PowerSetup *p) { p->setBattI2CAdderess(11); p->setBattI2CBus(1); })
            << QList<Sent>{{"BATT_I2C_ADDR", 11, kReal}, {"BATT_I2C_BUS", 1, kReal}};
        QTest::newRow("low timer") << Call([](PowerSetup *p) { p->battLowTimer(10); })
                                   << QList<Sent>{{"BATT_LOW_TIMER", 10, kReal}};
        // Preset 3 writes five parameters in this order: voltage pin, current pin, multiplier,
        // amps per volt, offset.
        QTest::newRow("preset 3") << Call([](PowerSetup *p) { p->setPowerSensor(3); })
                                  << QList<Sent>{{"BATT_VOLT_PIN", 2, kReal},
                                                 {"BATT_CURR_PIN", 3, kReal},
                                                 {"BATT_VOLT_MULT", 11, kReal},
                                                 {"BATT_AMP_PERVLT", 37.8788f, kReal},
                                                 {"BATT_AMP_OFFSET", 0.33f, kReal}};
        // A fractional preset or index 4 writes nothing; the recognition rows show 4 is also what
        // a matching-nothing triple reads as.
        QTest::newRow("preset 1.5 sends nothing") << Call([](PowerSetup *p) { p->setPowerSensor(1.5f); }) << QList<Sent>{};
        QTest::newRow("preset 4 sends nothing") << Call([](PowerSetup *p) { p->setPowerSensor(4); }) << QList<Sent>{};
        // A NaN offset and an infinite arming voltage are both refused without a write.
        QTest::newRow("no number sends nothing")
            << Call([](PowerSetup *p) { p->setAmpsOffsetInPowerSetup(qQNaN()); p->sendMinimumArmingVoltage(qInf()); })
            << QList<Sent>{};
    }

    void writes()
    {
        QFETCH(Call, call);
        QFETCH(QList<Sent>, writes);
        // Each row starts from a fresh object, so caches left by earlier rows (such as the cached
        // current pin) cannot change what is sent.
        PowerSetup *p = fresh();
        startRecording();
        call(p);
        // Compares name, value and type of every PARAM_SET, in order.
        QCOMPARE(recorded(), writes);
        // Each written value must also be in the local parameter table afterwards.
        for (const Sent &s : writes)
            QCOMPARE(paramsets::tableValue(s.name), s.value);
    }

    void monitorCacheAfterWrite()
    {
        PowerSetup *p = fresh();
        // The cache keeps the list index (13), not the 15 sent.
        p->setBatteryMonitor(13);
        QCOMPARE(p->getBatteryMonitorIndexInPowerSetup(), 13);
        // The operator's yes to the question naming the monitor off.
        WriteEffectsModel::instance()->consent(QStringLiteral("BATT_MONITOR"), 0);
        // With consent given, Disabled (-2) leaves the cache at 0, not -2.
        p->setBatteryMonitor(-2);
        QCOMPARE(p->getBatteryMonitorIndexInPowerSetup(), 0);
    }

    void refresh_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("monitor");
        QTest::addColumn<int>("voltagePin");
        QTest::addColumn<int>("currentPin");
        // Reading back: 2 → index 0, 41 → 12, 40 → 11, 13 → 11. A -1 in a column means that getter
        // is not checked for the row.
        QTest::newRow("BATT_MONITOR 2") << "BATT_MONITOR" << 2.0 << 0 << -1 << -1;
        QTest::newRow("BATT_MONITOR 41") << "BATT_MONITOR" << 41.0 << 12 << -1 << -1;
        QTest::newRow("BATT_MONITOR 40") << "BATT_MONITOR" << 40.0 << 11 << -1 << -1;
        QTest::newRow("BATT_MONITOR 13") << "BATT_MONITOR" << 13.0 << 11 << -1 << -1;
        // 7.9 is truncated to 7, which reads as index 5, the inverse of the write 5 → 7.
        QTest::newRow("BATT_MONITOR 7.9 truncated") << "BATT_MONITOR" << 7.9 << 5 << -1 << -1;
        // Voltage pin reads: 0 → 6, 100 → 5, and -1 or 7 → 0.
        QTest::newRow("BATT_VOLT_PIN 0") << "BATT_VOLT_PIN" << 0.0 << -1 << 6 << -1;
        QTest::newRow("BATT_VOLT_PIN -1") << "BATT_VOLT_PIN" << -1.0 << -1 << 0 << -1;
        QTest::newRow("BATT_VOLT_PIN 7") << "BATT_VOLT_PIN" << 7.0 << -1 << 0 << -1;
        QTest::newRow("BATT_VOLT_PIN 100") << "BATT_VOLT_PIN" << 100.0 << -1 << 5 << -1;
        // Current pin reads: 101 → 6, 1 → 7, 2 → 0.
        QTest::newRow("BATT_CURR_PIN 101") << "BATT_CURR_PIN" << 101.0 << -1 << -1 << 6;
        QTest::newRow("BATT_CURR_PIN 1") << "BATT_CURR_PIN" << 1.0 << -1 << -1 << 7;
        QTest::newRow("BATT_CURR_PIN 2") << "BATT_CURR_PIN" << 2.0 << -1 << -1 << 0;
    }

    void refresh()
    {
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(int, monitor);
        QFETCH(int, voltagePin);
        QFETCH(int, currentPin);
        // The value goes into the table before the fresh object's refresh reads it.
        setTable(name, value);
        PowerSetup *p = fresh();
        p->getUpdatedPowerSetupValues();
        if (monitor >= 0)
            QCOMPARE(p->getBatteryMonitorIndexInPowerSetup(), monitor);
        if (voltagePin >= 0)
            QCOMPARE(p->getVoltagePinInPowerSetup(), voltagePin);
        if (currentPin >= 0)
            QCOMPARE(p->getCurrentPinInPowerSetup(), currentPin);
    }

    void initialCaches()
    {
        PowerSetup *p = fresh();
        QCOMPARE(p->getBatteryMonitorIndexInPowerSetup(), 0);
        QCOMPARE(p->getCurrentPinInPowerSetup(), 0);
        QCOMPARE(p->getVoltagePinInPowerSetup(), 6);
        QCOMPARE(p->getBatteryCapacityInPowerSetup(), 0);
        QCOMPARE(p->getPowerSensorInPowerSetup(), 0);
    }

    void presetRecognition_data()
    {
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<double>("ampsPerVolt");
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("preset");
        // The multiplier and amps per volt choose the preset. With 10.1/17 the offset plays no
        // part; preset 3 needs offset 0.33 as well.
        QTest::newRow("10.1/17 offset 0") << 10.1 << 17.0 << 0.0 << 0;
        QTest::newRow("10.1/17 offset 0.33") << 10.1 << 17.0 << 0.33 << 0;
        QTest::newRow("10.1/17 offset 5") << 10.1 << 17.0 << 5.0 << 0;
        QTest::newRow("12.02/39.877") << 12.02 << 39.877 << 0.0 << 1;
        QTest::newRow("12.02/17") << 12.02 << 17.0 << 1.0 << 2;
        QTest::newRow("preset 3") << 11.0 << 37.8788 << 0.33 << 3;
        // Preset 3's pair with offset 0 matches nothing and reads as 4, like the unknown 10.2/17.
        QTest::newRow("preset 3 with offset 0") << 11.0 << 37.8788 << 0.0 << 4;
        QTest::newRow("10.2/17") << 10.2 << 17.0 << 0.0 << 4;
    }

    void presetRecognition()
    {
        QFETCH(double, multiplier);
        QFETCH(double, ampsPerVolt);
        QFETCH(double, offset);
        QFETCH(int, preset);
        setTable(QStringLiteral("BATT_VOLT_MULT"), multiplier);
        setTable(QStringLiteral("BATT_AMP_PERVLT"), ampsPerVolt);
        setTable(QStringLiteral("BATT_AMP_OFFSET"), offset);
        // Pins play no part.
        setTable(QStringLiteral("BATT_VOLT_PIN"), 13);
        PowerSetup *p = fresh();
        p->getUpdatedPowerSetupValues();
        QCOMPARE(p->getPowerSensorInPowerSetup(), preset);
    }

    void presetWrittenIsRecognisedAtTheRefresh()
    {
        PowerSetup *p = fresh();
        p->getUpdatedPowerSetupValues();
        const int before = p->getPowerSensorInPowerSetup();
        startRecording();
        // Setting preset 2 sends its five writes but leaves the preset cache as it was; the
        // multiplier cache changes at once, stored as a float (12.02f).
        p->setPowerSensor(2);
        QCOMPARE(recorded().size(), 5);
        QCOMPARE(p->getPowerSensorInPowerSetup(), before);
        QCOMPARE(p->getVoltageMultiplierInPowerSetup(), double(12.02f));
        // Only the refresh, reading the table the writes filled, recognises preset 2. Preset 2's
        // pins read back as index 1 in both pin lists.
        p->getUpdatedPowerSetupValues();
        QCOMPARE(p->getPowerSensorInPowerSetup(), 2);
        QCOMPARE(p->getCurrentPinInPowerSetup(), 1);
        QCOMPARE(p->getVoltagePinInPowerSetup(), 1);
    }

    // A per-instance read leaves its battery's capacity in the first
    // monitor's getter until the next refresh.
    void capacityCacheShared()
    {
        setTable(QStringLiteral("BATT_CAPACITY"), 5000);
        setTable(QStringLiteral("BATT3_CAPACITY"), 2200);
        PowerSetup *p = fresh();
        p->getUpdatedPowerSetupValues();
        QCOMPARE(p->getBatteryCapacityInPowerSetup(), 5000);
        QCOMPARE(p->getBatteryCapacityInstance(2), 2200);
        // Reading battery 3's capacity (index 2) overwrote the first monitor's cached capacity;
        // the refresh below restores 5000.
        QCOMPARE(p->getBatteryCapacityInPowerSetup(), 2200);
        p->getUpdatedPowerSetupValues();
        QCOMPARE(p->getBatteryCapacityInPowerSetup(), 5000);
        // The smart monitor read moves the monitor cache; the reset survey does not.
        setMonitors({{0, 0}, {2, 7}});
        // BATT3_MONITOR 7 gives 1 from both instance reads, but only
        // getSmartBatteryMonitorInstance moves the monitor cache, to 5, the list index that writes
        // 7.
        QCOMPARE(p->getSmartBatteryMonitorResetInstance(2), 1);
        QCOMPARE(p->getBatteryMonitorIndexInPowerSetup(), 0);
        QCOMPARE(p->getSmartBatteryMonitorInstance(2), 1);
        QCOMPARE(p->getBatteryMonitorIndexInPowerSetup(), 5);
    }

    // ---- the nine instances ----

    void instances_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QList<NameValue>>("writes");
        // Index 0 uses the unnumbered BATT_ names and index 8 uses BATT9_; 9 and -1 are out of
        // range and write nothing.
        QTest::newRow("address 0") << Call([](PowerSetup *p) { p->setBattI2CInstanceAdderess(0, 11); })
                                   << QList<NameValue>{{"BATT_I2C_ADDR", 11}};
        QTest::newRow("address 8") << Call([](PowerSetup *p) { p->setBattI2CInstanceAdderess(8, 12); })
                                   << QList<NameValue>{{"BATT9_I2C_ADDR", 12}};
        QTest::newRow("address 9") << Call([](PowerSetup *p) { p->setBattI2CInstanceAdderess(9, 11); })
                                   << QList<NameValue>{};
        QTest::newRow("bus 0") << Call([](PowerSetup *p) { p->setBattI2CInstanceBus(0, 2); })
                               << QList<NameValue>{{"BATT_I2C_BUS", 2}};
        QTest::newRow("bus 8") << Call([](PowerSetup *p) { p->setBattI2CInstanceBus(8, 1); })
                               << QList<NameValue>{{"BATT9_I2C_BUS", 1}};
        QTest::newRow("bus -1") << Call([](PowerSetup *p) { p->setBattI2CInstanceBus(-1, 1); }) << QList<NameValue>{};
        // The smart monitor choice maps 1 → 7, 3 → 41 and 5 → 0; battery 3 means BATT4_.
        QTest::newRow("smart 3 of battery 3") << Call([](PowerSetup *p) { p->setSmartBatteryMonitorInstance(3, 1); })
                                              << QList<NameValue>{{"BATT4_MONITOR", 7}};
        // Choice 5 turns the monitor off, so it needs the same BATT_MONITOR consent as
        // setBatteryMonitor(-2).
        QTest::newRow("smart 5 is Disabled") << Call([](PowerSetup *p) {
                                                    WriteEffectsModel::instance()->consent(QStringLiteral("BATT_MONITOR"), 0);
                                                    p->setSmartBatteryMonitorInstance(0, 5);
                                                })
                                             << QList<NameValue>{{"BATT_MONITOR", 0}};
        QTest::newRow("smart CAN-BMS-NEXUS of battery 8")
            << Call([](PowerSetup *p) { p->setSmartBatteryMonitorInstance(8, 3); })
            << QList<NameValue>{{"BATT9_MONITOR", 41}};
        QTest::newRow("smart of battery 9") << Call([](PowerSetup *p) { p->setSmartBatteryMonitorInstance(9, 1); })
                                            << QList<NameValue>{};
        // The plain instance setter uses the first monitor's list (11 → 40, 5 → 7).
        QTest::newRow("monitor list 11 of battery 0") << Call([](PowerSetup *p) { p->setBatteryMonitorInstance(0, 11); })
                                                      << QList<NameValue>{{"BATT_MONITOR", 40}};
        QTest::newRow("monitor list 5 of battery 8") << Call([](PowerSetup *p) { p->setBatteryMonitorInstance(8, 5); })
                                                     << QList<NameValue>{{"BATT9_MONITOR", 7}};
        QTest::newRow("monitor of battery 9") << Call([](PowerSetup *p) { p->setBatteryMonitorInstance(9, 5); })
                                              << QList<NameValue>{};
        QTest::newRow("capacity 0") << Call([](PowerSetup *p) { p->setBatteryCapacityInstance(0, 3300); })
                                    << QList<NameValue>{{"BATT_CAPACITY", 3300}};
        QTest::newRow("capacity 8") << Call([](PowerSetup *p) { p->setBatteryCapacityInstance(8, 4400); })
                                    << QList<NameValue>{{"BATT9_CAPACITY", 4400}};
        QTest::newRow("capacity 9") << Call([](PowerSetup *p) { p->setBatteryCapacityInstance(9, 4400); })
                                    << QList<NameValue>{};
        // A reset writes 0 to the battery's I2C address, I2C bus and monitor, in that order;
        // battery 4 means BATT5_.
        QTest::newRow("reset battery 4") << Call([](PowerSetup *p) { p->resetBattery(4); })
                                         << QList<NameValue>{{"BATT5_I2C_ADDR", 0}, {"BATT5_I2C_BUS", 0}, {"BATT5_MONITOR", 0}};
        QTest::newRow("reset battery 9") << Call([](PowerSetup *p) { p->resetBattery(9); }) << QList<NameValue>{};
    }

    void instances()
    {
        QFETCH(Call, call);
        QFETCH(QList<NameValue>, writes);
        // Recording starts before the fresh object is made, so the exact-list comparison also
        // proves that making the object sends nothing.
        startRecording();
        call(fresh());
        QCOMPARE(recordedNameValues(), writes);
        for (const NameValue &w : writes)
            QCOMPARE(paramsets::tableValue(w.name), w.value);
    }

    // Invalid batteries write nothing but leave their value in the shared
    // caches.
    void invalidBatteryStillSetsTheCache()
    {
        PowerSetup *p = fresh();
        // Battery 9 is out of range, so nothing is sent, but choice 2 still sets the monitor cache
        // to 11 (the list index that writes 40).
        p->setSmartBatteryMonitorInstance(9, 2);
        QCOMPARE(p->getBatteryMonitorIndexInPowerSetup(), 11);
        // Likewise, battery -1 writes no capacity but leaves 1234 in the cached capacity.
        p->setBatteryCapacityInstance(-1, 1234);
        QCOMPARE(p->getBatteryCapacityInPowerSetup(), 1234);
    }

    void instanceReads()
    {
        setTable(QStringLiteral("BATT_I2C_ADDR"), 11);
        setTable(QStringLiteral("BATT9_I2C_BUS"), 3);
        setTable(QStringLiteral("BATT9_CAPACITY"), 8000);
        setMonitors({{0, 40}, {8, 41}});
        PowerSetup *p = fresh();
        // Per-instance reads come straight from the table without a refresh: address 11 for
        // battery 0, bus 3 and capacity 8000 for battery 8.
        QCOMPARE(p->getBattI2CInstanceAdderess(0), 11);
        QCOMPARE(p->getBattI2CInstanceBus(8), 3);
        QCOMPARE(p->getBatteryCapacityInstance(8), 8000);
        // Smart reads map 40 → 2 and 41 → 3, the inverse of the smart writes; the plain read maps
        // 41 → 12.
        QCOMPARE(p->getSmartBatteryMonitorInstance(0), 2);
        QCOMPARE(p->getSmartBatteryMonitorInstance(8), 3);
        QCOMPARE(p->getBatteryMonitorInstance(8), 12);
        // Each out-of-range read must warn with its index; ignoreMessage must come before the call
        // that warns. Most such reads return -1, but the reset survey returns 0.
        QTest::ignoreMessage(QtWarningMsg, "Invalid battery index: 9");
        QCOMPARE(p->getSmartBatteryMonitorInstance(9), -1);
        QTest::ignoreMessage(QtWarningMsg, "Invalid battery index: 9");
        QCOMPARE(p->getSmartBatteryMonitorResetInstance(9), 0);
        QTest::ignoreMessage(QtWarningMsg, "Invalid battery index: 9");
        QCOMPARE(p->getBattI2CInstanceAdderess(9), -1);
        QTest::ignoreMessage(QtWarningMsg, "Invalid battery index: -1");
        QCOMPARE(p->getBattI2CInstanceBus(-1), -1);
        QTest::ignoreMessage(QtWarningMsg, "Invalid battery index: 9");
        QCOMPARE(p->getBatteryCapacityInstance(9), -1);
        QCOMPARE(p->getBatteryMonitorInstance(9), -1); // silently
    }

    void names()
    {
        // Battery b's names are BATT_ for b 0 and BATT(b+1)_ otherwise; indexes outside 0 to 8
        // give an empty string.
        QCOMPARE(PowerSetup::instanceName(PowerSetup::Kind::Monitor, 0), QStringLiteral("BATT_MONITOR"));
        QCOMPARE(PowerSetup::instanceName(PowerSetup::Kind::Capacity, 1), QStringLiteral("BATT2_CAPACITY"));
        QCOMPARE(PowerSetup::instanceName(PowerSetup::Kind::I2CAddr, 8), QStringLiteral("BATT9_I2C_ADDR"));
        QCOMPARE(PowerSetup::instanceName(PowerSetup::Kind::I2CBus, 9), QString());
        QCOMPARE(PowerSetup::instanceName(PowerSetup::Kind::I2CBus, -1), QString());
    }

    void surveys()
    {
        // The vehicle now has only BATT_MONITOR and BATT3_MONITOR, so the survey also meets absent
        // monitors.
        QVERIFY(relink(Monitors::FirstAndThird));
        clearStore();
        setMonitors({{0, 7}, {2, 40}});
        PowerSetup *p = fresh();
        // The plain count and id list report only battery 0, while calculateActiveBatteryCount
        // finds both monitors that are set (7 and 40).
        QCOMPARE(p->getActiveBatteryCount(), 1);
        QCOMPARE(p->getActiveBatteryIdList(), QVariantList{0});
        QCOMPARE(p->calculateActiveBatteryCount(), 2);
        // A cleared store alone gives 1 (see batteryList), so this 2 comes from the count just
        // calculated.
        QCOMPARE(p->getSavedBatteryCount(), 2);
        // The last active battery is index 2, the third; with every monitor at 0, it becomes -1
        // and the count 0.
        QCOMPARE(p->getLastActiveBatteryIndex(), 2);
        setMonitors({});
        QCOMPARE(p->getLastActiveBatteryIndex(), -1);
        QCOMPARE(p->calculateActiveBatteryCount(), 0);
    }

    void resetAll()
    {
        clearStore();
        PowerSetup *p = fresh();
        // The saved count is 4, but the reset still covers all nine batteries.
        p->saveBatteryCount(4);
        startRecording();
        p->resetAllBatteries();
        QList<NameValue> expected;
        for (int b = 0; b < PowerSetup::kBatteries; ++b) {
            for (PowerSetup::Kind k : {PowerSetup::Kind::I2CAddr, PowerSetup::Kind::I2CBus, PowerSetup::Kind::Monitor})
                expected.append({PowerSetup::instanceName(k, b), 0});
        }
        // Nine batteries with three writes each: address, bus, monitor, battery by battery.
        QCOMPARE(expected.size(), 27);
        QCOMPARE(recordedNameValues(), expected);
        // After the reset, the saved count is back to 1.
        QCOMPARE(p->getSavedBatteryCount(), 1);
    }

    // ---- the local stores ----

    void batteryList()
    {
        clearStore();
        PowerSetup *p = fresh();
        QCOMPARE(p->getSavedBatteryCount(), 1);
        const QVariantMap empty{{"addr", 0}, {"bus", 0}, {"monitor", 0}, {"modified", false}};
        // An empty store gives a list of one all-zero, unmodified battery.
        QCOMPARE(p->loadBatteryConfig(), QVariantList{empty});

        auto row = [](int addr, int bus, int monitor, bool modified) {
            return QVariantMap{{"addr", addr}, {"bus", bus}, {"monitor", monitor}, {"modified", modified}};
        };
        p->saveBatteryConfig({row(11, 1, 1, true), row(12, 2, 1, false), row(13, 3, 0, true)});
        QVariantList loaded = p->loadBatteryConfig();
        QCOMPARE(loaded.size(), 3);
        QCOMPARE(loaded.at(2).toMap().value("addr").toInt(), 13);
        // Row 0 was saved with modified false and loads as false.
        QCOMPARE(loaded.at(0).toMap().value("modified").toBool(), false);
        // Fewer rows: the later row's keys stay, only "count" rows come back.
        p->saveBatteryConfig({row(21, 0, 1, false)});
        loaded = p->loadBatteryConfig();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.at(0).toMap().value("addr").toInt(), 21);
        QSettings store(QStringLiteral("MyCompany"), QStringLiteral("MyApp"));
        // The count now says one row, while the third row's old keys stay in the store.
        QCOMPARE(store.value(QStringLiteral("BatteryConfig/battery_2_addr")).toInt(), 13);
        // Row 0 was saved with modified false, and no key is stored for it; loading still gives
        // false.
        QVERIFY(!store.contains(QStringLiteral("BatteryConfig/battery_0_modified")));
    }

    // A store cut inside a line, or holding a count no list has, is not
    // taken for the list: the cut one is kept aside as it was, each is said,
    // and the list starts from one battery.
    void batteryListStoreChecked_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<QString>("said");
        QTest::newRow("cut inside the count") << QByteArray("[General]\nbatteryCount=4") << true << "ends inside a line";
        // The explicit size, 28 bytes, keeps the embedded NUL and the bytes after it; the
        // constructor without a size would stop at the NUL.
        QTest::newRow("binary bytes") << QByteArray("[General]\nbatteryCount=4\n\0\x02\n", 28) << true
                                      << "binary bytes";
        // Well-formed stores with an unusable count are reported, quoting the count, but are not
        // kept aside.
        QTest::newRow("count of no list") << QByteArray("[General]\nbatteryCount=99\n") << false << "\"99\"";
        QTest::newRow("count not a number") << QByteArray("[General]\nbatteryCount=four\n") << false
                                            << "\"four\"";
    }

    void batteryListStoreChecked()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, keptAside);
        QFETCH(QString, said);
        clearStore();
        const QString file = QSettings(QStringLiteral("MyCompany"), QStringLiteral("MyApp")).fileName();
        const QString folder = QFileInfo(file).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        // Copies kept aside by earlier rows are removed first, so the count below sees only this
        // row's.
        for (const QString &old : QDir(folder).entryList({QStringLiteral("MyApp.conf.unreadable-*")}))
            QVERIFY(QFile::remove(folder + QLatin1Char('/') + old));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(out.write(bytes), qint64(bytes.size()));
        }
        PowerSetup *p = fresh();
        // The capture starts after the object is made, so the message must come from the
        // getSavedBatteryCount read.
        DebugCapture log;
        QCOMPARE(p->getSavedBatteryCount(), 1);
        QVERIFY2(log.text().contains(said), qPrintable(log.text()));
        const QStringList kept = QDir(folder).entryList({QStringLiteral("MyApp.conf.unreadable-*")});
        QCOMPARE(kept.size(), keptAside ? 1 : 0);
        if (keptAside) {
            QFile copy(folder + QLatin1Char('/') + kept.first());
            QVERIFY(copy.open(QIODevice::ReadOnly));
            // The kept copy must hold the exact bytes written, the NUL included; it is then
            // removed so later rows start clean.
            QCOMPARE(copy.readAll(), bytes);
            QVERIFY(QFile::remove(copy.fileName()));
        }
        clearStore();
    }

    void batteryIndex()
    {
        const QString file = SettingsHandler::settingsFileName();
        const QByteArray original = readFile(file);
        // The general settings file must already exist so it can be moved aside and restored.
        QVERIFY(!original.isEmpty());
        const QString aside = file + QStringLiteral(".test-aside");
        QFile::remove(aside);
        QVERIFY(QFile::rename(file, aside));
        PowerSetup *p = fresh();
        // The guard runs on every exit, including a failed check, putting the real file back and
        // removing the damaged-file copy.
        auto restore = qScopeGuard([&] {
            QFile::remove(file);
            QFile::remove(SettingsHandler::damagedBackupFileName());
            QFile::rename(aside, file);
        });

        // Missing file: 0 with the warning; storing creates it with one object.
        QTest::ignoreMessage(QtWarningMsg, "Failed to open generalSettings.json for reading.");
        // A missing file reads as 0 with a warning; storing creates an array holding one object.
        QCOMPARE(p->getBatteryIndex(), 0);
        p->storeBatteryIndex(3);
        QCOMPARE(QJsonDocument::fromJson(readFile(file)).array(), (QJsonArray{QJsonObject{{"Battery_Index", 3}}}));
        QCOMPARE(p->getBatteryIndex(), 3);

        // An array without the key: appended last, the others kept; then in place.
        const QJsonArray others{QJsonObject{{"a", 1}}, QJsonObject{{"b", "x"}, {"c", 2}}};
        QVERIFY(SettingsHandler::writeSettingsArray(others));
        // An array without the key reads as 0; storing appends a new object after the existing
        // ones.
        QCOMPARE(p->getBatteryIndex(), 0);
        p->storeBatteryIndex(2);
        QJsonArray expected = others;
        expected.append(QJsonObject{{"Battery_Index", 2}});
        QCOMPARE(QJsonDocument::fromJson(readFile(file)).array(), expected);
        QVERIFY(SettingsHandler::writeSettingsArray(QJsonArray{others.at(0), QJsonObject{{"Battery_Index", 1}, {"k", 5}},
                                                               others.at(1)}));
        // When an object already holds the key, storing replaces its value in place; its other
        // keys and the array order are kept.
        p->storeBatteryIndex(7);
        QCOMPARE(QJsonDocument::fromJson(readFile(file)).array(),
                 (QJsonArray{others.at(0), QJsonObject{{"Battery_Index", 7}, {"k", 5}}, others.at(1)}));
        QCOMPARE(p->getBatteryIndex(), 7);

        // No array: left byte for byte, a copy beside it.
        const QByteArray object = "{\"Battery_Index\": 4}\n";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(object);
        }
        QTest::ignoreMessage(QtWarningMsg, "Invalid JSON structure in generalSettings.json.");
        // A file holding an object rather than an array reads as 0 with a warning. Storing then
        // leaves the file byte for byte and writes the same bytes to the damaged-file copy.
        QCOMPARE(p->getBatteryIndex(), 0);
        p->storeBatteryIndex(5);
        QCOMPARE(readFile(file), object);
        QCOMPARE(readFile(SettingsHandler::damagedBackupFileName()), object);
    }
};

// Runs the cases without a GUI application object.
QTEST_GUILESS_MAIN(TestPowerSetup)
#include "tst_powersetup.moc"
