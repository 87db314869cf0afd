// The record's rows of the vehicle's own events (the warnings it sends, its
// arming, disarming and mode changes) go under the drone that did them, as
// its answers prove it, or under none when the station cannot tell: a copter
// that takes the link with no gap, two vehicles on one system id, a vehicle
// in doubt. The link keeps them with no page loaded, and after a shared id or
// a swap each event is one row. Against the simulated vehicle and its maker's
// commander over TCP and UDP, the rows read back from the notification store
// (SQLite in a temporary folder).

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CommandSender.h"

#include "FlightNotifications.h"
#include "HandleMavlinkResponse.h"
#include "LinkConstants.h"
#include "LocalStrings.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "SimCommander.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "StoredNotifications.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 20000;
constexpr int kUnitMs = 100;

using simlink::Tcp;
using simlink::Udp;

QString words(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
}
} // namespace

class TestRecordOwner : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;
    std::unique_ptr<SimCommander> m_commander;

    MySerialPort *link() { return MySerialPort::getInstance(); }

    bool open(const QByteArray &droneId, int transport = Tcp)
    {
        m_sim = simlink::linkedVehicle({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
        m_commander = std::make_unique<SimCommander>(m_sim.get());
        m_commander->setDroneId(droneId);
        if (transport == Tcp) {
            if (!simlink::connectTo(*m_sim, kUnitMs, kWait))
                return false;
        } else {
            QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
            if (!simlink::openOver(*m_sim, transport, kUnitMs))
                return false;
            if (!downloaded.wait(kWait) && downloaded.isEmpty())
                return false;
        }
        return QTest::qWaitFor([&] {
            return link()->vehicle().uid() != 0 && link()->vehicle().answeredDroneId() == QString::fromLatin1(droneId)
                   && link()->droneIdProperty() == QString::fromLatin1(droneId);
        }, kWait);
    }

    static void transports()
    {
        QTest::addColumn<int>("transport");
        QTest::newRow("tcp") << int(Tcp);
        QTest::newRow("udp") << int(Udp);
    }

    // The rows stored from now on, each "drone id|text".
    int mark() const { return storedNotifications().size(); }
    static QStringList rowsSince(int mark)
    {
        QStringList rows;
        const QList<FlightNotificationRow> all = storedNotifications();
        for (int i = mark; i < all.size(); ++i)
            rows << all.at(i).droneId + QLatin1Char('|') + all.at(i).text;
        return rows;
    }
    // The vehicle's own state rows among them.
    static QStringList stateRowsSince(int mark)
    {
        QStringList rows;
        for (const QString &r : rowsSince(mark)) {
            const QString text = r.section(QLatin1Char('|'), 1);
            if (text == words("armClicked") || text == words("disarmClicked") || text.startsWith(words("modeChngeTo")))
                rows << r;
        }
        return rows;
    }

    // Armed or disarmed, by the vehicle itself (a stick, another station)
    // or by the station's press, seen in its heartbeat.
    bool arm(bool on, bool pressed)
    {
        if (pressed) {
            CommandSender::Command c;
            c.command = MAV_CMD_COMPONENT_ARM_DISARM;
            c.params = {on ? 1.f : 0.f, 0, 0, 0, 0, 0, 0};
            CommandSender::instance()->send(c);
        } else {
            m_sim->setBaseMode(on ? 0xD1 : 0x51);
        }
        return QTest::qWaitFor([&] { return link()->vehicle().armed() == (on ? 1 : 0); }, kWait);
    }

    // A flight's rows under `droneId`, one a line.
    static QString flightRows(const QString &droneId)
    {
        return QStringList {droneId + QLatin1Char('|') + words("armClicked"),
                            droneId + QLatin1Char('|') + words("modeChngeTo") + QStringLiteral("LOITER"),
                            droneId + QLatin1Char('|') + words("disarmClicked")}
            .join(QLatin1Char('\n'));
    }

    // A flight: armed, LOITER, disarmed; the rows it leaves.
    QStringList fly(const QString &droneId, bool pressed)
    {
        const int before = mark();
        if (!arm(true, pressed))
            return {QStringLiteral("not armed")};
        m_sim->setCustomMode(5);
        if (!QTest::qWaitFor([&] { return stateRowsSince(before).size() == 2; }, kWait))
            return stateRowsSince(before);
        if (!arm(false, pressed))
            return {QStringLiteral("not disarmed")};
        QTest::qWaitFor([&] { return stateRowsSince(before).join(QLatin1Char('\n')) == flightRows(droneId); }, kWait);
        return stateRowsSince(before);
    }

    // The drone id the row of `text` is stored under; "?" while there is
    // no such row.
    static QString ownerOf(const QString &text)
    {
        for (const FlightNotificationRow &r : storedNotifications())
            if (r.text == text)
                return r.droneId;
        return QStringLiteral("?");
    }

    // The vehicle says `text`, a row of its own.
    void say(const QString &text) { m_sim->sendStatusText(text, MAV_SEVERITY_WARNING); }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        HandleMavlinkResponse::getInstance(); // the warnings' writer, as the station makes it
        link()->setTimeUnitMs(kUnitMs);
        link()->setTelemTimeOut(100);
    }

    void init() { simlink::setQuickDoubt(kUnitMs); }

    void cleanup()
    {
        m_commander.reset();
        simlink::endCase(m_sim);
    }

    // The vehicle's event waits for its answers and then is its drone's.
    void provenVehicleOwnsItsRow()
    {
        QVERIFY(open("SIM0001"));
        say(QStringLiteral("A says one"));
        QTRY_COMPARE_WITH_TIMEOUT(ownerOf(QStringLiteral("A says one")), QStringLiteral("SIM0001"), kWait);
        QCOMPARE(FlightNotifications::instance()->pendingVehicleEvents(), 0);
    }

    // Another copter (its own uid and drone id, the same boot time) takes
    // the link with no gap and speaks before the station knows: its words
    // are under no drone (neither the old one's, nor the new one's, which
    // the answer only proves from then on); its next words are its own.
    void swapWithNoGap()
    {
        QVERIFY(open("SIM0001"));
        say(QStringLiteral("A before the swap"));
        QTRY_COMPARE_WITH_TIMEOUT(ownerOf(QStringLiteral("A before the swap")), QStringLiteral("SIM0001"), kWait);
        const uint64_t other = m_sim->uid() + 1000;
        m_sim->setUid(other);
        m_commander->setDroneId("SIM0002");
        say(QStringLiteral("B, heard as A"));
        QTRY_COMPARE_WITH_TIMEOUT(link()->vehicle().uid(), other, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(FlightNotifications::instance()->pendingVehicleEvents(), 0, kWait);
        QCOMPARE(ownerOf(QStringLiteral("B, heard as A")), QString());
        QTRY_COMPARE_WITH_TIMEOUT(link()->droneIdProperty(), QStringLiteral("SIM0002"), kWait);
        // Its heartbeat begins it on the link (a word before it is no one's).
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().heard() && !link()->vehicleIdentifying(), kWait);
        say(QStringLiteral("B after its answer"));
        QTRY_COMPARE_WITH_TIMEOUT(ownerOf(QStringLiteral("B after its answer")), QStringLiteral("SIM0002"), kWait);
        // Nothing moved the rows of either since.
        QCOMPARE(ownerOf(QStringLiteral("A before the swap")), QStringLiteral("SIM0001"));
        QCOMPARE(ownerOf(QStringLiteral("B, heard as A")), QString());
    }

    // Two vehicles speak with system id 1 (booted together, told apart by
    // their answers): whatever either says is under no drone, also once the
    // other has gone and the one left is proven.
    void sharedSystemId()
    {
        QVERIFY(open("SIM0001"));
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().bootTimeHeard(), kWait);
        QTimer attitude; // its clock, as a flying vehicle sends it
        connect(&attitude, &QTimer::timeout, this, [this] { m_sim->sendAttitude(); });
        attitude.start(kUnitMs);
        m_sim->setSecondVehicle(true, m_sim->bootTimeMs() + 1);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().sharedSystemId(), kWait);
        for (int i = 0; i < 3; ++i)
            say(QStringLiteral("shared %1").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(ownerOf(QStringLiteral("shared 2")), QString(), kWait);
        QCOMPARE(FlightNotifications::instance()->pendingVehicleEvents(), 0);
        m_sim->setSecondVehicle(false);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicle().sharedSystemId() && !link()->vehicleIdentifying(), kWait);
        say(QStringLiteral("alone again"));
        QTRY_COMPARE_WITH_TIMEOUT(ownerOf(QStringLiteral("alone again")), QStringLiteral("SIM0001"), kWait);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(ownerOf(QStringLiteral("shared %1").arg(i)), QString());
    }

    // The vehicle in doubt after a silence of its own, its answers withheld
    // a moment: what it says then is under no drone, though the doubt ends
    // with the same vehicle; what it said just before (not yet proven when
    // the doubt began) is its own once its answers come.
    void doubt()
    {
        QVERIFY(open("SIM0001"));
        m_sim->setAnswersAutopilotVersion(false);
        m_commander->setSilent(0, true);
        say(QStringLiteral("before the doubt"));
        QTRY_COMPARE_WITH_TIMEOUT(ownerOf(QStringLiteral("before the doubt")), QString(), kWait);
        m_sim->stopHeartbeats();
        QTest::qWait(4 * kUnitMs); // the vehicle's silence itself, not a wait for the station
        m_sim->startHeartbeats(kUnitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicle().confirmed(), kWait);
        say(QStringLiteral("in doubt"));
        QTRY_COMPARE_WITH_TIMEOUT(ownerOf(QStringLiteral("in doubt")), QString(), kWait);
        m_sim->setAnswersAutopilotVersion(true);
        m_commander->setSilent(0, false);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().confirmed(), kWait);
        QCOMPARE(link()->vehicle().uid(), m_sim->uid());
        QTRY_COMPARE_WITH_TIMEOUT(ownerOf(QStringLiteral("before the doubt")), QStringLiteral("SIM0001"), kWait);
        QCOMPARE(ownerOf(QStringLiteral("in doubt")), QString());
    }

    // A flight with no page loaded at all: the vehicle's first state
    // (disarmed, STABILIZE) is where it stands, no row; each change it makes
    // is one row under its drone, whether it armed itself or the station
    // pressed Arm.
    void flightWithNoPage_data()
    {
        QTest::addColumn<int>("transport");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("tcp, the vehicle's own") << int(Tcp) << false;
        QTest::newRow("udp, the station's presses") << int(Udp) << true;
    }
    void flightWithNoPage()
    {
        QFETCH(int, transport);
        QFETCH(bool, pressed);
        const int before = mark();
        QVERIFY(open("SIM0001", transport));
        QTRY_COMPARE_WITH_TIMEOUT(link()->vehicle().armed(), 0, kWait);
        const QStringList flown = fly(QStringLiteral("SIM0001"), pressed);
        QCOMPARE(flown.join(QLatin1Char('\n')), flightRows(QStringLiteral("SIM0001")));
        QCOMPARE(stateRowsSince(before), flown);
    }

    // Two vehicles spoke with system id 1, then one is left: the one left
    // begins anew (its first state no row), and the arm the station asks of
    // it, and the rest of its flight, are its rows.
    void flightAfterSharedSystemId_data() { transports(); }
    void flightAfterSharedSystemId()
    {
        QFETCH(int, transport);
        QVERIFY(open("SIM0001", transport));
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().bootTimeHeard(), kWait);
        QTimer attitude; // its clock, as a flying vehicle sends it
        connect(&attitude, &QTimer::timeout, this, [this] { m_sim->sendAttitude(); });
        attitude.start(kUnitMs);
        m_sim->setSecondVehicle(true, m_sim->bootTimeMs() + 1);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().sharedSystemId(), kWait);
        m_sim->setSecondVehicle(false);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicle().sharedSystemId() && !link()->vehicleIdentifying(), kWait);
        const int before = mark();
        const QStringList flown = fly(QStringLiteral("SIM0001"), true);
        QCOMPARE(flown.join(QLatin1Char('\n')), flightRows(QStringLiteral("SIM0001")));
        QCOMPARE(stateRowsSince(before), flown);
    }

    // Another copter takes the link: one row says so, however many of its
    // answers and frames tell it; the new one's first state is no change
    // of the last one's, and its own flight is its rows.
    void swapIsOneRow_data() { transports(); }
    void swapIsOneRow()
    {
        QFETCH(int, transport);
        QVERIFY(open("SIM0001", transport));
        const int before = mark();
        const uint64_t other = m_sim->uid() + 1000;
        m_sim->setUid(other);
        m_commander->setDroneId("SIM0002");
        say(QStringLiteral("B, heard as A"));
        QTRY_COMPARE_WITH_TIMEOUT(link()->vehicle().uid(), other, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(link()->droneIdProperty(), QStringLiteral("SIM0002"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().heard() && !link()->vehicleIdentifying(), kWait);
        const QStringList flown = fly(QStringLiteral("SIM0002"), true);
        QCOMPARE(flown.join(QLatin1Char('\n')), flightRows(QStringLiteral("SIM0002")));
        QStringList swaps;
        for (const QString &r : rowsSince(before))
            if (r.section(QLatin1Char('|'), 1).startsWith(words("vehicleReplaced")))
                swaps << r;
        QCOMPARE(swaps.size(), 1);
        QCOMPARE(stateRowsSince(before), flown);
    }
};

QTEST_MAIN(TestRecordOwner)
#include "tst_recordowner.moc"
