#pragma once

#include <QObject>
#include <QString>

class FlightNotifications : public QObject
{
    Q_OBJECT
public:
    static FlightNotifications *instance();
    ~FlightNotifications() override;

    Q_INVOKABLE void addFlightLogs(const QString &droneId, const QString &droneName, const QString &flightType,
                                   const QString &flightId, const QString &text);

private:
    explicit FlightNotifications(QObject *parent = nullptr);
    static FlightNotifications *s_instance;
};
