#pragma once

#include <QObject>

#include <skyhold/mavlink.h>

// Onboard log listing and download. For now it only takes the vehicle's
// LOG_ENTRY and LOG_DATA messages off the link; listing and download fill it.
class LogDownloadController : public QObject
{
    Q_OBJECT
public:
    static LogDownloadController *instance();
    ~LogDownloadController() override;

    int logEntriesReceived() const { return m_entriesReceived; }
    int logDataReceived() const { return m_dataReceived; }

public slots:
    void _setActiveVehicle();
    void _logEntry(mavlink_message_t msg);
    void _logData(mavlink_message_t msg);

private:
    explicit LogDownloadController(QObject *parent = nullptr);
    static LogDownloadController *s_instance;
    int m_entriesReceived = 0;
    int m_dataReceived = 0;
};
