/*
 * Holds one parsed log as per-type row lists plus two global indexes. Each stored row gets a
 * global number g: the type's list keeps (g, values), m_rowTable maps g back to (type name,
 * position in that list), and m_timeIndex keeps (raw time, g). The parser registers formats, units
 * and multipliers and appends rows. It then calls resolveFieldUnits (which ends in applyTimeField)
 * and optionally applyDefaultScaling. Only after that do the table model, field tree, plot series
 * and time lookups give scaled, time-sorted answers. A 64-slot cache of pointers into m_formats
 * and m_rowsByType speeds up appending.
 */
#include "LogdataStorage.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// A NaN factor marks a field without scaling; every reader tests it with std::isnan and hands back
// the raw value.
const double noScaling = std::numeric_limits<double>::quiet_NaN();
// The unit id that marks a type's instance field, whose value tells apart several copies of the
// same message type.
const char instanceUnitId = '#';
}

LogdataStorage::LogdataStorage()
    : QAbstractTableModel(nullptr), m_minTime(std::numeric_limits<quint64>::max())
{
    m_timeIndex.reserve(20000);
    m_formats.reserve(50);
    m_formatOrder.reserve(50);
    m_rowsByType.reserve(50);
    m_rowTable.reserve(20000);
    // Listing these ids as NaN means fields carrying them stay unscaled, and resolveFieldUnits
    // raises no "no matching multiplier" warning for them.
    m_multiplierTable.insert('-', noScaling);
    m_multiplierTable.insert('?', noScaling);
    qDebug() << "LogdataStorage::LogdataStorage()";
}

LogdataStorage::~LogdataStorage()
{
    qDebug() << "LogdataStorage::~LogdataStorage()";
}

// --- fill side --------------------------------------------------------------

bool LogdataStorage::registerMessageFormat(const QString &typeName, int typeId, int length,
                                           const QString &format, const QStringList &labels,
                                           int timeFieldIndex)
{
    // Column 0 is the global row number, column 1 the type name, then one column per field, so the
    // widest type sets the width: 5 labels give 7 columns.
    m_columnCount = std::max(m_columnCount, int(labels.size()) + 2);
    formatEntry entry;
    entry.name = typeName;
    entry.typeId = typeId;
    entry.length = length;
    entry.format = format;
    entry.labels = labels;
    entry.timeFieldIndex = timeFieldIndex;
    // Every cache slot is emptied because inserting into m_formats may move its stored values,
    // which would leave cached format and rows pointers dangling.
    for (TypeCacheEntry &cached : m_typeCache)
        cached = TypeCacheEntry();
    m_formats.insert(typeName, entry);
    // Keeps the registration order that messageFormats returns; the hash alone has no order.
    m_formatOrder.append(typeName);
    return true;
}

LogdataStorage::TypeCacheEntry &LogdataStorage::cacheEntryFor(const QString &typeName)
{
    // The slot comes from bits 4 to 9 of the address of the name's text. For example, address
    // 0x1230 shifts to 0x123 (291), and 291 & 63 is slot 35. Two names landing in one slot evict
    // each other, which costs only a fresh lookup.
    TypeCacheEntry &entry = m_typeCache[(quintptr(typeName.constData()) >> 4) & 63];
    // A different string in the slot, or an earlier lookup that found no format, forces a new
    // search. An unknown type leaves the slot empty, so it is searched again on every call.
    if (entry.key.constData() != typeName.constData() || entry.format == nullptr) {
        entry = TypeCacheEntry();
        const auto formatIt = m_formats.constFind(typeName);
        if (formatIt != m_formats.constEnd()) {
            entry.key = typeName;
            entry.format = &formatIt.value();
        }
    }
    return entry;
}

bool LogdataStorage::appendMessageRow(const QString &typeName, const LogFieldList &values)
{
    // The checks run in a fixed order: known type, field count, valid time field, then labels by
    // position. A failure only sets m_lastProblem and returns false, so nothing of a rejected row
    // is stored.
    TypeCacheEntry &cached = cacheEntryFor(typeName);
    if (!cached.format) {
        m_lastProblem.clear();
        m_lastProblem = QStringLiteral("Data of type ") + typeName
                        + QStringLiteral(" cannot be inserted cause its type is unknown.");
        return false;
    }
    const formatEntry &f = *cached.format;
    if (f.labels.size() != values.size()) {
        m_lastProblem.clear();
        m_lastProblem = QStringLiteral("Number of datafields for type ") + typeName
                        + QStringLiteral(" does not match. Expected:")
                        + QString::number(f.labels.size()) + QStringLiteral(" got:")
                        + QString::number(values.size());
        return false;
    }
    if (f.timeFieldIndex < 0 || f.timeFieldIndex >= values.size()) {
        m_lastProblem.clear();
        m_lastProblem = QStringLiteral("Data of type ") + typeName
                        + QStringLiteral(" has no time stamp field. Dropping data.");
        return false;
    }
    // The time is read before the label check, but it only takes effect after every check has
    // passed.
    const quint64 t = values.at(f.timeFieldIndex).second.toULongLong();

    const int count = values.size();
    for (int i = 0; i < count; ++i) {
        const QString &label = values.at(i).first;
        // sameText compares text addresses first, so the parser's shared label strings usually
        // match without a character comparison.
        if (!sameText(label, f.labels.at(i))) {
            m_lastProblem.clear();
            m_lastProblem = QStringLiteral("Data of type ") + typeName
                            + QStringLiteral(" Value name mismatch. Expected:") + f.labels.at(i)
                            + QStringLiteral(" but got:") + label
                            + QStringLiteral(" Dropping data.");
            return false;
        }
    }
    QVector<QVariant> collected(count);
    QVariant *out = collected.data();
    for (int i = 0; i < count; ++i)
        out[i] = values.at(i).second;

    // Only stored rows widen the time range, so it never reaches past the data.
    m_minTime = std::min(m_minTime, t);
    m_maxTime = std::max(m_maxTime, t);

    // The new row's global number is the current size of m_rowTable. For example, after 10 stored
    // rows, a second row of some type gets g = 10 and type position 1. All three containers grow
    // together, so m_rowTable and m_timeIndex always have the same length.
    const int g = m_rowTable.size();
    // The type's row list is created by operator[] on its first row and then cached for later
    // rows.
    if (!cached.rows)
        cached.rows = &m_rowsByType[typeName];
    TypeRows &rows = *cached.rows;
    rows.append(qMakePair(g, std::move(collected)));
    // Storing the cache's key string lets every row of a type share one name.
    m_rowTable.append(qMakePair(cached.key, int(rows.size() - 1)));
    m_timeIndex.append(qMakePair(t, g));
    return true;
}

void LogdataStorage::registerUnit(char unitId, const QString &unit)
{
    // A later registration with the same id replaces the earlier unit; the same holds for
    // multipliers below.
    m_unitTable.insert(unitId, unit);
}

void LogdataStorage::registerMultiplier(char multiplierId, double factor)
{
    m_multiplierTable.insert(multiplierId, factor);
}

void LogdataStorage::registerFormatUnits(int typeId, const QByteArray &multiplierIds,
                                         const QByteArray &unitIds)
{
    // Both id strings are keyed by the numeric type id, not the type name. Their positions line up
    // with the type's fields.
    m_multiplierIdsByType.insert(typeId, multiplierIds);
    m_unitIdsByType.insert(typeId, unitIds);
}

// The divider turns raw stamps into seconds as raw / divider. For example, 2,500,000 with a
// divider of 1e6 gives 2.5 s.
void LogdataStorage::applyTimeField(const QString &timeFieldName, double divider)
{
    m_timeFieldName = timeFieldName;
    m_timeDivider = divider;
    const auto byTime = [](const QPair<quint64, int> &a, const QPair<quint64, int> &b) {
        return a.first < b.first;
    };
    // Most logs arrive in time order already.
    if (!std::is_sorted(m_timeIndex.constBegin(), m_timeIndex.constEnd(), byTime))
        std::stable_sort(m_timeIndex.begin(), m_timeIndex.end(), byTime);
}

QStringList LogdataStorage::resolveFieldUnits(const QString &timeFieldName, double divider)
{
    QStringList warnings;
    // Without any multiplier ids, unit resolution is skipped entirely, but the time index is still
    // sorted.
    if (m_multiplierIdsByType.isEmpty()) {
        applyTimeField(timeFieldName, divider);
        return warnings;
    }
    for (auto it = m_formats.begin(); it != m_formats.end(); ++it) {
        formatEntry &f = it.value();
        const auto unitIt = m_unitIdsByType.constFind(f.typeId);
        if (unitIt == m_unitIdsByType.constEnd()) {
            warnings << QStringLiteral("No unit description for data type ") + f.name
                            + QStringLiteral(" found");
        } else {
            const QByteArray &ids = unitIt.value();
            f.units.clear();
            // Units are stored by position, one per id character, so units[i] belongs to field i.
            for (char c : ids) {
                const auto u = m_unitTable.constFind(c);
                if (u != m_unitTable.constEnd()) {
                    f.units.append(u.value());
                } else {
                    // The id is printed as a number because it may not be a printable character.
                    warnings << QStringLiteral("Found unit ID ") + QString::number(int(uchar(c)))
                                    + QStringLiteral(" but no matching unit");
                    // Keeps every later unit on its own field.
                    f.units.append(QString());
                }
            }
            // maxInstance becomes the largest instance value found in any row of the type. For
            // example, rows with 0, 1 and 2 give 2. It starts at 0, so negative values never lower
            // it. fieldTree and fetchPlotSeries bound instances by it.
            const int p = ids.indexOf(instanceUnitId);
            const auto rowsIt = m_rowsByType.constFind(f.name);
            if (p >= 0 && rowsIt != m_rowsByType.constEnd()) {
                int maximum = 0;
                for (const auto &row : rowsIt.value()) {
                    if (p < row.second.size())
                        maximum = std::max(maximum, row.second.at(p).toInt());
                }
                f.maxInstance = maximum;
            }
        }
        const auto multIt = m_multiplierIdsByType.constFind(f.typeId);
        if (multIt == m_multiplierIdsByType.constEnd()) {
            warnings << QStringLiteral("No multiplier description for data type ") + f.name
                            + QStringLiteral(" found");
        } else {
            f.multipliers.clear();
            for (char c : multIt.value()) {
                const auto m = m_multiplierTable.constFind(c);
                if (m != m_multiplierTable.constEnd()) {
                    f.multipliers.append(m.value());
                } else {
                    warnings << QStringLiteral("Found multiplier ID ")
                                    + QString::number(int(uchar(c)))
                                    + QStringLiteral(" but no matching multiplier");
                    // The NaN placeholder keeps later factors aligned with their fields, just as
                    // the empty unit does above.
                    f.multipliers.append(noScaling);
                }
            }
        }
    }
    applyTimeField(timeFieldName, divider);
    return warnings;
}

void LogdataStorage::applyDefaultScaling()
{
    for (auto it = m_formats.begin(); it != m_formats.end(); ++it) {
        formatEntry &f = it.value();
        // Types already holding multipliers keep them, so calling this after resolveFieldUnits
        // only fills the gaps.
        if (!f.multipliers.isEmpty())
            continue;
        bool anyScaled = false;
        QVector<double> factors;
        factors.reserve(f.format.size());
        // One factor per format character, by position. For example, format "QcL" gives [NaN,
        // 0.01, 1e-7]. If no character is scaled, the list stays empty.
        for (QChar c : f.format) {
            switch (c.toLatin1()) {
            case 'c': case 'C': case 'e': case 'E':
                factors.append(0.01);
                anyScaled = true;
                break;
            case 'L':
                factors.append(1e-7);
                anyScaled = true;
                break;
            default:
                factors.append(noScaling);
                break;
            }
        }
        if (anyScaled)
            f.multipliers = factors;
    }
}

QString LogdataStorage::lastProblem() const
{
    return m_lastProblem;
}

bool LogdataStorage::hasFormatUnitInfo() const
{
    return !m_multiplierIdsByType.isEmpty();
}

// --- table model ------------------------------------------------------------

int LogdataStorage::rowCount(const QModelIndex &) const
{
    return m_rowTable.size();
}

int LogdataStorage::columnCount(const QModelIndex &) const
{
    return m_columnCount;
}

QVariant LogdataStorage::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section -1 is rejected explicitly, since the negative value would otherwise reach the label
    // lookup.
    if (role != Qt::DisplayRole || orientation == Qt::Vertical || section == -1)
        return QVariant();
    // With no rows, every horizontal header shows this text.
    if (m_rowTable.isEmpty())
        return QStringLiteral("No Data");
    if (section == 0)
        return QStringLiteral("Index");
    if (section == 1)
        return QStringLiteral("MSG Type");
    // Rows of different types share the field columns, so the labels come from the type of the row
    // chosen by setHeaderSourceRow. With no valid row, a default entry with no labels is used.
    formatEntry f;
    if (m_headerRow >= 0 && m_headerRow < m_rowTable.size())
        f = m_formats.value(m_rowTable.at(m_headerRow).first);
    if (f.labels.size() < section - 1)
        return QString();
    // Column c shows field c - 2; labelWithUnit returns empty text for any column past the type's
    // fields.
    return labelWithUnit(section - 2, f);
}

QVariant LogdataStorage::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.column() < 0)
        return QVariant();
    if (index.row() >= rowCount()) {
        qDebug() << "Accessing a row that does not exist! Row was: " << index.row();
        return QVariant();
    }
    const auto &entry = m_rowTable.at(index.row());
    if (index.column() == 0)
        return QString::number(index.row());
    if (index.column() == 1)
        return entry.first;

    const int c = index.column();
    // The row's values are found through its (type name, position) entry in m_rowTable.
    const TypeRows rows = m_rowsByType.value(entry.first);
    if (entry.second < 0 || entry.second >= rows.size())
        return QVariant();
    const QVector<QVariant> &v = rows.at(entry.second).second;
    // Field c - 2 exists only if the row holds at least c - 1 values. For example, column 4 needs
    // 3 values.
    if (v.size() < c - 1)
        return QVariant();
    const int i = c - 2;
    const auto formatIt = m_formats.constFind(entry.first);
    // The value is raw when the type is unknown, its multipliers are too few to reach this field,
    // or the factor is NaN.
    if (formatIt == m_formats.constEnd() || formatIt->multipliers.size() < c - 1
        || std::isnan(formatIt->multipliers.at(i)))
        return v.at(i);
    const double s = v.at(i).toDouble() * formatIt->multipliers.at(i);
    // The first field column is returned as fixed text with six decimals; other scaled fields are
    // returned as doubles.
    if (c == 2)
        return QString::number(s, 'f', 6);
    return s;
}

void LogdataStorage::setHeaderSourceRow(const QModelIndex &sourceIndex)
{
    if (!sourceIndex.isValid() || sourceIndex.row() < 0 || sourceIndex.column() < 0)
        return;
    // Picking the row already used returns early, so header views are not refreshed needlessly.
    if (sourceIndex.row() == m_headerRow)
        return;
    // A row past the end is clamped to the last row. With no rows this gives -1, which headerData
    // treats as no type.
    m_headerRow = sourceIndex.row() >= rowCount() ? rowCount() - 1 : sourceIndex.row();
    emit headerDataChanged(Qt::Horizontal, 0, 9);
}

// --- queries ----------------------------------------------------------------

double LogdataStorage::timeScale() const
{
    return m_timeDivider;
}

QString LogdataStorage::labelWithUnit(int fieldIndex, const formatEntry &format) const
{
    if (fieldIndex < 0 || fieldIndex >= format.labels.size())
        return QString();
    QString label = format.labels.at(fieldIndex);
    // The unit is appended in brackets, for example "Alt [m]". fetchPlotSeries cuts off such a
    // suffix, so labels from fieldTree can be passed back to it.
    if (fieldIndex < format.units.size() && !format.units.at(fieldIndex).isEmpty())
        label += QStringLiteral(" [") + format.units.at(fieldIndex) + QLatin1Char(']');
    return label;
}

int LogdataStorage::instanceFieldIndex(const formatEntry &format) const
{
    // The position of the '#' unit id. It is -1 when the type has no such id, or when the position
    // lies past the type's labels.
    const int p = m_unitIdsByType.value(format.typeId).indexOf(instanceUnitId);
    return p < format.labels.size() ? p : -1;
}

quint64 LogdataStorage::rawTimeOf(const formatEntry &format, const QVector<QVariant> &values) const
{
    // An out-of-range time field reads as time 0 rather than failing.
    if (format.timeFieldIndex < 0 || format.timeFieldIndex >= values.size())
        return 0;
    return values.at(format.timeFieldIndex).toULongLong();
}

QMap<QString, QStringList> LogdataStorage::fieldTree(bool numericOnly) const
{
    QMap<QString, QStringList> tree;
    for (auto it = m_formats.constBegin(); it != m_formats.constEnd(); ++it) {
        const formatEntry &f = it.value();
        // Types that never got a row are left out of the tree.
        if (!m_rowsByType.contains(f.name))
            continue;
        // With numericOnly set, a type is dropped whole if any of its fields uses format letter n,
        // N or Z.
        if (numericOnly
            && (f.format.contains(QLatin1Char('n')) || f.format.contains(QLatin1Char('N'))
                || f.format.contains(QLatin1Char('Z'))))
            continue;
        QStringList labels;
        labels.reserve(f.labels.size());
        for (int i = 0; i < f.labels.size(); ++i)
            labels << labelWithUnit(i, f);
        const int p = instanceFieldIndex(f);
        // The instance field is removed from the offered labels. The type instead appears once per
        // instance as "T.F:n", which fetchPlotSeries splits into three parts.
        if (p >= 0) {
            labels.removeAt(p);
            // Only instances that have rows: a damaged instance value must not
            // make billions of empty entries.
            QSet<int> present;
            for (const auto &row : m_rowsByType.value(f.name)) {
                if (p < row.second.size())
                    present.insert(row.second.at(p).toInt());
            }
            // Instance 0 is always listed. Values above maxInstance are skipped, so if
            // resolveFieldUnits never set maxInstance, only instance 0 appears.
            present.insert(0);
            for (int n : qAsConst(present)) {
                if (n < 0 || n > f.maxInstance)
                    continue;
                tree.insert(f.name + QLatin1Char('.') + f.labels.at(p) + QLatin1Char(':')
                                + QString::number(n),
                            labels);
            }
        } else {
            tree.insert(f.name, labels);
        }
    }
    return tree;
}

QVector<LogdataStorage::formatEntry> LogdataStorage::messageFormats() const
{
    QVector<formatEntry> formats;
    formats.reserve(m_formatOrder.size());
    for (const QString &name : m_formatOrder)
        formats.append(m_formats.value(name));
    return formats;
}

// x is either seconds (without the start offset, unlike fetchPlotSeries) or the global row number.
// y is the raw, unscaled value, and rows too short for the field are skipped.
QVector<QPair<double, QVariant>> LogdataStorage::fieldSeries(const QString &typeName,
                                                             const QString &label,
                                                             bool timeAxis) const
{
    QVector<QPair<double, QVariant>> series;
    const auto formatIt = m_formats.constFind(typeName);
    const auto rowsIt = m_rowsByType.constFind(typeName);
    if (formatIt == m_formats.constEnd() || rowsIt == m_rowsByType.constEnd())
        return series;
    const int k = formatIt->labels.indexOf(label);
    if (k < 0)
        return series;
    series.reserve(rowsIt->size());
    for (const auto &row : rowsIt.value()) {
        if (k >= row.second.size())
            continue;
        const double x = timeAxis ? double(rawTimeOf(*formatIt, row.second)) / m_timeDivider
                                  : double(row.first);
        series.append(qMakePair(x, row.second.at(k)));
    }
    return series;
}

bool LogdataStorage::fetchPlotSeries(const QString &fieldPath, bool timeAxis, QVector<double> &x,
                                     QVector<double> &y) const
{
    // Accepts "T.field" or "T.inst:n.field". Any other part count, an unknown type or an unknown
    // field returns false.
    const QStringList parts = fieldPath.split(QLatin1Char('.'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    const QString &typeName = parts.first();
    const auto formatIt = m_formats.constFind(typeName);
    const auto rowsIt = m_rowsByType.constFind(typeName);
    if (formatIt == m_formats.constEnd() || rowsIt == m_rowsByType.constEnd())
        return false;
    const formatEntry &f = formatIt.value();
    QString field = parts.last();
    const int bracket = field.indexOf(QLatin1Char('['));
    // A trailing unit such as " [m]" is cut off before the lookup. For example, "T.Alt [m]" looks
    // up "Alt".
    if (bracket >= 0)
        field.truncate(bracket);
    field = field.trimmed();
    const int k = f.labels.indexOf(field);
    if (k < 0)
        return false;
    const double m = k < f.multipliers.size() ? f.multipliers.at(k) : noScaling;

    // The instance is chosen by the value of the instance field, so a missing
    // or extra row of one instance never shifts the others.
    int instance = 0;
    const bool byInstance = parts.size() == 3;
    if (byInstance) {
        const QStringList pieces = parts.at(1).split(QLatin1Char(':'));
        // A middle part without ':' leaves instance 0.
        if (pieces.size() > 1)
            instance = pieces.at(1).trimmed().toInt();
    }
    const int p = instanceFieldIndex(f);
    // A type without an instance field only has instance 0. Any other instance gives empty series,
    // still reported as success.
    if (byInstance && p < 0 && instance != 0) {
        x.clear();
        y.clear();
        return true;
    }

    const TypeRows &rows = rowsIt.value();
    x.clear();
    y.clear();
    // The reserve assumes instances share rows evenly. For example, 300 rows with maxInstance 2
    // reserve 300 / 3 + 2 = 102.
    const int expected = byInstance && p >= 0
                             ? int(rows.size() / (qint64(std::max(f.maxInstance, 0)) + 1) + 2)
                             : rows.size();
    x.reserve(expected);
    y.reserve(expected);
    for (const auto &row : rows) {
        const QVector<QVariant> &v = row.second;
        if (k >= v.size())
            continue;
        if (byInstance && p >= 0 && (p >= v.size() || v.at(p).toInt() != instance))
            continue;
        // On the time axis the start offset is added, so x lines up with startSeconds.
        x.append(timeAxis ? double(rawTimeOf(f, v)) / m_timeDivider + m_startOffset
                          : double(row.first));
        const double value = v.at(k).toDouble();
        y.append(std::isnan(m) ? value : value * m);
    }
    return true;
}

void LogdataStorage::fetchRow(int row, QString &typeName, QVector<QVariant> &values) const
{
    // An out-of-range row clears both outputs. If only the type's position is invalid, the type
    // name is kept and the values are cleared.
    if (row < 0 || row >= m_rowTable.size()) {
        typeName.clear();
        values.clear();
        return;
    }
    const auto &entry = m_rowTable.at(row);
    typeName = entry.first;
    const auto rowsIt = m_rowsByType.constFind(entry.first);
    if (rowsIt == m_rowsByType.constEnd() || entry.second >= rowsIt->size()) {
        values.clear();
        return;
    }
    values = rowsIt->at(entry.second).second;
}

QHash<char, QString> LogdataStorage::unitTable() const
{
    return m_unitTable;
}

QHash<char, double> LogdataStorage::multiplierTable() const
{
    return m_multiplierTable;
}

QPair<QByteArray, QByteArray> LogdataStorage::formatUnitIds(int typeId) const
{
    return qMakePair(m_multiplierIdsByType.value(typeId), m_unitIdsByType.value(typeId));
}

double LogdataStorage::startSeconds() const
{
    // Without a stored row the smallest time is still its "none yet" mark, which
    // would put the start of an empty log millions of years after its end.
    const quint64 first = m_minTime <= m_maxTime ? m_minTime : 0;
    return m_startOffset + double(first) / m_timeDivider;
}

double LogdataStorage::endSeconds() const
{
    // An empty log gives just the end offset, since m_maxTime starts at 0.
    return m_endOffset + double(m_maxTime) / m_timeDivider;
}

int LogdataStorage::rowAtSeconds(double seconds) const
{
    if (m_timeIndex.isEmpty())
        return 0;
    // Rounded, not truncated: a time computed from a row's own stamp finds that row.
    const double scaled = std::round(seconds * m_timeDivider);
    quint64 raw = 0;
    // NaN fails this test too, so NaN and any negative time map to the first row.
    if (!(scaled > 0.0))
        raw = 0;
    else if (scaled >= 18446744073709551615.0)
        raw = std::numeric_limits<quint64>::max();
    else
        raw = quint64(scaled);
    // Finds the first entry stamped at or after raw and returns its global row number. A time past
    // every row gives the last row in time order.
    const auto it = std::lower_bound(m_timeIndex.constBegin(), m_timeIndex.constEnd(), raw,
                                     [](const QPair<quint64, int> &e, quint64 t) {
                                         return e.first < t;
                                     });
    if (it == m_timeIndex.constEnd())
        return m_timeIndex.last().second;
    return it->second;
}

void LogdataStorage::collectMessageRecords(const QString &typeName,
                                           QMap<quint64, QSharedPointer<MessageBase>> &records) const
{
    const auto rowsIt = m_rowsByType.constFind(typeName);
    if (rowsIt == m_rowsByType.constEnd()) {
        qDebug() << "Graph loaded with no table of type " << typeName;
        return;
    }
    const formatEntry f = m_formats.value(typeName);
    // Each row becomes a field list that starts with "Index", holding the global row number. Pairs
    // follow up to the shorter of the row and the labels. Rows whose record cannot be built are
    // skipped, and an existing key in records is replaced.
    for (const auto &row : rowsIt.value()) {
        LogFieldList fields;
        fields.reserve(row.second.size() + 1);
        fields.append(qMakePair(QStringLiteral("Index"), QVariant(row.first)));
        for (int i = 0; i < row.second.size() && i < f.labels.size(); ++i)
            fields.append(qMakePair(f.labels.at(i), row.second.at(i)));
        const auto record = MessageFactory::CreateMessageOfType(typeName, fields, m_timeFieldName,
                                                                m_timeDivider);
        if (record)
            records.insert(quint64(row.first), record);
    }
}

void LogdataStorage::setTimeOffsets(double startOffset, double endOffset)
{
    // The start offset is added by startSeconds and by fetchPlotSeries on the time axis; the end
    // offset is added only by endSeconds.
    m_startOffset = startOffset;
    m_endOffset = endOffset;
}

double LogdataStorage::rawToSeconds(quint64 raw) const
{
    // No offset is added here, unlike startSeconds and endSeconds.
    return double(raw) / m_timeDivider;
}

void LogdataStorage::setSourceFile(const QString &fileName)
{
    m_sourceFile = fileName;
}

QString LogdataStorage::sourceFile() const
{
    return m_sourceFile;
}

LogdataStorage::formatEntry LogdataStorage::format(const QString &typeName) const
{
    // An unknown type yields a default entry with typeId -1 and no labels.
    return m_formats.value(typeName);
}

LogdataStorage::TypeRows LogdataStorage::rowsOfType(const QString &typeName) const
{
    // An unknown type yields an empty list.
    return m_rowsByType.value(typeName);
}
