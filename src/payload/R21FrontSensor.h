#pragma once

#include <QObject>

class R21FrontSensor : public QObject
{
    Q_OBJECT
public:
    static R21FrontSensor *instance();
    ~R21FrontSensor() override;

private:
    explicit R21FrontSensor(QObject *parent = nullptr);
    static R21FrontSensor *s_instance;
};
