/*
 * Collects the outcome of a parse. The add*Error calls count each problem by kind and keep its
 * text up to a cap, noteCleanMessage marks where good rows resume, and the note* and set* calls
 * gather per-type losses, a cut tail and boots. The state remembers the kind of the first error
 * until a clean row follows, then stays RecoveredAfterError. The text methods turn all this into a
 * summary, loss lines and a boot line, and each returns empty when it has nothing to say.
 */
#include "LogDataStatus.h"

#include <QLocale>
#include <QStringList>

#include <limits>

namespace {
// Saturates instead of wrapping: a count or line number of 3,000,000,000 is kept as 2147483647.
qint32 clampToInt(qint64 value)
{
    if (value > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (value < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}
}

void LogDataStatus::append(qint32 kind, qint64 line, const QString &text)
{
    // CleanMarker adds to no count; any kind outside the enum is counted as other.
    switch (kind) {
    case FormatCorruption: ++m_formatCount; break;
    case TimeCorruption: ++m_timeCount; break;
    case DataCorruption: ++m_dataCount; break;
    case CleanMarker: break;
    default: ++m_otherCount; break;
    }
    // Past kMaxKeptErrors, the error is counted in m_omitted but its text is dropped; the per-kind
    // counts above still include it.
    if (m_errors.size() < kMaxKeptErrors)
        m_errors.append(ParseError{kind, clampToInt(line), text});
    else
        ++m_omitted;
    m_lastErrorKind = kind;
}

void LogDataStatus::addFormatError(qint64 line, const QString &text)
{
    append(FormatCorruption, line, text);
    // Only the first error of a parse sets the state; once a clean row has made it
    // RecoveredAfterError, later errors leave it there.
    if (m_state == NoErrors)
        m_state = FirstFormatError;
}

void LogDataStatus::addDataError(qint64 line, const QString &text)
{
    append(DataCorruption, line, text);
    if (m_state == NoErrors)
        m_state = FirstDataError;
}

void LogDataStatus::addTimeError(qint64 line, const QString &text)
{
    append(TimeCorruption, line, text);
    if (m_state == NoErrors)
        m_state = FirstTimeError;
}

void LogDataStatus::noteCleanMessage()
{
    // Time errors are repaired in place, so a clean row after them says nothing new.
    if (m_lastErrorKind == CleanMarker || m_lastErrorKind == TimeCorruption)
        return;
    // A marker past the cap is not kept and, unlike an error, not counted as omitted, but the
    // state still changes.
    if (m_errors.size() < kMaxKeptErrors)
        m_errors.append(ParseError{CleanMarker, 0, QString()});
    m_lastErrorKind = CleanMarker;
    m_state = RecoveredAfterError;
}

void LogDataStatus::setDroppedBytes(qint64 count)
{
    m_droppedBytes = clampToInt(count);
}

QString LogDataStatus::corruptionSummary() const
{
    const qint64 format = m_formatCount, time = m_timeCount, data = m_dataCount,
                 other = m_otherCount;
    QString text;
    // One line per nonzero count, in a fixed order; an undamaged log gives an empty string.
    if (format > 0)
        text += QString::number(format) + QStringLiteral(" format corruptions\n");
    if (time > 0)
        text += QString::number(time) + QStringLiteral(" time corruptions\n");
    if (data > 0)
        text += QString::number(data) + QStringLiteral(" data corruptions\n");
    if (other > 0)
        text += QString::number(other) + QStringLiteral(" unspecific corruptions\n");
    if (m_droppedBytes > 0)
        text += QString::number(m_droppedBytes) + QStringLiteral(" Bytes were dropped\n");
    return text;
}

void LogDataStatus::noteTypeDropped(const QString &type, const QString &reason)
{
    // The first reason given for a type is kept.
    if (!m_droppedTypes.contains(type))
        m_droppedTypes.insert(type, reason);
    // Puts the type in m_lostRows with its current count, 0 when new, so lossLines has a count
    // even for a type none of whose rows was met.
    m_lostRows.insert(type, m_lostRows.value(type, 0));
}

void LogDataStatus::noteFormatDamaged(const QString &type, const QString &what)
{
    // A later call for the same type replaces the earlier text.
    m_damagedFormats.insert(type, what);
}

void LogDataStatus::noteRowLost(const QString &type)
{
    // operator[] starts a new type at 0.
    ++m_lostRows[type];
}

void LogDataStatus::noteUntrustedTime(const QString &type)
{
    ++m_untrustedTimes[type];
}

void LogDataStatus::setCutRecord(qint64 bytes, const QString &type)
{
    m_cutBytes = bytes;
    m_cutType = type;
}

qint64 LogDataStatus::untrustedTimeCount() const
{
    qint64 total = 0;
    for (qint64 n : m_untrustedTimes)
        total += n;
    return total;
}

QStringList LogDataStatus::lossLines() const
{
    const QLocale c = QLocale::c();
    // QLocale::c() omits group separators by default; turning the default number options back on
    // groups the digits, e.g. 1234567 becomes 1,234,567.
    auto number = [&](qint64 n) {
        QLocale grouped = c;
        grouped.setNumberOptions(QLocale::DefaultNumberOptions);
        return grouped.toString(n);
    };
    QStringList lines;
    for (auto it = m_droppedTypes.constBegin(); it != m_droppedTypes.constEnd(); ++it) {
        const qint64 rows = m_lostRows.value(it.key(), 0);
        lines << QStringLiteral("%1: not read, %2 rows left out (%3).")
                     .arg(it.key(), number(rows), it.value());
    }
    for (auto it = m_damagedFormats.constBegin(); it != m_damagedFormats.constEnd(); ++it)
        lines << QStringLiteral("%1: %2.").arg(it.key(), it.value());
    if (!m_untrustedTimes.isEmpty()) {
        QStringList perType;
        for (auto it = m_untrustedTimes.constBegin(); it != m_untrustedTimes.constEnd(); ++it)
            perType << it.key() + QLatin1Char(' ') + number(it.value());
        lines << QStringLiteral("%1 rows whose time stamp disagrees with the rows around it: their values are in "
                                "the table, their time is left out of the plot: %2.")
                     .arg(number(untrustedTimeCount()), perType.join(QStringLiteral(", ")));
    }
    // The cut tail is taken out of the dropped bytes so that the cut line alone reports it: 120
    // dropped bytes with a 20-byte cut give 100 here.
    const qint64 damaged = qint64(m_droppedBytes) - m_cutBytes;
    if (damaged > 0)
        lines << QStringLiteral("%1 bytes could not be read as records and were skipped.").arg(number(damaged));
    if (m_cutBytes > 0) {
        // Without a type name, the record the log ends inside is not named.
        lines << (m_cutType.isEmpty()
                      ? QStringLiteral("The log is cut: it ends inside a record (its last %1 bytes).").arg(number(m_cutBytes))
                      : QStringLiteral("The log is cut: it ends inside a record of %1 (its last %2 bytes).")
                            .arg(m_cutType, number(m_cutBytes)));
    }
    return lines;
}

QString LogDataStatus::noLogText(const QString &file, qint64 bytesRead)
{
    return QStringLiteral("%1 holds no log (%2 bytes read, none of them a log record)").arg(file).arg(bytesRead);
}

QString LogDataStatus::bootLine() const
{
    // m_boots starts at 1, so a log that never restarted has no boot line.
    if (m_boots < 2)
        return QString();
    QString line = QStringLiteral("%1 boots in this log: each is drawn after the one before, a line between them, "
                                  "with its own times.")
                       .arg(m_boots);
    for (const int boot : m_bootsWithoutFormats)
        line += QStringLiteral(" Boot %1 has no format records of its own: it is read with those of boot %2.")
                    .arg(boot)
                    .arg(boot - 1);
    return line;
}

QString LogDataStatus::lossReport() const
{
    const QStringList lines = lossLines();
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("The log is damaged. Only what could be read is shown:\n") + lines.join(QLatin1Char('\n'));
}
