/*
 * Mirrors the vehicle's mount and camera-trigger parameters from the local parameter table into
 * members, writes user changes back as parameter writes, and moves RC channel options through
 * RcOption. getAllUpdateValueFromDatabase should run before the servo setters, since they write
 * only to the outputs it found. The controller also sends mount-control and camera-capture
 * commands, keeping the last gimbal orientation the vehicle reported so step commands are relative
 * to it. For video, getStreamingKey fetches a key and URI from the cloud service, then
 * startFFMPEGStreaming runs one encoder process at a time. The encoder's end, its error and an
 * explicit stop all pass through endStreaming.
 */
#include "CameraGimbleController.h"
#include "VehicleIds.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QtMath>

#include <algorithm>
#include <cstring>

#include "AtomicFile.h"
#include "CloudRequest.h"
#include "EncoderCommand.h"
#include "CommandSender.h"
#include "FramePacker.h"
#include "ServerApiConfig.h"
#include "SettingsHandler.h"
#include "MavlinkAdapter.h"
#include "ParamWrite.h"
#include "RcOption.h"
#include "RcOptionMeanings.h"
#include "MySerialPort.h"

namespace {
// Output functions and RC options of ArduPilot's mount and camera trigger.
constexpr int kFunctionPan = 6;
constexpr int kFunctionTilt = 7;
constexpr int kFunctionRoll = 8;
constexpr int kFunctionCameraTrigger = 10;
// The channels' functions, as the station's one table names them (163 is
// the mount's lock, not an axis).
constexpr int kOptionTilt = RcOptionMeanings::kMount1Pitch;
constexpr int kOptionRoll = RcOptionMeanings::kMount1Roll;
constexpr int kOptionPan = RcOptionMeanings::kMount1Yaw;
constexpr int kOptionCameraTrigger = RcOptionMeanings::kCameraTrigger;
// The outputs and channels the controller looks at.
constexpr int kFirst = 5;
constexpr int kLast = 16;
// 12: UI index 1 to 12 maps to output or channel 5 to 16 by adding 4.
constexpr int kMaxOutputIndex = kLast - 4;

// Angle limits are written as INT16; every other setting here is written as INT8.
constexpr uint8_t kTypeInt8 = MAV_PARAM_TYPE_INT8;
constexpr uint8_t kTypeInt16 = MAV_PARAM_TYPE_INT16;

// The gimbal command goes to the address the vehicle firmware listens on for
// it, which is not the autopilot's.
constexpr uint8_t kGimbalTargetSystem = 255;
constexpr uint8_t kGimbalTargetComponent = 0;

QString servoName(int output, const char *suffix)
{
    // For example servoName(9, "MIN") gives "SERVO9_MIN".
    return QStringLiteral("SERVO%1_%2").arg(output).arg(QLatin1String(suffix));
}

QString rcOptionName(int channel)
{
    return QStringLiteral("RC%1_OPTION").arg(channel);
}

// The whole number 5 to 16 written as plain decimal digits, or 0.
int triggerSlot(const QString &text)
{
    // Only one or two plain digits pass: "12" gives 12 and "07" gives 7, while "4", "17", " 7" and
    // "5.0" all give 0.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,2}$"));
    if (!digits.match(text).hasMatch())
        return 0;
    const int n = text.toInt();
    return n >= kFirst && n <= kLast ? n : 0;
}
} // namespace

CameraGimbleController *CameraGimbleController::s_instance = nullptr;

CameraGimbleController *CameraGimbleController::instance()
{
    // Created lazily without a parent; the destructor clears the pointer again.
    if (!s_instance)
        s_instance = new CameraGimbleController();
    return s_instance;
}

CameraGimbleController::CameraGimbleController(QObject *parent)
    : QObject(parent)
    , m_encoder(new QProcess(this))
    , m_cameras(std::make_unique<MultimediaCameraSource>())
{
    // The encoder reports its progress, and the output address with the key,
    // on its own channels: read by nobody, and kept out of the station's log.
    m_encoder->setStandardOutputFile(QProcess::nullDevice());
    m_encoder->setStandardErrorFile(QProcess::nullDevice());
    // Connected once for the life of the controller: one end of the encoder
    // runs its handler once, however many streams came before.
    connect(m_encoder, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &CameraGimbleController::ffmpegFinished);
    connect(m_encoder, &QProcess::errorOccurred, this, &CameraGimbleController::errorFFMPEGStreaming);
}

CameraGimbleController::~CameraGimbleController()
{
    // The encoder ends with the station; its last signals must not reach a
    // controller that is half gone.
    m_encoder->disconnect(this);
    // A running encoder is closed, which ends the process, rather than left behind the station.
    if (m_encoder->state() != QProcess::NotRunning)
        m_encoder->close();
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

// ------------------------------------------------------------------ set-up

void CameraGimbleController::writeParameter(const QString &name, double value, uint8_t type)
{
    // Every parameter change of this controller goes through this one table and writer.
    ParamWrite::write(m_parameters, name, value, type);
}

bool CameraGimbleController::lookUp(const QString &name, float *value)
{
    // A name the table lacks reads as an empty record: taking its 0 would
    // overwrite a default (an angle limit) with a value nobody sent.
    const valueFromDB record = m_parameters.readFromDatabaseSt(name);
    // An empty id marks a missing name; *value is left untouched in that case.
    if (record.paramId.isEmpty())
        return false;
    *value = record.paramValue;
    return true;
}

void CameraGimbleController::readAxisLimits(int output, int *minPwm, int *maxPwm, bool *reversed)
{
    // Each limit keeps its previous value when its parameter is missing.
    float v = 0;
    if (lookUp(servoName(output, "MIN"), &v))
        *minPwm = static_cast<int>(v);
    if (lookUp(servoName(output, "MAX"), &v))
        *maxPwm = static_cast<int>(v);
    if (lookUp(servoName(output, "REVERSED"), &v))
        *reversed = v != 0.0f;
}

void CameraGimbleController::getAllUpdateValueFromDatabase()
{
    // Every scan starts from "none": an output or channel the vehicle no
    // longer uses (another vehicle, a changed set-up) must not be kept and
    // written to later.
    m_tiltOutput = m_rollOutput = m_panOutput = kNoOutput;
    m_tiltRcChannel = m_rollRcChannel = m_panRcChannel = kNoChannel;
    m_cameraTriggerOutput = 0;
    m_cameraTriggerRcChannel = kNoChannel;

    float v = 0;
    // Outputs are scanned in ascending order and each match overwrites the member, so the highest
    // wins: with SERVO9 and SERVO11 both set to the tilt function, the tilt output is 11.
    for (int n = kFirst; n <= kLast; ++n) {
        if (!lookUp(servoName(n, "FUNCTION"), &v))
            continue;
        // The stored float is truncated to int before it is compared with the function numbers.
        switch (static_cast<int>(v)) {
        case kFunctionTilt:
            m_tiltOutput = n;
            readAxisLimits(n, &m_tiltMinPwm, &m_tiltMaxPwm, &m_tiltReversed);
            break;
        case kFunctionRoll:
            m_rollOutput = n;
            readAxisLimits(n, &m_rollMinPwm, &m_rollMaxPwm, &m_rollReversed);
            break;
        case kFunctionPan:
            m_panOutput = n;
            readAxisLimits(n, &m_panMinPwm, &m_panMaxPwm, &m_panReversed);
            break;
        case kFunctionCameraTrigger:
            m_cameraTriggerOutput = n;
            break;
        default:
            break;
        }
    }
    // The same scan over RC5 to RC16 options; again the highest channel with an option wins.
    for (int n = kFirst; n <= kLast; ++n) {
        if (!lookUp(rcOptionName(n), &v))
            continue;
        switch (static_cast<int>(v)) {
        case kOptionTilt:
            m_tiltRcChannel = n;
            break;
        case kOptionRoll:
            m_rollRcChannel = n;
            break;
        case kOptionPan:
            m_panRcChannel = n;
            break;
        case kOptionCameraTrigger:
            m_cameraTriggerRcChannel = n;
            break;
        default:
            break;
        }
    }
    qDebug() << "getAllUpdateValueFromDatabase : " << m_tiltRcChannel << m_rollRcChannel
             << m_panRcChannel;

    const struct
    {
        const char *name;
        double *member;
    } angles[] = {{"MNT1_PITCH_MIN", &m_tiltMinAngle}, {"MNT1_ROLL_MIN", &m_rollMinAngle},
                  {"MNT1_YAW_MIN", &m_panMinAngle},   {"MNT1_PITCH_MAX", &m_tiltMaxAngle},
                  {"MNT1_ROLL_MAX", &m_rollMaxAngle}, {"MNT1_YAW_MAX", &m_panMaxAngle}};
    // Angle limits keep their current value when the table lacks them; found values are widened
    // from float.
    for (const auto &a : angles) {
        if (lookUp(QLatin1String(a.name), &v))
            *a.member = v;
    }
    const struct
    {
        const char *name;
        int *member;
    } settings[] = {{"MNT1_TYPE", &m_mountType},         {"MNT1_DEFLT_MODE", &m_mountDefaultMode},
                    {"RELAY_DEFAULT", &m_relayDefault},  {"CAM_TRIGG_TYPE", &m_triggerType},
                    {"CAM_SERVO_OFF", &m_servoOff},      {"CAM_SERVO_ON", &m_servoOn},
                    {"CAM_TRIGG_DIST", &m_triggerDistance}, {"CAM_DURATION", &m_triggerDuration},
                    {"RELAY_PIN", &m_relayPin}};
    // Each setting found is truncated to int; a missing one keeps its current value.
    for (const auto &s : settings) {
        if (lookUp(QLatin1String(s.name), &v))
            *s.member = static_cast<int>(v);
    }
}

void CameraGimbleController::setAngle(double *member, double value, const char *name)
{
    // An unchanged value sends nothing; a changed one updates the member at once, before the
    // vehicle confirms it.
    if (*member == value)
        return;
    *member = value;
    writeParameter(QLatin1String(name), value, kTypeInt16);
}

void CameraGimbleController::setIntSetting(int *member, int value, const char *name)
{
    if (*member == value)
        return;
    *member = value;
    // The same rule as setAngle, written as an INT8 parameter.
    writeParameter(QLatin1String(name), static_cast<float>(value), kTypeInt8);
}

void CameraGimbleController::setServoSetting(int output, int *member, int value, const char *suffix)
{
    // No output, no SERVOn of the axis: SERVO4_* drives a motor on most
    // multirotors, SERVO0_* exists nowhere.
    if (output == kNoOutput || output == 0 || *member == value)
        return;
    *member = value;
    writeParameter(servoName(output, suffix), static_cast<float>(value), kTypeInt8);
}

void CameraGimbleController::setServoReverse(int output, bool *member, bool value)
{
    if (output == kNoOutput || output == 0 || *member == value)
        return;
    *member = value;
    // The flag is sent as 1 or 0.
    writeParameter(servoName(output, "REVERSED"), value ? 1.0f : 0.0f, kTypeInt8);
}

void CameraGimbleController::setRcOption(int index, int option)
{
    // Index 1 to 12 is channel 5 to 16, 0 none; channels 1 to 4 are the
    // sticks and never a mount's.
    if (index < 0 || index > kMaxOutputIndex)
        return;
    // For example, index 3 gives channel 7, and index 0 gives no channel.
    const int channel = index == 0 ? kNoChannel : index + 4;
    // The shared move: the new channel first, the old one cleared only once
    // the vehicle confirmed it; nothing when the vehicle has it there. The
    // members follow the vehicle at the next read
    // (getAllUpdateValueFromDatabase), never the wish.
    RcOption::move(m_parameters, option, channel, float(option));
}

void CameraGimbleController::moveOutput(int *member, int index, int function)
{
    if (index < 0 || index > kMaxOutputIndex)
        return;
    // Unlike RC options, output moves update the member at once rather than waiting for the next
    // table read.
    const int old = *member;
    const int wanted = index + 4;
    // Choosing the output the axis already has sends nothing.
    if (wanted == old)
        return;
    // With no output yet there is nothing to clear; only the new output gets the function.
    if (old == kNoOutput) {
        *member = wanted;
        writeParameter(servoName(wanted, "FUNCTION"), static_cast<float>(function), kTypeInt8);
        return;
    }
    // The old output's function is set to 0 before the new one gets it: tilt moving from 9 to
    // index 3 writes SERVO9_FUNCTION 0, then SERVO7_FUNCTION 7.
    if (old != 0)
        writeParameter(servoName(old, "FUNCTION"), 0.0f, kTypeInt8);
    *member = wanted;
    if (index != 0)
        writeParameter(servoName(wanted, "FUNCTION"), static_cast<float>(function), kTypeInt8);
}

// Each angle setter writes its MNT1 limit only when the value changed.
void CameraGimbleController::setTiltMinAngleLimit(double value) { setAngle(&m_tiltMinAngle, value, "MNT1_PITCH_MIN"); }
void CameraGimbleController::setTiltMaxAngleLimit(double value) { setAngle(&m_tiltMaxAngle, value, "MNT1_PITCH_MAX"); }
void CameraGimbleController::setRollMinAngleLimit(double value) { setAngle(&m_rollMinAngle, value, "MNT1_ROLL_MIN"); }
void CameraGimbleController::setRollMaxAngleLimit(double value) { setAngle(&m_rollMaxAngle, value, "MNT1_ROLL_MAX"); }
void CameraGimbleController::setPanMinAngleLimit(double value) { setAngle(&m_panMinAngle, value, "MNT1_YAW_MIN"); }
void CameraGimbleController::setPanMaxAngleLimit(double value) { setAngle(&m_panMaxAngle, value, "MNT1_YAW_MAX"); }

// PWM limits are written to the axis's current output, so they do nothing until a scan or a move
// has given the axis one.
void CameraGimbleController::setTiltMinServoPwmLinit(int value) { setServoSetting(m_tiltOutput, &m_tiltMinPwm, value, "MIN"); }
void CameraGimbleController::setTiltMaxServoPwmLinit(int value) { setServoSetting(m_tiltOutput, &m_tiltMaxPwm, value, "MAX"); }
void CameraGimbleController::setRollMinServoPwmLinit(int value) { setServoSetting(m_rollOutput, &m_rollMinPwm, value, "MIN"); }
void CameraGimbleController::setRollMaxServoPwmLinit(int value) { setServoSetting(m_rollOutput, &m_rollMaxPwm, value, "MAX"); }
void CameraGimbleController::setPanMinServoPwmLinit(int value) { setServoSetting(m_panOutput, &m_panMinPwm, value, "MIN"); }
void CameraGimbleController::setPanMaxServoPwmLinit(int value) { setServoSetting(m_panOutput, &m_panMaxPwm, value, "MAX"); }

// Reversal follows the same rule: the axis needs an output first.
void CameraGimbleController::setTiltServoReverse(bool value) { setServoReverse(m_tiltOutput, &m_tiltReversed, value); }
void CameraGimbleController::setRollServoReverse(bool value) { setServoReverse(m_rollOutput, &m_rollReversed, value); }

void CameraGimbleController::setPanServoReverse(bool value)
{
    qDebug() << "value " << value << " , panServoReverse " << m_panReversed << " ,ch "
             << servoName(m_panOutput, "REVERSED");
    setServoReverse(m_panOutput, &m_panReversed, value);
}

// These pass the UI index on; the members change only after the vehicle confirms the move and the
// table is read again.
void CameraGimbleController::setTiltRcChannel(int index) { setRcOption(index, kOptionTilt); }
void CameraGimbleController::setRollRcChannel(int index) { setRcOption(index, kOptionRoll); }
void CameraGimbleController::setPanRcChannel(int index) { setRcOption(index, kOptionPan); }

// Mount and relay settings use the write-on-change rule of setIntSetting.
void CameraGimbleController::setGimbalSettingType(int value) { setIntSetting(&m_mountType, value, "MNT1_TYPE"); }
void CameraGimbleController::setGimbalSettingDefaultMode(int value) { setIntSetting(&m_mountDefaultMode, value, "MNT1_DEFLT_MODE"); }
void CameraGimbleController::setCameraRelay(int value) { setIntSetting(&m_relayDefault, value, "RELAY_DEFAULT"); }

void CameraGimbleController::setCameraTriggerType(int value)
{
    qDebug() << " value" << value << " cameraTriggerType " << m_triggerType;
    setIntSetting(&m_triggerType, value, "CAM_TRIGG_TYPE");
}

void CameraGimbleController::setCameraServoOff(int value) { setIntSetting(&m_servoOff, value, "CAM_SERVO_OFF"); }
void CameraGimbleController::setCameraServoOn(int value) { setIntSetting(&m_servoOn, value, "CAM_SERVO_ON"); }

void CameraGimbleController::setCamRelayPin(int value)
{
    qDebug() << "sending camera settings to ardupilot setCamRelayPin" << value;
    // Unlike the other settings, the relay pin is written even when it did not change.
    m_relayPin = value;
    writeParameter(QStringLiteral("RELAY_PIN"), static_cast<float>(value), kTypeInt8);
}

void CameraGimbleController::setCameratriggerDistance(int value) { setIntSetting(&m_triggerDistance, value, "CAM_TRIGG_DIST"); }
void CameraGimbleController::setCameratriggerDuration(int value) { setIntSetting(&m_triggerDuration, value, "CAM_DURATION"); }

void CameraGimbleController::setTiltOutChannel(int index) { moveOutput(&m_tiltOutput, index, kFunctionTilt); }
void CameraGimbleController::setRollOutChannel(int index) { moveOutput(&m_rollOutput, index, kFunctionRoll); }
void CameraGimbleController::setPanOutChannel(int index) { moveOutput(&m_panOutput, index, kFunctionPan); }

void CameraGimbleController::makeOnlyCarrier(const QString &prefix, const QString &suffix,
                                             int value, const QString &number)
{
    // Text that is not 5 to 16 is logged and nothing is written.
    const int wanted = triggerSlot(number);
    if (wanted == 0) {
        qWarning() << "camera trigger: refused" << prefix << number
                   << "(a whole number 5 to 16 is taken)";
        return;
    }
    float v = 0;
    // Every slot in 5 to 16 whose local value equals the function is set to 0 first, the wanted
    // slot included, so only one slot carries it afterwards.
    for (int k = kFirst; k <= kLast; ++k) {
        const QString name = prefix + QString::number(k) + suffix;
        if (lookUp(name, &v) && static_cast<int>(v) == value)
            writeParameter(name, 0.0f, kTypeInt8);
    }
    // The wanted slot is written last, after all the clears have been queued.
    writeParameter(prefix + QString::number(wanted) + suffix, static_cast<float>(value), kTypeInt8);
}

void CameraGimbleController::sendAuxPinForCameraTrigg(QString output)
{
    // For example "9" clears any SERVOk_FUNCTION reading 10 and then sets SERVO9_FUNCTION to 10.
    makeOnlyCarrier(QStringLiteral("SERVO"), QStringLiteral("_FUNCTION"), kFunctionCameraTrigger,
                    output);
}

void CameraGimbleController::sendRCchannForCameraTrigg(QString channel)
{
    // The same 5 to 16 check as the output variant.
    const int wanted = triggerSlot(channel);
    if (wanted == 0) {
        qWarning() << "camera trigger: refused RC" << channel << "(a whole number 5 to 16 is taken)";
        return;
    }
    // A channel function moves like every other: set first, the old
    // channels cleared once the vehicle confirmed it.
    RcOption::move(m_parameters, kOptionCameraTrigger, wanted, float(kOptionCameraTrigger));
}

// ---------------------------------------------------------------- commands

void CameraGimbleController::sendCommand(uint8_t targetSystem, uint8_t targetComponent,
                                         uint16_t command, const std::array<float, 7> &params)
{
    CommandSender::Command c;
    c.command = command;
    c.params = params;
    // Commands are sent with the controller's own component id and delivered by the shared
    // CommandSender.
    c.componentId = kCommandComponent;
    c.targetSystem = targetSystem;
    c.targetComponent = targetComponent;
    CommandSender::instance()->send(c);
}

void CameraGimbleController::gimbalControlValue(double pitch, double yaw)
{
    // Both angles are multiplied by 100 before sending: pitch 12.5 goes out as 1250 in param1, yaw
    // in param3, roll stays 0, and param7 selects MAVLink targeting.
    sendCommand(kGimbalTargetSystem, kGimbalTargetComponent, MAV_CMD_DO_MOUNT_CONTROL,
                {static_cast<float>(pitch * 100), 0, static_cast<float>(yaw * 100), 0, 0, 0,
                 static_cast<float>(MAV_MOUNT_MODE_MAVLINK_TARGETING)});
    qDebug() << "Gimbal Control";
}

void CameraGimbleController::gimbalPitchStep(int step)
{
    // Steps are relative to the last reported orientation and do nothing before the first report:
    // pitch 10 with step -5 sends 5, that is 500.
    if (m_orientationReceived)
        gimbalControlValue(m_gimbalPitch + static_cast<float>(step), m_gimbalYaw);
}

void CameraGimbleController::gimbalYawStep(int step)
{
    if (m_orientationReceived)
        gimbalControlValue(m_gimbalPitch, m_gimbalYaw + static_cast<float>(step));
}

void CameraGimbleController::centerGimbal()
{
    // Centering also waits for a reported orientation.
    if (m_orientationReceived)
        gimbalControlValue(0, 0);
}

void CameraGimbleController::sendCameraTriggNowMsg()
{
    // Goes to the vehicle's own system at component 1, with param5 set to 1 and every other param
    // 0.
    sendCommand(VehicleIds::system(), 1, MAV_CMD_DO_DIGICAM_CONTROL, {0, 0, 0, 0, 1, 0, 0});
    qDebug() << "Camera capture";
}

// ------------------------------------------------------------- orientation

void CameraGimbleController::forgetOrientation()
{
    // Clearing the flag stops step and center commands until a new orientation arrives.
    m_gimbalRoll = m_gimbalPitch = m_gimbalYaw = 0;
    m_orientationReceived = false;
    emit gimbalRollChanged();
    emit gimbalPitchChanged();
    emit gimbalYawChanged();
    emit gimbalDataChanged();
}

void CameraGimbleController::_handleGimbalOrientation(const mavlink_message_t *message)
{
    if (!message)
        return;
    // A trimmed payload leaves the fields it does not carry at 0.
    mavlink_mount_orientation_t o;
    std::memset(&o, 0, sizeof(o));
    // The copy is capped at the message's own length and at the struct's size, so neither a short
    // nor an oversized length reads or writes past the buffers.
    const size_t length = std::min<size_t>(message->len, MAVLINK_MSG_ID_MOUNT_ORIENTATION_LEN);
    std::memcpy(&o, _MAV_PAYLOAD(message), length);
    // Changes of 0.5 or less are ignored and the old value kept: 10.2 followed by 10.6 still reads
    // 10.2 and emits nothing.
    if (qAbs(m_gimbalRoll - o.roll) > 0.5f) {
        m_gimbalRoll = o.roll;
        emit gimbalRollChanged();
    }
    if (qAbs(m_gimbalPitch - o.pitch) > 0.5f) {
        m_gimbalPitch = o.pitch;
        emit gimbalPitchChanged();
    }
    if (qAbs(m_gimbalYaw - o.yaw) > 0.5f) {
        m_gimbalYaw = o.yaw;
        emit gimbalYawChanged();
    }
    // gimbalDataChanged fires only on the first message after start or forgetOrientation.
    if (!m_orientationReceived) {
        m_orientationReceived = true;
        emit gimbalDataChanged();
    }
}

// ------------------------------------------------------------------ streaming

void CameraGimbleController::setCameraSource(std::unique_ptr<CameraSource> source)
{
    // A null source falls back to the multimedia layer, so m_cameras never holds null.
    m_cameras = source ? std::move(source) : std::make_unique<MultimediaCameraSource>();
}

QStringList CameraGimbleController::getAvailableCameraList()
{
    // The list is refreshed on each call and kept for later lookups.
    m_cameraNames = m_cameras->deviceNames();
    return m_cameraNames;
}

QStringList CameraGimbleController::getAvailableCameraRes(int index)
{
    m_resolutions.clear();
    // The list is clamped to the device count read now, which may differ from the last cached
    // list.
    const int count = m_cameras->deviceNames().size();
    if (count == 0)
        return m_resolutions;
    // Index 0 or less is the first camera, one past the end the last.
    const int position = qBound(0, index, count - 1);
    const QList<QSize> sizes = m_cameras->resolutions(position);
    for (const QSize &size : sizes) {
        // Each size is formatted as width x height, such as "1280x720".
        const QString text = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        m_resolutions << text;
        qDebug().noquote() << text;
    }
    return m_resolutions;
}

void CameraGimbleController::setCameraId(QString id, int index)
{
    // Stored as given and announced; nothing here checks the id or the index.
    m_cameraIndex = index;
    m_cameraId = id;
    emit cameraSettingChange(id);
    qDebug().noquote() << "CameraID Set " + id;
}

void CameraGimbleController::getStreamingKey(QString id)
{
    ServerApiConfig *config = ServerApiConfig::instance();
    const QUrl url = config->streamKeyUrl(id);
    qDebug().noquote() << "targateUlr : " + url.toString();
    // The reply is handled in the callback, with this object as the request's context.
    sendCloudRequest("GET", url, config->authorizationHeader(), QByteArray(), this,
                     [this](QNetworkReply *reply) { handleGetStreamKeyResponse(reply); });
}

void CameraGimbleController::handleGetStreamKeyResponse(QNetworkReply *reply)
{
    if (!reply)
        return;
    // The body carries the key: it is read, never logged.
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    // A missing field reads as an empty string, which later makes startFFMPEGStreaming refuse;
    // every "{}" is stripped from the URI.
    m_streamKey = body.value(m_streamKeyField).toString();
    m_streamUri = body.value(m_streamUriField).toString().remove(QStringLiteral("{}"));
    const int status = cloudReplyStatus(reply);
    qDebug().noquote() << QStringLiteral("Stream key reply: status %1, key of %2 characters")
                              .arg(status)
                              .arg(m_streamKey.size());
    // A 302 status emits nothing; 201 emits "sucess", every other status "failed", and listeners
    // compare these exact strings.
    if (status == 302)
        return;
    emit streamKeyReceived(status == 201 ? QStringLiteral("sucess") : QStringLiteral("failed"));
}

int CameraGimbleController::startFFMPEGStreaming(QString cameraName)
{
    // Each refusal is logged and the method returns -1; 0 means the encoder was started.
    auto refuse = [](const QString &reason) {
        qWarning().noquote() << "Video stream not started: " + reason;
        return -1;
    };
    // The checks run in order: key, idle encoder, output address, then camera name, so the first
    // failure is the one reported.
    if (m_streamKey.isEmpty())
        return refuse(QStringLiteral("there is no stream key"));
    if (m_encoder->state() != QProcess::NotRunning)
        return refuse(QStringLiteral("a stream is already running"));
    const QString outputProblem = EncoderCommand::outputRefusal(m_streamUri, m_streamKey);
    if (!outputProblem.isEmpty())
        return refuse(outputProblem);
    // Only a camera the multimedia layer names: a name from elsewhere could
    // be an option or a file of the encoder.
    if (cameraName.isEmpty() || !m_cameras->deviceNames().contains(cameraName))
        return refuse(QStringLiteral("no local camera is named ") + cameraName);

    // The encoder program comes from the settings, with a default; it is checked against the
    // current directory and two download folders before use.
    const QString program = SettingsHandler::keyedValue(EncoderCommand::programKey())
                                .toString(EncoderCommand::defaultProgram());
    const QString programProblem = EncoderCommand::programRefusal(
        program, QDir::currentPath(),
        {QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), QDir::homePath() + QStringLiteral("/Downloads")});
    if (!programProblem.isEmpty())
        return refuse(programProblem);

    // The output address is the URI with the key appended.
    const QStringList arguments = EncoderCommand::arguments(EncoderCommand::hostPlatform(),
                                                            m_cameras->encoderInput(cameraName),
                                                            m_streamUri + m_streamKey);
    // Set before the start: an encoder that fails at once reports through
    // the error handler, which clears it again.
    m_streaming = 1;
    m_encoder->start(program, arguments, QIODevice::ReadWrite);
    // If the error handler already ran during start, the flag is 0 and the call reports failure.
    if (!m_streaming)
        return -1;
    // The command file, including the key, is written only after a successful start; a failed
    // write is only logged and still returns 0.
    if (!writeFileAtomically(commandFileName(),
                             EncoderCommand::commandText(program, arguments, m_streamKey).toUtf8()))
        qWarning().noquote() << "Could not write " + commandFileName();
    return 0;
}

void CameraGimbleController::endStreaming(bool report)
{
    // The blocker keeps the kill from reaching ffmpegFinished, so this end is handled once, here.
    if (m_encoder->state() != QProcess::NotRunning) {
        // Closing kills the encoder; the end it causes is this one, not a
        // second one to report.
        const QSignalBlocker quiet(m_encoder);
        m_encoder->close();
    }
    const bool wasStreaming = m_streaming != 0;
    m_streaming = 0;
    // streamingStopped fires only when asked for and only when a stream had been marked running.
    if (report && wasStreaming)
        emit streamingStopped();
}

void CameraGimbleController::stopFFMPEGStreaming()
{
    // A stop asked for by the user ends the encoder without emitting streamingStopped.
    endStreaming(false);
}

void CameraGimbleController::ffmpegFinished(int exitCode, QProcess::ExitStatus status)
{
    qDebug() << "Video encoder ended, exit code" << exitCode << (status == QProcess::CrashExit ? "(crashed)" : "");
    // An encoder that ends by itself is reported through streamingStopped.
    endStreaming(true);
}

void CameraGimbleController::errorFFMPEGStreaming(QProcess::ProcessError error)
{
    // A crash is followed by the process's finished signal, which reports
    // the end; reporting it here too would announce one end twice.
    if (error == QProcess::Crashed)
        return;
    qWarning() << "Video encoder error" << error << m_encoder->errorString();
    endStreaming(true);
}
