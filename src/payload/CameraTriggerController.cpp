/*
 * Turns each fly-view action into one fixed camera command or one fixed parameter write. Commands
 * go through the static send(), which fills a CommandSender::Command and hands it to the shared
 * CommandSender at once. Parameter writes go through ParamWrite with this object's ReadDatabase,
 * which is the only state the class keeps, so the methods may be called in any order.
 */
#include "CameraTriggerController.h"

#include "CommandSender.h"
#include "ParamWrite.h"
#include "MySerialPort.h"

namespace {
// Where the vehicle firmware takes the camera commands (the shot excepted).
constexpr uint8_t kCameraTargetSystem = 255;
constexpr uint8_t kCameraTargetComponent = 0;
// Parameter type given with the relay and camera settings below; resetCameraTriggDist passes 0
// instead.
constexpr uint8_t kTypeInt8 = MAV_PARAM_TYPE_INT8;
} // namespace

CameraTriggerController::CameraTriggerController(QObject *parent)
    : QObject(parent)
{
}

CameraTriggerController::~CameraTriggerController() = default;

// Copies every argument into one Command. The confirmation byte is 1 for the capture, trigger,
// mode and distance commands and 0 for the shot and the region-of-interest commands.
void CameraTriggerController::send(uint16_t command, const std::array<float, 7> &params,
                                   uint8_t targetSystem, uint8_t targetComponent,
                                   uint8_t confirmation)
{
    CommandSender::Command c;
    c.command = command;
    c.params = params;
    c.confirmation = confirmation;
    c.targetSystem = targetSystem;
    c.targetComponent = targetComponent;
    CommandSender::instance()->send(c);
}

void CameraTriggerController::sendCameraStartImageCap()
{
    // In the MAVLink common set the fourth parameter is the capture sequence number, here 1;
    // interval and image count stay 0.
    send(MAV_CMD_IMAGE_START_CAPTURE, {0, 0, 0, 1, 0, 0, 0}, kCameraTargetSystem,
         kCameraTargetComponent, 1);
}

void CameraTriggerController::sendCameraStopImageCap()
{
    send(MAV_CMD_IMAGE_STOP_CAPTURE, {}, kCameraTargetSystem, kCameraTargetComponent, 1);
}

void CameraTriggerController::sendCameraTrigger()
{
    // Parameter 1 = 1 enables triggering; all other parameters stay 0.
    send(MAV_CMD_DO_TRIGGER_CONTROL, {1, 0, 0, 0, 0, 0, 0}, kCameraTargetSystem,
         kCameraTargetComponent, 1);
}

void CameraTriggerController::sendCameraCaptureStatusRequest()
{
    // Parameter 1 = 1 asks for the capture status; 0 would ask for nothing.
    send(MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS, {1, 0, 0, 0, 0, 0, 0}, kCameraTargetSystem,
         kCameraTargetComponent, 1);
}

void CameraTriggerController::sendCameraStartVideoCap()
{
    send(MAV_CMD_VIDEO_START_CAPTURE, {}, kCameraTargetSystem, kCameraTargetComponent, 1);
}

void CameraTriggerController::sendCameraStopVideoCap()
{
    send(MAV_CMD_VIDEO_STOP_CAPTURE, {}, kCameraTargetSystem, kCameraTargetComponent, 1);
}

void CameraTriggerController::sendCameraResetSettings()
{
    send(MAV_CMD_RESET_CAMERA_SETTINGS, {}, kCameraTargetSystem, kCameraTargetComponent, 1);
}

void CameraTriggerController::sendCameraSetMode()
{
    send(MAV_CMD_SET_CAMERA_MODE, {}, kCameraTargetSystem, kCameraTargetComponent, 1);
}

void CameraTriggerController::sendCameraTriggDist()
{
    // Distance 0 with a shutter integration time of -1, which the MAVLink command takes as
    // "ignore".
    send(MAV_CMD_DO_SET_CAM_TRIGG_DIST, {0, -1, 0, 0, 0, 0, 0}, kCameraTargetSystem,
         kCameraTargetComponent, 1);
}

void CameraTriggerController::resetCameraTriggDist()
{
    // With the link closed nothing is written, so neither the vehicle nor the table changes.
    if (!MySerialPort::getInstance()->isSerialPortOpen())
        return;
    const QString name = QStringLiteral("CAM_TRIGG_DIST");
    ParamWrite::write(m_parameters, name, 0, 0);
}

void CameraTriggerController::sendCameraTriggNowMsg()
{
    // The shot alone goes to system 1, component 1, without confirmation; parameter 5 = 1 is the
    // shooting command of MAV_CMD_DO_DIGICAM_CONTROL.
    send(MAV_CMD_DO_DIGICAM_CONTROL, {0, 0, 0, 0, 1, 0, 0}, 1, 1, 0);
}

void CameraTriggerController::sendCameraPointCamHere()
{
    send(MAV_CMD_DO_SET_ROI, {0, 0, 0, 0, 20, 73, 3}, kCameraTargetSystem, kCameraTargetComponent,
         0);
}

void CameraTriggerController::sendCameraPointCamCoordi()
{
    // Its parameters are a location block: the command they belong to.
    send(MAV_CMD_DO_SET_ROI, {0, 0, 0, 0, 20, 73, 3}, kCameraTargetSystem, kCameraTargetComponent,
         0);
}

void CameraTriggerController::setCamRelayOn()
{
    ParamWrite::write(m_parameters, QStringLiteral("CAM_RELAY_ON"), 0, kTypeInt8);
}

void CameraTriggerController::setCamRelayPin()
{
    // Writes the fixed pin number shown, whatever the vehicle held before.
    ParamWrite::write(m_parameters, QStringLiteral("RELAY_PIN"), 54, kTypeInt8);
}

void CameraTriggerController::setCamRelayDefault()
{
    ParamWrite::write(m_parameters, QStringLiteral("RELAY_DEFAULT"), 0, kTypeInt8);
}

void CameraTriggerController::setCamType()
{
    ParamWrite::write(m_parameters, QStringLiteral("CAM_TYPE"), 0, kTypeInt8);
}

void CameraTriggerController::setCamTriggOn()
{
    // Writes 1, where the relay-on, relay-default and camera-type setters write 0.
    ParamWrite::write(m_parameters, QStringLiteral("CAM_TRIGG_TYPE"), 1, kTypeInt8);
}

void CameraTriggerController::stepZoom(int) {}
