#pragma once

#include <QList>
#include <QObject>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>

#include <skyhold/mavlink.h>

class SimVehicle;

// The sensor calibrations of the simulated vehicle, made on first use by
// SimVehicle::calibration():
// - status-text scripts: the accelerometer calibration (PREFLIGHT_CALIBRATION
//   with param5 = 1) sends its first group of texts, and every COMMAND_ACK of
//   the station (its Next) the following group; the stop command (all seven
//   parameters 0) answers "Calibration cancelled" or nothing, as chosen; the
//   pressure calibration (param3 = 1) sends the barometer texts;
// - the onboard compass calibration, accepted or refused (the cancel and
//   start commands of the magnetometer calibration are answered with the
//   chosen result);
// - an IMU motion script: RAW_IMU, SCALED_IMU2 and SCALED_IMU3 for any moment
//   of the script, sent on request (the suites' clock decides when).
class SimCalibration : public QObject
{
    Q_OBJECT
public:
    // One stretch of the motion: the accelerometer reading held throughout,
    // and whether the vehicle turns about the gravity axis meanwhile (the
    // magnetometer points then run over a band of each compass's sphere; held
    // still, they stay at one point).
    struct Segment
    {
        qint64 durationMs = 0;
        int ax = 0, ay = 0, az = 0;
        bool rotating = false;
    };

    // A compass's readings: points of a sphere around the centre (its
    // offsets), saturated at the int16 limits as a real sensor's are. A flat
    // one keeps only the x-y part of each direction: its points lie on a
    // ring, as those of a compass turned about one axis only.
    struct Sphere
    {
        float cx = 0, cy = 0, cz = 0;
        float radius = 400;
        bool flat = false;
    };

    explicit SimCalibration(SimVehicle *vehicle);

    // Result of the magnetometer calibration's cancel and start commands.
    void setOnboardCompassResult(uint8_t result) { m_compassResult = result; }
    uint8_t onboardCompassResult() const { return m_compassResult; }

    // Groups of texts: the first is sent on the start, group n on the n-th Next.
    void setAccelScript(const QList<QStringList> &groups) { m_accelScript = groups; }
    static QList<QStringList> standardAccelScript();
    // Whether the stop command is answered with "Calibration cancelled".
    void setAnswersCancel(bool answers) { m_answersCancel = answers; }
    bool accelScriptRunning() const { return m_accelStep >= 0; }

    // Motion and the compasses' spheres (compass 0 in RAW_IMU, 1 in
    // SCALED_IMU2, 2 in SCALED_IMU3). Noise: uniform in +-amplitude on each
    // magnetometer axis, from a fixed seed.
    void setMotion(const QList<Segment> &segments) { m_motion = segments; }
    // Six sides in the order back, front, left, right, up, down, each held
    // for `sideMs` while turning.
    static QList<Segment> sixSideMotion(qint64 sideMs);
    void setSphere(int compass, const Sphere &sphere);
    void setMagNoise(float amplitude, quint32 seed = 1);
    // A vehicle that sends SCALED_IMU2/3 but no RAW_IMU.
    void setSendsRawImu(bool sends) { m_sendsRawImu = sends; }
    // The device ids of the compasses as the vehicle declares them: two
    // present, the third absent (0).
    static constexpr float kCompassDeviceIds[3] = {97539, 131874, 0};
    // Declares those compasses in the vehicle's parameters, replacing what a
    // parameter file said: COMPASS_DEV_ID..3, COMPASS_USE..3 and the priority
    // order COMPASS_PRIO1..3_ID. A station calibrates only the compasses a
    // vehicle declares.
    void declareCompasses();
    // The three IMU messages of the moment `timeUs` of the script (the last
    // segment holds beyond the end).
    void sendImuAt(qint64 timeUs);

    // Playing the motion on the wall clock at 10 Hz, for the program: the
    // station's raw-sensor stream request at 10 Hz starts it from the
    // beginning of the script, any other rate for that stream stops it.
    void streamRequested(const mavlink_message_t &msg);
    bool playing() const { return m_player.isActive(); }

    // Called by SimVehicle for every COMMAND_LONG (the result its
    // acknowledgement carries) and for every COMMAND_ACK the station sends.
    uint8_t commandResult(const mavlink_command_long_t &command, uint8_t defaultResult) const;
    void commandReceived(const mavlink_command_long_t &command);
    void ackReceived(const mavlink_message_t &msg);

private:
    void sendAccelGroup();
    bool isCommand(const mavlink_command_long_t &command, uint16_t standard) const;

    SimVehicle *m_vehicle;
    uint8_t m_compassResult = MAV_RESULT_UNSUPPORTED;
    QList<QStringList> m_accelScript;
    int m_accelStep = -1; // -1: no accelerometer calibration running
    bool m_answersCancel = true;
    QList<Segment> m_motion;
    Sphere m_spheres[3];
    float m_noise = 0;
    bool m_sendsRawImu = true;
    QRandomGenerator m_random {1};
    QTimer m_player;
    QElapsedTimer m_playClock;
};
