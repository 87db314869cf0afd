#pragma once

#include <QObject>

// The ground station's own position.
class GPSUpdate : public QObject
{
    Q_OBJECT
public:
    static GPSUpdate *getInstance();
    ~GPSUpdate() override;

private:
    explicit GPSUpdate(QObject *parent = nullptr);
    static GPSUpdate *s_instance;
};
