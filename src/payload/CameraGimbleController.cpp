#include "CameraGimbleController.h"

#include <QtMath>

CameraGimbleController *CameraGimbleController::s_instance = nullptr;

CameraGimbleController *CameraGimbleController::instance()
{
    if (!s_instance)
        s_instance = new CameraGimbleController();
    return s_instance;
}

CameraGimbleController::CameraGimbleController(QObject *parent)
    : QObject(parent)
{
}

CameraGimbleController::~CameraGimbleController()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void CameraGimbleController::_handleGimbalOrientation(mavlink_message_t message)
{
    mavlink_mount_orientation_t o;
    mavlink_msg_mount_orientation_decode(&message, &o);
    if (qAbs(o.roll - m_roll) > 0.5f) {
        m_roll = o.roll;
        emit gimbalRollChanged();
    }
    if (qAbs(o.pitch - m_pitch) > 0.5f) {
        m_pitch = o.pitch;
        emit gimbalPitchChanged();
    }
    if (qAbs(o.yaw - m_yaw) > 0.5f) {
        m_yaw = o.yaw;
        emit gimbalYawChanged();
    }
}
