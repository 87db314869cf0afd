#include "AllSensorListModel.h"

AllSensorListModel *AllSensorListModel::s_instance = nullptr;

AllSensorListModel *AllSensorListModel::instance()
{
    if (!s_instance)
        s_instance = new AllSensorListModel();
    return s_instance;
}

AllSensorListModel::AllSensorListModel(QObject *parent)
    : QObject(parent)
{
}

AllSensorListModel::~AllSensorListModel()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
