#pragma once

#include "DataFlashFields.h"
#include "MessageBase.h"
#include "RowChunks.h"

#include <QString>
#include <QVector>

#include <cstring>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// The rows of one message type of a parsed log.
//
// A row is kept as the bytes of its fields, packed as in the log's packet,
// without the clock field, whose (repaired) value sits in a column of its own;
// a value becomes a QVariant only when it is read. Record bytes are never more
// than the packet bytes they came from, and appending a row allocates nothing
// but the occasional growth of the columns.
//
// A row the records cannot give back exactly (a value of another variant type
// than its format character decodes to, a text with a NUL or beyond Latin-1,
// a format the layout cannot describe) turns the whole type into rows of
// variants kept as given, so every row reads back as it was stored.
// Where a boot of the log begins among the stored rows, and how its stamps
// become times on the axis: each boot's clock has its own unit (older
// firmware stamps milliseconds, newer microseconds, and one file can hold
// both), so a stamp is first brought to the axis unit (`scale` axis units a
// tick of the boot's clock), then moved by `shift` so that the boot follows
// the one before.
struct PartShift
{
    quint32 firstGlobalRow = 0;
    quint64 shift = 0;
    quint64 scale = 1;
    bool ownFormats = true; // false: read with the formats of the boot before
    qint32 vehicleType = 0; // as the boot's own firmware names it (MAV_TYPE), 0 unknown
};

class RecordTable
{
public:
    RecordTable(const QString &name, const QString &format, int fieldCount, int timeFieldIndex);

    const QString &name() const { return m_name; }
    int rowCount() const { return int(m_clocks.rowCount()); }

    // The layout follows a format registered again under the same name; rows
    // already stored under a different layout become variant rows first,
    // their fields moved to the new places (`places`: for each new field its
    // index in the former layout, -1 for none, which reads empty).
    void adoptFormat(const QString &format, int fieldCount, int timeFieldIndex, const QVector<int> &places);
    // Packets can be stored as they are: the format is one record layout.
    bool hasRecordLayout() const { return m_layoutValid; }

    // A packet body laid out as the format (with the clock field in it when
    // clockInBody, else without the clock field, which is then the first);
    // bytes past bodyLength read as zero, as the parser decodes them.
    // `axisTime` is the row's place on the time axis (its stamp moved by its
    // boot's shift); `raw` the stamp as logged. A row not `timed` has a stamp
    // that cannot be trusted: it keeps `raw` as its value, and its axis time
    // (the newest trusted one) only orders it among the rows.
    void appendPacket(const uchar *body, int bodyLength, bool clockInBody, quint64 axisTime, quint64 raw,
                      quint32 globalRow, bool timed = true);
    // The values as given (the clock as logged).
    void appendValues(const LogFieldList &values, quint64 axisTime, quint64 raw, quint32 globalRow,
                      bool timed = true);
    // The boots of the log, kept by the store.
    void setParts(const std::vector<PartShift> *parts) { m_parts = parts; }
    // Whether the row's time can be drawn.
    bool isTimed(int row) const
    {
        return m_untimed.empty() || !std::binary_search(m_untimed.cbegin(), m_untimed.cend(),
                                                        std::make_pair(quint32(row), quint64(0)), untimedBefore);
    }
    // The clock value as logged.
    quint64 rawTime(int row) const;

    int fieldCount(int row) const;
    QVariant value(int row, int field) const;
    // value(row, field).toInt(), without the variant for the integer fields.
    int intValue(int row, int field) const;
    QVector<QVariant> values(int row) const;
    quint32 globalRow(int row) const
    {
        quint32 g;
        std::memcpy(&g, m_clocks.row(quint64(row)) + sizeof(quint64), sizeof g);
        return g;
    }
    // The row's place on the time axis.
    quint64 storedTime(int row) const
    {
        quint64 t;
        std::memcpy(&t, m_clocks.row(quint64(row)), sizeof t);
        return t;
    }
    // The value at timeFieldIndex as an unsigned number, 0 when the row has no such field.
    quint64 clock(int row, int timeFieldIndex) const;
    // No row came with an earlier clock value than the row before it.
    bool inTimeOrder() const { return m_inTimeOrder; }

    size_t heldBytes() const;
    void release();

private:
    struct Field
    {
        DataFlashFields::Kind kind = DataFlashFields::Unknown;
        int offset = -1; // in the record; -1 for the clock field
    };

    void buildLayout(const QString &format, int fieldCount, int timeFieldIndex);
    bool sameLayout(const QString &format, int fieldCount, int timeFieldIndex) const;
    void toVariantRows(const QVector<int> &places = QVector<int>());
    void appendClock(quint64 time, quint32 globalRow);
    const uchar *record(int row) const { return m_records->row(quint64(row)); }
    QVector<QVariant> decodePacket(const uchar *body, int bodyLength, bool clockInBody, quint64 time) const;

    QString m_name;
    QString m_format;
    int m_fieldCount = 0;
    int m_clockField = -1;
    bool m_layoutValid = false;
    QVector<Field> m_fields;
    int m_stride = 0;      // record bytes per row
    int m_clockOffset = 0; // bytes before the clock field in a packet that holds it
    int m_clockWidth = 0;

    bool m_variantRows = false;
    std::unique_ptr<RowChunks> m_records; // m_stride bytes a row, unless m_variantRows
    QVector<QVector<QVariant>> m_rows;    // once m_variantRows
    RowChunks m_clocks{int(sizeof(quint64) + sizeof(quint32))}; // clock value, global row
    bool m_inTimeOrder = true;
    quint64 m_lastTime = 0;
    // Rows whose stamp cannot be trusted, in row order, with their stamp as logged.
    std::vector<std::pair<quint32, quint64>> m_untimed;
    static bool untimedBefore(const std::pair<quint32, quint64> &a, const std::pair<quint32, quint64> &b)
    {
        return a.first < b.first;
    }
    const std::vector<PartShift> *m_parts = nullptr;

};
