#pragma once

// Flight-record files as they arrive from outside the station, written into
// the Flight_Log folder of a working folder: a telemetry file (header, rows,
// the four summary lines) and an event file (header, event lines).

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace FlightRecordFixture {

inline QString folder(const QString &workDir)
{
    return workDir + QStringLiteral("/Flight_Log");
}

// Writes name into the folder; mtimeOffset (seconds before now) fixes the
// list order (newest first).
inline bool writeFile(const QString &workDir, const QString &name, const QByteArray &content,
                      int mtimeOffset = 0)
{
    QDir().mkpath(folder(workDir));
    QFile f(folder(workDir) + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return false;
    f.close();
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.setFileTime(QDateTime::currentDateTime().addSecs(-mtimeOffset), QFileDevice::FileModificationTime);
}

inline const char *header()
{
    return "alt,battery,lat,lon,sats,hdop,pitch,roll,mode,speed,yaw,distance,time\n";
}

// One telemetry row: altitude, battery, latitude, longitude, pitch, roll,
// speed, yaw, distance, Unix time.
inline QByteArray row(double alt, double batt, double pitch, double roll, double speed, double yaw,
                      double dist, qint64 time, double lat = 54.68, double lon = 25.28)
{
    return QStringLiteral("%1,%2,%3,%4,12,0.8,%5,%6,GUIDED,%7,%8,%9,%10\n")
        .arg(alt).arg(batt).arg(lat, 0, 'f', 6).arg(lon, 0, 'f', 6).arg(pitch).arg(roll)
        .arg(speed).arg(yaw).arg(dist).arg(time)
        .toLatin1();
}

inline QByteArray summary(const QString &drone, const QString &flight, qint64 start, qint64 end)
{
    return QStringLiteral("DroneId,%1\nFlightId,%2\nStartTime,%3\nEndTime,%4\n")
        .arg(drone, flight).arg(start).arg(end)
        .toLatin1();
}

// A flight of n rows, one a second from start.
inline QByteArray telemetry(const QString &drone, const QString &flight, qint64 start, int n)
{
    QByteArray out = header();
    for (int i = 0; i < n; ++i)
        out += row(10 + i % 50, 16.8 - i * 0.0005, -5 + i % 11, -3 + i % 7, 400 + i % 90,
                   i % 360 - 180, i * 2.5, start + i);
    return out + summary(drone, flight, start, start + n);
}

} // namespace FlightRecordFixture
