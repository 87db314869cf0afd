// The reboot over a serial link: a pseudo-terminal stands in for the radio.
// The command leaves whole before the link is let go, also when it comes from
// the parameter reset's short-lived controller.

#include <QSignalSpy>
#include <QTest>

#include "MySerialPort.h"
#include "CalibrationTestSupport.h"
#include "WriteEffects.h"
#include "CommLinkSettings.h"
#include "MavlinkAdapter.h"
#include "SensorsComponentController.h"
#include "SerialPortLister.h"
#include "SettingsHandler.h"
#include "Wiring.h"

class TestRebootPty : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;

    QList<mavlink_command_long_t> reboots() const
    {
        QList<mavlink_command_long_t> out;
        for (const mavlink_command_long_t &c : caltest::commands(*m_sim))
            if (c.command == caltest::wire(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN))
                out.append(c);
        return out;
    }

private slots:
    void initTestCase()
    {
        // Frames and ends counted one by one here: the identity question
        // before each action is the identity walk's to check.
        MySerialPort::getInstance()->setProvesBeforeActing(false);
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_sim = new SimVehicle(this);
        m_sim->setMask(uint8_t(linktest::wantedMask()));
        m_sim->setCommandOffset(uint16_t(linktest::wantedOffset()));
        m_sim->setParameters({{QStringLiteral("COMPASS_LEARN"), 1}});
        // Nor the steady-pace one, which comes whenever its timer says.
        m_sim->setRecordsIdentityQuestions(false);
        QVERIFY(m_sim->openPty());
        const QString path = m_sim->ptyPath();
        SerialPortLister::setProvider([path] {
            return QList<SerialPortEntry> {{path, QStringLiteral("usb serial device (COM7)"), 1155}};
        });
        m_link = MySerialPort::getInstance();
        m_link->setTimeUnitMs(dispatchtest::kSlowUnitMs);
        CommLinkSettings::getInstance()->connectSerialPort(path, 57600, 8, 0, 0);
        m_link->setInterFace(MySerialPort::SerialKind);
        QSignalSpy downloaded(m_link, &MySerialPort::paramDownloadSuccessfully);
        m_link->openSerialPort();
        QVERIFY(downloaded.wait(caltest::kWait));
    }

    void init()
    {
        QVERIFY(caltest::syncFromVehicle(m_sim));
        m_sim->clearReceived();
    }

    void rebootFromThePage()
    {
        SensorsComponentController controller;
        // The operator's yes to the question naming the restart.
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        controller.rebootVehicle();
        QVERIFY(m_link->vehicle().rebootAskedOrExpected());
        QTRY_COMPARE(reboots().size(), 1);
        const mavlink_command_long_t c = reboots().first();
        QCOMPARE(c.param1, 1.0f);
        QCOMPARE(int(c.target_system), 1);
        QCOMPARE(int(c.target_component), 1);
        // It arrived whole (the vehicle checked its checksum) and last: nothing
        // was cut off by letting the link go.
        QCOMPARE(m_sim->receivedIds().last(), uint32_t(MAVLINK_MSG_ID_COMMAND_LONG));
        QVERIFY(m_link->isSerialPortOpen());
    }

    // The parameter reset builds a controller, reboots through it and
    // destroys it at once; the command still goes out whole, after the reset.
    void rebootAfterParameterReset()
    {
        // The reset's question names the reset and the reboot after it.
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_STORAGE);
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        MavlinkAdapter::getInstance()->restoreParameters();
        QTRY_COMPARE(reboots().size(), 1);
        const auto cmds = caltest::commands(*m_sim);
        QCOMPARE(cmds.size(), 2);
        QCOMPARE(cmds.first().command, caltest::wire(MAV_CMD_PREFLIGHT_STORAGE));
        QVERIFY(m_link->vehicle().rebootAskedOrExpected());
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM).size(), 0);
    }
};

QTEST_MAIN(TestRebootPty)
#include "tst_rebootpty.moc"
