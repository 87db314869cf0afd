#include "VehicleRecord.h"

#include "LocalStrings.h"

QStringList VehicleRecord::heartbeat(const State &state)
{
    QStringList rows;
    if (m_known && m_lifetime != state.lifetime)
        forget();
    // In doubt it may be another machine: a state proven before stays the
    // one its next proven state is weighed against.
    if (!state.judged && m_known && m_proven)
        return rows;
    if (state.judged && m_known) {
        LocalStrings *strings = LocalStrings::getInstance();
        if (state.customMode != m_customMode)
            rows << strings->getLocalTextValue(QStringLiteral("modeChngeTo")) + state.modeName;
        if (state.armed != m_armed)
            rows << strings->getLocalTextValue(state.armed ? QStringLiteral("armClicked")
                                                           : QStringLiteral("disarmClicked"));
    }
    m_known = true;
    m_proven = state.judged;
    m_lifetime = state.lifetime;
    m_armed = state.armed;
    m_customMode = state.customMode;
    return rows;
}

QStringList VehicleRecord::battery(const Battery &reading)
{
    if (m_batteryLifetime != reading.lifetime)
        m_batteryLow = false;
    m_batteryLifetime = reading.lifetime;
    const bool low = reading.lowActionOn && reading.volts > 0 && reading.volts < reading.lowVolts;
    const bool starts = low && !m_batteryLow;
    m_batteryLow = low;
    if (!starts)
        return {};
    return {LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("batteryFailsafeRow"))};
}

QStringList VehicleRecord::radio(const Radio &reading)
{
    if (m_radioLifetime != reading.lifetime)
        m_radioLow = false;
    m_radioLifetime = reading.lifetime;
    if (reading.throttlePwm < 0)
        return {};
    const bool low = reading.failsafeOn && reading.throttlePwm < reading.throttleLimit;
    const bool starts = low && !m_radioLow;
    m_radioLow = low;
    if (!starts)
        return {};
    return {LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("noRCRecFai"))};
}
