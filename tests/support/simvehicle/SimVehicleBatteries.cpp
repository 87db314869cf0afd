#include "SimVehicleBatteries.h"

#include "SimVehicle.h"

SimBatteries::SimBatteries(SimVehicle *vehicle, int count)
    : QObject(vehicle)
    , m_vehicle(vehicle)
    , m_count(qBound(0, count, kMaxBatteries))
{
    connect(&m_timer, &QTimer::timeout, this, [this] {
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
    sendAll();
    m_timer.start(periodMs);
}

void SimBatteries::sendAll()
{
    for (int id = 0; id < m_count; ++id) {
        m_vehicle->sendSmartBatteryInfo(uint8_t(id), kCells, kSoc, kSoh, 12 + id, 3300);
        const QList<uint16_t> cells {uint16_t(4100 + id), 4110, 4120, 4130};
        m_vehicle->sendBatteryStatus(uint8_t(id), cells, int16_t(550 + 10 * id), int8_t(kSoc), 3150,
                                     id == 1 ? m_counter : 0);
    }
}
