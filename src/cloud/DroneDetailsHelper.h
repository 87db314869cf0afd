#pragma once

#include <QObject>

class DroneDetailsHelper : public QObject
{
    Q_OBJECT
public:
    static DroneDetailsHelper *instance();
    ~DroneDetailsHelper() override;

private:
    explicit DroneDetailsHelper(QObject *parent = nullptr);
    static DroneDetailsHelper *s_instance;
};
