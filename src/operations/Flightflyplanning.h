#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <array>
#include <cstdint>

#include "ReadDatabase.h"
#include "VehicleModes.h"

// The vehicle commands of the fly screen: arming, disarming, the forced stop,
// take-off, landing, return, mission continue, the fixed mode changes, the
// mode picked in the fly view's selector, and the mission speed. Each command
// is one COMMAND_LONG or SET_MODE written through the link manager's single
// writer, which numbers it in the one sequence of its sender identity; no
// command waits for an answer (the vehicle's COMMAND_ACK and its next
// HEARTBEAT tell the pages what became of it).
//
// A mode change is never sent as a stand-in: mode 0 is STABILIZE on a copter
// and MANUAL on a plane, and sent where no mode was meant it hands the
// aircraft to manual control nobody chose. With no vehicle type, and for
// selector positions that name no mode of the vehicle, nothing is sent and a
// line is logged instead. GUI thread only.
class Flightflyplanning : public QObject
{
    Q_OBJECT
public:
    // Which mode numbers apply: by the vehicle type text, exactly.
    enum class Family { None, Copter, Plane };

    // One SET_MODE, or none (send false).
    struct ModeChange
    {
        bool send = false;
        uint32_t customMode = 0;
        uint8_t baseMode = 0;
    };

    // Selector positions with an entry in the mode table (0 to 28); any
    // other position names no mode.
    static constexpr int kModeTableRows = 29;

    static Flightflyplanning *instance();
    ~Flightflyplanning() override;

    // The SET_MODE a selector position asks for, given the base mode of the
    // vehicle's last HEARTBEAT.
    static ModeChange modeChangeFor(Family family, int position, uint8_t currentBaseMode);
    static Family familyOf(const QString &vehicleType);
    // The SET_MODE the selector sends for a mode number of the kind's table;
    // none for a number the table lacks or a kind not known.
    static ModeChange selectorChange(VehicleModes::Kind kind, int position,
                                     uint8_t currentBaseMode);

    // In this order in the meta-object; QML relies on no result but those
    // that return one.
    Q_INVOKABLE void sendTakeOff(int altitude);
    Q_INVOKABLE void flightLand();
    Q_INVOKABLE void setFlightArmed();
    Q_INVOKABLE void setFlightDisarmed();
    Q_INVOKABLE void emergencyStop();
    Q_INVOKABLE void setGuidedFlightMode();
    Q_INVOKABLE void setGuidedFlightMode(int baseMode);
    Q_INVOKABLE void setAutoFlightMode(int baseMode);
    Q_INVOKABLE void setLandFlightMode();
    Q_INVOKABLE void setMissionReturnToLaunch();
    Q_INVOKABLE void setMissionToContinueState();
    // The selector's pick: the SET_MODE of the mode table for the position.
    Q_INVOKABLE void changeFlightMode(int position);
    // Announces "<name>flight mode", then gives the name's position in the
    // vehicle type's mode list; -1 (no entry) for a name the list lacks or
    // with no vehicle type.
    Q_INVOKABLE int changeFlightModePopupIndex(QString name);
    // "WPNAV_SPEED" (cm/s on the vehicle) in the chosen speed unit; a plane
    // writes its waypoint radius instead.
    Q_INVOKABLE void setDefaultSpeedToMission(double speed);
    Q_INVOKABLE double getDefaultSpeedToMission();
    // Non-zero: brake (QHOVER on a plane); zero: back to AUTO.
    Q_INVOKABLE void setBrakeFlightMode(int brake);
    // The positions of the vehicle kind's mode list the selector offers:
    // the kind's own modes that can be asked for (INITIALISING names a state
    // no one can choose; it is still the name shown when the vehicle reports
    // it). Empty with no vehicle kind.
    Q_INVOKABLE QVariantList offeredModes();

private:
    explicit Flightflyplanning(QObject *parent = nullptr);

    Family family() const;
    // A fixed mode per family; nothing with no vehicle type.
    void sendFixedMode(const char *what, uint32_t copterMode, uint32_t planeMode, uint8_t baseMode);
    void sendSetMode(uint32_t customMode, uint8_t baseMode, uint8_t componentId,
                     const QString &what = QString());
    void sendCommand(uint16_t wireCommand, const std::array<float, 7> &params,
                     uint8_t confirmation);

    static Flightflyplanning *s_instance;

    ReadDatabase m_parameters; // "WPNAV_SPEED" only
};
