/*
 * A QML list model with one row per battery, keyed by its 8-bit id. A row is appended the first
 * time either update path sees a new id. updateBatteryStatus fills the cell voltages, voltage sum,
 * current and temperature; updateBattery fills cycle count, SoC, SoH, charging minimum voltage,
 * DoD and cell count. Each path leaves the other's fields as they were. data() passes values
 * through figure(), so QML sees undefined for figures not yet received. resetModel empties the
 * list, and one shared instance comes from instance().
 */
#include "BatteryModel.h"

#include <QDebug>

#include <cmath>

BatteryModel *BatteryModel::s_instance = nullptr;

BatteryModel *BatteryModel::instance()
{
    if (!s_instance)
        s_instance = new BatteryModel();
    return s_instance;
}

BatteryModel::BatteryModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

BatteryModel::~BatteryModel()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

// An invalid parent is the list root; any valid parent is an item, which has no children.
int BatteryModel::rowCount(const QModelIndex &parent) const
{
    // A list: no row has children.
    return parent.isValid() ? 0 : m_rows.size();
}

namespace {

// What QML sees of a figure: nothing for one the vehicle has not sent.
QVariant figure(int value)
{
    // A negative integer, e.g. soc -1, marks a figure not received and becomes an empty QVariant.
    return value < 0 ? QVariant() : QVariant(value);
}

QVariant figure(double value)
{
    return std::isnan(value) ? QVariant() : QVariant(value);
}

} // namespace

QVariant BatteryModel::data(const QModelIndex &index, int role) const
{
    // Only column 0 of an existing row answers; any other index gives an empty QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || index.column() != 0)
        return {};
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case BatteryIdRole: return int(r.id);
    case CycleCountRole: return figure(r.cycleCount);
    case SocRole: return figure(r.soc);
    case SohRole: return figure(r.soh);
    case ChargingMinVoltRole: return figure(r.chargingMinVoltage);
    case DodRole: return figure(r.dod);
    case CellCountRole: return figure(r.cellsInSeries);
    case BattTempRole: return figure(r.temperature);
    case VoltageRole: return figure(r.voltageSum);
    case CurrentRole: return figure(r.current);
    // The list is returned as stored, without passing through figure().
    case VoltagesRole: return r.cellVoltages;
    default: return {};
    }
}

QHash<int, QByteArray> BatteryModel::roleNames() const
{
    // These names are what QML delegates use, e.g. model.curr for the current and model.voltages
    // for the cell list.
    return {{BatteryIdRole, "batteryId"}, {CycleCountRole, "cycleCount"}, {SocRole, "soc"},
            {SohRole, "soh"}, {ChargingMinVoltRole, "chargingMinVolt"}, {DodRole, "dod"},
            {CellCountRole, "cellCount"}, {BattTempRole, "battTemp"}, {VoltageRole, "voltage"},
            {CurrentRole, "curr"}, {VoltagesRole, "voltages"}};
}

int BatteryModel::indexOf(uint8_t id) const
{
    // A linear search by id that returns the row position, or -1 when the id is not in the list.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == id)
            return i;
    return -1;
}

const BatteryModel::Row *BatteryModel::row(uint8_t id) const
{
    const int i = indexOf(id);
    // Points into m_rows, so the pointer holds only until the next insert or reset, either of
    // which may reallocate or clear the list.
    return i < 0 ? nullptr : &m_rows.at(i);
}

void BatteryModel::insertRow(const Row &row)
{
    // The begin/end pair brackets the append so attached views add exactly one row at the end.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append(row);
    endInsertRows();
}

void BatteryModel::updateBatteryStatus(uint8_t id, const QList<uint> &cells, double sum,
                                       double current, double temperature)
{
    QVariantList cellList;
    // Cells become ints in a QVariantList, so the list can be compared with the stored one and
    // handed straight to QML.
    for (uint c : cells)
        cellList.append(int(c));
    const int i = indexOf(id);
    // A new id gets only the status fields. Its other figures keep the Row defaults until
    // updateBattery runs.
    if (i < 0) {
        Row r;
        r.id = id;
        r.temperature = temperature;
        r.voltageSum = sum;
        r.current = current;
        r.cellVoltages = cellList;
        insertRow(r);
        qDebug() << "Inserted new battery ID =" << id;
        return;
    }
    Row &r = m_rows[i];
    bool changed = false;
    if (r.cellVoltages != cellList) {
        r.cellVoltages = cellList;
        changed = true;
    }
    for (auto [stored, given] : {std::pair<double *, double>{&r.current, current},
                                 {&r.voltageSum, sum}, {&r.temperature, temperature}}) {
        // NaN compares unequal even to itself, so two NaNs count as the same value and NaN against
        // a number counts as a change. Stored NaN with a given 12.6 stores 12.6.
        const bool same = std::isnan(*stored) ? std::isnan(given)
                                              : !std::isnan(given) && qFuzzyCompare(*stored, given);
        if (!same) {
            *stored = given;
            changed = true;
        }
    }
    // The view is notified only when some field changed, so repeated identical status messages
    // cause no refresh.
    if (changed)
        emit dataChanged(index(i), index(i), {});
}

void BatteryModel::updateBattery(uint8_t id, int cycleCount, int soc, int soh,
                                 int chargingMinVoltage, int dod, int cellsInSeries)
{
    const int i = indexOf(id);
    Row values;
    values.id = id;
    values.cycleCount = cycleCount;
    values.soc = soc;
    values.soh = soh;
    values.chargingMinVoltage = chargingMinVoltage;
    values.dod = dod;
    values.cellsInSeries = cellsInSeries;
    // A new id gets only these six figures; the status fields stay at their defaults until
    // updateBatteryStatus.
    if (i < 0) {
        insertRow(values);
        qDebug() << "Inserted new battery entry with ID =" << id;
        return;
    }
    Row &r = m_rows[i];
    r.cycleCount = cycleCount;
    r.soc = soc;
    r.soh = soh;
    r.chargingMinVoltage = chargingMinVoltage;
    r.dod = dod;
    r.cellsInSeries = cellsInSeries;
    // Unlike the status path, this always emits, even when every value is unchanged.
    emit dataChanged(index(i), index(i), {});
}

void BatteryModel::resetModel()
{
    // Views drop every row at once instead of receiving a removal for each row.
    beginResetModel();
    m_rows.clear();
    endResetModel();
    qDebug() << "BatteryModel reset done";
}
