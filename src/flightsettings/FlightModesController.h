#pragma once

#include <QObject>

class FlightModesController : public QObject
{
    Q_OBJECT
public:
    static FlightModesController *instance();
    ~FlightModesController() override;

private:
    explicit FlightModesController(QObject *parent = nullptr);
    static FlightModesController *s_instance;
};
