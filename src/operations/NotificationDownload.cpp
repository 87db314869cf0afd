#include "NotificationDownload.h"

NotificationDownload *NotificationDownload::s_instance = nullptr;

NotificationDownload *NotificationDownload::instance()
{
    if (!s_instance)
        s_instance = new NotificationDownload();
    return s_instance;
}

NotificationDownload::NotificationDownload(QObject *parent)
    : QObject(parent)
{
}

NotificationDownload::~NotificationDownload()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
