#include "GCSLogs.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>

GCSLogs *GCSLogs::s_instance = nullptr;

GCSLogs *GCSLogs::instance()
{
    if (!s_instance)
        s_instance = new GCSLogs();
    return s_instance;
}

GCSLogs::GCSLogs(QObject *parent)
    : QObject(parent)
{
}

GCSLogs::~GCSLogs()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void GCSLogs::downloadTrackingFile()
{
    qDebug() << "Tracking file download: no cloud endpoint in this build";
}

void GCSLogs::logsTrackingapiCall(const QString &droneId)
{
    if (droneId.isEmpty()) {
        qDebug() << "Drone ID is empty. Cannot upload logs.";
        return;
    }
}

bool GCSLogs::isAnyTrackingFilePresent() const
{
    const QStringList files = QDir(trackingFolder()).entryList({QStringLiteral("*_DroneParam.json")}, QDir::Files);
    qDebug() << "Tracking files present:" << files.size();
    return !files.isEmpty();
}

QString GCSLogs::getDroneIdFromTrackingFiles() const
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Z0-9]+)_DroneParam\\.json$"));
    const QStringList files = QDir(trackingFolder()).entryList(QDir::Files, QDir::Name);
    for (const QString &name : files) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch()) {
            qDebug() << "Drone id of the tracking files:" << m.captured(1);
            return m.captured(1);
        }
    }
    qDebug() << "No tracking file names a drone id";
    return QString();
}
