#include "CameraGimbleController.h"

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
