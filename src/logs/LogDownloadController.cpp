#include "LogDownloadController.h"

#include "MySerialPort.h"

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
    _setActiveVehicle();
}

LogDownloadController::~LogDownloadController()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void LogDownloadController::_setActiveVehicle()
{
    // Unique connections: calling this again must not deliver a message twice.
    MySerialPort *link = MySerialPort::getInstance();
    connect(link, &MySerialPort::logRequestList, this, &LogDownloadController::_logEntry,
            Qt::UniqueConnection);
    connect(link, &MySerialPort::logDataResponce, this, &LogDownloadController::_logData,
            Qt::UniqueConnection);
}

void LogDownloadController::_logEntry(mavlink_message_t msg)
{
    if (msg.msgid == MAVLINK_MSG_ID_LOG_ENTRY)
        ++m_entriesReceived;
}

void LogDownloadController::_logData(mavlink_message_t msg)
{
    if (msg.msgid == MAVLINK_MSG_ID_LOG_DATA)
        ++m_dataReceived;
}
