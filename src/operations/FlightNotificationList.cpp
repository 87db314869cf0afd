#include "FlightNotificationList.h"

FlightNotificationList *FlightNotificationList::s_instance = nullptr;

FlightNotificationList *FlightNotificationList::instance()
{
    if (!s_instance)
        s_instance = new FlightNotificationList();
    return s_instance;
}

FlightNotificationList::FlightNotificationList(QObject *parent)
    : QObject(parent)
{
}

FlightNotificationList::~FlightNotificationList()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
