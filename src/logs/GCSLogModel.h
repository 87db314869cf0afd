#pragma once

#include <QAbstractListModel>
#include <QList>

class GCSLogEntry;

// The vehicle's logs in list order, for the log pages. The model owns its
// entries (never the QML engine): removeAll hands them to deferred deletion,
// so a page still holding one reads it safely until the event loop runs.
class GCSLogModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static constexpr int LogEntryRole = Qt::UserRole + 1;

    explicit GCSLogModel(QObject *parent = nullptr);
    ~GCSLogModel() override;

    Q_INVOKABLE GCSLogEntry *get(int index) const;
    int count() const { return m_entries.size(); }
    void addEntry(GCSLogEntry *entry);
    void removeAll();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<GCSLogEntry *> m_entries;
};
