/*
 * Turns fly-screen actions into MAVLink COMMAND_LONG and SET_MODE messages and hands them to
 * CommandSender. Fixed mode changes (guided, auto, land, brake) pick a copter or plane mode number
 * by the family worked out from VehicleTypeManager's type text. The selector path instead takes
 * the vehicle kind and the last HEARTBEAT base mode from UIUpdater; selectorChange maps the mode
 * number to a row of kModeTable, whose rule gives the base mode. Commands get their wire number
 * from VehicleTypeManager or LinkConstants, and frames carry the link's system id except for the
 * QuadPlane return. Mission speed reads and writes WPNAV_SPEED through m_parameters, converting
 * between the SettingsHandler speed unit and cm/s.
 */
#include "Flightflyplanning.h"

#include "AudioModule.h"
#include "CommandSender.h"
#include "FramePacker.h"
#include "LinkConstants.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "ParamWrite.h"
#include "SettingsHandler.h"
#include "UIUpdater.h"
#include "VehicleIds.h"
#include "VehicleTypeManager.h"

#include <QDebug>

#include <cmath>

#include <skyhold/mavlink.h>

// Created by the first instance() call; the destructor sets it back to null.
Flightflyplanning *Flightflyplanning::s_instance = nullptr;

namespace {

// MAVLink base-mode bit sets: custom mode enabled, stabilised, manual input
// (0x51), the same plus guided (0x59), and both with the armed bit.
constexpr uint8_t kBase = 0x51;
constexpr uint8_t kBaseGuided = 0x59;
// The armed bit is 0x80: 0x51 | 0x80 = 0xD1 and 0x59 | 0x80 = 0xD9.
constexpr uint8_t kBaseArmed = 0xD1;
constexpr uint8_t kBaseArmedGuided = 0xD9;

// Copter and plane mode numbers of the fixed mode changes.
constexpr uint32_t kCopterAuto = 3, kCopterGuided = 4, kCopterLand = 9, kCopterBrake = 17;
// A plane brakes with QHOVER, lands with QLAND and, as a QuadPlane, returns with QRTL. These are
// the only plane modes the fixed changes use besides AUTO and GUIDED.
constexpr uint32_t kPlaneAuto = 10, kPlaneGuided = 15, kPlaneQHover = 18, kPlaneQLand = 20,
                   kPlaneQRtl = 21;

// The force value of ARM_DISARM's second parameter: disarm even in flight.
constexpr float kForceDisarm = CommandSender::kForceDisarmMagic;
// The pause/continue command carries 100 in its last parameter.
constexpr float kContinueParam7 = 100.0f;

// The QuadPlane return frame goes out under an identity of its own.
constexpr uint8_t kReturnSystemId = 255;
// sendSetMode picks system id 255 whenever it is given this component id, so this value alone
// decides the sender identity.
constexpr uint8_t kReturnComponentId = 1;

// How a row of the mode table chooses its base mode.
enum class Base : uint8_t {
    Fixed,       // the value given
    Current,     // the base mode of the last HEARTBEAT, unchanged
    KeepArmed,   // 0xD9 when the last HEARTBEAT had exactly 0xD9, else the value given
    ArmedLand,   // 0xD1 when the last HEARTBEAT had exactly 0xD9, else the value given
    None         // the position names no mode: nothing is sent
};

// One family's answer for a selector position. base is read only by the Fixed, KeepArmed and
// ArmedLand rules.
struct Entry
{
    uint32_t customMode;
    Base rule;
    uint8_t base;
};

// modeChangeFor takes the copter or plane entry by family; rover and sub never reach the table.
struct Row
{
    Entry copter;
    Entry plane;
};

constexpr Entry fixed(uint32_t mode, uint8_t base) { return {mode, Base::Fixed, base}; }
// Current and None ignore the stored base, so 0 is left there.
constexpr Entry current(uint32_t mode) { return {mode, Base::Current, 0}; }
constexpr Entry none() { return {0, Base::None, 0}; }

// Selector position -> SET_MODE, per family. The positions are the mode
// numbers of the kind's table (VehicleModes); a number the table lacks, the
// plane's INITIALISING and LOITER ALT QLAND (states, not destinations) name
// no mode: the selector does not offer them.
constexpr Row kModeTable[Flightflyplanning::kModeTableRows] = {
    /*  0 */ {fixed(0, kBase), fixed(0, kBase)},
    /*  1 */ {fixed(1, kBase), fixed(1, kBaseGuided)},
    /*  2 */ {fixed(2, kBase), fixed(2, kBase)},
    /*  3 */ {fixed(3, kBaseGuided), fixed(3, kBase)},
    /*  4 */ {fixed(4, kBaseGuided), fixed(4, kBase)},
    /*  5 */ {fixed(5, kBaseGuided), fixed(5, kBase)},
    /*  6 */ {{6, Base::KeepArmed, kBaseGuided}, {6, Base::KeepArmed, kBase}},
    /*  7 */ {fixed(7, kBaseGuided), fixed(7, kBase)},
    /*  8 */ {current(8), fixed(8, kBase)},
    /*  9 */ {{9, Base::ArmedLand, kBase}, none()},
    /* 10 */ {current(10), fixed(10, kBaseGuided)},
    /* 11 */ {fixed(11, kBaseGuided), fixed(11, kBaseGuided)},
    /* 12 */ {none(), fixed(12, kBaseGuided)},
    /* 13 */ {fixed(13, kBase), fixed(13, kBaseGuided)},
    /* 14 */ {current(14), fixed(14, kBaseGuided)},
    /* 15 */ {current(15), fixed(15, kBaseGuided)},
    /* 16 */ {fixed(16, kBaseGuided), none()},
    /* 17 */ {fixed(17, kBaseGuided), fixed(17, kBase)},
    /* 18 */ {fixed(18, kBase), fixed(18, kBase)},
    /* 19 */ {fixed(19, kBaseGuided), fixed(19, kBase)},
    /* 20 */ {fixed(20, kBaseGuided), fixed(20, kBase)},
    /* 21 */ {current(21), fixed(21, kBaseGuided)},
    /* 22 */ {current(22), fixed(22, kBase)},
    /* 23 */ {current(23), current(23)},
    /* 24 */ {fixed(24, kBase), current(24)},
    /* 25 */ {current(25), none()},
    /* 26 */ {current(26), current(26)},
    /* 27 */ {current(27), none()},
    /* 28 */ {current(28), none()},
};

// familyOf and setMissionReturnToLaunch compare the vehicle type against these localised texts, so
// type matching follows the loaded strings.
QString text(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
}

} // namespace

// Later calls return the same pointer until the destructor clears it.
Flightflyplanning *Flightflyplanning::instance()
{
    if (!s_instance)
        s_instance = new Flightflyplanning();
    return s_instance;
}

Flightflyplanning::Flightflyplanning(QObject *parent)
    : QObject(parent)
{
}

Flightflyplanning::~Flightflyplanning()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

// "quadPlane" and "plane" share the plane mode numbers. Any other text gives None, and with None
// no mode is sent.
Flightflyplanning::Family Flightflyplanning::familyOf(const QString &type)
{
    // A missing text must not make the unknown (empty) type match.
    if (type.isEmpty())
        return Family::None;
    if (type == text("quadCopter"))
        return Family::Copter;
    if (type == text("quadPlane") || type == text("plane"))
        return Family::Plane;
    return Family::None;
}

Flightflyplanning::Family Flightflyplanning::family() const
{
    // Reads the vehicle type anew on each call, so a type change applies from the next command on.
    return familyOf(VehicleTypeManager::instance()->getVehicleType());
}

// Example: a copter at position 6 whose last HEARTBEAT had 0xD9 gets custom mode 6 with base 0xD9;
// with 0xD1 it gets the given 0x59. A copter at position 9 gets 0xD1 after 0xD9, and 0x51
// otherwise.
Flightflyplanning::ModeChange Flightflyplanning::modeChangeFor(Family family, int position,
                                                               uint8_t currentBaseMode)
{
    ModeChange change;
    // Rejects out-of-range positions before kModeTable is indexed, returning send false.
    if (family == Family::None || position < 0 || position >= kModeTableRows)
        return change;
    const Row &row = kModeTable[position];
    const Entry &e = family == Family::Copter ? row.copter : row.plane;
    switch (e.rule) {
    case Base::None:
        return change;
    case Base::Fixed:
        change.baseMode = e.base;
        break;
    case Base::Current:
        change.baseMode = currentBaseMode;
        break;
    case Base::KeepArmed:
        change.baseMode = currentBaseMode == kBaseArmedGuided ? kBaseArmedGuided : e.base;
        break;
    case Base::ArmedLand:
        change.baseMode = currentBaseMode == kBaseArmedGuided ? kBaseArmed : e.base;
        break;
    }
    // Reached only after a rule has chosen the base mode; the None rule has already returned with
    // send false.
    change.send = true;
    change.customMode = e.customMode;
    return change;
}

// ------------------------------------------------------------------ frames

void Flightflyplanning::sendSetMode(uint32_t customMode, uint8_t baseMode, uint8_t componentId,
                                    const QString &what)
{
    // The return frame's component id brings system id 255; every other call uses the link's
    // system id.
    const uint8_t systemId = componentId == kReturnComponentId
                                 ? kReturnSystemId
                                 : MySerialPort::getMavlinkSystemIDValue();
    CommandSender::instance()->sendSetMode(customMode, baseMode, systemId, componentId, what);
}

void Flightflyplanning::sendCommand(uint16_t wireCommand, const std::array<float, 7> &params,
                                    uint8_t confirmation)
{
    // Every caller passes all seven parameters; confirmation is 1 for take-off, land, return and
    // continue, and 0 for arm, disarm and the forced stop.
    CommandSender::Command c;
    c.command = wireCommand;
    c.asSent = true;
    c.params = params;
    c.confirmation = confirmation;
    CommandSender::instance()->send(c);
}

void Flightflyplanning::sendFixedMode(const char *what, uint32_t copterMode, uint32_t planeMode,
                                      uint8_t baseMode)
{
    // The component id is the link's own in every family, and only the mode number differs; with
    // no family a line is logged and nothing goes out.
    switch (family()) {
    case Family::Copter:
        sendSetMode(copterMode, baseMode, MySerialPort::getMavlinkComponentID());
        break;
    case Family::Plane:
        sendSetMode(planeMode, baseMode, MySerialPort::getMavlinkComponentID());
        break;
    case Family::None:
        qWarning() << "No" << what << "mode sent: the vehicle type is not known yet";
        break;
    }
}

// ---------------------------------------------------------------- commands

void Flightflyplanning::sendTakeOff(int altitude)
{
    const uint16_t command = VehicleTypeManager::instance()->vehicleTakeOffCommand();
    // A wire command of 0 means the vehicle type has no take-off command, so nothing is sent.
    if (command == 0) {
        qWarning() << "No take-off sent: no take-off command chosen for this vehicle";
        return;
    }
    // The altitude travels in parameter 7 as a float, and the other six parameters are 0.
    sendCommand(command, {0, 0, 0, 0, 0, 0, static_cast<float>(altitude)}, 1);
}

void Flightflyplanning::flightLand()
{
    // The land mode goes out first, so a vehicle with no land command still gets the mode change
    // before the early return.
    setLandFlightMode();
    const uint16_t command = VehicleTypeManager::instance()->vehicleLandCommand();
    if (command == 0) {
        qWarning() << "No land command sent: no land command chosen for this vehicle";
        return;
    }
    // {} zero-initialises all seven parameters.
    sendCommand(command, {}, 1);
}

void Flightflyplanning::setFlightArmed()
{
    // Parameter 1 set to 1 asks to arm.
    sendCommand(LinkConstants::wireCommand(MAV_CMD_COMPONENT_ARM_DISARM), {1, 0, 0, 0, 0, 0, 0},
                0);
}

void Flightflyplanning::setFlightDisarmed()
{
    // All parameters 0: parameter 1 asks to disarm, and parameter 2 carries no force value.
    sendCommand(LinkConstants::wireCommand(MAV_CMD_COMPONENT_ARM_DISARM), {}, 0);
}

void Flightflyplanning::emergencyStop()
{
    // Parameter 2 carries the force value, which lets the disarm happen even in flight.
    sendCommand(LinkConstants::wireCommand(MAV_CMD_COMPONENT_ARM_DISARM),
                {0, kForceDisarm, 0, 0, 0, 0, 0}, 0);
}

void Flightflyplanning::setGuidedFlightMode()
{
    sendFixedMode("guided", kCopterGuided, kPlaneGuided, kBaseArmedGuided);
}

void Flightflyplanning::setGuidedFlightMode(int baseMode)
{
    // Only the low byte of the QML integer is kept; for example 0x1D9 becomes 0xD9.
    sendFixedMode("guided", kCopterGuided, kPlaneGuided, static_cast<uint8_t>(baseMode & 0xFF));
}

void Flightflyplanning::setAutoFlightMode(int baseMode)
{
    sendFixedMode("auto", kCopterAuto, kPlaneAuto, static_cast<uint8_t>(baseMode & 0xFF));
}

void Flightflyplanning::setLandFlightMode()
{
    // Copter LAND 9 or plane QLAND 20, both with the armed base 0xD1.
    sendFixedMode("land", kCopterLand, kPlaneQLand, kBaseArmed);
}

void Flightflyplanning::setBrakeFlightMode(int brake)
{
    // Non-zero gives copter BRAKE 17 or plane QHOVER 18; zero gives AUTO (3 or 10). Both use base
    // 0xD9.
    if (brake != 0)
        sendFixedMode("brake", kCopterBrake, kPlaneQHover, kBaseArmedGuided);
    else
        sendFixedMode("auto", kCopterAuto, kPlaneAuto, kBaseArmedGuided);
}

void Flightflyplanning::setMissionReturnToLaunch()
{
    // The isEmpty check keeps an empty vehicle type from matching a missing text, as in familyOf.
    if (VehicleTypeManager::instance()->getVehicleType() == text("quadPlane")
        && !text("quadPlane").isEmpty()) {
        // QRTL 21 with base 0x59 goes out as SET_MODE from system 255, component 1.
        sendSetMode(kPlaneQRtl, kBaseGuided, kReturnComponentId);
        return;
    }
    // Every other type, plane and unknown included, gets the RTL command instead.
    sendCommand(LinkConstants::wireCommand(MAV_CMD_NAV_RETURN_TO_LAUNCH), {}, 1);
}

void Flightflyplanning::setMissionToContinueState()
{
    // Parameter 1 set to 1 asks the vehicle to continue.
    sendCommand(LinkConstants::wireCommand(MAV_CMD_DO_PAUSE_CONTINUE),
                {1, 0, 0, 0, 0, 0, kContinueParam7}, 1);
}

// ----------------------------------------------------------- mode selector

Flightflyplanning::ModeChange Flightflyplanning::selectorChange(VehicleModes::Kind kind,
                                                                int position,
                                                                uint8_t currentBaseMode)
{
    // A position must name a mode in the kind's table. Copter and plane positions are then checked
    // again by kModeTable, whose None entries can still refuse them.
    if (position < 0 || VehicleModes::name(kind, uint32_t(position)).isEmpty())
        return {};
    switch (kind) {
    case VehicleModes::Kind::Copter:
        return modeChangeFor(Family::Copter, position, currentBaseMode);
    case VehicleModes::Kind::Plane:
        return modeChangeFor(Family::Plane, position, currentBaseMode);
    case VehicleModes::Kind::Rover:
    case VehicleModes::Kind::Sub: {
        // These firmwares take any of their modes with the base mode they
        // report (custom mode enabled); INITIALISING is a state, not a
        // destination.
        if (kind == VehicleModes::Kind::Rover && position == ROVER_MODE_INITIALIZING)
            return {};
        ModeChange change;
        change.send = true;
        change.customMode = uint32_t(position);
        // The base mode reported in the last HEARTBEAT is sent back unchanged.
        change.baseMode = currentBaseMode;
        return change;
    }
    case VehicleModes::Kind::Unknown:
        break;
    }
    return {};
}

void Flightflyplanning::changeFlightMode(int position)
{
    // The selector goes by UIUpdater's vehicle kind, while the fixed changes go by the type text
    // from VehicleTypeManager.
    const VehicleModes::Kind kind = UIUpdater::getInstance()->vehicleKind();
    // Only the low byte of the reported base mode is passed on.
    const auto base = static_cast<uint8_t>(UIUpdater::getInstance()->getBaseModeValue() & 0xFF);
    const ModeChange change = selectorChange(kind, position, base);
    if (!change.send) {
        qWarning() << "No mode change sent for selector position" << position
                   << (kind == VehicleModes::Kind::Unknown ? "(vehicle kind not known yet)"
                                                           : "(no mode of this vehicle there)");
        return;
    }
    // The label is the localised "cmdNameFlightMode" with the list's name put in by QString::arg.
    // When the list has no name at that position, the label stays empty.
    const QString name = UIUpdater::getInstance()->getCustomeModeList().value(position);
    sendSetMode(change.customMode, change.baseMode, MySerialPort::getMavlinkComponentID(),
                name.isEmpty() ? QString()
                               : LocalStrings::getInstance()
                                     ->getLocalTextValue(QStringLiteral("cmdNameFlightMode"))
                                     .arg(name));
}

QVariantList Flightflyplanning::offeredModes()
{
    QVariantList positions;
    const VehicleModes::Kind kind = UIUpdater::getInstance()->vehicleKind();
    const int named = UIUpdater::getInstance()->getCustomeModeList().size();
    // Only positions the current mode list names are tried. The base 0x01 is just a probe, because
    // whether a change is sent never depends on the base mode.
    for (int position = 0; position < named; ++position)
        if (selectorChange(kind, position, 0x01).send)
            positions.append(position);
    return positions;
}

int Flightflyplanning::changeFlightModePopupIndex(QString name)
{
    // The announcement is spoken before the kind check, so it plays even when -1 is returned.
    AudioModule::getInstance()->speak(name + QStringLiteral("flight mode"), true);
    if (UIUpdater::getInstance()->vehicleKind() == VehicleModes::Kind::Unknown)
        return -1;
    // The list of the vehicle's kind, as the selector shows it.
    return UIUpdater::getInstance()->getCustomeModeList().indexOf(name);
}

// ------------------------------------------------------------ mission speed

double Flightflyplanning::getDefaultSpeedToMission()
{
    // The stored value is in cm/s; for example 500 gives 5.0 m/s before the unit conversion.
    const valueFromDB v = m_parameters.readFromDatabaseSt(QStringLiteral("WPNAV_SPEED"));
    const double metresPerSecond = static_cast<double>(v.paramValue) / 100.0;
    SettingsHandler *settings = SettingsHandler::getInstance();
    switch (settings->getSpeedUnit()) {
    case 0: return metresPerSecond;
    case 1: return settings->convertMPSIntoFPS(metresPerSecond);
    case 2: return settings->convertMPSIntoMPH(metresPerSecond);
    case 3: return settings->convertMPSIntoKMPH(metresPerSecond);
    case 4: return settings->convertMPSIntoKnots(metresPerSecond);
    // Any unit index outside 0 to 4 reads as 0.
    default: return 0;
    }
}

void Flightflyplanning::setDefaultSpeedToMission(double speed)
{
    SettingsHandler *settings = SettingsHandler::getInstance();
    const int unit = settings->getSpeedUnit();
    const Family f = family();
    // A plane never writes WPNAV_SPEED: the speed argument is ignored and only the waypoint radius
    // is sent.
    if (f == Family::Plane) {
        VehicleTypeManager::instance()->sendWPRadius();
        return;
    }
    if (f == Family::None) {
        qWarning() << "No mission speed sent: the vehicle type is not known yet";
        return;
    }
    double metresPerSecond = 0;
    switch (unit) {
    case 0: metresPerSecond = speed; break;
    case 1: metresPerSecond = settings->convertFPSIntoMPS(speed); break;
    case 2: metresPerSecond = settings->convertMPHIntoMPS(speed); break;
    case 3: metresPerSecond = settings->convertKMPHIntoMPS(speed); break;
    case 4: metresPerSecond = settings->convertKnotsIntoMPS(speed); break;
    // Any other unit index leaves metresPerSecond at 0.
    default: break;
    }
    // For example, 5 m/s becomes 500 cm/s.
    const double centimetres = metresPerSecond * 100.0;
    // Travels as a float: anything else has no value to send.
    if (!std::isfinite(centimetres) || std::fabs(centimetres) > 3.0e38) {
        qWarning() << "No mission speed sent:" << speed;
        return;
    }
    ParamWrite::write(m_parameters, QStringLiteral("WPNAV_SPEED"), static_cast<float>(centimetres));
}
