#pragma once

#include <QObject>

class DroneParamMonitor : public QObject
{
    Q_OBJECT
public:
    static DroneParamMonitor *instance();
    ~DroneParamMonitor() override;

    Q_INVOKABLE void updateParamIntoList();

private:
    explicit DroneParamMonitor(QObject *parent = nullptr);
    static DroneParamMonitor *s_instance;
};
