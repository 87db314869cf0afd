// The flight-mode switch against the simulated vehicle over TCP: the slots
// and their page indexes (with the no-entry cases), the writes as PARAM_SET
// frames, the switch position from the vehicle's RC_CHANNELS, SIMPLE, the
// mode request by name, and the creatable FlightModes that sends nothing.

#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include "ChannelTestSupport.h"
#include "FlightModes.h"
#include "FlightModesController.h"
#include "FlyTestSupport.h"
#include "ReadDatabase.h"
#include "UIUpdater.h"
#include "VehicleTypeManager.h"
#include "Wiring.h"

using flytest::kWait;

namespace {
// One PARAM_SET frame the simulated vehicle received, decoded to its name and value.
struct ParamSet
{
    QString name;
    float value;
};
} // namespace

class TestFlightModeSlots : public QObject
{
    Q_OBJECT

private:
    // The working folder for the whole test, entered in initTestCase.
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;
    FlightModesController *m_modes = nullptr;

    static void store(const QString &name, float value)
    {
        // Stores the value only in the station's parameter table; slotsWritten expects a single
        // PARAM_SET after a store, so this sends no frame.
        ReadDatabase().updateValueInDatabase(name, value);
    }

    QList<ParamSet> paramSets() const
    {
        QList<ParamSet> sets;
        // Only the PARAM_SET frames among everything the vehicle has received since the last
        // clearReceived.
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
            mavlink_param_set_t p;
            mavlink_msg_param_set_decode(&r.msg, &p);
            // A MAVLink param_id fills 16 bytes without a terminating zero when the name is full,
            // so strnlen bounds it.
            sets.append({QString::fromLatin1(p.param_id, int(strnlen(p.param_id, 16))), p.param_value});
        }
        return sets;
    }

    // The vehicle's RC_CHANNELS, handled by the station's dispatcher.
    void sendChannels(const QList<uint16_t> &firstEight)
    {
        mavlink_rc_channels_t rc {};
        // Pointers to channels 1 to 8, so the loop can fill them by index.
        uint16_t *ch[8] = {&rc.chan1_raw, &rc.chan2_raw, &rc.chan3_raw, &rc.chan4_raw,
                           &rc.chan5_raw, &rc.chan6_raw, &rc.chan7_raw, &rc.chan8_raw};
        for (int i = 0; i < 8; ++i)
            *ch[i] = firstEight.value(i);
        rc.chancount = 8;
        // The spy is made before sending, so the station's handling can't be missed.
        QSignalSpy handled(m_link, &MySerialPort::rcPWMChannelSignal);
        SIM_SEND(*m_sim, RC_CHANNELS, rc);
        // The case goes on only once the station's dispatcher has handled the frame.
        QVERIFY(handled.wait(kWait));
    }

private slots:
    void initTestCase()
    {
        // Enters the temporary folder, so the parameter table and files land there.
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        // A vehicle that at first reports only FRAME_CLASS 1.
        m_sim = channeltest::makeVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
        QVERIFY(m_sim);
        m_link = MySerialPort::getInstance();
        // Opens the link and downloads the vehicle's parameters before any case runs.
        QVERIFY(channeltest::openAndDownload());
        m_modes = FlightModesController::instance();
    }

    void init()
    {
        // Every case needs the link open; slotsRead closes it and opens it again.
        QVERIFY(m_link->isSerialPortOpen());
        channeltest::settle(m_sim);
        // Clearing here means paramSets sees only the frames the case itself caused.
        m_sim->clearReceived();
    }

    void pwmBands_data()
    {
        QTest::addColumn<int>("pwm");
        QTest::addColumn<int>("slot");
        // Band edges: up to 1230 slot 1, 1231 to 1360 slot 2, 1361 to 1490 slot 3, 1491 to 1620
        // slot 4, 1621 to 1749 slot 5, 1750 and above slot 6.
        const int rows[][2] = {{0, 1},    {1230, 1}, {1231, 2}, {1360, 2}, {1361, 3},
                               {1490, 3}, {1491, 4}, {1620, 4}, {1621, 5}, {1749, 5},
                               {1750, 6}, {2200, 6}, {65535, 6}};
        for (const auto &r : rows)
            QTest::newRow(qPrintable(QString::number(r[0]))) << r[0] << r[1];
    }

    // Through the vehicle's channel 3.
    void pwmBands()
    {
        QFETCH(int, pwm);
        QFETCH(int, slot);
        // FLTMODE_CH 3 makes the third value of the frame the switch position.
        store(QStringLiteral("FLTMODE_CH"), 3);
        sendChannels({1100, 1100, uint16_t(pwm), 1100, 1100, 1100, 1100, 1100});
        QCOMPARE(m_modes->getRcChannelPwmValue(), slot);
        // The static mapping gives the same slot as the received frame.
        QCOMPARE(FlightModesController::slotOfPwm(pwm), slot);
    }

    void modeChannel_data()
    {
        QTest::addColumn<float>("channel");
        QTest::addColumn<int>("slot");
        // The last RC_CHANNELS left channel 1 at 1300 (slot 2).
        QTest::newRow("FLTMODE_CH 5") << 5.0f << 6;
        // Channel 8 is at 1100, slot 1.
        QTest::newRow("FLTMODE_CH 8") << 8.0f << 1;
        // A channel outside 1 to 8 leaves the slot the first frame gave.
        QTest::newRow("FLTMODE_CH 0: kept") << 0.0f << 2;
        QTest::newRow("FLTMODE_CH 9: kept") << 9.0f << 2;
        // The fraction is dropped: 5.9 reads channel 5.
        QTest::newRow("FLTMODE_CH 5.9: channel 5") << 5.9f << 6;
    }

    void modeChannel()
    {
        QFETCH(float, channel);
        QFETCH(int, slot);
        store(QStringLiteral("FLTMODE_CH"), 1);
        sendChannels({1300, 1100, 1100, 1100, 1100, 1100, 1100, 1100});
        // The first frame sets the slot that the out-of-range rows expect to keep.
        QCOMPARE(m_modes->getRcChannelPwmValue(), 2);
        store(QStringLiteral("FLTMODE_CH"), channel);
        sendChannels({1100, 1500, 1000, 1500, 1800, 1100, 1100, 1100});
        QCOMPARE(m_modes->getRcChannelPwmValue(), slot);
    }

    void slotsRead_data()
    {
        QTest::addColumn<QList<float>>("stored"); // FLTMODE1..6; NaN: absent
        QTest::addColumn<QList<int>>("indexes");
        const float absent = qQNaN();
        // 5, 6 and 9 show as page indexes 0, 1 and 2; the same rows appear in slotsWritten.
        QTest::newRow("the three modes") << QList<float> {5, 6, 9, 5, 6, 9} << QList<int> {0, 1, 2, 0, 1, 2};
        // Stabilize, Acro, AltHold are not Loiter, RTL, Land.
        QTest::newRow("other modes: no entry") << QList<float> {0, 1, 2, 5, 6, 9} << QList<int> {-1, -1, -1, 0, 1, 2};
        // 9.7 is truncated to 9 and shows as index 2.
        QTest::newRow("Auto and Guided") << QList<float> {3, 4, 17, 6, 9.7f, 5} << QList<int> {-1, -1, -1, 1, 2, 0};
        // A slot missing from the vehicle's table shows as -1.
        QTest::newRow("slots the vehicle lacks") << QList<float> {5, absent, 9, absent, 6, absent} << QList<int> {0, -1, 2, -1, 1, -1};
    }

    void slotsRead()
    {
        QFETCH(QList<float>, stored);
        QFETCH(QList<int>, indexes);
        // A fresh table for this case: the vehicle's FRAME_CLASS only.
        m_link->closeSerialPort(0);
        QList<SimVehicle::Param> params {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}};
        for (int i = 0; i < 6; ++i)
            if (!qIsNaN(stored.at(i)))
                params.append({QStringLiteral("FLTMODE%1").arg(i + 1), stored.at(i), MAV_PARAM_TYPE_INT8});
        // FLTMODE_CH and SIMPLE are in every table, so the channel check below holds in every row.
        params.append({QStringLiteral("FLTMODE_CH"), 5, MAV_PARAM_TYPE_INT8});
        params.append({QStringLiteral("SIMPLE"), 0, MAV_PARAM_TYPE_INT8});
        m_sim->setParameters(params);
        QVERIFY(channeltest::openAndDownload());
        // The controller reads the slots again from the newly downloaded table.
        m_modes->getAllUpdatedFlightModesFromDatabase();
        const QList<int> got {m_modes->getFlightMode1(), m_modes->getFlightMode2(),
                              m_modes->getFlightMode3(), m_modes->getFlightMode4(),
                              m_modes->getFlightMode5(), m_modes->getFlightMode6()};
        QCOMPARE(got, indexes);
        QCOMPARE(m_modes->getFlightModeChannel(), 5);
        // Reading writes nothing.
        channeltest::settle(m_sim);
        QVERIFY(paramSets().isEmpty());
    }

    void slotsWritten_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("written"); // -1: nothing
        QTest::newRow("Loiter") << 0 << 5;
        QTest::newRow("RTL") << 1 << 6;
        QTest::newRow("Land") << 2 << 9;
        // An index past the three known modes is written unchanged.
        QTest::newRow("4 as it is") << 4 << 4;
        QTest::newRow("no entry: nothing") << -1 << -1;
    }

    void slotsWritten()
    {
        QFETCH(int, index);
        QFETCH(int, written);
        // Storing 1 first shows that a no-entry write leaves the stored value at 1.
        store(QStringLiteral("FLTMODE3"), 1);
        m_modes->setFlightMode3(index);
        channeltest::settle(m_sim);
        const QList<ParamSet> sets = paramSets();
        ReadDatabase table;
        table.readFromDatabase(QStringLiteral("FLTMODE3"));
        // For index -1 nothing is sent and the table keeps 1.
        if (written < 0) {
            QVERIFY(sets.isEmpty());
            QCOMPARE(table.getParamValue(), 1.0f);
            return;
        }
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets.first().name, QStringLiteral("FLTMODE3"));
        QCOMPARE(sets.first().value, float(written));
        // The written value is also stored in the station's table.
        QCOMPARE(table.getParamValue(), float(written));
        // Reading the slot back gives the index of the written mode.
        QCOMPARE(m_modes->getFlightMode3(), FlightModesController::indexOfMode(written));
    }

    void simpleMask_data()
    {
        QTest::addColumn<float>("simple");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << 0.0f << 0;
        // 63 shows as 1.
        QTest::newRow("63") << 63.0f << 1;
        // Any other mask, such as 1 or 62, has no entry and shows as -1.
        QTest::newRow("1") << 1.0f << -1;
        QTest::newRow("62") << 62.0f << -1;
    }

    void simpleMask()
    {
        QFETCH(float, simple);
        QFETCH(int, shown);
        store(QStringLiteral("SIMPLE"), simple);
        m_modes->getAllUpdatedFlightModesFromDatabase();
        QCOMPARE(m_modes->getSimpleMode(), shown);
    }

    void channelAndSimpleWrites()
    {
        m_modes->setFlightModeChannel(7);
        // The two writes go out in call order, checked by position below.
        m_modes->setSimpleMode(63);
        channeltest::settle(m_sim);
        const QList<ParamSet> sets = paramSets();
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets.at(0).name, QStringLiteral("FLTMODE_CH"));
        QCOMPARE(sets.at(0).value, 7.0f);
        QCOMPARE(sets.at(1).name, QStringLiteral("SIMPLE"));
        QCOMPARE(sets.at(1).value, 63.0f);
        QCOMPARE(m_modes->getFlightModeChannel(), 7);
        // The SIMPLE value 63 shows as 1.
        QCOMPARE(m_modes->getSimpleMode(), 1);
    }

    void modeByName_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("customMode"); // -1: nothing sent
        // LOITER is custom mode 5 for a copter.
        QTest::newRow("LOITER, copter") << "QuadCopter" << "LOITER" << 5;
        // Names are matched case-sensitively: "Loiter" sends nothing.
        QTest::newRow("Loiter, copter: case matters") << "QuadCopter" << "Loiter" << -1;
        // QRTL is custom mode 21 for a quadplane.
        QTest::newRow("QRTL, quadplane") << "QuadPlane" << "QRTL" << 21;
    }

    void modeByName()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(int, customMode);
        VehicleTypeManager::instance()->setCurrentVehicleType(type);
        // The third value, 0xD1, comes back as the base_mode of the SET_MODE frame.
        UIUpdater::getInstance()->setHeartbeatData(2, 3, 0xD1, 0, 3, 3);
        m_modes->setFlightMode(name);
        // Waits until the frames the station sent have reached the simulated vehicle.
        QVERIFY(flytest::drain(m_sim));
        const QList<SimVehicle::Received> got = m_sim->receivedOf(MAVLINK_MSG_ID_SET_MODE);
        QCOMPARE(got.size(), customMode < 0 ? 0 : 1);
        if (customMode < 0)
            return;
        mavlink_set_mode_t m;
        mavlink_msg_set_mode_decode(&got.first().msg, &m);
        QCOMPARE(m.custom_mode, uint32_t(customMode));
        QCOMPARE(m.base_mode, uint8_t(0xD1));
        QCOMPARE(m.target_system, uint8_t(1));
        // The station sends as system 255, component 190.
        QCOMPARE(got.first().msg.sysid, uint8_t(255));
        QCOMPARE(got.first().msg.compid, uint8_t(190));
    }

    void modeNamesList()
    {
        const QStringList names = m_modes->getFlightModes();
        // 22 names, with Loiter at index 5.
        QCOMPARE(names.size(), 22);
        QCOMPARE(names.first(), QStringLiteral("Stabilize"));
        QCOMPARE(names.at(5), QStringLiteral("Loiter"));
        QCOMPARE(names.last(), QStringLiteral("Zigzag"));
    }

    // Mode 0 to system 5, whatever it is asked: refused.
    void creatableSendsNothing()
    {
        FlightModes a;
        FlightModes b;
        // Each instance registers its own database connection name.
        QVERIFY(a.connectionName() != b.connectionName());
        QVERIFY(QSqlDatabase::contains(a.connectionName()));
        // The connection is registered but not opened by construction.
        QVERIFY(!QSqlDatabase::database(a.connectionName(), false).isOpen());
        a.changeFlightMode(3, QStringLiteral("x"), QStringLiteral("loiter"), QStringLiteral("rtl"),
                           QStringLiteral("Land"), QStringLiteral("auto"), QStringLiteral("q"),
                           QStringLiteral(""));
        // modeText gives the names in capitals, whatever their case on entry.
        QCOMPARE(a.modeText(0), QStringLiteral("LOITER"));
        QCOMPARE(a.modeText(2), QStringLiteral("LAND"));
        // The refused request logs a warning naming the mode.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("LOITER.*not requested")));
        a.setFlightMode(QStringLiteral("LOITER"));
        QVERIFY(flytest::drain(m_sim));
        QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_SET_MODE).isEmpty());
        const QString name = b.connectionName();
        { FlightModes gone; Q_UNUSED(gone); }
        // Destroying another instance leaves b's connection registered.
        QVERIFY(QSqlDatabase::contains(name));
    }

    void cleanupTestCase()
    {
        // Closes the link once the last case has run.
        m_link->closeSerialPort(0);
    }
};

// A full application object runs the cases.
QTEST_MAIN(TestFlightModeSlots)
#include "tst_flightmodeslots.moc"
