#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantList>

#include <cstdint>
#include <limits>

// The vehicle's smart batteries for the smart-battery page: one row per
// battery id, in order of first appearance, fed by the receive dispatcher
// (BATTERY_STATUS and SMART_BATTERY_INFO through the link hooks). One
// object for the process (instance(); the QML singleton is the same
// object). GUI thread.
//
// A row made by BATTERY_STATUS has no charge figures until the first
// SMART_BATTERY_INFO of its id; one made by SMART_BATTERY_INFO has no cells,
// voltage, current or temperature until the first BATTERY_STATUS. A repeated
// BATTERY_STATUS changes nothing and signals nothing (the doubles compared
// in Qt's fuzzy sense); SMART_BATTERY_INFO always signals its row.
//
// Only figures the vehicle sent are figures: a whole-number value below 0
// and a NaN stand for "not sent" and reach QML as undefined, never as 0.
// The cell count, charge, health, cycles and depth of discharge come from
// SMART_BATTERY_INFO alone (BATTERY_STATUS carries fourteen cell fields
// whatever the pack, with placeholders for the cells it lacks); the
// dispatcher passes BATTERY_STATUS's placeholders (no cell reading, current
// -1, temperature INT16_MAX) as NaN.
class BatteryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        BatteryIdRole = Qt::UserRole + 1, // 257
        CycleCountRole,
        SocRole,
        SohRole,
        ChargingMinVoltRole,
        DodRole,
        CellCountRole,
        BattTempRole,
        VoltageRole,
        CurrentRole,
        VoltagesRole // 267
    };

    // A figure the vehicle has not sent.
    static constexpr int kUnknown = -1;
    static constexpr double kUnknownFigure = std::numeric_limits<double>::quiet_NaN();

    struct Row
    {
        uint8_t id = 0;
        QVariantList cellVoltages; // mV, the fourteen fields as sent
        double voltageSum = kUnknownFigure; // mV, of the cells in series
        double current = kUnknownFigure;    // A
        double temperature = kUnknownFigure; // degrees C
        int cycleCount = kUnknown;
        int soc = kUnknown;
        int soh = kUnknown;
        int chargingMinVoltage = kUnknown; // mV
        int dod = kUnknown;
        int cellsInSeries = kUnknown;
    };

    static BatteryModel *instance();
    ~BatteryModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSystemVoltage(double millivolts) { m_systemVoltage = millivolts; }
    double systemVoltage() const { return m_systemVoltage; }
    // Every BATTERY_STATUS: inserts the id's row (its cell count the number
    // of cell fields) or replaces what changed.
    void updateBatteryStatus(uint8_t id, const QList<uint> &cells, double sum, double current,
                             double temperature);
    // Every SMART_BATTERY_INFO: inserts the id's row or sets its six values.
    void updateBattery(uint8_t id, int cycleCount, int soc, int soh, int chargingMinVoltage,
                       int dod, int cellsInSeries);
    // Removes every row; the next messages fill the list again.
    Q_INVOKABLE void resetModel();

    QList<Row> rows() const { return m_rows; }
    // The row of a battery id; null when there is none. Valid until the
    // next change of the model.
    const Row *row(uint8_t id) const;

private:
    explicit BatteryModel(QObject *parent = nullptr);
    int indexOf(uint8_t id) const;
    void insertRow(const Row &row);
    static BatteryModel *s_instance;
    double m_systemVoltage = 0;
    QList<Row> m_rows;
};
