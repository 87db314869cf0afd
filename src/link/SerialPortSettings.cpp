#include "SerialPortSettings.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include "StoreFile.h"

SerialPortSettings::SerialPortSettings(QObject *parent) : QObject(parent)
{
    // A connection of its own, so that opening this store never replaces the
    // connection of another store of the station.
    if (QSqlDatabase::contains(connectionName()))
        m_db = QSqlDatabase::database(connectionName(), false);
    else
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
    m_db.setDatabaseName(fileName());
    storefile::Spec spec;
    spec.file = fileName();
    spec.what = QStringLiteral("serial link settings store");
    spec.tables = QStringList {QStringLiteral("Settings")};
    // An unusable file was logged and kept aside; one that cannot be moved
    // leaves the store closed. The table is made before another station may
    // open the store.
    QString problem;
    const bool opened = storefile::openShared(m_useLock, spec, [this] {
        if (!m_db.open()) {
            m_notOpenReason = m_db.lastError().text();
            qWarning().noquote() << "The serial link settings store" << fileName()
                                 << "is not opened:" << m_notOpenReason;
            return false;
        }
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS Settings (ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
                "UNIQUE,COM_Port VARCHAR(50), Baud_Rate INTEGER, Data_Bits INTEGER,Parity VARCHAR(50), "
                "Stop_Bits INTEGER, Flow_Control VARCHAR(50))")))
            qWarning().noquote() << "The serial link settings store" << fileName()
                                 << "has no Settings table:" << query.lastError().text();
        return true;
    }, &problem);
    if (!opened && m_notOpenReason.isEmpty())
        m_notOpenReason = problem.isEmpty() ? fileName() : problem;
}

SerialPortSettings::~SerialPortSettings() = default;
