#pragma once

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>

#include <functional>

// The ground station's own position, from the platform's position source
// (none on many desktops). One source serves every getGPSData() call.
class GPSUpdate : public QObject
{
    Q_OBJECT
public:
    static constexpr int kUpdateIntervalMs = 2000;
    // Makes the position source (parent given); the station uses
    // QGeoPositionInfoSource::createDefaultSource, which may give none.
    using SourceMaker = std::function<QGeoPositionInfoSource *(QObject *parent)>;

    static GPSUpdate *getInstance();
    ~GPSUpdate() override;

    // A test's source in place of the platform's; an empty function restores it.
    static void setSourceMaker(SourceMaker maker);

signals:
    void gpsSignalLost();
    void turnOnGPS();
    void receivedLoc();

public slots:
    void positionUpdated(const QGeoPositionInfo &info);
    void sourceErrorReceived(QGeoPositionInfoSource::Error error);

public:
    Q_INVOKABLE void getGPSData();
    Q_INVOKABLE void stopUpdates();
    Q_INVOKABLE double getGps_lat() const { return m_latitude; }
    Q_INVOKABLE double getGps_long() const { return m_longitude; }
    Q_INVOKABLE bool getIsGPSUpdateStarted() const { return m_updatesStarted; }
    Q_INVOKABLE double getGps_alt() const { return m_altitude; }
    Q_INVOKABLE void setIsDeviceLocationSelected(bool selected) { m_deviceLocationSelected = selected; }
    bool isDeviceLocationSelected() const { return m_deviceLocationSelected; }

private:
    explicit GPSUpdate(QObject *parent = nullptr);
    static GPSUpdate *s_instance;

    double m_latitude = 0;
    double m_longitude = 0;
    double m_altitude = 0;
    bool m_updatesStarted = false;
    bool m_deviceLocationSelected = false;
    QPointer<QGeoPositionInfoSource> m_source;
};
