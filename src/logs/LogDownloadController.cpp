#include "LogDownloadController.h"

LogDownloadController *LogDownloadController::s_instance = nullptr;

LogDownloadController *LogDownloadController::instance()
{
    if (!s_instance)
        s_instance = new LogDownloadController();
    return s_instance;
}

LogDownloadController::LogDownloadController(QObject *parent)
    : QObject(parent)
{
}

LogDownloadController::~LogDownloadController()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
