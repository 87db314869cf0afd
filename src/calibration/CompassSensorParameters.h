#pragma once

#include <QObject>

class CompassSensorParameters : public QObject
{
    Q_OBJECT
public:
    static CompassSensorParameters *instance();
    ~CompassSensorParameters() override;

private:
    explicit CompassSensorParameters(QObject *parent = nullptr);
    static CompassSensorParameters *s_instance;
};
