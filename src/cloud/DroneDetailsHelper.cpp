#include "DroneDetailsHelper.h"

DroneDetailsHelper *DroneDetailsHelper::s_instance = nullptr;

DroneDetailsHelper *DroneDetailsHelper::instance()
{
    if (!s_instance)
        s_instance = new DroneDetailsHelper();
    return s_instance;
}

DroneDetailsHelper::DroneDetailsHelper(QObject *parent)
    : QObject(parent)
{
}

DroneDetailsHelper::~DroneDetailsHelper()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
