#pragma once

#include <QObject>

class FlightLogsDownload : public QObject
{
    Q_OBJECT
public:
    static FlightLogsDownload *instance();
    ~FlightLogsDownload() override;

private:
    explicit FlightLogsDownload(QObject *parent = nullptr);
    static FlightLogsDownload *s_instance;
};
