// The firmware pages as the operator sees them, over the real upgrade
// controller. Peers: an HTTP server on 127.0.0.1 serving the catalogue and a
// firmware image, the simulated bootloader behind the port seam, the
// simulated cloud's firmware service, and the simulated vehicle over TCP
// checking firmware signatures.
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>
#include <utility>

#include <zlib.h>

#include "RefusingPort.h"
#include "TESK_COMMANDER.h"
#include "../../cloud/CloudTestSupport.h"
#include "../../cloud/ChannelTestSupport.h"
#include "DemoFirmware.h"
#include "CommandSender.h"
#include "BackupManifest.h"
#include "FileManager.h"
#include "FirmUpHlpr.h"
#include "FlashedFile.h"
#include "IdentityGate.h"
#include "LinkLifetime.h"
#include "FirmwareServers.h"
#include "FirmwareSigning.h"
#include "FirmwareUploader.h"
#include "SimCloud.h"
#include "SimCommander.h"
#include "SimVehicle.h"
#include "FirmwareFixtures.h"
#include "FramCard.h"
#include "FirmwareRig.h"
#include "HttpServer.h"
#include "NetConnectivity.h"
#include "SettingsHandler.h"
#include "StyleGlobalConsts.h"
#include "PortPanel.h"
#include "SimBootloader.h"
#include "SimFtpServer.h"
#include "StationQmlSetup.h"
#include "StyleGlobalConsts.h"
#include "SyntheticManifest.h"
#include "ThreaderFirUp.h"

// What the page tests drive from QML: the board, the server, the controller.
class FirmwareRigObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int noBoardCount MEMBER m_noBoardCount)
    Q_PROPERTY(int boardGoneCount MEMBER m_boardGoneCount)
    Q_PROPERTY(QString serverBase READ serverBase CONSTANT)
public:
    QString serverBase() const { return m_server.baseUrl(); }

    bool start()
    {
        if (!m_server.start())
            return false;
        rig::pointFirmwareServersAt(m_server.port());
        // The root window's pages may ask whether the internet is there: a
        // port nobody listens on, on this machine, answers no.
        SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(NetConnectivity::kProbeUrlKey),
                                                        QStringLiteral("http://127.0.0.1:%1/").arg(refusingTcpPort()));
        QVector<SyntheticManifest::Entry> catalogue;
        auto add = [&](const QString &platform, const QString &bl) {
            SyntheticManifest::Entry e;
            e.platform = platform;
            e.bootloaders = QStringList{bl};
            e.usbIds = QStringList{QStringLiteral("0x2DAE/0x1011")};
            e.url = m_server.baseUrl() + "/Copter/stable-4.5.7/" + platform + "/arducopter.apj";
            catalogue.append(e);
            HttpServer::Reply image;
            image.body = fixtures::firmwareJson(9, imageFor(platform));
            image.chunkBytes = 4096;
            image.chunkIntervalMs = 5;
            m_server.setReply(e.url.mid(m_server.baseUrl().size()).toUtf8(), image);
        };
        add(QStringLiteral("Pixhawk1"), QStringLiteral("PX4 BL FMU v2.x"));
        add(QStringLiteral("CubeBlack"), QStringLiteral("CubeBlack-BL"));
        add(QStringLiteral("fmuv3"), QStringLiteral("PX4 BL FMU v3.x"));
        HttpServer::Reply manifest;
        manifest.body = SyntheticManifest::gzip(SyntheticManifest::manifestJson(catalogue));
        m_server.setReply("/manifest.json.gz", manifest);
        HttpServer::Reply missing;
        missing.status = 404;
        m_server.setReply("/missing/fw.apj", missing);
        return true;
    }

    // The cloud's firmware service with a signed firmware for the Ox++ drone.
    bool startCloud()
    {
        if (!m_cloud.start() || !m_key.make())
            return false;
        CloudTest::pointAt(m_cloud, 5000);
        const FirmwareServers::Keys k = FirmwareServers::keys(FirmwareServers::SoftwareCatalogue);
        SettingsHandler *settings = SettingsHandler::getInstance();
        settings->writeKeyedValue(QString::fromLatin1(k.scheme), QStringLiteral("http"));
        settings->writeKeyedValue(QString::fromLatin1(k.host), QStringLiteral("127.0.0.1"));
        settings->writeKeyedValue(QString::fromLatin1(k.port), m_cloud.port());
        settings->writeKeyedValue(QString::fromLatin1(FirmwareServers::kCatalogueTokenKey), QStringLiteral("page-catalogue"));
        ServerApiConfig::instance()->setToken(QStringLiteral("page-operator"));
        m_demo.reset(new DemoFirmware([](const QByteArray &auth) { return auth == " Bearer page-operator"; },
                                      QStringLiteral("page-catalogue")));
        const QByteArray image = fixtures::firmwareJson(9, imageFor(QStringLiteral("cloud")));
        const QByteArray digest = QCryptographicHash::hash(image, QCryptographicHash::Sha256);
        m_demo->setFirmwareFile(QStringLiteral("ox-4.5.1.apj"),
                                signing::withSignatureLine(image, m_key.sign(digest).toBase64()),
                                QStringLiteral("4.5.1"));
        m_cloud.setHandler([this](const SimCloud::Request &r, SimCloud::Reply *reply) {
            if (r.method == "POST" && r.path == "/Marovine/Manufacturer/firmwares/firmwareBackup") {
                if (r.header("Authorization") != "Bearer page-operator" || m_backupRefused) {
                    *reply = SimCloud::Reply::json(401, "{\"message\":\"Unauthorized\"}");
                    return true;
                }
                m_backups.append(r);
                *reply = SimCloud::Reply::json(201, "{\"message\":\"Backup stored\"}");
                return true;
            }
            // The operator's sign-in: a code, then the token the backup road honours.
            if (r.method == "POST" && r.path == "/login") {
                *reply = SimCloud::Reply::text(302, "Found. Redirecting to /callback?code=pagecode");
                return true;
            }
            if (r.method == "GET" && r.path == "/token") {
                *reply = SimCloud::Reply::json(200, "{\"access_token\":\"page-operator\",\"username\":\"pilot\"}");
                return true;
            }
            if (m_fileStatus != 0 && r.path.startsWith("/firmwarefiles/")) {
                *reply = SimCloud::Reply::text(m_fileStatus, "refused");
                return true;
            }
            return m_demo->handle(r, reply, m_cloud.scheme());
        });
        return true;
    }

    // The vehicle answers the backup word with its images (or with a
    // failure); board_info.json sits in its root.
    Q_INVOKABLE bool prepareBackup(bool failing)
    {
        if (!connectVehicle() || !m_images.isValid())
            return false;
        // A link just opened lists the vehicle's folders first.
        if (!QTest::qWaitFor([] { return FileManager::instance()->operation() == FileManager::Idle; }, 10000))
            return false;
        QFile firmware(m_images.filePath(QStringLiteral("main_firm.bin")));
        QFile fram(m_images.filePath(QStringLiteral("tesk_fram.bin")));
        if (!firmware.open(QIODevice::WriteOnly) || !fram.open(QIODevice::WriteOnly))
            return false;
        firmware.write(fixtures::pattern(40000, 3));
        fram.write(fixtures::pattern(9000, 4));
        m_commander->setBackupImages(m_images.path());
        m_commander->setBackupFailing(failing);
        m_commander->setBackupStepMs(50);
        m_commander->clear();
        m_backups.clear();
        if (!m_vehicle->ftp()->putFile(QStringLiteral("BOOTLOGS.txt"), "Boot 1\nIMU0 ok\nSD ok\n"))
            return false;
        return m_vehicle->ftp()->putFile(QStringLiteral("board_info.json"),
                                         "{\"board_id\": 9, \"flash_total\": 2048, \"USBID\": \"26AC/0011\"}");
    }
    Q_INVOKABLE QList<int> vehicleWords() const
    {
        // The drone-id question the link asks before every action and at
        // its pace is the identity suites' to count.
        QList<int> words;
        if (m_commander)
            for (uint16_t w : m_commander->words())
                if (w != IdentityGate::kDroneIdWord)
                    words.append(w);
        return words;
    }
    // The boot log: the vehicle's, and the one in ~/Downloads.
    Q_INVOKABLE bool removeDownloads() const
    {
        if (!QDir::homePath().startsWith(QDir::tempPath()))
            return false; // never the operator's own
        QDir downloads(QDir::homePath() + QStringLiteral("/Downloads"));
        return !downloads.exists() || downloads.removeRecursively();
    }
    Q_INVOKABLE QString vehicleBootlog() const
    {
        return m_vehicle ? QString::fromUtf8(m_vehicle->ftp()->fileBytes(QStringLiteral("BOOTLOGS.txt"))) : QString();
    }
    Q_INVOKABLE QString downloadedBootlog() const
    {
        QFile f(QDir::homePath() + QStringLiteral("/Downloads/BOOTLOGS.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(none)");
    }
    Q_INVOKABLE int backupUploadCount() const { return m_backups.size(); }
    // The uploaded backup file: its name, and whether its sizes are the images'.
    Q_INVOKABLE QString backupUploadName() const
    {
        return m_backups.isEmpty() || m_backups.first().parts.isEmpty()
            ? QString() : QString::fromUtf8(m_backups.first().parts.first().fileName);
    }
    Q_INVOKABLE bool backupUploadHoldsTheImages() const
    {
        if (m_backups.isEmpty() || m_backups.first().parts.isEmpty())
            return false;
        const QJsonObject apj = QJsonDocument::fromJson(m_backups.first().parts.first().data).object();
        return apj.value(QStringLiteral("image_size")).toInt() == 40000
            && apj.value(QStringLiteral("extf_image_size")).toInt() == 9000
            && apj.value(QStringLiteral("flash_total")).toInt() == 2097152;
    }
    Q_INVOKABLE bool backupPiecesPresent() const
    {
        return QFile::exists(QStringLiteral("main_firm.bin")) || QFile::exists(QStringLiteral("tesk_fram.bin"))
            || QFile::exists(QStringLiteral("board_info.json"));
    }
    // Another drone takes the link with no gap at one step of the backup:
    // its own uid and drone id, its own pieces on the SD card, the same
    // boot time. "firmware": as the vehicle says its copy is done, before
    // the firmware is fetched; "fram": as the firmware is written, before
    // the FRAM; "record": as the FRAM is written, before the board record.
    // "" takes the hook away.
    Q_INVOKABLE void swapVehicleAt(const QString &step, const QString &droneId)
    {
        for (const QMetaObject::Connection &c : std::exchange(m_swapHooks, {}))
            disconnect(c);
        m_swapped = false;
        if (!m_vehicle || step.isEmpty())
            return;
        const auto swap = [this, droneId] {
            if (m_swapped)
                return;
            m_swapped = true;
            m_vehicle->setUid(m_vehicle->uid() + 1000);
            m_commander->setDroneId(droneId.toUtf8());
            m_vehicle->ftp()->putFile(QStringLiteral("TESK/FIRM_BKP/main_firm.bin"), fixtures::pattern(41000, 8));
            m_vehicle->ftp()->putFile(QStringLiteral("TESK/FIRM_BKP/tesk_fram.bin"), fixtures::pattern(9100, 9));
            m_vehicle->ftp()->putFile(QStringLiteral("board_info.json"), "{\"board_id\": 10, \"flash_total\": 2048}");
        };
        if (step == QLatin1String("firmware"))
            m_swapHooks << connect(MySerialPort::getInstance(), &MySerialPort::backupComplete, this, swap);
        const QString after = step == QLatin1String("fram") ? QStringLiteral("main_firm.bin")
                              : step == QLatin1String("record") ? QStringLiteral("tesk_fram.bin")
                                                                 : QString();
        if (!after.isEmpty())
            m_swapHooks << connect(FileManager::instance(), &FileManager::bootlogDownloadComplete, this,
                                   [after, swap] {
                                       if (FileManager::instance()->lastDownloadPath().endsWith(after))
                                           swap();
                                   });
    }
    Q_INVOKABLE bool vehicleSwapped() const { return m_swapped; }
    // Backup files in the working folder.
    Q_INVOKABLE int backupFileCount() const
    {
        return QDir::current().entryList({QStringLiteral("*.apj")}, QDir::Files).size();
    }
    // The operator signed in as the login page does it (its token kept by
    // the sign-in, which the backup upload presents).
    Q_INVOKABLE bool signInOperator()
    {
        QSignalSpy done(SkyholdLogin::instance(), &SkyholdLogin::dataReady);
        SkyholdLogin::instance()->getMarovineUserLogin(QStringLiteral("pilot"), QStringLiteral("secret"));
        return (done.wait(10000) || !done.isEmpty()) && done.first().first().toString() == QLatin1String("success");
    }
    Q_INVOKABLE void signOutOperator() { SkyholdLogin::instance()->removeMarovineLoginFile(); }
    // The cloud refuses the backup upload's sign-in from now on (or not).
    Q_INVOKABLE void setBackupRefused(bool refused) { m_backupRefused = refused; }
    // Backup upload attempts that reached the cloud, and those that carried
    // a bearer without its token.
    Q_INVOKABLE int backupAttemptCount() const
    {
        return m_cloud.requestsTo("/Marovine/Manufacturer/firmwares/firmwareBackup").size();
    }
    Q_INVOKABLE int emptyBearerCount() const
    {
        int n = 0;
        for (const SimCloud::Request &r : m_cloud.requests())
            n += r.header("Authorization").trimmed().toLower() == "bearer" ? 1 : 0;
        return n;
    }
    Q_INVOKABLE int cloudRequestCount(const QString &path) const { return m_cloud.requestsTo(path.toUtf8()).size(); }
    // The operator's sign-in the station carries to the cloud: the one the
    // cloud honours, or one it no longer does.
    Q_INVOKABLE void setOperatorTokenValid(bool valid)
    {
        ServerApiConfig::instance()->setToken(valid ? QStringLiteral("page-operator")
                                                    : QStringLiteral("expired-operator"));
    }
    // The software-version catalogue honours the station's key (or not).
    Q_INVOKABLE void setCatalogueTokenValid(bool valid)
    {
        SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(FirmwareServers::kCatalogueTokenKey),
                                                        valid ? QStringLiteral("page-catalogue")
                                                              : QStringLiteral("stale-catalogue"));
    }
    // How long the command path waits for the vehicle's answer, the slow
    // answers (backup, FRAM flash) alike; 0 restores the defaults.
    // The FRAM word itself, past the station's proof of the card: only an
    // end for the outcome line to show, with no vehicle to answer it.
    Q_INVOKABLE void sendBareFramWord() { TESK_COMMANDER::instance()->sendFlashFramRequest(); }
    Q_INVOKABLE void setCommandWait(int ms)
    {
        CommandSender::Timings t;
        if (ms > 0)
            t.answerWaitMs = t.slowAnswerWaitMs = ms;
        CommandSender::setDefaultTimings(t);
    }
    Q_INVOKABLE void setSignatureTimeout(int ms)
    {
        SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(FirmwareUploader::kSignatureTimeoutKey), ms);
    }
    // The board back in normal mode: the vehicle on TCP, the link open. It
    // tells no drone id, unless it is told to (tellDroneId).
    Q_INVOKABLE bool connectVehicle()
    {
        if (!m_vehicle) {
            m_vehicle = channeltest::makeVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
            if (!m_vehicle)
                return false;
            m_commander = new SimCommander(m_vehicle, 1, 1, m_vehicle);
            m_commander->setFirmwarePublicKey(m_key.publicPem());
        }
        if (MySerialPort::getInstance()->isSerialPortOpen())
            return true;
        m_commander->setDroneId(QByteArray());
        return channeltest::openAndDownload();
    }
    // The vehicle on the link tells the station its drone id, as it does
    // when asked at a connection; true once the station holds it.
    Q_INVOKABLE bool tellDroneId(const QString &droneId)
    {
        if (!m_commander || !MySerialPort::getInstance()->isSerialPortOpen())
            return false;
        m_commander->setDroneId(droneId.toUtf8());
        m_commander->sendDroneId();
        return QTest::qWaitFor([droneId] { return MySerialPort::getInstance()->droneIdProperty() == droneId; },
                               10000);
    }
    // Another drone answers on the open link; true once the station has
    // taken it as another vehicle. The drone id it held is cleared for the
    // new vehicle and asked again, so the id itself may be seen only for a
    // moment: the end of the last vehicle's lifetime is what stays.
    Q_INVOKABLE bool tellAnotherDrone(const QString &droneId)
    {
        if (!m_commander || !MySerialPort::getInstance()->isSerialPortOpen())
            return false;
        QSignalSpy ended(LinkLifetime::getInstance(), &LinkLifetime::ended);
        m_commander->setDroneId(droneId.toUtf8());
        m_commander->sendDroneId();
        return QTest::qWaitFor([&ended] { return !ended.isEmpty(); }, 10000);
    }
    // The drones of the walk: the cloud's drone whose backup is flashed, and
    // another.
    Q_INVOKABLE QString cloudDrone() const { return QString::fromLatin1(DemoFirmware::kOxDroneId); }
    Q_INVOKABLE QString otherDrone() const { return QStringLiteral("OX-DEMO-0777"); }
    // A vehicle of this drone on the link (the link closed and opened again
    // for it, as another drone connected next would be).
    Q_INVOKABLE bool connectVehicleAs(const QString &droneId)
    {
        disconnectVehicle();
        if (!QTest::qWaitFor([] { return !MySerialPort::getInstance()->isSerialPortOpen(); }, 10000))
            return false;
        return connectVehicle() && tellDroneId(droneId)
            && QTest::qWaitFor([] { return FileManager::instance()->operation() == FileManager::Idle; }, 10000);
    }
    Q_INVOKABLE void disconnectVehicle() { MySerialPort::getInstance()->closeSerialPort(0); }
    // The vehicle's backup reports 50 % and then nothing more.
    Q_INVOKABLE void setBackupStopsHalfway(bool stops)
    {
        if (!m_commander)
            return;
        // A backup the last case left under way reports nothing into the next.
        m_commander->stopBackup();
        m_commander->setBackupStopsHalfway(stops);
    }
    // A status text of the vehicle, once the station has read it.
    Q_INVOKABLE bool sendVehicleText(const QString &text)
    {
        if (!m_vehicle)
            return false;
        QSignalSpy read(MySerialPort::getInstance(), &MySerialPort::mavlinkStatusText);
        m_vehicle->sendStatusText(text);
        return QTest::qWaitFor([&] {
            for (const QList<QVariant> &r : read)
                if (r.at(1).toString() == text)
                    return true;
            return false;
        }, 10000);
    }
    // The vehicle on the link stops answering (or answers again) who it is:
    // neither its AUTOPILOT_VERSION nor its drone id, while it beats on.
    Q_INVOKABLE void setAnswersWhoItIs(bool answers)
    {
        if (m_vehicle)
            m_vehicle->setAnswersAutopilotVersion(answers);
        if (m_commander)
            m_commander->setSilent(IdentityGate::kDroneIdWord, !answers);
    }
    // A vehicle on the link that never says who it is (neither its
    // AUTOPILOT_VERSION nor its drone id), connected anew; true once it is
    // the vehicle on the link and its folders are listed.
    Q_INVOKABLE bool connectUnidentifiedVehicle()
    {
        // The simulated vehicle is made by its first connection.
        if (!m_vehicle && !connectVehicle())
            return false;
        disconnectVehicle();
        setAnswersWhoItIs(false);
        if (!QTest::qWaitFor([] { return !MySerialPort::getInstance()->isSerialPortOpen(); }, 10000)
            || !connectVehicle())
            return false;
        MySerialPort *link = MySerialPort::getInstance();
        return QTest::qWaitFor([link] {
            return link->vehicleOnLink() && !link->vehicleIdentifying()
                && FileManager::instance()->operation() == FileManager::Idle;
        }, 10000) && !link->actionProof().holding() && link->vehicle().uid() == 0
            && link->vehicle().answeredDroneId().isEmpty();
    }
    // The vehicle falls silent past its heartbeat gap (it hears nothing and
    // says nothing), and what speaks after it is another drone that says
    // who it is: its own uid and `droneId`. True once the station took it
    // as the vehicle on the link.
    Q_INVOKABLE bool silenceThenAnswerAs(const QString &droneId)
    {
        if (!m_vehicle || !m_commander)
            return false;
        MySerialPort *link = MySerialPort::getInstance();
        QSignalSpy silent(&link->vehicle(), &Vehicle::fellSilent);
        setAnswersWhoItIs(false);
        m_vehicle->setDeaf(true);
        // One frame more: its silence is counted from it.
        m_vehicle->sendStatusText(QStringLiteral("going quiet"));
        if (!silent.wait(10000) && silent.isEmpty()) {
            qWarning() << "The vehicle was never silent";
            return false;
        }
        m_vehicle->setUid(m_vehicle->uid() + 1000);
        m_commander->setDroneId(droneId.toUtf8());
        m_vehicle->setDeaf(false);
        setAnswersWhoItIs(true);
        // It beats until the station has it: a vehicle taken as another is
        // heard from its next heartbeat on.
        m_vehicle->startHeartbeats(200);
        const bool back = QTest::qWaitFor([link, droneId] {
            return link->vehicleOnLink() && !link->vehicleIdentifying() && link->droneIdProperty() == droneId
                && FileManager::instance()->operation() == FileManager::Idle;
        }, 20000);
        m_vehicle->stopHeartbeats();
        if (!back)
            qWarning() << "Not back as" << droneId << ": on link" << link->vehicleOnLink() << "identifying"
                       << link->vehicleIdentifying() << "drone" << link->droneIdProperty() << "transfer"
                       << FileManager::instance()->operation();
        return back;
    }
    // Another drone takes the link of a vehicle that never said who it is,
    // with no gap (the same boot time, no silence), and answers both
    // questions: its own uid and `droneId`. True once the station holds its
    // identity in the same epoch (no sign of a change was seen).
    Q_INVOKABLE bool answerAsAnotherWithNoGap(const QString &droneId)
    {
        if (!m_vehicle || !m_commander)
            return false;
        MySerialPort *link = MySerialPort::getInstance();
        const int epoch = link->vehicle().epoch();
        m_vehicle->setUid(m_vehicle->uid() + 1000);
        m_commander->setDroneId(droneId.toUtf8());
        setAnswersWhoItIs(true);
        link->identityPace().askNow();
        const bool known = QTest::qWaitFor([link, droneId] {
            return link->vehicle().uid() != 0 && link->vehicle().answeredDroneId() == droneId
                && !link->vehicleIdentifying();
        }, 15000);
        if (!known || link->vehicle().epoch() != epoch)
            qWarning() << "Not taken as" << droneId << "in the same epoch: uid" << link->vehicle().uid() << "drone"
                       << link->vehicle().answeredDroneId() << "epoch" << epoch << "->" << link->vehicle().epoch();
        return known && link->vehicle().epoch() == epoch;
    }
    // The vehicle writes the FRAM it is told to and then falls silent (it
    // hears nothing more, its report of the write is lost, and one last
    // frame of its own is all the station hears after the word), the link
    // staying open. The station's bound on a silent vehicle, out of the
    // suite's way otherwise, is shortened from that word on, to a second:
    // the silence ends the vehicle before the station doubts who it is.
    // Off: it hears again, and the bound is the suite's again.
    Q_INVOKABLE void setSilentAfterFramWord(bool on)
    {
        disconnect(m_silenceHook);
        if (m_vehicle)
            m_vehicle->setDeaf(false);
        MySerialPort *link = MySerialPort::getInstance();
        if (m_unitBeforeSilence > 0)
            link->setTimeUnitMs(std::exchange(m_unitBeforeSilence, 0));
        if (!on || !m_commander)
            return;
        m_silenceHook = connect(m_commander, &SimCommander::commandReceived, this, [this, link](uint16_t word) {
            if (word != SimCommander::kWordFlashFram)
                return;
            disconnect(m_silenceHook);
            m_unitBeforeSilence = link->timeUnitMs();
            const qint64 units = qMax(1, link->telemetryIntervalMs() / link->timeUnitMs());
            link->setTimeUnitMs(int(qMax<qint64>(1, 1000 / units)));
            m_vehicle->dropNext(MAVLINK_MSG_ID_STATUSTEXT);
            m_vehicle->setDeaf(true);
            // After its report (dropped): the station's bound counts from it.
            QTimer::singleShot(0, m_vehicle, [this] { m_vehicle->sendStatusText(QStringLiteral("going quiet")); });
        });
    }
    // The last vehicle ended by its silence, the link not closed by anyone.
    Q_INVOKABLE bool vehicleSilent() const
    {
        return LinkLifetime::getInstance()->endReason() == LinkLifetime::VehicleSilent
            && !MySerialPort::getInstance()->vehicleOnLink();
    }
    // Everything the station wrote so far has reached the vehicle: a
    // heartbeat written now arrived (one ordered stream).
    Q_INVOKABLE bool vehicleHeardAllSent()
    {
        if (!m_vehicle)
            return false;
        const int before = m_vehicle->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
        MySerialPort::getInstance()->writeHeartbeat();
        return QTest::qWaitFor([this, before] {
            return m_vehicle->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() > before;
        }, 10000);
    }
    // How long a press waits at most for the vehicle to say who it is: its
    // last question asked, and that question's bound.
    Q_INVOKABLE int proofBoundMs() const
    {
        const ActionProof::Timings t = MySerialPort::getInstance()->actionProof().timings();
        return (t.questions - 1) * t.reaskMs + t.answerBoundMs;
    }
    Q_INVOKABLE void setVehicleSilent(bool silent)
    {
        if (m_commander)
            m_commander->setSignatureSilent(silent);
    }

    Q_INVOKABLE QString events() const { return m_events.join(QLatin1Char('|')); }
    Q_INVOKABLE bool controllerExists() const { return FirmUpHlpr::hasInstance(); }

    // The controller the pages share, with short worker waits.
    Q_INVOKABLE void prepareController()
    {
        FirmUpHlpr *up = FirmUpHlpr::instance();
        up->worker()->setTimings(rig::fastTimings());
        connect(up, &FirmUpHlpr::noBoardFound, this, [this] { ++m_noBoardCount; });
        connect(up, &FirmUpHlpr::boardGone, this, [this] { ++m_boardGoneCount; });
        // What the controller reported, for the message of a failing wait.
        connect(up, &FirmUpHlpr::status, this, [this](const QString &s) { m_events << "status:" + s; });
        connect(up, &FirmUpHlpr::error, this, [this] { m_events << QStringLiteral("error"); });
        connect(up, &FirmUpHlpr::flashComplete, this, [this] { m_events << QStringLiteral("complete"); });
        connect(up, &FirmUpHlpr::bootloaderFound, this, [this] { m_events << QStringLiteral("bootloader"); });
    }
    Q_INVOKABLE bool catalogueReady() const
    {
        return FirmUpHlpr::hasInstance() && !FirmUpHlpr::instance()->isParsing()
               && FirmUpHlpr::instance()->manifestEntries().size() == 3;
    }

    // A board whose bootloader takes its time over the erase (the worker
    // waits long enough for it): the flash stays in its writing stage for
    // that long, then runs to its end.
    Q_INVOKABLE bool plugSlowEraseBoard(const QString &description, int eraseMs)
    {
        ThrHelperFirmUp::Timings t = rig::fastTimings();
        t.bootloader.erase = 120000;
        FirmUpHlpr::instance()->worker()->setTimings(t);
        SimBootloader::Config config;
        config.eraseDelayMs = eraseMs;
        return plugSimulatedBoard(config, description);
    }
    // A board whose answer to this bootloader command waits until
    // releaseBoard() (or until it is pulled).
    Q_INVOKABLE bool plugHoldingBoard(const QString &description, int command)
    {
        SimBootloader::Config config;
        config.holdCommand = command;
        return plugSimulatedBoard(config, description);
    }
    Q_INVOKABLE bool boardHolding() const { return m_sim && m_sim->holding(); }
    Q_INVOKABLE void releaseBoard()
    {
        if (m_sim)
            m_sim->release();
    }
    // The board unplugged: gone from the listing, then its line dead.
    Q_INVOKABLE void pullBoard()
    {
        m_panel.unplug();
        if (m_sim)
            m_sim->stop();
    }
    Q_INVOKABLE int eraseCommand() const { return FirmBootloaderHlpr::PROTO_CHIP_ERASE; }
    Q_INVOKABLE void restoreTimings() { FirmUpHlpr::instance()->worker()->setTimings(rig::fastTimings()); }
    Q_INVOKABLE bool plugBoard(const QString &description, int boardId = 9)
    {
        SimBootloader::Config config;
        config.boardId = quint32(boardId);
        return plugSimulatedBoard(config, description);
    }
    // The cloud's firmware of the drone becomes a backup firmware file (its
    // FRAM image inside) for a board of this id, or the signed firmware again.
    // The cloud serves a backup firmware file with a FRAM image, whose
    // record names this drone (the cloud's own by default; none: no record).
    Q_INVOKABLE void serveBackupFirmware(int boardId, const QString &recordDrone = QStringLiteral("cloud"))
    {
        QJsonObject apj = fixtures::firmwareObject(boardId, imageFor(QStringLiteral("cloud")));
        apj.insert(QStringLiteral("firmware_backup"), QStringLiteral("Firmware Backup File"));
        const QByteArray fram = framImage();
        QByteArray packed(int(compressBound(uLong(fram.size()))), '\0');
        uLongf packedSize = uLongf(packed.size());
        compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef *>(fram.constData()), uLong(fram.size()), 9);
        packed.truncate(int(packedSize));
        apj.insert(QStringLiteral("extf_image"), QString::fromLatin1(packed.toBase64()));
        apj.insert(QStringLiteral("extf_image_size"), fram.size());
        if (!recordDrone.isEmpty()) {
            BackupManifest record;
            record.droneId = recordDrone == QLatin1String("cloud") ? cloudDrone() : recordDrone;
            record.boardId = boardId;
            record.board = QStringLiteral("served backup");
            record.imageSha256 = QCryptographicHash::hash(imageFor(QStringLiteral("cloud")), QCryptographicHash::Sha256);
            record.framSha256 = QCryptographicHash::hash(fram, QCryptographicHash::Sha256);
            apj.insert(QLatin1String(BackupManifest::kKey), record.toJson());
        }
        m_demo->setFirmwareFile(QStringLiteral("ox-4.5.1.apj"), fixtures::indented(apj), QStringLiteral("4.5.1"));
    }
    // The cloud's firmware declares this version in its file while the
    // cloud's list names it 4.5.1.
    Q_INVOKABLE void serveFirmwareDeclaring(const QString &fileVersion)
    {
        QJsonObject apj = fixtures::firmwareObject(9, imageFor(QStringLiteral("cloud")));
        apj.insert(QStringLiteral("version"), fileVersion);
        m_demo->setFirmwareFile(QStringLiteral("ox-4.5.1.apj"), fixtures::indented(apj), QStringLiteral("4.5.1"));
    }
    // The cloud's firmware road names another file's SHA-256 than the one
    // it serves (false: the served file's own).
    Q_INVOKABLE void setCatalogueHashWrong(bool wrong)
    {
        m_demo->setCatalogueHashOf(wrong ? QByteArray("another file") : QByteArray());
    }
    // The firmware file is answered with this status (0: served as it is).
    Q_INVOKABLE void setFirmwareFileStatus(int status) { m_fileStatus = status; }
    Q_INVOKABLE void serveSignedFirmware()
    {
        m_fileStatus = 0;
        const QByteArray image = fixtures::firmwareJson(9, imageFor(QStringLiteral("cloud")));
        const QByteArray digest = QCryptographicHash::hash(image, QCryptographicHash::Sha256);
        m_demo->setFirmwareFile(QStringLiteral("ox-4.5.1.apj"),
                                signing::withSignatureLine(image, m_key.sign(digest).toBase64()),
                                QStringLiteral("4.5.1"));
    }
    Q_INVOKABLE bool backupFlashed() const { return FirmwareUploader::instance()->getBackupFirmwareFLag(); }
    Q_INVOKABLE void forgetBackupFlashed() { FirmwareUploader::instance()->setCheckBackupFirmware(false); }
    // A backup firmware file of the station's own (as the backup page writes
    // it, named after the connected drone: this one, the cloud's drone when
    // the vehicle told none), with a FRAM image, as the one "create FRAM
    // File" takes; the vehicle holds the backup folder its backup made.
    Q_INVOKABLE bool prepareFram()
    {
        if (!m_vehicle || !m_vehicle->ftp()->putFile(QStringLiteral("TESK/FIRM_BKP/main_firm.bin"), "backup"))
            return false;
        if (MySerialPort::getInstance()->droneIdProperty().isEmpty() && !tellDroneId(cloudDrone()))
            return false;
        m_backupFile = QDir::current().absoluteFilePath(MySerialPort::getInstance()->droneIdProperty()
                                                        + QStringLiteral("_01022026101500.apj"));
        m_commander->clear();
        QFile firmware(QStringLiteral("bk_firm.bin"));
        QFile fram(QStringLiteral("bk_fram.bin"));
        if (!firmware.open(QIODevice::WriteOnly) || !fram.open(QIODevice::WriteOnly))
            return false;
        firmware.write(fixtures::pattern(5000, 5));
        fram.write(framImage());
        firmware.close();
        fram.close();
        QVariantMap info;
        info.insert(QStringLiteral("APJ_BOARD_ID"), 9);
        // An earlier case's backup of that name stays: the new one takes
        // the next free name, the one in hand.
        if (!FileManager::instance()->writeBackupFile(firmware.fileName(), fram.fileName(), m_backupFile, info,
                                                      MySerialPort::getInstance()->droneIdProperty()))
            return false;
        m_backupFile = FileManager::instance()->getBackupFirmwareFilePath();
        return true;
    }
    // That backup file, as if the last flash had written it to a board: the
    // connection page then offers its FRAM.
    Q_INVOKABLE void markBackupFlashed()
    {
        FirmwareUploader::instance()->backupFlashed(FlashedFile::take(backupFilePath(), QStringLiteral("PX4 BL FMU v2.x")));
    }
    static QByteArray framImage() { return fixtures::pattern(3000, 6); }
    Q_INVOKABLE QString backupFileName() const { return QFileInfo(backupFilePath()).fileName(); }
    // No backup in hand, as after a restart.
    Q_INVOKABLE void dropBackupInHand() { FileManager::instance()->setBackupFirmFilePath(QString()); }
    // The connection page's step: the FRAM file made from the flashed backup.
    Q_INVOKABLE bool extractFlashedFram() { return FileManager::instance()->extractFlashedBackupFram(); }
    // A copy of the backup under another name taken in hand.
    Q_INVOKABLE bool takeCopyInHand()
    {
        const QString copy = QDir::current().absoluteFilePath(QStringLiteral("copy of the backup.apj"));
        QFile::remove(copy);
        if (!QFile::copy(backupFilePath(), copy))
            return false;
        FileManager::instance()->setBackupFirmFilePath(copy);
        return true;
    }
    // What an earlier run's "create FRAM File" left in the working folder.
    Q_INVOKABLE bool leaveEarlierFramFile() const
    {
        QFile earlier(QString::fromLatin1(FileManager::kFramUploadName));
        return earlier.open(QIODevice::WriteOnly) && earlier.write(fixtures::pattern(2000, 7)) == 2000;
    }
    // The backup file of the station's own loses its FRAM image.
    Q_INVOKABLE bool spoilBackupFile() const
    {
        QFile backup(backupFilePath());
        return backup.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && backup.write("{\"board_id\": 9, \"image\": \"\"}") > 0;
    }
    Q_INVOKABLE bool vehicleHoldsFram() const
    {
        return m_vehicle && m_vehicle->ftp()->fileBytes(QStringLiteral("TESK/FIRM_BKP/load_teskfram.bin")) == framImage();
    }
    Q_INVOKABLE bool ftpIdle() const { return FileManager::instance()->operation() == FileManager::Idle; }
    // The vehicle's SD card without the FRAM image a step would send.
    Q_INVOKABLE bool clearVehicleFram()
    {
        return m_vehicle && m_vehicle->ftp()->putFile(QStringLiteral("TESK/FIRM_BKP/load_teskfram.bin"), QByteArray());
    }
    // Without the image on its SD card the vehicle reports the FRAM write
    // failed; silent, it reports nothing.
    Q_INVOKABLE bool removeVehicleFram()
    {
        return m_vehicle && QFile::remove(m_vehicle->ftp()->localPath(QStringLiteral("TESK/FIRM_BKP/load_teskfram.bin")));
    }
    // The vehicle's SD card in one of the FRAM card states (FramCard.h) for
    // the backup's FRAM, and what it holds there.
    Q_INVOKABLE bool arrangeVehicleFram(const QString &state)
    {
        return m_vehicle && framcard::arrange(m_vehicle->ftp(), framImage(), state);
    }
    Q_INVOKABLE int vehicleFramBytes() const
    {
        return m_vehicle ? m_vehicle->ftp()->fileBytes(framcard::path()).size() : -1;
    }
    // The card fills up at this share of the backup's FRAM (-1: room enough).
    Q_INVOKABLE void setCardSpacePercent(int percent)
    {
        if (m_vehicle)
            m_vehicle->ftp()->setCardSpace(percent < 0 ? -1 : framcard::keptBytes(framImage(), percent));
    }
    // The vehicle was not told to write a FRAM, and wrote none.
    Q_INVOKABLE bool vehicleWroteNoFram() const
    {
        return m_commander && m_commander->framWritten().isEmpty()
            && !m_commander->words().contains(SimCommander::kWordFlashFram);
    }
    // It wrote the backup's FRAM, once told to, and nothing else; and the
    // station read the file's CRC back from the card before it told it to.
    Q_INVOKABLE bool vehicleWroteTheBackupsFram() const
    {
        return m_commander && m_commander->framWritten() == framImage()
            && m_commander->words().count(SimCommander::kWordFlashFram) == 1
            && m_vehicle->ftp()->requestsOf(SimFtpServer::CalcFileCRC32).size() == 1;
    }
    Q_INVOKABLE void setVehicleFramSilent(bool silent)
    {
        if (m_commander)
            m_commander->setSilent(SimCommander::kWordFlashFram, silent);
    }
    Q_INVOKABLE QString backupFilePath() const { return m_backupFile; }
    // The vehicle holds no FRAM file on its SD card and wrote none.
    Q_INVOKABLE bool vehicleHasNoFram() const
    {
        return m_vehicle && !QFile::exists(m_vehicle->ftp()->localPath(QStringLiteral("TESK/FIRM_BKP/load_teskfram.bin")))
            && m_commander->framWritten().isEmpty() && !m_commander->words().contains(SimCommander::kWordFlashFram);
    }
    // The vehicle forgets its FRAM: none on its SD card (which holds the
    // folder its backup made), none written, no word.
    Q_INVOKABLE bool forgetVehicleFram()
    {
        if (!m_vehicle || !m_vehicle->ftp()->putFile(QStringLiteral("TESK/FIRM_BKP/main_firm.bin"), "backup"))
            return false;
        QFile::remove(m_vehicle->ftp()->localPath(QStringLiteral("TESK/FIRM_BKP/load_teskfram.bin")));
        m_commander->clear();
        m_commander->clearFramWritten();
        m_vehicle->ftp()->clearRequests();
        return vehicleHasNoFram();
    }

    // ---- firmware files for the signature check ----
    // A firmware file for the board (its image the "operator file" one):
    // "good" signed with the vehicle's key, "tampered" changed (a blank
    // line added) after it was signed, "undecodable" a signature line of 343 base64 characters,
    // "short" a whole base64 text of half a signature, "unsigned" without a
    // signature line.
    Q_INVOKABLE QString writeSignedFirmwareFile(const QString &name, const QString &kind)
    {
        QDir().mkpath(QStringLiteral("operator files"));
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("operator files/") + name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(signedFirmware(kind));
        return QUrl::fromLocalFile(path).toString();
    }
    QByteArray signedFirmware(const QString &kind) const
    {
        const QByteArray content = fixtures::firmwareJson(9, imageFor(QStringLiteral("operator file")));
        const QByteArray signature = m_key.sign(QCryptographicHash::hash(content, QCryptographicHash::Sha256));
        if (kind == QLatin1String("unsigned"))
            return content;
        if (kind == QLatin1String("undecodable"))
            return signing::withSignatureLine(content, signature.toBase64().left(343));
        if (kind == QLatin1String("short"))
            return signing::withSignatureLine(content, signature.left(128).toBase64());
        // Still a firmware the board takes, but not the bytes that were signed.
        if (kind == QLatin1String("tampered"))
            return signing::withSignatureLine(content + "\n", signature.toBase64());
        return signing::withSignatureLine(content, signature.toBase64());
    }
    // The file at that URL now holds a firmware of this kind.
    Q_INVOKABLE bool replaceFirmwareFile(const QString &fileUrl, const QString &kind) const
    {
        QFile f(QUrl(fileUrl).toLocalFile());
        const QByteArray bytes = signedFirmware(kind);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    // A good signature checked earlier in the run: the vehicle's verdict is in.
    Q_INVOKABLE bool verifyGoodFileEarlier()
    {
        const QString url = writeSignedFirmwareFile(QStringLiteral("earlier good.apj"), QStringLiteral("good"));
        QSignalSpy checked(FirmwareUploader::instance(), &FirmwareUploader::signatureChecked);
        FirmwareUploader::instance()->setFirmwareURL(url);
        FirmwareUploader::instance()->testFirmwareUploader();
        return (checked.wait(10000) || !checked.isEmpty()) && checked.first().at(0).toInt() == CommandSender::Accepted;
    }
    // The firmware key blocks the vehicle received since the last clear, and
    // whether the signature halves among them were all zero.
    Q_INVOKABLE void clearKeyBlocks()
    {
        if (m_commander)
            m_commander->clearKeyBlocks();
    }
    Q_INVOKABLE int keyBlockCount() const { return m_commander ? m_commander->keyBlocks().size() : 0; }
    // COMMAND_LONG frames of this command the vehicle received, and its
    // answer to every command.
    Q_INVOKABLE int vehicleCommandCount(int command) const
    {
        int count = 0;
        if (m_vehicle)
            for (const SimVehicle::Received &r : m_vehicle->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG))
                count += mavlink_msg_command_long_get_command(&r.msg) == command ? 1 : 0;
        return count;
    }
    Q_INVOKABLE void setVehicleCommandResult(int result)
    {
        if (m_vehicle)
            m_vehicle->setCommandResult(uint8_t(result));
    }
    // The vehicle's FTP server refuses the next file it is asked to create.
    Q_INVOKABLE void refuseNextVehicleFile()
    {
        SimFtpServer::Fault fault;
        fault.forOpcode = SimFtpServer::CreateFile;
        fault.nak = SimFtpServer::ErrFail;
        m_vehicle->ftp()->addFault(fault);
    }
    Q_INVOKABLE QString framWrittenByVehicle() const
    {
        return m_commander ? QString::number(m_commander->framWritten().size()) : QString();
    }
    Q_INVOKABLE void plugSecondBoard() { m_panel.plugAnother(QStringLiteral("/dev/second-board")); }
    Q_INVOKABLE void unplug() { m_panel.unplug(); }
    Q_INVOKABLE int eraseCount() const { return m_sim ? m_sim->eraseCount() : 0; }
    // The image served or written under a name: catalogue platforms and
    // "operator file" each have their own.
    static QByteArray imageFor(const QString &name) { return fixtures::pattern(30000, int(qHash(name) & 0xFF)); }
    Q_INVOKABLE bool flashHolds(const QString &name) const
    {
        const QByteArray image = imageFor(name);
        return m_sim && m_sim->flash().left(image.size()) == image;
    }
    Q_INVOKABLE int requestCount(const QString &path) const { return m_server.requestCount(path.toUtf8()); }
    Q_INVOKABLE QString writeFirmwareFile(const QString &name)
    {
        QDir().mkpath(QStringLiteral("operator files"));
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("operator files/") + name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(fixtures::firmwareJson(9, imageFor(QStringLiteral("operator file"))));
        return QUrl::fromLocalFile(path).toString();
    }
    Q_INVOKABLE QString localPath(const QString &fileUrl) const { return QUrl(fileUrl).toLocalFile(); }

    // The window size the pages lay out for (0, 0: the screen's own) and
    // the theme, for the dialogs' layout at the sizes operators use.
    Q_INVOKABLE void setScreenSize(int width, int height) const
    {
        StyleGlobalConsts::getInstance()->overrideScreenSize(width > 0 && height > 0 ? QSize(width, height)
                                                                                     : QSize());
    }
    Q_INVOKABLE void applyTheme(bool dark) const { applyStationTheme(dark); }

    // Pictures of the pages for a person to look at, when asked for.
    Q_INVOKABLE void screenshot(QObject *item, const QString &name) const
    {
        const QString dir = qEnvironmentVariable("SKYHOLD_SCREENSHOT_DIR");
        auto *quickItem = qobject_cast<QQuickItem *>(item);
        if (dir.isEmpty())
            return;
        if (!quickItem || !quickItem->window()) {
            qWarning() << "No window to take a picture of for" << name;
            return;
        }
        const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
        if (!quickItem->window()->grabWindow().save(file))
            qWarning() << "Could not save" << file;
    }

private:
    // A simulated board of this kind in place of the last one, plugged in.
    bool plugSimulatedBoard(const SimBootloader::Config &config, const QString &description)
    {
        m_sim.reset(new SimBootloader(config));
        if (!m_sim->start())
            return false;
        m_panel.plug(m_sim->portPath(), description);
        return true;
    }

    HttpServer m_server;
    SimCloud m_cloud;
    signing::TestKey m_key;
    std::unique_ptr<DemoFirmware> m_demo;
    SimVehicle *m_vehicle = nullptr;
    SimCommander *m_commander = nullptr;
    QTemporaryDir m_images;
    QString m_backupFile;
    QList<SimCloud::Request> m_backups;
    bool m_backupRefused = false;
    QList<QMetaObject::Connection> m_swapHooks;
    bool m_swapped = false;
    QMetaObject::Connection m_silenceHook;
    int m_unitBeforeSilence = 0;
    int m_fileStatus = 0;
    PortPanel m_panel;
    std::unique_ptr<SimBootloader> m_sim;
    int m_noBoardCount = 0;
    int m_boardGoneCount = 0;
    QStringList m_events;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        prepareStationQml(m_workDir);
        // Pictures in the dark theme, when asked for.
        if (qEnvironmentVariableIntValue("SKYHOLD_DARK_THEME") == 1)
            applyStationTheme(true);
        // And at a screen size of the operator's ("1366x768"), when asked for.
        const QStringList size = qEnvironmentVariable("SKYHOLD_SCREEN_SIZE").split(QLatin1Char('x'));
        if (size.size() == 2)
            StyleGlobalConsts::getInstance()->overrideScreenSize(QSize(size.at(0).toInt(), size.at(1).toInt()));
        // Downloads go below a home of the run's own.
        if (!m_home.isValid())
            qFatal("no temporary home");
        qputenv("HOME", m_home.path().toLocal8Bit());
        // As the station names itself (the file dialog keeps its settings by it).
        QCoreApplication::setOrganizationName(QStringLiteral("tesk"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("tesk.test"));
        if (!m_rig.start())
            qFatal("the HTTP server did not start");
        if (!m_rig.startCloud())
            qFatal("the simulated cloud did not start");
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("firmwareRig"), &m_rig);
    }

private:
    QTemporaryDir m_workDir;
    QTemporaryDir m_home;
    FirmwareRigObject m_rig;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_firmwarepages, Setup)
#include "tst_firmwarepages.moc"
