/*
 * A list model of search results for the configuration pages, where each row holds a name, a page
 * path and a parameter flag. readJsonData reads the page index from the "Skyhold_Config" array of
 * a JSON resource. searchRPALbl, indexPathOf and loadLastSearches need that index read first.
 * addSearchedLbl appends rows and skips names already listed; addParameterResults appends vehicle
 * names; clearSearchLbl empties the list. The search history is a JSON array of name and path
 * pairs, newest first, capped at kHistoryLength and written whole.
 */
#include "RPASearchModel.h"

#include "AppResources.h"
#include "AtomicFile.h"
#include "StoreFile.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

RPASearchModel *RPASearchModel::s_instance = nullptr;

namespace {
// An unreadable file and content that is not an array both give an empty array.
QJsonArray readHistory(bool *opened)
{
    QFile file(RPASearchModel::historyFileName());
    *opened = file.open(QIODevice::ReadOnly);
    if (!*opened)
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}
} // namespace

RPASearchModel *RPASearchModel::getInstance()
{
    if (!s_instance)
        s_instance = new RPASearchModel();
    return s_instance;
}

RPASearchModel::RPASearchModel(QObject *parent) : QAbstractListModel(parent)
{
    initAppResources();
}

RPASearchModel::~RPASearchModel()
{
    if (s_instance == this)
        s_instance = nullptr;
}

int RPASearchModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant RPASearchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    if (role == SearchLbl)
        return row.name;
    if (role == SearchLblPath)
        return row.path;
    if (role == SearchParam)
        return row.parameter;
    return QVariant();
}

bool RPASearchModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the name and the path can be edited; the parameter role and invalid values are refused
    // with false.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || !value.isValid())
        return false;
    Row &row = m_rows[index.row()];
    if (role == SearchLbl)
        row.name = value.toString();
    else if (role == SearchLblPath)
        row.path = value.toString();
    else
        return false;
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> RPASearchModel::roleNames() const
{
    return {{SearchLbl, "SearchLbl"}, {SearchLblPath, "SearchLblPath"}, {SearchParam, "SearchParam"}};
}

void RPASearchModel::readJsonData()
{
    QFile file(indexResource());
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    if (doc.isNull())
        qWarning() << "Error loading JSON:" << err.errorString() << "@" << err.offset;
    // A missing file returns above and keeps the old index, while a file that does not parse or
    // lacks the key leaves the index empty.
    m_index = doc.object().value(QStringLiteral("Skyhold_Config")).toArray();
}

void RPASearchModel::searchRPALbl(const QString &lbl)
{
    // With no index, the previous results stay listed and are not cleared.
    if (m_index.isEmpty())
        return;
    clearSearchLbl();
    for (const QJsonValue &value : qAsConst(m_index)) {
        const QJsonObject entry = value.toObject();
        // Keywords are numbered from 1; the entry's key count bounds them.
        for (int j = 1; j <= entry.size(); ++j) {
            const QString keyword = entry.value(QStringLiteral("lbl%1").arg(j)).toString();
            if (keyword.contains(lbl, Qt::CaseInsensitive)) {
                addSearchedLbl(entry.value(QStringLiteral("name")).toString(),
                               entry.value(QStringLiteral("path")).toString());
                // The first matching keyword adds the entry once.
                break;
            }
        }
    }
}

void RPASearchModel::addParameterResults(const QString &lbl, const QStringList &vehicleNames)
{
    const QString wanted = lbl.trimmed();
    if (wanted.isEmpty())
        return;
    QStringList found;
    for (const QString &name : vehicleNames)
        if (name.contains(wanted, Qt::CaseInsensitive))
            found.append(name);
    // Exact case-insensitive matches come first and the rest follow in code-unit order. For "gps",
    // the names GPS2, gps and GPS1 sort to gps, GPS1, GPS2.
    std::sort(found.begin(), found.end(), [&wanted](const QString &a, const QString &b) {
        const bool aExact = a.compare(wanted, Qt::CaseInsensitive) == 0;
        const bool bExact = b.compare(wanted, Qt::CaseInsensitive) == 0;
        return aExact != bExact ? aExact : a < b;
    });
    // Sorting comes before the cap, so exact matches survive it; these rows skip the name check
    // that addSearchedLbl makes.
    found = found.mid(0, kMaxParameterResults);
    if (found.isEmpty())
        return;
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + found.size() - 1);
    for (const QString &name : qAsConst(found))
        m_rows.append({name, parameterPagePath(), true});
    endInsertRows();
}

QString RPASearchModel::indexPathOf(const QString &name) const
{
    for (const QJsonValue &value : m_index) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("name")).toString() == name)
            return entry.value(QStringLiteral("path")).toString();
    }
    return QString();
}

void RPASearchModel::loadLastSearches()
{
    bool opened = false;
    const QJsonArray history = readHistory(&opened);
    for (const QJsonValue &value : history) {
        const QString name = value.toObject().value(QStringLiteral("name")).toString();
        const QString path = indexPathOf(name);
        // Names the index no longer lists are dropped, so an empty index drops the whole history.
        if (path.isEmpty()) {
            qWarning() << "Search history entry" << name << "is no page of the index; ignored";
            continue;
        }
        addSearchedLbl(name, path);
    }
}

bool RPASearchModel::storeSearchHistory(const QString &searchName, const QString &searchPath)
{
    bool opened = false;
    QJsonArray history = readHistory(&opened);
    // A list of another shape (names without their pages) is someone's
    // data too: kept before it is replaced.
    const auto fits = [](const QJsonDocument &document) {
        if (!document.isArray())
            return false;
        const QJsonArray entries = document.array();
        return std::all_of(entries.begin(), entries.end(), [](const QJsonValue &entry) {
            return entry.toObject().value(QStringLiteral("name")).isString();
        });
    };
    // When the keeping step fails, nothing is written and false is returned.
    if (!storefile::keptBeforeReplacingUnfit(historyFileName(), fits, QStringLiteral("search history")))
        return false;
    // Kept aside, it is not read in part: the history starts afresh.
    if (!fits(QJsonDocument(history)))
        history = QJsonArray();
    // A name searched again gets a second entry, because nothing removes the older one; entries
    // past kHistoryLength are dropped from the oldest end.
    history.prepend(QJsonObject{{QStringLiteral("name"), searchName}, {QStringLiteral("path"), searchPath}});
    while (history.size() > kHistoryLength)
        history.removeLast();
    return writeFileAtomically(historyFileName(), QJsonDocument(history).toJson(QJsonDocument::Indented));
}

bool RPASearchModel::addSearchedLbl(const QString &lbl, const QString &lblPath)
{
    for (const Row &row : qAsConst(m_rows)) {
        // Duplicates are found by name only: a new path under a known name is ignored, and the
        // result is true either way.
        if (row.name == lbl)
            return true;
    }
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append({lbl, lblPath});
    endInsertRows();
    return true;
}

void RPASearchModel::clearSearchLbl()
{
    // A reset rather than a row removal, so views drop every row at once.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}
