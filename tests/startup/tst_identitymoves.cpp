// The vehicle's identity across what moves it, against the simulated vehicle
// over TCP with the link's "second" shortened: an identity write (its system
// id), a new vehicle after a lost one, a vehicle that cannot say who it is,
// one that said who it is and fell silent for a while (over UDP).

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <QUdpSocket>

#include "CommandSender.h"
#include "IdentityGate.h"
#include "LinkHooks.h"
#include "LinkLifetime.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "ParamSender.h"
#include "SettingsHandler.h"
#include "SimCommander.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "VehicleIds.h"
#include "Wiring.h"
#include "WriteEffects.h"

namespace {
constexpr int kWait = 20000;
constexpr int kUnitMs = 100;

QList<SimVehicle::Param> copterParams(float angleMax)
{
    return {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("FRAME_TYPE"), 0, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("ANGLE_MAX"), angleMax, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("SYSID_THISMAV"), 1, MAV_PARAM_TYPE_INT8}};
}

// Who answers under the new system id.
enum Answerer { SameVehicle, OtherVehicle };
} // namespace

class TestIdentityMoves : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;
    QTimer m_telemetry;

    MySerialPort *link() { return MySerialPort::getInstance(); }
    QString words(const char *key) { return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key)); }

    QString value(const QString &name)
    {
        const int index = link()->paramIndexOf(name);
        return index < 0 ? QString() : link()->paramValueText(index);
    }

    // The PARAM_SETs of `name` the vehicle received, and the system each
    // was addressed to.
    QList<int> paramSetTargets(const QString &name) const
    {
        QList<int> targets;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
            mavlink_param_set_t s;
            mavlink_msg_param_set_decode(&r.msg, &s);
            if (QString::fromLatin1(s.param_id, int(strnlen(s.param_id, 16))) == name)
                targets << s.target_system;
        }
        return targets;
    }

    // Questions paced in tenths of a second, the steady pace within a
    // second: a case sees many of them in its span.
    IdentityPace::Timings quickPace()
    {
        IdentityPace::Timings pace;
        pace.minIntervalMs = 20;
        pace.doubtRetryMs = 100;
        pace.unknownFirstMs = 100;
        pace.steadyMs = 800;
        link()->identityPace().setTimings(pace);
        return pace;
    }

    // Counts into `said` each time the outcome line says `words`.
    QMetaObject::Connection countSaying(const QString &words, int &said)
    {
        return connect(CommandSender::instance(), &CommandSender::lastTextChanged, this,
                       [words, &said] { said += CommandSender::instance()->lastText() == words; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        link()->setTimeUnitMs(kUnitMs);
        connect(&m_telemetry, &QTimer::timeout, this, [this] {
            if (m_sim && m_sim->hasPeer())
                m_sim->sendSystemTime();
        });
        m_telemetry.start(kUnitMs);
    }

    void init() { simlink::setQuickDoubt(kUnitMs); }

    void cleanup()
    {
        simlink::endCase(m_sim);
        // Some cases ask at a quicker pace than the station's own.
        link()->identityPace().setTimings(IdentityPace::Timings());
    }

    // An identity write asks first; once taken, the station follows the
    // vehicle to its new system id: the same uid there is the same vehicle
    // (nothing ended, nothing read again, writes addressed to the new id),
    // another uid there is another vehicle, said as one. ArduPilot answers
    // under the new id at once; PX4 at its next start.
    void followsToNewSystemId_data()
    {
        QTest::addColumn<bool>("px4");
        QTest::addColumn<int>("answerer");
        QTest::newRow("ArduPilot SYSID_THISMAV, the same vehicle") << false << int(SameVehicle);
        QTest::newRow("ArduPilot SYSID_THISMAV, another vehicle there") << false << int(OtherVehicle);
        QTest::newRow("PX4 MAV_SYS_ID across the asked restart") << true << int(SameVehicle);
    }
    void followsToNewSystemId()
    {
        QFETCH(bool, px4);
        QFETCH(int, answerer);
        const QString name = px4 ? QStringLiteral("MAV_SYS_ID") : QStringLiteral("SYSID_THISMAV");
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setPx4(px4);
        m_sim->setTakesSystemIdWrites(true);
        m_sim->setParameters(px4 ? SimVehicle::px4Parameters() : copterParams(3333));
        if (px4) {
            m_sim->setBanner({});
            SimVehicle::Reboot r;
            r.performs = true;
            r.silenceMs = 3 * kUnitMs;
            m_sim->setReboot(r);
        }
        QVERIFY(simlink::connectTo(*m_sim, kUnitMs, kWait));
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0, kWait);
        QCOMPARE(value(name), QStringLiteral("1"));
        QCOMPARE(int(VehicleIds::system()), 1);
        CommandSender::instance()->dismissEnds();

        // Asked first: held, nothing sent.
        QSignalSpy asked(WriteEffectsModel::instance(), &WriteEffectsModel::consentWanted);
        m_sim->clearReceived();
        ParamSender::instance()->send(name, 2);
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, kWait);
        QTest::qWait(3 * kUnitMs); // what would have left by now
        QVERIFY(paramSetTargets(name).isEmpty());
        QCOMPARE(m_sim->systemId(), uint8_t(1));

        QSignalSpy ended(LinkLifetime::getInstance(), &LinkLifetime::ended);
        QSignalSpy silent(link(), &MySerialPort::commLostFromTransmitter);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        const int epoch = link()->vehicle().epoch();
        if (answerer == OtherVehicle) {
            // Another machine is the one heard under the new id, from the
            // moment the write lands.
            m_sim->setWriteFilter([this](const QString &, float sent, float) {
                m_sim->setUid(m_sim->uid() + 1000);
                m_sim->setParameters(copterParams(4444));
                return sent;
            });
        }
        QVERIFY(WriteEffectsModel::instance()->consent(name, 2));
        QVERIFY(ParamSender::instance()->send(name, 2));
        QTRY_COMPARE_WITH_TIMEOUT(paramSetTargets(name), QList<int> {1}, kWait);
        if (px4) {
            QTRY_COMPARE_WITH_TIMEOUT(value(name), QStringLiteral("2"), kWait);
            QCOMPARE(m_sim->systemId(), uint8_t(1));
            WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
            LinkHooks::instance().rebootVehicle();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->systemId(), uint8_t(2), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(int(VehicleIds::system()), 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicleIdentifying(), kWait);

        if (answerer == SameVehicle) {
            const QString followed = words("vehicleFollowedSystemId").arg(2).arg(1);
            QTRY_COMPARE_WITH_TIMEOUT(CommandSender::instance()->lastText(), followed, kWait);
            QCOMPARE(value(name), QStringLiteral("2"));
            if (!px4) {
                // Nothing happened to it: nothing ends, nothing is read again.
                QCOMPARE(ended.count(), 0);
                QCOMPARE(link()->vehicle().epoch(), epoch);
                QCOMPARE(downloaded.count(), 0);
            }
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(LinkLifetime::getInstance()->endWords(), words("vehicleReplaced"), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
            QCOMPARE(value(QStringLiteral("ANGLE_MAX")), QStringLiteral("4444"));
        }
        // It stays served under its new id: heartbeats go on being heard,
        // and a write reaches it there.
        QSignalSpy beats(link(), &MySerialPort::heartbeatSignal);
        QTRY_VERIFY_WITH_TIMEOUT(beats.count() >= 5, kWait);
        QCOMPARE(silent.count(), 0);
        QVERIFY(link()->isSerialPortOpen());
        m_sim->clearReceived();
        const QString other = px4 ? QStringLiteral("MPC_XY_VEL_MAX") : QStringLiteral("ANGLE_MAX");
        if (link()->paramIndexOf(other) >= 0) {
            QVERIFY(ParamSender::instance()->send(other, 5));
            QTRY_COMPARE_WITH_TIMEOUT(paramSetTargets(other), QList<int> {2}, kWait);
        }

        // A new link starts at the stock id again.
        link()->closeSerialPort(0);
        QCOMPARE(int(VehicleIds::system()), 1);
    }

    // A vehicle that gave its uid and its drone id on the link, fell silent
    // long enough to end (both ways lost, as in a radio fade) and answers
    // slowly once back (a radio's full buffer), begins anew and is asked
    // again until it answers: it said who it is on this link, so it is
    // never called "known only by its link", before its answer or after.
    void answeredIdentityIsNeverLinkOnly()
    {
        m_sim = simlink::linkedVehicle(copterParams(3333));
        SimCommander commander(m_sim.get());
        commander.setDroneId("SIM0013");
        const QString linkOnly = words("vehicleKnownByLinkOnly").arg(1);
        int said = 0;
        const QMetaObject::Connection counting = countSaying(linkOnly, said);
        // Over UDP, where a silence ends the vehicle and its return begins it
        // anew on the same link.
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
            const quint16 stationPort = probe.localPort();
            probe.close();
            QVERIFY(m_sim->bindUdp(QHostAddress::LocalHost));
            m_sim->setUdpPeer(QHostAddress::LocalHost, stationPort);
            m_sim->startHeartbeats(kUnitMs);
            QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
            link()->setInterFace(MySerialPort::UdpKind);
            link()->setHostAddr(QStringLiteral("127.0.0.1"));
            QVERIFY(link()->setHostPort(stationPort));
            link()->openSerialPort();
            QVERIFY(downloaded.wait(kWait) || !downloaded.isEmpty());
        }
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() == m_sim->uid(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(link()->vehicle().answeredDroneId(), QStringLiteral("SIM0013"), kWait);
        // Questions in tenths of a second; telemetry lost for 0.3 s ends it.
        quickPace();
        link()->setTelemTimeOut(3);
        QSignalSpy ended(link(), &MySerialPort::vehicleLinkClosed);
        commander.setSilent(IdentityGate::kDroneIdWord, true);
        m_sim->setIdentityAnswerLagMs(15 * kUnitMs);
        m_sim->fadeAfter(0, 10 * kUnitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->fading(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, kWait);
        // Back, asked again and again before its slow answer.
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().heard(), kWait);
        const int asked = link()->identityPace().asked();
        QTRY_VERIFY_WITH_TIMEOUT(link()->identityPace().asked() >= asked + 3, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() == m_sim->uid(), kWait);
        QCOMPARE(said, 0);
        QVERIFY(CommandSender::instance()->lastText() != linkOnly);
        disconnect(counting);
        link()->setTelemTimeOut(100);
    }

    // A vehicle that gives neither uid nor drone id is said once to be
    // known only by its link, and the station goes on by the same rules:
    // a write reaches it (there is nothing to prove), its questions keep
    // their backoff (no loop), a silence makes it a new vehicle with its
    // own words, and the words are not said again.
    void knownOnlyByLink()
    {
        const IdentityPace::Timings pace = quickPace();
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(3333));
        m_sim->setUid(0);
        const QString linkOnly = words("vehicleKnownByLinkOnly").arg(1);
        int said = 0;
        const QMetaObject::Connection counting = countSaying(linkOnly, said);
        QVERIFY(simlink::connectTo(*m_sim, kUnitMs, kWait));
        QTRY_COMPARE_WITH_TIMEOUT(said, 1, kWait);
        QCOMPARE(link()->vehicle().uid(), uint64_t(0));

        // Its questions go on at the backoff's pace, bounded by the steady
        // one: no loop.
        m_sim->clearReceived();
        const int asked = link()->identityPace().asked();
        QTRY_VERIFY_WITH_TIMEOUT(link()->identityPace().asked() >= asked + 2, kWait);
        QElapsedTimer window;
        window.start();
        const int from = link()->identityPace().asked();
        QTest::qWait(2 * pace.steadyMs); // a span of its pace, measured, not waited on
        const int questions = link()->identityPace().asked() - from;
        QVERIFY2(questions <= int(window.elapsed() / pace.steadyMs) + 1, qPrintable(QString::number(questions)));

        // A write reaches it at once: nothing to prove.
        QVERIFY(ParamSender::instance()->send(QStringLiteral("ANGLE_MAX"), 3000));
        QTRY_COMPARE_WITH_TIMEOUT(paramSetTargets(QStringLiteral("ANGLE_MAX")).size(), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(value(QStringLiteral("ANGLE_MAX")), QStringLiteral("3000"), kWait);

        // A silence: a new vehicle, said as such; the link-only words not
        // again.
        // Nothing of it heard: a vehicle still heard is alive.
        QSignalSpy ended(LinkLifetime::getInstance(), &LinkLifetime::ended);
        m_sim->stopHeartbeats();
        m_telemetry.stop();
        QTest::qWait(4 * kUnitMs); // the vehicle's silence itself
        m_telemetry.start();
        m_sim->startHeartbeats(kUnitMs);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
        QCOMPARE(LinkLifetime::getInstance()->endWords(), words("vehicleUnidentified"));
        const int after = link()->identityPace().asked();
        QTRY_VERIFY_WITH_TIMEOUT(link()->identityPace().asked() >= after + 2, kWait);
        QCOMPARE(said, 1);
        QVERIFY(link()->isSerialPortOpen());
        disconnect(counting);
    }

    // Three vehicles on one system id, their boot times far apart: said
    // once, nothing but identity questions sent to that id, and those at a
    // bounded pace (no loop); the link stays. The other two machines' boot
    // times now.
    void threeVehiclesOnOneId_data()
    {
        QTest::addColumn<uint>("second");
        QTest::addColumn<uint>("third");
        QTest::newRow("one behind, one far ahead") << 500u << SimVehicle::kUptimeMs + 600000u;
        QTest::newRow("both behind, 19.5 s apart") << 500u << 20000u;
    }
    void threeVehiclesOnOneId()
    {
        QFETCH(uint, second);
        QFETCH(uint, third);
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(3333));
        QVERIFY(simlink::connectTo(*m_sim, kUnitMs, kWait));
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().bootTimeHeard(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0, kWait);
        const QString shared = words("vehiclesShareSystemId").arg(1);
        int said = 0;
        const QMetaObject::Connection counting = countSaying(shared, said);
        // Its attitude beside its clock, as the walk's vehicles send it.
        QTimer attitude;
        connect(&attitude, &QTimer::timeout, this, [this] { m_sim->sendAttitude(); });
        attitude.start(kUnitMs);
        m_sim->clearReceived();
        m_sim->setOtherVehicles(second, third);
        QTRY_VERIFY2_WITH_TIMEOUT(said == 1, qPrintable(CommandSender::instance()->lastText() + QLatin1String(" | ")
                                                      + LinkLifetime::getInstance()->endWords()), kWait);
        QVERIFY(link()->vehicle().sharedSystemId());
        const int asked = link()->identityPace().asked();
        QSignalSpy beats(link(), &MySerialPort::heartbeatSignal);
        QTRY_VERIFY_WITH_TIMEOUT(beats.count() >= 30, kWait);
        QCOMPARE(said, 1);
        // A write meanwhile does not reach that id.
        ParamSender::instance()->send(QStringLiteral("ANGLE_MAX"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(beats.count() >= 40, kWait);
        QVERIFY(paramSetTargets(QStringLiteral("ANGLE_MAX")).isEmpty());
        QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).isEmpty());
        // Questions at the steady pace at most over the 4 s of heartbeats.
        QVERIFY2(link()->identityPace().asked() - asked <= 4 * kUnitMs * 10 / IdentityPace::Timings().minIntervalMs,
                 qPrintable(QString::number(link()->identityPace().asked() - asked)));
        QVERIFY(link()->isSerialPortOpen());
        disconnect(counting);
        m_sim->setSecondVehicle(false);
    }

    // Two or three vehicles on one system id booted within a millisecond of
    // each other speak as one clock: their answers tell them apart. Every
    // machine hears the question and answers with its own uid, so one
    // question answered twice, differently, is the shared id: said once,
    // nothing but identity questions to that id (an Arm pressed meanwhile
    // ends in words), questions at the steady pace; when the others stop,
    // the one left is proven and acting works again.
    void closeBootTimesTellApartByAnswers_data()
    {
        QTest::addColumn<bool>("px4");
        QTest::addColumn<int>("vehicles");
        QTest::newRow("ArduPilot, two vehicles") << false << 2;
        QTest::newRow("ArduPilot, three vehicles") << false << 3;
        QTest::newRow("PX4, two vehicles") << true << 2;
        QTest::newRow("PX4, three vehicles") << true << 3;
    }
    void closeBootTimesTellApartByAnswers()
    {
        QFETCH(bool, px4);
        QFETCH(int, vehicles);
        const IdentityPace::Timings pace = quickPace();
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setPx4(px4);
        m_sim->setParameters(px4 ? SimVehicle::px4Parameters() : copterParams(3333));
        if (px4)
            m_sim->setBanner({});
        QVERIFY(simlink::connectTo(*m_sim, kUnitMs, kWait));
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().bootTimeHeard(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() == m_sim->uid(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicleIdentifying(), kWait);
        const QString shared = words("vehiclesShareSystemId").arg(1);
        int said = 0;
        const QMetaObject::Connection counting = countSaying(shared, said);
        QTimer attitude;
        connect(&attitude, &QTimer::timeout, this, [this] { m_sim->sendAttitude(); });
        attitude.start(kUnitMs);
        QSignalSpy ended(LinkLifetime::getInstance(), &LinkLifetime::ended);

        // The others booted with it: their clocks read its own, and 1 ms on.
        m_sim->clearReceived();
        const uint32_t boot = m_sim->bootTimeMs();
        if (vehicles == 3)
            m_sim->setOtherVehicles(boot, boot + 1);
        else
            m_sim->setSecondVehicle(true, boot + 1);
        QTRY_VERIFY2_WITH_TIMEOUT(said == 1, qPrintable(CommandSender::instance()->lastText()), kWait);
        QVERIFY(link()->vehicle().sharedSystemId());
        QVERIFY(link()->vehicleIdentifying());
        QCOMPARE(ended.count(), 1); // the shared id's own end, no replacement

        // An Arm meanwhile ends in words; nothing but identity questions
        // reaches the id, and those at the steady pace.
        QSignalSpy commandEnds(CommandSender::instance(), &CommandSender::ended);
        const auto armEnded = [&] {
            for (const QList<QVariant> &e : commandEnds)
                if (e.at(0).toInt() == MAV_CMD_COMPONENT_ARM_DISARM && !e.at(3).toString().isEmpty())
                    return true;
            return false;
        };
        const auto armsReceived = [this] {
            int arms = 0;
            for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG))
                arms += mavlink_msg_command_long_get_command(&r.msg) == MAV_CMD_COMPONENT_ARM_DISARM;
            return arms;
        };
        m_sim->setRecordsIdentityQuestions(false);
        m_sim->clearReceived();
        const int asked = link()->identityPace().asked();
        QElapsedTimer span;
        span.start();
        CommandSender::Command arm;
        arm.command = MAV_CMD_COMPONENT_ARM_DISARM;
        arm.params[0] = 1;
        CommandSender::instance()->send(arm);
        QTRY_VERIFY_WITH_TIMEOUT(armEnded(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->identityPace().asked() >= asked + 3, kWait);
        QCOMPARE(said, 1);
        QCOMPARE(ended.count(), 1);
        QVERIFY(link()->vehicleIdentifying());
        QVERIFY2(m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG).isEmpty()
                     && m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET).isEmpty()
                     && m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).isEmpty(),
                 qPrintable(QString::number(m_sim->receivedIds().size())));
        const int questions = link()->identityPace().asked() - asked;
        QVERIFY2(questions <= int(span.elapsed() / pace.steadyMs) + 1, qPrintable(QString::number(questions)));

        // The third stops first: two are still one id.
        if (vehicles == 3) {
            m_sim->setSecondVehicle(true, boot);
            const int from = link()->identityPace().asked();
            QTRY_VERIFY_WITH_TIMEOUT(link()->identityPace().asked() >= from + 3, kWait);
            QVERIFY(link()->vehicle().sharedSystemId());
            QVERIFY(link()->vehicleIdentifying());
            QCOMPARE(said, 1);
        }
        // The others stop: the one left is proven the one it was, and an Arm
        // reaches it.
        m_sim->setSecondVehicle(false);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicle().sharedSystemId(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicleIdentifying(), kWait);
        QCOMPARE(link()->vehicle().uid(), m_sim->uid());
        QCOMPARE(ended.count(), 1);
        QCOMPARE(said, 1);
        QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).isEmpty());
        CommandSender::instance()->send(arm);
        QTRY_COMPARE_WITH_TIMEOUT(armsReceived(), 1, kWait);
        QVERIFY(link()->isSerialPortOpen());
        disconnect(counting);
    }

    // One vehicle answering a question twice with its own identity is one
    // vehicle.
    void oneVehicleAnsweringTwiceIsOne()
    {
        quickPace();
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(3333));
        QVERIFY(simlink::connectTo(*m_sim, kUnitMs, kWait));
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() == m_sim->uid(), kWait);
        QSignalSpy ended(LinkLifetime::getInstance(), &LinkLifetime::ended);
        connect(m_sim.get(), &SimVehicle::messageReceived, this, [this](const mavlink_message_t &msg) {
            if (msg.msgid == MAVLINK_MSG_ID_COMMAND_LONG
                && mavlink_msg_command_long_get_command(&msg) == MAV_CMD_REQUEST_MESSAGE
                && std::lround(mavlink_msg_command_long_get_param1(&msg)) == MAVLINK_MSG_ID_AUTOPILOT_VERSION)
                m_sim->sendAutopilotVersion(MAV_PROTOCOL_CAPABILITY_MAVLINK2);
        });
        const int asked = link()->identityPace().asked();
        QTRY_VERIFY_WITH_TIMEOUT(link()->identityPace().asked() >= asked + 4, kWait);
        QVERIFY(!link()->vehicle().sharedSystemId());
        QVERIFY(!link()->vehicleIdentifying());
        QCOMPARE(ended.count(), 0);
    }
};

QTEST_MAIN(TestIdentityMoves)
#include "tst_identitymoves.moc"
