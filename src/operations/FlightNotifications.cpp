#include "FlightNotifications.h"

#include <QDateTime>

FlightNotifications *FlightNotifications::s_instance = nullptr;

FlightNotifications *FlightNotifications::instance()
{
    if (!s_instance)
        s_instance = new FlightNotifications();
    return s_instance;
}

FlightNotifications::FlightNotifications(QObject *parent)
    : QObject(parent)
{
}

FlightNotifications::~FlightNotifications()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void FlightNotifications::addFlightLogs(const QString &droneId, const QString &droneName,
                                        const QString &flightType, const QString &flightId,
                                        const QString &text)
{
    Row row {droneId, droneName, flightType, flightId, text,
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    // The same row twice within its second is one notification.
    if (m_rows.contains(row))
        return;
    m_rows.append(row);
    emit notificationAdded();
}
