#include "PowerSetup.h"

#include <cmath>

#include "MavlinkAdapter.h"
#include "ParamWrite.h"
#include "ReadDatabase.h"

namespace {
// ESC_CALIBRATION: 0 none, 3 calibrate all ESCs at the next start.
constexpr float kCalibrateAllEscs = 3;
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

void PowerSetup::calibrateEsc()
{
    ReadDatabase tables;
    tables.readFromDatabase(QStringLiteral("ESC_CALIBRATION"));
    if (std::trunc(double(tables.getParamValue())) != 0)
        return;
    MavlinkAdapter::getInstance()->sendMavlinkMessage(QStringLiteral("ESC_CALIBRATION"), kCalibrateAllEscs);
}

void PowerSetup::getUpdatedPowerSetupValues()
{
    auto read = [this](const char *name) {
        return double(m_readDatabase.readFromDatabaseSt(QString::fromLatin1(name)).paramValue);
    };
    m_battaryMonitor = int(std::trunc(read("BATT_MONITOR")));
    m_battaryCapacity = int(std::trunc(read("BATT_CAPACITY")));
    m_minArmingVoltage = read("BATT_ARM_VOLT");
    m_ampsPerVolt = read("BATT_AMP_PERVLT");
    m_voltageMultiplier = read("BATT_VOLT_MULT");
    m_ampsOffset = read("BATT_AMP_OFFSET");
    m_currentPin = int(std::trunc(read("BATT_CURR_PIN")));
    m_voltagePin = int(std::trunc(read("BATT_VOLT_PIN")));
}

void PowerSetup::writeCached(double &cache, const QString &name, double value)
{
    const float sent = float(value);
    if (!std::isfinite(sent))
        return;
    cache = sent;
    ParamWrite::write(m_readDatabase, name, sent);
}

void PowerSetup::setVoltageMultiplierInPowerSetup(double value)
{
    writeCached(m_voltageMultiplier, QStringLiteral("BATT_VOLT_MULT"), value);
}

void PowerSetup::setAmpsPerVoltsInPowerSetup(double value)
{
    writeCached(m_ampsPerVolt, QStringLiteral("BATT_AMP_PERVLT"), value);
}
