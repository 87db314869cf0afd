/*
 * Lists GCSLogEntry pointers for QML, in the order they were added. data hands out one role,
 * "logEntry", carrying the entry as a QObject. The model deletes its entries: at once in its
 * destructor, and deferred in removeAll. countChanged follows every insertion and every non-empty
 * removal.
 */
#include "GCSLogModel.h"

#include <QQmlEngine>

#include "GCSLogEntry.h"

GCSLogModel::GCSLogModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

GCSLogModel::~GCSLogModel()
{
    qDeleteAll(m_entries);
}

GCSLogEntry *GCSLogModel::get(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    return m_entries.at(index);
}

void GCSLogModel::addEntry(GCSLogEntry *entry)
{
    beginInsertRows(QModelIndex(), m_entries.size(), m_entries.size());
    // C++ ownership, so QML's garbage collector never deletes an entry it has received through
    // data or get.
    QQmlEngine::setObjectOwnership(entry, QQmlEngine::CppOwnership);
    m_entries.append(entry);
    endInsertRows();
    emit countChanged();
}

void GCSLogModel::removeAll()
{
    // An empty list emits neither the remove notifications nor countChanged.
    if (m_entries.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_entries.size() - 1);
    for (GCSLogEntry *entry : qAsConst(m_entries))
        entry->deleteLater();
    m_entries.clear();
    endRemoveRows();
    emit countChanged();
}

int GCSLogModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no rows.
    return parent.isValid() ? 0 : m_entries.size();
}

QVariant GCSLogModel::data(const QModelIndex &index, int role) const
{
    // Only LogEntryRole is answered; the display role and every other role give an empty QVariant.
    if (role != LogEntryRole || index.row() < 0 || index.row() >= m_entries.size())
        return QVariant();
    return QVariant::fromValue(static_cast<QObject *>(m_entries.at(index.row())));
}

QHash<int, QByteArray> GCSLogModel::roleNames() const
{
    return {{LogEntryRole, QByteArrayLiteral("logEntry")}};
}
