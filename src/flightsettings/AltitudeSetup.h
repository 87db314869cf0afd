#pragma once

#include <QObject>
#include <QSqlDatabase>

// The mission altitude store "readKwel.db"; opened on every vehicle connection.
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
};
