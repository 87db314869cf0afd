#include "RCChannelModel.h"

RCChannelModel *RCChannelModel::s_instance = nullptr;

RCChannelModel *RCChannelModel::instance()
{
    if (!s_instance)
        s_instance = new RCChannelModel();
    return s_instance;
}

RCChannelModel::RCChannelModel(QObject *parent)
    : QObject(parent)
{
}

RCChannelModel::~RCChannelModel()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
