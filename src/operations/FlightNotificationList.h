#pragma once

#include "FlightNotificationRow.h"

#include <QAbstractListModel>
#include <deque>
#include <vector>

// The notification page's list: the store's queries clear it and fill it row
// by row, each new row on top. It holds at most capacity() rows: a row
// prepended beyond that drops the bottom (oldest) one, so a store of a busy
// day never becomes a list of a busy day in memory. The export reads the
// store, not this list.
class FlightNotificationList : public QAbstractListModel
{
    Q_OBJECT
public:
    // Far more than an operator scrolls through, few enough to keep the
    // list's memory and the view's start-up small (a row is about 0.3 kB).
    static constexpr int kMaxRows = 5000;

    enum Roles {
        DroneIdRole = 0,
        DroneNameRole = 1,
        TypeRole = 257,
        FlightIdRole = 258,
        TextRole = 259,
        DateTimeRole = 260,
    };

    static FlightNotificationList *instance();
    ~FlightNotificationList() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // Merges a row into the first one whose text equals key (its kind
    // changes), else prepends it.
    Q_INVOKABLE bool addAsset(QString droneId, QString droneName, QString flightType,
                              QString flightId, QString text, QString dateTime, QString key);
    Q_INVOKABLE void clearListData();
    // The same as addAsset for each row in turn, announced as one insertion
    // (or one reset when the list held rows): a store query fills thousands
    // of rows without a signal and a search per row.
    void addAssets(const std::vector<FlightNotificationRow> &rows, const QString &key);

    bool prependRow(const FlightNotificationRow &row);

    int capacity() const { return m_capacity; }
    // Tests lower it to see the cap at work; at least 1.
    void setCapacity(int rows);

private:
    explicit FlightNotificationList(QObject *parent = nullptr);
    void dropBeyondCapacity();
    static FlightNotificationList *s_instance;
    // Rows are prepended and the bottom one dropped: both ends in constant time.
    std::deque<FlightNotificationRow> m_rows;
    int m_capacity = kMaxRows;
};
