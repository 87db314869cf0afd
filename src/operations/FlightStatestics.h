#pragma once

#include <QObject>

class FlightStatestics : public QObject
{
    Q_OBJECT
public:
    static FlightStatestics *instance();
    ~FlightStatestics() override;

private:
    explicit FlightStatestics(QObject *parent = nullptr);
    static FlightStatestics *s_instance;
};
