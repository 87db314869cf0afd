#pragma once

// Common pieces of the command-channel and vehicle-type suites: a simulated
// vehicle on TCP with the run's link mask and command offset, the station
// pointed at it, and a wait until both directions are drained.

#include <QSignalSpy>
#include <QTest>

#include "FileManager.h"
#include "LinkTestSupport.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "SimVehicle.h"
#include "../dispatch/DispatchTestSupport.h"

namespace channeltest {

using dispatchtest::kSlowUnitMs; // link timers out of the way
constexpr int kWait = 5000;

// Listening on 127.0.0.1; the link manager set to open a TCP link to it.
inline SimVehicle *makeVehicle(QObject *parent, const QList<SimVehicle::Param> &params)
{
    SimVehicle *sim = dispatchtest::listeningVehicle(parent, params);
    if (sim) {
        MavlinkAdapter::getInstance()->setChecksumDelayMs(50);
        // These suites compare the station's frames one by one; the identity
        // questions between them are the identity suites' to check.
        sim->setRecordsIdentityQuestions(false);
    }
    return sim;
}

// For suites that compare every frame and its number: the link asks the
// vehicle nothing of its own between the suite's frames (no identity
// question before an action, none at the steady pace), and every frame,
// identity requests the suite makes itself included, is recorded. Proving
// who the vehicle is stays the identity suites' to check.
inline void askNothingOfItsOwn(SimVehicle *sim)
{
    MySerialPort *link = MySerialPort::getInstance();
    link->setProvesBeforeActing(false);
    IdentityPace::Timings pace = link->identityPace().timings();
    pace.steadyMs = 3600 * 1000;
    link->identityPace().setTimings(pace);
    sim->setRecordsIdentityQuestions(true);
}

// Closes the link if it is open and waits until it is.
inline bool closeLink()
{
    MySerialPort *link = MySerialPort::getInstance();
    if (!link->isSerialPortOpen())
        return true;
    link->closeSerialPort(0);
    return QTest::qWaitFor([link] { return !link->isSerialPortOpen(); }, kWait);
}

// Opens the link and waits for its parameter download.
inline bool openAndDownload()
{
    MySerialPort *link = MySerialPort::getInstance();
    QSignalSpy done(link, &MySerialPort::paramDownloadSuccessfully);
    link->openSerialPort();
    QString why;
    if (waitreport::waitFor([&] { return !done.isEmpty(); }, kWait, QStringLiteral("parameter download"),
                            waitreport::station, &why))
        return true;
    // The case only learns that it failed: where the connect stopped is said here.
    qWarning().noquote() << why;
    return false;
}

// No checksum request or file transfer about to write; everything the
// station wrote before has reached the vehicle, and everything the vehicle
// sent before has been handled (a status text sent after it came back).
inline void settle(SimVehicle *sim)
{
    MySerialPort *link = MySerialPort::getInstance();
    // Nothing held at the writer for the vehicle's proof: it leaves (or
    // ends in words) before the frames below.
    QTRY_VERIFY_WITH_TIMEOUT(!link->actionProof().holding(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!MavlinkAdapter::getInstance()->isChecksumRequestPending(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(FileManager::instance()->operation(), int(FileManager::Idle), kWait);
    const int before = sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
    link->writeHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() > before, kWait);
    QSignalSpy text(link, &MySerialPort::mavlinkStatusText);
    sim->sendStatusText(QStringLiteral("sync"));
    QVERIFY(text.wait(kWait));
}

} // namespace channeltest
