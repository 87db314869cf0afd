/*
 * Gives each instance its own SQLite connection, added at construction under a unique name and
 * removed at destruction, keeps six upper-cased mode texts, and only logs a mode request.
 */
#include "FlightModes.h"

#include <QAtomicInt>
#include <QDebug>

namespace {
QString nextConnectionName()
{
    // One name per instance: a second instance must not replace the first's.
    static QAtomicInt counter;
    // fetchAndAddRelaxed returns the value before the increment, so instances get suffixes 0, 1, 2
    // in order of creation.
    return QStringLiteral("skyhold_flightmodes_%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

FlightModes::FlightModes(QObject *parent)
    : QObject(parent), m_connectionName(nextConnectionName())
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
}

FlightModes::~FlightModes()
{
    // The handle is released first, because Qt warns when a connection that is still in use is
    // removed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void FlightModes::changeFlightMode(int, QString, QString m1, QString m2, QString m3, QString m4,
                                   QString m5, QString m6)
{
    const QString given[6] = {m1, m2, m3, m4, m5, m6};
    for (int i = 0; i < 6; ++i)
        m_modes[i] = given[i].toUpper();
}

void FlightModes::setFlightMode(QString name)
{
    qWarning() << "Flight mode" << name
               << "not requested: this request would command mode 0 to system 5";
}
