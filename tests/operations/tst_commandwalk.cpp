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

#include <algorithm>
#include <functional>
#include <memory>

#include "MySerialPort.h"
#include "AdvanceSetting.h"
#include "WriteEffects.h"
#include "CameraGimbleController.h"
#include "CameraTriggerController.h"
#include "ChannelTestSupport.h"
#include "CommandSender.h"
#include "FirmwareSigning.h"
#include "FirmwareUploader.h"
#include "FlightModesController.h"
#include "Flightflyplanning.h"
#include "FlyTestSupport.h"
#include "LocalStrings.h"
#include "LogDownloadController.h"
#include "MotorTest.h"
#include "QmlRegistration.h"
#include "RecordWitness.h"
#include "SensorsComponentController.h"
#include "SettingsHandler.h"
#include "SimCommander.h"
#include "SimFtpServer.h"
#include "TESK_COMMANDER.h"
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
         [](QObject *o) {
             // The operator's yes to the question naming the restart.
             WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
             sensors(o)->rebootVehicle();
         }},
        {"accelerometer calibration", MAV_CMD_PREFLIGHT_CALIBRATION, "sensor calibration",
         [](QObject *o) { sensors(o)->calibrateAccel(); }},
        {"accelerometer calibration cancel", MAV_CMD_PREFLIGHT_CALIBRATION, "sensor calibration",
         [](QObject *o) { sensors(o)->cancelCalibration(); }, 0,
         [](QObject *o) { sensors(o)->calibrateAccel(); }},
        {"level horizon calibration", MAV_CMD_PREFLIGHT_CALIBRATION, "sensor calibration",
         [](QObject *o) { sensors(o)->calibratelevelHorizon(); }},
        {"pressure calibration", MAV_CMD_PREFLIGHT_CALIBRATION, "sensor calibration",
         [](QObject *o) { sensors(o)->calibratePressure(); }},
        // The station's own question whether the vehicle calibrates on board
        // (42426) is not the operator's command: the start that follows is.
        {"compass calibration (the vehicle's own)", MAV_CMD_DO_START_MAG_CAL,
         "compass calibration start", [](QObject *o) { sensors(o)->calibrateCompass(); }},
        {"flight mode (fly view)", 11, "flight mode LOITER",
         [](QObject *) { Flightflyplanning::instance()->changeFlightMode(
                             UIUpdater::getInstance()->getCustomeModeList().indexOf("LOITER")); }},
        {"flight mode (radio page)", 11, "flight mode LOITER",
         [](QObject *) { FlightModesController::instance()->setFlightMode("LOITER"); }},
        {"arm", MAV_CMD_COMPONENT_ARM_DISARM, "arm",
         [](QObject *) { Flightflyplanning::instance()->setFlightArmed(); }},
        {"disarm", MAV_CMD_COMPONENT_ARM_DISARM, "disarm",
         [](QObject *) { Flightflyplanning::instance()->setFlightDisarmed(); }},
        {"return to launch", MAV_CMD_NAV_RETURN_TO_LAUNCH, "return to launch",
         [](QObject *) { Flightflyplanning::instance()->setMissionReturnToLaunch(); }},
        {"motor test", MAV_CMD_DO_MOTOR_TEST, "motor test of motor 1",
         [](QObject *) { MotorTest::instance()->startMotor(1, 5); }},
        {"parameter reset", MAV_CMD_PREFLIGHT_STORAGE, "parameter reset",
         [](QObject *) {
             // The reset's question names the reset and the reboot after it.
             WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_STORAGE);
             WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
             MavlinkAdapter::getInstance()->restoreParameters();
         }},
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
        {"pump on", MAV_CMD_DO_SPRAYER, "sprayer on",
         [](QObject *) { MavlinkAdapter::getInstance()->sendDoSprayerCommand(1); }},
        {"pump off", MAV_CMD_DO_SPRAYER, "sprayer off",
         [](QObject *) { MavlinkAdapter::getInstance()->sendDoSprayerCommand(0); }},
    };
    return list;
}

// The page that waits for a channel exchange beside the outcome line: the
// signal it ends on.
enum ChannelPage { NoPage, FramPage, BackupPage, LogSignaturePage, BootLogSignaturePage, VerifyPage };

// The buttons that speak over the vehicle command channel: each press is
// one exchange of that channel (a signature of several chunks, the
// firmware digest and its signature blocks), which ends once. `word` is the
// request the simulated vehicle silences or refuses (-1: the key blocks),
// `refusal` the vehicle's own words of its refusal, `late` the vehicle's
// answer sent after the exchange's bound, `halfway` whether the vehicle can
// stop half-way through it (a backup at 50 %, a signature after its first
// chunk).
struct ChannelButton
{
    const char *name;
    int number;
    int word;
    const char *what;
    const char *refusal;
    std::function<void()> press;
    ChannelPage page;
    std::function<void(SimVehicle *, SimCommander *)> late;
    bool halfway = false;
};

SimCommander::Command signatureReply(uint8_t code)
{
    SimCommander::Command reply;
    reply.word = uint16_t(code | (TESK_COMMANDER::kSubCodeSignature << 8));
    reply.dataLen = 3;
    reply.totalLen = 3;
    reply.chunk = 1;
    reply.data = QByteArray("sig").leftJustified(100, '\0');
    return reply;
}

// The firmware the key-block row asks about, and its signature by the
// run's key.
signing::TestKey &firmwareKey()
{
    static signing::TestKey key;
    return key;
}

const QByteArray &firmwareDigest()
{
    static const QByteArray digest = QByteArray(32, '\x5a');
    return digest;
}

const QList<ChannelButton> &channelButtons()
{
    static const QList<ChannelButton> list {
        {"Flash FRAM (firmware page, the connection's FRAM job)",
         CommandSender::commanderNumber(TESK_COMMANDER::kCmdFlashFram), TESK_COMMANDER::kCmdFlashFram,
         "FRAM flash", "FRAM write failed: refused",
         [] { TESK_COMMANDER::instance()->sendFlashFramRequest(); }, FramPage,
         [](SimVehicle *v, SimCommander *) { v->sendStatusText(QStringLiteral("FRAM write finished")); }},
        {"firmware backup", CommandSender::commanderNumber(TESK_COMMANDER::kCmdFirmwareBackup),
         TESK_COMMANDER::kCmdFirmwareBackup, "firmware backup", "backup failed: refused",
         [] { AdvanceSetting::instance()->sendFirmwareBackupRq(); }, BackupPage,
         [](SimVehicle *v, SimCommander *) { v->sendStatusText(QStringLiteral("backup finished : 100")); },
         true},
        {"log signature", CommandSender::commanderNumber(TESK_COMMANDER::kCmdLogSignature),
         TESK_COMMANDER::kCmdLogSignature, "log signature", "Failed to calculate signature",
         [] { LogDownloadController::instance()->signature(2); }, LogSignaturePage,
         [](SimVehicle *, SimCommander *c) { c->sendReply(signatureReply(TESK_COMMANDER::kReplyLogSignature)); },
         true},
        {"boot log signature", CommandSender::commanderNumber(TESK_COMMANDER::kCmdBootLogSignature),
         TESK_COMMANDER::kCmdBootLogSignature, "boot log signature", "Failed to calculate signature",
         [] { LogDownloadController::instance()->bootLogSignature(0); }, BootLogSignaturePage,
         [](SimVehicle *, SimCommander *c) {
             c->sendReply(signatureReply(TESK_COMMANDER::kReplyPrivateKeyPresence));
         },
         true},
        {"drone id", CommandSender::commanderNumber(TESK_COMMANDER::kCmdDroneId),
         TESK_COMMANDER::kCmdDroneId, "drone id request", "it sent no drone id",
         [] { TESK_COMMANDER::instance()->requestDroneId(); }, NoPage,
         [](SimVehicle *, SimCommander *c) { c->sendDroneId(); }},
        {"Verify Sign (firmware digest and signature blocks)", CommandSender::kFirmwareSignatureCheck,
         -1, "firmware signature check", "Firmware signature: verify failed",
         [] {
             TESK_COMMANDER::instance()->sendKeyBlock(firmwareDigest());
             TESK_COMMANDER::instance()->sendKeyBlocks(firmwareKey().sign(firmwareDigest()));
         },
         VerifyPage,
         [](SimVehicle *v, SimCommander *) {
             v->sendStatusText(QStringLiteral("Firmware signature: verify success"));
         }},
    };
    return list;
}

enum ChannelAnswer {
    ChannelAccept,
    ChannelRefuse,
    ChannelSilent,
    ChannelLinkClosed,
    ChannelLate,    // silent within the bound, answering after it
    ChannelHalfway, // a first part answered, then silence
};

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

    SimCommander *m_commander = nullptr;
    QTemporaryDir m_images;

    // The simulated vehicle answers the channel button's exchange as asked.
    void channelAnswers(const ChannelButton &b, ChannelAnswer answer)
    {
        const bool silent = answer == ChannelSilent || answer == ChannelLinkClosed
                            || answer == ChannelLate;
        m_commander->setBackupStopsHalfway(answer == ChannelHalfway);
        if (answer == ChannelHalfway && b.word >= 0 && b.word != TESK_COMMANDER::kCmdFirmwareBackup) {
            // The second chunk's request is the first one not answered.
            const uint16_t word = uint16_t(b.word);
            connect(m_commander, &SimCommander::commandReceived, &m_walkGuard, [this, word](uint16_t w) {
                if (w == word && m_commander->words().count(w) == 2)
                    m_commander->setSilent(w, true);
            });
        }
        if (b.word >= 0) {
            m_commander->setSilent(uint16_t(b.word), silent);
            m_commander->setRefusing(uint16_t(b.word), answer == ChannelRefuse);
        }
        m_commander->setSignatureSilent(silent);
        // Only the run's key makes the signature good.
        m_commander->setFirmwarePublicKey(answer == ChannelRefuse ? QByteArray()
                                                                  : firmwareKey().publicPem());
    }

    // The ends the button's page was told, true for a good one.
    void watchPage(ChannelPage page, QList<bool> *ends)
    {
        auto good = [ends](int outcome) { ends->append(outcome == CommandSender::Accepted); };
        switch (page) {
        case NoPage:
            break;
        case FramPage:
            connect(AdvanceSetting::instance(), &AdvanceSetting::framFlashEnded, &m_walkGuard, good);
            break;
        case BackupPage:
            connect(AdvanceSetting::instance(), &AdvanceSetting::firmwareBackupEnded, &m_walkGuard,
                    good);
            break;
        case LogSignaturePage:
            connect(TESK_COMMANDER::instance(), &TESK_COMMANDER::sinatureReceived, &m_walkGuard,
                    [ends](const QString &, int id) { ends->append(id >= 0); });
            break;
        case BootLogSignaturePage:
            connect(TESK_COMMANDER::instance(), &TESK_COMMANDER::bootLogsinatureReceived,
                    &m_walkGuard, [ends](const QString &, int id) { ends->append(id >= 0); });
            break;
        case VerifyPage:
            connect(FirmwareUploader::instance(), &FirmwareUploader::signatureChecked, &m_walkGuard,
                    good);
            break;
        }
    }

    void quietChannel()
    {
        disconnect(m_commander, nullptr, &m_walkGuard, nullptr);
        m_commander->setBackupStopsHalfway(false);
        for (const ChannelButton &b : channelButtons()) {
            if (b.word >= 0) {
                m_commander->setSilent(uint16_t(b.word), false);
                m_commander->setRefusing(uint16_t(b.word), false);
            }
        }
        m_commander->setSignatureSilent(false);
    }

    void quiet()
    {
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, {});
        m_sim->setHandler(MAVLINK_MSG_ID_SET_MODE, {});
    }

private slots:
    void initTestCase()
    {
        // Frames and ends counted one by one here: the identity question
        // before each action is the identity walk's to check.
        MySerialPort::getInstance()->setProvesBeforeActing(false);
        QVERIFY(linktest::enterWorkdir(m_dir));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("SkyholdCommandWalk"));
        installSubsystemHooks();
        registerQmlTypes();
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        m_sim = channeltest::makeVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                                                {QStringLiteral("COMPASS_DEV_ID"), 97539, MAV_PARAM_TYPE_INT32},
                                                {QStringLiteral("COMPASS_USE"), 1, MAV_PARAM_TYPE_INT8}});
        QVERIFY(m_sim);
        // The vehicle's side of the command channel: a drone id, a signature
        // of three chunks, the images a backup copies, the image a FRAM
        // flash takes.
        m_commander = new SimCommander(m_sim, 1, 1, this);
        m_commander->setDroneId("SKY-WALK-7");
        m_commander->setSignature(QByteArray(250, 's'));
        QVERIFY(firmwareKey().make());
        QVERIFY(m_images.isValid());
        for (const char *name : {"main_firm.bin", "tesk_fram.bin"}) {
            QFile image(QDir(m_images.path()).filePath(QLatin1String(name)));
            QVERIFY(image.open(QIODevice::WriteOnly));
            image.write(QByteArray(512, name[0]));
        }
        m_commander->setBackupImages(m_images.path());
        m_commander->setBackupStepMs(5);
        QVERIFY(m_sim->ftp()->putFile(QStringLiteral("TESK/FIRM_BKP/load_teskfram.bin"),
                                      QByteArray(256, 'f')));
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
        // Nothing of an earlier case still waits, or is still shown.
        QTRY_VERIFY_WITH_TIMEOUT(!CommandSender::instance()->isWaiting(CommandSender::kSetMode), kWait);
        CommandSender::instance()->dismissEnds();
    }

    // The lines the outcome line shows, top to bottom.
    QStringList bannerLines() const { return linesNamed("commandOutcomeLine"); }
    // The lines of the list it opens, oldest first.
    QStringList earlierLines() const { return linesNamed("commandOutcomeEarlierLine"); }

    QStringList linesNamed(const char *name) const
    {
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (child->objectName() == QLatin1String(name) && child->isVisible())
                    found.append(child);
                walk(child);
            }
        };
        walk(m_banner);
        std::stable_sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        QStringList lines;
        for (QQuickItem *line : found)
            lines.append(line->property("text").toString());
        return lines;
    }

    void cleanup()
    {
        // A failed case leaves its watch behind: its list is gone.
        disconnect(CommandSender::instance(), nullptr, &m_walkGuard, nullptr);
        disconnect(TESK_COMMANDER::instance(), nullptr, &m_walkGuard, nullptr);
        disconnect(AdvanceSetting::instance(), nullptr, &m_walkGuard, nullptr);
        disconnect(FirmwareUploader::instance(), nullptr, &m_walkGuard, nullptr);
        quiet();
        quietChannel();
        // A case that closed the link leaves it open again.
        if (!MySerialPort::getInstance()->isSerialPortOpen())
            QVERIFY(channeltest::openAndDownload());
        CommandSender::setDefaultTimings(CommandSender::Timings {});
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

    // Every request of the vehicle command channel leaves through the one
    // sender: each press ends once, in words naming what was asked, shown
    // by the outcome line, whether the vehicle accepts (after the last
    // answer of an exchange of several), refuses (in its own words), never
    // answers (within the bound), answers only after the bound, stops
    // half-way, or the link closes first. The page that waits for the same
    // exchange ends once too, at the same end: good only when the line is.
    void channelWalk_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("answer");
        const char *answers[] = {"accepts", "refuses", "never answers", "is cut off",
                                 "answers after the bound", "stops half-way"};
        for (int i = 0; i < channelButtons().size(); ++i)
            for (int a = ChannelAccept; a <= ChannelHalfway; ++a)
                if (a != ChannelHalfway || channelButtons().at(i).halfway)
                    QTest::addRow("%s, the vehicle %s", channelButtons().at(i).name, answers[a]) << i << a;
    }

    void channelWalk()
    {
        QFETCH(int, button);
        QFETCH(int, answer);
        const ChannelButton &b = channelButtons().at(button);
        // The vehicle's events so far (the settling text) are proven its
        // own: the questions they made the station ask, a drone id among
        // them, are answered, and none is asked again while this press
        // waits under the same number.
        QTRY_VERIFY_WITH_TIMEOUT(!RecordWitness::instance()->waiting(), kWait);
        // The link's own requests at its opening have ended.
        QTRY_VERIFY_WITH_TIMEOUT(!CommandSender::instance()->isWaiting(b.number), kWait);
        const bool bounded = answer == ChannelSilent || answer == ChannelLate
                             || answer == ChannelHalfway;
        CommandSender::Timings t;
        t.answerWaitMs = bounded ? 150 : 60000;
        t.slowAnswerWaitMs = t.answerWaitMs;
        CommandSender::setDefaultTimings(t);
        channelAnswers(b, ChannelAnswer(answer));
        m_commander->clear();
        m_commander->clearKeyBlocks();
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        QStringList shown;
        connect(CommandSender::instance(), &CommandSender::lastTextChanged, &m_walkGuard,
                [this, &shown] { shown.append(m_banner->property("text").toString()); });
        QList<bool> pageEnds;
        watchPage(b.page, &pageEnds);
        b.press();
        QString words;
        const QString what = QString::fromLatin1(b.what);
        switch (answer) {
        case ChannelAccept:
            words = QStringLiteral("The vehicle accepted: %1.").arg(what);
            break;
        case ChannelRefuse:
            words = QStringLiteral("The vehicle refused: %1. Its answer: %2.")
                        .arg(what, QString::fromLatin1(b.refusal));
            break;
        case ChannelSilent:
        case ChannelLate:
        case ChannelHalfway:
            words = QStringLiteral("The vehicle did not answer: %1.").arg(what);
            break;
        case ChannelLinkClosed:
            words = QStringLiteral("The link closed before the vehicle answered: %1.").arg(what);
            // Pulled once the request has reached the vehicle.
            if (b.word >= 0)
                QTRY_VERIFY_WITH_TIMEOUT(m_commander->words().contains(uint16_t(b.word)), kWait);
            else
                QTRY_COMPARE_WITH_TIMEOUT(m_commander->keyBlocks().size(), 3, kWait);
            QVERIFY(CommandSender::instance()->isWaiting(b.number));
            QVERIFY(channeltest::closeLink());
            break;
        }
        QTRY_VERIFY2_WITH_TIMEOUT(shown.contains(words), qPrintable(shown.join(" | ")), kWait);
        if (b.page != NoPage)
            QTRY_VERIFY_WITH_TIMEOUT(!pageEnds.isEmpty(), kWait);
        if (answer == ChannelLate) {
            // The vehicle's answer, read after the end was said.
            QSignalSpy texts(MySerialPort::getInstance(), &MySerialPort::mavlinkStatusText);
            QSignalSpy replies(MySerialPort::getInstance(), &MySerialPort::mavlinkCommandTransfer);
            b.late(m_sim, m_commander);
            QTRY_VERIFY_WITH_TIMEOUT(texts.size() + replies.size() > 0, kWait);
        }
        // Its half, however late the machine lets it be read: the end is
        // the same whether it came before the bound or after.
        if (answer == ChannelHalfway && b.word == TESK_COMMANDER::kCmdFirmwareBackup)
            QTRY_COMPARE_WITH_TIMEOUT(MySerialPort::getInstance()->property("progress").toInt(), 50, kWait);
        disconnect(CommandSender::instance(), nullptr, &m_walkGuard, nullptr);
        int ends = 0;
        for (const QList<QVariant> &e : ended)
            if (e.at(0).toInt() == b.number)
                ++ends;
        QCOMPARE(ends, 1);
        QCOMPARE(CommandSender::instance()->lastText(), words);
        QVERIFY(!CommandSender::instance()->isWaiting(b.number));
        QVERIFY(m_banner->property("shown").toBool());
        // One end on the page as well, good exactly when the line's is.
        if (b.page != NoPage)
            QCOMPARE(pageEnds, QList<bool> {answer == ChannelAccept});
        disconnect(TESK_COMMANDER::instance(), nullptr, &m_walkGuard, nullptr);
        disconnect(AdvanceSetting::instance(), nullptr, &m_walkGuard, nullptr);
        disconnect(FirmwareUploader::instance(), nullptr, &m_walkGuard, nullptr);
        // A signature accepted came in all its chunks, each asked once.
        if (answer == ChannelAccept && (b.word == TESK_COMMANDER::kCmdLogSignature
                                        || b.word == TESK_COMMANDER::kCmdBootLogSignature))
            QCOMPARE(m_commander->words().count(uint16_t(b.word)), 3);
        // No signature transfer is left running after any end.
        QVERIFY(!TESK_COMMANDER::instance()->isSignatureTransferRunning());
    }

    // A signature is one exchange of several chunks: its wait ends on the
    // last chunk, not on the first answer. A vehicle that stops answering
    // half-way leaves it unanswered, and the page's transfer ends with it.
    void signatureStopsHalfWay_data()
    {
        QTest::addColumn<int>("word");
        QTest::newRow("log signature") << int(TESK_COMMANDER::kCmdLogSignature);
        QTest::newRow("boot log signature") << int(TESK_COMMANDER::kCmdBootLogSignature);
    }

    void signatureStopsHalfWay()
    {
        QFETCH(int, word);
        const int number = CommandSender::commanderNumber(uint16_t(word));
        QTRY_VERIFY_WITH_TIMEOUT(!CommandSender::instance()->isWaiting(number), kWait);
        CommandSender::Timings t;
        t.answerWaitMs = 300;
        CommandSender::setDefaultTimings(t);
        m_commander->clear();
        // The second chunk's request is the first one not answered.
        QObject guard;
        connect(m_commander, &SimCommander::commandReceived, &guard, [this, word](uint16_t w) {
            if (w == word && m_commander->words().count(w) == 2)
                m_commander->setSilent(w, true);
        });
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        QSignalSpy failed(TESK_COMMANDER::instance(), word == TESK_COMMANDER::kCmdLogSignature
                                                          ? &TESK_COMMANDER::sinatureReceived
                                                          : &TESK_COMMANDER::bootLogsinatureReceived);
        if (word == TESK_COMMANDER::kCmdLogSignature)
            LogDownloadController::instance()->signature(4);
        else
            LogDownloadController::instance()->bootLogSignature(4);
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), kWait);
        QCOMPARE(failed.first().at(0).toString(), TESK_COMMANDER::signatureFailureText());
        QList<int> outcomes;
        for (const QList<QVariant> &e : ended)
            if (e.at(0).toInt() == number)
                outcomes.append(e.at(1).toInt());
        QCOMPARE(outcomes, QList<int> {int(CommandSender::Unanswered)});
        QCOMPARE(CommandSender::instance()->lastText(),
                 QStringLiteral("The vehicle did not answer: %1.")
                     .arg(word == TESK_COMMANDER::kCmdLogSignature ? "log signature"
                                                                   : "boot log signature"));
        QCOMPARE(m_commander->words().count(uint16_t(word)), 2);
    }

    // The parameter reset says each of its ends, the reboot that follows an
    // accepted one included; once the vehicle is back from that reboot the
    // station downloads its list again.
    void parameterReset_data()
    {
        QTest::addColumn<int>("resetAnswer");
        QTest::addColumn<int>("rebootAnswer");
        QTest::addColumn<QStringList>("said");
        // The vehicle answers the reset after its bound: its yes corrects
        // that end in place, and nothing follows it.
        QTest::addColumn<bool>("late");
        const QString resetOk = QStringLiteral("The vehicle accepted: parameter reset.");
        QTest::newRow("accepted, rebooted")
            << int(Accept) << int(Accept)
            << QStringList {resetOk, QStringLiteral("The vehicle accepted: reboot.")} << false;
        QTest::newRow("accepted, reboot refused")
            << int(Accept) << int(Refuse)
            << QStringList {resetOk, QStringLiteral("The vehicle refused: reboot. Its answer: it "
                                                    "could not carry it out.")} << false;
        QTest::newRow("accepted, reboot not answered")
            << int(Accept) << int(Silent)
            << QStringList {resetOk, QStringLiteral("The vehicle did not answer: reboot.")} << false;
        QTest::newRow("refused") << int(Refuse) << int(Accept)
                                 << QStringList {QStringLiteral("The vehicle refused: parameter "
                                                                "reset. Its answer: it could not "
                                                                "carry it out.")} << false;
        QTest::newRow("not answered")
            << int(Silent) << int(Accept)
            << QStringList {QStringLiteral("The vehicle did not answer: parameter reset.")} << false;
        QTest::newRow("not answered, then accepted late")
            << int(Silent) << int(Accept)
            << QStringList {QStringLiteral("The vehicle did not answer: parameter reset.")} << true;
    }

    void parameterReset()
    {
        QFETCH(int, resetAnswer);
        QFETCH(int, rebootAnswer);
        QFETCH(QStringList, said);
        QFETCH(bool, late);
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
        QSignalSpy unanswered(MavlinkAdapter::getInstance(), &MavlinkAdapter::parameterResetUnanswered);
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_STORAGE);
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        MavlinkAdapter::getInstance()->restoreParameters();
        QTRY_COMPARE_WITH_TIMEOUT(shown, said, kWait);
        QStringList lines = said;
        if (late) {
            // The vehicle's yes after the reset's end corrects it; no reboot
            // follows it.
            mavlink_command_ack_t ack {};
            ack.command = uint16_t(wireReset);
            ack.result = MAV_RESULT_ACCEPTED;
            SIM_SEND(*m_sim, COMMAND_ACK, ack);
            lines = QStringList {QStringLiteral("The vehicle accepted: parameter reset.")};
            QTRY_COMPARE_WITH_TIMEOUT(shown, said + lines, kWait);
            channeltest::settle(m_sim);
        }
        QCOMPARE(shown, late ? said + lines : said);
        QCOMPARE(unanswered.count(), resetAnswer == Silent ? 1 : 0);
        disconnect(CommandSender::instance(), nullptr, &m_walkGuard, nullptr);
        // The reset's end stays beside its reboot's: a refused reboot does
        // not hide that the parameters were reset.
        QTRY_COMPARE_WITH_TIMEOUT(bannerLines(), lines, kWait);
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

    // The station asks whether the vehicle calibrates its compass on board
    // by a cancel (42426): a refusal means the station's own calibration
    // takes over, and is no refusal shown to the operator.
    void compassProbeIsNoRefusal()
    {
        SimVehicle *sim = m_sim;
        const int probe = int(LinkConstants::wireCommand(MAV_CMD_DO_CANCEL_MAG_CAL));
        m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, [sim, probe](const mavlink_message_t &msg) {
            mavlink_command_long_t c;
            mavlink_msg_command_long_decode(&msg, &c);
            if (c.command != probe)
                return false;
            mavlink_command_ack_t ack {};
            ack.command = c.command;
            ack.result = MAV_RESULT_UNSUPPORTED;
            SIM_SEND(*sim, COMMAND_ACK, ack);
            return true;
        });
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        QObject owner;
        SensorsComponentController *controller = sensors(&owner);
        controller->calibrateCompass();
        QTRY_COMPARE_WITH_TIMEOUT(controller->calTypeInProgress(),
                                  int(SensorsComponentController::CalTypeOffboardCompass), kWait);
        // The probe's end alone: the station's own questions of who the
        // vehicle is end through the same sender at their own pace.
        QList<QList<QVariant>> probeEnds;
        for (const QList<QVariant> &e : qAsConst(ended))
            if (e.at(0).toInt() == MAV_CMD_DO_CANCEL_MAG_CAL)
                probeEnds << e;
        QCOMPARE(probeEnds.size(), 1);
        QCOMPARE(probeEnds.first().at(1).toInt(), int(CommandSender::Refused));
        QVERIFY(!m_banner->property("shown").toBool());
        QVERIFY(bannerLines().isEmpty());
        controller->cancelCalibration();
        QTRY_COMPARE_WITH_TIMEOUT(controller->calTypeInProgress(),
                                  int(SensorsComponentController::CalTypeNone), kWait);
    }

    // Ends that follow each other stay on the line together: an accepted
    // arm then an unanswered mode change 150 ms later both stay said.
    void outcomeLineKeepsEveryEnd()
    {
        CommandSender::Timings t;
        t.answerWaitMs = 150;
        CommandSender::setDefaultTimings(t);
        const Button &mode = buttons().at(6);
        QCOMPARE(mode.command, CommandSender::kSetMode);
        answerWith(mode, Silent);
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        Flightflyplanning::instance()->setFlightArmed();
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), kWait);
        QObject owner;
        mode.press(&owner);
        const QStringList said {QStringLiteral("The vehicle accepted: arm."),
                                QStringLiteral("The vehicle did not answer: flight mode LOITER.")};
        QTRY_COMPARE_WITH_TIMEOUT(bannerLines(), said, kWait);
        QVERIFY(m_banner->property("shown").toBool());
        // The same end right again is one line, counting its repeats.
        mode.press(&owner);
        QTRY_COMPARE_WITH_TIMEOUT(CommandSender::instance()->isWaiting(CommandSender::kSetMode), false, kWait);
        const QString twice = QString::fromUtf8("%1 (×2)");
        QTRY_COMPARE_WITH_TIMEOUT(bannerLines(), (QStringList {said.at(0), twice.arg(said.at(1))}),
                                  kWait);
        // A repeat of an earlier end, with another between, is a line of
        // its own: the line keeps the order things happened.
        Flightflyplanning::instance()->setFlightArmed();
        QTRY_COMPARE_WITH_TIMEOUT(bannerLines(),
                                  (QStringList {said.at(0), twice.arg(said.at(1)), said.at(0)}), kWait);
        // Ok closes them all.
        QVERIFY(QMetaObject::invokeMethod(m_banner->findChild<QObject *>(QStringLiteral("commandOutcomeClose")),
                                          "clicked"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_banner->property("shown").toBool(), kWait);
        QVERIFY(bannerLines().isEmpty());
    }

    // Many ends in a row lose none: the line shows the newest few, each
    // naming its command (the motor of a motor test), the same end again
    // once with its count, and the older ends in the list the line opens.
    void outcomeLineLosesNoEnd_data()
    {
        QTest::addColumn<QStringList>("modes");  // mode changes, in order
        QTest::addColumn<QList<int>>("motors"); // motor tests, in order
        QTest::addColumn<QStringList>("lines");  // the line, top to bottom
        QTest::addColumn<QStringList>("earlier"); // the list it opens
        const QStringList modes {"STABILIZE", "ACRO", "ALT HOLD", "AUTO", "GUIDED",
                                 "LOITER", "CIRCLE", "LAND", "DRIFT", "SPORT"};
        QStringList ends;
        for (const QString &m : modes)
            ends.append(QStringLiteral("The vehicle accepted: flight mode %1.").arg(m));
        QTest::newRow("ten mode changes in a row") << modes << QList<int> {} << QStringList(ends.mid(5))
                                                   << QStringList(ends.mid(0, 5));
        const QString refused = QStringLiteral(
            "The vehicle refused: motor test of motor %1. Its answer: it could not carry it out.");
        const QString times = QString::fromUtf8("%1 (×%2)");
        // No two in a row alike: each is a line of its own, in order.
        QTest::newRow("ten motor tests of motors 1 to 4 refused")
            << QStringList {} << QList<int> {1, 2, 3, 4, 1, 2, 3, 4, 1, 2}
            << QStringList {refused.arg(2), refused.arg(3), refused.arg(4), refused.arg(1),
                            refused.arg(2)}
            << QStringList {refused.arg(1), refused.arg(2), refused.arg(3), refused.arg(4),
                            refused.arg(1)};
        QTest::newRow("motor 1 three times, then motor 2, then motor 1")
            << QStringList {} << QList<int> {1, 1, 1, 2, 1}
            << QStringList {times.arg(refused.arg(1)).arg(3), refused.arg(2), refused.arg(1)}
            << QStringList {};
    }
    void outcomeLineLosesNoEnd()
    {
        QFETCH(QStringList, modes);
        QFETCH(QList<int>, motors);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, earlier);
        CommandSender::Timings t;
        t.answerWaitMs = 60000;
        CommandSender::setDefaultTimings(t);
        // An armed vehicle refuses every motor test.
        m_sim->setBaseMode(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED
                           | (motors.isEmpty() ? 0 : MAV_MODE_FLAG_SAFETY_ARMED));
        channeltest::settle(m_sim);
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        // Sent as fast as the operator clicks, each as its predecessor ended.
        for (const QString &m : modes) {
            const int before = ended.count();
            FlightModesController::instance()->setFlightMode(m);
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), before + 1, kWait);
        }
        for (int motor : motors) {
            const int before = ended.count();
            MotorTest::instance()->startMotor(motor, 5);
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), before + 1, kWait);
        }
        QTRY_COMPARE_WITH_TIMEOUT(bannerLines(), lines, kWait);
        QObject *more = m_banner->findChild<QObject *>(QStringLiteral("commandOutcomeEarlier"));
        QVERIFY(more);
        QCOMPARE(more->property("visible").toBool(), !earlier.isEmpty());
        QCOMPARE(earlierLines(), QStringList());
        if (!earlier.isEmpty()) {
            QVERIFY(more->property("text").toString().startsWith(QString::number(earlier.size())));
            QVERIFY(QMetaObject::invokeMethod(more, "clicked"));
            QTRY_COMPARE_WITH_TIMEOUT(earlierLines(), earlier, kWait);
            // Opened above the line, which stays as it was.
            QCOMPARE(bannerLines(), lines);
            QVERIFY(QMetaObject::invokeMethod(more, "clicked"));
            QTRY_COMPARE_WITH_TIMEOUT(earlierLines(), QStringList(), kWait);
        }
        m_sim->setBaseMode(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED);
        m_sim->setCustomMode(0);
    }

    // The line belongs to its link: the vehicle's answers leave with it, a
    // command the link cut says so, and the next link starts with nothing.
    void outcomeLineEndsWithItsLink()
    {
        CommandSender::Timings t;
        t.answerWaitMs = 60000;
        CommandSender::setDefaultTimings(t);
        QObject owner;
        const Button &mode = buttons().at(6);
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        mode.press(&owner);
        QTRY_VERIFY_WITH_TIMEOUT(bannerLines().contains(expectedWords(Accept, mode.what)), kWait);
        // A gimbal command the vehicle keeps unanswered when the link closes.
        const Button &gimbal = buttons().at(14);
        QCOMPARE(gimbal.command, int(MAV_CMD_DO_MOUNT_CONTROL));
        answerWith(gimbal, Silent);
        gimbal.press(&owner);
        QTRY_VERIFY_WITH_TIMEOUT(CommandSender::instance()->isWaiting(gimbal.command), kWait);
        QVERIFY(channeltest::closeLink());
        const QStringList cut {
            QStringLiteral("The link closed before the vehicle answered: gimbal control.")};
        QTRY_COMPARE_WITH_TIMEOUT(bannerLines(), cut, kWait);
        QVERIFY(channeltest::openAndDownload());
        QTRY_VERIFY_WITH_TIMEOUT(!m_banner->property("shown").toBool(), kWait);
        QVERIFY(bannerLines().isEmpty());
        QCOMPARE(m_banner->property("text").toString(), QString());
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
                banner->setY(8); // at the window's top, as its popup sits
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
