#pragma once

// The rows a table view is given of a log: at most capacity() consecutive rows of
// its source (the store, or the type filter over it), a window that moves
// along the log as the operator scrolls or as the table cursor asks for a row.
//
// Why not every row: a QTableView's vertical header keeps one entry per row
// in a single array. Each time the row count outgrows that array it is copied
// whole into a new one twice its size (134 MB at 17 million rows, well over
// 50 ms), and every change in the row count makes the header walk all of its
// entries again. A 1 GB log has some 20 million rows: shown whole, it holds
// the GUI thread, and with it the link's socket, for that long whatever way
// the rows are handed over. The window keeps the array at capacity() entries, so
// a log that fits is shown exactly as before, and a
// longer one costs the same as one that fits.
//
// Moving the window is a layout change of a fixed number of rows: the
// indexes the view holds (current row, selection) follow their source rows
// or become invalid when those leave the window; the caller keeps the row in
// sight where it was (see LogAnalysis::keepTableWindowAroundSight).

#include <QAbstractProxyModel>
#include <QMetaObject>
#include <QVector>

class TableRowWindow : public QAbstractProxyModel
{
    Q_OBJECT
public:
    // A header of 100,000 rows is set up in some 10 ms, and the window moves
    // only every 50,000 rows scrolled; a log of fewer rows is shown whole.
    static constexpr int kDefaultRows = 100000;

    explicit TableRowWindow(QObject *parent = nullptr, int rows = kDefaultRows);

    void setSourceModel(QAbstractItemModel *source) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The source row of the window's first row.
    int firstRow() const { return m_first; }
    // The most rows the window holds.
    int capacity() const { return m_capacity; }
    // Whether every source row is in the window.
    bool wholeSource() const;
    // Moves the window so that it starts at sourceRow (as far as the source
    // allows); false when it was already there.
    bool moveTo(int sourceRow);
    // Moves the window, if it must, so that sourceRow lies in its middle half;
    // returns that row's index in the window (invalid for a row the source
    // does not have).
    QModelIndex reveal(int sourceRow);

private:
    int sourceRows() const;
    int clampFirst(int first) const;
    void sourceReset();

    int m_capacity;
    int m_first = 0;
    QVector<QMetaObject::Connection> m_connections;
};
