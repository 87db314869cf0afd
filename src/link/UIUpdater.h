#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "VehicleModes.h"

// Latest telemetry of the connected vehicle, as pages and controllers read it.
// The receive dispatcher decodes each message and calls one setter here.
class UIUpdater : public QObject
{
    Q_OBJECT

    Q_PROPERTY(double currMissionAltitude READ currMissionAltitude WRITE set_currMissionAltitude NOTIFY currMissionAltitudeChanged)
    Q_PROPERTY(float vibe_x READ vibe_x WRITE set_vibe_x NOTIFY vibeXYZChanged)
    Q_PROPERTY(float vibe_y READ vibe_y WRITE set_vibe_y NOTIFY vibeXYZChanged)
    Q_PROPERTY(float vibe_z READ vibe_z WRITE set_vibe_z NOTIFY vibeXYZChanged)
    Q_PROPERTY(float accele_x READ accele_x WRITE set_accele_x NOTIFY sensorRawIMUChanged)
    Q_PROPERTY(float accele_y READ accele_y WRITE set_accele_y NOTIFY sensorRawIMUChanged)
    Q_PROPERTY(float accele_z READ accele_z WRITE set_accele_z NOTIFY sensorRawIMUChanged)
    // The vehicle has sent its system status (battery) and GPS position on
    // this link: until then the figures are no word of the vehicle's and a
    // page shows none.
    Q_PROPERTY(bool systemStatusHeard READ systemStatusHeard NOTIFY systemStatusDataChanged)
    // BATTERY_STATUS came from this vehicle: its current is the vehicle's.
    Q_PROPERTY(bool batteryStatusHeard READ batteryStatusHeard NOTIFY batteryDataChanged)
    Q_PROPERTY(bool gpsHeard READ gpsHeard NOTIFY gpsDataChanged)
    Q_PROPERTY(float lat READ lat WRITE set_lat NOTIFY gpsDataChanged)
    Q_PROPERTY(float lon READ lon WRITE set_lon NOTIFY gpsDataChanged)
    Q_PROPERTY(float alt READ alt WRITE set_alt NOTIFY gpsDataChanged)
    Q_PROPERTY(int velocity READ velocity WRITE set_velocity NOTIFY gpsDataChanged)
    Q_PROPERTY(int satelliteVisible READ satelliteVisible WRITE set_satelliteVisible NOTIFY gpsDataChanged)
    Q_PROPERTY(float gpsVDOP READ gpsVDOP WRITE set_gpsVDOP NOTIFY gpsDataChanged)
    Q_PROPERTY(float gpsHDOP READ gpsHDOP WRITE set_gpsHDOP NOTIFY gpsDataChanged)
    Q_PROPERTY(float rollValue READ rollValue WRITE set_rollValue NOTIFY attitudeDataChanged)
    Q_PROPERTY(float pitchValue READ pitchValue WRITE set_pitchValue NOTIFY attitudeDataChanged)
    Q_PROPERTY(float yawValue READ yawValue WRITE set_yawValue NOTIFY attitudeDataChanged)
    Q_PROPERTY(float rollSpeedValue READ rollSpeedValue WRITE set_rollSpeedValue NOTIFY attitudeDataChanged)
    Q_PROPERTY(float pitchSpeedValue READ pitchSpeedValue WRITE set_pitchSpeedValue NOTIFY attitudeDataChanged)
    Q_PROPERTY(float yawSpeedValue READ yawSpeedValue WRITE set_yawSpeedValue NOTIFY attitudeDataChanged)
    Q_PROPERTY(float rollAngleValue READ rollAngleValue WRITE set_rollAngleValue NOTIFY attitudeDataChanged)
    Q_PROPERTY(float pitchAngleValue READ pitchAngleValue WRITE set_pitchAngleValue NOTIFY attitudeDataChanged)
    Q_PROPERTY(float yawAngleValue READ yawAngleValue WRITE set_yawAngleValue NOTIFY attitudeDataChanged)
    Q_PROPERTY(float vfrAirSpeed READ vfrAirSpeed WRITE set_vfrAirSpeed NOTIFY vfrDataChanged)
    Q_PROPERTY(float vfrGroundSpeed READ vfrGroundSpeed WRITE set_vfrGroundSpeed NOTIFY vfrDataChanged)
    Q_PROPERTY(float vfrAltitude READ vfrAltitude WRITE set_vfrAltitude NOTIFY vfrDataChanged)
    Q_PROPERTY(float vfrClimb READ vfrClimb WRITE set_vfrClimb NOTIFY vfrDataChanged)
    Q_PROPERTY(int vfrThrottle READ vfrThrottle WRITE set_vfrThrottle NOTIFY vfrDataChanged)
    Q_PROPERTY(int vfrHeading READ vfrHeading WRITE set_vfrHeading NOTIFY vfrDataChanged)
    Q_PROPERTY(int batteryTemperature READ batteryTemperature WRITE set_batteryTemperature NOTIFY batteryDataChanged)
    Q_PROPERTY(double batteryVoltage READ batteryVoltage WRITE set_batteryVoltage NOTIFY batteryDataChanged)
    Q_PROPERTY(double batteryCurrent READ batteryCurrent WRITE set_batteryCurrent NOTIFY batteryDataChanged)
    Q_PROPERTY(int batteryPercentage READ batteryPercentage WRITE set_batteryPercentage NOTIFY batteryDataChanged)
    Q_PROPERTY(int timeRemaining READ timeRemaining WRITE set_timeRemaining NOTIFY batteryDataChanged)
    Q_PROPERTY(int load READ load WRITE set_load NOTIFY systemStatusDataChanged)
    Q_PROPERTY(int OBCSP READ OBCSP WRITE set_OBCSP NOTIFY systemStatusDataChanged)
    Q_PROPERTY(int OBCSE READ OBCSE WRITE set_OBCSE NOTIFY systemStatusDataChanged)
    Q_PROPERTY(int OBCSH READ OBCSH WRITE set_OBCSH NOTIFY systemStatusDataChanged)
    Q_PROPERTY(double sysBatteryVoltage READ sysBatteryVoltage WRITE set_sysBatteryVoltage NOTIFY systemStatusDataChanged)
    Q_PROPERTY(int sysBatteryRemaining READ sysBatteryRemaining WRITE set_sysBatteryRemaining NOTIFY systemStatusDataChanged)
    Q_PROPERTY(QString vehicleArmingStatus READ vehicleArmingStatus WRITE set_vehicleArmingStatus NOTIFY armingStatusChanged)
    // The heartbeat's mode by name, from the table of the vehicle's kind; a
    // number the table lacks reads "Mode N", never the mode shown before. A
    // PX4 vehicle's comes from its main and sub mode, and one PX4 does not
    // define reads "not available"; empty before a heartbeat and after the
    // link.
    Q_PROPERTY(QString knownMode READ knownMode WRITE set_knownMode NOTIFY lastKnownModeChanged)
    // The vehicle's kind as a word ("copter", "plane", "rover", "sub"; ""
    // while unknown or for PX4): pages choose its parameters by it.
    Q_PROPERTY(QString vehicleKindWord READ vehicleKindWord NOTIFY modeListChanged)
    // Words for a vehicle whose kind nothing names (a heartbeat type the
    // station knows no modes of, no firmware banner, not PX4): its modes
    // and its frame cannot be named. Empty otherwise and with no vehicle.
    Q_PROPERTY(QString kindUnknownWords READ kindUnknownWords NOTIFY kindUnknownWordsChanged)
    // Words for a mode change the vehicle accepted but its heartbeats do not
    // show; empty once they show another mode, and when the link ends.
    Q_PROPERTY(QString modeNotShown READ modeNotShown NOTIFY modeNotShownChanged)
    // The same for the other commands whose effect the vehicle reports
    // (arming, take-off, landing, return), one line each; a line goes when
    // the vehicle shows its effect after all, all when the link ends.
    Q_PROPERTY(QString commandNotShown READ commandNotShown NOTIFY commandNotShownChanged)

public:
#define SK_UI_ACCESS(type, name, member, signal)                                                   \
    type name() const { return static_cast<type>(member); }                                       \
    void set_##name(type v)                                                                        \
    {                                                                                              \
        if (static_cast<type>(member) == v)                                                        \
            return;                                                                                \
        member = v;                                                                                \
        emit signal();                                                                             \
    }
    SK_UI_ACCESS(double, currMissionAltitude, m_currMissionAltitude, currMissionAltitudeChanged)
    SK_UI_ACCESS(float, vibe_x, m_vibeX, vibeXYZChanged)
    SK_UI_ACCESS(float, vibe_y, m_vibeY, vibeXYZChanged)
    SK_UI_ACCESS(float, vibe_z, m_vibeZ, vibeXYZChanged)
    SK_UI_ACCESS(float, accele_x, m_accX, sensorRawIMUChanged)
    SK_UI_ACCESS(float, accele_y, m_accY, sensorRawIMUChanged)
    SK_UI_ACCESS(float, accele_z, m_accZ, sensorRawIMUChanged)
    SK_UI_ACCESS(float, lat, m_lat, gpsDataChanged)
    SK_UI_ACCESS(float, lon, m_lon, gpsDataChanged)
    SK_UI_ACCESS(float, alt, m_alt, gpsDataChanged)
    SK_UI_ACCESS(int, velocity, m_velocity, gpsDataChanged)
    SK_UI_ACCESS(int, satelliteVisible, m_satellites, gpsDataChanged)
    SK_UI_ACCESS(float, gpsVDOP, m_vdop, gpsDataChanged)
    SK_UI_ACCESS(float, gpsHDOP, m_hdop, gpsDataChanged)
    SK_UI_ACCESS(float, rollValue, m_roll, attitudeDataChanged)
    SK_UI_ACCESS(float, pitchValue, m_pitch, attitudeDataChanged)
    SK_UI_ACCESS(float, yawValue, m_yaw, attitudeDataChanged)
    SK_UI_ACCESS(float, rollSpeedValue, m_rollSpeed, attitudeDataChanged)
    SK_UI_ACCESS(float, pitchSpeedValue, m_pitchSpeed, attitudeDataChanged)
    SK_UI_ACCESS(float, yawSpeedValue, m_yawSpeed, attitudeDataChanged)
    SK_UI_ACCESS(float, rollAngleValue, m_rollAngle, attitudeDataChanged)
    SK_UI_ACCESS(float, pitchAngleValue, m_pitchAngle, attitudeDataChanged)
    SK_UI_ACCESS(float, yawAngleValue, m_yawAngle, attitudeDataChanged)
    SK_UI_ACCESS(float, vfrAirSpeed, m_airSpeed, vfrDataChanged)
    SK_UI_ACCESS(float, vfrGroundSpeed, m_groundSpeed, vfrDataChanged)
    SK_UI_ACCESS(float, vfrAltitude, m_vfrAlt, vfrDataChanged)
    SK_UI_ACCESS(float, vfrClimb, m_climb, vfrDataChanged)
    SK_UI_ACCESS(int, vfrThrottle, m_throttle, vfrDataChanged)
    SK_UI_ACCESS(int, vfrHeading, m_heading, vfrDataChanged)
    SK_UI_ACCESS(int, batteryTemperature, m_battTemp, batteryDataChanged)
    SK_UI_ACCESS(double, batteryVoltage, m_battVoltage, batteryDataChanged)
    SK_UI_ACCESS(double, batteryCurrent, m_battCurrent, batteryDataChanged)
    SK_UI_ACCESS(int, batteryPercentage, m_battPercent, batteryDataChanged)
    SK_UI_ACCESS(int, timeRemaining, m_timeRemaining, batteryDataChanged)
    SK_UI_ACCESS(int, load, m_load, systemStatusDataChanged)
    SK_UI_ACCESS(int, OBCSP, m_obcsp, systemStatusDataChanged)
    SK_UI_ACCESS(int, OBCSE, m_obcse, systemStatusDataChanged)
    SK_UI_ACCESS(int, OBCSH, m_obcsh, systemStatusDataChanged)
    SK_UI_ACCESS(double, sysBatteryVoltage, m_sysBattVoltage, systemStatusDataChanged)
    SK_UI_ACCESS(int, sysBatteryRemaining, m_sysBattRemaining, systemStatusDataChanged)
    SK_UI_ACCESS(QString, vehicleArmingStatus, m_armingStatus, armingStatusChanged)
    SK_UI_ACCESS(QString, knownMode, m_knownMode, lastKnownModeChanged)
#undef SK_UI_ACCESS

public:
    static UIUpdater *getInstance();
    ~UIUpdater() override;

    // Setters of the receive dispatcher.
    void setHeartbeatData(int type, int autopilot, int baseMode, int customMode, int systemStatus,
                          int mavlinkVersion);
    void setSystemStatusData(int load, int present, int enabled, int health, double voltage,
                             int remaining);
    void setGPSRawData(double latitude, double longitude, double altitude, int vel, int satellites,
                       int epv, double eph);
    void setRawIMUData(float xacc, float yacc, float zacc);
    void setAttitudeData(float roll, float pitch, float yaw, float rollspeed, float pitchspeed,
                         float yawspeed);
    void setGlobalPositionData(int vx, int vy, int vz, double relativeAlt);
    void setVFRData(float airspeed, float groundspeed, float altitude, float climb, int throttle,
                    int heading);
    void setBatteryStatusData(int temperature, double voltage, double current, int remaining,
                              int timeRemaining);
    void setPulseCount(int batteryId, int value);
    void setVibrationData(float x, float y, float z, uint32_t c0, uint32_t c1, uint32_t c2);
    void setMagCalProgress(int compassId, int calStatus, int completionPct);
    void setRCPWMChannelData(const uint16_t values[18]);
    void setRCChannelCounts(int count);
    // The vehicle stopped sending RC_CHANNELS: no channel, no stick figure.
    void forgetRcChannels();
    void setRCThrottlePWMValue(const uint16_t ch[18]);
    void setRCRollPWMValue(const uint16_t ch[18]);
    void setRCPitchPWMValue(const uint16_t ch[18]);
    void setRCYawPWMValue(const uint16_t ch[18]);

    static float normalizeAngle(float angle);

    // The name of the custom mode in the table of the vehicle's kind, as the
    // selector shows it (a PX4 vehicle's from its main and sub mode); "Mode N"
    // when the table has none.
    QString modeName(int customMode) const;
    // The ArduPilot kind whose modes the vehicle flies: the type its
    // firmware banner gave (copter, plane), else its heartbeat's MAV_TYPE;
    // Unknown for PX4 and before either.
    VehicleModes::Kind vehicleKind() const;
    QString vehicleKindWord() const { return VehicleModes::kindWord(vehicleKind()); }
    QString kindUnknownWords() const { return m_kindUnknownWords; }
    // The kind's frame parameters and their values' names (VehicleModes);
    // empty where the kind has none.
    Q_INVOKABLE QString frameClassParam() const { return VehicleModes::frameClassParam(vehicleKind()); }
    Q_INVOKABLE QString frameTypeParam() const { return VehicleModes::frameTypeParam(vehicleKind()); }
    Q_INVOKABLE QString frameClassName(int value) const
    {
        return VehicleModes::frameClassName(vehicleKind(), value);
    }
    Q_INVOKABLE QString frameTypeName(int value) const
    {
        return VehicleModes::frameTypeName(vehicleKind(), value);
    }
    QString modeNotShown() const { return m_modeNotShown; }
    void setModeNotShown(const QString &words);
    QString commandNotShown() const { return m_commandNotShown; }
    void setCommandNotShown(const QString &words);

    // The link closed: every figure returns to the value it had before any
    // vehicle spoke (the link manager calls it on every close), each change
    // signal emitted once.
    void forgetVehicle();
    bool systemStatusHeard() const { return m_systemStatusHeard; }
    bool batteryStatusHeard() const { return m_batteryStatusHeard; }
    bool gpsHeard() const { return m_gpsHeard; }

public slots:
    void setSequenceNumberOfMissionWaypoint(int seq) { m_missionSeq = seq; }

public:
    Q_INVOKABLE QString getFlightArmedDisArmedStatus();
    Q_INVOKABLE int getBaseModeValue() const { return s_baseMode; }
    Q_INVOKABLE double getSystemBatteryVoltage() const { return m_sysBattVoltage; }
    // The first cell field of the last BATTERY_STATUS, in volts.
    Q_INVOKABLE double getBatteryVoltageValue() const { return m_battVoltage; }
    Q_INVOKABLE double getGPSLatitudeValue() const { return m_lat; }
    Q_INVOKABLE double getGPSLongitudeValue() const { return m_lon; }
    Q_INVOKABLE int getGPSVelocityValue() const { return m_velocity; }
    Q_INVOKABLE int getGPSSatelliteVisibleValue() const { return m_satellites; }
    Q_INVOKABLE double getRelativeAltitudeValue();
    Q_INVOKABLE float getYawValue() const { return m_yaw; }
    Q_INVOKABLE float getVFRGroundSpeedValue() const { return m_groundSpeed; }
    Q_INVOKABLE double getBatteryCurrentValue() const { return m_battCurrent; }
    Q_INVOKABLE int getConsumedVolume() const { return m_pulseCount; }
    // Whether the vehicle sent the flow counter (battery 1's time remaining)
    // on this link: before that there is no count to show.
    Q_INVOKABLE bool consumedVolumeHeard() const { return m_pulseCountHeard; }
    Q_INVOKABLE QString getCustomeMode();
    Q_INVOKABLE QStringList getCustomeModeList();
    // A stick's PWM as the vehicle's latest RC_CHANNELS carries it on the
    // channel the vehicle maps the stick to; kNoPwm while no RC_CHANNELS
    // came, the vehicle maps no channel, or the channel carries no value.
    static constexpr int kNoPwm = -1;
    Q_INVOKABLE int getRCThrottlePWMValue() const { return m_throttlePwm; }
    Q_INVOKABLE int getRCRollPWMValue() const { return m_rollPwm; }
    Q_INVOKABLE int getRCPitchPWMValue() const { return m_pitchPwm; }
    Q_INVOKABLE int getRCYawPWMValue() const { return m_yawPwm; }
    Q_INVOKABLE int getRCPWMChannelValue(int) const { return m_throttlePwm; }
    Q_INVOKABLE int getRCChannelCounts() const { return m_rcChannelCount; }
    uint16_t *getRCPWMChanDataToUpdater() { return m_rcPwm; }
    Q_INVOKABLE int getMagCalPercentage() const { return m_magCalPercentage; }
    // The page resets the value after a calibration; the per-compass values go with it.
    Q_INVOKABLE void setcompassProgressVal(int val)
    {
        m_magCalPercentage = val;
        m_compassProgress.clear();
    }
    // battery_remaining -1: the vehicle does not know its charge.
    Q_INVOKABLE bool isBatteryPercentageKnown() const { return m_battPercent >= 0; }
    Q_INVOKABLE int getSequenceNumberOfMissionWaypoint() const { return m_missionSeq; }

signals:
    void kindUnknownWordsChanged();
    // A compass calibration on board reported its progress (a page waits
    // for these to know the vehicle is still at work).
    void magCalProgressReported();
    void sensorRawIMUChanged();
    void vibeXYZChanged();
    void gpsDataChanged();
    void attitudeDataChanged();
    void vfrDataChanged();
    void batteryDataChanged();
    void modeNotShownChanged();
    void commandNotShownChanged();
    void systemStatusDataChanged();
    void armingStatusChanged();
    void currMissionAltitudeChanged();
    void lastKnownModeChanged();
    // The vehicle's kind changed, and with it the modes it flies.
    void modeListChanged();
    // Battery 1's counter (the sprayer's flow meter) was stored.
    void changePulseCount();

private:
    explicit UIUpdater(QObject *parent = nullptr);
    static UIUpdater *s_instance;
    static int s_baseMode;
    static int s_customMode;
    static int pickChannel(int channel, const uint16_t ch[18]);

    double m_currMissionAltitude = 0;
    float m_vibeX = 0, m_vibeY = 0, m_vibeZ = 0;
    float m_accX = 0, m_accY = 0, m_accZ = 0;
    bool m_systemStatusHeard = false;
    bool m_batteryStatusHeard = false;
    bool m_gpsHeard = false;
    double m_lat = 0, m_lon = 0, m_alt = 0;
    int m_velocity = 0, m_satellites = 0;
    uint16_t m_vdop = 0;
    double m_hdop = 0;
    float m_roll = 0, m_pitch = 0, m_yaw = 0, m_rollSpeed = 0, m_pitchSpeed = 0, m_yawSpeed = 0;
    float m_rollAngle = 0, m_pitchAngle = 0, m_yawAngle = 0;
    float m_airSpeed = 0, m_groundSpeed = 0, m_vfrAlt = 0, m_climb = 0;
    int m_throttle = 0, m_heading = 0;
    int m_battTemp = 0;
    double m_battVoltage = 0, m_battCurrent = 0;
    int m_battPercent = 0, m_timeRemaining = 0;
    int m_load = 0, m_obcsp = 0, m_obcse = 0, m_obcsh = 0;
    double m_sysBattVoltage = 0;
    int m_sysBattRemaining = 0;
    QString m_armingStatus;
    QString m_knownMode;
    // The last heartbeat said PX4: its custom mode is a main and sub mode,
    // not an index into the type's list.
    bool m_px4 = false;
    // The kind the last heartbeat's MAV_TYPE names.
    VehicleModes::Kind m_heartbeatKind = VehicleModes::Kind::Unknown;
    int m_heartbeatType = -1; // -1: no heartbeat of this vehicle yet
    QString m_kindUnknownWords;
    void sayKindUnknown();
    // The modes of the kind last chosen, to tell when it changes.
    VehicleModes::Kind m_listKind = VehicleModes::Kind::Unknown;
    void chooseModeList();
    QString m_modeNotShown;
    QString m_commandNotShown;

    uint16_t m_rcPwm[18] = {};
    int m_rcChannelCount = 0;
    int m_throttlePwm = kNoPwm, m_rollPwm = kNoPwm, m_pitchPwm = kNoPwm, m_yawPwm = kNoPwm;
    int m_missionSeq = 0;
    QStringList m_modeList;
    double m_relativeAltitude = 0;
    int m_pulseCount = 0;
    bool m_pulseCountHeard = false;
    int m_magCalPercentage = 0;
    QHash<int, int> m_compassProgress;
};
