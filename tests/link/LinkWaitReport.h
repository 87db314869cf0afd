#pragma once

// Where a connection stands, in one line, for a wait on the vehicle that ran
// out: the station's side (link open, heard, identifying, parameters held and
// awaited, the first-value watchdog, its own lateness, how the last link
// ended) and the simulated vehicle's (what it received, what it still has to
// send). A failure in CI is judged from its log alone.
//
// The line is made when the wait ran out, never before it starts: a message
// built at the call shows the state of the start, which says nothing of where
// the wait stopped. So every wait here takes a function that makes the
// report, called only on failure:
//
//     QString why;
//     QVERIFY2(waitreport::waitFor([&] { return done; }, 30000, "parameter download",
//                                  [&] { return waitreport::linkState(sim); }, &why),
//              qPrintable(why));

#include <QDebug>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

#include "LinkLifetime.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "SimVehicle.h"

namespace waitreport {

using Report = std::function<QString()>;

inline QString yesNo(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

// The station's side of the link.
inline QString station()
{
    const MySerialPort *link = MySerialPort::getInstance();
    const Vehicle &vehicle = link->vehicle();
    const ParamDownload &download = vehicle.paramDownload();
    QStringList parts;
    parts << QStringLiteral("station: link open %1").arg(yesNo(link->isSerialPortOpen()))
          << QStringLiteral("heard %1").arg(yesNo(link->vehicleHeard()))
          << QStringLiteral("identifying %1").arg(yesNo(link->vehicleIdentifying()))
          << QStringLiteral("epoch %1").arg(vehicle.epoch())
          << QStringLiteral("drone id \"%1\"").arg(link->droneIdProperty())
          << QStringLiteral("parameters held %1").arg(link->paramTableSize())
          << QStringLiteral("awaited %1").arg(download.awaitedCount())
          << QStringLiteral("download complete %1").arg(yesNo(download.complete()))
          << QStringLiteral("list asked %1").arg(yesNo(MavlinkAdapter::getInstance()->isParamRefreshRequested()))
          << QStringLiteral("requests held for a heartbeat %1").arg(yesNo(link->openingRequestsAwaitHeartbeat()))
          << QStringLiteral("first-value watchdog %1").arg(link->paramWatchdogRunning() ? QStringLiteral("running")
                                                                                        : QStringLiteral("stopped"))
          << QStringLiteral("link second %1 ms").arg(link->timeUnitMs())
          << QStringLiteral("station late %1 ms in all").arg(link->stationLateMs());
    const LinkLifetime *lifetime = LinkLifetime::getInstance();
    static const char *const kEnds[] = {"closed", "pulled", "vehicle silent"};
    parts << QStringLiteral("last end %1%2")
                 .arg(QLatin1String(kEnds[qBound(0, int(lifetime->endReason()), 2)]),
                      lifetime->endWords().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(lifetime->endWords()));
    if (!lifetime->doubtWords().isEmpty())
        parts << QStringLiteral("doubt: %1").arg(lifetime->doubtWords());
    return parts.join(QStringLiteral(", "));
}

// The simulated vehicle's side: what reached it, what it still has to send.
inline QString vehicle(const SimVehicle *sim)
{
    if (!sim)
        return QStringLiteral("vehicle: none");
    return QStringLiteral("vehicle: station connected %1, got list requests %2, reads %3, heartbeats %4, "
                          "commands %5, log requests %6/%7, frames %8; to send %9 bytes, %10")
        .arg(yesNo(sim->hasPeer()))
        .arg(sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).size())
        .arg(sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_READ).size())
        .arg(sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size())
        .arg(sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG).size())
        .arg(sim->receivedOf(MAVLINK_MSG_ID_LOG_REQUEST_LIST).size())
        .arg(sim->receivedOf(MAVLINK_MSG_ID_LOG_REQUEST_DATA).size())
        .arg(sim->received().size())
        .arg(sim->sendQueueBytes())
        .arg(sim->sendingDone() ? QStringLiteral("parameters all sent") : QStringLiteral("parameters still paced"));
}

inline QString linkState(const SimVehicle *sim)
{
    return station() + QStringLiteral("; ") + vehicle(sim);
}

// Waits up to `ms` for `condition`. When it runs out, *why says what was
// awaited, for how long, and `report` (made now, at the end of the wait).
inline bool waitFor(const std::function<bool()> &condition, int ms, const QString &what, const Report &report,
                    QString *why)
{
    QElapsedTimer clock;
    clock.start();
    if (QTest::qWaitFor(condition, ms))
        return true;
    if (why)
        *why = QStringLiteral("%1 not within %2 ms (waited %3 ms): %4")
                   .arg(what)
                   .arg(ms)
                   .arg(clock.elapsed())
                   .arg(report ? report() : QString());
    return false;
}

} // namespace waitreport

// QVERIFY of a wait whose message is made when it ran out.
#define SK_WAIT_VERIFY(condition, ms, what, report)                                                       \
    do {                                                                                                   \
        QString skWaitWhy;                                                                                 \
        if (!waitreport::waitFor([&] { return bool(condition); }, (ms), (what), (report), &skWaitWhy))    \
            QFAIL(qPrintable(skWaitWhy));                                                                  \
    } while (false)
