#include "AltitudeSetup.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include "StoreFile.h"

AltitudeSetup::AltitudeSetup(QObject *parent) : QObject(parent) {}

AltitudeSetup::~AltitudeSetup() = default;

bool AltitudeSetup::connectToDatabase()
{
    // A connection of its own: other stores of the station stay open beside it.
    if (QSqlDatabase::contains(connectionName()))
        m_db = QSqlDatabase::database(connectionName(), false);
    else
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
    m_db.setDatabaseName(QStringLiteral("readKwel.db"));
    m_db.setConnectOptions(QStringLiteral("-DTHREADSAFE=2"));
    // Opened afresh at every link opening, as the working folder may differ.
    m_db.close();
    storefile::Spec spec;
    spec.file = QStringLiteral("readKwel.db");
    spec.what = QStringLiteral("mission altitude store");
    spec.tables = QStringList {QStringLiteral("MissionAltitude")};
    // The table is made before another station may open the store.
    const bool opened = storefile::openShared(m_useLock, spec, [this] {
        if (!m_db.open())
            return false;
        QSqlQuery(m_db).exec(QStringLiteral("CREATE TABLE IF NOT EXISTS MissionAltitude ( ID INTEGER PRIMARY "
                                            "KEY AUTOINCREMENT NOT NULL UNIQUE,MissionALT INTEGER)"));
        return true;
    });
    if (!opened) {
        qDebug() << "Failed to connect database";
        return false;
    }
    qDebug() << "Connected to Database.";
    return true;
}

bool AltitudeSetup::createMissionAltitudeTable()
{
    // Nothing to do when the store could not be opened (a failed link-time
    // connect, or none yet): the link goes on without it.
    if (!m_db.isOpen() && !connectToDatabase())
        return false;
    QSqlQuery query(m_db);
    const bool ok = query.prepare(QStringLiteral(
                        "CREATE TABLE IF NOT EXISTS MissionAltitude ( ID INTEGER PRIMARY KEY "
                        "AUTOINCREMENT NOT NULL UNIQUE,MissionALT INTEGER)"))
        && query.exec();
    if (ok)
        qDebug() << "MissionAltitude Table created!";
    else
        qDebug() << query.lastError();
    return ok;
}
