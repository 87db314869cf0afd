/*
 * Holds a parsed flight log and answers every later query about it. The parser registers each
 * type's format first, then hands in rows either as value lists (appendMessageRow) or as raw
 * packet bytes (appendRecord, after recordHandle says a type can take them). Each type's rows sit
 * in their own RecordTable, and a global row table of (table, row) references keeps arrival order
 * for the table view. Each row's raw clock is mapped onto one shared axis through parts (boots),
 * each with its own scale and shift, so a later boot continues after the one before. After the
 * fill, resolveFieldUnits or applyTimeField must run: it attaches units and multipliers and builds
 * the time order that rowAtSeconds searches. The class then serves as a Qt table model and
 * supplies plot series, field trees and marker records.
 */
#include "LogdataStorage.h"

#include <QDebug>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>

// The sanitizers bring their own allocator, whose memory glibc's trim does
// not know: trimming there reads arenas that were never set up.
#if defined(__SANITIZE_ADDRESS__)
#define SKYHOLD_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define SKYHOLD_OWN_ALLOCATOR 1
#endif
#endif

#if defined(__GLIBC__) && !defined(SKYHOLD_OWN_ALLOCATOR)
// Freed memory is trimmed only on glibc and only when no sanitizer allocator is in use; otherwise
// giveFreedMemoryBack does nothing.
#define SKYHOLD_TRIM_FREED 1
#include <malloc.h>
#endif

namespace {
// A NaN marks a field with no multiplier, and NaN never compares equal to itself, so readers test
// it with std::isnan.
const double noScaling = std::numeric_limits<double>::quiet_NaN();
// The unit id that marks a field as an instance number; its position in a type's unit ids is that
// type's instance field.
const char instanceUnitId = '#';
}

// m_minTime starts at the largest value as a "no row yet" mark; noteRowStored lowers it with
// std::min and startSeconds checks for it.
LogdataStorage::LogdataStorage()
    : QAbstractTableModel(nullptr), m_minTime(std::numeric_limits<quint64>::max())
{
    m_formats.reserve(50);
    m_formatOrder.reserve(50);
    m_tableByName.reserve(50);
    // '-' and '?' scale nothing; a multiplier record with the same id replaces them, since insert
    // overwrites.
    m_multiplierTable.insert('-', noScaling);
    m_multiplierTable.insert('?', noScaling);
    qDebug() << "LogdataStorage::LogdataStorage()";
}

LogdataStorage::~LogdataStorage()
{
    qDebug() << "LogdataStorage::~LogdataStorage()";
    // A gigabyte's rows take the kernel tens of milliseconds to unmap, and a
    // log is closed on the window's thread, which also reads the link: the
    // rows go on a worker. Without one (the program's end) they go here.
    struct Rows
    {
        std::vector<std::unique_ptr<RecordTable>> tables;
        RowChunks rowTable;
        std::vector<quint32> timeOrder;
    };
    // Moving the rows into a heap holder empties the members, so the rest of the destructor frees
    // only small things; the lambda owns the holder and deletes it wherever it runs.
    auto *rows = new Rows{std::move(m_tables), std::move(m_rowTable), std::move(m_timeOrder)};
    const auto release = [rows] {
        delete rows;
        giveFreedMemoryBack();
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool)
        pool->start(release);
    else
        release();
}

void LogdataStorage::giveFreedMemoryBack()
{
#if defined(SKYHOLD_TRIM_FREED)
    // What the store's smaller blocks left free in the allocator's arenas
    // stays with the process until it is trimmed: the allocator trims on its
    // own only above a threshold that grows with every big block freed.
    malloc_trim(0);
#endif
}

// --- fill side --------------------------------------------------------------

bool LogdataStorage::registerMessageFormat(const QString &typeName, int typeId, int length,
                                           const QString &format, const QStringList &labels,
                                           int timeFieldIndex)
{
    // Two leading columns (Index, MSG Type) plus the widest type's fields; the count only grows,
    // even when a type is laid out again with fewer fields.
    m_columnCount = std::max(m_columnCount, int(labels.size()) + 2);
    formatEntry entry;
    entry.name = typeName;
    entry.typeId = typeId;
    entry.length = length;
    entry.format = format;
    entry.labels = labels;
    entry.timeFieldIndex = timeFieldIndex;
    // Read before the insert below replaces the entry; empty for a type seen for the first time.
    const QStringList formerLabels = m_formats.value(typeName).labels;
    // A type laid out anew (a later boot's firmware) keeps its place.
    if (!m_formats.contains(typeName))
        m_formatOrder.append(typeName);
    m_formats.insert(typeName, entry);
    // A new type gets a table at the next index and the shared parts list. A known type's table
    // keeps its rows and takes the new layout, with fieldPlaces telling where each new field was
    // before.
    const auto tableIt = m_tableByName.constFind(typeName);
    if (tableIt == m_tableByName.constEnd()) {
        m_tableByName.insert(typeName, int(m_tables.size()));
        m_tables.push_back(std::make_unique<RecordTable>(typeName, format, labels.size(), timeFieldIndex));
        m_tables.back()->setParts(&m_parts);
    } else {
        m_tables[size_t(tableIt.value())]->adoptFormat(format, labels.size(), timeFieldIndex,
                                                       fieldPlaces(formerLabels, labels, timeFieldIndex));
    }
    // Raised on every registration, a re-registered type included.
    ++m_formatGeneration;
    return true;
}

// Example: former {TimeMS, Alt}, new {TimeUS, Alt, Spd}, clock at 0. The name match gives {-1, 1,
// -1}, and the clock rule finds TimeMS, giving {0, 1, -1}; -1 means the field had no former
// column.
QVector<int> LogdataStorage::fieldPlaces(const QStringList &former, const QStringList &labels, int timeFieldIndex)
{
    // Each field of the new layout from the field of the same name; the
    // clock from the former clock whatever its name (TimeMS became TimeUS).
    QVector<int> places(labels.size(), -1);
    for (int i = 0; i < labels.size(); ++i)
        places[i] = former.indexOf(labels.at(i));
    if (timeFieldIndex >= 0 && timeFieldIndex < labels.size() && places.at(timeFieldIndex) < 0) {
        // Tried in this order; the first name the former layout has wins.
        for (const auto &name : {QStringLiteral("TimeUS"), QStringLiteral("TimeMS"), QStringLiteral("time_boot_ms")}) {
            if (former.contains(name)) {
                places[timeFieldIndex] = former.indexOf(name);
                break;
            }
        }
    }
    return places;
}

// Rejects a row whose type is unknown, whose field count differs from the format, whose format has
// no clock in range, or whose labels differ in name or order. Each rejection leaves its reason in
// m_lastProblem, returns false and stores nothing.
bool LogdataStorage::appendMessageRow(const QString &typeName, const LogFieldList &values, bool timed)
{
    const auto formatIt = m_formats.constFind(typeName);
    if (formatIt == m_formats.constEnd()) {
        m_lastProblem.clear();
        m_lastProblem = QStringLiteral("Data of type ") + typeName
                        + QStringLiteral(" cannot be inserted cause its type is unknown.");
        return false;
    }
    const formatEntry &f = formatIt.value();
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
    // A clock value that does not convert to a number reads as 0 through QVariant::toULongLong.
    const quint64 t = values.at(f.timeFieldIndex).second.toULongLong();

    const int count = values.size();
    for (int i = 0; i < count; ++i) {
        const QString &label = values.at(i).first;
        if (label != f.labels.at(i)) {
            m_lastProblem.clear();
            m_lastProblem = QStringLiteral("Data of type ") + typeName
                            + QStringLiteral(" Value name mismatch. Expected:") + f.labels.at(i)
                            + QStringLiteral(" but got:") + label
                            + QStringLiteral(" Dropping data.");
            return false;
        }
    }
    // Present whenever the format is, since registerMessageFormat fills both maps together.
    const int table = m_tableByName.value(typeName);
    // In counting mode only the per-table count grows: no values, no global row and no time range.
    if (m_rowsCountedOnly) {
        countRow(table);
        return true;
    }
    // The global row index given to the table is the current row count, which is the slot
    // noteRowStored fills right after.
    const quint64 axis = axisTime(t, timed);
    m_tables[size_t(table)]->appendValues(values, axis, t, quint32(m_rowTable.rowCount()), timed);
    noteRowStored(table, axis, timed);
    return true;
}

QString LogdataStorage::clockLabel(const QString &typeName) const
{
    const auto formatIt = m_formats.constFind(typeName);
    // Empty for an unknown type; QStringList::value also gives an empty string when the clock
    // index lies outside the labels.
    return formatIt == m_formats.constEnd() ? QString() : formatIt->labels.value(formatIt->timeFieldIndex);
}

// Maps a raw stamp to the shared axis with the current part's scale and shift. Example: if the
// previous boot ended at axis 9,000,000 and the new boot's first drawn row scales to 2,000, the
// shift becomes 8,998,000, so that row stands at 9,000,000 and every later row of the boot moves
// by the same amount.
quint64 LogdataStorage::axisTime(quint64 raw, bool timed)
{
    if (!timed)
        return m_lastArrivalTime; // in its place among the rows, never drawn
    PartShift &part = m_parts.back();
    // A stamp no clock reaches (a damaged one taken as the log's first) stays
    // at the axis's end rather than wrap round to its start.
    const quint64 top = std::numeric_limits<quint64>::max() - part.shift;
    // Compared before multiplying so raw * scale cannot overflow; the clamped value plus the shift
    // is exactly the largest quint64.
    const quint64 scaled = raw > top / part.scale ? top : raw * part.scale;
    if (m_shiftPending) {
        // The new boot's first drawn row: it stands at the last boot's end.
        const quint64 start = m_maxTime;
        // A clock that did not go back below the last boot's end keeps its own times (shift 0).
        part.shift = start > scaled ? start - scaled : 0;
        m_shiftPending = false;
    }
    return scaled + part.shift;
}

void LogdataStorage::setPartClock(double ticksPerSecond)
{
    // The negated test also rejects NaN.
    if (!(ticksPerSecond > 0.0))
        return;
    // Axis units per clock tick, at least 1. With a millisecond clock (1000 ticks a second) it is
    // kAxisPerSecond / 1000, rounded.
    m_parts.back().scale = quint64(std::max(1.0, std::round(kAxisPerSecond / ticksPerSecond)));
}

void LogdataStorage::beginPart(bool ownFormats)
{
    // Counting mode keeps no parts, since it stores no axis times.
    if (m_rowsCountedOnly)
        return;
    // An empty range has first above last, as noteRowStored only narrows it with min and max. The
    // first part is never reused, so a log's first boot keeps number 1 even when nothing of it was
    // drawn.
    if (m_partRanges.back().first > m_partRanges.back().last && m_parts.size() > 1) {
        // A boot with nothing drawn yet gives way to the next.
        m_parts.back().firstGlobalRow = quint32(m_rowTable.rowCount());
        m_parts.back().ownFormats = ownFormats;
    } else {
        PartShift part;
        part.firstGlobalRow = quint32(m_rowTable.rowCount());
        // A new boot starts with the vehicle type and clock scale of the boot before, until the
        // parser sets its own.
        part.vehicleType = m_parts.back().vehicleType;
        part.scale = m_parts.back().scale;
        part.ownFormats = ownFormats;
        m_parts.push_back(part);
        m_partRanges.push_back(PartRange());
    }
    // The next drawn row fixes the new part's shift in axisTime.
    m_shiftPending = true;
    for (const auto &table : m_tables)
        table->setParts(&m_parts);
}

// Finds the boot a global row belongs to: upper_bound gives the first part starting after the row,
// and the row belongs to the one before it. Example: parts at rows 0 and 500 put row 499 in the
// first and row 700 in the second; negative rows count as row 0.
qint32 LogdataStorage::partVehicleType(int globalRow) const
{
    auto part = std::upper_bound(m_parts.cbegin(), m_parts.cend(), quint32(std::max(0, globalRow)),
                                 [](quint32 at, const PartShift &p) { return at < p.firstGlobalRow; });
    return part == m_parts.cbegin() ? m_parts.front().vehicleType : (part - 1)->vehicleType;
}

QVector<double> LogdataStorage::partSeparators() const
{
    QVector<double> at;
    for (const PartLine &line : partLines())
        at.append(line.at);
    return at;
}

// One line between each pair of neighbouring parts that both have drawn rows, at the middle of the
// gap between the earlier part's last time and the later part's first, in seconds plus the start
// offset. An empty part between two drawn ones gives no line on either side of it.
QVector<LogdataStorage::PartLine> LogdataStorage::partLines() const
{
    QVector<PartLine> lines;
    for (size_t i = 1; i < m_partRanges.size(); ++i) {
        const PartRange &before = m_partRanges[i - 1];
        const PartRange &part = m_partRanges[i];
        if (part.first > part.last || before.first > before.last)
            continue;
        PartLine line;
        line.at = m_startOffset + (double(before.last) + double(part.first)) / 2.0 / kAxisPerSecond;
        // Boots are numbered from 1, so part index i is boot i + 1.
        line.boot = int(i) + 1;
        line.ownFormats = m_parts[i].ownFormats;
        lines.append(line);
    }
    return lines;
}

void LogdataStorage::countRow(int table)
{
    // Grows on demand, so a table index never seen before starts its count at 0.
    if (m_countedRows.size() <= size_t(table))
        m_countedRows.resize(size_t(table) + 1, 0);
    ++m_countedRows[size_t(table)];
}

// Only a row stamped earlier than the row before it clears the in-order flag. Untimed rows take
// the last arrival time in axisTime, so they never clear it.
void LogdataStorage::noteRowStored(int table, quint64 time, bool timed)
{
    // Only drawn rows widen the time range, so it never reaches past the data.
    if (timed) {
        m_minTime = std::min(m_minTime, time);
        m_maxTime = std::max(m_maxTime, time);
        PartRange &part = m_partRanges.back();
        part.first = std::min(part.first, time);
        part.last = std::max(part.last, time);
    }
    if (time < m_lastArrivalTime)
        m_arrivedInTimeOrder = false;
    m_lastArrivalTime = time;
    const quint32 g = quint32(m_rowTable.rowCount());
    // The table appended its row just before this call, so that row is the table's last.
    const RowRef ref{quint32(table), quint32(m_tables[size_t(table)]->rowCount() - 1)};
    std::memcpy(m_rowTable.appendRow(), &ref, sizeof ref);
    // The time order exists only once applyTimeField has built it, and from then on it grows with
    // each row.
    if (!m_timeOrder.empty())
        m_timeOrder.push_back(g);
}

// At 24 bytes a row a gigabyte's log reserves about 44.7 million row slots, which is more than the
// 30 to 40 byte average needs.
void LogdataStorage::reserveForLogBytes(qint64 bytes)
{
    // Real logs average 30 to 40 bytes a packet; capacity never written costs
    // no memory, so the estimate leans high.
    if (bytes > 0 && !m_rowsCountedOnly)
        m_rowTable.reserve(quint64(bytes / 24));
}

// Packets may be stored as raw bytes only when they yield exactly what appendMessageRow would
// store. The handle is twice the table index plus 1 when the packet carries its clock; -1 means
// rows must come as values.
int LogdataStorage::recordHandle(const QString &typeName, const QString &packetFormat,
                                 const QStringList &rowLabels, int timeFieldIndex, bool clockInBody)
{
    const auto formatIt = m_formats.constFind(typeName);
    if (formatIt == m_formats.constEnd())
        return -1;
    const formatEntry &f = formatIt.value();
    // Exactly the rows appendMessageRow would take from this parser: the same
    // labels, the clock where the format has it, the fields the format declares.
    if (f.labels != rowLabels || f.timeFieldIndex != timeFieldIndex || timeFieldIndex < 0
        || timeFieldIndex >= f.labels.size())
        return -1;
    // A packet without its own clock must have the clock as the format's first field, a 'Q'
    // (64-bit unsigned) put in front of the packet's own format.
    if (clockInBody ? f.format != packetFormat
                    : (timeFieldIndex != 0 || f.format != QLatin1Char('Q') + packetFormat))
        return -1;
    const int table = m_tableByName.value(typeName);
    if (!m_tables[size_t(table)]->hasRecordLayout())
        return -1;
    // Example: table 3 with the clock in the body gives handle 7; appendRecord reads table 7 / 2 =
    // 3 and clock flag 7 % 2 = 1.
    return 2 * table + (clockInBody ? 1 : 0);
}

void LogdataStorage::appendRecord(int handle, const uchar *body, int bodyLength, quint64 time, bool timed)
{
    const int table = handle / 2;
    if (m_rowsCountedOnly) {
        countRow(table);
        return;
    }
    const quint64 axis = axisTime(time, timed);
    m_tables[size_t(table)]->appendPacket(body, bodyLength, handle % 2 == 1, axis, time,
                                          quint32(m_rowTable.rowCount()), timed);
    noteRowStored(table, axis, timed);
}

// Drops every row but keeps the formats, units, multipliers and registered tables, so the same
// store can be filled again. Parts go back to one, and series prepared for the old rows are
// dropped.
void LogdataStorage::discardRows()
{
    for (const auto &table : m_tables)
        table->release();
    m_rowTable.release();
    std::vector<quint32>().swap(m_timeOrder);
    m_minTime = std::numeric_limits<quint64>::max();
    m_maxTime = 0;
    m_arrivedInTimeOrder = true;
    m_lastArrivalTime = 0;
    m_parts.assign(1, PartShift());
    m_partRanges.assign(1, PartRange());
    m_shiftPending = false;
    m_preparedSeries.clear();
}

qint64 LogdataStorage::heldBytes() const
{
    // Capacity, not size: reserved space is counted as held.
    size_t bytes = m_rowTable.heldBytes() + m_timeOrder.capacity() * sizeof(quint32);
    for (const auto &table : m_tables)
        bytes += table->heldBytes();
    return qint64(bytes);
}

int LogdataStorage::typeRowCount(const QString &typeName) const
{
    // In counting mode the counts stand in for table rows; a type registered but never counted has
    // 0.
    if (m_rowsCountedOnly) {
        const auto it = m_tableByName.constFind(typeName);
        return it == m_tableByName.constEnd() || size_t(it.value()) >= m_countedRows.size()
            ? 0
            : int(m_countedRows[size_t(it.value())]);
    }
    const RecordTable *table = tableWithRows(typeName);
    return table ? table->rowCount() : 0;
}

// Null both for an unknown type and for one without rows, so callers treat both alike.
const RecordTable *LogdataStorage::tableWithRows(const QString &typeName) const
{
    const auto it = m_tableByName.constFind(typeName);
    if (it == m_tableByName.constEnd())
        return nullptr;
    const RecordTable *table = m_tables[size_t(it.value())].get();
    return table->rowCount() > 0 ? table : nullptr;
}

quint64 LogdataStorage::timeOfRow(int globalRow) const
{
    const RowRef ref = rowRef(globalRow);
    // The time the table stored for the row, the value that sorting and time lookups use.
    return m_tables[ref.table]->storedTime(int(ref.row));
}

void LogdataStorage::registerUnit(char unitId, const QString &unit)
{
    m_unitTable.insert(unitId, unit);
}

void LogdataStorage::registerMultiplier(char multiplierId, double factor)
{
    m_multiplierTable.insert(multiplierId, factor);
}

// Multipliers are logged in single precision: 0.01 arrives as the double nearest float 0.01,
// slightly below 0.01. Example: the exponent rounds to -2, "1e-2" parses to 0.01, and float(0.01)
// equals the logged value, so 0.01 is returned. A value like 0.5 maps to power 1, which does not
// match, and is returned unchanged; non-finite and non-positive values also stay.
double LogdataStorage::exactMultiplier(double logged)
{
    if (!std::isfinite(logged) || logged <= 0.0)
        return logged;
    const int exponent = int(std::lround(std::log10(logged)));
    // Beyond float's decimal exponent range no float value could equal the logged one.
    if (std::abs(exponent) > std::numeric_limits<float>::max_exponent10)
        return logged; // no single-precision image
    // Read from its decimal text: the double nearest the power, whatever the
    // platform's pow does for negative exponents.
    const double power = (QByteArrayLiteral("1e") + QByteArray::number(exponent)).toDouble();
    return double(float(power)) == logged ? power : logged;
}

// Kept by type id, since the unit record names the type by id, not by name.
void LogdataStorage::registerFormatUnits(int typeId, const QByteArray &multiplierIds,
                                         const QByteArray &unitIds)
{
    m_multiplierIdsByType.insert(typeId, multiplierIds);
    m_unitIdsByType.insert(typeId, unitIds);
}

void LogdataStorage::applyTimeField(const QString &timeFieldName, double divider)
{
    m_timeFieldName = timeFieldName;
    m_timeDivider = divider;
    // Most logs arrive in time order already, and then the order is the rows'
    // own. Otherwise rows of equal time keep their arrival order: sorting by
    // (time, row) is the stable sort by time.
    if (m_arrivedInTimeOrder)
        return;
    // Rebuilt from scratch; until now it was empty, so noteRowStored did not extend it.
    m_timeOrder.clear();
    m_timeOrder.reserve(size_t(m_rowTable.rowCount()));
    const bool eachTypeInOrder = std::all_of(m_tables.cbegin(), m_tables.cend(),
                                             [](const auto &table) { return table->inTimeOrder(); });
    if (eachTypeInOrder) {
        // The parser keeps every type's clock from going back, so the log is
        // a merge of its types: far cheaper than sorting every row.
        struct Head
        {
            quint64 time;
            quint32 row;
            size_t table;
            int index;
            bool operator>(const Head &other) const
            {
                return time > other.time || (time == other.time && row > other.row);
            }
        };
        // std::greater turns the queue into a min-heap: the top is the earliest time, and on equal
        // times the lowest global row. The merge costs about one heap step per row over as many
        // heads as there are types.
        std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
        for (size_t t = 0; t < m_tables.size(); ++t) {
            if (m_tables[t]->rowCount() > 0)
                heads.push(Head{m_tables[t]->storedTime(0), m_tables[t]->globalRow(0), t, 0});
        }
        while (!heads.empty()) {
            Head head = heads.top();
            heads.pop();
            m_timeOrder.push_back(head.row);
            const RecordTable &table = *m_tables[head.table];
            // The popped head moves to its table's next row and goes back in while the table has
            // rows left.
            if (++head.index < table.rowCount()) {
                head.time = table.storedTime(head.index);
                head.row = table.globalRow(head.index);
                heads.push(head);
            }
        }
    } else {
        struct Entry
        {
            quint64 time;
            quint32 row;
        };
        std::vector<Entry> entries(size_t(m_rowTable.rowCount()));
        for (size_t g = 0; g < entries.size(); ++g)
            entries[g] = Entry{timeOfRow(int(g)), quint32(g)};
        std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
            return a.time < b.time || (a.time == b.time && a.row < b.row);
        });
        for (const Entry &e : entries)
            m_timeOrder.push_back(e.row);
    }
    // Sorted now: rows that arrive later go to the end, as they arrive.
    m_arrivedInTimeOrder = true;
    // Later rows are checked against the newest time stored so far.
    m_lastArrivalTime = m_maxTime;
}

// Attaches units and multipliers to every format from the unit records, then applies the time
// field. Each lack found becomes a warning line: a type without a unit or multiplier description,
// or an id with no matching unit or multiplier. Without any unit record it only applies the time
// field.
QStringList LogdataStorage::resolveFieldUnits(const QString &timeFieldName, double divider)
{
    QStringList warnings;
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
            for (char c : ids) {
                const auto u = m_unitTable.constFind(c);
                if (u != m_unitTable.constEnd()) {
                    f.units.append(u.value());
                } else {
                    // The id is shown as its byte value, since it may not be printable.
                    warnings << QStringLiteral("Found unit ID ") + QString::number(int(uchar(c)))
                                    + QStringLiteral(" but no matching unit");
                    // Keeps every later unit on its own field.
                    f.units.append(QString());
                }
            }
            // The instance field's values are gathered once here, so fieldTree need not scan the
            // rows again; a type without rows keeps instancesKnown unset.
            const int p = ids.indexOf(instanceUnitId);
            const RecordTable *table = tableWithRows(f.name);
            if (p >= 0 && table) {
                // The maximum starts at 0, so negative instance values enter the set but never
                // lower it.
                int maximum = 0;
                QSet<int> present;
                for (int row = 0; row < table->rowCount(); ++row) {
                    if (p < table->fieldCount(row)) {
                        const int n = table->intValue(row, p);
                        maximum = std::max(maximum, n);
                        present.insert(n);
                    }
                }
                f.maxInstance = maximum;
                f.instances = present.values().toVector();
                f.instancesKnown = true;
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
                    // An unknown id still takes a slot, so every later multiplier stays on its own
                    // field.
                    f.multipliers.append(noScaling);
                }
            }
        }
    }
    applyTimeField(timeFieldName, divider);
    return warnings;
}

// Gives a type that got no multipliers (no unit records, or a type they left out) the DataFlash
// default scaling by format character: c, C, e and E are hundredths, L is degrees times 10^7. A
// type with none of these keeps an empty list and shows raw values.
void LogdataStorage::applyDefaultScaling()
{
    for (auto it = m_formats.begin(); it != m_formats.end(); ++it) {
        formatEntry &f = it.value();
        // Multipliers from unit records always win.
        if (!f.multipliers.isEmpty())
            continue;
        bool anyScaled = false;
        QVector<double> factors;
        factors.reserve(f.format.size());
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
    return int(m_rowTable.rowCount());
}

int LogdataStorage::columnCount(const QModelIndex &) const
{
    return m_columnCount;
}

QVariant LogdataStorage::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns 0 and 1 are fixed; column k from 2 on is field k - 2 of the type of the row chosen
    // by setHeaderSourceRow.
    if (role != Qt::DisplayRole || orientation == Qt::Vertical || section == -1)
        return QVariant();
    if (m_rowTable.isEmpty())
        return QStringLiteral("No Data");
    if (section == 0)
        return QStringLiteral("Index");
    if (section == 1)
        return QStringLiteral("MSG Type");
    formatEntry f;
    // With no chosen row the format stays empty, and every field column's header is then an empty
    // string.
    if (m_headerRow >= 0 && m_headerRow < rowCount())
        f = m_formats.value(m_tables[rowRef(m_headerRow).table]->name());
    // Example: a type of 3 fields still fills section 4 (field 2); section 5 gives an empty
    // string.
    if (f.labels.size() < section - 1)
        return QString();
    return labelWithUnit(section - 2, f);
}

QVariant LogdataStorage::data(const QModelIndex &index, int role) const
{
    // Shows field c - 2 in column c, scaled when the type has a multiplier for it that is not NaN.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.column() < 0)
        return QVariant();
    if (index.row() >= rowCount()) {
        qDebug() << "Accessing a row that does not exist! Row was: " << index.row();
        return QVariant();
    }
    const RowRef ref = rowRef(index.row());
    const RecordTable &table = *m_tables[ref.table];
    if (index.column() == 0)
        return QString::number(index.row());
    if (index.column() == 1)
        return table.name();

    const int c = index.column();
    const int row = int(ref.row);
    // A row with fewer fields than the column needs shows nothing there.
    if (table.fieldCount(row) < c - 1)
        return QVariant();
    const int i = c - 2;
    const auto formatIt = m_formats.constFind(table.name());
    if (formatIt == m_formats.constEnd() || formatIt->multipliers.size() < c - 1
        || std::isnan(formatIt->multipliers.at(i)))
        return table.value(row, i);
    const double s = table.value(row, i).toDouble() * formatIt->multipliers.at(i);
    // The first field column is shown as text with six decimals; the other scaled columns as
    // doubles.
    if (c == 2)
        return QString::number(s, 'f', 6);
    return s;
}

void LogdataStorage::setHeaderSourceRow(const QModelIndex &sourceIndex)
{
    if (!sourceIndex.isValid() || sourceIndex.row() < 0 || sourceIndex.column() < 0)
        return;
    if (sourceIndex.row() == m_headerRow)
        return;
    // A row past the end is clamped to the last row.
    m_headerRow = sourceIndex.row() >= rowCount() ? rowCount() - 1 : sourceIndex.row();
    // The change is announced for sections 0 to 9.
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
    // Example: label "Alt" with unit "m" gives "Alt [m]"; a field without a unit, or with an empty
    // one, keeps its bare label.
    if (fieldIndex < format.units.size() && !format.units.at(fieldIndex).isEmpty())
        label += QStringLiteral(" [") + format.units.at(fieldIndex) + QLatin1Char(']');
    return label;
}

int LogdataStorage::instanceFieldIndex(const formatEntry &format) const
{
    const int p = m_unitIdsByType.value(format.typeId).indexOf(instanceUnitId);
    // -1 when the type has no '#' unit, or when '#' sits past the type's labels.
    return p < format.labels.size() ? p : -1;
}

// Maps each type with rows to its labelled fields; with numericOnly, types with a text field (n,
// N, Z) are left out. A type with an instance field gets one key per instance, "T.I:n" for type T
// and instance field I, and its field list without the instance field.
QMap<QString, QStringList> LogdataStorage::fieldTree(bool numericOnly) const
{
    QMap<QString, QStringList> tree;
    for (auto it = m_formats.constBegin(); it != m_formats.constEnd(); ++it) {
        const formatEntry &f = it.value();
        const RecordTable *table = tableWithRows(f.name);
        if (!table)
            continue;
        if (numericOnly
            && (f.format.contains(QLatin1Char('n')) || f.format.contains(QLatin1Char('N'))
                || f.format.contains(QLatin1Char('Z'))))
            continue;
        QStringList labels;
        labels.reserve(f.labels.size());
        for (int i = 0; i < f.labels.size(); ++i)
            labels << labelWithUnit(i, f);
        const int p = instanceFieldIndex(f);
        if (p >= 0) {
            labels.removeAt(p);
            // Only instances that have rows: a damaged instance value must not
            // make billions of empty entries.
            QSet<int> present;
            if (f.instancesKnown) {
                present = QSet<int>(f.instances.cbegin(), f.instances.cend());
            } else {
                for (int row = 0; row < table->rowCount(); ++row) {
                    if (p < table->fieldCount(row))
                        present.insert(table->intValue(row, p));
                }
            }
            // Instance 0 is always offered, even when no row holds it.
            present.insert(0);
            for (int n : qAsConst(present)) {
                // Negative values and values above the type's largest instance get no entry.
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

// In the order types were first registered; a type laid out again keeps its place and shows its
// newest layout.
QVector<LogdataStorage::formatEntry> LogdataStorage::messageFormats() const
{
    QVector<formatEntry> formats;
    formats.reserve(m_formatOrder.size());
    for (const QString &name : m_formatOrder)
        formats.append(m_formats.value(name));
    return formats;
}

// A type's field as (x, raw value) pairs: x is the row's clock in axis seconds without the start
// offset, or the global row index. On the time axis untimed rows are skipped; values are never
// scaled. Empty for an unknown type, a type without rows or an unknown label.
QVector<QPair<double, QVariant>> LogdataStorage::fieldSeries(const QString &typeName,
                                                             const QString &label,
                                                             bool timeAxis) const
{
    QVector<QPair<double, QVariant>> series;
    const auto formatIt = m_formats.constFind(typeName);
    const RecordTable *table = tableWithRows(typeName);
    if (formatIt == m_formats.constEnd() || !table)
        return series;
    const int k = formatIt->labels.indexOf(label);
    if (k < 0)
        return series;
    const int timeField = formatIt->timeFieldIndex;
    series.reserve(table->rowCount());
    for (int row = 0; row < table->rowCount(); ++row) {
        if (k >= table->fieldCount(row) || (timeAxis && !table->isTimed(row)))
            continue;
        const double x = timeAxis ? double(table->clock(row, timeField)) / kAxisPerSecond
                                  : double(table->globalRow(row));
        series.append(qMakePair(x, table->value(row, k)));
    }
    return series;
}

// Fetched with the start offset at 0, so the cache holds offset-free times that stay right when
// the offset changes later; fetchPlotSeries adds the current offset on each use.
void LogdataStorage::prepareSeries(const QString &fieldPath)
{
    Series series;
    const double offset = m_startOffset;
    m_startOffset = 0.0;
    const bool found = fetchPlotSeries(fieldPath, true, series.x, series.y);
    m_startOffset = offset;
    if (found)
        m_preparedSeries.insert(fieldPath, series);
}

// Fills x and y for a path "T.Field" or "T.I:n.Field", the field optionally followed by " [unit]".
// Returns false for a path of another shape, an unknown type, a type without rows or an unknown
// field. Values are scaled by the field's multiplier unless that is NaN.
bool LogdataStorage::fetchPlotSeries(const QString &fieldPath, bool timeAxis, QVector<double> &x,
                                     QVector<double> &y) const
{
    // Only time-axis requests use prepared series; row-index requests always read the table.
    if (timeAxis) {
        const auto prepared = m_preparedSeries.constFind(fieldPath);
        if (prepared != m_preparedSeries.constEnd()) {
            x = prepared->x;
            y = prepared->y;
            if (m_startOffset != 0.0) {
                for (double &t : x)
                    t += m_startOffset;
            }
            return true;
        }
    }
    const QStringList parts = splitFieldPath(fieldPath);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    const QString &typeName = parts.first();
    const auto formatIt = m_formats.constFind(typeName);
    const RecordTable *table = tableWithRows(typeName);
    if (formatIt == m_formats.constEnd() || !table)
        return false;
    const formatEntry &f = formatIt.value();
    QString field = parts.last();
    const int bracket = field.indexOf(QLatin1Char('['));
    // The unit text added by labelWithUnit is cut off before the label is looked up.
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
        // Without a ':' the instance stays 0.
        if (pieces.size() > 1)
            instance = pieces.at(1).trimmed().toInt();
    }
    const int p = instanceFieldIndex(f);
    // A type without an instance field has only instance 0; asking for another gives an empty
    // series, which still counts as found.
    if (byInstance && p < 0 && instance != 0) {
        x.clear();
        y.clear();
        return true;
    }

    const int rows = table->rowCount();
    x.clear();
    y.clear();
    // Example: 1000 rows over instances 0 to 2 reserve 1000 / 3 + 2 = 335 points.
    const int expected = byInstance && p >= 0
                             ? int(rows / (qint64(std::max(f.maxInstance, 0)) + 1) + 2)
                             : rows;
    x.reserve(expected);
    y.reserve(expected);
    for (int row = 0; row < rows; ++row) {
        const int fields = table->fieldCount(row);
        if (k >= fields || (timeAxis && !table->isTimed(row)))
            continue;
        if (byInstance && p >= 0 && (p >= fields || table->intValue(row, p) != instance))
            continue;
        x.append(timeAxis ? double(table->clock(row, f.timeFieldIndex)) / kAxisPerSecond + m_startOffset
                          : double(table->globalRow(row)));
        const double value = table->value(row, k).toDouble();
        y.append(std::isnan(m) ? value : value * m);
    }
    return true;
}

// The unit is split off before splitting on '.', so a dot inside the unit text cannot break the
// path. Example: "T.Alt [m]" gives {"T", "Alt [m]"}.
QStringList LogdataStorage::splitFieldPath(const QString &fieldPath)
{
    const int unitAt = fieldPath.endsWith(QLatin1Char(']'))
                           ? fieldPath.lastIndexOf(QLatin1String(" ["))
                           : -1;
    if (unitAt < 0)
        return fieldPath.split(QLatin1Char('.'));
    QStringList parts = fieldPath.left(unitAt).split(QLatin1Char('.'));
    parts.last() += fieldPath.mid(unitAt);
    return parts;
}

void LogdataStorage::fetchRow(int row, QString &typeName, QVector<QVariant> &values) const
{
    // Outside the rows both outputs are cleared.
    if (row < 0 || row >= rowCount()) {
        typeName.clear();
        values.clear();
        return;
    }
    const RowRef ref = rowRef(row);
    const RecordTable &table = *m_tables[ref.table];
    typeName = table.name();
    values = table.values(int(ref.row));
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
    return m_startOffset + double(first) / kAxisPerSecond;
}

double LogdataStorage::endSeconds() const
{
    return m_endOffset + double(m_maxTime) / kAxisPerSecond;
}

// Finds the first row, in time order, whose time is at least the given seconds; a time past the
// last row gives the last row, and an empty log gives row 0.
int LogdataStorage::rowAtSeconds(double seconds) const
{
    if (m_rowTable.isEmpty())
        return 0;
    // Rounded, not truncated: a time computed from a row's own stamp finds
    // that row. Rounded to the finest clock of the log's boots: a log of
    // milliseconds alone is looked up by whole milliseconds.
    quint64 quantum = std::numeric_limits<quint64>::max();
    for (const PartShift &part : m_parts)
        quantum = std::min(quantum, part.scale);
    // Example: when the finest boot ticks in milliseconds, 12.3456 s becomes 12345.6 milliseconds,
    // rounds to 12346, and is looked up at 12346 times that boot's scale.
    const double scaled = std::round(seconds * (kAxisPerSecond / double(quantum)));
    quint64 raw = 0;
    // Negative times and NaN look up the start; times beyond the axis look up its end.
    if (!(scaled > 0.0))
        raw = 0;
    else if (scaled >= 18446744073709551615.0 / double(quantum))
        raw = std::numeric_limits<quint64>::max();
    else
        raw = quint64(scaled) * quantum;
    // Position n of the time order is row n itself while the rows arrived in time order.
    const size_t count = size_t(m_rowTable.rowCount());
    const auto rowAt = [this](size_t position) {
        return m_timeOrder.empty() ? int(position) : int(m_timeOrder[position]);
    };
    size_t first = 0;
    size_t length = count;
    // A lower-bound binary search. It is valid because positions in the time order have
    // non-decreasing times, and untimed rows carry the time of the row before them.
    while (length > 0) {
        const size_t half = length / 2;
        if (timeOfRow(rowAt(first + half)) < raw) {
            first += half + 1;
            length -= half + 1;
        } else {
            length = half;
        }
    }
    return rowAt(first == count ? count - 1 : first);
}

// Builds one message record per drawn row of a type, keyed by global row, with an "Index" field
// first. Rows the factory gives no record for are skipped.
void LogdataStorage::collectMessageRecords(const QString &typeName,
                                           QMap<quint64, QSharedPointer<MessageBase>> &records) const
{
    const RecordTable *table = tableWithRows(typeName);
    if (!table) {
        qDebug() << "Graph loaded with no table of type " << typeName;
        return;
    }
    const formatEntry f = m_formats.value(typeName);
    for (int row = 0; row < table->rowCount(); ++row) {
        // A marker stands on the time axis: a row whose time cannot be
        // trusted has no place there.
        if (!table->isTimed(row))
            continue;
        QVector<QVariant> values = table->values(row);
        // Its place on the axis, which a later boot moves along it.
        if (f.timeFieldIndex >= 0 && f.timeFieldIndex < values.size())
            values[f.timeFieldIndex] = qulonglong(table->storedTime(row));
        const int g = int(table->globalRow(row));
        LogFieldList fields;
        fields.reserve(values.size() + 1);
        fields.append(qMakePair(QStringLiteral("Index"), QVariant(g)));
        for (int i = 0; i < values.size() && i < f.labels.size(); ++i)
            fields.append(qMakePair(f.labels.at(i), values.at(i)));
        // The clock under the type's own name for it: a boot with another
        // firmware may call it otherwise than the log's last boot.
        const QString clockName = f.labels.value(f.timeFieldIndex, m_timeFieldName);
        // The clock value already is an axis time, so the factory is given kAxisPerSecond as its
        // ticks a second.
        const auto record = MessageFactory::CreateMessageOfType(typeName, fields, clockName, kAxisPerSecond);
        if (record)
            records.insert(quint64(g), record);
    }
}

void LogdataStorage::setTimeOffsets(double startOffset, double endOffset)
{
    m_startOffset = startOffset;
    m_endOffset = endOffset;
}

double LogdataStorage::rawToSeconds(quint64 raw) const
{
    // Uses the divider set by applyTimeField, so it is meaningful only after the fill.
    return double(raw) / m_timeDivider;
}

double LogdataStorage::rowSeconds(int globalRow) const
{
    if (globalRow < 0 || globalRow >= rowCount())
        return 0.0;
    // Axis seconds without the start offset; 0 for a row outside the log.
    return double(timeOfRow(globalRow)) / kAxisPerSecond;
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
    return m_formats.value(typeName);
}

// Every row of the type, timed or not, as (global row, values) in the table's order; empty for an
// unknown type or one without rows.
LogdataStorage::TypeRows LogdataStorage::rowsOfType(const QString &typeName) const
{
    TypeRows rows;
    const RecordTable *table = tableWithRows(typeName);
    if (!table)
        return rows;
    rows.reserve(table->rowCount());
    for (int row = 0; row < table->rowCount(); ++row)
        rows.append(qMakePair(int(table->globalRow(row)), table->values(row)));
    return rows;
}
