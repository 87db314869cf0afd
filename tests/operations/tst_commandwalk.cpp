// Every command button of the station against the simulated vehicle over
// TCP, which accepts, refuses or never answers the button's command: each
// press ends in words naming what was asked, shown by the root window's
// outcome line, within the sender's bound (shortened here). A button is one
// row of the table.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "CameraGimbleController.h"
#include "CameraTriggerController.h"
#include "ChannelTestSupport.h"
#include "CommandSender.h"
#include "FlightModesController.h"
#include "Flightflyplanning.h"
#include "FlyTestSupport.h"
#include "LocalStrings.h"
#include "MotorTest.h"
#include "QmlRegistration.h"
#include "SensorsComponentController.h"
#include "SettingsHandler.h"
#include "UIUpdater.h"
#include "VehicleTypeManager.h"
#include "Wiring.h"

using channeltest::kWait;

namespace {

enum Answer { Accept, Refuse, Silent };

// One command button: what pressing it calls, the command it sends (its
// own number; 11 for a mode change), which of that number's frames is the
// button's (a cancel and a start may share one), and the words naming it.
struct Button
{
    const char *name;
    int command;
    const char *what;
    std::function<void(QObject *owner)> press;
    // Frames of the command before the button's own in one press (a
    // calibration cancel follows its start).
    int skip = 0;
    // The station's own steps before the press (the run a cancel ends).
    std::function<void(QObject *owner)> prepare = {};
};

SensorsComponentController *sensors(QObject *owner)
{
    auto *c = owner->findChild<SensorsComponentController *>();
    return c ? c : new SensorsComponentController(owner);
}

const QList<Button> &buttons()
{
    static const QList<Button> list {
        // The sensor pages, the compass dialog, Power, the I2C battery, the
        // root window and the FRAM job all reboot through the one call.
        {"reboot (sensors, compass dialog, power, FRAM, root window)",
         MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, "reboot",
         [](QObject *o) { sensors(o)->rebootVehicle(); }},
        {"accelerometer calibration", MAV_CMD_PREFLIGHT_CALIBRATION, "sensor calibration",
         [](QObject *o) { sensors(o)->calibrateAccel(); }},
        {"accelerometer calibration cancel", MAV_CMD_PREFLIGHT_CALIBRATION, "sensor calibration",
         [](QObject *o) { sensors(o)->cancelCalibration(); }, 0,
         [](QObject *o) { sensors(o)->calibrateAccel(); }},
        {"level horizon calibration", MAV_CMD_PREFLIGHT_CALIBRATION, "sensor calibration",
         [](QObject *o) { sensors(o)->calibratelevelHorizon(); }},
        {"pressure calibration", MAV_CMD_PREFLIGHT_CALIBRATION, "sensor calibration",
         [](QObject *o) { sensors(o)->calibratePressure(); }},
        {"compass calibration (the vehicle's own asked)", MAV_CMD_DO_CANCEL_MAG_CAL,
         "compass calibration cancel", [](QObject *o) { sensors(o)->calibrateCompass(); }},
        {"flight mode (fly view)", 11, "flight mode LOITER",
         [](QObject *) { Flightflyplanning::instance()->changeFlightMode(
                             UIUpdater::getInstance()->getCustomeModeList().indexOf("LOITER")); }},
        {"flight mode (radio page)", 11, "flight mode LOITER",
         [](QObject *) { FlightModesController::instance()->setFlightMode("LOITER"); }},
        {"arm", MAV_CMD_COMPONENT_ARM_DISARM, "arm or disarm",
         [](QObject *) { Flightflyplanning::instance()->setFlightArmed(); }},
        {"return to launch", MAV_CMD_NAV_RETURN_TO_LAUNCH, "return to launch",
         [](QObject *) { Flightflyplanning::instance()->setMissionReturnToLaunch(); }},
        {"motor test", MAV_CMD_DO_MOTOR_TEST, "motor test",
         [](QObject *) { MotorTest::instance()->startMotor(1, 5); }},
        {"parameter reset", MAV_CMD_PREFLIGHT_STORAGE, "parameter reset",
         [](QObject *) { MavlinkAdapter::getInstance()->restoreParameters(); }},
        {"bootloader update", MAV_CMD_FLASH_BOOTLOADER, "bootloader update",
         [](QObject *) { MavlinkAdapter::getInstance()->requestBootloaderUpdate(); }},
        {"gimbal", MAV_CMD_DO_MOUNT_CONTROL, "gimbal control",
         [](QObject *) { CameraGimbleController::instance()->gimbalControlValue(10, 5); }},
        {"camera trigger", MAV_CMD_DO_TRIGGER_CONTROL, "camera trigger",
         [](QObject *o) { (new CameraTriggerController(o))->sendCameraTrigger(); }},
        {"camera photo", MAV_CMD_IMAGE_START_CAPTURE, "start photo capture",
         [](QObject *o) { (new CameraTriggerController(o))->sendCameraStartImageCap(); }},
        {"camera video", MAV_CMD_VIDEO_START_CAPTURE, "start video recording",
         [](QObject *o) { (new CameraTriggerController(o))->sendCameraStartVideoCap(); }},
        {"pump / sprayer", MAV_CMD_DO_SPRAYER, "sprayer",
         [](QObject *) { MavlinkAdapter::getInstance()->sendDoSprayerCommand(1); }},
    };
    return list;
}

QString expectedWords(Answer answer, const QString &what)
{
    switch (answer) {
    case Accept:
        return QStringLiteral("The vehicle accepted: %1.").arg(what);
    case Refuse:
        return QStringLiteral("The vehicle refused: %1. Its answer: it could not carry it out.")
            .arg(what);
    case Silent:
        return QStringLiteral("The vehicle did not answer: %1.").arg(what);
    }
    return QString();
}

} // namespace

class TestCommandWalk : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_settingsDir;
    SimVehicle *m_sim = nullptr;
    QQmlEngine *m_engine = nullptr;
    QQuickItem *m_banner = nullptr;
    QObject m_walkGuard; // the context of a case's own connections

    // The vehicle's answer to the frame of the button's command: accepted
    // by the vehicle's own ways, refused, or swallowed.
    void answerWith(const Button &b, Answer answer)
    {
        const int wire = b.command == CommandSender::kSetMode
                             ? b.command
                             : int(LinkConstants::wireCommand(uint16_t(b.command)));
        auto seen = std::make_shared<int>(0);
        const int skip = b.skip;
        SimVehicle *sim = m_sim;
        auto answerFrame = [sim, answer, seen, skip](int command) {
            if ((*seen)++ < skip || answer == Accept)
                return false;
            if (answer == Refuse) {
                mavlink_command_ack_t ack {};
                ack.command = uint16_t(command);
                ack.result = MAV_RESULT_FAILED;
                SIM_SEND(*sim, COMMAND_ACK, ack);
            }
            return true;
        };
        if (b.command == CommandSender::kSetMode) {
            m_sim->setHandler(MAVLINK_MSG_ID_SET_MODE, [answerFrame](const mavlink_message_t &) {
                return answerFrame(CommandSender::kSetMode);
            });
            return;
        }
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG,
                          [answerFrame, wire](const mavlink_message_t &msg) {
                              mavlink_command_long_t c;
                              mavlink_msg_command_long_decode(&msg, &c);
                              return c.command == wire && answerFrame(wire);
                          });
    }

    void quiet()
    {
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, {});
        m_sim->setHandler(MAVLINK_MSG_ID_SET_MODE, {});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("SkyholdCommandWalk"));
        installSubsystemHooks();
        registerQmlTypes();
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        m_sim = channeltest::makeVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
        QVERIFY(m_sim);
        QVERIFY(channeltest::openAndDownload());
        // The root window's outcome line, over the real sender.
        m_engine = new QQmlEngine(this);
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/CommandOutcomeBanner.qml")));
        QObject *made = component.create();
        QVERIFY2(made, qPrintable(component.errorString()));
        made->setParent(this);
        m_banner = qobject_cast<QQuickItem *>(made);
        QVERIFY(m_banner);
    }

    void init()
    {
        QVERIFY(MySerialPort::getInstance()->isSerialPortOpen());
        quiet();
        m_sim->setCommandResult(MAV_RESULT_ACCEPTED);
        m_sim->setBaseMode(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED);
        m_sim->clearReceived();
        VehicleTypeManager::instance()->forgetVehicle();
        VehicleTypeManager::instance()->setCurrentVehicleType(QStringLiteral("QuadCopter"));
        channeltest::settle(m_sim);
        // Nothing of an earlier case still waits.
        QTRY_VERIFY_WITH_TIMEOUT(!CommandSender::instance()->isWaiting(CommandSender::kSetMode), kWait);
    }

    void cleanup()
    {
        // A failed case leaves its watch behind: its list is gone.
        disconnect(CommandSender::instance(), nullptr, &m_walkGuard, nullptr);
        quiet();
        CommandSender::setDefaultTimings(CommandSender::Timings {});
        SettingsHandler::getInstance()->setManualRebootFlag(0);
    }

    void walk_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("answer");
        const char *answers[] = {"accepts", "refuses", "never answers"};
        for (int i = 0; i < buttons().size(); ++i)
            for (int a = Accept; a <= Silent; ++a)
                QTest::addRow("%s, the vehicle %s", buttons().at(i).name, answers[a]) << i << a;
    }

    void walk()
    {
        QFETCH(int, button);
        QFETCH(int, answer);
        const Button &b = buttons().at(button);
        QObject owner;
        if (b.prepare) {
            QSignalSpy prepared(CommandSender::instance(), &CommandSender::ended);
            b.prepare(&owner);
            QTRY_VERIFY_WITH_TIMEOUT(!prepared.isEmpty(), kWait);
            QCOMPARE(prepared.first().at(1).toInt(), int(CommandSender::Accepted));
        }
        // A bound the silent vehicle reaches soon; the answering one is
        // given all the time it may need on a loaded machine.
        CommandSender::Timings t;
        t.answerWaitMs = answer == Silent ? 150 : 60000;
        t.slowAnswerWaitMs = t.answerWaitMs;
        CommandSender::setDefaultTimings(t);
        answerWith(b, Answer(answer));
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        QStringList shown;
        connect(CommandSender::instance(), &CommandSender::lastTextChanged, &m_walkGuard,
                [this, &shown] { shown.append(m_banner->property("text").toString()); });
        b.press(&owner);
        const QString words = expectedWords(Answer(answer), QString::fromLatin1(b.what));
        // The button's command ends once, in the words that name it; other
        // commands may follow it (a reset's reboot).
        QTRY_VERIFY2_WITH_TIMEOUT(shown.contains(words), qPrintable(shown.join(" | ")), kWait);
        disconnect(CommandSender::instance(), nullptr, &m_walkGuard, nullptr);
        int ends = 0;
        for (const QList<QVariant> &e : ended)
            if (e.at(0).toInt() == b.command)
                ++ends;
        QCOMPARE(ends, 1 + b.skip);
        QVERIFY(m_banner->property("shown").toBool());
        QVERIFY(m_banner->isVisible());
    }

    // The parameter reset says each of its ends, the reboot that follows an
    // accepted one included; once the vehicle is back from that reboot the
    // station downloads its list again.
    void parameterReset_data()
    {
        QTest::addColumn<int>("resetAnswer");
        QTest::addColumn<int>("rebootAnswer");
        QTest::addColumn<QStringList>("said");
        const QString resetOk = QStringLiteral("The vehicle accepted: parameter reset.");
        QTest::newRow("accepted, rebooted")
            << int(Accept) << int(Accept)
            << QStringList {resetOk, QStringLiteral("The vehicle accepted: reboot.")};
        QTest::newRow("accepted, reboot refused")
            << int(Accept) << int(Refuse)
            << QStringList {resetOk, QStringLiteral("The vehicle refused: reboot. Its answer: it "
                                                    "could not carry it out.")};
        QTest::newRow("accepted, reboot not answered")
            << int(Accept) << int(Silent)
            << QStringList {resetOk, QStringLiteral("The vehicle did not answer: reboot.")};
        QTest::newRow("refused") << int(Refuse) << int(Accept)
                                 << QStringList {QStringLiteral("The vehicle refused: parameter "
                                                                "reset. Its answer: it could not "
                                                                "carry it out.")};
        QTest::newRow("not answered")
            << int(Silent) << int(Accept)
            << QStringList {QStringLiteral("The vehicle did not answer: parameter reset.")};
    }

    void parameterReset()
    {
        QFETCH(int, resetAnswer);
        QFETCH(int, rebootAnswer);
        QFETCH(QStringList, said);
        CommandSender::Timings t;
        t.answerWaitMs = resetAnswer == Silent || rebootAnswer == Silent ? 150 : 60000;
        CommandSender::setDefaultTimings(t);
        const int wireReset = int(LinkConstants::wireCommand(MAV_CMD_PREFLIGHT_STORAGE));
        const int wireReboot = int(LinkConstants::wireCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN));
        SimVehicle *sim = m_sim;
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, [=](const mavlink_message_t &msg) {
            mavlink_command_long_t c;
            mavlink_msg_command_long_decode(&msg, &c);
            const int answer = c.command == wireReset ? resetAnswer
                             : c.command == wireReboot ? rebootAnswer : int(Accept);
            if (answer == Accept)
                return false;
            if (answer == Refuse) {
                mavlink_command_ack_t ack {};
                ack.command = c.command;
                ack.result = MAV_RESULT_FAILED;
                SIM_SEND(*sim, COMMAND_ACK, ack);
            }
            return true;
        });
        QStringList shown;
        connect(CommandSender::instance(), &CommandSender::lastTextChanged, &m_walkGuard,
                [this, &shown] { shown.append(m_banner->property("text").toString()); });
        MavlinkAdapter::getInstance()->restoreParameters();
        QTRY_COMPARE_WITH_TIMEOUT(shown, said, kWait);
        disconnect(CommandSender::instance(), nullptr, &m_walkGuard, nullptr);
        if (resetAnswer != Accept)
            QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG).size() == 1);

        // The vehicle back from its reboot: the list again, only after an
        // accepted reset.
        channeltest::settle(m_sim);
        m_sim->clearReceived();
        QSignalSpy downloaded(MySerialPort::getInstance(), &MySerialPort::paramDownloadSuccessfully);
        emit MySerialPort::getInstance()->resendheartbeatSignal();
        channeltest::settle(m_sim);
        const bool asked = !m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).isEmpty();
        QCOMPARE(asked, resetAnswer == Accept);
        if (asked)
            QVERIFY(downloaded.wait(kWait) || !downloaded.isEmpty());
    }

    // Pictures of the outcome line over a window of the operator's sizes in
    // both themes, under SKYHOLD_SHOT_DIR (none without it).
    void pictures()
    {
        const QString dir = qEnvironmentVariable("SKYHOLD_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("SKYHOLD_SHOT_DIR not set");
        CommandSender::Timings t;
        t.answerWaitMs = 60000;
        CommandSender::setDefaultTimings(t);
        answerWith(buttons().first(), Refuse);
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        QObject owner;
        buttons().first().press(&owner);
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), kWait);
        LocalStrings *strings = LocalStrings::getInstance();
        for (const bool dark : {false, true}) {
            if (dark)
                strings->readMirokGCSThemeFile();
            else
                strings->readGCSThemeFile();
            strings->setThemeData(QString());
            for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
                QQuickWindow window;
                window.resize(size);
                window.setColor(QColor(dark ? "#2b2b2b" : "#fafafa"));
                QQmlComponent component(m_engine,
                                        QUrl(QStringLiteral("qrc:/CommandOutcomeBanner.qml")));
                auto *banner = qobject_cast<QQuickItem *>(component.create());
                QVERIFY2(banner, qPrintable(component.errorString()));
                banner->setParentItem(window.contentItem());
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                // Placed as the root window places it, once its width follows
                // the window's.
                QTRY_VERIFY(banner->width() > 0 && banner->width() <= size.width() * 0.6 + 1);
                banner->setX((size.width() - banner->width()) / 2);
                banner->setY(size.height() - banner->height() - 40);
                const QImage shot = window.grabWindow();
                QVERIFY(shot.save(QDir(dir).filePath(
                    QStringLiteral("command-outcome-%1-%2x%3.png")
                        .arg(dark ? "dark" : "light")
                        .arg(size.width())
                        .arg(size.height()))));
                delete banner;
            }
        }
        strings->readGCSThemeFile();
        strings->setThemeData(QString());
    }
};

QTEST_MAIN(TestCommandWalk)
#include "tst_commandwalk.moc"
