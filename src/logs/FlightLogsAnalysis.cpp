/*
 * Builds the statistics of the flight selected in the flight list by reading its flight-record
 * file through the FlightRecordFormat helpers. parseFile fills seven sample series, the row count,
 * the first row's time and the extremes, so it must run before the chart, extreme, average,
 * duration and date getters, and before appendChartPoints; until it runs again they answer for the
 * flight it last read. logsList reads the same telemetry rows again as table text, and dataList
 * gathers the events of the matching flightdata files in the flight-record folder.
 */
#include "FlightLogsAnalysis.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QtCharts/QXYSeries>

#include <algorithm>

#include "FlightLogs.h"
#include "FlightRecordFormat.h"

namespace FR = FlightRecordFormat;

namespace {

// Telemetry row fields, 0-based, after the empty ones are dropped.
enum RowField {
    // Indexes count only the non-empty fields, because splitRecord drops empty parts: an empty
    // column in a row moves every later field down one place.
    kAltitude = 0,
    kBattery = 1,
    kPitch = 6,
    kRoll = 7,
    kSpeed = 9,
    kYaw = 10,
    kDistance = 11,
    kSampleTime = 12,
};
// logsList copies fields 0 to 11, then adds the time of field 12, so a table row has 13 columns.
constexpr int kTableFields = 12;

// The first line whose first field contains "DroneId" opens the summary, and no later line is read
// as a telemetry row.
bool isSummaryLine(const QStringList &fields)
{
    return FR::field(fields, 0).contains(QLatin1String("DroneId"));
}

// Bounded by both the row count and the vector's size: with 10 rows, i = 10 or i = -1 reads 0.0.
double sampleAt(const QVector<double> &series, int count, int i)
{
    return i >= 0 && i < count && i < series.size() ? series.at(i) : 0.0;
}

// Widens the stored extreme over every sample of the series.
double widenedMax(double &stored, const QVector<double> &series)
{
    // stored is the member itself, and parseFile has already folded every sample into it, so the
    // loop leaves it unchanged and repeated calls return the same value.
    for (double v : series)
        stored = std::max(stored, v);
    return stored;
}

double widenedMin(double &stored, const QVector<double> &series)
{
    for (double v : series)
        stored = std::min(stored, v);
    return stored;
}

QString meanText(const QVector<double> &series, int count)
{
    // Sums the first count samples: altitudes 10, 20 and 30 give "20". The 'g' format keeps 6
    // significant digits, so 123.4567 reads "123.457".
    double sum = 0;
    for (int i = 0; i < count && i < series.size(); ++i)
        sum += series.at(i);
    // 0 / 0 for a flight without rows: "nan", as the page has always shown.
    return QString::number(sum / count, 'g', 6);
}

// Hands every line of a flight-record file after its column header to
// take(fields), split as the layout splits. False when the file cannot be read.
template <typename Take>
bool forEachRecord(const QString &path, Take take)
{
    // An empty path (no flight selected) returns before any open is tried.
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    // Drops the column header; on an empty file this reads nothing and the loop below never runs.
    in.readLine();
    QString line;
    while (in.readLineInto(&line))
        take(FR::splitRecord(line));
    return true;
}

// Hands every telemetry row to take(fields): the lines between the header and
// the summary, blank lines left out.
template <typename Take>
void forEachTelemetryRow(const QString &path, Take take)
{
    // Once set, inSummary stays set, so every line after the first summary line is skipped. Blank
    // lines, and lines of commas only, split into no fields and are dropped.
    bool inSummary = false;
    forEachRecord(path, [&](const QStringList &fields) {
        inSummary = inSummary || isSummaryLine(fields);
        if (!inSummary && !fields.isEmpty())
            take(fields);
    });
}

} // namespace

FlightLogsAnalysis *FlightLogsAnalysis::s_instance = nullptr;

// Created on first use with no parent; the destructor clears the pointer again.
FlightLogsAnalysis *FlightLogsAnalysis::instance()
{
    if (!s_instance)
        s_instance = new FlightLogsAnalysis();
    return s_instance;
}

FlightLogsAnalysis::FlightLogsAnalysis(QObject *parent)
    : QObject(parent)
{
}

FlightLogsAnalysis::~FlightLogsAnalysis()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

FlightLogsAnalysis::Selected FlightLogsAnalysis::selectedFlight()
{
    FlightLogs *logs = FlightLogs::instance();
    // Empty parts are kept so that each part keeps its column position. With fewer than 5 parts
    // the result is empty: parseFile and logsList then read nothing, and dataList matches no file,
    // since an empty id is in no name.
    const QStringList parts = logs->getLogsList().split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() < 5)
        return {};
    // The file is the one the scan found for this entry, never a path read
    // out of the entry's text: that text comes from inside the file.
    return {parts.at(1), logs->selectedFilePath()};
}

void FlightLogsAnalysis::parseFile()
{
    // Cleared before reading, so a file that cannot be read leaves zeros and empty series rather
    // than the previous flight.
    m_count = 0;
    m_startTime.clear();
    m_altMin = m_altMax = m_speedMin = m_speedMax = 0;
    m_batteryMin = m_batteryMax = m_attitudeMin = m_attitudeMax = m_distMax = 0;
    for (QVector<double> *series : {&m_altitude, &m_speed, &m_battery, &m_roll, &m_pitch, &m_yaw, &m_distance})
        series->clear();

    forEachTelemetryRow(selectedFlight().filePath, [this](const QStringList &fields) {
        // Altitude may be quoted: "12.5" in quotes becomes 12.5. Other fields go through
        // FR::number, where text that is not a number reads as 0.
        const double altitude =
            FR::field(fields, kAltitude).remove(QLatin1Char('"')).toDouble();
        const double battery = FR::number(fields, kBattery);
        const double pitch = FR::number(fields, kPitch);
        const double roll = FR::number(fields, kRoll);
        const double speed = FR::number(fields, kSpeed);
        const double yaw = FR::number(fields, kYaw);
        // Rounded to two decimals through text: 3.14159 becomes "3.14", then 3.14.
        const double distance =
            QString::number(FR::number(fields, kDistance), 'f', 2).toDouble();

        m_altitude.append(altitude);
        m_battery.append(battery);
        m_pitch.append(pitch);
        m_roll.append(roll);
        m_speed.append(speed);
        m_yaw.append(yaw);
        m_distance.append(distance);

        // The first row seeds the extremes. Without it, a flight whose altitudes are all -5 and -3
        // would keep the reset max of 0 instead of -3.
        if (m_count == 0) {
            m_startTime = FR::field(fields, kSampleTime);
            m_altMin = m_altMax = altitude;
            m_speedMin = m_speedMax = speed;
            m_batteryMin = m_batteryMax = battery;
            m_attitudeMin = m_attitudeMax = roll;
            m_distMax = distance;
        }
        m_altMax = std::max(m_altMax, altitude);
        m_altMin = std::min(m_altMin, altitude);
        m_speedMax = std::max(m_speedMax, speed);
        m_speedMin = std::min(m_speedMin, speed);
        m_batteryMax = std::max(m_batteryMax, battery);
        m_batteryMin = std::min(m_batteryMin, battery);
        m_distMax = std::max(m_distMax, distance);
        // One shared range for all three angles. It is seeded with roll only, but pitch and yaw of
        // the same row are folded in here.
        m_attitudeMax = std::max({m_attitudeMax, roll, pitch, yaw});
        m_attitudeMin = std::min({m_attitudeMin, roll, pitch, yaw});
        ++m_count;
    });
}

int FlightLogsAnalysis::getCount()
{
    return m_count;
}

// An index at or beyond the row count reads 0.
double FlightLogsAnalysis::getAltChartData(int i) { return sampleAt(m_altitude, m_count, i); }
double FlightLogsAnalysis::getSpeedChartData(int i) { return sampleAt(m_speed, m_count, i); }
double FlightLogsAnalysis::getBatteryChartData(int i) { return sampleAt(m_battery, m_count, i); }
double FlightLogsAnalysis::getRollChartData(int i) { return sampleAt(m_roll, m_count, i); }
double FlightLogsAnalysis::getPitchChartData(int i) { return sampleAt(m_pitch, m_count, i); }
double FlightLogsAnalysis::getYawChartData(int i) { return sampleAt(m_yaw, m_count, i); }
double FlightLogsAnalysis::getDistanceChartData(int i) { return sampleAt(m_distance, m_count, i); }

double FlightLogsAnalysis::getAltMaxY() { return widenedMax(m_altMax, m_altitude); }
double FlightLogsAnalysis::getAltMinY() { return widenedMin(m_altMin, m_altitude); }
double FlightLogsAnalysis::getSpeedMaxY() { return widenedMax(m_speedMax, m_speed); }
double FlightLogsAnalysis::getSpeedMinY() { return widenedMin(m_speedMin, m_speed); }
double FlightLogsAnalysis::getBatteryMaxY() { return widenedMax(m_batteryMax, m_battery); }
double FlightLogsAnalysis::getBatteryMinY() { return widenedMin(m_batteryMin, m_battery); }
double FlightLogsAnalysis::getDistMaxY() { return widenedMax(m_distMax, m_distance); }

// The three angle series widen one shared extreme, so the roll chart's scale covers pitch and yaw
// too.
double FlightLogsAnalysis::getRollMaxY()
{
    widenedMax(m_attitudeMax, m_roll);
    widenedMax(m_attitudeMax, m_pitch);
    return widenedMax(m_attitudeMax, m_yaw);
}

double FlightLogsAnalysis::getRollMinY()
{
    widenedMin(m_attitudeMin, m_roll);
    widenedMin(m_attitudeMin, m_pitch);
    return widenedMin(m_attitudeMin, m_yaw);
}

QString FlightLogsAnalysis::getAvgAltitude()
{
    return meanText(m_altitude, m_count);
}

QString FlightLogsAnalysis::getAvgSpeed()
{
    return meanText(m_speed, m_count) + QStringLiteral(" cm/sec");
}

QString FlightLogsAnalysis::getDuration()
{
    // One row a second, with integer division: 59 rows read "0 min,59 sec".
    return QString::number(m_count / 60) + QStringLiteral(" min,") + QString::number(m_count % 60)
        + QStringLiteral(" sec");
}

QString FlightLogsAnalysis::getDate()
{
    // With no rows the start time is empty text, which reads as Unix second 0.
    return FR::dateText(m_startTime);
}

QString FlightLogsAnalysis::getTime(QString unixSeconds)
{
    return FR::timeText(unixSeconds);
}

QString FlightLogsAnalysis::getPlanTypeName(int planType)
{
    // Any non-zero plan type reads as surveys.
    return planType != 0 ? QStringLiteral("Surveys") : QStringLiteral("Waypoints");
}

QStringList FlightLogsAnalysis::dataList()
{
    m_dataList.clear();
    const QString flightId = selectedFlight().flightId;
    const QString folderPath = FlightLogs::instance()->getFolderPath();
    // Hidden files are included and links are skipped. QDir::Time sorts newest first, so events
    // come file by file in that order.
    const QFileInfoList files = QDir(folderPath).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time);
    for (const QFileInfo &info : files) {
        const QString name = info.fileName();
        // Name tests are case-sensitive: ".csv" suffix, "flightdata" in the name, and the flight
        // id as a whole part of the name.
        if (info.suffix() != QLatin1String("csv")
            || !name.contains(QLatin1String("flightdata"), Qt::CaseSensitive)
            || !FR::nameHoldsFlightId(name, flightId, Qt::CaseSensitive))
            continue;
        // Every event file opens with its own column header.
        forEachRecord(folderPath + QLatin1Char('/') + name, [this](const QStringList &fields) {
            // Only the first three non-empty fields count: field 0 as Unix seconds turned into a
            // 12-hour time, then fields 1 and 2 as they are. A record with fewer fields is
            // dropped.
            if (fields.size() > 2)
                m_dataList.append(getTime(fields.at(0)) + QLatin1Char(',') + fields.at(1)
                                  + QLatin1Char(',') + fields.at(2));
        });
    }
    return m_dataList;
}

QStringList FlightLogsAnalysis::logsList()
{
    m_logsList.clear();
    forEachTelemetryRow(selectedFlight().filePath, [this](const QStringList &fields) {
        QStringList row;
        row.reserve(kTableFields + 1);
        for (int i = 0; i < kTableFields; ++i)
            row.append(FR::field(fields, i));
        row.append(getTime(FR::field(fields, kSampleTime)));
        m_logsList.append(row.join(QLatin1Char(',')));
    });
    return m_logsList;
}

void FlightLogsAnalysis::emitAltSignal()
{
    emit altDataUpdate();
}

int FlightLogsAnalysis::appendChartPoints(QObject *series, const QString &chart, int from, int to)
{
    // An object that is not an XY series returns 0, not a point count.
    auto *xy = qobject_cast<QtCharts::QXYSeries *>(series);
    if (!xy)
        return 0;
    const QVector<double> *ys = nullptr;
    if (chart == QLatin1String("roll"))
        ys = &m_roll;
    else if (chart == QLatin1String("pitch"))
        ys = &m_pitch;
    else if (chart == QLatin1String("yaw"))
        ys = &m_yaw;
    else if (chart == QLatin1String("alt"))
        ys = &m_altitude;
    else if (chart == QLatin1String("battery"))
        ys = &m_battery;
    else
        return xy->count();
    // Only battery is plotted against distance; the other charts use the row index i as x.
    const bool againstDistance = ys == &m_battery;
    // Clamped to the rows read: from -5 and to 1000 with 300 rows give [0, 300). An empty range
    // leaves the series as it is.
    from = std::max(from, 0);
    to = std::min(to, m_count);
    if (from >= to)
        return xy->count();
    // The series' existing points are kept and the new ones added after them, so successive slices
    // build one line; the same range asked twice adds its points twice.
    QVector<QPointF> points = xy->pointsVector();
    points.reserve(points.size() + to - from);
    for (int i = from; i < to; ++i)
        points.append(QPointF(againstDistance ? m_distance.at(i) : i, ys->at(i)));
    xy->replace(points);
    return xy->count();
}
