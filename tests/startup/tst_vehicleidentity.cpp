// Who is on the link and since when, judged from the vehicle's own messages,
// against the simulated vehicle over TCP with the link's "second" shortened:
// every break of the identity (another machine with no gap, a reboot nobody
// asked for) against what the operator sees of the vehicle, and the
// evidence that is no break (a lost heartbeat, another component's words).

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CommandSender.h"
#include "WriteEffects.h"
#include "LinkHooks.h"
#include "LinkLifetime.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "SettingsHandler.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "UIUpdater.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 15000;
constexpr int kUnitMs = 100;

QList<SimVehicle::Param> copterParams(float angleMax)
{
    return {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("FRAME_TYPE"), 0, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("ANGLE_MAX"), angleMax, MAV_PARAM_TYPE_REAL32}};
}

// How the vehicle's identity breaks on the open link.
enum Break {
    OtherCopterAhead,  // another copter, up for longer, takes the link with no gap
    OtherCopterBehind, // another copter, up for less time, takes the link with no gap
    RebootAfterSilence,
    RebootBootTimeOnly,
};
} // namespace

class TestVehicleIdentity : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;
    // The vehicle's clock: SYSTEM_TIME once a link second.
    QTimer m_systemTime;

    MySerialPort *link() { return MySerialPort::getInstance(); }
    UIUpdater *ui() { return UIUpdater::getInstance(); }
    QString words(const char *key) { return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key)); }

    QString value(const QString &name)
    {
        const int index = link()->paramIndexOf(name);
        return index < 0 ? QString() : link()->paramValueText(index);
    }

    bool connectSim(int heartbeatMs = kUnitMs)
    {
        return simlink::connectTo(*m_sim, heartbeatMs, kWait);
    }

    bool connectCopter(float angleMax, const QString &banner)
    {
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(angleMax));
        m_sim->setBanner({banner});
        if (!connectSim())
            return false;
        ui()->getCustomeModeList();
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        link()->setTimeUnitMs(kUnitMs);
        link()->setTelemTimeOut(10);
        Vehicle::Timings t;
        t.heartbeatGapMs = kUnitMs * 3 / 2;
        link()->vehicle().setTimings(t);
        connect(&m_systemTime, &QTimer::timeout, this, [this] {
            if (m_sim && m_sim->hasPeer())
                m_sim->sendSystemTime();
        });
        m_systemTime.start(kUnitMs);
    }

    void cleanup()
    {
        simlink::endCase(m_sim);
        Vehicle::Timings t;
        t.heartbeatGapMs = kUnitMs * 3 / 2;
        link()->vehicle().setTimings(t);
    }

    // A break of the identity on the open link: the pages show only the
    // vehicle now on it (its parameters, its version, its mode), every box
    // of the last one has ended (its answer can send nothing), and a reboot
    // nobody asked for is said.
    void identityBreaks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("restartSaid");
        QTest::newRow("another copter, up for longer, no gap") << int(OtherCopterAhead) << false;
        QTest::newRow("another copter, up for less time, no gap") << int(OtherCopterBehind) << false;
        QTest::newRow("unasked reboot: silence, boot time back") << int(RebootAfterSilence) << true;
        QTest::newRow("unasked reboot: boot time back alone") << int(RebootBootTimeOnly) << true;
    }
    void identityBreaks()
    {
        QFETCH(int, kind);
        QFETCH(bool, restartSaid);
        QVERIFY(connectCopter(3333, QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")));
        m_sim->setCustomMode(5); // LOITER
        QTRY_COMPARE_WITH_TIMEOUT(ui()->knownMode(), QStringLiteral("LOITER"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(link()->fmuvProperty(), QStringLiteral("4.5.7"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().bootTimeHeard(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0, kWait);
        QCOMPARE(value(QStringLiteral("ANGLE_MAX")), QStringLiteral("3333"));
        // A question open over the first vehicle.
        const int question = LinkLifetime::getInstance()->token();
        QVERIFY(LinkLifetime::getInstance()->holds(question));
        const int epoch = link()->vehicle().epoch();
        CommandSender::instance()->dismissEnds();
        QSignalSpy ended(LinkLifetime::getInstance(), &LinkLifetime::ended);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);

        const bool otherMachine = kind == OtherCopterAhead || kind == OtherCopterBehind;
        if (kind == RebootAfterSilence) {
            m_sim->stopHeartbeats();
            QTest::qWait(3 * kUnitMs); // the vehicle's silence, shorter than any loss
            m_sim->startHeartbeats(kUnitMs);
        }
        m_sim->setParameters(copterParams(4444));
        m_sim->setCustomMode(0); // STABILIZE
        if (otherMachine) {
            m_sim->setBanner({QStringLiteral("ArduCopter V4.4.0 (9c1e2f3a)")});
            m_sim->setUid(m_sim->uid() + 1);
        }
        m_sim->setBootTimeMs(kind == OtherCopterAhead ? SimVehicle::kUptimeMs + 900000 : 500);

        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
        QVERIFY(!LinkLifetime::getInstance()->holds(question));
        QVERIFY(link()->vehicle().epoch() > epoch);
        QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
        QCOMPARE(value(QStringLiteral("ANGLE_MAX")), QStringLiteral("4444"));
        // Its modes named as the pages name them once its list is in.
        ui()->getCustomeModeList();
        QTRY_COMPARE_WITH_TIMEOUT(ui()->knownMode(), QStringLiteral("STABILIZE"), kWait);
        if (otherMachine)
            QTRY_COMPARE_WITH_TIMEOUT(link()->fmuvProperty(), QStringLiteral("4.4.0"), kWait);
        else
            QTRY_COMPARE_WITH_TIMEOUT(link()->fmuvProperty(), QStringLiteral("4.5.7"), kWait);
        QVERIFY(link()->isSerialPortOpen());
        QCOMPARE(CommandSender::instance()->lastText() == words("vehicleRestarted"), restartSaid);
        QCOMPARE(LinkLifetime::getInstance()->endWords(),
                 words(otherMachine ? "vehicleReplaced" : "vehicleRestarted"));
        QCOMPARE(ended.count(), 1);
    }

    // After a reboot the vehicle accepted and did not do, one lost
    // heartbeat is no reboot while its boot time runs on: nothing is read
    // again, nothing is said, and the reboot is still awaited.
    void lostHeartbeatIsNoReboot()
    {
        QVERIFY(connectCopter(3333, QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")));
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().bootTimeHeard(), kWait);
        QVERIFY(LinkHooks::instance().rebootVehicle);
        // The operator's yes to the question naming the restart.
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        LinkHooks::instance().rebootVehicle();
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().rebootExpected(), kWait);
        QSignalSpy rebooted(link(), &MySerialPort::vehicleRebooted);
        QSignalSpy ended(LinkLifetime::getInstance(), &LinkLifetime::ended);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        m_sim->clearReceived();

        m_sim->stopHeartbeats();
        QTest::qWait(2 * kUnitMs + kUnitMs / 2); // one 1 Hz heartbeat lost, scaled
        m_sim->startHeartbeats(kUnitMs);
        // The station asks the vehicle for its boot time, which runs on.
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG).isEmpty(), kWait);
        bool askedTime = false;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG))
            askedTime = askedTime
                        || (mavlink_msg_command_long_get_command(&r.msg) == MAV_CMD_REQUEST_MESSAGE
                            && mavlink_msg_command_long_get_param1(&r.msg) == MAVLINK_MSG_ID_SYSTEM_TIME);
        QVERIFY(askedTime);
        m_sim->sendSystemTime();
        // Whatever the station made of it, it made before these.
        QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
        QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 3, kWait);
        QCOMPARE(rebooted.count(), 0);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(downloaded.count(), 0);
        QVERIFY(link()->vehicle().rebootExpected());
        QCOMPARE(value(QStringLiteral("ANGLE_MAX")), QStringLiteral("3333"));
    }

    // A PX4 that never answers AUTOPILOT_VERSION, its first heartbeat late:
    // nothing is asked before that heartbeat, so its list is read bytewise.
    void px4WithoutVersionReadBytewise()
    {
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setPx4(true);
        m_sim->setAnswersAutopilotVersion(false);
        m_sim->setParameters(SimVehicle::px4Parameters());
        m_sim->setBanner({});
        m_sim->setCustomMode(65536); // MANUAL
        QVERIFY(connectSim(4 * kUnitMs));
        QVERIFY(link()->px4Vehicle());
        QCOMPARE(link()->paramEncoding(), ParamValueCodec::Encoding::Bytewise);
        for (const SimVehicle::Param &p : SimVehicle::px4Parameters()) {
            if (p.type == MAV_PARAM_TYPE_REAL32)
                continue;
            QCOMPARE(value(p.name), QString::number(qint64(p.value)));
        }
    }

    // Another component's AUTOPILOT_VERSION (a gimbal's) names the gimbal,
    // not the vehicle.
    void gimbalVersionIsNotTheVehicles()
    {
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setPx4(true);
        m_sim->setParameters(SimVehicle::px4Parameters());
        m_sim->setBanner({});
        QVERIFY(connectSim());
        QTRY_COMPARE_WITH_TIMEOUT(link()->fmuvProperty(), QStringLiteral("1.14.0"), kWait);
        QSignalSpy version(link(), &MySerialPort::firmwareVersionSignal);
        mavlink_autopilot_version_t v {};
        v.flight_sw_version = (2u << 24) | (5u << 16) | (1u << 8) | 255u;
        v.uid = 0x1234;
        m_sim->setIds(1, MAV_COMP_ID_GIMBAL);
        SIM_SEND(*m_sim, AUTOPILOT_VERSION, v);
        m_sim->setIds(1, 1);
        QVERIFY(version.wait(kWait));
        QCOMPARE(link()->fmuvProperty(), QStringLiteral("1.14.0"));
        QCOMPARE(link()->firmVersion(), QStringLiteral("1.14.0"));
        QVERIFY(LinkLifetime::getInstance()->isOpen());
    }

    // A vehicle of another system id is named with both ids, never taken
    // for a broken link.
    void otherSystemIdNamed()
    {
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(3333));
        m_sim->setIds(2, 1);
        QSignalSpy other(link(), &MySerialPort::otherSystemOnLink);
        QSignalSpy error(link(), &MySerialPort::commLinkError);
        QVERIFY(simlink::openTo(*m_sim, kUnitMs));
        QTRY_COMPARE_WITH_TIMEOUT(other.count(), 1, kWait);
        QCOMPARE(other.first().first().toString(),
                 QStringLiteral("A vehicle with system id 2 is on the link; this station talks to system id 1. "
                                "The link was closed: a vehicle on another id is followed only on the link "
                                "where its id was changed."));
        QCOMPARE(error.count(), 0);
        QCOMPARE(link()->paramTableSize(), 0);
        // Said once, and no wait is left behind: the link is closed.
        QVERIFY(!LinkLifetime::getInstance()->isOpen());
        QVERIFY(!link()->isSerialPortOpen());
    }

    // A link that carried a vehicle and is lost says so; a link the
    // operator closed says it was closed; "not established" is left for a
    // link that never carried one.
    void linkEndWords()
    {
        QVERIFY(connectCopter(3333, QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")));
        QSignalSpy lost(link(), &MySerialPort::showMessageBoxSerialPortDisconnected);
        m_sim->closePeer();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);
        QCOMPARE(words(link()->linkEndKey().toLatin1().constData()), QStringLiteral("The link to the vehicle was lost"));

        QVERIFY(connectCopter(3333, QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")));
        link()->closeSerialPort(1);
        QCOMPARE(words(link()->linkEndKey().toLatin1().constData()), QStringLiteral("The link to the vehicle was closed."));
    }
};

QTEST_MAIN(TestVehicleIdentity)
#include "tst_vehicleidentity.moc"
