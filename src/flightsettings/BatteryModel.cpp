#include "BatteryModel.h"

BatteryModel *BatteryModel::s_instance = nullptr;

BatteryModel *BatteryModel::instance()
{
    if (!s_instance)
        s_instance = new BatteryModel();
    return s_instance;
}

BatteryModel::BatteryModel(QObject *parent)
    : QObject(parent)
{
}

BatteryModel::~BatteryModel()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

BatteryModel::Row &BatteryModel::rowFor(uint8_t id)
{
    for (Row &r : m_rows)
        if (r.id == id)
            return r;
    Row r;
    r.id = id;
    m_rows.append(r);
    return m_rows.last();
}

const BatteryModel::Row *BatteryModel::row(uint8_t id) const
{
    for (const Row &r : m_rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

void BatteryModel::updateBatteryStatus(uint8_t id, const QList<uint> &cells, double sum,
                                       double current, double temperature)
{
    Row &r = rowFor(id);
    r.cellVoltages = cells;
    r.voltageSum = sum;
    r.current = current;
    r.temperature = temperature;
    emit batteryListChanged();
}

void BatteryModel::updateBattery(uint8_t id, int cycleCount, int soc, int soh,
                                 int chargingMinVoltage, int dod, int cellsInSeries)
{
    Row &r = rowFor(id);
    r.cycleCount = cycleCount;
    r.soc = soc;
    r.soh = soh;
    r.chargingMinVoltage = chargingMinVoltage;
    r.dod = dod;
    r.cellsInSeries = cellsInSeries;
    emit batteryListChanged();
}
