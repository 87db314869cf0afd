#pragma once

#include <QObject>

class MR72Sensor : public QObject
{
    Q_OBJECT
public:
    static MR72Sensor *instance();
    ~MR72Sensor() override;

private:
    explicit MR72Sensor(QObject *parent = nullptr);
    static MR72Sensor *s_instance;
};
