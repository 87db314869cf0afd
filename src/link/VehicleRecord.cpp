/*
 * Turns heartbeats, SYS_STATUS and RC_CHANNELS readings into record rows by comparing each with
 * the state kept from the one before it, and a change of lifetime token resets what is compared.
 */
#include "VehicleRecord.h"

#include "LocalStrings.h"

QStringList VehicleRecord::heartbeat(const State &state)
{
    QStringList rows;
    // With lifetime 3 kept and 4 heard, forget() runs first, so this heartbeat is a first state
    // and makes no row.
    if (m_known && m_lifetime != state.lifetime)
        forget();
    // In doubt it may be another machine: a state proven before stays the
    // one its next proven state is weighed against.
    if (!state.judged && m_known && m_proven)
        return rows;
    // An unproven kept state is compared too, which is the case of a lifetime that began in doubt.
    if (state.judged && m_known) {
        LocalStrings *strings = LocalStrings::getInstance();
        if (state.customMode != m_customMode)
            rows << strings->getLocalTextValue(QStringLiteral("modeChngeTo")) + state.modeName;
        if (state.armed != m_armed)
            rows << strings->getLocalTextValue(state.armed ? QStringLiteral("armClicked")
                                                           : QStringLiteral("disarmClicked"));
    }
    // Only a lifetime's first stored heartbeat is recorded, and only when it is judged.
    if (!m_known && !m_first.known && state.judged)
        m_first = {true, false, state.armed, state.customMode, state.modeName};
    m_known = true;
    m_proven = state.judged;
    m_lifetime = state.lifetime;
    m_armed = state.armed;
    m_customMode = state.customMode;
    return rows;
}

QStringList VehicleRecord::sinceGap(bool armedBefore, uint32_t modeBefore)
{
    QStringList rows;
    // Only forget() clears m_first, so one lifetime weighs a gap once.
    if (!m_first.known || m_first.weighed)
        return rows;
    m_first.weighed = true;
    LocalStrings *strings = LocalStrings::getInstance();
    if (m_first.customMode != modeBefore)
        rows << strings->getLocalTextValue(QStringLiteral("modeChngeTo")) + m_first.modeName;
    if (m_first.armed != armedBefore)
        rows << strings->getLocalTextValue(m_first.armed ? QStringLiteral("armClicked")
                                                         : QStringLiteral("disarmClicked"));
    return rows;
}

QStringList VehicleRecord::battery(const Battery &reading)
{
    if (m_batteryLifetime != reading.lifetime)
        m_batteryLow = false;
    m_batteryLifetime = reading.lifetime;
    // A volts of 0 (none sent) is never low. With lowVolts 10.5, a reading of 10.4 makes a row,
    // 10.3 makes none, 10.6 clears the flag, and 10.4 again makes a row.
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
    // It returns before m_radioLow changes, so a frame without a throttle leaves the failsafe as
    // it was.
    if (reading.throttlePwm < 0)
        return {};
    const bool low = reading.failsafeOn && reading.throttlePwm < reading.throttleLimit;
    const bool starts = low && !m_radioLow;
    m_radioLow = low;
    if (!starts)
        return {};
    return {LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("noRCRecFai"))};
}
