#pragma once

#include <QObject>

class FlightLogs : public QObject
{
    Q_OBJECT
public:
    static FlightLogs *instance();
    ~FlightLogs() override;

private:
    explicit FlightLogs(QObject *parent = nullptr);
    static FlightLogs *s_instance;
};
