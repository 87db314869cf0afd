#pragma once

#include <atomic>
#include <cstdint>

#include <skyhold/mavlink.h>

// Who on the link speaks for what. The station listens only to the vehicle's
// system. Within it, only the autopilot may tell the station about the
// autopilot itself: its parameters (values, count, index), its heartbeat
// (connection and arming state), its onboard log list and log data, and the
// results of the commands the station sends, every one of which goes to the
// autopilot. A gimbal, a camera or a
// companion computer shares the system id but answers with tables, states and
// results of its own; taken as the autopilot's they would restart a parameter
// download, add bogus parameters or arm the station's view of the vehicle.
// The vehicle's figures (its power, position, attitude, radio, vibration,
// home) are the autopilot's too: a companion computer's own SYS_STATUS or
// GPS would make the cards flip between two machines. What a component
// measures of its own (a smart battery, a distance sensor, a camera, a
// mount, its texts) stays its word.
namespace VehicleIds {

// The system id every link starts with (stock autopilots' default).
constexpr uint8_t kSystem = 1;
constexpr uint8_t kAutopilot = MAV_COMP_ID_AUTOPILOT1;

// The system id of the vehicle served now: kSystem, until the vehicle, told
// by this station to answer under another id, is heard there and proven
// the same (MySerialPort follows it); back to kSystem when the link ends.
// Set on the link's thread only; workers that pack frames read it.
inline std::atomic<uint8_t> &servedSystem()
{
    static std::atomic<uint8_t> id {kSystem};
    return id;
}
inline uint8_t system() { return servedSystem().load(std::memory_order_relaxed); }

inline bool isFromVehicle(const mavlink_message_t &msg)
{
    return msg.sysid == system();
}

// Messages whose content is the autopilot's own.
inline bool isAboutAutopilot(uint32_t msgId)
{
    switch (msgId) {
    case MAVLINK_MSG_ID_HEARTBEAT:
    case MAVLINK_MSG_ID_PARAM_VALUE:
    case MAVLINK_MSG_ID_COMMAND_ACK:
    // The onboard log list and its data are the autopilot's storage.
    case MAVLINK_MSG_ID_LOG_ENTRY:
    case MAVLINK_MSG_ID_LOG_DATA:
    // The vehicle's figures and its clock.
    case MAVLINK_MSG_ID_SYS_STATUS:
    case MAVLINK_MSG_ID_EXTENDED_SYS_STATE:
    case MAVLINK_MSG_ID_SYSTEM_TIME:
    case MAVLINK_MSG_ID_GPS_RAW_INT:
    case MAVLINK_MSG_ID_GPS2_RAW:
    case MAVLINK_MSG_ID_GLOBAL_POSITION_INT:
    case MAVLINK_MSG_ID_ATTITUDE:
    case MAVLINK_MSG_ID_VFR_HUD:
    case MAVLINK_MSG_ID_RAW_IMU:
    case MAVLINK_MSG_ID_SCALED_IMU:
    case MAVLINK_MSG_ID_SCALED_IMU2:
    case MAVLINK_MSG_ID_SCALED_IMU3:
    case MAVLINK_MSG_ID_RC_CHANNELS:
    case MAVLINK_MSG_ID_SERVO_OUTPUT_RAW:
    case MAVLINK_MSG_ID_VIBRATION:
    case MAVLINK_MSG_ID_HOME_POSITION:
    case MAVLINK_MSG_ID_MAG_CAL_PROGRESS:
    case MAVLINK_MSG_ID_MISSION_REQUEST:
    case MAVLINK_MSG_ID_MISSION_REQUEST_INT:
    case MAVLINK_MSG_ID_FENCE_FETCH_POINT:
        return true;
    default:
        return false;
    }
}

// Whether the receive dispatcher may hand the message to its handler: any
// component of the vehicle for its own telemetry, only the autopilot for
// what concerns the autopilot.
inline bool isTakenFrom(const mavlink_message_t &msg)
{
    return isFromVehicle(msg) && (!isAboutAutopilot(msg.msgid) || msg.compid == kAutopilot);
}

// Whether a COMMAND_ACK answers this station: addressed to its system and
// one of the components it sends from (190, and 1 for the return command the
// fly view sends under a plane's identity), or to 0, the broadcast the
// protocol allows and what a MAVLink 1 frame (or a MAVLink 2 frame with its
// zero extension bytes cut) carries. An ACK to another station on the same
// link answers that station's command, not ours.
inline bool isAckForStation(const mavlink_command_ack_t &ack, uint8_t stationSystem,
                            uint8_t stationComponent)
{
    const bool system = ack.target_system == 0 || ack.target_system == stationSystem;
    const bool component = ack.target_component == 0 || ack.target_component == stationComponent
                           || ack.target_component == MAV_COMP_ID_AUTOPILOT1;
    return system && component;
}

} // namespace VehicleIds
