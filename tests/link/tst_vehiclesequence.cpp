// The autopilot's frame numbering read as evidence of who sends: a number
// stepping back onto one its counter already used is a second sender, at
// that frame; its own frames held up, heard twice, lost, or the counter's
// wrap are nothing. Against the vehicle model, fed numbered frames.

#include <QElapsedTimer>
#include <QTest>

#include "Vehicle.h"
#include <skyhold/mavlink.h>

namespace {
// One step of a script: a frame numbered `seq` (its bytes its own, or the
// very frame heard `repeatOf` steps before), or a wait.
struct Step
{
    int seq = 0;
    int repeatOf = 0;
    int waitMs = 0;
};
using Script = QList<Step>;

Step n(int seq) { return {seq, 0, 0}; }
Step again(int stepsBack) { return {0, stepsBack, 0}; }
Step wait(int ms) { return {0, 0, ms}; }

// Numbers from `from` on, `count` of them, wrapping as the counter does.
Script run(int from, int count)
{
    Script out;
    for (int i = 0; i < count; ++i)
        out << n((from + i) % 256);
    return out;
}

// Two counters' frames in turn, `count` of each.
Script interleaved(int first, int second, int count)
{
    Script out;
    for (int i = 0; i < count; ++i)
        out << n((first + i) % 256) << n((second + i) % 256);
    return out;
}
} // namespace

Q_DECLARE_METATYPE(Script)

class TestVehicleSequence : public QObject
{
    Q_OBJECT

    // A vehicle heard and identified; its frames numbered as given. Returns
    // at which steps (their index) a second sender was said, and whether
    // the vehicle was heard alive at each.
    QList<int> play(Vehicle &vehicle, const Script &script, QList<bool> *alive = nullptr)
    {
        vehicle.begin();
        vehicle.heartbeat(MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 0);
        mavlink_autopilot_version_t v {};
        v.uid = 0x51a0001;
        vehicle.autopilotVersion(v);
        QList<int> said;
        QList<mavlink_message_t> sent;
        int payload = 0;
        for (int i = 0; i < script.size(); ++i) {
            const Step &s = script.at(i);
            if (s.waitMs > 0) {
                QTest::qWait(s.waitMs);
                continue;
            }
            mavlink_message_t msg {};
            if (s.repeatOf > 0) {
                msg = sent.at(sent.size() - s.repeatOf);
            } else {
                // Every frame's bytes its own: a value of its own.
                mavlink_param_value_t p {};
                p.param_index = uint16_t(++payload);
                mavlink_msg_param_value_encode(1, 1, &msg, &p);
                msg.seq = uint8_t(s.seq);
                msg.checksum = uint16_t(payload * 7919);
            }
            sent << msg;
            bool heard = false;
            const Vehicle::Heard h = vehicle.frameHeard(msg, &heard);
            if (alive)
                alive->append(heard);
            if (h == Vehicle::Heard::SecondSender)
                said << i;
            else if (h != Vehicle::Heard::Same)
                said << -1000 - int(h); // nothing else is said of a number
        }
        return said;
    }

private slots:
    void numbering_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QList<int>>("said");
        const QList<int> none;
        QTest::newRow("in order across the wrap (255 to 0)") << run(200, 120) << none;
        QTest::newRow("reordered: a frame overtaken by the next three")
            << (run(10, 3) << n(14) << n(15) << n(16) << n(13) << n(17)) << none;
        QTest::newRow("held up 60 behind: a number its counter skipped")
            << (run(0, 40) + run(41, 60) << n(40) << n(101)) << none;
        QTest::newRow("100 lost, then in order") << (run(10, 5) + run(115, 5)) << none;
        QTest::newRow("a frame heard twice (two paths), 6 behind")
            << (run(10, 10) << again(6) << n(20)) << none;
        QTest::newRow("across the wrap, reordered")
            << (run(250, 4) << n(255) << n(0) << n(1) << n(254) << n(2)) << none;
        QTest::newRow("at the start, a frame overtaken by the first heard")
            << (Script {n(100), n(101), n(97), n(102)}) << none;
        QTest::newRow("a second counter 60 behind: at its first frame")
            << (run(100, 20) << n(60) << n(120)) << QList<int> {20};
        QTest::newRow("a second counter across the wrap, 100 behind")
            << (run(240, 30) << n(170)) << QList<int> {30};
        QTest::newRow("a second counter 5 behind, its number heard")
            << (run(100, 20) << n(114)) << QList<int> {20};
        QTest::newRow("the same number, other bytes") << (run(100, 20) << n(119)) << QList<int> {20};
        QTest::newRow("a lone stray: said once, the counter goes on")
            << ((run(100, 20) << n(30)) + run(120, 40)) << QList<int> {20};
        QTest::newRow("two counters interleaved: said once")
            << (run(100, 10) + interleaved(110, 40, 60)) << QList<int> {11};
        QTest::newRow("a swap, the first one gone: said once")
            << (run(100, 10) + run(20, 60)) << QList<int> {10};
        QTest::newRow("a second counter 10 ahead: said when the first reaches its numbers")
            << (run(100, 10) + interleaved(120, 110, 15)) << QList<int> {31};
        QTest::newRow("a long gap after a fast flow: the ring may have gone round")
            << ((run(0, 200) << wait(300) << n(200) << wait(1500) << n(140)) + run(141, 10)) << none;
    }
    void numbering()
    {
        QFETCH(Script, script);
        QFETCH(QList<int>, said);
        Vehicle vehicle;
        QCOMPARE(play(vehicle, script), said);
        QCOMPARE(vehicle.confirmed(), said.isEmpty());
    }

    // A lone stray is never taken for the counter: the frames after it are
    // in order, the vehicle heard alive.
    void strayKeepsTheCounter()
    {
        Vehicle vehicle;
        QList<bool> alive;
        QCOMPARE(play(vehicle, run(100, 20) << n(30) << n(120) << n(121), &alive), QList<int> {20});
        QCOMPARE(alive.mid(21), (QList<bool> {true, true}));
    }

    // Doubt at a second sender ends with the vehicle's answer as any doubt
    // does; the second counter going on is not said again.
    void answeredThenQuiet()
    {
        Vehicle vehicle;
        QCOMPARE(play(vehicle, run(100, 20) << n(60)), QList<int> {20});
        QVERIFY(!vehicle.confirmed());
        mavlink_autopilot_version_t v {};
        v.uid = 0x51a0001;
        QCOMPARE(vehicle.autopilotVersion(v), Vehicle::Heard::Confirmed);
        mavlink_message_t msg {};
        mavlink_param_value_t p {};
        p.param_index = 999;
        mavlink_msg_param_value_encode(1, 1, &msg, &p);
        msg.seq = 61;
        QCOMPARE(vehicle.frameHeard(msg), Vehicle::Heard::Same);
        QVERIFY(vehicle.confirmed());
    }

    // A vehicle that never said who it is has nothing to prove: a second
    // counter is no verdict (a new vehicle at every frame of two senders in
    // turn would never end).
    void unidentifiedIsNoLoop()
    {
        Vehicle vehicle;
        vehicle.begin();
        vehicle.heartbeat(MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 0);
        for (int i = 0; i < 40; ++i) {
            for (int seq : {100 + i, 30 + i}) {
                mavlink_message_t msg {};
                mavlink_param_value_t p {};
                p.param_index = uint16_t(seq);
                mavlink_msg_param_value_encode(1, 1, &msg, &p);
                msg.seq = uint8_t(seq);
                msg.checksum = uint16_t(seq * 31);
                QCOMPARE(vehicle.frameHeard(msg), Vehicle::Heard::Same);
            }
        }
        QVERIFY(vehicle.confirmed());
    }
};

QTEST_MAIN(TestVehicleSequence)
#include "tst_vehiclesequence.moc"
