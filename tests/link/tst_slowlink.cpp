// A vehicle heard is alive, and UDP frames go to the proven vehicle only:
// a parameter list in one burst over a 57,600-baud radio's rate (its
// heartbeats held behind it for many of their intervals) and a list paced as
// an autopilot paces it, against the simulated vehicle over a pty, TCP and
// UDP; two simulated vehicles sharing system id 1 over UDP, one losing its
// downlink; the vehicle's own frames overtaken, lost, wrapping past 255 or
// numbered by its gimbal's counter are no second sender.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

#include "CommLinkSettings.h"
#include "CommandSender.h"
#include "LinkLifetime.h"
#include "LinkTestSupport.h"
#include "SimLink.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "SerialPortLister.h"
#include "SimVehicle.h"
#include "Vehicle.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 30000;
// A 57,600-baud radio carries about 5,760 bytes a second.
constexpr int kRadioBytesPerSecond = 5760;

using namespace linktest;
} // namespace

class TestSlowLink : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;
    std::unique_ptr<SimVehicle> m_second;
    QTimer m_telemetry;
    quint16 m_stationPort = 0;

    MySerialPort *link() { return MySerialPort::getInstance(); }
    QString words(const char *key) { return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key)); }

    std::unique_ptr<SimVehicle> makeSim(uint64_t uid)
    {
        auto sim = std::make_unique<SimVehicle>();
        sim->setMask(LinkConstants::linkByteMask());
        sim->setCommandOffset(LinkConstants::commandOffset());
        sim->setUid(uid);
        return sim;
    }

    bool open(Kind kind, SimVehicle &sim, int beatMs) { return openTo(kind, sim, m_stationPort, beatMs); }

    // Link timings of `unitMs` link seconds, the vehicle's doubt scaled
    // with them: a heartbeat missing for one and a half is a gap, a boot
    // time ten behind its clock another clock, the telemetry lost after ten.
    void setUnit(int unitMs)
    {
        link()->setTimeUnitMs(unitMs);
        Vehicle::Timings t;
        t.heartbeatGapMs = unitMs * 3 / 2;
        t.bootTimeSlackMs = 10 * unitMs;
        t.identityBoundMs = 20 * unitMs;
        t.seriesQuietMs = 10 * unitMs;
        t.answerWindowMs = 5 * unitMs;
        link()->vehicle().setTimings(t);
        link()->setTelemTimeOut(10);
    }

    // The vehicle's whole list read over the slow link in one connection:
    // no doubt, no end of the vehicle, no second request for the list.
    void readsOnce(Kind kind, int values, int unitMs, bool burst)
    {
        setUnit(unitMs);
        m_sim = makeSim(0x51a0001);
        m_sim->setParameters(manyParams(values));
        m_sim->setBandwidth(kRadioBytesPerSecond);
        m_sim->setParamBurst(burst);
        m_telemetry.setInterval(unitMs / 2);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        QSignalSpy closed(link(), &MySerialPort::vehicleLinkClosed);
        QSignalSpy doubted(&link()->vehicle(), &Vehicle::confirmedChanged);
        int beatsDuringList = 0;
        const QMetaObject::Connection counting
            = connect(link(), &MySerialPort::heartbeatSignal, this, [&] {
                  const int heard = link()->paramTableSize();
                  beatsDuringList += heard > 0 && heard < values;
              });
        QStringList said;
        const QMetaObject::Connection saying
            = connect(CommandSender::instance(), &CommandSender::lastTextChanged, this,
                      [&] { said.append(CommandSender::instance()->lastText()); });
        QElapsedTimer wire;
        wire.start();
        QVERIFY(open(kind, *m_sim, unitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait + 4 * values * 37 * 1000 / kRadioBytesPerSecond);
        disconnect(counting);
        disconnect(saying);
        QCOMPARE(link()->paramTableSize(), values);
        // What the station said and did tells a second request's cause.
        const QString story = QStringLiteral("vehicle ended %1 times, doubted %2 times, said: %3")
                                  .arg(closed.count())
                                  .arg(doubted.count())
                                  .arg(said.join(QStringLiteral(" | ")));
        QVERIFY2(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).size() == 1, qPrintable(story));
        QCOMPARE(closed.count(), 0);
        QVERIFY2(doubted.isEmpty(), qPrintable(CommandSender::instance()->lastText()));
        QVERIFY(link()->vehicle().confirmed());
        QVERIFY(link()->isSerialPortOpen());
        const QString last = CommandSender::instance()->lastText();
        QVERIFY2(last != words("vehicleRestarted") && last != words("vehicleUnidentified"), qPrintable(last));
        // The list took many heartbeat intervals of wire time.
        QVERIFY2(wire.elapsed() > 10 * unitMs, qPrintable(QString::number(wire.elapsed())));
        // Paced as an autopilot paces it, its heartbeats go on between the
        // values; in one burst they wait behind it.
        if (!burst)
            QVERIFY2(beatsDuringList >= 3, qPrintable(QString::number(beatsDuringList)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_stationPort = freeUdpPort();
        QVERIFY(m_stationPort != 0);
        connect(&m_telemetry, &QTimer::timeout, this, [this] {
            for (SimVehicle *sim : {m_sim.get(), m_second.get()}) {
                if (sim && sim->hasPeer()) {
                    sim->sendSystemTime();
                    sim->sendAttitude();
                }
            }
        });
        m_telemetry.start(50);
    }

    void cleanup()
    {
        link()->closeSerialPort(0);
        m_sim.reset();
        m_second.reset();
        link()->identityPace().setTimings(IdentityPace::Timings());
    }

    // The list's wire time is 26 link seconds (400 values at 5,760 bytes a
    // second, a link second of 100 ms): far past the heartbeat gap, the
    // telemetry timeout and the boot-time slack.
    void backlogIsNoSilence_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("burst");
        QTest::newRow("pty, one burst") << Pty << true;
        QTest::newRow("pty, paced") << Pty << false;
        QTest::newRow("TCP, one burst") << Tcp << true;
        QTest::newRow("TCP, paced") << Tcp << false;
        QTest::newRow("UDP, one burst") << Udp << true;
        QTest::newRow("UDP, paced") << Udp << false;
    }
    void backlogIsNoSilence()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, burst);
        readsOnce(kind, 400, 100, burst);
    }

    // The list of a real vehicle, 1,484 values, in one burst over a 57,600
    // pty with the station's own timings (about ten seconds of wire time).
    void stockRadioBurst()
    {
        readsOnce(Pty, 1484, 1000, true);
    }

    // A silence of the vehicle itself is still doubt: nothing of it heard
    // for two heartbeat intervals.
    void silenceIsDoubt()
    {
        setUnit(100);
        m_sim = makeSim(0x51a0002);
        m_sim->setParameters(manyParams(3));
        m_telemetry.setInterval(50);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        QVERIFY(open(Tcp, *m_sim, 100));
        QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().bootTimeHeard(), kWait);
        QSignalSpy doubted(&link()->vehicle(), &Vehicle::confirmedChanged);
        m_telemetry.stop();
        m_sim->stopHeartbeats();
        QTest::qWait(500); // the vehicle's silence itself, not a wait for the station
        m_sim->startHeartbeats(100);
        m_telemetry.start(50);
        QTRY_VERIFY_WITH_TIMEOUT(!doubted.isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().confirmed(), kWait);
    }

    // The vehicle's own numbering on a normal link: frames overtaken by the
    // next three, 100 lost in a row, its counter wrapping from 255 to 0
    // twice, its gimbal's frames on the gimbal's own counter between its
    // own. No doubt, no end of the vehicle, no stream stopped.
    void ownNumberingIsNoDoubt_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("fault");
        const QList<QPair<const char *, Kind>> kinds {{"pty", Pty}, {"TCP", Tcp}, {"UDP", Udp}};
        for (const auto &k : kinds)
            for (const char *fault : {"overtaken", "lost", "wrap", "gimbal"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(k.first), QLatin1String(fault))))
                    << k.second << QString::fromLatin1(fault);
    }
    void ownNumberingIsNoDoubt()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, fault);
        setUnit(100);
        m_telemetry.setInterval(50);
        m_sim = makeSim(0x51a0005);
        m_sim->setParameters(manyParams(3));
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        QVERIFY(open(kind, *m_sim, 100));
        QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(link()->vehicle().uid(), m_sim->uid(), kWait);
        QSignalSpy doubted(&link()->vehicle(), &Vehicle::confirmedChanged);
        QSignalSpy closed(link(), &MySerialPort::vehicleLinkClosed);
        for (int round = 0; round < 20; ++round) {
            if (fault == QLatin1String("overtaken")) {
                m_sim->holdBackNext(3);
                for (int i = 0; i < 6; ++i)
                    m_sim->sendAttitude();
            } else if (fault == QLatin1String("lost")) {
                if (round % 5 == 0)
                    m_sim->loseNext(100);
                for (int i = 0; i < 30; ++i)
                    m_sim->sendAttitude();
            } else if (fault == QLatin1String("wrap")) {
                for (int i = 0; i < 26; ++i)
                    m_sim->sendAttitude();
            } else {
                for (int i = 0; i < 13; ++i) {
                    m_sim->sendHeartbeatOf(MAV_COMP_ID_GIMBAL, 0);
                    m_sim->sendAttitude();
                }
            }
            QTest::qWait(20);
        }
        // Ten of its heartbeats after the last of them.
        QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
        QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 10, kWait);
        QVERIFY2(doubted.isEmpty(), qPrintable(CommandSender::instance()->lastText()));
        QCOMPARE(closed.count(), 0);
        QVERIFY(link()->vehicle().confirmed());
        QVERIFY(link()->streamWords().isEmpty());
    }

    // Two vehicles share system id 1 over UDP, each from its own port; the
    // second loses its downlink (it still hears the station). The sharing's
    // end is said once and its line withdrawn; from then on an Arm and
    // every other frame go to the proven vehicle only, and the one judged
    // gone gets nothing, questions included.
    void udpSendsToTheProvenVehicleOnly()
    {
        setUnit(100);
        IdentityPace::Timings pace;
        pace.minIntervalMs = 20;
        pace.doubtRetryMs = 100;
        pace.unknownFirstMs = 100;
        pace.steadyMs = 400;
        link()->identityPace().setTimings(pace);
        m_telemetry.setInterval(50);
        m_sim = makeSim(0x51a0003);
        m_sim->setParameters(manyParams(3));
        m_sim->setRecordsIdentityQuestions(false);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        QVERIFY(open(Udp, *m_sim, 100));
        QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(link()->vehicle().uid(), m_sim->uid(), kWait);

        const QString shared = words("vehiclesShareSystemId").arg(1);
        const QString sharingEnded = words("vehiclesShareSystemIdEnded").arg(1);
        int saidShared = 0;
        int saidEnded = 0;
        const QMetaObject::Connection counting
            = connect(CommandSender::instance(), &CommandSender::lastTextChanged, this, [&] {
                  const QString text = CommandSender::instance()->lastText();
                  saidShared += text == shared;
                  saidEnded += text == sharingEnded;
              });
        m_second = makeSim(0x51a0004);
        m_second->setParameters(manyParams(3));
        QVERIFY(m_second->bindUdp(QHostAddress::LocalHost));
        m_second->setUdpPeer(QHostAddress::LocalHost, m_stationPort);
        m_second->startHeartbeats(100);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().sharedSystemId(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(saidShared, 1, kWait);

        // Its downlink lost: what it sends reaches nobody, what the station
        // sends still reaches it.
        const quint16 nowhere = freeUdpPort();
        QVERIFY(nowhere != 0);
        m_second->setUdpPeer(QHostAddress::LocalHost, nowhere);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicle().sharedSystemId(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicleIdentifying(), kWait);
        QCOMPARE(link()->vehicle().uid(), m_sim->uid());
        QTRY_COMPARE_WITH_TIMEOUT(saidEnded, 1, kWait);
        QCOMPARE(saidShared, 1);
        bool sharedStands = false;
        for (const QVariant &e : CommandSender::instance()->shownEnds() + CommandSender::instance()->earlierEnds())
            sharedStands = sharedStands || e.toMap().value(QStringLiteral("text")).toString() == shared;
        QVERIFY(!sharedStands);

        // Three link seconds unheard: gone. An Arm reaches the proven vehicle
        // alone, and so do the questions that follow it.
        QTest::qWait(400); // the second's silence itself, past three link seconds
        m_second->readPendingDatagrams();
        m_second->clearReceived();
        m_sim->clearReceived();
        CommandSender::Command arm;
        arm.command = MAV_CMD_COMPONENT_ARM_DISARM;
        arm.params[0] = 1;
        CommandSender::instance()->send(arm);
        const auto arms = [](SimVehicle *sim) {
            int n = 0;
            for (const SimVehicle::Received &r : sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG))
                n += mavlink_msg_command_long_get_command(&r.msg)
                     == LinkConstants::wireCommand(MAV_CMD_COMPONENT_ARM_DISARM);
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(arms(m_sim.get()), 1, kWait);
        const int asked = link()->identityPace().asked();
        QTRY_VERIFY_WITH_TIMEOUT(link()->identityPace().asked() >= asked + 2, kWait);
        link()->writeHeartbeat();
        // Whatever the station wrote to it is in its socket by now.
        m_second->readPendingDatagrams();
        QVERIFY2(m_second->receivedIds().isEmpty(), qPrintable(QString::number(m_second->receivedIds().size())));
        QCOMPARE(saidEnded, 1);
        disconnect(counting);
    }
};

QTEST_MAIN(TestSlowLink)
#include "tst_slowlink.moc"
