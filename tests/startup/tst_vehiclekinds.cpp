// The vehicle's kind as the station names it, against the simulated vehicle
// over TCP: a kind nothing names is said as unknown, and PX4's own words for
// a refused arm are the refusal's words.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CommandSender.h"
#include "Flightflyplanning.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "UIUpdater.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 20000;
constexpr int kUnitMs = 100;

QList<SimVehicle::Param> copterParams()
{
    return {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("FRAME_TYPE"), 0, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("ANGLE_MAX"), 3000, MAV_PARAM_TYPE_REAL32}};
}
} // namespace

class TestVehicleKinds : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;

    MySerialPort *link() { return MySerialPort::getInstance(); }
    UIUpdater *ui() { return UIUpdater::getInstance(); }
    QString words(const char *key) { return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key)); }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        link()->setTimeUnitMs(kUnitMs);
        link()->setTelemTimeOut(100);
    }

    void cleanup()
    {
        link()->closeSerialPort(0);
        m_sim.reset();
    }

    // A heartbeat type the station knows no modes of, and no banner that
    // names the firmware: said as unknown (with the type), no mode named;
    // a type or a banner that names the kind says nothing.
    void unknownKindSaid_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("banner");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("type 0, no banner") << int(MAV_TYPE_GENERIC) << QStringList() << true;
        QTest::newRow("quadrotor, no banner") << int(MAV_TYPE_QUADROTOR) << QStringList() << false;
        QTest::newRow("type 0, copter banner")
            << int(MAV_TYPE_GENERIC) << QStringList {QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")} << false;
    }
    void unknownKindSaid()
    {
        QFETCH(int, type);
        QFETCH(QStringList, banner);
        QFETCH(bool, unknown);
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setVehicleType(uint8_t(type));
        m_sim->setParameters(copterParams());
        m_sim->setBanner(banner);
        QVERIFY(simlink::connectTo(*m_sim, kUnitMs, kWait));
        QSignalSpy beats(link(), &MySerialPort::heartbeatSignal);
        QTRY_VERIFY_WITH_TIMEOUT(beats.count() >= 2, kWait);
        const QString said = words("vehicleKindUnknown").arg(type);
        if (unknown) {
            QTRY_COMPARE_WITH_TIMEOUT(ui()->kindUnknownWords(), said, kWait);
            QVERIFY(ui()->kindUnknownWords().contains(QStringLiteral("heartbeat type 0")));
            QCOMPARE(ui()->vehicleKindWord(), QString());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(ui()->vehicleKindWord(), QStringLiteral("copter"), kWait);
            QCOMPARE(ui()->kindUnknownWords(), QString());
        }
        // The words were this vehicle's.
        link()->closeSerialPort(0);
        QCOMPARE(ui()->kindUnknownWords(), QString());
    }

    // PX4 says why it refused to arm in its own words, before or after the
    // refusal: they are the refusal's words.
    void px4RefusalTextsJoined_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("afterAnswer");
        QTest::newRow("Preflight Fail, before the answer")
            << QStringLiteral("Preflight Fail: Accel Sensor 0 missing") << false;
        QTest::newRow("Preflight Fail, after the answer")
            << QStringLiteral("Preflight Fail: ekf2 missing data") << true;
        QTest::newRow("Arming denied, after the answer")
            << QStringLiteral("Arming denied: Resolve system health failures") << true;
    }
    void px4RefusalTextsJoined()
    {
        QFETCH(QString, reason);
        QFETCH(bool, afterAnswer);
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setPx4(true);
        m_sim->setParameters(SimVehicle::px4Parameters());
        m_sim->setBanner({});
        m_sim->setArmRefusal(reason, afterAnswer);
        QVERIFY(simlink::connectTo(*m_sim, kUnitMs, kWait));
        QTRY_VERIFY_WITH_TIMEOUT(link()->px4Vehicle(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0, kWait);
        CommandSender::instance()->dismissEnds();
        Flightflyplanning::instance()->setFlightArmed();
        QTRY_VERIFY2_WITH_TIMEOUT(CommandSender::instance()->lastText().contains(reason),
                                  qPrintable(CommandSender::instance()->lastText()), kWait);
        QVERIFY(!CommandSender::instance()->lastGood());
        QVERIFY(!m_sim->armed());
    }
};

QTEST_MAIN(TestVehicleKinds)
#include "tst_vehiclekinds.moc"
