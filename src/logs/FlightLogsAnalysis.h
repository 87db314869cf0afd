#pragma once

#include <QObject>
#include <QStringList>
#include <QVector>

// The statistics of the flight selected in the flight list: one sample per
// telemetry row in seven series (altitude, speed, battery, roll, pitch, yaw,
// distance), their extremes and averages, the duration (one row a second),
// the rows of the status table and the flight's timed events.
//
// The file's first line is its column header and is never read as a sample.
// Each parseFile replaces everything the previous one read, so two flights
// never mix. A chart index outside the series reads as 0.
class FlightLogsAnalysis : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList dataList READ dataList NOTIFY dataListPropertyChanged)
    Q_PROPERTY(QStringList logsList READ logsList NOTIFY logsListPropertyChanged)
public:
    static FlightLogsAnalysis *instance();
    ~FlightLogsAnalysis() override;

    Q_INVOKABLE void parseFile();
    Q_INVOKABLE int getCount();

    Q_INVOKABLE double getAltChartData(int i);
    Q_INVOKABLE double getSpeedChartData(int i);
    Q_INVOKABLE double getBatteryChartData(int i);
    Q_INVOKABLE double getRollChartData(int i);
    Q_INVOKABLE double getPitchChartData(int i);
    Q_INVOKABLE double getYawChartData(int i);
    Q_INVOKABLE double getDistanceChartData(int i);

    Q_INVOKABLE double getAltMaxY();
    Q_INVOKABLE double getAltMinY();
    Q_INVOKABLE double getSpeedMaxY();
    Q_INVOKABLE double getSpeedMinY();
    Q_INVOKABLE double getBatteryMaxY();
    Q_INVOKABLE double getBatteryMinY();
    Q_INVOKABLE double getDistMaxY();
    // Over roll, pitch and yaw together.
    Q_INVOKABLE double getRollMaxY();
    Q_INVOKABLE double getRollMinY();

    // "nan" for a flight without rows.
    Q_INVOKABLE QString getAvgAltitude();
    Q_INVOKABLE QString getAvgSpeed();
    // "2 min,5 sec" for 125 rows.
    Q_INVOKABLE QString getDuration();
    // "9 Jan 2020": the date of the first row.
    Q_INVOKABLE QString getDate();
    // "9:05:07 AM" of Unix seconds, local time.
    Q_INVOKABLE QString getTime(QString unixSeconds);
    Q_INVOKABLE QString getPlanTypeName(int planType);

    // "time,text,text" per event of the flight's event file(s).
    QStringList dataList();
    // Telemetry fields 0 to 11 and the row's 12-hour time, per row.
    QStringList logsList();

    Q_INVOKABLE void emitAltSignal();

    // Adds the samples [from, to) of one chart to a chart series (an XY
    // series of Qt Charts) in one step: "roll", "pitch", "yaw" and "alt"
    // against the row index, "battery" against the distance. Appending a
    // point at a time redraws the whole series at each point, which takes
    // seconds on an hour's flight. Returns the series' new point count; an
    // object that is no XY series or an unknown chart is left as it is.
    Q_INVOKABLE int appendChartPoints(QObject *series, const QString &chart, int from, int to);

signals:
    void dataListPropertyChanged();
    void logsListPropertyChanged();
    void altDataUpdate();

private:
    explicit FlightLogsAnalysis(QObject *parent = nullptr);
    static FlightLogsAnalysis *s_instance;

    struct Selected
    {
        QString flightId;
        QString filePath;
    };
    // The flight list's selected flight; empty fields when none is selected.
    static Selected selectedFlight();

    int m_count = 0;
    QString m_startTime;
    double m_altMin = 0, m_altMax = 0;
    double m_speedMin = 0, m_speedMax = 0;
    double m_batteryMin = 0, m_batteryMax = 0;
    double m_attitudeMin = 0, m_attitudeMax = 0;
    double m_distMax = 0;
    QVector<double> m_altitude, m_speed, m_battery, m_roll, m_pitch, m_yaw, m_distance;
    QStringList m_dataList;
    QStringList m_logsList;
};
