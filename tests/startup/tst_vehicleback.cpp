// The vehicle heard after a gap is named: the same one is said back (what it
// did in the gap said and recorded once), another one is said as another,
// naming both; a reboot that closed the link is waited for by the station's
// own reconnect, within its bound. Against the simulated vehicle and its
// maker's commander over TCP, UDP and a pty, with the link's "second" shortened.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CommLinkSettings.h"
#include "CommandSender.h"
#include "HandleMavlinkResponse.h"
#include "LinkLifetime.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "OutcomeLine.h"
#include "SensorsComponentController.h"
#include "SerialPortLister.h"
#include "SimCommander.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "StoredNotifications.h"
#include "VehicleTypeManager.h"
#include "WriteEffects.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 20000;
// The link's second: the telemetry timeout (10 of them) is one real second.
constexpr int kUnitMs = 100;
constexpr int kTelemetryUnits = 10;
const QByteArray kFirstDrone = "SIM0001";
const QByteArray kOtherDrone = "SIM0002";

using simlink::Pty;
using simlink::Tcp;
using simlink::Udp;
// What answers after the gap.
enum After { SameBack, OtherVehicle, NeverBack };

QString words(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
}

QString drone(const QByteArray &id)
{
    return words("vehicleOfDroneId").arg(QString::fromLatin1(id));
}

QList<SimVehicle::Param> copterParams()
{
    return {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
            {QStringLiteral("FRAME_TYPE"), 1, MAV_PARAM_TYPE_INT8},
            {QStringLiteral("ANGLE_MAX"), 3000, MAV_PARAM_TYPE_INT16}};
}

// What the outcome line holds now, for a wait that ran out.
QString outcomeTexts()
{
    QStringList texts;
    for (const QVariant &e : CommandSender::instance()->earlierEnds() + CommandSender::instance()->shownEnds())
        texts << e.toMap().value(QStringLiteral("text")).toString();
    return texts.join(QStringLiteral(" | "));
}
} // namespace

class TestVehicleBack : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;
    std::unique_ptr<SimCommander> m_commander;
    QTimer m_systemTime;

    MySerialPort *link() { return MySerialPort::getInstance(); }

    bool open(int transport)
    {
        m_sim = simlink::linkedVehicle(copterParams());
        m_sim->setBanner({QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")});
        m_commander = std::make_unique<SimCommander>(m_sim.get());
        m_commander->setDroneId(kFirstDrone);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        if (!simlink::openOver(*m_sim, transport, kUnitMs))
            return false;
        m_systemTime.start(kUnitMs);
        const bool ok = QTest::qWaitFor(
            [&] {
                return !downloaded.isEmpty() && link()->vehicle().uid() != 0
                       && link()->vehicle().answeredDroneId() == QString::fromLatin1(kFirstDrone)
                       && link()->vehicle().bootTimeHeard();
            },
            kWait);
        if (!ok)
            qWarning() << "not opened: downloaded" << downloaded.count() << "uid" << link()->vehicle().uid()
                       << "drone id" << link()->vehicle().answeredDroneId() << "clock"
                       << link()->vehicle().bootTimeHeard();
        return ok;
    }

    // The vehicle says nothing at all, unasked or asked.
    void silence()
    {
        m_systemTime.stop();
        m_sim->stopHeartbeats();
        m_commander->setSilent(0, true);
        m_sim->setDeaf(true);
    }
    void speakAgain()
    {
        m_sim->setDeaf(false);
        m_commander->setSilent(0, false);
        m_sim->startHeartbeats(kUnitMs);
        m_systemTime.start(kUnitMs);
    }
    // Another machine where the first one was: its own uid, drone id, frame
    // and clock.
    void becomeAnother()
    {
        m_sim->setUid(m_sim->uid() + 0x1111);
        m_commander->setDroneId(kOtherDrone);
        m_sim->setVehicleType(MAV_TYPE_HEXAROTOR);
        m_sim->setBootTimeMs(5000);
    }

    static void transports()
    {
        QTest::addColumn<int>("transport");
        QTest::newRow("tcp") << int(Tcp);
        QTest::newRow("udp") << int(Udp);
        QTest::newRow("pty") << int(Pty);
    }

    // Asks the vehicle to reboot as the Sensors page does, with the
    // operator's yes to the restart; its answer is the caller's to wait for.
    void askReboot()
    {
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        SensorsComponentController page;
        page.rebootVehicle(50 * kUnitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        HandleMavlinkResponse::getInstance();
        link()->setTimeUnitMs(kUnitMs);
        connect(&m_systemTime, &QTimer::timeout, this, [this] {
            if (m_sim)
                m_sim->sendSystemTime();
        });
    }

    void init()
    {
        Vehicle::Timings t;
        t.rebootStartMs = 10 * kUnitMs;
        simlink::setQuickDoubt(kUnitMs, t);
        link()->setTelemTimeOut(kTelemetryUnits);
    }

    void cleanup()
    {
        m_systemTime.stop();
        m_commander.reset();
        simlink::endCase(m_sim);
        SerialPortLister::setProvider(nullptr);
        link()->rebootReconnect().setTimings(RebootReconnect::Timings());
    }

    // The vehicle falls silent past the telemetry wait (with the Arm
    // question open) and the same one, or another, answers again: the same
    // is said back, another is said as another naming both drone ids.
    void heardAfterSilence_data()
    {
        QTest::addColumn<int>("transport");
        QTest::addColumn<int>("after");
        const char *transportNames[] = {"tcp", "udp", "pty"};
        for (int transport : {Tcp, Udp, Pty}) {
            QTest::addRow("%s, same back", transportNames[transport]) << transport << int(SameBack);
            QTest::addRow("%s, another", transportNames[transport]) << transport << int(OtherVehicle);
        }
    }
    void heardAfterSilence()
    {
        QFETCH(int, transport);
        QFETCH(int, after);
        QVERIFY(open(transport));
        LinkLifetimeAttached box(nullptr);
        box.join();
        box.ask();
        QSignalSpy lost(link(), &MySerialPort::commLostFromTransmitter);
        silence();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);
        QVERIFY(!box.held());
        if (after == OtherVehicle)
            becomeAnother();
        const int anotherRows = storedEvents(QStringLiteral("Flight"))
                                    .count(words("vehicleOtherAfterSilence").arg(drone(kOtherDrone), drone(kFirstDrone)));
        speakAgain();
        const QString expected = after == SameBack
                                     ? words("vehicleBackSame").arg(drone(kFirstDrone))
                                     : words("vehicleOtherAfterSilence").arg(drone(kOtherDrone), drone(kFirstDrone));
        QVERIFY2(QTest::qWaitFor([&] { return onOutcomeLine(expected); }, kWait),
                 qPrintable(QStringLiteral("the outcome line holds: ") + outcomeTexts()));
        if (after == OtherVehicle) {
            QVERIFY(!onOutcomeLine(words("vehicleBackSame").arg(drone(kFirstDrone))));
            QTRY_COMPARE_WITH_TIMEOUT(storedEvents(QStringLiteral("Flight")).count(expected), anotherRows + 1, kWait);
        } else {
            QVERIFY(!onOutcomeLine(words("vehicleOtherAfterSilence").arg(drone(kOtherDrone), drone(kFirstDrone))));
        }
    }

    // The vehicle arms (or disarms) while it is silent past the telemetry
    // wait: back, it is said back and its change is said and recorded once,
    // as the vehicle model's own row.
    void stateChangedInSilence_data()
    {
        QTest::addColumn<int>("transport");
        QTest::addColumn<bool>("arms");
        const char *transportNames[] = {"tcp", "udp", "pty"};
        for (int transport : {Tcp, Udp, Pty}) {
            QTest::addRow("%s, arms", transportNames[transport]) << transport << true;
            QTest::addRow("%s, disarms", transportNames[transport]) << transport << false;
        }
    }
    void stateChangedInSilence()
    {
        QFETCH(int, transport);
        QFETCH(bool, arms);
        QVERIFY(open(transport));
        QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
        const uint8_t base = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;
        if (!arms) {
            // Armed before the silence, and seen so.
            m_sim->setBaseMode(base | MAV_MODE_FLAG_SAFETY_ARMED);
            QTRY_COMPARE_WITH_TIMEOUT(link()->vehicle().armed(), 1, kWait);
        }
        const QString row = words(arms ? "armClicked" : "disarmClicked");
        auto rows = [row] { return storedEvents(QStringLiteral("Flight")).count(row); };
        const int before = rows();
        QSignalSpy lost(link(), &MySerialPort::commLostFromTransmitter);
        silence();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);
        m_sim->setBaseMode(arms ? uint8_t(base | MAV_MODE_FLAG_SAFETY_ARMED) : base);
        speakAgain();
        QVERIFY2(QTest::qWaitFor([&] { return onOutcomeLine(words("vehicleBackSame").arg(drone(kFirstDrone))); },
                                 kWait),
                 qPrintable(QStringLiteral("the outcome line holds: ") + outcomeTexts()));
        QVERIFY2(onOutcomeLine(row), qPrintable(QStringLiteral("the outcome line holds: ") + outcomeTexts()));
        QTRY_COMPARE_WITH_TIMEOUT(rows(), before + 1, kWait);
        // Once: the vehicle's heartbeats after it (two link seconds of them)
        // change nothing.
        heartbeats.clear();
        QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 20, kWait);
        QCOMPARE(rows(), before + 1);
    }

    // A reboot asked of H that never comes back, and C answers on the link
    // that stayed open: said as another, naming both.
    void otherAfterRebootNeverBack_data() { transports(); }
    void otherAfterRebootNeverBack()
    {
        QFETCH(int, transport);
        QVERIFY(open(transport));
        SimVehicle::Reboot reboot;
        reboot.performs = true;
        reboot.silenceMs = 3 * kTelemetryUnits * kUnitMs;
        m_sim->setReboot(reboot);
        QSignalSpy lost(link(), &MySerialPort::commLostFromTransmitter);
        askReboot();
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().rebootExpected(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);
        QCOMPARE(link()->linkEndKey(), QStringLiteral("rebootNotBackSilent"));
        // What comes back is another machine.
        m_commander->setDroneId(kOtherDrone);
        m_sim->setUid(m_sim->uid() + 0x2222);
        const QString expected = words("vehicleOtherAfterReboot").arg(drone(kOtherDrone), drone(kFirstDrone));
        QVERIFY2(QTest::qWaitFor([&] { return onOutcomeLine(expected); }, kWait),
                 qPrintable(QStringLiteral("the outcome line holds: ") + outcomeTexts()));
        QVERIFY(!onOutcomeLine(words("vehicleBackFromReboot").arg(drone(kFirstDrone))));
    }

    // A TCP vehicle that closes its socket when it reboots and listens again
    // later: the station says it waits, with its bound and no box, connects
    // again by itself and names what answers; one that never listens again
    // is said not back at the bound, with its loss row.
    void rebootClosesLink_data()
    {
        QTest::addColumn<int>("after");
        QTest::newRow("back") << int(SameBack);
        QTest::newRow("another") << int(OtherVehicle);
        QTest::newRow("never back") << int(NeverBack);
    }
    void rebootClosesLink()
    {
        QFETCH(int, after);
        RebootReconnect::Timings timings;
        timings.retryMs = 2 * kUnitMs;
        timings.boundMs = after == NeverBack ? 30 * kUnitMs : kWait;
        link()->rebootReconnect().setTimings(timings);
        QVERIFY(open(Tcp));
        SimVehicle::Reboot reboot;
        reboot.performs = true;
        reboot.closesLink = true;
        reboot.silenceMs = after == NeverBack ? 3600 * 1000 : 15 * kUnitMs;
        m_sim->setReboot(reboot);
        QSignalSpy rebootSaid(link(), &MySerialPort::manualRebootSignal);
        QSignalSpy cannotConnect(link(), &MySerialPort::showMessageBoxUnableToConnectSeralPort);
        QSignalSpy lostBox(link(), &MySerialPort::showMessageBoxSerialPortDisconnected);
        const QString lossRow = words("rebootNotBackClosed");
        const int lossRows = storedEvents(QStringLiteral("Flight")).count(lossRow);
        askReboot();
        QTRY_COMPARE_WITH_TIMEOUT(rebootSaid.count(), 1, kWait);
        const QString wait = words("rebootReconnecting")
                                 .arg(words("commLinkNotEstPleaseWait"))
                                 .arg((timings.boundMs + 999) / 1000);
        QVERIFY2(onOutcomeLine(wait), qPrintable(QStringLiteral("the outcome line holds: ") + outcomeTexts()));
        if (after == OtherVehicle)
            becomeAnother();

        QString expected;
        switch (after) {
        case SameBack:
            expected = words("vehicleBackFromReboot").arg(drone(kFirstDrone));
            break;
        case OtherVehicle:
            expected = words("vehicleOtherAfterReboot").arg(drone(kOtherDrone), drone(kFirstDrone));
            break;
        case NeverBack:
            expected = lossRow;
            break;
        }
        QVERIFY2(QTest::qWaitFor([&] { return onOutcomeLine(expected); }, kWait),
                 qPrintable(QStringLiteral("the outcome line holds: ") + outcomeTexts()));
        // The wait's words stood only while it waited; no box came meanwhile.
        QVERIFY(!onOutcomeLine(wait));
        QCOMPARE(cannotConnect.count(), 0);
        QCOMPARE(lostBox.count(), 0);
        QVERIFY(!link()->rebootReconnect().active());
        if (after == NeverBack) {
            QTRY_COMPARE_WITH_TIMEOUT(storedEvents(QStringLiteral("Flight")).count(lossRow), lossRows + 1, kWait);
            QCOMPARE(link()->linkEndKey(), QStringLiteral("rebootNotBackClosed"));
            QVERIFY(!link()->isSerialPortOpen());
        } else {
            QVERIFY(link()->isSerialPortOpen());
            QVERIFY(link()->vehicleHeard());
            QCOMPARE(m_sim->reboots(), 1);
        }
    }
};

QTEST_MAIN(TestVehicleBack)
#include "tst_vehicleback.moc"
