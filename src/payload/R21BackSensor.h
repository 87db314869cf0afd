#pragma once

#include <QObject>

class R21BackSensor : public QObject
{
    Q_OBJECT
public:
    static R21BackSensor *instance();
    ~R21BackSensor() override;

private:
    explicit R21BackSensor(QObject *parent = nullptr);
    static R21BackSensor *s_instance;
};
