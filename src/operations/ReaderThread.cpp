/*
 * Reads rows of the parameter store through a named QSQLITE connection that each instance reuses
 * rather than adds again. The constructor opens the store at once. Each read reopens it first if
 * it is closed, then runs a prepared statement with one bound value. Every returned row is copied
 * into the member fields that the getters return. Opening goes through storefile::openShared,
 * holding m_useLock while the connection is open.
 */
#include "ReaderThread.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include "StoreLock.h"
#include "UIUpdater.h"

ReaderThread::ReaderThread(QObject *)
    : QThread(nullptr)
    , m_uiUpdater(UIUpdater::getInstance())
{
    QThread::currentThread()->setPriority(QThread::HighPriority);
    moveToThread(this);
    connectToDatabase();
}

ReaderThread::~ReaderThread()
{
    // Dropping the handle releases this object's reference, but the named connection stays
    // registered, so a later instance finds it in connectToDatabase.
    m_db = QSqlDatabase();
}

void ReaderThread::connectToDatabase()
{
    // An existing name is reused without opening it (false); addDatabase with the same name would
    // replace the registered connection.
    if (QSqlDatabase::contains(connectionName()))
        m_db = QSqlDatabase::database(connectionName(), false);
    else
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
    m_db.setDatabaseName(databaseFileName());
    m_db.setConnectOptions(QStringLiteral("-DTHREADSAFE=2"));
    storefile::Spec spec;
    spec.file = databaseFileName();
    spec.what = QStringLiteral("parameter value store");
    spec.tables = QStringList {QStringLiteral("Parameters")};
    // An already open connection skips openShared, so the use lock is not taken a second time.
    if (m_db.isOpen() || storefile::openShared(m_useLock, spec, [this] { return m_db.open(); }))
        qDebug() << "Connected to Database.";
    else
        qDebug() << "Failed to connect database";
}

void ReaderThread::readFromDatabase(const QString &paramId)
{
    readRows(QStringLiteral("SELECT * FROM Parameters WHERE PARAM_ID = :value ORDER BY PARAM_ID, "
                            "Timestamp DESC LIMIT 1"),
             paramId);
}

void ReaderThread::readSerialPortFromDatabase(const QString &paramIndex)
{
    qDebug() << "Reading connected";
    const QString statement = QStringLiteral("SELECT * from Parameters where PARAM_INDEX=:value");
    readRows(statement, paramIndex);
    qDebug() << statement << paramIndex;
}

void ReaderThread::readRows(const QString &statement, const QString &value)
{
    // Each read retries the open, so a store that failed at construction can still be read later.
    if (!m_db.isOpen())
        connectToDatabase();
    if (!m_db.isOpen())
        return;
    // The value is bound, never pasted into the statement: an id holding a
    // quote reads its own row and nothing else.
    QSqlQuery query(m_db);
    if (!query.prepare(statement)) {
        qDebug() << query.lastError();
        return;
    }
    query.bindValue(QStringLiteral(":value"), value);
    if (!query.exec()) {
        qDebug() << query.lastError();
        return;
    }
    while (query.next()) {
        // Columns are read by position, so the table's column order (id, index, value, count,
        // type) must match these indices.
        m_paramId = query.value(0).toString();
        m_paramIndex = query.value(1).toInt();
        m_paramValue = query.value(2).toFloat();
        m_paramCount = query.value(3).toInt();
        m_paramType = query.value(4).toInt();
    }
}

void ReaderThread::run()
{
    m_db.isOpen();
}
