#pragma once

#include <QObject>
#include <QSqlDatabase>

#include "StoreLock.h"

// The connection page's store "gcs31.db" in the working folder, table
// Settings; built with the page. A file there that cannot be used is kept
// aside first and a new store starts (storefile::keepAsideIfUnusable). Two
// stations in one folder share it under storefile::UseLock, held while the
// object lives: only the first judges, and never a store the other has open.
class SerialPortSettings : public QObject
{
    Q_OBJECT
public:
    explicit SerialPortSettings(QObject *parent = nullptr);
    ~SerialPortSettings() override;

    static QString connectionName() { return QStringLiteral("gcs31"); }
    static QString fileName() { return QStringLiteral("gcs31.db"); }
    bool isOpen() const { return m_db.isOpen(); }

private:
    QSqlDatabase m_db;
    storefile::UseLock m_useLock {fileName()};
};
