#pragma once

#include <QObject>
#include <QSqlDatabase>

#include "StoreLock.h"

// The mission altitude store "readKwel.db" in the working directory, table
// MissionAltitude (ID, MissionALT), opened and given its table on every
// vehicle link opening. Nothing writes or reads rows yet. A store that cannot
// be opened is reported to the debug output only: the link opens regardless.
// Stations in one folder share it under storefile::UseLock while it is open.
class AltitudeSetup : public QObject
{
    Q_OBJECT
public:
    explicit AltitudeSetup(QObject *parent = nullptr);
    ~AltitudeSetup() override;

    static QString connectionName() { return QStringLiteral("readKwel"); }

    Q_INVOKABLE bool connectToDatabase();
    Q_INVOKABLE bool createMissionAltitudeTable();

private:
    QSqlDatabase m_db;
    storefile::UseLock m_useLock {QStringLiteral("readKwel.db")};
};
