#pragma once

#include <QObject>

// Flight modes: which RC channel selects the mode and its live value.
class FlightModesController : public QObject
{
    Q_OBJECT
public:
    static FlightModesController *instance();
    ~FlightModesController() override;

    // The PWM values of channels 1 to 8; keeps the one of "FLTMODE_CH".
    void setRcChannelPWMValue(const int values[8]);
    Q_INVOKABLE int flightModeChannelValue() const { return m_modeChannelValue; }

private:
    explicit FlightModesController(QObject *parent = nullptr);
    static FlightModesController *s_instance;
    int m_modeChannelValue = 0;
};
