// The ground station's position through the position-source seam: an NMEA
// file played in simulation mode for fixes, valid and invalid, and a source
// of our own that reports itself closed. One source serves every request.

#include <QBuffer>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <QSignalSpy>
#include <QtTest>

#include "GPSUpdate.h"

namespace {
constexpr int kWait = 10000;

// "$<body>*<checksum>\r\n"
QByteArray sentence(const QByteArray &body)
{
    quint8 sum = 0;
    for (char c : body)
        sum ^= static_cast<quint8>(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

// One fix as a receiver reports it: RMC (date and validity) then GGA
// (altitude and fix quality).
QByteArray fix(const QByteArray &time, const QByteArray &lat, char ns, const QByteArray &lon, char ew,
               const QByteArray &altitude, bool valid = true)
{
    const QByteArray where = lat + "," + ns + "," + lon + "," + ew;
    return sentence("GPRMC," + time + "," + (valid ? "A" : "V") + "," + where + ",0.0,0.0,120326,,,"
                    + (valid ? "A" : "N"))
        + sentence("GPGGA," + time + "," + where + "," + (valid ? "1" : "0")
                   + ",08,0.9," + altitude + ",M,46.9,M,,");
}

// A source that the platform reports closed as soon as updates start.
class ClosedSource : public QGeoPositionInfoSource
{
public:
    explicit ClosedSource(QObject *parent) : QGeoPositionInfoSource(parent) {}
    void startUpdates() override
    {
        QMetaObject::invokeMethod(this, [this] { emit QGeoPositionInfoSource::error(ClosedError); }, Qt::QueuedConnection);
    }
    void stopUpdates() override {}
    void requestUpdate(int) override {}
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return ClosedError; }
};
} // namespace

class TestGpsUpdate : public QObject
{
    Q_OBJECT

private:
    QByteArray m_nmea;

    void playNmea(const QByteArray &nmea)
    {
        m_nmea = nmea;
        GPSUpdate::setSourceMaker([this](QObject *parent) {
            auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
            auto *device = new QBuffer(source);
            device->setData(m_nmea);
            device->open(QIODevice::ReadOnly);
            source->setDevice(device);
            return source;
        });
    }

    // A fresh object for every case: one source each.
    std::unique_ptr<GPSUpdate> fresh()
    {
        delete GPSUpdate::getInstance();
        return std::unique_ptr<GPSUpdate>(GPSUpdate::getInstance());
    }

private slots:
    void validFixIsTaken()
    {
        playNmea(fix("120000.00", "4807.038", 'N', "01131.000", 'E', "545.4"));
        auto gps = fresh();
        QSignalSpy received(gps.get(), &GPSUpdate::receivedLoc);
        gps->getGPSData();
        QVERIFY(gps->getIsGPSUpdateStarted());
        QVERIFY(received.wait(kWait));
        QCOMPARE(received.count(), 1);
        QVERIFY(qAbs(gps->getGps_lat() - (48 + 7.038 / 60)) < 1e-6);
        QVERIFY(qAbs(gps->getGps_long() - (11 + 31.0 / 60)) < 1e-6);
        QVERIFY(qAbs(gps->getGps_alt() - 545.4) < 1e-6);
    }

    // A sentence without a fix changes nothing; the valid one after it does.
    void invalidFixChangesNothing()
    {
        playNmea(fix("120000.00", "1000.000", 'S', "02000.000", 'W', "10.0", false)
                 + fix("120000.20", "4807.038", 'N', "01131.000", 'E', "545.4"));
        auto gps = fresh();
        QSignalSpy received(gps.get(), &GPSUpdate::receivedLoc);
        gps->getGPSData();
        QVERIFY(received.wait(kWait));
        QCOMPARE(received.count(), 1);
        QVERIFY(gps->getGps_lat() > 48);

        // An invalid position handed over directly: nothing moves.
        gps->positionUpdated(QGeoPositionInfo());
        QCOMPARE(received.count(), 1);
        QVERIFY(gps->getGps_lat() > 48);
    }

    void closedSourceAsksToTurnOnGps()
    {
        GPSUpdate::setSourceMaker([](QObject *parent) { return new ClosedSource(parent); });
        auto gps = fresh();
        QSignalSpy lost(gps.get(), &GPSUpdate::gpsSignalLost);
        QSignalSpy turnOn(gps.get(), &GPSUpdate::turnOnGPS);
        QList<int> order;
        connect(gps.get(), &GPSUpdate::gpsSignalLost, this, [&order] { order << 1; });
        connect(gps.get(), &GPSUpdate::turnOnGPS, this, [&order] { order << 2; });
        gps->getGPSData();
        QVERIFY(turnOn.wait(kWait));
        QCOMPARE(order, (QList<int> {1, 2}));
        // Other errors are not the operator's business.
        gps->sourceErrorReceived(QGeoPositionInfoSource::AccessError);
        gps->sourceErrorReceived(QGeoPositionInfoSource::UnknownSourceError);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(turnOn.count(), 1);
    }

    // A second request reuses the source: the update arrives once, not once
    // per request.
    void secondRequestBringsNoDuplicates()
    {
        playNmea(fix("120000.00", "4807.000", 'N', "01131.000", 'E', "500.0"));
        auto gps = fresh();
        QSignalSpy received(gps.get(), &GPSUpdate::receivedLoc);
        gps->getGPSData();
        gps->getGPSData();
        QCOMPARE(gps->findChildren<QGeoPositionInfoSource *>().size(), 1);
        QVERIFY(received.wait(kWait));
        // Both sources of the old way would have played the same file side
        // by side; by now the second copy would be here too.
        QTest::qWait(GPSUpdate::kUpdateIntervalMs / 4);
        QCOMPARE(received.count(), 1);
    }

    void stopBeforeAnyRequest()
    {
        GPSUpdate::setSourceMaker([](QObject *) { return nullptr; });
        auto gps = fresh();
        gps->stopUpdates();
        QVERIFY(!gps->getIsGPSUpdateStarted());
        // No source at all: no updates, no signal, nothing started.
        QSignalSpy received(gps.get(), &GPSUpdate::receivedLoc);
        gps->getGPSData();
        QVERIFY(!gps->getIsGPSUpdateStarted());
        QCOMPARE(gps->getGps_lat(), 0.0);
        gps->setIsDeviceLocationSelected(true);
        QVERIFY(gps->isDeviceLocationSelected());
    }

    void cleanupTestCase() { GPSUpdate::setSourceMaker({}); }
};

QTEST_GUILESS_MAIN(TestGpsUpdate)
#include "tst_gpsupdate.moc"
