/*
 * A flat list model of stamped warning texts, kept newest first in a deque, trimmed to the
 * capacity after each prepend and cut to it on replace.
 */
#include "WarningList.h"

#include <QtGlobal>

// The capacity is clamped, so a capacity of 0 or less still keeps one row.
WarningList::WarningList(int capacity, QObject *parent)
    : QAbstractListModel(parent), m_capacity(qMax(1, capacity))
{
}

int WarningList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant WarningList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role != WarningRole && role != Qt::DisplayRole)
        return QVariant();
    return m_rows.at(static_cast<size_t>(index.row()));
}

QHash<int, QByteArray> WarningList::roleNames() const
{
    return {{Qt::DisplayRole, "display"}, {WarningRole, "warning"}};
}

void WarningList::prepend(const QString &entry)
{
    // Rows are inserted before the trim: with capacity 3 and 3 rows, a prepend reaches 4 rows and
    // row 3 is then removed.
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.push_front(entry);
    endInsertRows();
    const int size = static_cast<int>(m_rows.size());
    if (size <= m_capacity)
        return;
    beginRemoveRows(QModelIndex(), m_capacity, size - 1);
    m_rows.resize(static_cast<size_t>(m_capacity));
    endRemoveRows();
}

void WarningList::replace(const QStringList &entries)
{
    beginResetModel();
    // Given 5 entries with capacity 3, only the first three are kept.
    m_rows.assign(entries.cbegin(), entries.cbegin() + qMin(entries.size(), m_capacity));
    endResetModel();
}

QStringList WarningList::entries() const
{
    QStringList out;
    out.reserve(static_cast<int>(m_rows.size()));
    for (const QString &row : m_rows)
        out.append(row);
    return out;
}
