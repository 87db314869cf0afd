#pragma once

#include <QImage>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVideoFrame>

#include <array>
#include <memory>

#include "CameraSource.h"

#include "ReadDatabase.h"

class QNetworkReply;

#include <skyhold/mavlink.h>

// The station's one controller of a camera gimbal (tilt, roll and pan axes)
// and of the camera shutter of an ArduPilot vehicle.
//
// Set-up: getAllUpdateValueFromDatabase() reads the gimbal and trigger
// settings from the parameter table; every setter writes a changed setting
// back (PARAM_SET, then the table at once, before the vehicle's echo).
// Servo outputs 5 to 16 are shown to pages as index n - 4 (0: no output,
// kept as 4); RC channels as n - 4 too. An output of 0 means "not read yet".
//
// Commands: the gimbal command and the camera shot are COMMAND_LONG frames
// from system 255, component 0; that identity's one counter numbers them at
// the link's writer, together with every other frame of the identity.
//
// Orientation: MOUNT_ORIENTATION (from any component of the vehicle) keeps
// each angle that moved by more than half a degree; steps and centring are
// refused until the first report.
//
// Streaming: lists the local cameras, fetches a stream key from the maker's
// cloud and pushes one camera live to the endpoint the key names through the
// external encoder (EncoderCommand: the program from the settings file, an
// argument list, never a command line). Everything outside the station that
// reaches the encoder is checked first; a refused start says why in a
// warning that never quotes the key. The key is never logged: only the
// reply's status and the key's length.
class CameraGimbleController : public QObject
{
    Q_OBJECT
public:
    static CameraGimbleController *instance();
    ~CameraGimbleController() override;

    // The header component of the gimbal command and the shot.
    static constexpr uint8_t kCommandComponent = 0;
    // The output and channel an axis has when it has none.
    static constexpr int kNoOutput = 4;
    static constexpr int kNoChannel = 0;

    Q_PROPERTY(float gimbalRoll READ gimbalRoll NOTIFY gimbalRollChanged)
    Q_PROPERTY(float gimbalPitch READ gimbalPitch NOTIFY gimbalPitchChanged)
    Q_PROPERTY(float gimbalYaw READ gimbalYaw NOTIFY gimbalYawChanged)
    Q_PROPERTY(bool orientationReceived READ orientationReceived NOTIFY gimbalDataChanged)
    float gimbalRoll() const { return m_gimbalRoll; }
    float gimbalPitch() const { return m_gimbalPitch; }
    float gimbalYaw() const { return m_gimbalYaw; }
    bool orientationReceived() const { return m_orientationReceived; }

signals:
    // Emitted by the streaming side.
    void cameraSettingChange(QString cameraId);
    void streamKeyReceived(QString result);
    void streamingStopped();

    void gimbalRollChanged();
    void gimbalPitchChanged();
    void gimbalYawChanged();
    void gimbalDataChanged();

public slots:
    void getAllUpdateValueFromDatabase();

    bool getIsTiltEnabled() const { return m_tiltOutput != kNoOutput; }
    bool getIsRollEnabled() const { return m_rollOutput != kNoOutput; }
    bool getIsPanEnabled() const { return m_panOutput != kNoOutput; }
    int getTiltOutChannel() const { return outputIndex(m_tiltOutput); }
    int getRollOutChannel() const { return outputIndex(m_rollOutput); }
    int getPanOutChannel() const { return outputIndex(m_panOutput); }
    bool getTiltServoReverse() const { return m_tiltReversed; }
    bool getRollServoReverse() const { return m_rollReversed; }
    bool getPanServoReverse() const { return m_panReversed; }
    int getTiltRcChannel() const { return m_tiltRcChannel - 4; }
    int getRollRcChannel() const { return m_rollRcChannel - 4; }
    int getPanRcChannel() const { return m_panRcChannel - 4; }
    double getTiltMinAngleLimit() const { return m_tiltMinAngle; }
    double getTiltMaxAngleLimit() const { return m_tiltMaxAngle; }
    double getRollMinAngleLimit() const { return m_rollMinAngle; }
    double getRollMaxAngleLimit() const { return m_rollMaxAngle; }
    double getPanMinAngleLimit() const { return m_panMinAngle; }
    double getPanMaxAngleLimit() const { return m_panMaxAngle; }
    int getTiltMinServoPwmLimit() const { return m_tiltMinPwm; }
    int getTiltMaxServoPwmLimit() const { return m_tiltMaxPwm; }
    int getRollMinServoPwmLimit() const { return m_rollMinPwm; }
    int getRollMaxServoPwmLimit() const { return m_rollMaxPwm; }
    int getPanMinServoPwmLimit() const { return m_panMinPwm; }
    int getPanMaxServoPwmLimit() const { return m_panMaxPwm; }
    int getGimbalSettingType() const { return m_mountType; }
    int getGimbalSettingDefaultMode() const { return m_mountDefaultMode; }
    int getCameraRelay() const { return m_relayDefault; }
    int getCameraTriggerType() const { return m_triggerType; }
    int getCameraServoOff() const { return m_servoOff; }
    int getCameraServoOn() const { return m_servoOn; }
    int getCamRelayPin() const { return m_relayPin; }
    int getCameratriggerDistance() const { return m_triggerDistance; }
    int getCameratriggerDuration() const { return m_triggerDuration; }
    int getCamTriggRcChannel() const { return m_cameraTriggerRcChannel; }
    int getAuxPinFunction() const { return m_cameraTriggerOutput; }

    void setTiltMinAngleLimit(double value);
    void setTiltMaxAngleLimit(double value);
    void setRollMinAngleLimit(double value);
    void setRollMaxAngleLimit(double value);
    void setPanMinAngleLimit(double value);
    void setPanMaxAngleLimit(double value);
    // An axis without an output (4, or 0 before the first refresh) has no
    // SERVOn_* of its own: these then send nothing.
    void setTiltMinServoPwmLinit(int value);
    void setTiltMaxServoPwmLinit(int value);
    void setRollMinServoPwmLinit(int value);
    void setRollMaxServoPwmLinit(int value);
    void setPanMinServoPwmLinit(int value);
    void setPanMaxServoPwmLinit(int value);
    void setTiltServoReverse(bool value);
    void setRollServoReverse(bool value);
    void setPanServoReverse(bool value);
    void setTiltRcChannel(int index);
    void setRollRcChannel(int index);
    void setPanRcChannel(int index);
    void setGimbalSettingType(int value);
    void setGimbalSettingDefaultMode(int value);
    void setCameraRelay(int value);
    void setCameraTriggerType(int value);
    void setCameraServoOff(int value);
    void setCameraServoOn(int value);
    void setCamRelayPin(int value);
    void setCameratriggerDistance(int value);
    void setCameratriggerDuration(int value);

    // Index 1 to 12 moves the axis to output index + 4, 0 removes it; any
    // other index does nothing.
    void setTiltOutChannel(int index);
    void setRollOutChannel(int index);
    void setPanOutChannel(int index);

    // Make the given output, or RC channel, the only one carrying the camera
    // trigger. Only the decimal text of a whole number 5 to 16 is taken: a
    // lower output is a motor on most frames.
    void sendAuxPinForCameraTrigg(QString output);
    void sendRCchannForCameraTrigg(QString channel);

    // Gimbal command: pitch and yaw in degrees, sent in hundredths.
    void gimbalControlValue(double pitch, double yaw);
    void gimbalPitchStep(int step);
    void gimbalYawStep(int step);
    void centerGimbal();
    void sendCameraTriggNowMsg();

    // One received MOUNT_ORIENTATION.
    void _handleGimbalOrientation(const mavlink_message_t *message);
    // The link closed: no orientation is known until the next vehicle's.
    void forgetOrientation();

    // ---- streaming ----
    // Each call starts from an empty list.
    QStringList getAvailableCameraList();
    QStringList getAvailableCameraRes(int index);
    QString getCameraId() const { return m_cameraId; }
    int getCameraCurretIndex() const { return m_cameraIndex; }
    void setCameraId(QString id, int index);
    void getStreamingKey(QString id);
    // Reads one key reply; the caller owns the reply and releases it.
    void handleGetStreamKeyResponse(QNetworkReply *reply);
    QString getDroneVideoStreamKey() const { return m_streamKey; }
    // 0 when the encoder was started, -1 when the start was refused (no
    // key, an unsafe key or endpoint, an unknown camera, an encoder program
    // that may not run, a stream already running) or failed at once.
    int startFFMPEGStreaming(QString cameraName);
    // Ends the encoder; emits nothing.
    void stopFFMPEGStreaming();
    void ffmpegFinished(int exitCode, QProcess::ExitStatus status);
    void errorFFMPEGStreaming(QProcess::ProcessError error);
    // 1 while an encoder started by this controller runs, else 0.
    int isFFMPEGStreamingRunning() const { return m_streaming; }

    void updImageAvailable(int, QVideoFrame) {}
    void imageCaptured(int, QImage) {}

public:
    // Where the cameras come from; null restores Qt Multimedia.
    void setCameraSource(std::unique_ptr<CameraSource> source);
    // The file beside the station's other files that shows the last
    // encoder command, the key masked.
    static QString commandFileName() { return QStringLiteral("CameraFileURL.txt"); }

private:
    explicit CameraGimbleController(QObject *parent = nullptr);
    // Closes the process if it still runs, clears the flag and reports the
    // end once.
    void endStreaming(bool report);
    static CameraGimbleController *s_instance;

    static int outputIndex(int output) { return output == 0 ? 0 : output - 4; }
    // PARAM_SET (the type given is used for a name the link's table lacks),
    // then the table at once.
    void writeParameter(const QString &name, double value, uint8_t type);
    // The value of a parameter the table holds; false (value untouched) for
    // one it lacks.
    bool lookUp(const QString &name, float *value);
    void setAngle(double *member, double value, const char *name);
    void setIntSetting(int *member, int value, const char *name);
    void setServoSetting(int output, int *member, int value, const char *suffix);
    void setServoReverse(int output, bool *member, bool value);
    // Moves the mount function to channel index + 4 (index 1 to 12), or
    // off every channel (0), with the shared radio-option move.
    void setRcOption(int index, int option);
    void moveOutput(int *member, int index, int function);
    void readAxisLimits(int output, int *minPwm, int *maxPwm, bool *reversed);
    void makeOnlyCarrier(const QString &prefix, const QString &suffix, int value,
                         const QString &number);
    void sendCommand(uint8_t targetSystem, uint8_t targetComponent, uint16_t command,
                     const std::array<float, 7> &params);

    int m_tiltOutput = 0;
    bool m_tiltReversed = false;
    int m_tiltRcChannel = 0;
    double m_tiltMinAngle = -45.0;
    double m_tiltMaxAngle = 45.0;
    int m_tiltMinPwm = 1100;
    int m_tiltMaxPwm = 1900;
    int m_rollOutput = 0;
    bool m_rollReversed = false;
    int m_rollRcChannel = 0;
    double m_rollMinAngle = -45.0;
    double m_rollMaxAngle = 45.0;
    int m_rollMinPwm = 1100;
    int m_rollMaxPwm = 1900;
    int m_panOutput = 0;
    bool m_panReversed = false;
    int m_panRcChannel = 0;
    double m_panMinAngle = -45.0;
    double m_panMaxAngle = 45.0;
    int m_panMinPwm = 1100;
    int m_panMaxPwm = 1900;
    int m_cameraTriggerRcChannel = 0;
    int m_cameraTriggerOutput = 0;
    int m_mountType = 0;
    int m_mountDefaultMode = 0;
    int m_relayDefault = 0;
    int m_triggerType = 0;
    int m_servoOff = 0;
    int m_servoOn = 0;
    int m_triggerDistance = 0;
    int m_triggerDuration = 0;
    int m_relayPin = 0;

    QProcess *m_encoder = nullptr;
    ReadDatabase m_parameters;
    int m_streaming = 0;
    QStringList m_cameraNames;
    QStringList m_resolutions;
    QString m_cameraId;
    int m_cameraIndex = 0;
    const QString m_streamKeyField = QStringLiteral("stream_key");
    const QString m_streamUriField = QStringLiteral("stream_uri");
    QString m_streamKey;
    QString m_streamUri;
    std::unique_ptr<CameraSource> m_cameras;

    float m_gimbalRoll = 0;
    float m_gimbalPitch = 0;
    float m_gimbalYaw = 0;
    bool m_orientationReceived = false;
};
