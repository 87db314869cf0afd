/*
 * Turns each safety-page call into a write of one named autopilot parameter through ParamWrite on
 * m_params, and reads current table values there when a write depends on them. A second table
 * accessor, m_reported, is set to reported-only at construction and feeds
 * getUpdatedSafetyController, which copies the vehicle's own failsafe values into the fields the
 * inline getters return. Integer parameters pass through truncated, so a non-finite or
 * out-of-int-range value becomes 0. Finding and reassigning the proximity-avoidance radio channel
 * is left to RcOption.
 */
#include "SafetyController.h"

#include <cmath>
#include <limits>

#include "ParamWrite.h"
#include "RcOption.h"

namespace {

// Toward zero; a value beyond an int (or no number) has no defined
// conversion, and no failsafe code or PWM is one.
int truncated(float value)
{
    // The float-to-double step is exact, so the truncation and the range test are exact too: 3.9
    // gives 3, -2.7 gives -2, and NaN or 3e9 gives 0.
    const double d = std::trunc(double(value));
    if (!std::isfinite(d) || d < double(std::numeric_limits<int>::min())
        || d > double(std::numeric_limits<int>::max()))
        return 0;
    return int(d);
}

} // namespace

SafetyController::SafetyController(QObject *parent) : QObject(parent)
{
    // This is set once here, before any read, so every value getUpdatedSafetyController copies is
    // one the vehicle reported rather than a pending write.
    m_reported.setReportedOnly(true);
}

SafetyController::~SafetyController() = default;

void SafetyController::write(const char *name, float value)
{
    ParamWrite::write(m_params, QString::fromLatin1(name), value);
}

float SafetyController::lookup(const char *name)
{
    return m_params.readFromDatabaseSt(QString::fromLatin1(name)).paramValue;
}

void SafetyController::getUpdatedSafetyController()
{
    const auto reported = [this](const char *name) {
        return m_reported.readFromDatabaseSt(QString::fromLatin1(name)).paramValue;
    };
    // The actions and the throttle failsafe settings are whole codes, so they are truncated, while
    // the two voltages below keep their fractions.
    m_lowAction = truncated(reported("BATT_FS_LOW_ACT"));
    m_criticalAction = truncated(reported("BATT_FS_CRT_ACT"));
    m_lowVoltage = reported("BATT_LOW_VOLT");
    m_criticalVoltage = reported("BATT_CRT_VOLT");
    m_rcFailsafeEnable = truncated(reported("FS_THR_ENABLE"));
    m_rcFailsafeThrottle = truncated(reported("FS_THR_VALUE"));
    m_gcsFailsafe = truncated(reported("FS_GCS_ENABLE"));
}

void SafetyController::battery1FailSafeTriggers(int lowAction, int criticalAction, float lowVoltage,
                                                float criticalVoltage, float lowCapacity,
                                                float criticalCapacity)
{
    // Only the actions are optional, and the capacities are always included: lowAction -1 with
    // criticalAction 2 sends five values, all in one writeAll batch.
    QVector<ParamWrite::Value> values;
    if (lowAction >= 0)
        values.append({QStringLiteral("BATT_FS_LOW_ACT"), double(lowAction)});
    if (criticalAction >= 0)
        values.append({QStringLiteral("BATT_FS_CRT_ACT"), double(criticalAction)});
    values.append({QStringLiteral("BATT_LOW_VOLT"), double(lowVoltage)});
    values.append({QStringLiteral("BATT_CRT_VOLT"), double(criticalVoltage)});
    values.append({QStringLiteral("BATT_LOW_MAH"), double(lowCapacity)});
    values.append({QStringLiteral("BATT_CRT_MAH"), double(criticalCapacity)});
    ParamWrite::writeAll(m_params, values);
}

void SafetyController::generalFailsafeTrigger(int action)
{
    write("FS_GCS_ENABLE", float(action));
}

void SafetyController::setFailsafeOptions(bool continueAutoOnRc, bool continueAutoOnGcs,
                                          bool continueGuidedOnRc, bool continueLanding,
                                          bool pilotControlOnGcs, bool releaseGripper)
{
    const bool bits[] = {continueAutoOnRc, continueAutoOnGcs, continueGuidedOnRc,
                         continueLanding, pilotControlOnGcs, releaseGripper};
    // Bits this call does not set (options no page shows) stay the vehicle's.
    int options = truncated(lookup("FS_OPTIONS")) & ~0x3F;
    // Argument i sets bit 1 << i. For example, FS_OPTIONS 71 (0x47) keeps only 0x40, and with
    // continueAutoOnRc and continueLanding set it becomes 0x49, or 73.
    for (int i = 0; i < 6; ++i)
        if (bits[i])
            options |= 1 << i;
    write("FS_OPTIONS", float(options));
}

void SafetyController::batteryVoltOffset(float value) { write("BATT_VLT_OFFSET", value); }
void SafetyController::batteryAmpOffset(float value) { write("BATT_AMP_OFFSET", value); }

void SafetyController::geoFence(float action, float radius, float altitude)
{
    Q_UNUSED(radius)
    Q_UNUSED(altitude)
    write("FENCE_ACTION", action);
}

void SafetyController::setFenceAlt(float value) { write("FENCE_ALT_MAX", value); }
void SafetyController::setFenceRadi(float value) { write("FENCE_RADIUS", value); }
void SafetyController::returnCurrentAltitude() { write("RTL_ALT", 0.0f); }
void SafetyController::returnSpecificAltitude(float value) { write("RTL_ALT", value); }
void SafetyController::loiterHomeAbove(float value) { write("RTL_LOIT_TIME", value); }
void SafetyController::finalLoiterAltitude(float value) { write("RTL_ALT_FINAL", value); }
void SafetyController::landWithDescend(float value) { write("LAND_SPEED", value); }
void SafetyController::loiterSpeed(float value) { write("LOIT_SPEED", value); }
void SafetyController::setBRDSafetyState(int value) { write("BRD_SAFETY_DEFLT", float(value)); }

int SafetyController::getBRDSafetyState()
{
    // This reads the table value through m_params, not the reported copy, and a non-finite value
    // gives 0.
    return truncated(lookup("BRD_SAFETY_DEFLT"));
}

void SafetyController::setBRDSafetyOption(int value) { write("BRD_SAFETYOPTION", float(value)); }

int SafetyController::findRCChannelWithValue40()
{
    return RcOption::findChannel(m_params, kProximityAvoidanceFunction);
}

void SafetyController::setProximityAvoidanceEnable(int channel, const QString &value)
{
    bool ok = false;
    // Text that does not parse, such as an empty field, moves the function with value 0.
    const float number = value.trimmed().toFloat(&ok);
    RcOption::move(m_params, kProximityAvoidanceFunction, channel, ok ? number : 0.0f);
}
