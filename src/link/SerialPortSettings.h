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
    // Why the store is not open this session (another program holds it, it
    // could not be kept aside, ...), in words; empty when it is open.
    Q_PROPERTY(QString notOpenReason READ notOpenReason CONSTANT)
public:
    explicit SerialPortSettings(QObject *parent = nullptr);
    ~SerialPortSettings() override;

    static QString connectionName() { return QStringLiteral("gcs31"); }
    static QString fileName() { return QStringLiteral("gcs31.db"); }
    bool isOpen() const { return m_db.isOpen(); }
    QString notOpenReason() const { return m_notOpenReason; }

private:
    QSqlDatabase m_db;
    QString m_notOpenReason;
    storefile::UseLock m_useLock {fileName()};
};
