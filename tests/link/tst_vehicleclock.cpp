// The vehicle's boot clock read from its stamps: a stamp a little behind the
// last one of its message is a frame held up on the way while the vehicle's
// other frames go on in its own order (a list paced over a slow link, the
// message itself quiet for a while); after a silence of the vehicle itself
// the same step back may be a restart, and the vehicle is doubted.

#include <QElapsedTimer>
#include <QTest>

#include "Vehicle.h"
#include <skyhold/mavlink.h>

namespace {
constexpr int kGapMs = 150;

class Frames
{
public:
    explicit Frames(Vehicle &vehicle) : m_vehicle(vehicle) {}

    // A frame of the autopilot that carries no boot time (a parameter
    // value, a heartbeat's twin): heard in the vehicle's order.
    void plain()
    {
        mavlink_message_t msg {};
        mavlink_param_value_t p {};
        mavlink_msg_param_value_encode(1, 1, &msg, &p);
        msg.seq = m_seq++;
        m_vehicle.frameHeard(msg);
        m_vehicle.bootTime(msg);
    }

    Vehicle::Heard attitude(uint32_t bootMs)
    {
        mavlink_message_t msg {};
        mavlink_attitude_t a {};
        a.time_boot_ms = bootMs;
        mavlink_msg_attitude_encode(1, 1, &msg, &a);
        msg.seq = m_seq++;
        m_vehicle.frameHeard(msg);
        return m_vehicle.bootTime(msg);
    }

    // Plain frames every 20 ms for `ms`: the vehicle heard all along.
    void flowFor(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            plain();
            QTest::qWait(20);
        }
    }

private:
    Vehicle &m_vehicle;
    uint8_t m_seq = 0;
};
} // namespace

class TestVehicleClock : public QObject
{
    Q_OBJECT

    // A vehicle heard and identified, its attitude stamped at 100,300 ms.
    void start(Vehicle &vehicle, Frames &frames)
    {
        Vehicle::Timings t;
        t.heartbeatGapMs = kGapMs;
        vehicle.setTimings(t);
        vehicle.begin();
        QCOMPARE(vehicle.heartbeat(MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 0), Vehicle::Heard::Same);
        mavlink_autopilot_version_t v {};
        v.uid = 0x51a0001;
        vehicle.autopilotVersion(v);
        QVERIFY(vehicle.identityKnown());
        frames.plain();
        QCOMPARE(frames.attitude(100300), Vehicle::Heard::Same);
        QVERIFY(vehicle.confirmed());
    }

private slots:
    // The attitude quiet for longer than the vehicle's silence bound while its
    // other frames flow, then two stamps from before the last one: no doubt,
    // no restart, and its clock goes on.
    void heldUpStampWhileHeard()
    {
        Vehicle vehicle;
        Frames frames(vehicle);
        start(vehicle, frames);
        frames.flowFor(2 * kGapMs);
        QCOMPARE(frames.attitude(100200), Vehicle::Heard::Same);
        QCOMPARE(frames.attitude(100250), Vehicle::Heard::Same);
        QCOMPARE(frames.attitude(100650), Vehicle::Heard::Same);
        QVERIFY(vehicle.confirmed());
    }

    // The same step back after the vehicle itself fell silent may be a
    // restart: it is doubted, and asked who it is.
    void stepBackAfterSilenceIsDoubted()
    {
        Vehicle vehicle;
        Frames frames(vehicle);
        start(vehicle, frames);
        QTest::qWait(2 * kGapMs); // the vehicle's silence itself
        QCOMPARE(frames.attitude(100200), Vehicle::Heard::Doubt);
        QVERIFY(!vehicle.confirmed());
    }
};

QTEST_MAIN(TestVehicleClock)
#include "tst_vehicleclock.moc"
