#include "RCCalibrationController.h"

RCCalibrationController *RCCalibrationController::s_instance = nullptr;

RCCalibrationController *RCCalibrationController::instance()
{
    if (!s_instance)
        s_instance = new RCCalibrationController();
    return s_instance;
}

RCCalibrationController::RCCalibrationController(QObject *parent)
    : QObject(parent)
{
}

RCCalibrationController::~RCCalibrationController()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
