/*
 * Shows a flat source model through a window of at most m_capacity consecutive rows that starts at
 * source row m_first. A window index holds only its row and column, and mapToSource adds m_first
 * to the row. Every structural change in the source (reset, or rows or columns inserted, removed
 * or moved, or a layout change) becomes one reset of the window, with m_first clamped again. Data
 * and header changes are shifted by m_first and cut to the window. moveTo shifts the window as a
 * layout change, and reveal calls it when a row comes near an edge.
 */
#include "TableRowWindow.h"

#include <algorithm>

// The capacity is never below 1, so clampFirst, rowCount and reveal always work with a window of
// at least one row.
TableRowWindow::TableRowWindow(QObject *parent, int rows) : QAbstractProxyModel(parent), m_capacity(std::max(1, rows))
{
}

void TableRowWindow::setSourceModel(QAbstractItemModel *source)
{
    // The reset begins before the old connections are dropped and ends after the new ones are
    // made, so views see the change of source as one reset.
    beginResetModel();
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
    QAbstractProxyModel::setSourceModel(source);
    // A new source always shows from its first row.
    m_first = 0;
    if (source) {
        // Rows come and go in the source only while a filter is changed or
        // the store is filled: the window starts again from what is there.
        auto begin = [this] { beginResetModel(); };
        // sourceReset clamps m_first against the new row count before the reset ends. Example:
        // capacity 100 and m_first 300, with the source shrinking to 150 rows, gives min(300, 50)
        // = 50.
        auto end = [this] { sourceReset(); };
        m_connections << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, begin)
                      << connect(source, &QAbstractItemModel::modelReset, this, end)
                      << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, begin)
                      << connect(source, &QAbstractItemModel::rowsInserted, this, end)
                      << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin)
                      << connect(source, &QAbstractItemModel::rowsRemoved, this, end)
                      << connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, begin)
                      << connect(source, &QAbstractItemModel::rowsMoved, this, end)
                      << connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, begin)
                      << connect(source, &QAbstractItemModel::columnsInserted, this, end)
                      << connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin)
                      << connect(source, &QAbstractItemModel::columnsRemoved, this, end)
                      << connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, begin)
                      << connect(source, &QAbstractItemModel::layoutChanged, this, end);
        m_connections << connect(source, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                        const QVector<int> &roles) {
                                     // Example: m_first 1000, capacity 100, and source rows 1050
                                     // to 1200 change. That gives top 50 and bottom min(200, 99) =
                                     // 99. A range wholly outside the window leaves top greater
                                     // than bottom, and nothing is emitted.
                                     const int top = std::max(topLeft.row() - m_first, 0);
                                     const int bottom = std::min(bottomRight.row() - m_first, rowCount() - 1);
                                     if (top <= bottom)
                                         emit dataChanged(index(top, topLeft.column()),
                                                          index(bottom, bottomRight.column()), roles);
                                 });
        m_connections << connect(source, &QAbstractItemModel::headerDataChanged, this,
                                 [this](Qt::Orientation orientation, int first, int last) {
                                     // The store names more columns than a row may have.
                                     if (orientation == Qt::Horizontal) {
                                         // Column sections are not shifted, only cut to the
                                         // columns the window reports.
                                         last = std::min(last, columnCount() - 1);
                                         if (first <= last)
                                             emit headerDataChanged(orientation, first, last);
                                         return;
                                     }
                                     // Vertical sections are source rows, so they are shifted and
                                     // clipped just like data rows.
                                     const int top = std::max(first - m_first, 0);
                                     const int bottom = std::min(last - m_first, rowCount() - 1);
                                     if (top <= bottom)
                                         emit headerDataChanged(orientation, top, bottom);
                                 });
    }
    endResetModel();
}

void TableRowWindow::sourceReset()
{
    m_first = clampFirst(m_first);
    endResetModel();
}

int TableRowWindow::sourceRows() const
{
    return sourceModel() ? sourceModel()->rowCount() : 0;
}

int TableRowWindow::clampFirst(int first) const
{
    // Example: 250 source rows and capacity 100 allow a first row of 0 to 150. Negative values,
    // and sources shorter than the capacity, give 0.
    return std::max(0, std::min(first, sourceRows() - m_capacity));
}

bool TableRowWindow::wholeSource() const
{
    return sourceRows() <= m_capacity;
}

int TableRowWindow::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Because m_first is kept clamped, this falls below the capacity only when the whole source
    // fits.
    return std::min(m_capacity, sourceRows() - m_first);
}

int TableRowWindow::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    return sourceModel()->columnCount();
}

QModelIndex TableRowWindow::index(int row, int column, const QModelIndex &parent) const
{
    // Bounds are checked here so that createIndex never names a row outside the window.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex TableRowWindow::parent(const QModelIndex &) const
{
    return QModelIndex();
}

QModelIndex TableRowWindow::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

QModelIndex TableRowWindow::mapToSource(const QModelIndex &proxyIndex) const
{
    // Indexes from any other model map to nothing rather than to a wrong source row.
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.model() != this)
        return QModelIndex();
    return sourceModel()->index(proxyIndex.row() + m_first, proxyIndex.column());
}

QModelIndex TableRowWindow::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel())
        return QModelIndex();
    // Source rows outside the window map to an invalid index, because index() checks the bounds.
    return index(sourceIndex.row() - m_first, sourceIndex.column());
}

QVariant TableRowWindow::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!sourceModel())
        return QVariant();
    // Vertical sections count from the window's first row, so they are shifted to source rows.
    return sourceModel()->headerData(orientation == Qt::Vertical ? section + m_first : section, orientation, role);
}

bool TableRowWindow::moveTo(int sourceRow)
{
    const int first = clampFirst(sourceRow);
    if (first == m_first)
        return false;
    // Every index the view holds names a source row: it follows that row, or
    // becomes invalid where the row leaves the window.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // Example: moving from m_first 0 to 50000 turns a persistent index at window row 60000 into
    // row 10000. One at row 20000 gives -30000 and becomes invalid.
    const int shift = first - m_first;
    // The bound comes from the new first row, so an index is kept only where its source row is
    // inside the new window.
    const int rows = std::min(m_capacity, sourceRows() - first);
    for (const QModelIndex &i : before) {
        const int row = i.row() - shift;
        after << (row >= 0 && row < rows ? createIndex(row, i.column()) : QModelIndex());
    }
    m_first = first;
    changePersistentIndexList(before, after);
    emit layoutChanged();
    return true;
}

QModelIndex TableRowWindow::reveal(int sourceRow)
{
    if (sourceRow < 0 || sourceRow >= sourceRows())
        return QModelIndex();
    // Example: capacity 100000 gives a quarter of 25000. With m_first 0, row 80000 is at or past
    // 75000, so moveTo(30000) runs and the row sits at window row 50000. With capacity 1 the
    // quarter is 0, and any row other than m_first moves the window onto it.
    const int quarter = m_capacity / 4;
    if (sourceRow < m_first + quarter || sourceRow >= m_first + m_capacity - quarter)
        moveTo(sourceRow - m_capacity / 2);
    return index(sourceRow - m_first, 0);
}
