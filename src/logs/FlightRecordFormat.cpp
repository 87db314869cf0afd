/*
 * Reads flight-record files and their names by the layout's rules. A line is split into its
 * non-empty fields, and a field is read as text or as a number. Unix seconds become English date
 * and 12-hour time texts in the local time zone. A file name is tested for a flight id standing as
 * a whole part.
 */
#include "FlightRecordFormat.h"

#include <QDateTime>

#include <limits>

namespace FlightRecordFormat {

namespace {

QDateTime localTimeOf(const QString &unixSeconds)
{
    bool ok = false;
    // toULongLong accepts only an unsigned whole number, so "-1", "1.5" or empty text fail and
    // fall back to second 0.
    const qulonglong seconds = unixSeconds.toULongLong(&ok);
    // Seconds beyond what a date-time holds read like any other bad value.
    if (ok && seconds <= qulonglong(std::numeric_limits<qint64>::max())) {
        const QDateTime t = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::LocalTime);
        if (t.isValid())
            return t;
    }
    return QDateTime::fromSecsSinceEpoch(0, Qt::LocalTime);
}

QString twoDigits(int value)
{
    // Zero-padded to two digits: 7 becomes "07".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString dayMonthYear(const QDate &d)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // month() runs from 1 to 12, so January is index 0.
    return QString::number(d.day()) + QLatin1Char(' ') + QLatin1String(months[d.month() - 1])
        + QLatin1Char(' ') + QString::number(d.year());
}

QString twelveHourClock(const QTime &t)
{
    const int h = t.hour();
    // Hour 0 reads 12 AM, hour 12 reads 12 PM, and hour 13 reads 1 PM.
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return QString::number(h12) + QLatin1Char(':') + twoDigits(t.minute()) + QLatin1Char(':')
        + twoDigits(t.second()) + (h >= 12 ? QLatin1String(" PM") : QLatin1String(" AM"));
}

bool isBoundary(QChar c)
{
    return c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.') || c.isSpace();
}

} // namespace

QStringList splitRecord(const QString &line)
{
    // "a,,b," gives ["a", "b"].
    return line.split(QLatin1Char(','), Qt::SkipEmptyParts, Qt::CaseSensitive);
}

QString field(const QStringList &fields, int i)
{
    return fields.value(i);
}

double number(const QStringList &fields, int i)
{
    // toDouble gives 0 for text that is not a number.
    return fields.value(i).toDouble();
}

QString dateTimeText(const QString &unixSeconds)
{
    const QDateTime t = localTimeOf(unixSeconds);
    return dayMonthYear(t.date()) + QLatin1Char(' ') + twelveHourClock(t.time());
}

QString dateText(const QString &unixSeconds)
{
    return dayMonthYear(localTimeOf(unixSeconds).date());
}

QString timeText(const QString &unixSeconds)
{
    return twelveHourClock(localTimeOf(unixSeconds).time());
}

bool nameHoldsFlightId(const QString &fileName, const QString &flightId, Qt::CaseSensitivity cs)
{
    if (flightId.isEmpty())
        return false;
    // Tries every occurrence, restarting one character after each hit. For "F7" in "F71_F7.csv",
    // the hit at 0 fails on the '1' after it; the hit at 4 has '_' before and '.' after, so the
    // result is true.
    for (int at = fileName.indexOf(flightId, 0, cs); at >= 0;
         at = fileName.indexOf(flightId, at + 1, cs)) {
        const int end = at + flightId.size();
        const bool startBounded = at == 0 || isBoundary(fileName.at(at - 1));
        const bool endBounded = end == fileName.size() || isBoundary(fileName.at(end));
        if (startBounded && endBounded)
            return true;
    }
    return false;
}

} // namespace FlightRecordFormat
