/*
 * Keeps the station's last valid position from one position source. The first getGPSData() makes
 * that source through the installed maker or the platform default. The source feeds
 * positionUpdated, which stores the coordinates and then emits receivedLoc. A closed source emits
 * gpsSignalLost and then turnOnGPS. stopUpdates halts delivery but keeps the source, so the next
 * getGPSData() restarts that same source.
 */
#include "GPSUpdate.h"

GPSUpdate *GPSUpdate::s_instance = nullptr;

namespace {
// A function-local static, so the maker exists whenever setSourceMaker or getGPSData first touches
// it; it stays empty until one is installed.
GPSUpdate::SourceMaker &sourceMaker()
{
    static GPSUpdate::SourceMaker maker;
    return maker;
}
} // namespace

GPSUpdate *GPSUpdate::getInstance()
{
    if (!s_instance)
        s_instance = new GPSUpdate();
    return s_instance;
}

GPSUpdate::GPSUpdate(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<QGeoPositionInfo>("QGeoPositionInfo");
    qRegisterMetaType<QGeoPositionInfoSource::Error>("QGeoPositionInfoSource::Error");
}

GPSUpdate::~GPSUpdate()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void GPSUpdate::setSourceMaker(SourceMaker maker)
{
    sourceMaker() = std::move(maker);
}

void GPSUpdate::getGPSData()
{
    // One source for the object: a second one would deliver every position
    // once more. While it delivers, a further request changes nothing.
    if (m_source && m_updatesStarted)
        return;
    if (!m_source) {
        // When neither way gives a source, m_updatesStarted stays false and a later call tries
        // again.
        m_source = sourceMaker() ? sourceMaker()(this)
                                 : QGeoPositionInfoSource::createDefaultSource(this);
        if (!m_source)
            return;
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
                &GPSUpdate::positionUpdated, Qt::UniqueConnection);
        connect(m_source,
                QOverload<QGeoPositionInfoSource::Error>::of(&QGeoPositionInfoSource::error), this,
                &GPSUpdate::sourceErrorReceived, Qt::UniqueConnection);
    }
    m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    m_source->setUpdateInterval(kUpdateIntervalMs);
    m_source->startUpdates();
    m_updatesStarted = true;
}

void GPSUpdate::positionUpdated(const QGeoPositionInfo &info)
{
    // An invalid fix keeps the previous coordinates and sends no receivedLoc.
    if (!info.isValid())
        return;
    const QGeoCoordinate c = info.coordinate();
    m_latitude = c.latitude();
    m_longitude = c.longitude();
    m_altitude = c.altitude();
    emit receivedLoc();
}

void GPSUpdate::sourceErrorReceived(QGeoPositionInfoSource::Error error)
{
    // Only a closed source counts as a lost signal; every other error is ignored.
    if (error != QGeoPositionInfoSource::ClosedError)
        return;
    emit gpsSignalLost();
    emit turnOnGPS();
}

void GPSUpdate::stopUpdates()
{
    if (m_source)
        m_source->stopUpdates();
    m_updatesStarted = false;
}
