#pragma once

#include <QObject>

class FlightNotificationList : public QObject
{
    Q_OBJECT
public:
    static FlightNotificationList *instance();
    ~FlightNotificationList() override;

private:
    explicit FlightNotificationList(QObject *parent = nullptr);
    static FlightNotificationList *s_instance;
};
