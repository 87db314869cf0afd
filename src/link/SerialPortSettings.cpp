#include "SerialPortSettings.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

SerialPortSettings::SerialPortSettings(QObject *parent) : QObject(parent)
{
    // A connection of its own, so that opening this store never replaces the
    // connection of another store of the station.
    if (QSqlDatabase::contains(connectionName()))
        m_db = QSqlDatabase::database(connectionName(), false);
    else
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
    m_db.setDatabaseName(QStringLiteral("gcs31.db"));
    if (!m_db.open())
        qDebug() << "Failed to connect database";
    qDebug() << "Connected to Database.";
    if (m_db.open()) {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS Settings (ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
            "UNIQUE,COM_Port VARCHAR(50), Baud_Rate INTEGER, Data_Bits INTEGER,Parity VARCHAR(50), "
            "Stop_Bits INTEGER, Flow_Control VARCHAR(50))"));
        if (query.exec())
            qDebug() << "Settings Table created!";
        else
            qDebug() << query.lastError();
    }
}

SerialPortSettings::~SerialPortSettings() = default;
