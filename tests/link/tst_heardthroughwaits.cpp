// A connect is heard whatever waits meanwhile: a handler of the vehicle's
// first heartbeat, of its answer to who it is or of its list's end waits in an
// event loop of its own (a plain one, the internet probe against a silent
// server on 127.0.0.1) while the vehicle talks, against the simulated vehicle
// over a pty, TCP and UDP; the station then hears it, asks who it is, reads
// its whole list, reads what came during the wait though nothing follows it,
// and goes on reading.

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "HttpServer.h"
#include "LinkTestSupport.h"
#include "SimLink.h"
#include "MySerialPort.h"
#include "NetConnectivity.h"
#include "SimVehicle.h"
#include "Vehicle.h"
#include "IdentityPace.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 30000;
// How long each wait lasts: many of the vehicle's heartbeats.
constexpr int kWaitMs = 1200;
constexpr int kBeatMs = 100;
constexpr int kParams = 40;

using namespace linktest;
enum Wait { EventLoop, Probe };
enum Moment { FirstHeartbeat, IdentityAnswer, ListEnd };
// The vehicle's last heartbeats before it falls quiet (nothing unasked).
constexpr int kLastBeats = 3;

} // namespace

Q_DECLARE_METATYPE(Wait)
Q_DECLARE_METATYPE(Moment)

class TestHeardThroughWaits : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    HttpServer m_silentServer;
    std::unique_ptr<SimVehicle> m_sim;
    quint16 m_stationPort = 0;

    MySerialPort *link() { return MySerialPort::getInstance(); }

    static void runWait(Wait wait)
    {
        switch (wait) {
        case EventLoop: {
            QEventLoop loop;
            QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
            loop.exec();
            break;
        }
        case Probe:
            // The server takes the request and says nothing: the probe waits
            // its whole limit.
            NetConnectivity::getInstance()->checkConnectivity();
            break;
        }
    }

    int identityQuestions() const
    {
        int n = 0;
        for (const SimVehicle::Received &r : m_sim->received())
            n += m_sim->isIdentityQuestion(r.msg);
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        QVERIFY(m_silentServer.start());
        HttpServer::Reply silence;
        silence.held = true;
        m_silentServer.setFallback(silence);
        QJsonArray settings;
        settings.append(QJsonObject {{QStringLiteral("linkByteMask"), linktest::wantedMask()}});
        settings.append(QJsonObject {{QStringLiteral("commandOffset"), linktest::wantedOffset()}});
        settings.append(QJsonObject {{QString::fromLatin1(NetConnectivity::kProbeUrlKey),
                                      m_silentServer.baseUrl() + QStringLiteral("/probe")}});
        QVERIFY(SettingsHandler::writeSettingsArray(settings));
        NetConnectivity::setTimeLimitMs(kWaitMs);
        // Made (and its first probe run) before any link opens.
        NetConnectivity::getInstance();
        installSubsystemHooks();
        m_stationPort = freeUdpPort();
        QVERIFY(m_stationPort != 0);
    }

    void cleanup()
    {
        link()->closeSerialPort(0);
        link()->vehicle().setTimings(Vehicle::Timings());
        link()->identityPace().setTimings(IdentityPace::Timings());
        m_sim.reset();
        m_silentServer.releaseHeld();
    }

    void cleanupTestCase() { m_silentServer.stop(); }

    void heardAfterTheWait_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Wait>("wait");
        QTest::addColumn<Moment>("moment");
        const QList<QPair<const char *, Kind>> kinds {{"pty", Pty}, {"tcp", Tcp}, {"udp", Udp}};
        const QList<QPair<const char *, Wait>> waits {{"event loop", EventLoop}, {"internet probe", Probe}};
        const QList<QPair<const char *, Moment>> moments {
            {"first heartbeat", FirstHeartbeat}, {"identity answer", IdentityAnswer}, {"list's end", ListEnd}};
        for (const auto &k : kinds)
            for (const auto &w : waits)
                for (const auto &m : moments)
                    QTest::addRow("%s, %s at the %s", k.first, w.first, m.first) << k.second << w.second
                                                                                 << m.second;
    }

    // The wait runs inside the station's handling of a frame the vehicle
    // sent, while the vehicle's heartbeats keep coming: once it is over the
    // station reads what came meanwhile and everything after it. At the
    // list's end the vehicle's last heartbeats come during the wait, and then
    // nothing (the station asks nothing for a long while, and takes no gap
    // for doubt): they are heard all the same.
    void heardAfterTheWait()
    {
        QFETCH(Kind, kind);
        QFETCH(Wait, wait);
        QFETCH(Moment, moment);
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setMask(LinkConstants::linkByteMask());
        m_sim->setCommandOffset(LinkConstants::commandOffset());
        m_sim->setUid(0x5a17001);
        m_sim->setParameters(manyParams(kParams));
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        QSignalSpy beats(link(), &MySerialPort::heartbeatSignal);
        QSignalSpy ended(link(), &MySerialPort::vehicleLinkClosed);

        if (moment == ListEnd) {
            Vehicle::Timings quiet;
            quiet.heartbeatGapMs = 10 * kWait;
            link()->vehicle().setTimings(quiet);
            IdentityPace::Timings seldom;
            seldom.steadyMs = 10 * kWait;
            link()->identityPace().setTimings(seldom);
        }

        bool waited = false;
        int beatsBefore = 0;
        QTimer lastBeats;
        lastBeats.setInterval(kBeatMs);
        int lastBeatsSent = 0;
        connect(&lastBeats, &QTimer::timeout, this, [&] {
            m_sim->sendHeartbeat();
            if (++lastBeatsSent == kLastBeats)
                lastBeats.stop();
        });
        QMetaObject::Connection once;
        const std::function<void()> waitOnce = [&] {
            if (waited)
                return;
            waited = true;
            disconnect(once);
            beatsBefore = beats.count();
            if (moment == ListEnd) {
                m_sim->stopHeartbeats();
                lastBeats.start();
            }
            runWait(wait);
        };
        if (moment == FirstHeartbeat)
            once = connect(link(), &MySerialPort::heartbeatSignal, this, waitOnce);
        else if (moment == IdentityAnswer)
            once = connect(link(), &MySerialPort::firmwareVersionSignal, this, waitOnce);
        else
            once = connect(link(), &MySerialPort::paramDownloadSuccessfully, this, waitOnce);

        QVERIFY(openTo(kind, *m_sim, m_stationPort, kBeatMs));
        QTRY_VERIFY_WITH_TIMEOUT(waited, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
        QCOMPARE(link()->paramTableSize(), kParams);
        QVERIFY(link()->vehicleHeard());
        QVERIFY(identityQuestions() >= 1);
        QVERIFY(!m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).isEmpty());
        if (moment == ListEnd) {
            QTRY_COMPARE_WITH_TIMEOUT(lastBeatsSent, kLastBeats, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(beats.count() >= beatsBefore + kLastBeats, kWait);
            m_sim->startHeartbeats(kBeatMs);
        }
        // And it goes on hearing the vehicle, whose link never ended: not
        // after a silence the station made by not reading.
        const int before = beats.count();
        QTRY_VERIFY_WITH_TIMEOUT(beats.count() >= before + 3, kWait);
        QVERIFY(link()->isSerialPortOpen());
        QCOMPARE(ended.count(), 0);
    }
};

QTEST_MAIN(TestHeardThroughWaits)
#include "tst_heardthroughwaits.moc"
