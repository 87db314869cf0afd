#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

#include "ReadDatabase.h"

// The station's one record of what kind of vehicle is connected: the type
// "QuadCopter", "QuadPlane" or "Plane", derived from the firmware the vehicle
// names in its status texts ("ArduPlane", "Tillwin", "ArduCopter"; exact,
// case included)
// and, for the plane firmware, from "Q_ENABLE". It answers which command the
// fly screen sends for take-off and landing, and writes five plane parameters.
// Everything it knows is forgotten when a link opens. GUI thread only.
class VehicleTypeManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentVehicleType READ getVehicleType WRITE setCurrentVehicleType NOTIFY
                   vehicleTypeChanged)
public:
    static VehicleTypeManager *instance();
    ~VehicleTypeManager() override;

    // Writes "Q_ENABLE".
    Q_INVOKABLE void setVTOLEnableParam(int paramValue);
    // Recognises the firmware named in a status text: "ArduPlane" (tested
    // first) gives "QuadPlane", "Tillwin" and then the stock "ArduCopter"
    // "QuadCopter"; other texts change nothing.
    Q_INVOKABLE void setVehicleType(const QString &text);
    // Stores the text as it is and always tells.
    Q_INVOKABLE void setVehicleTypeFromMissionStat(const QString &text);
    // Settles the type from the firmware kind and "Q_ENABLE" (1, after
    // truncation, is "QuadPlane"; anything else or no "Q_ENABLE" "Plane");
    // always tells.
    Q_INVOKABLE void setVehicleType();
    // The waypoint radius in the display distance unit; sent by sendWPRadius.
    Q_INVOKABLE void setWPRadiusParam(double paramValue) { m_wpRadius = paramValue; }
    // Writes "WP_RADIUS" in whole metres when the display unit is feet.
    Q_INVOKABLE void sendWPRadius();
    Q_INVOKABLE double getWPRadius() const { return m_wpRadius; }
    Q_INVOKABLE QString getVehicleType() const { return m_vehicleType; }
    // The command numbers as sent, command offset included: VTOL for the
    // plane firmware, the plain ones for the copter firmwares ("Tillwin",
    // "ArduCopter") and before any firmware is known.
    Q_INVOKABLE uint16_t vehicleTakeOffCommand();
    Q_INVOKABLE uint16_t vehicleLandCommand();
    // Writes "Q_RTL_MODE".
    Q_INVOKABLE void setRTLModeValue(int paramValue);
    // Writes "ARSPD_FBW_MIN" and "ARSPD_FBW_MAX" from the settings; nothing
    // while the settings hold no speeds.
    Q_INVOKABLE void setPlaneSpeed();
    // 0 "QuadCopter", 1 "Plane", 2 "QuadPlane"; other indexes change nothing.
    // Tells nobody.
    Q_INVOKABLE void setVehicleTypeFromUI(int index);

    void setCurrentVehicleType(const QString &type);
    QString firmwareKind() const { return m_firmwareKind; }
    // A new link: no firmware kind, no type, the plain take-off and landing
    // commands; tells once.
    void forgetVehicle();

signals:
    void vehicleTypeChanged();

private:
    explicit VehicleTypeManager(QObject *parent = nullptr);
    void writeParameter(const QString &name, float value);
    // "Tillwin" or "ArduCopter": both fly as "QuadCopter".
    bool isCopterKind() const;
    // By the firmware kind; with none known, the command stored before.
    uint16_t chooseCommand(uint16_t *stored, uint16_t plain, uint16_t vtol) const;

    static VehicleTypeManager *s_instance;

    uint16_t m_takeOffCommand = 0;
    uint16_t m_landCommand = 0;
    ReadDatabase m_parameters;
    QString m_vehicleType;
    QString m_firmwareKind;
    double m_wpRadius = 0;
};
