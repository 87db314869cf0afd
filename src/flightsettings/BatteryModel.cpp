#include "BatteryModel.h"

BatteryModel *BatteryModel::s_instance = nullptr;

BatteryModel *BatteryModel::instance()
{
    if (!s_instance)
        s_instance = new BatteryModel();
    return s_instance;
}

BatteryModel::BatteryModel(QObject *parent)
    : QObject(parent)
{
}

BatteryModel::~BatteryModel()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
