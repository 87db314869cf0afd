#pragma once

#include <QObject>
#include <QString>

class GCSLogs : public QObject
{
    Q_OBJECT
public:
    static GCSLogs *instance();
    ~GCSLogs() override;

    // Kind of operator login, set by the login page; 1 until it says otherwise.
    Q_INVOKABLE int getOEMFlag() const { return m_oemFlag; }
    Q_INVOKABLE void setOEMFlag(int flag) { m_oemFlag = flag; }

    // Uploads the drone's action log and parameter tracking file.
    Q_INVOKABLE void logsTrackingapiCall(const QString &droneId);
    // Asks the cloud for the current drone's parameter tracking file.
    Q_INVOKABLE void downloadTrackingFile();

    // Parameter tracking files in the folder trackingFolder(), named by the
    // drone id followed by "_DroneParam.json".
    static QString trackingFolder() { return QStringLiteral("./TrackingFiles"); }
    Q_INVOKABLE bool isAnyTrackingFilePresent() const;
    // The drone id of the first file (by name) whose whole name is an id of
    // capitals and digits and the suffix; empty when none is.
    Q_INVOKABLE QString getDroneIdFromTrackingFiles() const;

private:
    explicit GCSLogs(QObject *parent = nullptr);
    static GCSLogs *s_instance;
    int m_oemFlag = 1;
};
