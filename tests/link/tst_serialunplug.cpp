// A serial adapter pulled out while the link is up, against the simulated
// vehicle on a pseudo-terminal whose vehicle side closes (the station's end
// is hung up: reads end, writes fail with EIO, as a USB port that is gone).

#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "CommLinkSettings.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "SerialPortLister.h"
#include "SimVehicle.h"
#include "Wiring.h"

namespace {
// The link's own timers out of the way: only the port may end the link.
constexpr int kSlowUnitMs = 100000;
constexpr int kParams = 100;
constexpr int kWait = 10000;
// A pulled cable ends the link about at once, not at the disconnect timer.
constexpr int kEndWithinMs = 2000;
// One line per link end is the rule; a few leave room for a text per
// direction.
constexpr int kMaxErrorLines = 3;

QtMessageHandler s_previousHandler = nullptr;
int s_errorLines = 0;

// Counts the link's error lines, and passes on only the first few, so that a
// station logging in a loop does not drown the test's own output.
void countErrorLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("Link error")) && ++s_errorLines > kMaxErrorLines)
        return;
    s_previousHandler(type, context, text);
}
} // namespace

class TestSerialUnplug : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    MySerialPort *m_link = nullptr;
    std::unique_ptr<SimVehicle> m_sim;

    bool plugNewVehicle()
    {
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setMask(LinkConstants::linkByteMask());
        m_sim->setCommandOffset(LinkConstants::commandOffset());
        QList<SimVehicle::Param> params;
        for (int i = 0; i < kParams; ++i)
            params.append({QStringLiteral("P%1").arg(i), float(i), MAV_PARAM_TYPE_REAL32});
        m_sim->setParameters(params);
        // Slow enough to be caught part way through.
        m_sim->setParamPacing(5, 100);
        if (!m_sim->openPty())
            return false;
        const QString path = m_sim->ptyPath();
        SerialPortLister::setProvider([path] {
            return QList<SerialPortEntry> {{path, QStringLiteral("usb serial device"), 0}};
        });
        CommLinkSettings::getInstance()->connectSerialPort(path, 57600, 8, 0, 0);
        m_link->setInterFace(MySerialPort::SerialKind);
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_link = MySerialPort::getInstance();
        m_link->setTimeUnitMs(kSlowUnitMs);
        // A re-request of a missing index could take the rest of the list at
        // once; the download keeps the vehicle's pace.
        m_link->setMissingIndexIntervalMs(kSlowUnitMs);
        s_previousHandler = qInstallMessageHandler(countErrorLines);
    }

    void cleanupTestCase() { qInstallMessageHandler(s_previousHandler); }

    // Every case has a pty of its own: an unplugged one is gone for good.
    void init() { QVERIFY(plugNewVehicle()); }

    void cleanup()
    {
        m_link->closeSerialPort(0);
        m_sim.reset();
    }

    void unplugEndsTheLink_data()
    {
        QTest::addColumn<int>("atPercent");
        QTest::addColumn<bool>("heard");
        QTest::newRow("during the download") << 40 << true;
        // Nothing is asked of a vehicle before its first heartbeat: no
        // download runs, and no vehicle is lost.
        QTest::newRow("before the vehicle's first heartbeat") << 0 << false;
        QTest::newRow("after the download") << 100 << true;
    }

    void unplugEndsTheLink()
    {
        QFETCH(int, atPercent);
        QFETCH(bool, heard);
        m_sim->setBeatsToNewListener(heard);
        m_link->openSerialPort();
        QVERIFY(m_link->isSerialPortOpen());
        if (heard) {
            m_sim->sendHeartbeat();
            QTRY_VERIFY_WITH_TIMEOUT(m_link->vehicleHeard(), kWait);
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_link->paramTableSize() >= kParams * atPercent / 100, kWait);
        QCOMPARE(m_link->paramDownloadComplete(), atPercent == 100);
        QCOMPARE(m_link->vehicleHeard(), heard);

        QSignalSpy closed(m_link, &MySerialPort::vehicleLinkClosed);
        QSignalSpy lost(m_link, &MySerialPort::showMessageBoxSerialPortDisconnected);
        s_errorLines = 0;
        m_sim->unplugPty();
        // What the station sends meanwhile (its heartbeat, a request) meets
        // the dead port too.
        m_link->writeHeartbeat();

        QTRY_VERIFY2_WITH_TIMEOUT(!m_link->isSerialPortOpen(),
                                  qPrintable(QStringLiteral("still connected, %1 error lines")
                                                 .arg(s_errorLines)),
                                  kEndWithinMs);
        // The port is closed: nothing of it can report any more.
        QVERIFY(!m_link->isLinkOpen());
        QCOMPARE(closed.count(), 1);
        // Said either way, in words of its own when no vehicle was heard.
        QCOMPARE(lost.count(), 1);
        QCOMPARE(m_link->linkEndKey(),
                 heard ? QStringLiteral("linkLost") : QStringLiteral("linkEndedBeforeVehicle"));
        QCOMPARE(m_link->paramTableSize(), 0);
        QVERIFY2(s_errorLines <= kMaxErrorLines, qPrintable(QString::number(s_errorLines)));

        // The failed port leaves nothing behind: the adapter plugged in again
        // gives a link like any other, which says nothing of the last one.
        QVERIFY(plugNewVehicle());
        closed.clear();
        m_link->openSerialPort();
        QTRY_VERIFY_WITH_TIMEOUT(m_link->paramDownloadComplete(), kWait);
        QVERIFY(m_link->isSerialPortOpen());
        QVERIFY(m_link->isLinkOpen());
        QCOMPARE(closed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSerialUnplug)
#include "tst_serialunplug.moc"
