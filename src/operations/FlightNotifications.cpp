#include "FlightNotifications.h"

#include "FlightNotificationList.h"
#include "MainWindowGlobalContext.h"
#include "OperationsClock.h"
#include "RecordWitness.h"
#include "databaseoperations.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kListKey = QStringLiteral("name");

// A null QString binds as SQL NULL; the store's texts are never NULL, so a
// missing drone id, name or flight id is stored as an empty text (the export
// and the filters then see "" like for any other row).
QString storedText(const QString &text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace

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
    connect(RecordWitness::instance(), &RecordWitness::owned, this, &FlightNotifications::ownRows);
    connect(RecordWitness::instance(), &RecordWitness::unowned, this, &FlightNotifications::disownRows);
    scheduleLogCleanup();
}

FlightNotifications::~FlightNotifications()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

bool FlightNotifications::storeOpen()
{
    databaseoperations *store = databaseoperations::instance();
    return store->isOpen() || store->openDatabase();
}

void FlightNotifications::addFlightLogs(QString droneId, QString droneName, QString flightType,
                                        QString flightId, QString text)
{
    const qint64 row = storeRow(droneId, droneName, flightType, flightId, text, -1);
    if (row >= 0 && m_linkRowsAfter >= 0)
        m_linkRows.append(row);
}

void FlightNotifications::addVehicleEvent(const QString &flightType, const QString &text,
                                          const QString &droneName, const QString &nameOf)
{
    // Witnessed before it is stored: the proof must be asked after it.
    const qint64 ticket = RecordWitness::instance()->witness();
    const qint64 row = storeRow(QString(), QString(), flightType, QString(), text, ticket);
    if (row >= 0 && ticket > 0)
        m_pending.append({ticket, row, droneName, nameOf});
}

qint64 FlightNotifications::storeRow(const QString &droneId, const QString &droneName,
                                     const QString &flightType, const QString &flightId, const QString &text,
                                     qint64 owner)
{
    deleteOldLogEntries();
    if (!storeOpen())
        return -1;
    const QDateTime at = OperationsClock::now();
    const QString now = at.toString(kStampFormat);
    // A repeat folds only into the row right before it: every other row
    // stays where it happened, so armed, disarmed, armed reads as three rows
    // in that order and no row is ever deleted for a fold.
    if (foldIntoLastRow(droneId, droneName, flightType, flightId, text, at, owner))
        return -1;

    QSqlQuery insert(databaseoperations::instance()->database());
    insert.prepare(QStringLiteral(
        "INSERT INTO FlightLogs (droneId, droneName, flightType, flightId, flightTextLogs, "
        "logArrivalTime) VALUES (:droneId, :droneName, :flightType, :flightId, :flightTextLogs, "
        ":logArrivalTime);"));
    insert.bindValue(QStringLiteral(":droneId"), storedText(droneId));
    insert.bindValue(QStringLiteral(":droneName"), storedText(droneName));
    insert.bindValue(QStringLiteral(":flightType"), storedText(flightType));
    insert.bindValue(QStringLiteral(":flightId"), storedText(flightId));
    insert.bindValue(QStringLiteral(":flightTextLogs"), storedText(text));
    insert.bindValue(QStringLiteral(":logArrivalTime"), now);
    const bool stored = insert.exec();
    if (!stored && !m_insertFailing)
        qWarning().noquote() << "Notifications are not being stored:" << insert.lastError().text();
    m_insertFailing = !stored;
    if (!stored) {
        m_lastRow = LastRow();
        return -1;
    }
    const qint64 row = insert.lastInsertId().toLongLong();
    m_lastRow = {droneId, droneName, flightType, flightId, text, row, 1, at, owner};
    return row;
}

void FlightNotifications::ownRows(qint64 upTo, const QString &droneId)
{
    if (!storeOpen())
        return;
    QSqlDatabase db = databaseoperations::instance()->database();
    const bool inTransaction = db.transaction();
    while (!m_pending.isEmpty() && m_pending.first().ticket <= upTo) {
        const PendingRow p = m_pending.takeFirst();
        // The name belongs to the id it was looked up for.
        const QString name = p.nameOf == droneId ? p.droneName : QString();
        QSqlQuery own(db);
        own.prepare(QStringLiteral("UPDATE FlightLogs SET droneId = :droneId, droneName = :droneName "
                                   "WHERE rowid = :row AND droneId = ''"));
        own.bindValue(QStringLiteral(":droneId"), storedText(droneId));
        own.bindValue(QStringLiteral(":droneName"), storedText(name));
        own.bindValue(QStringLiteral(":row"), p.row);
        if (!own.exec())
            qWarning().noquote() << "A notification stays under no drone:" << own.lastError().text();
        if (m_linkRowsAfter >= 0)
            m_linkRows.append(p.row);
        if (m_lastRow.row == p.row) {
            m_lastRow.owner = -2;
            m_lastRow.droneId = droneId;
            m_lastRow.droneName = name;
        }
    }
    if (inTransaction)
        db.commit();
}

void FlightNotifications::disownRows(qint64 upTo)
{
    while (!m_pending.isEmpty() && m_pending.first().ticket <= upTo) {
        if (m_lastRow.row == m_pending.first().row)
            m_lastRow.owner = 0;
        m_pending.removeFirst();
    }
}

bool FlightNotifications::foldIntoLastRow(const QString &droneId, const QString &droneName,
                                          const QString &flightType, const QString &flightId,
                                          const QString &text, const QDateTime &at, qint64 owner)
{
    // A vehicle's event folds only into one whose owner is as unknown as
    // its own: nobody's into nobody's, waiting into waiting (the row then
    // waits for the proof of the later event); never into a row proven or
    // written with an id.
    const bool sameOwner = owner > 0 ? m_lastRow.owner > 0 : m_lastRow.owner == owner;
    if (!sameOwner)
        return false;
    // The same vehicle (its id and name as this link wrote them: two
    // vehicles with no id are never taken for one, a new link starts with
    // no last row), the same kind, flight and text, within the window.
    const LastRow &r = m_lastRow;
    if (r.row < 0 || r.droneId != droneId || r.droneName != droneName || r.flightType != flightType
        || r.flightId != flightId || r.text != text || r.lastAt.secsTo(at) > kFoldWindowS
        || r.lastAt.secsTo(at) < 0)
        return false;
    QSqlDatabase db = databaseoperations::instance()->database();
    const bool inTransaction = db.transaction();
    QSqlQuery fold(db);
    // Still the newest row and still the text this run wrote (another
    // program's row since, the day's clean-up or a store replaced: a row
    // anew). The first time stays; the count is in the text, the last time
    // beside the row.
    fold.prepare(QStringLiteral("UPDATE FlightLogs SET flightTextLogs = :folded "
                                "WHERE rowid = :row AND flightTextLogs = :was "
                                "AND rowid = (SELECT MAX(rowid) FROM FlightLogs);"));
    fold.bindValue(QStringLiteral(":folded"), foldedText(text, r.count + 1));
    fold.bindValue(QStringLiteral(":row"), r.row);
    fold.bindValue(QStringLiteral(":was"), r.count == 1 ? storedText(text) : foldedText(text, r.count));
    bool folded = fold.exec() && fold.numRowsAffected() == 1;
    if (folded) {
        QSqlQuery last(db);
        last.prepare(QStringLiteral("INSERT OR REPLACE INTO FlightLogRepeats (logRow, lastArrivalTime) "
                                    "VALUES (:row, :last);"));
        last.bindValue(QStringLiteral(":row"), r.row);
        last.bindValue(QStringLiteral(":last"), at.toString(kStampFormat));
        folded = last.exec();
    }
    if (inTransaction && !(folded ? db.commit() : db.rollback()))
        return false;
    if (!folded)
        return false;
    ++m_lastRow.count;
    m_lastRow.lastAt = at;
    if (owner > 0) {
        m_lastRow.owner = owner;
        for (PendingRow &p : m_pending)
            if (p.row == r.row)
                p.ticket = owner;
    }
    return true;
}

QString FlightNotifications::foldedText(const QString &text, int count)
{
    return QStringLiteral("%1 (\u00d7%2)").arg(text).arg(count);
}

void FlightNotifications::beginLinkRows()
{
    m_linkRowsAfter = -1;
    m_linkRows.clear();
    // A new link's rows are its own: no repeat folds into the last link's
    // row (nor takes this link's drone id).
    m_lastRow = LastRow();
    if (!storeOpen())
        return;
    QSqlQuery last(databaseoperations::instance()->database());
    if (last.exec(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM FlightLogs")) && last.next())
        m_linkRowsAfter = last.value(0).toLongLong();
}

void FlightNotifications::rekeyLinkRows(const QString &held, const QString &learned)
{
    if (m_linkRowsAfter < 0 || m_linkRows.isEmpty() || !storeOpen())
        return;
    QSqlDatabase db = databaseoperations::instance()->database();
    const bool inTransaction = db.transaction();
    bool ok = true;
    for (const qint64 row : qAsConst(m_linkRows)) {
        QSqlQuery rekey(db);
        rekey.prepare(QStringLiteral("UPDATE FlightLogs SET droneId = :learned WHERE rowid = :row "
                                     "AND (droneId = :held OR droneId = '')"));
        rekey.bindValue(QStringLiteral(":learned"), storedText(learned));
        rekey.bindValue(QStringLiteral(":row"), row);
        rekey.bindValue(QStringLiteral(":held"), storedText(held));
        if (!rekey.exec()) {
            ok = false;
            qWarning().noquote() << "Notifications keep the id they were written with:"
                                 << rekey.lastError().text();
            break;
        }
    }
    if (inTransaction && !(ok ? db.commit() : db.rollback()))
        qWarning().noquote() << "Notifications keep the id they were written with";
}

void FlightNotifications::deleteOldLogEntries()
{
    if (!storeOpen())
        return;
    const QString cutoff = OperationsClock::now().addDays(-1).toString(kStampFormat);
    QSqlQuery remove(databaseoperations::instance()->database());
    remove.prepare(QStringLiteral("DELETE FROM FlightLogs WHERE logArrivalTime < :cutoffTime"));
    remove.bindValue(QStringLiteral(":cutoffTime"), cutoff);
    // A row's last time goes with its row.
    if (remove.exec() && remove.numRowsAffected() > 0)
        QSqlQuery(databaseoperations::instance()->database())
            .exec(QStringLiteral("DELETE FROM FlightLogRepeats WHERE logRow NOT IN (SELECT rowid FROM FlightLogs)"));
}

void FlightNotifications::scheduleLogCleanup()
{
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &FlightNotifications::deleteOldLogEntries);
    timer->start(m_cleanupIntervalMs);
    m_cleanupTimers.append(timer);
}

void FlightNotifications::setCleanupInterval(int ms)
{
    m_cleanupIntervalMs = ms;
    for (QTimer *timer : qAsConst(m_cleanupTimers))
        timer->start(ms);
}

QString FlightNotifications::newestRows(const QString &condition)
{
    // Newest first and no more than the list shows, in the query itself: a
    // busy day holds tens of thousands of rows, and reading them all (the
    // list would drop most) stalls the window for a second. Rows are taken
    // in stored order, which is arrival order.
    return QStringLiteral("SELECT * FROM FlightLogs") + condition
           + QStringLiteral(" ORDER BY rowid DESC LIMIT :cap");
}

void FlightNotifications::fill(QSqlQuery &query, Filter filter)
{
    FlightNotificationList *list = FlightNotificationList::instance();
    const QSqlRecord rec = query.record();
    const int cDroneId = rec.indexOf(QStringLiteral("droneId"));
    const int cDroneName = rec.indexOf(QStringLiteral("droneName"));
    const int cType = rec.indexOf(QStringLiteral("flightType"));
    const int cFlightId = rec.indexOf(QStringLiteral("flightId"));
    const int cText = rec.indexOf(QStringLiteral("flightTextLogs"));
    const int cTime = rec.indexOf(QStringLiteral("logArrivalTime"));
    std::vector<FlightNotificationRow> newestFirst;
    while (query.next())
        newestFirst.push_back({query.value(cDroneId).toString(), query.value(cDroneName).toString(),
                               query.value(cType).toString(), query.value(cFlightId).toString(),
                               query.value(cText).toString(), query.value(cTime).toString()});
    // The filters and the list take the rows oldest first, as stored.
    const bool npnt = MainWindowGlobalContext::getInstance()->getNPNTFlagStatus() == 1;
    std::vector<FlightNotificationRow> handed;
    handed.reserve(newestFirst.size());
    QString previous;
    for (auto row = newestFirst.rbegin(); row != newestFirst.rend(); ++row) {
        bool handOver = true;
        if (filter == Filter::KindFilter) {
            if (row->text == previous)
                handOver = npnt;
            // With the flag set every other kind, "NPNT" included, is shown.
        } else if (filter == Filter::WarningsRepeats) {
            handOver = row->text != previous && !row->text.isEmpty();
        }
        previous = row->text;
        if (handOver)
            handed.push_back(std::move(*row));
    }
    list->addAssets(handed, kListKey);
}

void FlightNotifications::fillNewest(const QString &condition, Filter filter,
                                     const QHash<QString, QString> &bound)
{
    FlightNotificationList *list = FlightNotificationList::instance();
    list->clearListData();
    if (!storeOpen())
        return;
    QSqlQuery query(databaseoperations::instance()->database());
    query.setForwardOnly(true);
    query.prepare(newestRows(condition));
    for (auto it = bound.cbegin(); it != bound.cend(); ++it)
        query.bindValue(it.key(), storedText(it.value()));
    query.bindValue(QStringLiteral(":cap"), list->capacity());
    if (query.exec())
        fill(query, filter);
}

void FlightNotifications::readFlightLogs()
{
    fillNewest(QString(), Filter::All, {});
}

void FlightNotifications::getLogsAsPerDroneId(QString droneId)
{
    fillNewest(QStringLiteral(" WHERE droneId = :droneId"), Filter::All,
               {{QStringLiteral(":droneId"), droneId}});
}

void FlightNotifications::fillMatching(const char *droneColumn, const QString &drone, const QString &kind,
                                       Filter filter)
{
    // Each chosen filter narrows the rows; an empty one leaves them all.
    QStringList parts;
    QHash<QString, QString> bound;
    if (!drone.isEmpty()) {
        parts << QLatin1String(droneColumn) + QStringLiteral(" = :drone");
        bound.insert(QStringLiteral(":drone"), drone);
    }
    if (!kind.isEmpty()) {
        parts << QStringLiteral("flightType = :flightType");
        bound.insert(QStringLiteral(":flightType"), kind);
    }
    fillNewest(parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND ")),
               filter, bound);
}

void FlightNotifications::getLogsAsPerDroneName(QString droneName)
{
    fillMatching("droneName", droneName, QString(), Filter::KindFilter);
}

void FlightNotifications::getFlightTypeNotification(QString droneName)
{
    fillMatching("droneName", droneName, QStringLiteral("Flight"), Filter::All);
}

void FlightNotifications::getFlightWarningsNotification(QString droneName)
{
    fillMatching("droneName", droneName, QStringLiteral("Warnings"), Filter::WarningsRepeats);
}

void FlightNotifications::getLogsAsPerDroneNameAndType(QString droneName, QString flightType)
{
    fillMatching("droneName", droneName, flightType, Filter::All);
}

void FlightNotifications::showRows(const QString &droneId, const QString &kind)
{
    if (kind == QLatin1String("NPNT"))
        fillNpnt(QStringLiteral("DroneId"), droneId);
    else if (kind == QLatin1String("Warnings"))
        fillMatching("droneId", droneId, kind, Filter::WarningsRepeats);
    else if (kind == QLatin1String("All") || kind.isEmpty())
        fillMatching("droneId", droneId, QString(), Filter::KindFilter);
    else
        fillMatching("droneId", droneId, kind, Filter::All);
}

QVariantList FlightNotifications::storedDrones()
{
    QVariantList drones;
    if (!storeOpen())
        return drones;
    // A drone is known by the id its rows carry (a link gives its rows the
    // id it learned); most rows carry no name, so the label is the newest
    // name any row of that id has, or else the id itself.
    QSqlQuery query(databaseoperations::instance()->database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT f.droneId, (SELECT n.droneName FROM FlightLogs n WHERE n.droneId = f.droneId "
            "AND n.droneName <> '' ORDER BY n.rowid DESC LIMIT 1) FROM FlightLogs f "
            "WHERE f.droneId <> '' GROUP BY f.droneId ORDER BY f.droneId")))
        return drones;
    while (query.next()) {
        const QString id = query.value(0).toString();
        const QString name = query.value(1).toString();
        drones.append(QVariantMap {{QStringLiteral("droneId"), id},
                                   {QStringLiteral("label"), name.isEmpty() ? id : name}});
    }
    return drones;
}

void FlightNotifications::getNPNTTypeNotification(QString droneName)
{
    fillNpnt(QStringLiteral("DroneName"), droneName);
}

void FlightNotifications::fillNpnt(const QString &droneColumn, const QString &drone)
{
    FlightNotificationList *list = FlightNotificationList::instance();
    list->clearListData();
    if (!storeOpen())
        return;
    QSqlQuery query(databaseoperations::instance()->database());
    query.setForwardOnly(true);
    // The column is one of the two fixed names above, never outside text.
    QString statement = QStringLiteral("SELECT * FROM Notifications WHERE Type = 'NPNT'");
    if (!drone.isEmpty())
        statement += QStringLiteral(" AND ") + droneColumn + QStringLiteral(" = :drone");
    query.prepare(statement);
    if (!drone.isEmpty())
        query.bindValue(QStringLiteral(":drone"), drone);
    if (!query.exec())
        return;
    while (query.next())
        list->addAsset(query.value(QStringLiteral("DroneId")).toString(),
                       query.value(QStringLiteral("DroneName")).toString(),
                       query.value(QStringLiteral("Type")).toString(),
                       query.value(QStringLiteral("FlightId")).toString(),
                       query.value(QStringLiteral("TextLog")).toString(),
                       query.value(QStringLiteral("DateAndTime")).toString(), kListKey);
}

int FlightNotifications::getFlightWarningsCount()
{
    m_warningsCount = 0;
    if (!storeOpen())
        return 0;
    QSqlQuery query(databaseoperations::instance()->database());
    if (query.exec(QStringLiteral("SELECT COUNT(*) FROM FlightLogs WHERE flightType = 'Warnings'"))
        && query.next())
        m_warningsCount = query.value(0).toInt();
    return m_warningsCount;
}
