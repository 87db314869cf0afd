/*
 * Stores the rows of one message type in one of two forms: packed records in a RowChunks of
 * m_stride bytes a row with the clock field cut out, or one QVector<QVariant> per row once
 * toVariantRows has run. buildLayout derives each field's kind and record offset from the format.
 * appendPacket and appendValues add a row and always end by appending its axis time and global row
 * to m_clocks, which is what rowCount counts. Rows with an untrusted stamp are also listed in
 * m_untimed so rawTime can give back the logged stamp. No shown code clears m_variantRows, so once
 * rows become variants the table stays in that form.
 */
#include "RecordTable.h"

#include <cstring>

using namespace DataFlashFields;

RecordTable::RecordTable(const QString &name, const QString &format, int fieldCount,
                         int timeFieldIndex)
    : m_name(name)
{
    buildLayout(format, fieldCount, timeFieldIndex);
}

void RecordTable::buildLayout(const QString &format, int fieldCount, int timeFieldIndex)
{
    m_records.reset();
    m_format = format;
    m_fieldCount = fieldCount;
    m_clockField = timeFieldIndex;
    m_fields.clear();
    m_stride = 0;
    m_clockOffset = 0;
    m_clockWidth = 0;
    // The layout holds only with one format character per field and the clock index inside the
    // field range; otherwise no fields, offsets or record store are set up.
    m_layoutValid = format.size() == fieldCount && fieldCount > 0 && timeFieldIndex >= 0
                    && timeFieldIndex < fieldCount;
    if (!m_layoutValid)
        return;
    m_fields.resize(fieldCount);
    for (int i = 0; i < fieldCount; ++i) {
        Field &field = m_fields[i];
        field.kind = kindOf(format.at(i));
        if (field.kind == Unknown) {
            m_layoutValid = false;
            m_fields.clear();
            m_stride = 0;
            return;
        }
        // The clock field takes bytes in the packet but none in the record: its offset stays -1
        // and m_stride does not grow. With the clock at index 1 between fields of widths a and b,
        // m_clockOffset is a and the record is a + b bytes.
        if (i == timeFieldIndex) {
            m_clockOffset = m_stride;
            m_clockWidth = width(field.kind);
            continue;
        }
        field.offset = m_stride;
        m_stride += width(field.kind);
    }
    // A record store is made only in packed mode; variant rows live in m_rows.
    if (!m_variantRows)
        m_records = std::make_unique<RowChunks>(m_stride);
}

bool RecordTable::sameLayout(const QString &format, int fieldCount, int timeFieldIndex) const
{
    return format == m_format && fieldCount == m_fieldCount && timeFieldIndex == m_clockField;
}

void RecordTable::adoptFormat(const QString &format, int fieldCount, int timeFieldIndex, const QVector<int> &places)
{
    // places counts as unchanged only when it has fieldCount entries and each equals its own
    // index.
    bool samePlaces = places.size() == fieldCount;
    for (int i = 0; i < places.size() && samePlaces; ++i)
        samePlaces = places.at(i) == i;
    // Nothing to redo when the layout is the same and there is either no reordering or no row to
    // reorder.
    if (sameLayout(format, fieldCount, timeFieldIndex) && (samePlaces || rowCount() == 0))
        return;
    if (rowCount() > 0) {
        // Packed rows are turned into variants while the old kinds and offsets still hold, because
        // buildLayout below replaces them; toVariantRows applies places during that conversion.
        if (!m_variantRows) {
            toVariantRows(places);
        } else if (!samePlaces) {
            // Rows that are already variants are remapped in place; row.value gives an empty
            // QVariant for an index of -1 or one past the row's end.
            for (QVector<QVariant> &row : m_rows) {
                QVector<QVariant> moved(places.size());
                for (int i = 0; i < places.size(); ++i)
                    moved[i] = row.value(places.at(i));
                row = moved;
            }
        }
    }
    buildLayout(format, fieldCount, timeFieldIndex);
}

void RecordTable::toVariantRows(const QVector<int> &places)
{
    m_rows.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row) {
        // With no places, each row is copied in its current field order.
        if (places.isEmpty()) {
            m_rows.append(values(row));
            continue;
        }
        QVector<QVariant> moved(places.size());
        for (int i = 0; i < places.size(); ++i)
            moved[i] = places.at(i) < 0 ? QVariant() : value(row, places.at(i));
        m_rows.append(moved);
    }
    // The flag is set only after the loop, because value() reads the packed records only while
    // m_variantRows is false.
    m_variantRows = true;
    m_records.reset();
}

void RecordTable::appendClock(quint64 time, quint32 globalRow)
{
    // Cleared at the first decrease and set back only by release().
    if (time < m_lastTime)
        m_inTimeOrder = false;
    m_lastTime = time;
    // Each clock row is 12 bytes: the 8-byte time, then the 4-byte global row, read back by
    // storedTime and globalRow.
    uchar *row = m_clocks.appendRow();
    std::memcpy(row, &time, sizeof time);
    std::memcpy(row + sizeof time, &globalRow, sizeof globalRow);
}

void RecordTable::appendPacket(const uchar *body, int bodyLength, bool clockInBody, quint64 axisTime,
                               quint64 raw, quint32 globalRow, bool timed)
{
    // rowCount() is read before appendClock runs, so it is the new row's index; entries therefore
    // go in ascending row order, which the binary searches in rawTime and isTimed rely on.
    if (!timed)
        m_untimed.emplace_back(quint32(rowCount()), raw);
    if (m_variantRows) {
        m_rows.append(decodePacket(body, bodyLength, clockInBody, raw));
    } else {
        uchar *out = m_records->appendRow();
        // Packet bytes [from, from + count) to the record at `to`; what the
        // body lacks is zero.
        const auto copy = [&](int from, int to, int count) {
            // A short body is zero-filled: with bodyLength 10, from 8 and count 4, present is 2,
            // so two bytes are copied and two zeroed.
            const int present = std::max(0, std::min(count, bodyLength - from));
            if (present > 0)
                std::memcpy(out + to, body + from, size_t(present));
            if (present < count)
                std::memset(out + to + present, 0, size_t(count - present));
        };
        // The bytes after the clock are moved back by m_clockWidth so the record skips it.
        if (clockInBody) {
            copy(0, 0, m_clockOffset);
            copy(m_clockOffset + m_clockWidth, m_clockOffset, m_stride - m_clockOffset);
        } else {
            copy(0, 0, m_stride);
        }
    }
    // The clock goes last so that rowCount() still gave this row's index above.
    appendClock(axisTime, globalRow);
}

QVector<QVariant> RecordTable::decodePacket(const uchar *body, int bodyLength, bool clockInBody,
                                            quint64 time) const
{
    QVector<QVariant> values(m_fieldCount);
    int offset = 0;
    for (int i = 0; i < m_fieldCount; ++i) {
        const Kind kind = m_fields.at(i).kind;
        if (i == m_clockField) {
            values[i] = qulonglong(time);
            // The offset moves past the clock only when the body holds it.
            if (clockInBody)
                offset += width(kind);
            continue;
        }
        // The zeroed buffer makes bytes missing from a short body decode as zero.
        uchar bytes[maxWidth] = {};
        const int present = std::max(0, std::min(width(kind), bodyLength - offset));
        if (present > 0)
            std::memcpy(bytes, body + offset, size_t(present));
        values[i] = decode(kind, bytes);
        offset += width(kind);
    }
    return values;
}

void RecordTable::appendValues(const LogFieldList &values, quint64 axisTime, quint64 raw, quint32 globalRow,
                               bool timed)
{
    if (!timed)
        m_untimed.emplace_back(quint32(rowCount()), raw);
    bool kept = false;
    // Packed storage needs a valid layout, a matching field count and a ULongLong clock value,
    // since the clock is kept apart and read back as qulonglong.
    if (!m_variantRows && m_layoutValid && values.size() == m_fieldCount
        && values.at(m_clockField).second.userType() == QMetaType::ULongLong) {
        uchar *out = m_records->appendRow();
        kept = true;
        // encode reports whether the value fits the record exactly; the first failure stops the
        // loop.
        for (int i = 0; i < m_fieldCount && kept; ++i) {
            if (i != m_clockField)
                kept = encode(m_fields.at(i).kind, values.at(i).second, out + m_fields.at(i).offset);
        }
        // Takes back the partly written record before the table switches to variants.
        if (!kept)
            m_records->dropLastRow();
    }
    if (!kept) {
        // All earlier rows become variants first, then this row is kept as given.
        if (!m_variantRows)
            toVariantRows();
        QVector<QVariant> row(values.size());
        for (int i = 0; i < values.size(); ++i)
            row[i] = values.at(i).second;
        m_rows.append(row);
    }
    appendClock(axisTime, globalRow);
}

int RecordTable::fieldCount(int row) const
{
    return m_variantRows ? m_rows.at(row).size() : m_fieldCount;
}

QVariant RecordTable::value(int row, int field) const
{
    // An out-of-range field reads as an empty QVariant in both forms.
    if (m_variantRows)
        return m_rows.at(row).value(field);
    if (field < 0 || field >= m_fieldCount)
        return QVariant();
    if (field == m_clockField)
        return qulonglong(rawTime(row));
    const Field &f = m_fields.at(field);
    return decode(f.kind, record(row) + f.offset);
}

int RecordTable::intValue(int row, int field) const
{
    // Integer kinds are read straight from the packed bytes; any other kind, the clock and variant
    // rows go through value().
    if (!m_variantRows && field >= 0 && field < m_fieldCount && field != m_clockField) {
        const Field &f = m_fields.at(field);
        const uchar *bytes = record(row) + f.offset;
        switch (f.kind) {
        case Int8: return qint8(bytes[0]);
        case UInt8: return bytes[0];
        case Int16: { qint16 v; std::memcpy(&v, bytes, sizeof v); return v; }
        case UInt16: { quint16 v; std::memcpy(&v, bytes, sizeof v); return v; }
        case Int32: { qint32 v; std::memcpy(&v, bytes, sizeof v); return v; }
        default: break;
        }
    }
    return value(row, field).toInt();
}

QVector<QVariant> RecordTable::values(int row) const
{
    if (m_variantRows)
        return m_rows.at(row);
    QVector<QVariant> out(m_fieldCount);
    for (int i = 0; i < m_fieldCount; ++i)
        out[i] = value(row, i);
    return out;
}

quint64 RecordTable::rawTime(int row) const
{
    // An untimed row answers with its stamp as logged.
    if (!m_untimed.empty()) {
        const auto it = std::lower_bound(m_untimed.cbegin(), m_untimed.cend(),
                                         std::make_pair(quint32(row), quint64(0)), untimedBefore);
        if (it != m_untimed.cend() && it->first == quint32(row))
            return it->second;
    }
    const quint64 t = storedTime(row);
    // Without parts, or with one part of scale 1, the stored time is returned as it is.
    if (!m_parts || (m_parts->size() < 2 && m_parts->front().scale == 1))
        return t;
    const quint32 g = globalRow(row);
    // upper_bound finds the first part starting after the row; the one before it owns the row, and
    // rows before every part use the first. With parts starting at global rows 0 and 500, row 700
    // uses the second, giving (t - shift) / scale.
    auto part = std::upper_bound(m_parts->cbegin(), m_parts->cend(), g,
                                 [](quint32 at, const PartShift &p) { return at < p.firstGlobalRow; });
    const PartShift &own = part == m_parts->cbegin() ? m_parts->front() : *(part - 1);
    return (t - own.shift) / own.scale;
}

quint64 RecordTable::clock(int row, int timeFieldIndex) const
{
    // The own clock field gives the stored axis time, not the logged stamp.
    if (timeFieldIndex == m_clockField && timeFieldIndex >= 0)
        return storedTime(row);
    if (timeFieldIndex < 0 || timeFieldIndex >= fieldCount(row))
        return 0;
    return value(row, timeFieldIndex).toULongLong();
}

size_t RecordTable::heldBytes() const
{
    // Counts the chunk memory plus each variant row's object and capacity, but not heap owned by
    // the variants themselves.
    size_t bytes = m_clocks.heldBytes() + (m_records ? m_records->heldBytes() : 0);
    for (const QVector<QVariant> &row : m_rows)
        bytes += sizeof(row) + size_t(row.capacity()) * sizeof(QVariant);
    return bytes;
}

// Layout and m_variantRows stay as they are, so later appends keep the same form; m_records keeps
// its object and only loses its chunks.
void RecordTable::release()
{
    if (m_records)
        m_records->release();
    m_clocks.release();
    m_rows = QVector<QVector<QVariant>>();
    m_inTimeOrder = true;
    m_lastTime = 0;
    std::vector<std::pair<quint32, quint64>>().swap(m_untimed);
}
