#include "FlightNotifications.h"

#include "FlightNotificationList.h"
#include "MainWindowGlobalContext.h"
#include "OperationsClock.h"
#include "databaseoperations.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kListKey = QStringLiteral("name");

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
    deleteOldLogEntries();
    if (!storeOpen())
        return;
    const QString now = OperationsClock::now().toString(kStampFormat);
    // A repeat is the same text of the same flight within the same second,
    // whichever drone or kind it came with.
    if (flightId == m_last.flightId && text == m_last.text && now == m_last.arrivalTime)
        return;
    m_last = {droneId, droneName, flightType, flightId, text, now};

    QSqlQuery insert(databaseoperations::instance()->database());
    insert.prepare(QStringLiteral(
        "INSERT INTO FlightLogs (droneId, droneName, flightType, flightId, flightTextLogs, "
        "logArrivalTime) VALUES (:droneId, :droneName, :flightType, :flightId, :flightTextLogs, "
        ":logArrivalTime);"));
    insert.bindValue(QStringLiteral(":droneId"), droneId);
    insert.bindValue(QStringLiteral(":droneName"), droneName);
    insert.bindValue(QStringLiteral(":flightType"), flightType);
    insert.bindValue(QStringLiteral(":flightId"), flightId);
    insert.bindValue(QStringLiteral(":flightTextLogs"), text);
    insert.bindValue(QStringLiteral(":logArrivalTime"), now);
    insert.exec();
}

void FlightNotifications::deleteOldLogEntries()
{
    if (!storeOpen())
        return;
    const QString cutoff = OperationsClock::now().addDays(-1).toString(kStampFormat);
    QSqlQuery remove(databaseoperations::instance()->database());
    remove.prepare(QStringLiteral("DELETE FROM FlightLogs WHERE logArrivalTime < :cutoffTime"));
    remove.bindValue(QStringLiteral(":cutoffTime"), cutoff);
    remove.exec();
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
    const bool npnt = MainWindowGlobalContext::getInstance()->getNPNTFlagStatus() == 1;
    QString previous;
    while (query.next()) {
        const QString text = query.value(cText).toString();
        const QString type = query.value(cType).toString();
        bool handOver = true;
        if (filter == Filter::KindFilter) {
            if (text == previous)
                handOver = npnt;
            // With the flag set every other kind, "NPNT" included, is shown.
        } else if (filter == Filter::WarningsRepeats) {
            handOver = text != previous && !text.isEmpty();
        }
        previous = text;
        if (handOver)
            list->addAsset(query.value(cDroneId).toString(), query.value(cDroneName).toString(), type,
                           query.value(cFlightId).toString(), text, query.value(cTime).toString(),
                           kListKey);
    }
}

void FlightNotifications::readFlightLogs()
{
    FlightNotificationList::instance()->clearListData();
    if (!storeOpen())
        return;
    QSqlQuery query(databaseoperations::instance()->database());
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT * FROM FlightLogs")))
        fill(query, Filter::All);
}

void FlightNotifications::getLogsAsPerDroneId(QString droneId)
{
    FlightNotificationList::instance()->clearListData();
    if (!storeOpen())
        return;
    QSqlQuery query(databaseoperations::instance()->database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT * FROM FlightLogs WHERE droneId = :droneId"));
    query.bindValue(QStringLiteral(":droneId"), droneId);
    if (query.exec())
        fill(query, Filter::All);
}

void FlightNotifications::fillBoundByName(const QString &statement, Filter filter,
                                          const QString &droneName, const QString &flightType)
{
    FlightNotificationList::instance()->clearListData();
    if (!storeOpen())
        return;
    QSqlQuery query(databaseoperations::instance()->database());
    query.setForwardOnly(true);
    query.prepare(statement);
    query.bindValue(QStringLiteral(":droneName"), droneName);
    if (!flightType.isNull())
        query.bindValue(QStringLiteral(":flightType"), flightType);
    if (query.exec())
        fill(query, filter);
}

void FlightNotifications::getLogsAsPerDroneName(QString droneName)
{
    fillBoundByName(QStringLiteral("SELECT * FROM FlightLogs WHERE droneName = :droneName OR "
                                   "(flightType = 'Flight' OR flightType = 'Warnings')"),
                    Filter::KindFilter, droneName);
}

void FlightNotifications::getFlightTypeNotification(QString droneName)
{
    fillBoundByName(
        QStringLiteral("SELECT * FROM FlightLogs WHERE droneName = :droneName OR flightType = 'Flight'"),
        Filter::All, droneName);
}

void FlightNotifications::getFlightWarningsNotification(QString droneName)
{
    fillBoundByName(QStringLiteral(
                        "SELECT * FROM FlightLogs WHERE droneName = :droneName OR flightType = 'Warnings'"),
                    Filter::WarningsRepeats, droneName);
}

void FlightNotifications::getLogsAsPerDroneNameAndType(QString droneName, QString flightType)
{
    fillBoundByName(QStringLiteral(
                        "SELECT * FROM FlightLogs WHERE droneName = :droneName OR flightType = :flightType"),
                    Filter::All, droneName, flightType.isNull() ? QString(QLatin1String("")) : flightType);
}

void FlightNotifications::getNPNTTypeNotification(QString droneName)
{
    FlightNotificationList *list = FlightNotificationList::instance();
    list->clearListData();
    if (!storeOpen())
        return;
    QSqlQuery query(databaseoperations::instance()->database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT * FROM Notifications WHERE Type = 'NPNT' OR DroneName = :droneName"));
    query.bindValue(QStringLiteral(":droneName"), droneName);
    if (!query.exec())
        return;
    while (query.next())
        list->addAsset(query.value(QStringLiteral("DroneId")).toString(), droneName,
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
