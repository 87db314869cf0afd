/*
 * Keeps the notification rows shown by the view, newest at index 0, in one shared list model, and
 * caps them at m_capacity by dropping rows from the bottom. field maps each of the six roles to
 * one text of a row, and data and setData read and write through it. addAsset either merges into
 * the row whose text matches the key or prepends; addAssets does the same for many rows on a copy
 * and announces the result once.
 */
#include "FlightNotificationList.h"

#include <QtGlobal>

// Created on the first instance() call; the destructor clears it.
FlightNotificationList *FlightNotificationList::s_instance = nullptr;

namespace {

// Unknown roles give nullptr, so data returns an invalid QVariant and setData returns false.
QString *field(FlightNotificationRow &row, int role)
{
    switch (role) {
    case FlightNotificationList::DroneIdRole: return &row.droneId;
    case FlightNotificationList::DroneNameRole: return &row.droneName;
    case FlightNotificationList::TypeRole: return &row.flightType;
    case FlightNotificationList::FlightIdRole: return &row.flightId;
    case FlightNotificationList::TextRole: return &row.text;
    case FlightNotificationList::DateTimeRole: return &row.arrivalTime;
    default: return nullptr;
    }
}

} // namespace

FlightNotificationList *FlightNotificationList::instance()
{
    if (!s_instance)
        s_instance = new FlightNotificationList();
    return s_instance;
}

FlightNotificationList::FlightNotificationList(QObject *parent)
    : QAbstractListModel(parent)
{
}

FlightNotificationList::~FlightNotificationList()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

int FlightNotificationList::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant FlightNotificationList::data(const QModelIndex &index, int role) const
{
    // hasIndex rejects rows out of range and any column but 0.
    if (!hasIndex(index.row(), index.column(), index.parent()))
        return QVariant();
    FlightNotificationRow &row = const_cast<FlightNotificationRow &>(m_rows.at(index.row()));
    const QString *value = field(row, role);
    return value ? QVariant(*value) : QVariant();
}

bool FlightNotificationList::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // An invalid value is refused; a valid one changes the single field and signals only its role.
    if (!hasIndex(index.row(), index.column(), index.parent()) || !value.isValid())
        return false;
    QString *target = field(m_rows[index.row()], role);
    if (!target)
        return false;
    *target = value.toString();
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> FlightNotificationList::roleNames() const
{
    return {
        {DroneIdRole, "logDroneId"},   {DroneNameRole, "logDroneName"},
        {TypeRole, "logType"},         {FlightIdRole, "logFlightId"},
        {TextRole, "logText"},         {DateTimeRole, "flightDateTime"},
    };
}

bool FlightNotificationList::addAsset(QString droneId, QString droneName, QString flightType,
                                      QString flightId, QString text, QString dateTime, QString key)
{
    // Only the first (topmost) matching row changes, and only its type; the other arguments are
    // dropped and setData's result is returned.
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r)
        if (m_rows.at(r).text == key)
            return setData(index(r, 0), flightType, TypeRole);
    return prependRow({droneId, droneName, flightType, flightId, text, dateTime});
}

void FlightNotificationList::addAssets(const std::vector<FlightNotificationRow> &rows,
                                      const QString &key)
{
    if (rows.empty())
        return;
    // Work happens on a copy so the view sees one change. Once a key row exists, each later row
    // only sets its type. Example: on an empty list, rows A, B (text is the key), C give [B, A]
    // with B carrying C's type.
    std::deque<FlightNotificationRow> next = m_rows;
    // The topmost row whose text is the key: where addAsset would merge.
    int keyRow = -1;
    for (int r = 0; r < static_cast<int>(next.size()) && keyRow < 0; ++r)
        if (next[r].text == key)
            keyRow = r;
    for (const FlightNotificationRow &row : rows) {
        if (keyRow >= 0) {
            next[keyRow].flightType = row.flightType;
            continue;
        }
        next.push_front(row);
        if (row.text == key)
            keyRow = 0;
        // Trimming per push keeps the copy within capacity, dropping the oldest row at the back.
        if (static_cast<int>(next.size()) > m_capacity)
            next.pop_back();
    }
    // Starting from empty, the first incoming row is always pushed, so next is not empty and the
    // range is valid. Otherwise rows were added, merged and dropped at once, so a reset is
    // announced.
    if (m_rows.empty()) {
        beginInsertRows(QModelIndex(), 0, static_cast<int>(next.size()) - 1);
        m_rows.swap(next);
        endInsertRows();
    } else {
        beginResetModel();
        m_rows.swap(next);
        endResetModel();
    }
}

bool FlightNotificationList::prependRow(const FlightNotificationRow &row)
{
    // The insertion is announced before the overflow removal, so the view sees both.
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.push_front(row);
    endInsertRows();
    dropBeyondCapacity();
    return true;
}

void FlightNotificationList::clearListData()
{
    beginResetModel();
    // Swapping with an empty deque releases the storage, unlike clear().
    std::deque<FlightNotificationRow>().swap(m_rows); // gives the memory back
    endResetModel();
}

void FlightNotificationList::setCapacity(int rows)
{
    // Values below 1 become 1; lowering the cap drops extra rows at once.
    m_capacity = qMax(1, rows);
    dropBeyondCapacity();
}

void FlightNotificationList::dropBeyondCapacity()
{
    const int size = static_cast<int>(m_rows.size());
    if (size <= m_capacity)
        return;
    // The removed range runs from index m_capacity to the end: the oldest rows.
    beginRemoveRows(QModelIndex(), m_capacity, size - 1);
    m_rows.resize(static_cast<size_t>(m_capacity));
    endRemoveRows();
}
