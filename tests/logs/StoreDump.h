/*
 * Turns a store into stable text lines, each starting with a tag letter. lines writes a summary
 * line, then F lines for formats and T/R/C/H/X/S lines per type. It then writes N/P lines for the
 * field trees, an A line of rowAtSeconds probes and M lines for message records. statusLines does
 * the same for a parse report. show and quoted render each value with a type prefix and escaped
 * text. Digest streams values through a QDataStream and reduces them to a short hash. lines calls
 * setHeaderSourceRow, so it changes the store's header state and needs a non-const store.
 */
#pragma once

// Everything a reader can get out of a parsed-log store, written as lines of
// text: formats, the rows of each type through fetchRow, the table model's
// cells and headers, fieldSeries and fetchPlotSeries for every field, the
// field tree, rowAtSeconds across the log and the message records. Values are
// written with their variant type; whole-type results are condensed into
// SHA-1 digests of their QDataStream form, so a fixture stays small and still
// pins every bit of every value.

#include "LogDataStatus.h"
#include "LogdataStorage.h"
#include "MessageBase.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>
#include <QMap>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace StoreDump {

inline QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + QString(c);
        else if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

inline QString number(double value)
{
    // Seventeen significant digits round-trip any double; for example, 0.1 is written as
    // 0.10000000000000001.
    return QString::number(value, 'g', 17);
}

// A value with its variant type: "i:5", "Q:9981416", "f:1.5", "s:\"text\"".
inline QString show(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType: return QStringLiteral("-");
    case QMetaType::Int: return QStringLiteral("i:") + QString::number(value.toInt());
    case QMetaType::UInt: return QStringLiteral("u:") + QString::number(value.toUInt());
    case QMetaType::LongLong: return QStringLiteral("q:") + QString::number(value.toLongLong());
    case QMetaType::ULongLong: return QStringLiteral("Q:") + QString::number(value.toULongLong());
    // Nine significant digits are enough to round-trip a float.
    case QMetaType::Float: return QStringLiteral("f:") + QString::number(double(value.toFloat()), 'g', 9);
    case QMetaType::Double: return QStringLiteral("d:") + number(value.toDouble());
    case QMetaType::QString: return QStringLiteral("s:") + quoted(value.toString());
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &v : value.toList())
            parts << show(v);
        return QStringLiteral("a:[") + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    default:
        // Any other type is written as its type name and its string form.
        return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + quoted(value.toString());
    }
}

class Digest
{
public:
    // A fixed stream version stops the digest from depending on the running Qt's default encoding.
    Digest() : m_stream(&m_bytes, QIODevice::WriteOnly) { m_stream.setVersion(QDataStream::Qt_5_15); }
    template <typename T>
    Digest &operator<<(const T &value)
    {
        m_stream << value;
        return *this;
    }
    // Sixteen of SHA-1's forty hex digits give the 64 bits.
    QString hex() const
    {
        // 64 bits of the hash tell any two answers apart and keep a fixture short.
        return QString::fromLatin1(
            QCryptographicHash::hash(m_bytes, QCryptographicHash::Sha1).toHex().left(16));
    }

private:
    QByteArray m_bytes;
    QDataStream m_stream;
};

// An invalid variant in a column shows as "-".
inline QString cells(const LogdataStorage &store, int row)
{
    QStringList parts;
    for (int c = 0; c < store.columnCount(); ++c)
        parts << show(store.data(store.index(row, c)));
    return parts.join(QStringLiteral(" | "));
}

// The type name comes first, then each value, all joined by " | ".
inline QString fetched(const LogdataStorage &store, int row)
{
    QString type;
    QVector<QVariant> values;
    store.fetchRow(row, type, values);
    QStringList parts;
    for (const QVariant &v : qAsConst(values))
        parts << show(v);
    return type + QStringLiteral(" | ") + parts.join(QStringLiteral(" | "));
}

// The store as every reader sees it, one fact per line.
inline QStringList lines(LogdataStorage &store)
{
    QStringList out;
    out << QStringLiteral("rows %1 columns %2 scale %3 start %4 end %5 unitinfo %6")
               .arg(store.rowCount())
               .arg(store.columnCount())
               .arg(number(store.timeScale()), number(store.startSeconds()), number(store.endSeconds()))
               .arg(store.hasFormatUnitInfo());

    // Format names come first, in format order, each listed once even if several formats share it.
    // Types named only by fetchRow follow in QMap key order.
    QStringList typeOrder;
    for (const auto &f : store.messageFormats()) {
        QStringList multipliers;
        for (double m : f.multipliers)
            multipliers << number(m);
        out << QStringLiteral("F %1 id=%2 len=%3 fmt=%4 time=%5 maxinst=%6 labels=%7 units=%8 mult=%9")
                   .arg(f.name)
                   .arg(f.typeId)
                   .arg(f.length)
                   .arg(f.format)
                   .arg(f.timeFieldIndex)
                   .arg(f.maxInstance)
                   .arg(f.labels.join(QLatin1Char(',')), f.units.join(QLatin1Char(',')),
                        multipliers.join(QLatin1Char(',')));
        if (!typeOrder.contains(f.name))
            typeOrder << f.name;
    }

    // Global rows of each type, as fetchRow names them.
    QMap<QString, QVector<int>> rowsOfType;
    // Scans every global row once, so the dump costs at least one fetchRow per row.
    for (int g = 0; g < store.rowCount(); ++g) {
        QString type;
        QVector<QVariant> values;
        store.fetchRow(g, type, values);
        rowsOfType[type].append(g);
    }
    for (const QString &type : rowsOfType.keys()) {
        if (!typeOrder.contains(type))
            typeOrder << type;
    }

    for (const QString &type : qAsConst(typeOrder)) {
        const QVector<int> rows = rowsOfType.value(type);
        out << QStringLiteral("T %1 rows=%2").arg(type).arg(rows.size());
        if (!rows.isEmpty()) {
            // Only the first and last rows are printed in full; with a single row, that row prints
            // twice. Every row still feeds the X digests.
            for (int g : {rows.first(), rows.last()}) {
                out << QStringLiteral("R %1 %2").arg(g).arg(fetched(store, g));
                out << QStringLiteral("C %1 %2").arg(g).arg(cells(store, g));
            }
            // The header depends on this row, so the H line shows the header for the type's first
            // row.
            store.setHeaderSourceRow(store.index(rows.first(), 0));
            QStringList header;
            for (int c = 0; c < store.columnCount(); ++c)
                header << show(store.headerData(c, Qt::Horizontal));
            out << QStringLiteral("H ") + header.join(QStringLiteral(" | "));

            Digest fetchedRows, tableCells;
            for (int g : rows) {
                QString name;
                QVector<QVariant> values;
                store.fetchRow(g, name, values);
                // The row index, name and values are all streamed, so a change in order or
                // numbering changes the digest.
                fetchedRows << g << name << values;
                for (int c = 0; c < store.columnCount(); ++c)
                    tableCells << store.data(store.index(g, c));
            }
            out << QStringLiteral("X fetchRow=%1 cells=%2").arg(fetchedRows.hex(), tableCells.hex());
        }
        // fieldSeries of every label on both axes, and one label it does not have.
        Digest series;
        int points = 0;
        // The extra "None" label records what fieldSeries returns for a label the type lacks.
        for (const QString &label : store.format(type).labels + QStringList{QStringLiteral("None")}) {
            for (bool timeAxis : {true, false}) {
                const auto s = store.fieldSeries(type, label, timeAxis);
                points += s.size();
                series << label << timeAxis << s.size();
                for (const auto &point : s)
                    series << point.first << point.second;
            }
        }
        out << QStringLiteral("S %1 points=%2 %3").arg(type).arg(points).arg(series.hex());
    }

    for (bool numericOnly : {true, false}) {
        // Both trees get N lines, but only the full tree is walked for plot series.
        const auto tree = store.fieldTree(numericOnly);
        for (auto it = tree.constBegin(); it != tree.constEnd(); ++it) {
            out << QStringLiteral("N %1 %2 = %3")
                       .arg(numericOnly ? QStringLiteral("numeric") : QStringLiteral("all"), it.key(),
                            it.value().join(QLatin1Char(',')));
            if (numericOnly)
                continue;
            // fetchPlotSeries of every field of the entry, on both axes.
            Digest d;
            int points = 0;
            for (const QString &field : it.value()) {
                QVector<double> x, y;
                for (bool timeAxis : {true, false}) {
                    // Each series is named "entry.field". The found flag goes into the digest even
                    // when the lookup fails.
                    const bool found = store.fetchPlotSeries(it.key() + QLatin1Char('.') + field, timeAxis, x, y);
                    points += x.size();
                    d << found << x << y;
                }
            }
            out << QStringLiteral("P %1 points=%2 %3").arg(it.key()).arg(points).arg(d.hex());
        }
    }

    QStringList found;
    const double start = store.startSeconds();
    const double end = store.endSeconds();
    // There are 67 probes, 1/64 of the span apart, starting one step before the start and ending
    // one step past the end. With start 0 and end 64, the probes run from −1 to 65.
    for (int i = -1; i <= 65; ++i)
        found << QString::number(store.rowAtSeconds(start + (end - start) * i / 64.0));
    out << QStringLiteral("A ") + found.join(QLatin1Char(' '));

    QMap<quint64, QSharedPointer<MessageBase>> records;
    for (const char *type : {"MODE", "ERR", "EV", "MSG"})
        store.collectMessageRecords(QString::fromLatin1(type), records);
    // QMap yields the records in ascending key order.
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        out << QStringLiteral("M %1 %2 %3 %4 %5")
                   .arg(it.key())
                   .arg(it.value()->recordType())
                   .arg(it.value()->rowIndex())
                   .arg(number(it.value()->timeSeconds()), quoted(it.value()->describe()));
    }
    return out;
}

inline QStringList statusLines(const LogDataStatus &status)
{
    // Errors are digested in report order, each with its kind, line and text.
    Digest d;
    for (const ParseError &e : status.errors())
        d << e.kind << e.line << e.text;
    // One status line, then the corruption summary quoted on its own line.
    return {QStringLiteral("status state=%1 vehicle=%2 dropped=%3 errors=%4 %5")
                .arg(status.state())
                .arg(status.vehicleType())
                .arg(status.droppedBytes())
                .arg(status.errors().size())
                .arg(d.hex()),
            QStringLiteral("summary ") + quoted(status.corruptionSummary())};
}

} // namespace StoreDump
