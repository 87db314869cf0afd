// Obstacle markers from the vehicle's DISTANCE_SENSOR readings, sent by the
// simulated vehicle over TCP (with the run's link mask and command offset):
// the marker of each reading at a 1920 x 1080 and a 1366 x 768 screen, the
// readings that hide a sector's marker or are ignored, and the offset text.

#include <QSignalSpy>
#include <QSize>
#include <QTemporaryDir>

#include "ObstacleHandler.h"
#include "PayloadTestSupport.h"
#include "SimVehiclePayload.h"
#include "StyleGlobalConsts.h"
#include "Wiring.h"

namespace {
// One emitted marker: index, x, y, rotation, visible.
struct Marker
{
    // Equals the orientation of the reading that caused the marker in every row of markers_data.
    int index = 0;
    // Expected values carry two decimals for x and y; markers allows a difference below 0.006 for
    // them and below 1e-4 for the rotation.
    double x = 0, y = 0, rotation = 0;
    bool visible = false;
};
using Readings = QList<QPair<int, int>>; // orientation, cm
} // namespace

Q_DECLARE_METATYPE(Marker)
Q_DECLARE_METATYPE(QList<Marker>)

class TestObstacles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    SimObstacles *m_sensors = nullptr;

    QList<Marker> markersOf(const Readings &readings)
    {
        // The spy exists before the first reading goes out, so no marker emitted while the
        // readings are handled can be missed.
        QSignalSpy spy(ObstacleHandler::instance(), &ObstacleHandler::setObstaclePosition);
        for (const auto &r : readings)
            m_sensors->sendReading(uint8_t(r.first), uint16_t(r.second));
        channeltest::settle(m_sim); // everything sent before has been handled
        QList<Marker> out;
        // Each emission's arguments come in the order index, x, y, rotation, visible, matching
        // Marker's fields. A reading that emits nothing, such as the downward sensor's, adds no
        // entry.
        for (const QList<QVariant> &a : spy)
            out.append({a.at(0).toInt(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble(),
                        a.at(4).toBool()});
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        // FRAME_CLASS is the only parameter this vehicle offers for download.
        m_sim = channeltest::makeVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
        QVERIFY(m_sim);
        m_sensors = new SimObstacles(m_sim);
        // Opens the link and downloads before any row sends readings.
        QVERIFY(channeltest::openAndDownload());
    }

    // Overrides the screen size with an empty QSize after markers has set one per row.
    void cleanupTestCase() { StyleGlobalConsts::getInstance()->overrideScreenSize(QSize()); }

    void markers_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<QList<Marker>>("expected");
        const QSize full(1920, 1080);
        using R = Readings;
        using M = QList<Marker>;
        // At 1920 x 1080, ahead and behind at 3 m share x 105.72 and lie 67.5 above and below y
        // 117.45, the y of the side markers. The rotation follows the sector: ahead 5, right 100,
        // behind 185.
        QTest::newRow("right, 3 m") << full << R {{2, 300}} << M {{2, 135.72, 117.45, 100, true}};
        QTest::newRow("ahead, 3 m") << full << R {{0, 300}} << M {{0, 105.72, 49.95, 5, true}};
        QTest::newRow("behind, 3 m") << full << R {{4, 300}} << M {{4, 105.72, 184.95, 185, true}};
        QTest::newRow("ahead right, 3 m") << full << R {{1, 300}} << M {{1, 126.93, 96.24, 55, true}};
        QTest::newRow("left, 7 m counts as 5") << full << R {{6, 700}} << M {{6, 55.72, 117.45, 280, true}};
        // 399 cm expects exactly the 300 cm marker, and 999 cm sits 112.5 above y 117.45 against
        // 67.5 at 3 m, so distances fall into steps rather than being drawn to scale.
        QTest::newRow("399 cm is 3 m") << full << R {{0, 399}} << M {{0, 105.72, 49.95, 5, true}};
        QTest::newRow("999 cm is drawn at 5 m") << full << R {{0, 999}} << M {{0, 105.72, 4.95, 5, true}};
        QTest::newRow("1 m and below count as 1") << full << R {{3, 150}} << M {{3, 112.79, 124.52, 145, true}};
        // Rows expecting visible false expect zero x, y and rotation but still name the sector. 99
        // cm and 1050 cm hide, while 150 cm and 999 cm are drawn, which bounds the range on both
        // sides.
        QTest::newRow("1050 cm hides ahead") << full << R {{0, 1050}} << M {{0, 0, 0, 0, false}};
        QTest::newRow("0 hides behind") << full << R {{4, 0}} << M {{4, 0, 0, 0, false}};
        QTest::newRow("99 cm hides ahead") << full << R {{0, 99}} << M {{0, 0, 0, 0, false}};
        // A second reading of the same sector emits a second marker, here hiding the one just
        // shown, and both emissions are kept in order.
        QTest::newRow("a side sector hides its own marker") << full << R {{2, 300}, {2, 1200}}
            << M {{2, 135.72, 117.45, 100, true}, {2, 0, 0, 0, false}};
        QTest::newRow("every sector hides its own") << full << R {{1, 0}, {3, 1500}, {5, 0}, {6, 2000}, {7, 0}}
            << M {{1, 0, 0, 0, false}, {3, 0, 0, 0, false}, {5, 0, 0, 0, false}, {6, 0, 0, 0, false}, {7, 0, 0, 0, false}};
        // Orientations 25 and 8 emit nothing, not even a hiding marker, so the expected list is
        // empty.
        QTest::newRow("downward sensor ignored") << full << R {{25, 300}, {25, 1500}, {8, 300}} << M {};
        // At 1366 x 768 the same reading gives smaller positions (ahead 75.22, 35.52 against
        // 105.72, 49.95), while the rotation stays as at 1920 x 1080.
        QTest::newRow("ahead at 1366 x 768") << QSize(1366, 768) << R {{0, 300}} << M {{0, 75.22, 35.52, 5, true}};
        QTest::newRow("right at 1366 x 768") << QSize(1366, 768) << R {{2, 300}} << M {{2, 96.56, 83.52, 100, true}};
    }

    void markers()
    {
        QFETCH(QSize, screen);
        QFETCH(Readings, readings);
        QFETCH(QList<Marker>, expected);
        // Set before the readings go out, since the expected positions differ by screen size.
        StyleGlobalConsts::getInstance()->overrideScreenSize(screen);
        const QList<Marker> got = markersOf(readings);
        // Sizes are compared first so the loop below can index both lists.
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            const Marker &g = got.at(i);
            const Marker &e = expected.at(i);
            QCOMPARE(g.index, e.index);
            QCOMPARE(g.visible, e.visible);
            // On failure the message prints the value received to four decimals.
            QVERIFY2(qAbs(g.x - e.x) < 0.006, qPrintable(QString::number(g.x, 'f', 4)));
            QVERIFY2(qAbs(g.y - e.y) < 0.006, qPrintable(QString::number(g.y, 'f', 4)));
            QVERIFY2(qAbs(g.rotation - e.rotation) < 1e-4, qPrintable(QString::number(g.rotation)));
        }
    }

    void offsetText_data()
    {
        QTest::addColumn<double>("orientation");
        QTest::addColumn<double>("distance");
        QTest::addColumn<QString>("text");
        // The expected texts match x = distance·cos(orientation°) and y =
        // distance·sin(orientation°) in six significant digits. 30° and 20 give x ≈ 17.32, shown
        // as 4.8, and y = 10, kept because it is not above 10.
        QTest::newRow("X above 10 becomes 4.8") << 30.0 << 20.0 << "4.8,10";
        // 180° gives x = -12, kept as is, and the rounding remainder of sin(180°)·12 printed in
        // exponent form.
        QTest::newRow("no lower bound") << 180.0 << 12.0 << "-12,1.46958e-15";
        QTest::newRow("straight up") << 90.0 << 3.0 << "1.83697e-16,3";
        QTest::newRow("six digits") << 45.0 << 1.0 << "0.707107,0.707107";
        QTest::newRow("both above 10") << 45.0 << 20.0 << "4.8,4.8";
    }

    void offsetText()
    {
        QFETCH(double, orientation);
        QFETCH(double, distance);
        QFETCH(QString, text);
        QCOMPARE(ObstacleHandler::instance()->getCoordinateFromOriDir1(orientation, distance), text);
    }
};

QTEST_MAIN(TestObstacles)
#include "tst_obstacles.moc"
