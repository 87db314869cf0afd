#include "GCSLogs.h"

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
