#pragma once

#include <QList>
#include <QObject>
#include <QString>

// The operator's notifications: warnings and link events, stamped per drone.
class FlightNotifications : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        QString droneId;
        QString droneName;
        QString flightType;
        QString flightId;
        QString text;
        QString arrivalTime; // "yyyy-MM-dd hh:mm:ss"
        bool operator==(const Row &o) const
        {
            return droneId == o.droneId && droneName == o.droneName && flightType == o.flightType
                   && flightId == o.flightId && text == o.text && arrivalTime == o.arrivalTime;
        }
    };

    static FlightNotifications *instance();
    ~FlightNotifications() override;

    Q_INVOKABLE void addFlightLogs(const QString &droneId, const QString &droneName, const QString &flightType,
                                   const QString &flightId, const QString &text);
    QList<Row> rows() const { return m_rows; }

signals:
    void notificationAdded();

private:
    explicit FlightNotifications(QObject *parent = nullptr);
    static FlightNotifications *s_instance;
    QList<Row> m_rows;
};
