#pragma once

// Reads the notification store back as the station wrote it, for suites that
// check what a page or the link stored.

#include "FlightNotificationRow.h"
#include "databaseoperations.h"

#include <QList>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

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

// The events of one kind, oldest first, as the operator lived them: a row
// that folds repeats ("... (\u00d73)") stands for that many events, so a
// suite counts events whether or not the store folded them.
inline QStringList storedEvents(const QString &kind)
{
    static const QRegularExpression folded(QStringLiteral("^(.*) \\(\u00d7(\\d+)\\)$"));
    QStringList texts;
    for (const FlightNotificationRow &r : storedNotifications()) {
        if (r.flightType != kind)
            continue;
        const QRegularExpressionMatch m = folded.match(r.text);
        const int count = m.hasMatch() ? m.captured(2).toInt() : 1;
        for (int i = 0; i < count; ++i)
            texts.append(m.hasMatch() ? m.captured(1) : r.text);
    }
    return texts;
}
