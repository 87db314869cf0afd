#pragma once

#include <QString>

// One notification as the store keeps it; all six fields are text.
struct FlightNotificationRow
{
    QString droneId;
    QString droneName;
    QString flightType;
    QString flightId;
    QString text;
    QString arrivalTime; // local time, "yyyy-MM-dd hh:mm:ss"
};
