#pragma once

#include <QList>
#include <QObject>

// Battery-voltage samples for a return on low battery: each call takes the
// vehicle's present battery voltage. No page uses it yet.
class BatterySafeRTL : public QObject
{
    Q_OBJECT
public:
    static BatterySafeRTL *instance();
    ~BatterySafeRTL() override;

    // Keeps `flag` as the last flag (1 starts the samples afresh), then adds
    // the present voltage (UIUpdater::getBatteryVoltageValue); the counter
    // follows the number of samples.
    Q_INVOKABLE void getCurrentBatteryVoltageData(int flag);
    QList<double> samples() const { return m_samples; }
    int sampleCounter() const { return m_counter; }
    int lastFlag() const { return m_lastFlag; }

private:
    explicit BatterySafeRTL(QObject *parent = nullptr);
    static BatterySafeRTL *s_instance;

    QList<double> m_samples;
    int m_counter = 0;
    int m_lastFlag = 0;
};
