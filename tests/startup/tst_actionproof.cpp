// The proof of who the vehicle is, as an action and a stream of controls get
// it at the one writer: only an answer to a question asked after the press,
// heard within its bound, naming the vehicle meant, proves; a lost answer is
// asked again; a stream is proven as it flows and never reaches a vehicle
// that took the link, nor one whose frames showed under the vehicle's ids
// with a counter of their own. Against the simulated vehicle (and its maker's
// commander, and a second vehicle taking its place on the same link) over
// TCP, UDP and a 57,600 baud pty, with its faults switched.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CommLinkSettings.h"
#include "CommandSender.h"
#include "FramePacker.h"
#include "IdentityGate.h"
#include "LinkConstants.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "SerialPortLister.h"
#include "SimCommander.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 20000;
constexpr int kUnitMs = 100;
// 57,600 baud: 5,760 bytes a second each way.
constexpr int kPtyBytesPerSecond = 5760;

using simlink::Pty;
using simlink::Tcp;
using simlink::Udp;

QString words(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
}
} // namespace

class TestActionProof : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;
    std::unique_ptr<SimCommander> m_commander;
    // A second vehicle that takes the first one's place on its link.
    std::unique_ptr<SimVehicle> m_next;

    MySerialPort *link() { return MySerialPort::getInstance(); }

    // The vehicle on `transport`, its list read and its uid (and drone id,
    // when `droneId` is given) known.
    bool open(int transport, const QByteArray &droneId = {})
    {
        m_sim = simlink::linkedVehicle({{QStringLiteral("RC9_OPTION"), 153, MAV_PARAM_TYPE_INT16}});
        if (!droneId.isEmpty()) {
            m_commander = std::make_unique<SimCommander>(m_sim.get());
            m_commander->setDroneId(droneId);
        }
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        if (!simlink::openOver(*m_sim, transport, kUnitMs, kPtyBytesPerSecond))
            return false;
        if (!downloaded.wait(kWait) && downloaded.isEmpty())
            return false;
        return QTest::qWaitFor([&] {
            return link()->vehicle().uid() != 0
                   && (droneId.isEmpty() || link()->vehicle().answeredDroneId() == QString::fromLatin1(droneId));
        }, kWait);
    }

    int armsReceived(float arm) const { return armsReceived(*m_sim, arm); }
    static int armsReceived(const SimVehicle &sim, float arm)
    {
        int n = 0;
        for (const SimVehicle::Received &r : sim.receivedOf(MAVLINK_MSG_ID_COMMAND_LONG))
            n += mavlink_msg_command_long_get_command(&r.msg) == LinkConstants::wireCommand(MAV_CMD_COMPONENT_ARM_DISARM)
                 && mavlink_msg_command_long_get_param1(&r.msg) == arm;
        return n;
    }

    int versionQuestionsReceived() const
    {
        int n = 0;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG))
            n += mavlink_msg_command_long_get_command(&r.msg) == LinkConstants::wireCommand(MAV_CMD_REQUEST_MESSAGE)
                 && int(mavlink_msg_command_long_get_param1(&r.msg)) == MAVLINK_MSG_ID_AUTOPILOT_VERSION;
        return n;
    }

    // The words of every arm, disarm or stop that ended since `spy` began.
    static QStringList armEnds(const QSignalSpy &spy)
    {
        QStringList out;
        for (const QList<QVariant> &e : spy)
            if (e.at(0).toInt() == MAV_CMD_COMPONENT_ARM_DISARM)
                out << e.at(3).toString();
        return out;
    }

    void press(float arm)
    {
        CommandSender::Command c;
        c.command = MAV_CMD_COMPONENT_ARM_DISARM;
        c.params = {arm, 0, 0, 0, 0, 0, 0};
        CommandSender::instance()->send(c);
    }

    void transports()
    {
        QTest::addColumn<int>("transport");
        QTest::newRow("tcp") << int(Tcp);
        QTest::newRow("udp") << int(Udp);
        QTest::newRow("pty 57600") << int(Pty);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        link()->setTimeUnitMs(kUnitMs);
        link()->setTelemTimeOut(100);
    }

    void init()
    {
        link()->actionProof().setTimings(ActionProof::Timings());
        CommandSender::instance()->dismissEnds();
    }

    void cleanup()
    {
        m_next.reset();
        m_commander.reset();
        simlink::endCase(m_sim);
    }

    // The vehicle's identity answers lag 2 s behind (a radio's buffer
    // filling), a question was asked 0.9 s before Yes, and another copter
    // takes the link 0.5 s after it: no late answer proves the first, and
    // ARM never reaches either; the arm ends in its own words.
    void lateAnswerThenSwap_data() { transports(); }
    void lateAnswerThenSwap()
    {
        QFETCH(int, transport);
        QVERIFY(open(transport));
        const uint64_t first = m_sim->uid();
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        m_sim->setIdentityAnswerLagMs(2000);
        link()->identityPace().askNow();
        QTest::qWait(900); // the operator's pause before Yes
        press(1);
        QTest::qWait(500); // the other copter comes this long after Yes
        m_sim->setUid(first + 1000);
        m_sim->setIdentityAnswerLagMs(0);
        QTRY_VERIFY_WITH_TIMEOUT(!armEnds(ended).isEmpty(), kWait);
        const QString text = armEnds(ended).first();
        QVERIFY2(text.startsWith(words("cmdNameArm") + QLatin1Char(' ')), qPrintable(text));
        QVERIFY2(text.contains(words("actionNotSentOther").section(QStringLiteral("%1"), 1))
                     || text.contains(words("actionNotSentNoAnswer").section(QStringLiteral("%1"), 1)),
                 qPrintable(text));
        // Every late answer heard since: still nothing of the arm went.
        QTest::qWait(2500);
        QCOMPARE(armsReceived(1), 0);
    }

    // One AUTOPILOT_VERSION answer lost: the question is asked again within
    // the bound and the arm goes out after the second answer.
    void lostAnswerAskedAgain_data() { transports(); }
    void lostAnswerAskedAgain()
    {
        QFETCH(int, transport);
        QVERIFY(open(transport));
        const int before = versionQuestionsReceived();
        m_sim->dropNext(MAVLINK_MSG_ID_AUTOPILOT_VERSION, 1);
        press(1);
        QTRY_COMPARE_WITH_TIMEOUT(armsReceived(1), 1, kWait);
        QVERIFY(versionQuestionsReceived() - before >= 2);
    }

    // A disarm that waits for an answer that never comes says so while it
    // waits, naming the disarm, and ends as a disarm not sent, whatever arm
    // was pressed before it.
    void disarmInWordsAsItWas_data() { transports(); }
    void disarmInWordsAsItWas()
    {
        QFETCH(int, transport);
        QVERIFY(open(transport));
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        press(1);
        QTRY_COMPARE_WITH_TIMEOUT(armEnds(ended).size(), 1, kWait);
        m_sim->setAnswersAutopilotVersion(false);
        press(0);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->proofWaitWords().isEmpty(), kWait);
        QCOMPARE(link()->proofWaitWords(), words("actionWaitsForProof").arg(words("cmdNameDisarm")));
        QTRY_COMPARE_WITH_TIMEOUT(armEnds(ended).size(), 2, kWait);
        QCOMPARE(armEnds(ended).at(1),
                 words("actionNotSentNoAnswer").arg(words("cmdNameDisarm")) + words("stopNotSentAdvice"));
        QVERIFY(link()->proofWaitWords().isEmpty());
        QCOMPARE(armsReceived(0), 0);
        m_sim->setAnswersAutopilotVersion(true);
    }

    // A slider streams RC overrides (channel 9, whose RC9_OPTION arms); a
    // same-type copter with its own uid and drone id and the same boot time
    // takes the link at the stream's next question, with no gap: no
    // override reaches it, the stream stops in words beside the sliders and
    // stays stopped for the new vehicle while the drag goes on.
    void streamNeverReachesAnother_data() { transports(); }
    void streamNeverReachesAnother()
    {
        QFETCH(int, transport);
        QVERIFY(open(transport, "SIM0001"));
        const uint64_t other = m_sim->uid() + 1000;
        int overridesAtSwap = -1;
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, [&](const mavlink_message_t &msg) {
            if (overridesAtSwap < 0 && !m_sim->receivedOf(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE).isEmpty()
                && int(mavlink_msg_command_long_get_param1(&msg)) == MAVLINK_MSG_ID_AUTOPILOT_VERSION) {
                overridesAtSwap = m_sim->receivedOf(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE).size();
                m_sim->setUid(other);
                m_commander->setDroneId("SIM0002");
            }
            return false;
        });
        // The slider's pace while dragged.
        QTimer drag;
        uint16_t pwm = 1500;
        connect(&drag, &QTimer::timeout, this, [&] {
            mavlink_rc_channels_override_t o {};
            o.target_system = 1;
            o.target_component = 1;
            o.chan9_raw = pwm = uint16_t(pwm >= 1900 ? 1500 : pwm + 10);
            link()->sendMaskedBytes(SK_PACK(MySerialPort::getMavlinkSystemIDValue(),
                                            MySerialPort::getMavlinkComponentID(), RC_CHANNELS_OVERRIDE, o));
        });
        drag.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE).isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(overridesAtSwap > 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(link()->vehicle().uid(), other, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(link()->streamWords(), words("streamNotSentOther"), kWait);
        // The drag goes on for two more seconds of the new vehicle.
        QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
        QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 20, kWait);
        drag.stop();
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE).size(), overridesAtSwap);
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, {});
    }

    // Another copter of the same type takes the link 0.3 s after Yes, on
    // the same radio: its frames carry its own counter, 100 behind the
    // first one's, and it never says who it is. The one leaving is heard for
    // 2.5 s more through its radio's buffer, its answers 1 s late (within
    // the proof's bound). Its answer to the question asked at the press
    // proves nothing: the arm ends in words at the second counter's first
    // frame, and neither copter receives it.
    void armNotProvenByTheOneLeaving_data() { transports(); }
    void armNotProvenByTheOneLeaving()
    {
        QFETCH(int, transport);
        QVERIFY(open(transport));
        m_next = simlink::linkedVehicle({{QStringLiteral("RC9_OPTION"), 153, MAV_PARAM_TYPE_INT16}});
        m_next->setAnswersAutopilotVersion(false);
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        m_sim->setIdentityAnswerLagMs(1000);
        press(1);
        QTest::qWait(300); // the other copter comes this long after Yes
        m_sim->carry(m_next.get());
        m_next->setNextSequence(uint8_t(m_sim->nextSequence() - 100));
        m_next->startHeartbeats(kUnitMs);
        m_next->sendHeartbeat();
        QTimer::singleShot(2500, m_sim.get(), [this] {
            m_sim->stopHeartbeats();
            m_sim->setDeaf(true);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!armEnds(ended).isEmpty(), kWait);
        const QString text = armEnds(ended).first();
        QVERIFY2(text.startsWith(words("cmdNameArm") + QLatin1Char(' ')), qPrintable(text));
        QVERIFY2(text.contains(words("actionNotSentSender").section(QStringLiteral("%1"), 1)), qPrintable(text));
        // Every late answer of the one leaving heard since: nothing of the
        // arm went to either.
        QTest::qWait(3000);
        QCOMPARE(armsReceived(*m_sim, 1), 0);
        QCOMPARE(armsReceived(*m_next, 1), 0);
    }

    // A slider streams RC overrides (channel 9, whose RC9_OPTION arms);
    // with no gap, the copter falls silent and another of the same type
    // takes its place on the same radio, its counter 100 behind, its own
    // uid. The stream stops at the station's first frame of the second
    // counter: no override written after it reaches the new copter while
    // the drag goes on, and the sliders say why.
    void streamStopsAtSecondCounter_data() { transports(); }
    void streamStopsAtSecondCounter()
    {
        QFETCH(int, transport);
        QVERIFY(open(transport));
        constexpr uint32_t kNextMode = 5;
        m_next = simlink::linkedVehicle({{QStringLiteral("RC9_OPTION"), 153, MAV_PARAM_TYPE_INT16}});
        m_next->setCustomMode(kNextMode);
        // The overrides written, numbered in channel 10, and how many had
        // been written when the station heard the new copter's first frame.
        int written = 0;
        int writtenWhenHeard = -1;
        const QMetaObject::Connection hearing
            = connect(link(), &MySerialPort::heartbeatSignal, this, [&](const mavlink_message_t &msg) {
                  if (writtenWhenHeard < 0 && mavlink_msg_heartbeat_get_custom_mode(&msg) == kNextMode)
                      writtenWhenHeard = written;
              });
        QTimer drag;
        connect(&drag, &QTimer::timeout, this, [&] {
            mavlink_rc_channels_override_t o {};
            o.target_system = 1;
            o.target_component = 1;
            o.chan9_raw = uint16_t(1500 + (written % 40) * 10);
            o.chan10_raw = uint16_t(1000 + ++written);
            link()->sendMaskedBytes(SK_PACK(MySerialPort::getMavlinkSystemIDValue(),
                                            MySerialPort::getMavlinkComponentID(), RC_CHANNELS_OVERRIDE, o));
        });
        drag.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE).isEmpty(), kWait);
        m_sim->stopHeartbeats();
        m_sim->setDeaf(true);
        m_sim->carry(m_next.get());
        m_next->setNextSequence(uint8_t(m_sim->nextSequence() - 100));
        m_next->startHeartbeats(kUnitMs);
        m_next->sendHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(writtenWhenHeard >= 0, kWait);
        // The drag goes on for two more seconds of the new copter.
        QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
        QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 20, kWait);
        drag.stop();
        disconnect(hearing);
        QVERIFY(written > writtenWhenHeard + 10);
        QList<int> late;
        for (const SimVehicle::Received &r : m_next->receivedOf(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE)) {
            const int number = mavlink_msg_rc_channels_override_get_chan10_raw(&r.msg) - 1000;
            if (number > writtenWhenHeard)
                late << number;
        }
        QVERIFY2(late.isEmpty(), qPrintable(QStringLiteral("heard at %1, then received %2")
                                                .arg(writtenWhenHeard)
                                                .arg(late.size())));
        QCOMPARE(link()->streamWords(), words("streamNotSentSender"));
    }

    // A job that sends no action of its own at a step (a backup's pieces
    // are fetched by pure questions) has the vehicle prove at that step
    // that it is still the one noted at the job's start: the same one, one
    // answer lost, is proven; another copter with its own uid and drone id
    // taking the link at that question, or a mark of a vehicle gone, is
    // refused in words.
    void sameVehicleCheck_data()
    {
        QTest::addColumn<int>("transport");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("key");
        const QList<QPair<const char *, int>> links {{"tcp", Tcp}, {"udp", Udp}, {"pty 57600", Pty}};
        for (const auto &l : links) {
            QTest::newRow(qPrintable(QStringLiteral("%1, same").arg(QLatin1String(l.first))))
                << l.second << "lost answer" << QString();
            QTest::newRow(qPrintable(QStringLiteral("%1, another").arg(QLatin1String(l.first))))
                << l.second << "swap" << "sameVehicleOther";
        }
        QTest::newRow("tcp, mark of an ended vehicle") << int(Tcp) << "ended" << "sameVehicleChanged";
    }
    void sameVehicleCheck()
    {
        QFETCH(int, transport);
        QFETCH(QString, fault);
        QFETCH(QString, key);
        QVERIFY(open(transport, "SIM0001"));
        MySerialPort::VehicleMark mark = link()->vehicleMark();
        QVERIFY(mark.who.any());
        if (fault == QLatin1String("lost answer"))
            m_sim->dropNext(MAVLINK_MSG_ID_AUTOPILOT_VERSION, 1);
        if (fault == QLatin1String("ended"))
            --mark.epoch;
        if (fault == QLatin1String("swap")) {
            const uint64_t other = m_sim->uid() + 1000;
            m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, [this, other](const mavlink_message_t &msg) {
                if (int(mavlink_msg_command_long_get_param1(&msg)) == MAVLINK_MSG_ID_AUTOPILOT_VERSION) {
                    m_sim->setUid(other);
                    m_commander->setDroneId("SIM0002");
                }
                return false;
            });
        }
        const int before = versionQuestionsReceived();
        bool ended = false;
        QString said;
        link()->proveSameVehicle(mark, QStringLiteral("backup"), [&](const QString &words) {
            ended = true;
            said = words;
        });
        QVERIFY(!ended); // never from inside the call
        QTRY_VERIFY_WITH_TIMEOUT(ended, kWait);
        QCOMPARE(said, key.isEmpty() ? QString() : words(qPrintable(key)));
        if (fault == QLatin1String("lost answer"))
            QVERIFY(versionQuestionsReceived() - before >= 2);
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, {});
    }
};

QTEST_MAIN(TestActionProof)
#include "tst_actionproof.moc"
