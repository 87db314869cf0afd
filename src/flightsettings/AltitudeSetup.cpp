#include "AltitudeSetup.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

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
    if (!m_db.open()) {
        qDebug() << "Failed to connect database";
        return false;
    }
    qDebug() << "Connected to Database.";
    return true;
}

bool AltitudeSetup::createMissionAltitudeTable()
{
    if (!m_db.isOpen())
        return false;
    QSqlQuery query(m_db);
    const bool ok = query.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS MissionAltitude ( ID INTEGER PRIMARY KEY AUTOINCREMENT NOT "
        "NULL UNIQUE,MissionALT INTEGER)"));
    if (!ok)
        qDebug() << query.lastError();
    return ok;
}
