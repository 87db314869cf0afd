/*
 * Simulates a set of smart batteries that also carry a sprayer's flow count. The constructor wires
 * two handlers: a timer tick that advances the counter while the pump is on and then sends one
 * round, and a listener on the vehicle's incoming messages that switches the pump from sprayer
 * commands. play sends one round at once and then starts the timer; stop only halts the timer.
 * declareMonitors is static and touches only the vehicle's parameter table.
 */
#include "SimVehicleBatteries.h"

#include "SimVehicle.h"

SimBatteries::SimBatteries(SimVehicle *vehicle, int count)
    : QObject(vehicle)
    , m_vehicle(vehicle)
    , m_count(qBound(0, count, kMaxBatteries))
{
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The counter moves before the send, so the round sent on a tick already carries the new
        // count.
        if (m_pumpOn)
            m_counter += kCountsPerTick;
        sendAll();
    });
    connect(vehicle, &SimVehicle::messageReceived, this, [this](mavlink_message_t msg) {
        if (msg.msgid != MAVLINK_MSG_ID_COMMAND_LONG)
            return;
        mavlink_command_long_t c;
        mavlink_msg_command_long_decode(&msg, &c);
        // The command arrives shifted by the station's command offset.
        if (c.command == static_cast<uint16_t>(MAV_CMD_DO_SPRAYER + m_vehicle->commandOffset()))
            m_pumpOn = c.param1 == 1.0f;
    });
}

void SimBatteries::play(int periodMs)
{
    // Sending at once means the first round does not wait a full period.
    sendAll();
    m_timer.start(periodMs);
}

void SimBatteries::sendAll()
{
    for (int id = 0; id < m_count; ++id) {
        m_vehicle->sendSmartBatteryInfo(uint8_t(id), kCells, kSoc, kSoh, 12 + id, 3300);
        // Only the first cell depends on the id: battery 2 reports 4102, 4110, 4120, 4130.
        const QList<uint16_t> cells {uint16_t(4100 + id), 4110, 4120, 4130};
        m_vehicle->sendBatteryStatus(uint8_t(id), cells, int16_t(550 + 10 * id), int8_t(kSoc), 3150,
                                     id == 1 ? m_counter : 0);
    }
}

void SimBatteries::declareMonitors(SimVehicle *vehicle, int count)
{
    // Monitor 1 is left alone, and a count of 1 or less changes nothing.
    for (int n = 2; n <= count; ++n) {
        const QString prefix = QStringLiteral("BATT%1_").arg(n);
        const QList<QPair<QString, float>> wanted = {
            {prefix + QStringLiteral("MONITOR"), 4}, {prefix + QStringLiteral("AMP_PERVLT"), 17},
            {prefix + QStringLiteral("VOLT_MULT"), 10.1f}, {prefix + QStringLiteral("CAPACITY"), 3300}};
        for (const auto &w : wanted) {
            // A monitor that is off is switched on; a scale the vehicle has stays.
            const bool put = w.first.endsWith(QLatin1String("MONITOR"))
                                 ? vehicle->parameterValue(w.first, 0) == 0
                                 : !vehicle->hasParameter(w.first);
            // For example, a BATT3_MONITOR that reads 0 or is missing becomes 4, while an existing
            // BATT3_VOLT_MULT keeps its value.
            if (put)
                vehicle->putParameter(w.first, w.second, MAV_PARAM_TYPE_REAL32);
        }
    }
}
