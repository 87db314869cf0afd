#pragma once

#include <QObject>
#include <QString>

class GCSLogs : public QObject
{
    Q_OBJECT
public:
    static GCSLogs *instance();
    ~GCSLogs() override;

    // Uploads the drone's action log and parameter tracking file.
    Q_INVOKABLE void logsTrackingapiCall(const QString &droneId);

private:
    explicit GCSLogs(QObject *parent = nullptr);
    static GCSLogs *s_instance;
};
