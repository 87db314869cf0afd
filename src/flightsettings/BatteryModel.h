#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>

#include <cstdint>

// The vehicle's batteries, one row per battery id.
class BatteryModel : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        uint8_t id = 0;
        QList<uint> cellVoltages; // mV
        double voltageSum = 0;    // mV, of the cells in series
        double current = 0;       // A
        double temperature = 0;   // degrees C
        int cycleCount = 0;
        int soc = 0;
        int soh = 0;
        int chargingMinVoltage = 0; // mV
        int dod = 0;
        int cellsInSeries = 0;
    };

    static BatteryModel *instance();
    ~BatteryModel() override;

    void setSystemVoltage(double millivolts) { m_systemVoltage = millivolts; }
    double systemVoltage() const { return m_systemVoltage; }
    void updateBatteryStatus(uint8_t id, const QList<uint> &cells, double sum, double current,
                             double temperature);
    void updateBattery(uint8_t id, int cycleCount, int soc, int soh, int chargingMinVoltage,
                       int dod, int cellsInSeries);
    QList<Row> rows() const { return m_rows; }
    const Row *row(uint8_t id) const;

signals:
    void batteryListChanged();

private:
    explicit BatteryModel(QObject *parent = nullptr);
    Row &rowFor(uint8_t id);
    static BatteryModel *s_instance;
    double m_systemVoltage = 0;
    QList<Row> m_rows;
};
