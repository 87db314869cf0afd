#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>

#include <skyhold/mavlink.h>

class SimVehicle;

// The vehicle's payloads as peers of their own.
//
// SimGimbal: a gimbal component (154 by default) of the vehicle's system.
// Every DO_MOUNT_CONTROL it hears (COMMAND_LONG, the vehicle's command
// offset included, whatever its target) turns it to the commanded pitch
// (param1) and yaw (param3), in hundredths of a degree, and it reports its
// angles in a MOUNT_ORIENTATION at once; report() sends one unasked.
// Like a stock mount whose tilt and pan follow RC channels (RCn_OPTION 213
// and 214), it also turns with the RC_CHANNELS_OVERRIDE values of those
// channels: RCn_MIN to RCn_MAX (1100 to 1900 when unset) spans
// MNT1_PITCH_MIN to MNT1_PITCH_MAX (-90 to 20) and MNT1_YAW_MIN to
// MNT1_YAW_MAX (-180 to 180) degrees.
class SimGimbal : public QObject
{
    Q_OBJECT
public:
    static constexpr uint8_t kComponent = 154;

    explicit SimGimbal(SimVehicle *vehicle, uint8_t componentId = kComponent);

    // Off: it hears commands but neither turns nor reports (a gimbal busy
    // elsewhere), so a suite can send several before any report arrives.
    void setAnswers(bool on) { m_answers = on; }
    void setAngles(float roll, float pitch, float yaw);
    float roll() const { return m_roll; }
    float pitch() const { return m_pitch; }
    float yaw() const { return m_yaw; }
    int commandsHeard() const { return m_commands; }
    // One MOUNT_ORIENTATION; `payloadBytes` below the full 20 trims it, as a
    // gimbal speaking an older message set does.
    void report(int payloadBytes = 20);
    // Sets the vehicle's RCn_OPTION parameters so that the tilt and pan of the
    // gimbal follow these RC channels (as the pilot's transmitter drives it).
    static void mapRcChannels(SimVehicle *vehicle, int tiltChannel, int panChannel);
    // The angle a stock mount takes for a channel's PWM, between the two
    // limits of the named mount parameters.
    float angleOfPwm(int channel, uint16_t pwm, const QString &minName, float minDefault,
                     const QString &maxName, float maxDefault) const;

private:
    void onMessage(const mavlink_message_t &msg);
    void followOverride(const mavlink_message_t &msg);
    // The RC channel (1 to 16) whose RCn_OPTION is the function; 0 for none.
    int channelOf(int function) const;

    SimVehicle *m_vehicle;
    uint8_t m_componentId;
    float m_roll = 0, m_pitch = 0, m_yaw = 0;
    int m_commands = 0;
    bool m_answers = true;
};

// SimObstacles: proximity sensors around the vehicle. Every tick one
// DISTANCE_SENSOR of the next sector (orientation 0 to 7, clockwise from the
// nose), its distance moving slowly between 1 and 9 m; now and then a
// sector sees nothing (a reading beyond the sensor's range).
class SimObstacles : public QObject
{
    Q_OBJECT
public:
    explicit SimObstacles(SimVehicle *vehicle);

    // Sends one reading (orientation, centimetres) from the autopilot.
    void sendReading(uint8_t orientation, uint16_t centimetres);
    // The moving scene, one reading every `periodMs`.
    void play(int periodMs);
    void stop() { m_timer.stop(); }
    // Distance of a sector at a moment of the scene (cm).
    static uint16_t sceneDistance(int sector, qint64 ms);

private:
    SimVehicle *m_vehicle;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_next = 0;
};
