/*
 * Keeps the one process-wide record of the connected vehicle's firmware kind and type text, and
 * turns them into take-off and landing command numbers and a few parameter writes. The firmware
 * kind is set only by setVehicleType(statusText) and cleared only by forgetVehicle; the
 * no-argument setVehicleType then picks the type for a plane firmware from "Q_ENABLE" in the
 * parameter tables. The command getters recompute from the kind on each call and store the answer,
 * so with no kind known they return what was last stored. Values are checked to fit a float before
 * ParamWrite sends them.
 */
#include "VehicleTypeManager.h"

#include "LinkConstants.h"
#include "LocalStrings.h"
#include "ParamWrite.h"
#include "SettingsHandler.h"

#include <QDebug>

#include <cmath>
#include <limits>

#include <skyhold/mavlink.h>

VehicleTypeManager *VehicleTypeManager::s_instance = nullptr;

namespace {

// Every firmware and type name here goes through this lookup, so all comparisons and stored types
// are the localised strings, not fixed literals.
QString text(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
}

// A parameter travels as a float; anything else has no value to send.
bool fitsFloat(double v)
{
    // NaN and infinities fail isfinite; a finite 1e39 fails the second test, since it is beyond
    // the largest float and would not survive the cast.
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

} // namespace

VehicleTypeManager *VehicleTypeManager::instance()
{
    if (!s_instance)
        s_instance = new VehicleTypeManager();
    return s_instance;
}

VehicleTypeManager::VehicleTypeManager(QObject *parent) : QObject(parent)
{
    // Until a firmware is named, the commands every autopilot knows.
    m_takeOffCommand = LinkConstants::wireCommand(MAV_CMD_NAV_TAKEOFF);
    m_landCommand = LinkConstants::wireCommand(MAV_CMD_NAV_LAND);
}

VehicleTypeManager::~VehicleTypeManager()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

// Emits only on a real change, so writing back the current value through the property sends no
// notification.
void VehicleTypeManager::setCurrentVehicleType(const QString &type)
{
    if (type == m_vehicleType)
        return;
    m_vehicleType = type;
    emit vehicleTypeChanged();
}

// The tests run in order, so a text naming both the plane and a copter firmware counts as the
// plane. An empty localised name is skipped because every text contains the empty string.
void VehicleTypeManager::setVehicleType(const QString &statusText)
{
    const QString arduPlane = text("arduPlane");
    const QString tillwin = text("tillwin");
    const QString arduCopter = text("arduCopter");
    if (!arduPlane.isEmpty() && statusText.contains(arduPlane, Qt::CaseSensitive)) {
        m_firmwareKind = arduPlane;
        // Every plane firmware counts as VTOL until "Q_ENABLE" is in.
        m_vehicleType = text("quadPlane");
    } else if (!tillwin.isEmpty() && statusText.contains(tillwin, Qt::CaseSensitive)) {
        m_firmwareKind = tillwin;
        m_vehicleType = text("quadCopter");
    } else if (!arduCopter.isEmpty() && statusText.contains(arduCopter, Qt::CaseSensitive)) {
        // The stock copter firmware flies as the maker's does.
        m_firmwareKind = arduCopter;
        m_vehicleType = text("quadCopter");
    } else {
        // No firmware named: kind and type stay as they were and nothing is emitted.
        return;
    }
    emit vehicleTypeChanged();
}

void VehicleTypeManager::setVehicleTypeFromMissionStat(const QString &type)
{
    m_vehicleType = type;
    emit vehicleTypeChanged();
}

void VehicleTypeManager::setVehicleType()
{
    if (m_firmwareKind == text("arduPlane")) {
        // No "Q_ENABLE" in the tables reads as 0: a plane.
        const valueFromDB qEnable = m_parameters.readFromDatabaseSt(QStringLiteral("Q_ENABLE"));
        // Truncated toward zero, as the autopilot takes it (1.7 is 1).
        const bool vtol = std::trunc(qEnable.paramValue) == 1.0f;
        m_vehicleType = vtol ? text("quadPlane") : text("plane");
    } else if (isCopterKind()) {
        m_vehicleType = text("quadCopter");
    }
    emit vehicleTypeChanged();
}

// The firmware kind and the stored commands are untouched.
void VehicleTypeManager::setVehicleTypeFromUI(int index)
{
    switch (index) {
    case 0: m_vehicleType = text("quadCopter"); break;
    case 1: m_vehicleType = text("plane"); break;
    case 2: m_vehicleType = text("quadPlane"); break;
    default: break;
    }
}

void VehicleTypeManager::forgetVehicle()
{
    m_firmwareKind.clear();
    m_vehicleType.clear();
    // Needed because chooseCommand returns the stored value while no kind is known; otherwise a
    // former plane's VTOL command would carry over to the next vehicle.
    m_takeOffCommand = LinkConstants::wireCommand(MAV_CMD_NAV_TAKEOFF);
    m_landCommand = LinkConstants::wireCommand(MAV_CMD_NAV_LAND);
    emit vehicleTypeChanged();
}

bool VehicleTypeManager::isCopterKind() const
{
    // Without the emptiness test, an empty kind would equal an empty localised copter name and
    // count as a copter.
    return !m_firmwareKind.isEmpty()
        && (m_firmwareKind == text("tillwin") || m_firmwareKind == text("arduCopter"));
}

// A const method that still updates the member through the pointer. For example, once the plane is
// named, take-off stores and returns the VTOL take-off; after the kind is cleared elsewhere, that
// stored number keeps coming back.
uint16_t VehicleTypeManager::chooseCommand(uint16_t *stored, uint16_t plain, uint16_t vtol) const
{
    if (isCopterKind())
        *stored = LinkConstants::wireCommand(plain);
    else if (m_firmwareKind == text("arduPlane"))
        *stored = LinkConstants::wireCommand(vtol);
    return *stored;
}

uint16_t VehicleTypeManager::vehicleTakeOffCommand()
{
    return chooseCommand(&m_takeOffCommand, MAV_CMD_NAV_TAKEOFF, MAV_CMD_NAV_VTOL_TAKEOFF);
}

uint16_t VehicleTypeManager::vehicleLandCommand()
{
    return chooseCommand(&m_landCommand, MAV_CMD_NAV_LAND, MAV_CMD_NAV_VTOL_LAND);
}

void VehicleTypeManager::writeParameter(const QString &name, float value)
{
    ParamWrite::write(m_parameters, name, value);
}

void VehicleTypeManager::setVTOLEnableParam(int paramValue)
{
    writeParameter(QStringLiteral("Q_ENABLE"), static_cast<float>(paramValue));
}

void VehicleTypeManager::setRTLModeValue(int paramValue)
{
    writeParameter(QStringLiteral("Q_RTL_MODE"), static_cast<float>(paramValue));
}

void VehicleTypeManager::sendWPRadius()
{
    const SettingsHandler *settings = SettingsHandler::getInstance();
    // In metres nothing is rounded (2.5 stays 2.5); in feet the converted value is truncated, so a
    // conversion giving 10.06 sends 10.
    double radius = m_wpRadius;
    if (settings->getUnitDistance() == QLatin1String("fts"))
        radius = std::trunc(settings->convertFeetsIntoMeters(radius));
    // The check runs after conversion, on the value that would actually be sent.
    if (!fitsFloat(radius)) {
        qWarning() << "Waypoint radius not sent:" << radius;
        return;
    }
    writeParameter(QStringLiteral("WP_RADIUS"), static_cast<float>(radius));
}

void VehicleTypeManager::setPlaneSpeed()
{
    const SettingsHandler *settings = SettingsHandler::getInstance();
    const double minSpeed = settings->getPlaneFlightMinSpeed();
    const double maxSpeed = settings->getPlaneFlightMaxSpeed();
    // A speed that was never set must not reach the autopilot as a number.
    if (!fitsFloat(minSpeed) || !fitsFloat(maxSpeed)) {
        qWarning() << "Plane speeds not sent: the settings hold no numbers under"
                   << SettingsHandler::planeFlightMinSpeedKey() << "and"
                   << SettingsHandler::planeFlightMaxSpeedKey();
        return;
    }
    writeParameter(QStringLiteral("ARSPD_FBW_MIN"), static_cast<float>(minSpeed));
    writeParameter(QStringLiteral("ARSPD_FBW_MAX"), static_cast<float>(maxSpeed));
}
