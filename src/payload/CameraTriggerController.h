#pragma once

#include <QObject>

#include <array>
#include <cstdint>

#include "ReadDatabase.h"

// Fixed camera commands and camera/relay parameters, for the fly view (one
// instance it creates). Every value sent is a constant.
//
// The commands are COMMAND_LONG frames of the station's own identity
// (255/190), always MAVLink 2, numbered at the link's writer on that
// identity's one counter like every other frame of it: the vehicle counts
// gaps in a sender's numbers as lost packets. All but the shot are addressed
// to 255/0, where the vehicle firmware takes them.
class CameraTriggerController : public QObject
{
    Q_OBJECT
public:
    explicit CameraTriggerController(QObject *parent = nullptr);
    ~CameraTriggerController() override;

    Q_INVOKABLE void sendCameraStartImageCap();
    Q_INVOKABLE void sendCameraStopImageCap();
    Q_INVOKABLE void sendCameraTrigger();
    Q_INVOKABLE void sendCameraCaptureStatusRequest();
    Q_INVOKABLE void sendCameraStartVideoCap();
    Q_INVOKABLE void sendCameraStopVideoCap();
    Q_INVOKABLE void sendCameraResetSettings();
    Q_INVOKABLE void sendCameraSetMode();
    // Trigger distance 0: stops distance triggering.
    Q_INVOKABLE void sendCameraTriggDist();
    // CAM_TRIGG_DIST = 0 while the link is open, the table at once.
    Q_INVOKABLE void resetCameraTriggDist();
    Q_INVOKABLE void sendCameraTriggNowMsg();
    // Points the camera at a fixed location (latitude 20, longitude 73,
    // altitude 3), as MAV_CMD_DO_SET_ROI.
    Q_INVOKABLE void sendCameraPointCamHere();
    Q_INVOKABLE void sendCameraPointCamCoordi();
    Q_INVOKABLE void setCamRelayOn();
    Q_INVOKABLE void setCamRelayPin();
    Q_INVOKABLE void setCamRelayDefault();
    Q_INVOKABLE void setCamType();
    Q_INVOKABLE void setCamTriggOn();
    Q_INVOKABLE void stepZoom(int direction);

private:
    static void send(uint16_t command, const std::array<float, 7> &params, uint8_t targetSystem,
                     uint8_t targetComponent, uint8_t confirmation);

    ReadDatabase m_parameters;
};
