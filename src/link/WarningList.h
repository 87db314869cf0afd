#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <deque>

// The stamped warnings ("text_hh:mm:ss:zzz"), newest in row 0, at most
// capacity() of them. A new warning is one inserted row and, past the
// capacity, one removed row at the bottom: a view keeps the rows it already
// built, so a burst of status texts costs one delegate per text, not a
// rebuild of the whole list per text.
class WarningList : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { WarningRole = Qt::UserRole + 1 };

    explicit WarningList(int capacity, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // "warning" (and Qt's "display") for the stamped text.
    QHash<int, QByteArray> roleNames() const override;

    void prepend(const QString &entry);
    // Takes the first capacity() entries of a whole list, newest first.
    void replace(const QStringList &entries);
    QStringList entries() const;
    int capacity() const { return m_capacity; }

private:
    std::deque<QString> m_rows;
    int m_capacity;
};
