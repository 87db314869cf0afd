// The cost of the vehicle's proof of who it is, against the simulated vehicle
// on a pty at 5,760 bytes/s each way (a 57,600-baud radio): Arm pressed to
// ARM_DISARM received by the vehicle, with the identity question and its
// answer in between (median and 95th percentile over the runs); and the
// identity questions the vehicle hears per minute on a quiet link and while
// a gimbal slider streams RC overrides every 100 ms (with the overrides sent
// and received).

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "CommLinkSettings.h"
#include "CommandSender.h"
#include "FramePacker.h"
#include "LinkConstants.h"
#include "MySerialPort.h"
#include "QtBenchMain.h"
#include "SerialPortLister.h"
#include "SimVehicle.h"

namespace {
constexpr int kRadioBytesPerSecond = 5760;
// Heartbeats once a second, as an autopilot beats.
constexpr int kUnitMs = 1000;

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The vehicle on a pty at the radio's rate, its list read and its uid known.
SimVehicle *vehicleOnPty()
{
    static SimVehicle *sim = nullptr;
    if (sim)
        return sim;
    sim = new SimVehicle();
    sim->setParameters({{QStringLiteral("X"), 1, MAV_PARAM_TYPE_REAL32}});
    sim->openPty();
    sim->setBandwidth(kRadioBytesPerSecond);
    sim->setReceiveBandwidth(kRadioBytesPerSecond);
    const QString path = sim->ptyPath();
    SerialPortLister::setProvider([path] { return QList<SerialPortEntry> {{path, QStringLiteral("pty"), 0}}; });
    MySerialPort *link = MySerialPort::getInstance();
    link->setTimeUnitMs(kUnitMs);
    CommLinkSettings::getInstance()->connectSerialPort(path, 57600, 8, 0, 0);
    link->setInterFace(MySerialPort::SerialKind);
    sim->startHeartbeats(kUnitMs);
    QEventLoop loop;
    QObject::connect(link, &MySerialPort::paramDownloadSuccessfully, &loop, &QEventLoop::quit);
    link->openSerialPort();
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    for (int i = 0; i < 200 && link->vehicle().uid() == 0; ++i)
        spin(50);
    return sim;
}

bool isArm(const mavlink_message_t &msg)
{
    return msg.msgid == MAVLINK_MSG_ID_COMMAND_LONG
           && mavlink_msg_command_long_get_command(&msg) == LinkConstants::wireCommand(MAV_CMD_COMPONENT_ARM_DISARM);
}

bool isVersionQuestion(const mavlink_message_t &msg)
{
    return msg.msgid == MAVLINK_MSG_ID_COMMAND_LONG
           && mavlink_msg_command_long_get_command(&msg) == LinkConstants::wireCommand(MAV_CMD_REQUEST_MESSAGE)
           && int(mavlink_msg_command_long_get_param1(&msg)) == MAVLINK_MSG_ID_AUTOPILOT_VERSION;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[at];
}

// Arm (and Disarm, alternately, so that the vehicle's state stays as it was)
// pressed to its frame received by the vehicle.
void BM_ArmToWire(benchmark::State &state)
{
    SimVehicle *sim = vehicleOnPty();
    if (MySerialPort::getInstance()->vehicle().uid() == 0) {
        state.SkipWithError("vehicle not connected");
        return;
    }
    std::vector<double> ms;
    float arm = 1;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer clock;
        bool reached = false;
        const auto c = QObject::connect(sim, &SimVehicle::messageReceived, &loop, [&](mavlink_message_t msg) {
            if (isArm(msg) && !reached) {
                reached = true;
                ms.push_back(clock.nsecsElapsed() / 1e6);
                loop.quit();
            }
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        CommandSender::Command cmd;
        cmd.command = MAV_CMD_COMPONENT_ARM_DISARM;
        cmd.params = {arm, 0, 0, 0, 0, 0, 0};
        clock.start();
        CommandSender::instance()->send(cmd);
        loop.exec();
        QObject::disconnect(c);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!reached) {
            state.SkipWithError("ARM_DISARM never reached the vehicle");
            return;
        }
        arm = 1 - arm;
        // Its answer and the heartbeats between presses, as an operator's pause.
        spin(300);
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p95_ms"] = percentile(ms, 0.95);
}
BENCHMARK(BM_ArmToWire)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// Identity questions the vehicle hears in `seconds`, with a gimbal slider
// streaming an RC override every 100 ms when `stream`.
void questionsPerMinute(benchmark::State &state, bool stream)
{
    SimVehicle *sim = vehicleOnPty();
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        int questions = 0;
        int overridesSent = 0;
        int overridesReceived = 0;
        const auto c = QObject::connect(sim, &SimVehicle::messageReceived, [&](mavlink_message_t msg) {
            questions += isVersionQuestion(msg);
            overridesReceived += msg.msgid == MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE;
        });
        QTimer drag;
        uint16_t pwm = 1500;
        QObject::connect(&drag, &QTimer::timeout, [&] {
            mavlink_rc_channels_override_t o {};
            o.target_system = 1;
            o.target_component = 1;
            o.chan9_raw = pwm = uint16_t(pwm >= 1900 ? 1100 : pwm + 5);
            ++overridesSent;
            MySerialPort::getInstance()->sendMaskedBytes(SK_PACK(
                MySerialPort::getMavlinkSystemIDValue(), MySerialPort::getMavlinkComponentID(), RC_CHANNELS_OVERRIDE, o));
        });
        if (stream)
            drag.start(100);
        QElapsedTimer clock;
        clock.start();
        spin(seconds * 1000);
        drag.stop();
        spin(500); // the last overrides on the wire
        QObject::disconnect(c);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["questions_per_min"] = questions * 60.0 / seconds;
        state.counters["questions_per_s"] = double(questions) / seconds;
        if (stream) {
            state.counters["overrides_sent"] = overridesSent;
            state.counters["overrides_received"] = overridesReceived;
        }
    }
}

void BM_QuestionsQuietLink(benchmark::State &state)
{
    questionsPerMinute(state, false);
}
BENCHMARK(BM_QuestionsQuietLink)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_QuestionsDuringGimbalStream(benchmark::State &state)
{
    questionsPerMinute(state, true);
}
BENCHMARK(BM_QuestionsDuringGimbalStream)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return runStationBenchmarks(argc, argv);
}
