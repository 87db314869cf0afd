#include "LogDataStatus.h"

#include <limits>

namespace {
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
    switch (kind) {
    case FormatCorruption: ++m_formatCount; break;
    case TimeCorruption: ++m_timeCount; break;
    case DataCorruption: ++m_dataCount; break;
    case CleanMarker: break;
    default: ++m_otherCount; break;
    }
    if (m_errors.size() < kMaxKeptErrors)
        m_errors.append(ParseError{kind, clampToInt(line), text});
    else
        ++m_omitted;
    m_lastErrorKind = kind;
}

void LogDataStatus::addFormatError(qint64 line, const QString &text)
{
    append(FormatCorruption, line, text);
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
