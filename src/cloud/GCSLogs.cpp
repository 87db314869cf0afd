#include "GCSLogs.h"

#include <QDebug>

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
