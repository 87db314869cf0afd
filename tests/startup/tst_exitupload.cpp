// Every end of a session uploads the drone's action log and its tracking
// file to the simulated cloud: the last window closed (in this process), and
// SIGTERM to a station session in a process of its own (this program started
// again with --exit-probe-session), each against the simulated vehicle over TCP, whose
// command channel names the drone.

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <cstring>
#include <memory>

#include "CloudTestSupport.h"
#include "DemoCloud.h"
#include "GCSLogs.h"
#include "MySerialPort.h"
#include "SettingsHandler.h"
#include "SimCommander.h"
#include "SimVehicle.h"
#include "TerminationSignals.h"
#include "Wiring.h"

namespace {

constexpr int kWait = 30000;
const QString kDrone = QStringLiteral("SIM0001");

// The station's side of a session: the cloud and link settings in the
// working folder, a link to the vehicle, an action logged once the drone is
// known; then it runs until it is told to end.
bool connectAndLog(quint16 vehiclePort)
{
    MySerialPort *link = MySerialPort::getInstance();
    link->setTimeUnitMs(100000); // link timers out of the way
    link->setInterFace(MySerialPort::TcpKind);
    link->setHostAddr(QStringLiteral("127.0.0.1"));
    if (!link->setHostPort(vehiclePort))
        return false;
    GCSLogs::instance(); // the exit upload listens from here on
    QSignalSpy downloaded(link, &MySerialPort::paramDownloadSuccessfully);
    link->openSerialPort();
    if (!downloaded.wait(kWait)
        || !QTest::qWaitFor([link] { return link->droneIdProperty() == kDrone; }, kWait))
        return false;
    GCSLogs::instance()->logAction(QStringLiteral("Compass calibration success"));
    return true;
}

void pointCloudAt(quint16 port)
{
    SettingsHandler *settings = SettingsHandler::getInstance();
    settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kSchemeKey), QStringLiteral("http"));
    settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kHostKey), QStringLiteral("127.0.0.1"));
    settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kPortKey), port);
    ServerApiConfig::instance()->resetFromSettings();
}

int runSession(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    quitOnTerminationSignals(&app);
    installSubsystemHooks();
    const QStringList args = app.arguments();
    pointCloudAt(quint16(args.value(2).toUInt()));
    QTextStream out(stdout);
    if (!connectAndLog(quint16(args.value(3).toUInt()))) {
        out << "no session" << Qt::endl;
        return 1;
    }
    out << "ready" << Qt::endl;
    return app.exec();
}

} // namespace

class TestExitUpload : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimCloud> m_cloud;
    std::unique_ptr<DemoCloud> m_demo;
    std::unique_ptr<SimVehicle> m_vehicle;
    std::unique_ptr<SimCommander> m_commander;

    void checkBothUploaded(const QString &folder)
    {
        const QHash<QString, QByteArray> files = m_demo->tracking().files();
        QCOMPARE(files.size(), 2);
        QVERIFY(files.value(kDrone + QStringLiteral(".json")).contains("Compass calibration success"));
        // The update pass wrote it from the vehicle's values before it went.
        const QByteArray tracking = files.value(kDrone + QStringLiteral("_DroneParam.json"));
        QVERIFY(tracking.contains("\"paramId\": \"FRAME_CLASS\""));
        QVERIFY(tracking.contains("\"currentVal\": \"1.00\""));
        QVERIFY(!QFile::exists(folder + QLatin1Char('/') + kDrone + QStringLiteral("_DroneParam.json")));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir::setCurrent(m_dir->path()));
        m_cloud = std::make_unique<SimCloud>();
        m_demo = std::make_unique<DemoCloud>(m_cloud.get(), DemoCloud::Deployment {});
        QVERIFY(m_cloud->start());
        m_vehicle = std::make_unique<SimVehicle>();
        m_vehicle->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                                  {QStringLiteral("RTL_ALT"), 1500, MAV_PARAM_TYPE_REAL32}});
        QVERIFY(m_vehicle->listenTcp());
        m_vehicle->startHeartbeats(1000);
        m_commander = std::make_unique<SimCommander>(m_vehicle.get());
        m_commander->setDroneId(kDrone.toUtf8());
    }

    void cleanup()
    {
        MySerialPort::getInstance()->closeSerialPort(0);
        m_commander.reset();
        m_vehicle.reset();
        m_demo.reset();
        m_cloud.reset();
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    void lastWindowClosed()
    {
        installSubsystemHooks();
        CloudTest::pointAt(*m_cloud);
        QVERIFY(connectAndLog(m_vehicle->tcpPort()));
        QWindow window;
        window.show();
        QTimer::singleShot(0, &window, &QWindow::close);
        QCOMPARE(QCoreApplication::exec(), 0);
        checkBothUploaded(m_dir->path());
    }

    void sigterm()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess session;
        session.setWorkingDirectory(folder.path());
        session.setProgram(QCoreApplication::applicationFilePath());
        session.setArguments({QStringLiteral("--exit-probe-session"), QString::number(m_cloud->port()),
                              QString::number(m_vehicle->tcpPort())});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        session.setProcessEnvironment(env);
        session.start();
        QVERIFY(session.waitForStarted(kWait));
        std::unique_ptr<QProcess, void (*)(QProcess *)> stopper(&session, [](QProcess *p) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        });
        QByteArray said;
        QVERIFY(QTest::qWaitFor([&] {
            said += session.readAllStandardOutput();
            return said.contains('\n') || session.state() == QProcess::NotRunning;
        }, 2 * kWait));
        QVERIFY2(said.contains("ready"), (said + session.readAllStandardError().right(3000)).constData());
        // The session's link is up before it is told to end.
        QVERIFY(m_demo->tracking().files().isEmpty());
        session.terminate();
        // The cloud and the vehicle live in this process: its loop runs on
        // while the session ends.
        QVERIFY(QTest::qWaitFor([&] { return session.state() == QProcess::NotRunning; }, 2 * kWait));
        QCOMPARE(session.exitStatus(), QProcess::NormalExit);
        QCOMPARE(session.exitCode(), 0);
        checkBothUploaded(folder.path());
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 2 && std::strcmp(argv[1], "--exit-probe-session") == 0)
        return runSession(argc, argv);
    QGuiApplication app(argc, argv);
    TestExitUpload suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_exitupload.moc"
