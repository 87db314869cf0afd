#include "ObstacleHandler.h"

ObstacleHandler *ObstacleHandler::s_instance = nullptr;

ObstacleHandler *ObstacleHandler::instance()
{
    if (!s_instance)
        s_instance = new ObstacleHandler();
    return s_instance;
}

ObstacleHandler::ObstacleHandler(QObject *parent)
    : QObject(parent)
{
}

ObstacleHandler::~ObstacleHandler()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
