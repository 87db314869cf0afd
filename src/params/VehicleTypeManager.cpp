#include "VehicleTypeManager.h"

VehicleTypeManager *VehicleTypeManager::s_instance = nullptr;

VehicleTypeManager *VehicleTypeManager::instance()
{
    if (!s_instance)
        s_instance = new VehicleTypeManager();
    return s_instance;
}

VehicleTypeManager::VehicleTypeManager(QObject *parent)
    : QObject(parent)
{
}

VehicleTypeManager::~VehicleTypeManager()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
