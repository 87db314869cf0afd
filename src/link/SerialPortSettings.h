#pragma once

#include <QObject>
#include <QSqlDatabase>

// The connection page's store "gcs31.db"; built with the page.
class SerialPortSettings : public QObject
{
    Q_OBJECT
public:
    explicit SerialPortSettings(QObject *parent = nullptr);
    ~SerialPortSettings() override;

    static QString connectionName() { return QStringLiteral("gcs31"); }

private:
    QSqlDatabase m_db;
};
