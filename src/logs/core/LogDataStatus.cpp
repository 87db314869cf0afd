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
    m_errors.append(ParseError{kind, clampToInt(line), text});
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
    int format = 0, time = 0, data = 0, other = 0;
    for (const ParseError &e : m_errors) {
        switch (e.kind) {
        case CleanMarker: break;
        case FormatCorruption: ++format; break;
        case TimeCorruption: ++time; break;
        case DataCorruption: ++data; break;
        default: ++other; break;
        }
    }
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
