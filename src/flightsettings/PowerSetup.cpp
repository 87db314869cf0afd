/*
 * Backs the power and battery pages. Fixed tables translate page list positions into BATT_*
 * parameter values and back. Parameters are read from the local tables through ReadDatabase and
 * written through ParamWrite, and the last value read or written is kept in members that the
 * getters report, so getUpdatedPowerSetupValues must run before the first-monitor getters show
 * vehicle values. Per-battery calls build BATT_ or BATTn_ names from a 0-based battery number. A
 * battery list and count live in a local settings store, while Battery_Index lives in the JSON
 * settings behind SettingsHandler.
 */
#include "PowerSetup.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <array>
#include <climits>
#include <cmath>
#include <limits>

#include "BatteryMonitorMeanings.h"
#include "MavlinkAdapter.h"
#include "ParamWrite.h"
#include "ReadDatabase.h"
#include "LocalStrings.h"
#include "SettingsHandler.h"
#include "SettingsStoreFile.h"

namespace {

// ESC_CALIBRATION: 0 none, 3 calibrate all ESCs at the next start.
constexpr float kCalibrateAllEscs = 3;

// BATT_MONITOR of each position of the page's monitor list (their texts are
// BatteryMonitorMeanings'): Disabled, Analog Voltage Only, Analog V & I,
// Solo, Bebop, SMBus-Generic, DroneCAN Battery Info, ESC, SumofSelected
// Monitors, Fuel Flow, Fuel Level PWM, CAN-BMS, CAN-BMS-NEXUS.
constexpr std::array<int, 13> kMonitorValues{0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 40, 41};

// Analog sensor pins of the pin lists' positions.
constexpr std::array<int, 8> kCurrentPins{-1, 3, 4, 14, 15, 17, 101, 1};
// Position 0 of both pin lists is -1, and the pin getters fall back to position 0 for a pin that
// neither list holds.
constexpr std::array<int, 7> kVoltagePins{-1, 2, 13, 14, 16, 100, 0};

// The power-sensor modules the station knows, as single-precision
// parameter values so that a vehicle's own copy compares equal. Only the
// last one is told apart by its amps offset.
struct Preset
{
    int voltagePin;
    int currentPin;
    float voltageMultiplier;
    float ampsPerVolt;
    float ampsOffset;
    // When false, the amps offset is written but ignored in matching, so the first three presets
    // match on multiplier and amps per volt alone.
    bool offsetCounts;
};
// The position in this array is the preset number that setPowerSensor takes.
// getUpdatedPowerSetupValues picks the first preset that matches.
constexpr std::array<Preset, 4> kPresets{{
    {2, 3, 10.1f, 17.0f, 0.0f, false},
    {2, 3, 12.02f, 39.877f, 0.0f, false},
    {2, 3, 12.02f, 17.0f, 0.0f, false},
    {2, 3, 11.0f, 37.8788f, 0.33f, true},
}};
// One past the last preset; this sensor value means that no preset matched.
constexpr int kNoPreset = int(kPresets.size());

// BATT_MONITOR of the smart-battery list's monitor choices: Disabled,
// SMBus-Generic, CAN-BMS, CAN-BMS-NEXUS.
constexpr std::array<int, 4> kSmartMonitorValues{0, 7, 40, 41};
// The only monitor value that getActiveBatteryIdList counts as an active battery.
constexpr int kSmbusGeneric = 7;

// Linear search that returns the first position holding value, or fallback when no position does.
template<std::size_t N> int positionOf(const std::array<int, N> &table, int value, int fallback)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i] == value)
            return int(i);
    }
    return fallback;
}

int smartValueOf(int monitor)
{
    // A monitor value outside the four smart choices reads as position 0, Disabled.
    return positionOf(kSmartMonitorValues, monitor, 0);
}

bool validBattery(int battery)
{
    // Every per-battery call checks this before it builds or indexes an instance name.
    return battery >= 0 && battery < PowerSetup::kBatteries;
}

// The station's local store of the battery list (the platform's native
// settings format).
QString batteryStoreFile()
{
    return storefile::userSettingsFile(QStringLiteral("MyCompany"), QStringLiteral("MyApp"));
}

// The store, judged before it is read: one that cannot be used (cut, binary
// bytes, no regular file) is kept aside and said, and the list starts from
// its defaults rather than from what was left of it.
#define BATTERY_STORE(var)                                                                         \
    storefile::keepAsideIfUnusableSettings(batteryStoreFile());                                    \
    QSettings var(batteryStoreFile(), QSettings::IniFormat)

// A stored battery count is a whole number of the batteries there are.
int storedBatteryCount(const QVariant &value)
{
    bool ok = false;
    // Trimming accepts a count stored with spaces, so " 3 " gives 3. "3.5" or "abc" fail toInt and
    // reach the warning.
    const int count = value.toString().trimmed().toInt(&ok);
    if (ok && count >= 1 && count <= PowerSetup::kBatteries)
        return count;
    // The stored text is cut to 40 characters in the warning, so a long damaged value stays one
    // short log line.
    qWarning().noquote() << LocalStrings::getInstance()
                                ->getLocalTextValue(QStringLiteral("batteryListDamaged"))
                                .arg(QFileInfo(batteryStoreFile()).absoluteFilePath(),
                                     QStringLiteral("holds the count \"%1\", not one of 1 to %2")
                                         .arg(value.toString().left(40))
                                         .arg(PowerSetup::kBatteries));
    // One battery is the same default that a missing count gives.
    return 1;
}

const QString kBatteryIndexKey = QStringLiteral("Battery_Index");
const QString kBatteryCountKey = QStringLiteral("batteryCount");

} // namespace

PowerSetup *PowerSetup::s_instance = nullptr;

PowerSetup *PowerSetup::instance()
{
    if (!s_instance)
        s_instance = new PowerSetup();
    return s_instance;
}

PowerSetup::PowerSetup(QObject *parent)
    : QObject(parent)
{
}

PowerSetup::~PowerSetup()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

// ---- tables ----

int PowerSetup::monitorValueOf(int index)
{
    // Zero and negative indexes give Disabled (0). Positions 1 to 12 come from the table, so 6
    // gives 8. Indexes past the table are shifted by 2, so 13 gives 15.
    if (index <= 0)
        return 0;
    if (index < int(kMonitorValues.size()))
        return kMonitorValues[std::size_t(index)];
    return index + 2;
}

int PowerSetup::monitorIndexOf(int value)
{
    // Values of 1 and below read as Disabled. Table values map to their position, so 41 gives 12.
    // Any other value undoes monitorValueOf's shift, so 15 gives 13 and 2 gives 0.
    if (value <= 1)
        return 0;
    return positionOf(kMonitorValues, value, value - 2);
}

QStringList PowerSetup::monitorTexts() const
{
    QStringList texts;
    for (int code : kMonitorValues)
        texts.append(BatteryMonitorMeanings::name(code));
    return texts;
}

QVariantList PowerSetup::monitorCodes() const
{
    QVariantList codes;
    for (int code : kMonitorValues)
        codes.append(code);
    return codes;
}

QString PowerSetup::monitorMeaning(double value) const
{
    return BatteryMonitorMeanings::meaning(value);
}

double PowerSetup::getMonitorCode(int battery)
{
    const QString name = instanceName(Kind::Monitor, battery);
    // An invalid battery gives an empty name and an empty record without any query. An empty
    // paramId, from that or from a parameter the tables lack, returns NaN, so the page can tell
    // "not known" from 0.
    const valueFromDB record = name.isEmpty() ? valueFromDB() : m_readDatabase.readFromDatabaseSt(name);
    return record.paramId.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : double(record.paramValue);
}

QString PowerSetup::instanceName(Kind kind, int battery)
{
    if (!validBattery(battery))
        return QString();
    // Built once, on first use; a function-local static is initialised
    // under the language's own thread-safe guard.
    static const std::array<QStringList, 4> names = [] {
        const char *const kinds[] = {"MONITOR", "CAPACITY", "I2C_ADDR", "I2C_BUS"};
        std::array<QStringList, 4> all;
        for (std::size_t k = 0; k < all.size(); ++k) {
            for (int b = 0; b < kBatteries; ++b) {
                // Battery 0 takes the unnumbered prefix and battery b the number b+1: battery 0
                // gives BATT_MONITOR and battery 2 gives BATT3_MONITOR.
                const QString prefix = b == 0 ? QStringLiteral("BATT_") : QStringLiteral("BATT%1_").arg(b + 1);
                all[k].append(prefix + QLatin1String(kinds[k]));
            }
        }
        return all;
    }();
    // The value of kind indexes the array, so the kinds have to be 0 to 3 in the order of kinds[].
    return names[std::size_t(kind)].at(battery);
}

// ---- reads and writes ----

double PowerSetup::read(const QString &name)
{
    // No presence check is made here, so a missing parameter is not told apart from a stored
    // value, unlike in getMonitorCode.
    return double(m_readDatabase.readFromDatabaseSt(name).paramValue);
}

bool PowerSetup::write(const QString &name, double value)
{
    // The value is rounded through float first, so what is sent is the single-precision value the
    // tables hold.
    return ParamWrite::write(m_readDatabase, name, double(float(value)));
}

template<typename T> void PowerSetup::writeCached(T &cache, const QString &name, T value)
{
    // Checks the value as it would be sent. A double beyond float's range becomes infinity and is
    // refused, as is NaN, and the cache then stays as it was. For an int T the check always
    // passes.
    if (!std::isfinite(double(float(value)))) {
        qWarning() << "Parameter not written, its value is no number:" << name;
        return;
    }
    cache = value;
    write(name, double(cache));
}

// ---- the first monitor ----

void PowerSetup::setBatteryMonitor(int index)
{
    // The member keeps the BATT_MONITOR value, not the page position, and the getter maps it back
    // through monitorIndexOf.
    writeCached(m_battaryMonitor, QStringLiteral("BATT_MONITOR"), monitorValueOf(index));
}

void PowerSetup::setBatteryCapacity(int capacity)
{
    writeCached(m_battaryCapacity, QStringLiteral("BATT_CAPACITY"), capacity);
    qDebug() << "setBatteryCapacity" << capacity;
}

void PowerSetup::sendMinimumArmingVoltage(float volts)
{
    writeCached(m_minArmingVoltage, QStringLiteral("BATT_ARM_VOLT"), double(volts));
}

void PowerSetup::setCurrentPinInPowerSetup(int index)
{
    // An out-of-range index keeps the previous pin and writes that pin again; the voltage pin
    // setter below behaves the same way.
    if (index >= 0 && index < int(kCurrentPins.size()))
        m_currentPin = kCurrentPins[std::size_t(index)];
    write(QStringLiteral("BATT_CURR_PIN"), m_currentPin);
}

void PowerSetup::setVoltagePinInPowerSetup(int index)
{
    if (index >= 0 && index < int(kVoltagePins.size()))
        m_voltagePin = kVoltagePins[std::size_t(index)];
    write(QStringLiteral("BATT_VOLT_PIN"), m_voltagePin);
}

void PowerSetup::setAmpsOffsetInPowerSetup(double value)
{
    writeCached(m_ampsOffset, QStringLiteral("BATT_AMP_OFFSET"), value);
}

void PowerSetup::setVoltageMultiplierInPowerSetup(double value)
{
    writeCached(m_voltageMultiplier, QStringLiteral("BATT_VOLT_MULT"), value);
}

void PowerSetup::setAmpsPerVoltsInPowerSetup(double value)
{
    writeCached(m_ampsPerVolt, QStringLiteral("BATT_AMP_PERVLT"), value);
}

void PowerSetup::setBattI2CAdderess(double address)
{
    write(QStringLiteral("BATT_I2C_ADDR"), address);
}

void PowerSetup::setBattI2CBus(double bus)
{
    write(QStringLiteral("BATT_I2C_BUS"), bus);
}

int PowerSetup::getBatteryMonitorIndexInPowerSetup() const
{
    return monitorIndexOf(m_battaryMonitor);
}

int PowerSetup::getBatteryCapacityInPowerSetup() const
{
    qDebug() << "m_battaryCapacity" << m_battaryCapacity;
    return m_battaryCapacity;
}

int PowerSetup::getCurrentPinInPowerSetup() const
{
    return positionOf(kCurrentPins, m_currentPin, 0);
}

int PowerSetup::getVoltagePinInPowerSetup() const
{
    return positionOf(kVoltagePins, m_voltagePin, 0);
}

void PowerSetup::getUpdatedPowerSetupValues()
{
    // Truncation toward zero turns the table floats back into the whole numbers these members
    // hold.
    m_battaryMonitor = int(std::trunc(read(QStringLiteral("BATT_MONITOR"))));
    m_battaryCapacity = int(std::trunc(read(QStringLiteral("BATT_CAPACITY"))));
    m_minArmingVoltage = read(QStringLiteral("BATT_ARM_VOLT"));
    m_ampsPerVolt = read(QStringLiteral("BATT_AMP_PERVLT"));
    m_voltageMultiplier = read(QStringLiteral("BATT_VOLT_MULT"));
    m_ampsOffset = read(QStringLiteral("BATT_AMP_OFFSET"));
    m_currentPin = int(std::trunc(read(QStringLiteral("BATT_CURR_PIN"))));
    m_voltagePin = int(std::trunc(read(QStringLiteral("BATT_VOLT_PIN"))));

    // The tables hold single-precision values: compare in that precision, or
    // 10.1 would never equal the vehicle's 10.1.
    const float multiplier = float(m_voltageMultiplier);
    const float ampsPerVolt = float(m_ampsPerVolt);
    const float offset = float(m_ampsOffset);
    // Starts as no preset. With multiplier 11.0, 37.8788 A/V and offset 0.33 the vehicle matches
    // preset 3, but with offset 0.2 it stays kNoPreset.
    m_powerSensor = kNoPreset;
    for (std::size_t i = 0; i < kPresets.size(); ++i) {
        const Preset &p = kPresets[i];
        if (multiplier == p.voltageMultiplier && ampsPerVolt == p.ampsPerVolt
            && (!p.offsetCounts || offset == p.ampsOffset)) {
            m_powerSensor = int(i);
            break;
        }
    }
}

void PowerSetup::setPowerSensor(float preset)
{
    for (std::size_t i = 0; i < kPresets.size(); ++i) {
        // Only a whole float from 0 to 3 selects a preset; 1.5 or 4 write nothing.
        if (preset == float(i)) {
            writePreset(int(i));
            return;
        }
    }
}

void PowerSetup::writePreset(int preset)
{
    // preset has to be 0 to 3, and setPowerSensor passes only such values.
    const Preset &p = kPresets[std::size_t(preset)];
    // Every field goes through writeCached, so the pin getters report the preset's pins straight
    // away.
    writeCached(m_voltagePin, QStringLiteral("BATT_VOLT_PIN"), p.voltagePin);
    writeCached(m_currentPin, QStringLiteral("BATT_CURR_PIN"), p.currentPin);
    writeCached(m_voltageMultiplier, QStringLiteral("BATT_VOLT_MULT"), double(p.voltageMultiplier));
    writeCached(m_ampsPerVolt, QStringLiteral("BATT_AMP_PERVLT"), double(p.ampsPerVolt));
    writeCached(m_ampsOffset, QStringLiteral("BATT_AMP_OFFSET"), double(p.ampsOffset));
}

void PowerSetup::calibrateEsc()
{
    // A separate reader is set to reported-only, which leaves m_readDatabase's setting as it is.
    // Any ESC_CALIBRATION that truncates to nonzero stops here, so only 0 is turned into 3, and
    // the write goes through this same reader.
    ReadDatabase tables;
    tables.setReportedOnly(true);
    tables.readFromDatabase(QStringLiteral("ESC_CALIBRATION"));
    if (std::trunc(double(tables.getParamValue())) != 0)
        return;
    ParamWrite::write(tables, QStringLiteral("ESC_CALIBRATION"), kCalibrateAllEscs);
}

void PowerSetup::battLowTimer(float seconds)
{
    write(QStringLiteral("BATT_LOW_TIMER"), double(seconds));
}

// ---- the nine monitor instances ----

void PowerSetup::setBatteryMonitorInstance(int battery, int index)
{
    // The monitor member changes even when the battery is invalid and nothing is written.
    m_battaryMonitor = monitorValueOf(index);
    if (!validBattery(battery))
        return;
    // The name is built per battery, so battery 1 gives BATT2_MONITOR, and page index 5 is written
    // as 7.
    m_batteryInstance = instanceName(Kind::Monitor, battery);
    qDebug() << "Monitor of battery" << battery << m_batteryInstance << m_battaryMonitor;
    write(m_batteryInstance, m_battaryMonitor);
}

void PowerSetup::setBatteryCapacityInstance(int battery, int capacity)
{
    m_battaryCapacity = capacity;
    if (!validBattery(battery))
        return;
    m_batteryCapName = instanceName(Kind::Capacity, battery);
    qDebug() << "Capacity of battery" << battery << m_batteryCapName << capacity;
    write(m_batteryCapName, m_battaryCapacity);
}

int PowerSetup::getBatteryMonitorInstance(int battery)
{
    if (!validBattery(battery))
        return -1;
    const QString name = instanceName(Kind::Monitor, battery);
    const double value = read(name);
    m_battaryMonitor = int(std::trunc(value));
    // The raw value is truncated before mapping, so a table 7.0 becomes page position 5.
    const int index = monitorIndexOf(m_battaryMonitor);
    qDebug() << "Battery index:" << battery << "param:" << name << "raw value:" << value
             << "converted UI value:" << index;
    return index;
}

int PowerSetup::getBatteryCapacityInstance(int battery)
{
    if (!validBattery(battery)) {
        qWarning() << "Invalid battery index:" << battery;
        return -1;
    }
    const QString name = instanceName(Kind::Capacity, battery);
    m_battaryCapacity = int(std::trunc(read(name)));
    qDebug() << "Battery index:" << battery << "param:" << name << "value:" << m_battaryCapacity;
    return m_battaryCapacity;
}

int PowerSetup::getBatteryIndex()
{
    bool ok = false;
    bool exists = false;
    // exists says whether the file could be read, and ok whether it holds a valid JSON array.
    // Either failure returns index 0, the same result as a missing key.
    SettingsHandler::readSettingsArray(&ok, &exists);
    if (!exists) {
        qWarning() << "Failed to open generalSettings.json for reading.";
        return 0;
    }
    if (!ok) {
        qWarning() << "Invalid JSON structure in generalSettings.json.";
        return 0;
    }
    // INT_MIN marks "not found", so a stored INT_MIN also reads as 0.
    const int index = SettingsHandler::keyedInt(kBatteryIndexKey, INT_MIN);
    if (index == INT_MIN) {
        qDebug() << "Battery_Index not found. Using default = 0.";
        return 0;
    }
    qDebug() << "Loaded Battery_Index =" << index;
    return index;
}

void PowerSetup::storeBatteryIndex(int index)
{
    // The shared store rewrites the file atomically and keeps a file that is
    // no JSON array aside instead of replacing its content.
    if (!SettingsHandler::storeKeyedInt(kBatteryIndexKey, index)) {
        bool exists = false;
        // The file is read again only to choose the warning: a present file means its content was
        // refused, and an absent one means the write failed.
        SettingsHandler::readSettingsArray(nullptr, &exists);
        if (exists)
            qWarning() << "Battery_Index not stored: generalSettings.json holds no JSON array and is kept as it is.";
        else
            qWarning() << "Failed to open generalSettings.json for writing.";
        return;
    }
    qDebug() << "Stored Battery_Index =" << index;
}

void PowerSetup::setBattI2CInstanceAdderess(int battery, double address)
{
    if (!validBattery(battery))
        return;
    // Unlike the monitor setters, these members change only for a valid battery.
    m_battI2CAddress = address;
    m_battI2CAddrName = instanceName(Kind::I2CAddr, battery);
    write(m_battI2CAddrName, address);
}

void PowerSetup::setBattI2CInstanceBus(int battery, double bus)
{
    if (!validBattery(battery))
        return;
    m_battI2CBus = bus;
    m_battI2CBusName = instanceName(Kind::I2CBus, battery);
    write(m_battI2CBusName, bus);
}

int PowerSetup::getBattI2CInstanceAdderess(int battery)
{
    if (!validBattery(battery)) {
        qWarning() << "Invalid battery index:" << battery;
        return -1;
    }
    const QString name = instanceName(Kind::I2CAddr, battery);
    // The address is truncated, kept in a double member and returned as int.
    m_battI2CAddress = std::trunc(read(name));
    qDebug() << "Battery Addr index:" << battery << "param:" << name << "value:" << m_battI2CAddress;
    return int(m_battI2CAddress);
}

int PowerSetup::getBattI2CInstanceBus(int battery)
{
    if (!validBattery(battery)) {
        qWarning() << "Invalid battery index:" << battery;
        return -1;
    }
    const QString name = instanceName(Kind::I2CBus, battery);
    m_battI2CBus = std::trunc(read(name));
    qDebug() << "Battery Bus index:" << battery << "param:" << name << "value:" << m_battI2CBus;
    return int(m_battI2CBus);
}

int PowerSetup::getActiveBatteryCount()
{
    // Only SMBus-Generic instances are counted, so CAN-BMS batteries are left out.
    const int count = getActiveBatteryIdList().size();
    qDebug() << "Active batteries (value=7):" << count;
    return count;
}

QVariantList PowerSetup::getActiveBatteryIdList()
{
    QVariantList ids;
    for (int b = 0; b < kBatteries; ++b) {
        // Battery numbers are 0-based, so a vehicle with BATT_MONITOR and BATT3_MONITOR at 7 gives
        // [0, 2].
        if (int(std::trunc(read(instanceName(Kind::Monitor, b)))) == kSmbusGeneric)
            ids.append(b);
    }
    qDebug() << "Active battery ID list:" << ids;
    return ids;
}

void PowerSetup::setSmartBatteryMonitorInstance(int battery, int smartValue)
{
    // An out-of-range smart choice writes Disabled (0) rather than nothing. The member changes
    // even for an invalid battery.
    m_battaryMonitor = smartValue >= 0 && smartValue < int(kSmartMonitorValues.size())
                           ? kSmartMonitorValues[std::size_t(smartValue)]
                           : 0;
    if (!validBattery(battery))
        return;
    m_batteryInstance = instanceName(Kind::Monitor, battery);
    qDebug() << "Setting" << m_batteryInstance << "to monitor value" << m_battaryMonitor;
    write(m_batteryInstance, m_battaryMonitor);
}

int PowerSetup::getSmartBatteryMonitorInstance(int battery)
{
    if (!validBattery(battery)) {
        qWarning() << "Invalid battery index:" << battery;
        return -1;
    }
    m_battaryMonitor = int(std::trunc(read(instanceName(Kind::Monitor, battery))));
    return smartValueOf(m_battaryMonitor);
}

void PowerSetup::saveBatteryConfig(const QVariantList &rows)
{
    // The lambda fills the store that changeSettings opens: first the count, then addr, bus and
    // monitor for each row as battery_0_addr and so on. Rows above a smaller new count stay in the
    // file, but loadBatteryConfig reads only count rows.
    storefile::changeSettings(batteryStoreFile(), [&rows](QSettings &store) {
        store.beginGroup(QStringLiteral("BatteryConfig"));
        store.setValue(QStringLiteral("count"), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap row = rows.at(i).toMap();
            for (const char *key : {"addr", "bus", "monitor"})
                store.setValue(QStringLiteral("battery_%1_%2").arg(i).arg(QLatin1String(key)),
                               row.value(QLatin1String(key)));
        }
        store.endGroup();
    });
}

QVariantList PowerSetup::loadBatteryConfig()
{
    BATTERY_STORE(store);
    store.beginGroup(QStringLiteral("BatteryConfig"));
    const QVariant stored = store.value(QStringLiteral("count"));
    // No stored count gives one row, and a damaged count is logged and also gives one. Each
    // missing key reads as 0, and every row starts unmodified.
    const int count = stored.isValid() ? storedBatteryCount(stored) : 1;
    QVariantList rows;
    for (int i = 0; i < count; ++i) {
        QVariantMap row;
        for (const char *key : {"addr", "bus", "monitor"})
            row.insert(QLatin1String(key), store.value(QStringLiteral("battery_%1_%2").arg(i).arg(QLatin1String(key)), 0));
        row.insert(QStringLiteral("modified"), false);
        rows.append(row);
    }
    store.endGroup();
    return rows;
}

void PowerSetup::saveBatteryCount(int count)
{
    // Stored at the top level, outside the BatteryConfig group, so it is separate from that
    // group's count.
    storefile::changeSettings(batteryStoreFile(),
                              [count](QSettings &store) { store.setValue(kBatteryCountKey, count); });
}

int PowerSetup::getSavedBatteryCount()
{
    BATTERY_STORE(store);
    const QVariant stored = store.value(kBatteryCountKey);
    return stored.isValid() ? storedBatteryCount(stored) : 1;
}

void PowerSetup::resetAllBatteries()
{
    // The count is stored first. Then every instance is written with address 0, bus 0 and monitor
    // Disabled, one write per parameter.
    saveBatteryCount(1);
    for (int b = 0; b < kBatteries; ++b)
        resetBattery(b);
}

void PowerSetup::resetBattery(int battery)
{
    setBattI2CInstanceAdderess(battery, 0);
    setBattI2CInstanceBus(battery, 0);
    // Smart position 0 is monitor value 0, Disabled.
    setSmartBatteryMonitorInstance(battery, 0);
}

int PowerSetup::getSmartBatteryMonitorResetInstance(int battery)
{
    if (!validBattery(battery)) {
        qWarning() << "Invalid battery index:" << battery;
        // An invalid battery returns 0 (Disabled) rather than -1, so the counting loops below
        // treat it as inactive.
        return 0;
    }
    const int value = int(std::trunc(read(instanceName(Kind::Monitor, battery))));
    qDebug() << "Battery" << battery << "Raw Value =" << value;
    return smartValueOf(value);
}

int PowerSetup::calculateActiveBatteryCount()
{
    int count = 0;
    for (int b = 0; b < kBatteries; ++b) {
        // Any smart monitor (SMBus-Generic, CAN-BMS or CAN-BMS-NEXUS) counts here, unlike in
        // getActiveBatteryCount. The result replaces the stored count, even when it is 0.
        if (getSmartBatteryMonitorResetInstance(b) > 0)
            ++count;
    }
    saveBatteryCount(count);
    return count;
}

int PowerSetup::getLastActiveBatteryIndex()
{
    int last = -1;
    for (int b = 0; b < kBatteries; ++b) {
        // Returns the highest 0-based battery that has a smart monitor, or -1 when there is none.
        // Gaps below it are not checked.
        if (getSmartBatteryMonitorResetInstance(b) >= 1)
            last = b;
    }
    return last;
}
