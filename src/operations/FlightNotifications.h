#pragma once

#include "FlightNotificationRow.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

class QSqlQuery;
class QTimer;

// The operator's notifications: vehicle warnings and flight events, kept for
// one day in the store that databaseoperations opens, and listed through
// FlightNotificationList. Nothing is held in memory but the last rows
// accepted (to drop and fold repeats) and the last warnings count.
//
// Every operation first makes sure the store is open; when it cannot be
// opened the operation does nothing (queries leave the list empty, the count
// is 0) and the next operation tries again.
class FlightNotifications : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCleanupIntervalMs = 3600000; // hourly

    static FlightNotifications *instance();
    ~FlightNotifications() override;

    Q_INVOKABLE void addFlightLogs(QString droneId, QString droneName, QString flightType,
                                   QString flightId, QString text);
    // An event of the vehicle on the link (armed, disarmed, a mode change,
    // a warning it sent): kept under the drone that did it, as the link's
    // proof of identity tells (RecordWitness), or under none. The row is
    // kept at once under none and takes its drone when the proof comes;
    // `droneName` (the name of `nameOf`, the drone id known at the moment)
    // goes with it only when the proof names that drone.
    Q_INVOKABLE void addVehicleEvent(const QString &flightType, const QString &text)
    {
        addVehicleEvent(flightType, text, QString(), QString());
    }
    void addVehicleEvent(const QString &flightType, const QString &text, const QString &droneName,
                         const QString &nameOf);
    Q_INVOKABLE void readFlightLogs();
    // The queries below refill the list with the rows of that drone (every
    // drone for an empty name or id) and of that kind only ("All": every
    // kind, repeats of one text collapsed; "Warnings": repeats and empty
    // texts dropped; "NPNT": from its own table).
    Q_INVOKABLE void getNPNTTypeNotification(QString droneName);
    Q_INVOKABLE void getFlightTypeNotification(QString droneName);
    Q_INVOKABLE void getFlightWarningsNotification(QString droneName);
    Q_INVOKABLE int getFlightWarningsCount();
    Q_INVOKABLE void getLogsAsPerDroneId(QString droneId);
    Q_INVOKABLE void getLogsAsPerDroneName(QString droneName);
    Q_INVOKABLE void getLogsAsPerDroneNameAndType(QString droneName, QString flightType);
    // The notification page's one query: by the drone id the rows carry
    // (most rows of a link carry no name) and the kind "All", "Flight",
    // "Warnings" or "NPNT".
    Q_INVOKABLE void showRows(const QString &droneId, const QString &kind);
    // The drones the store holds rows of, by id: each {droneId, label}, the
    // label the newest name stored for that id, or the id. Rows without an
    // id are shown only when no drone is chosen.
    Q_INVOKABLE QVariantList storedDrones();
    Q_INVOKABLE void deleteOldLogEntries();
    // One drone per link. beginLinkRows() marks where a new link's rows
    // start; rekeyLinkRows() gives the link's rows written since then under
    // `held`, or under no id, the id the link learned: the vehicle's events
    // proven its own and the rows written with the link's id. A vehicle's
    // event kept under none (nobody's) stays so. Rows of earlier links keep
    // theirs (a board may have flown as another drone before).
    void beginLinkRows();
    void rekeyLinkRows(const QString &held, const QString &learned);
    Q_INVOKABLE void scheduleLogCleanup();

    // Tests shorten the hourly clean-up: applies to every clean-up timer,
    // running or started later.
    void setCleanupInterval(int ms);
    int cleanupTimerCount() const { return m_cleanupTimers.size(); }
    // Forgets the last accepted row, as a fresh store would.
    void forgetLastAccepted() { m_lastRow = LastRow(); }
    // Vehicle events waiting for the proof of who did them.
    int pendingVehicleEvents() const { return m_pending.size(); }
    // A repeat of one event (the same text of the same drone, name, kind and
    // flight as the row right before it, written by this link, within this
    // long of that row's last time) folds into that row: its text counts it
    // ("... (x12)"), its time stays the first one's and the table
    // FlightLogRepeats holds the last, by the row's number. Any other row between makes a row anew, so the record
    // keeps every event in the order it happened and no row is deleted.
    static constexpr int kFoldWindowS = 600;
    static QString foldedText(const QString &text, int count);

private:
    explicit FlightNotifications(QObject *parent = nullptr);
    // The guard every operation starts with.
    static bool storeOpen();
    // How a query's rows reach the list.
    enum class Filter { All, KindFilter, WarningsRepeats };
    void fill(QSqlQuery &query, Filter filter);
    // The statement of a list-filling query: the condition (empty, or
    // " WHERE ..."), newest rows first, at most ":cap" of them.
    static QString newestRows(const QString &condition);
    // Clears the list, applies the guard, runs the bounded statement with the
    // bound values and the list's capacity, and fills the list.
    void fillNewest(const QString &condition, Filter filter, const QHash<QString, QString> &bound);
    // fillNewest with the rows whose drone column (a fixed column name)
    // equals the drone, and whose kind is the kind; an empty one matches all.
    void fillMatching(const char *droneColumn, const QString &drone, const QString &kind, Filter filter);
    void fillNpnt(const QString &droneColumn, const QString &drone);

    // Folds the event into the newest row when it repeats that row's
    // event; false when it is a row of its own. `owner` tells a vehicle's
    // event (its ticket, 0 nobody's) from a row written with its id (-1).
    bool foldIntoLastRow(const QString &droneId, const QString &droneName, const QString &flightType,
                         const QString &flightId, const QString &text, const QDateTime &at,
                         qint64 owner = -1);
    // Stores the row; its number, or -1 when it was folded or not stored.
    qint64 storeRow(const QString &droneId, const QString &droneName, const QString &flightType,
                    const QString &flightId, const QString &text, qint64 owner);
    void ownRows(qint64 upTo, const QString &droneId);
    void disownRows(qint64 upTo);

    static FlightNotifications *s_instance;
    // The newest row this link stored, for folding repeats.
    struct LastRow
    {
        QString droneId;
        QString droneName;
        QString flightType;
        QString flightId;
        QString text;
        qint64 row = -1;
        int count = 1;
        QDateTime lastAt;
        // -1: written with its id; 0: a vehicle's event, nobody's; > 0 its
        // ticket while it waits for the proof; -2 proven (no repeat that
        // is not yet proven folds into it).
        qint64 owner = -1;
    };
    // A vehicle's event waiting for the proof.
    struct PendingRow
    {
        qint64 ticket = 0;
        qint64 row = -1;
        QString droneName;
        QString nameOf;
    };
    QList<PendingRow> m_pending;
    // The rows of this link's vehicle a learned id rekeys.
    QList<qint64> m_linkRows;
    LastRow m_lastRow;
    // Set while inserts fail, so that a store failing after its open says so
    // once, not once per notification.
    bool m_insertFailing = false;
    int m_warningsCount = 0;
    // The last row before the current link's first; -1: no mark.
    qint64 m_linkRowsAfter = -1;
    int m_cleanupIntervalMs = kCleanupIntervalMs;
    QList<QTimer *> m_cleanupTimers;
};
