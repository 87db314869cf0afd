#pragma once

#include <QObject>

class FlightNotifications : public QObject
{
    Q_OBJECT
public:
    static FlightNotifications *instance();
    ~FlightNotifications() override;

private:
    explicit FlightNotifications(QObject *parent = nullptr);
    static FlightNotifications *s_instance;
};
