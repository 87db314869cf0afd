#pragma once

// Reads the notification store back as the station wrote it, for suites that
// check what a page or the link stored.

#include "FlightNotificationRow.h"
#include "databaseoperations.h"

#include <QList>
#include <QSqlQuery>

inline QList<FlightNotificationRow> storedNotifications()
{
    QList<FlightNotificationRow> rows;
    databaseoperations *store = databaseoperations::instance();
    if (!store->isOpen() && !store->openDatabase())
        return rows;
    QSqlQuery q(store->database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT droneId, droneName, flightType, flightId, flightTextLogs, "
                               "logArrivalTime FROM FlightLogs ORDER BY rowid")))
        return rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                     q.value(3).toString(), q.value(4).toString(), q.value(5).toString()});
    return rows;
}
