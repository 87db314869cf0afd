#pragma once

#include <QObject>

#include "ReadDatabase.h"

// The radio input settings the calibration controller does not write: the
// pilot throttle behaviour (shown as the RC safety switch) and the signal
// strength source. Each call writes one parameter with its argument as is.
// GUI thread only.
class RCCalibrationSettings : public QObject
{
    Q_OBJECT
public:
    static RCCalibrationSettings *instance();
    ~RCCalibrationSettings() override;

    Q_INVOKABLE void setRCSafetyEnable(int rcSafetyEnable); // PILOT_THR_BHV
    Q_INVOKABLE void setRSSIPWMLowValue(int value);         // RSSI_CHAN_LOW
    Q_INVOKABLE void setRSSIPWMHighValue(int value);        // RSSI_CHAN_HIGH
    Q_INVOKABLE void setRSSIType(int index);                // RSSI_TYPE
    Q_INVOKABLE void setRSSIChannel(int index);             // RSSI_CHANNEL

    int safetyValue() const { return m_safetyValue; }

private:
    explicit RCCalibrationSettings(QObject *parent = nullptr);
    static RCCalibrationSettings *s_instance;

    void writeParam(const QString &name, int value);

    ReadDatabase m_params;
    int m_safetyValue = 0;
};
