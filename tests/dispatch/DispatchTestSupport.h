#pragma once

// The suites' and page benches' common start: a simulated vehicle on TCP,
// with the link mask and command offset of the run, and the station
// connected to it with its first parameter download done.

#include <QElapsedTimer>
#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <QVariantList>

#include <functional>

#include "../link/LinkWaitReport.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "SimVehicle.h"

namespace dispatchtest {

constexpr int kSlowUnitMs = 100000; // link timers out of the way

// A vehicle listening on 127.0.0.1 with the run's mask and offset, and the
// link manager set to open a TCP link to it (not opened yet).
inline SimVehicle *listeningVehicle(QObject *parent, const QList<SimVehicle::Param> &params)
{
    auto *sim = new SimVehicle(parent);
    sim->setMask(uint8_t(linktest::wantedMask()));
    sim->setCommandOffset(uint16_t(linktest::wantedOffset()));
    sim->setParameters(params);
    // The suites on this vehicle count what the station writes for their own
    // work; the steady-pace question of who the vehicle is comes whenever its
    // timer says (the identity suites record it themselves).
    sim->setRecordsIdentityQuestions(false);
    if (!sim->listenTcp())
        return nullptr;
    MySerialPort *link = MySerialPort::getInstance();
    link->setTimeUnitMs(kSlowUnitMs);
    link->setInterFace(MySerialPort::TcpKind);
    link->setHostAddr(QStringLiteral("127.0.0.1"));
    link->setHostPort(sim->tcpPort());
    return sim;
}

// What a vehicle must do before the link opens (handlers, a banner).
using PrepareVehicle = std::function<void(SimVehicle *)>;

// The vehicle (owned by parent), or nullptr (and no vehicle) when the
// download did not finish within waitMs.
inline SimVehicle *connectToVehicle(QObject *parent, const QList<SimVehicle::Param> &params,
                                    int waitMs, const PrepareVehicle &prepare = {})
{
    SimVehicle *sim = listeningVehicle(parent, params);
    if (!sim)
        return nullptr;
    if (prepare)
        prepare(sim);
    MySerialPort *link = MySerialPort::getInstance();
    QSignalSpy done(link, &MySerialPort::paramDownloadSuccessfully);
    link->openSerialPort();
    QString why;
    if (waitreport::waitFor([&] { return !done.isEmpty(); }, waitMs, QStringLiteral("parameter download"),
                            [sim] { return waitreport::linkState(sim); }, &why))
        return sim;
    // The case only learns that it failed: where the connect stopped is said here.
    qWarning().noquote() << why;
    link->closeSerialPort(0);
    delete sim;
    return nullptr;
}

// A vehicle of a kind as the benches name it ("copter", "rover", "plane",
// "sub": ArduPilot with that kind's heartbeat type; "px4": a PX4
// quadrotor): the prepare step of connectToVehicle, run before `more`.
// False, with nothing set, for another word.
inline bool prepareKind(const QString &kind, PrepareVehicle *prepare, const PrepareVehicle &more = {})
{
    static const QHash<QString, uint8_t> types {{QStringLiteral("copter"), MAV_TYPE_QUADROTOR},
                                                {QStringLiteral("rover"), MAV_TYPE_GROUND_ROVER},
                                                {QStringLiteral("plane"), MAV_TYPE_FIXED_WING},
                                                {QStringLiteral("sub"), MAV_TYPE_SUBMARINE},
                                                {QStringLiteral("px4"), MAV_TYPE_QUADROTOR}};
    if (!types.contains(kind))
        return false;
    const bool px4 = kind == QLatin1String("px4");
    const uint8_t type = types.value(kind);
    *prepare = [px4, type, more](SimVehicle *sim) {
        sim->setVehicleType(type);
        sim->setPx4(px4);
        if (more)
            more(sim);
    };
    return true;
}

// Whatever the station wrote before this call has reached the vehicle once a
// heartbeat written now has (one writer, one stream); false after waitMs.
// A page's action is refused while the vehicle on the link is in doubt; a
// bench that acts right after connecting lets the vehicle say who it is
// first (at once on a quiet machine, later under load). A vehicle that
// never says it is left to its suite.
inline void letVehicleSayWhoItIs(int waitMs)
{
    QString why;
    if (!waitreport::waitFor([] { return MySerialPort::getInstance()->vehicle().confirmed(); }, waitMs,
                             QStringLiteral("the vehicle's word on who it is"), waitreport::station, &why))
        qWarning().noquote() << why;
}

inline bool drain(SimVehicle *sim, int waitMs)
{
    if (!sim)
        return false;
    QElapsedTimer t;
    t.start();
    // A heartbeat is never held for the vehicle's word on who it is: what
    // waits for that word goes out first, then the heartbeat marks the end.
    MySerialPort *link = MySerialPort::getInstance();
    while (link->actionProof().holding()) {
        if (t.elapsed() > waitMs)
            return false;
        QTest::qWait(5);
    }
    const int before = sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
    link->writeHeartbeat();
    while (sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() <= before) {
        if (t.elapsed() > waitMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// One RC_CHANNELS with channels 1 to 8 (the rest 0), as the vehicle's
// receiver reports them; true once the station has handled it.
inline bool sendRcChannels(SimVehicle *sim, const QVariantList &pwm, int waitMs)
{
    if (!sim)
        return false;
    mavlink_rc_channels_t rc {};
    uint16_t *ch[8] = {&rc.chan1_raw, &rc.chan2_raw, &rc.chan3_raw, &rc.chan4_raw,
                       &rc.chan5_raw, &rc.chan6_raw, &rc.chan7_raw, &rc.chan8_raw};
    for (int i = 0; i < 8 && i < pwm.size(); ++i)
        *ch[i] = static_cast<uint16_t>(pwm.at(i).toInt());
    rc.chancount = 8;
    QSignalSpy handled(MySerialPort::getInstance(), &MySerialPort::rcPWMChannelSignal);
    SIM_SEND(*sim, RC_CHANNELS, rc);
    return handled.wait(waitMs);
}

// Another station's write, as the station hears it: the vehicle changes a
// value it has and reports it; true once the link took the report.
inline bool reportVehicleValue(SimVehicle *sim, const QString &name, double value, int waitMs)
{
    if (!sim || !sim->hasParameter(name))
        return false;
    sim->putParameter(name, float(value), MAV_PARAM_TYPE_REAL32);
    QSignalSpy reported(MySerialPort::getInstance(), &MySerialPort::paramUpdated);
    sim->reportParameter(name);
    return QTest::qWaitFor([&] {
        for (const QList<QVariant> &args : qAsConst(reported))
            if (args.at(0).toString() == name)
                return true;
        return false;
    }, waitMs);
}

} // namespace dispatchtest
