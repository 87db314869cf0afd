#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include "ReadDatabase.h"

// The battery monitors' set-up: the first monitor's type, capacity, sensor
// pins, calibration and power-sensor presets, the ESC calibration trigger,
// the nine monitor instances of the smart-battery list and the locally
// saved battery list.
//
// Every write goes through ParamWrite (PARAM_SET, then the tables); a value
// that is no finite number writes nothing and leaves the caches alone.
//
// The caches hold what this class last read from the tables or wrote; the
// vehicle's echoes do not reach them. The monitor and capacity caches are
// shared with the per-instance operations: after reading or writing one
// battery's monitor or capacity, the first monitor's getters report that
// battery's value until the next refresh.
//
// GUI thread only.
class PowerSetup : public QObject
{
    Q_OBJECT
public:
    static PowerSetup *instance();
    ~PowerSetup() override;

    // ---- the first monitor ----

    // Monitor list position → BATT_MONITOR (positions past the list go on
    // counting, position + 2; none below 0).
    Q_INVOKABLE void setBatteryMonitor(int index);
    Q_INVOKABLE void setBatteryCapacity(int capacity);
    Q_INVOKABLE void sendMinimumArmingVoltage(float volts);
    // A position outside the pin list writes the cached pin again.
    Q_INVOKABLE void setCurrentPinInPowerSetup(int index);
    Q_INVOKABLE void setVoltagePinInPowerSetup(int index);
    Q_INVOKABLE void setAmpsOffsetInPowerSetup(double value);
    Q_INVOKABLE void setVoltageMultiplierInPowerSetup(double value);
    Q_INVOKABLE void setAmpsPerVoltsInPowerSetup(double value);
    Q_INVOKABLE void setBattI2CAdderess(double address);
    Q_INVOKABLE void setBattI2CBus(double bus);
    Q_INVOKABLE int getBatteryMonitorIndexInPowerSetup() const;
    Q_INVOKABLE int getBatteryCapacityInPowerSetup() const;
    Q_INVOKABLE double getBatteryMinArmingVoltageInPowerSetup() const { return m_minArmingVoltage; }
    Q_INVOKABLE int getCurrentPinInPowerSetup() const;
    Q_INVOKABLE int getVoltagePinInPowerSetup() const;
    Q_INVOKABLE double getAmpsOffsetInPowerSetup() const { return m_ampsOffset; }
    Q_INVOKABLE double getVoltageMultiplierInPowerSetup() const { return m_voltageMultiplier; }
    Q_INVOKABLE double getAmpsPerVoltsInPowerSetup() const { return m_ampsPerVolt; }
    // Reads the first monitor's values from the tables into the caches
    // (integers truncated) and recognises the power-sensor preset. A
    // parameter the tables lack reads as the accessor's previous lookup.
    Q_INVOKABLE void getUpdatedPowerSetupValues();
    // The preset the last refresh recognised: 0 to 3, 4 for none.
    Q_INVOKABLE int getPowerSensorInPowerSetup() const { return m_powerSensor; }
    // Writes the five values of preset 0, 1, 2 or 3 (compared exactly); any
    // other number writes nothing. The recognised preset changes only at
    // the next refresh.
    Q_INVOKABLE void setPowerSensor(float preset);
    // Asks the autopilot to calibrate the ESCs at its next start: when the
    // vehicle's own ESC_CALIBRATION reads 0 (truncated; also when the vehicle
    // lacks it), ESC_CALIBRATION = 3 through the shared write, so that a
    // page's ParamConfirmation tells whether the vehicle took it. Anything
    // else (the vehicle already holds a request) sends nothing.
    Q_INVOKABLE void calibrateEsc();
    Q_INVOKABLE void battLowTimer(float seconds);

    // ---- the nine monitor instances (battery index 0 to 8) ----
    // An index outside 0 to 8 writes nothing; the getters then answer -1
    // (getSmartBatteryMonitorResetInstance 0).

    Q_INVOKABLE void setBatteryMonitorInstance(int battery, int index);
    Q_INVOKABLE void setBatteryCapacityInstance(int battery, int capacity);
    Q_INVOKABLE int getBatteryMonitorInstance(int battery);
    Q_INVOKABLE int getBatteryCapacityInstance(int battery);
    // "Battery_Index" of the settings file; 0 when missing or unreadable.
    Q_INVOKABLE int getBatteryIndex();
    // Sets "Battery_Index" in place (or appends it). A file that is no JSON
    // array is kept aside and left unchanged.
    Q_INVOKABLE void storeBatteryIndex(int index);
    Q_INVOKABLE void setBattI2CInstanceAdderess(int battery, double address);
    Q_INVOKABLE void setBattI2CInstanceBus(int battery, double bus);
    Q_INVOKABLE int getBattI2CInstanceAdderess(int battery);
    Q_INVOKABLE int getBattI2CInstanceBus(int battery);
    // Monitors of type SMBus-Generic (7) only.
    Q_INVOKABLE int getActiveBatteryCount();
    Q_INVOKABLE QVariantList getActiveBatteryIdList();
    // Smart value: 0 Disabled, 1 SMBus-Generic (7), 2 CAN-BMS (40),
    // 3 CAN-BMS-NEXUS (41); any other value reads and writes as 0.
    Q_INVOKABLE void setSmartBatteryMonitorInstance(int battery, int smartValue);
    Q_INVOKABLE int getSmartBatteryMonitorInstance(int battery);
    // The battery list kept on this computer: rows of "addr", "bus",
    // "monitor" ("modified" is not kept; loaded rows read false).
    Q_INVOKABLE void saveBatteryConfig(const QVariantList &rows);
    Q_INVOKABLE QVariantList loadBatteryConfig();
    Q_INVOKABLE void saveBatteryCount(int count);
    Q_INVOKABLE int getSavedBatteryCount();
    // "batteryCount" 1, then resetBattery for batteries 0 to 8.
    Q_INVOKABLE void resetAllBatteries();
    // I2C address 0, I2C bus 0, monitor Disabled, in this order.
    Q_INVOKABLE void resetBattery(int battery);
    // The smart value without touching the caches.
    Q_INVOKABLE int getSmartBatteryMonitorResetInstance(int battery);
    // Monitors of any smart type (7, 40, 41); the count is saved as
    // "batteryCount".
    Q_INVOKABLE int calculateActiveBatteryCount();
    Q_INVOKABLE int getLastActiveBatteryIndex();

    // The parameter names of a monitor instance: "BATT_<kind>" for battery 0,
    // "BATT<n+1>_<kind>" for battery n; empty outside 0 to 8.
    enum class Kind { Monitor, Capacity, I2CAddr, I2CBus };
    static QString instanceName(Kind kind, int battery);
    static constexpr int kBatteries = 9;

    // The monitor list's texts, position by position, from the station's one
    // table of monitor meanings (BatteryMonitorMeanings), and the value of
    // each position.
    Q_INVOKABLE QStringList monitorTexts() const;
    Q_INVOKABLE QVariantList monitorCodes() const;
    // A monitor value as an unlisted choice says it ("4 (Analog V & I)").
    Q_INVOKABLE QString monitorMeaning(double value) const;
    // The battery's monitor value as the tables hold it; NaN for a name the
    // vehicle lacks or a battery outside 0 to 8.
    Q_INVOKABLE double getMonitorCode(int battery);

    // The monitor list's position of a BATT_MONITOR value and back.
    static int monitorValueOf(int index);
    static int monitorIndexOf(int value);

private:
    explicit PowerSetup(QObject *parent = nullptr);
    static PowerSetup *s_instance;

    double read(const QString &name);
    // Writes the value as a parameter (single precision); false when
    // ParamWrite refused it.
    bool write(const QString &name, double value);
    // Sets the cache and writes it; a value that is no finite number
    // changes neither.
    template<typename T> void writeCached(T &cache, const QString &name, T value);
    void writePreset(int preset);

    ReadDatabase m_readDatabase;
    int m_voltagePin = 0;
    int m_currentPin = 0;
    int m_battaryMonitor = 0;
    double m_minArmingVoltage = 0;
    int m_battaryCapacity = 0;
    double m_ampsOffset = 0;
    double m_voltageMultiplier = 0;
    double m_ampsPerVolt = 0;
    int m_powerSensor = 0;
    double m_battI2CAddress = 0;
    double m_battI2CBus = 0;
    QString m_batteryInstance;
    QString m_batteryCapName;
    QString m_battI2CAddrName;
    QString m_battI2CBusName;
};
