#pragma once

#include <QObject>

#include "ReadDatabase.h"

// The battery monitors' set-up. So far the cached values of the first
// monitor, the voltage and current sensor calibration (BATT_VOLT_MULT,
// BATT_AMP_PERVLT) and the trigger of the ESC calibration.
class PowerSetup : public QObject
{
    Q_OBJECT
public:
    static PowerSetup *instance();
    ~PowerSetup() override;

    // Asks the autopilot to calibrate the ESCs at its next start: when
    // ESC_CALIBRATION reads 0 (truncated; also when the vehicle lacks it),
    // PARAM_SET ESC_CALIBRATION = 3. The tables are left as they are: the
    // vehicle's echo records what it took. Anything else sends nothing.
    Q_INVOKABLE void calibrateEsc();

    // Reads the first monitor's values from the tables into the caches:
    // BATT_MONITOR, BATT_CAPACITY, BATT_CURR_PIN and BATT_VOLT_PIN truncated,
    // BATT_ARM_VOLT, BATT_AMP_PERVLT, BATT_VOLT_MULT, BATT_AMP_OFFSET. A
    // parameter the vehicle lacks reads 0.
    Q_INVOKABLE void getUpdatedPowerSetupValues();
    Q_INVOKABLE double getVoltageMultiplierInPowerSetup() const { return m_voltageMultiplier; }
    Q_INVOKABLE double getAmpsPerVoltsInPowerSetup() const { return m_ampsPerVolt; }
    // The cache, then the one parameter write; a value that is no finite
    // number changes neither.
    Q_INVOKABLE void setVoltageMultiplierInPowerSetup(double value);
    Q_INVOKABLE void setAmpsPerVoltsInPowerSetup(double value);

private:
    explicit PowerSetup(QObject *parent = nullptr);
    static PowerSetup *s_instance;

    // Sets the cache and writes it (as a float, the parameter's width).
    void writeCached(double &cache, const QString &name, double value);

    ReadDatabase m_readDatabase;
    int m_battaryMonitor = 0;
    int m_battaryCapacity = 0;
    double m_minArmingVoltage = 0;
    double m_ampsPerVolt = 0;
    double m_voltageMultiplier = 0;
    double m_ampsOffset = 0;
    int m_currentPin = 0;
    int m_voltagePin = 0;
};
