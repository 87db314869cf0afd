#pragma once

#include <QObject>

class FlightLogsAnalysis : public QObject
{
    Q_OBJECT
public:
    static FlightLogsAnalysis *instance();
    ~FlightLogsAnalysis() override;

private:
    explicit FlightLogsAnalysis(QObject *parent = nullptr);
    static FlightLogsAnalysis *s_instance;
};
