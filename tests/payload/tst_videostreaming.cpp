// Live video from a local camera: the stream-key request against the
// simulated cloud (scripted replies and the demo cloud's own key road), the
// encoder's argument list, and the encoder process itself, played by a small
// script of ours and, where installed, by the real ffmpeg streaming a test
// source to an RTMP listener on 127.0.0.1.

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <memory>

#include "CameraGimbleController.h"
#include "CameraSource.h"
#include "CloudTestSupport.h"
#include "DemoCloud.h"
#include "EncoderCommand.h"
#include "LinkTestSupport.h"
#include "SettingsHandler.h"
#include "SimCloud.h"

using EncoderCommand::Platform;

namespace {

// Waits of up to 10 s for the cloud's replies, the script encoders and their signals.
constexpr int kWait = 10000;
// The real encoder: two seconds of test picture, plus its start-up.
constexpr int kRealWait = 90000;

// Two cameras, the second with a blank in its name; remembers which ones
// were opened for their resolutions.
class FixedCameras : public CameraSource
{
public:
    // The second name holds a blank, so argument lists must keep it as one element.
    QStringList names {QStringLiteral("/dev/video0"), QStringLiteral("HD Camera 2")};
    // Resolutions per position in names.
    QList<QList<QSize>> sizes {{QSize(640, 480), QSize(1280, 720)}, {QSize(1920, 1080)}};
    // Replaces the input rows the encoder gets (a test source for the real one).
    QStringList input;
    // mutable because resolutions is const; camerasAndResolutions reads which positions were
    // opened.
    mutable QList<int> opened;

    QStringList deviceNames() const override { return names; }
    QList<QSize> resolutions(int position) const override
    {
        opened << position;
        // QList::value returns an empty list for a position with no entry.
        return sizes.value(position);
    }
    QStringList encoderInput(const QString &device) const override
    {
        // An empty input keeps the base class's rows for the device.
        return input.isEmpty() ? CameraSource::encoderInput(device) : input;
    }
};

// Rows 4 to 27 on Linux, as an operator would type them.
QStringList linuxRows(const QString &output)
{
    // Split on single blanks, so no piece may hold a blank of its own; the output address is
    // appended as the last element.
    return QStringLiteral("-pix_fmt yuv420p -vf yadif,scale=640:360 -vsync 1 -threads 0 -vcodec h264 "
                          "-x264-params keyint=24:scenecut=0 -r 24 -g 60 -sc_threshold 0 -b:v 1024k -bufsize 8M "
                          "-maxrate 1280k -preset medium -profile:v baseline -level:v 4.0 -acodec aac -b:a 128k "
                          "-ac 2 -ar 48000 -af aresample=async=1:min_hard_comp=0.100000:first_pts=0 "
                          "-vbsf h264_mp4toannexb -f flv")
               .split(QLatin1Char(' '))
        << output;
}

QStringList windowsRows(const QString &output)
{
    // Built from the Linux rows: the -vf value loses yadif and -deinterlace goes in just before
    // -vf, giving "-pix_fmt yuv420p -deinterlace -vf scale=640:360". The value is replaced before
    // the insert, because the insert moves -vf one place on.
    QStringList rows = linuxRows(output);
    const int vf = rows.indexOf(QStringLiteral("-vf"));
    rows[vf + 1] = QStringLiteral("scale=640:360");
    rows.insert(vf, QStringLiteral("-deinterlace"));
    return rows;
}

// Where refusedStarts puts the encoder program for a row.
enum class Program { Fake, Relative, Missing, InWorkdir, InDownloads };

} // namespace

// Needed to use these types as QTest data columns.
Q_DECLARE_METATYPE(SimCloud::Reply)
Q_DECLARE_METATYPE(Platform)
Q_DECLARE_METATYPE(Program)

class TestVideoStreaming : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // Used as HOME, so the Downloads folder that refusedStarts checks lies inside it.
    QTemporaryDir m_home;
    // Folder of the encoder scripts and of the file the real listener records.
    QTemporaryDir m_tools;
    SimCloud *m_cloud = nullptr;
    std::unique_ptr<DemoCloud> m_demo;
    CameraGimbleController *m_ctl = nullptr;
    FixedCameras *m_cameras = nullptr;
    // Numbers each script so every call gets new file names, and a test never reads an earlier
    // script's arguments or process id.
    int m_scripts = 0;
    // The filter is a plain function pointer, so the lambda in initTestCase cannot capture and
    // reaches the previous filter through this static.
    static inline QLoggingCategory::CategoryFilter s_previousFilter = nullptr;

    // A stand-in encoder: writes its process id and its arguments (one per
    // line) beside itself, then runs `tail` (exit N, or wait to be killed).
    struct Fake
    {
        QString program;
        QString argsFile;
        QString pidFile;
    };
    // folder defaults to m_tools; shebang lets encoderCannotStart name an interpreter that does
    // not exist.
    Fake makeFake(const QString &tail, const QString &folder = QString(), const QString &shebang = QStringLiteral("/bin/sh"))
    {
        const QString dir = folder.isEmpty() ? m_tools.path() : folder;
        QDir().mkpath(dir);
        const QString stem = QStringLiteral("%1/encoder%2").arg(dir).arg(++m_scripts);
        // All three files share one stem, for example encoder3.sh, encoder3.args and encoder3.pid.
        Fake f {stem + QStringLiteral(".sh"), stem + QStringLiteral(".args"), stem + QStringLiteral(".pid")};
        QFile script(f.program);
        // Returns the paths without a script when the file cannot be written.
        if (!script.open(QIODevice::WriteOnly))
            return f;
        // $$ is the shell's process id. With "exec sleep 300" as the tail, the sleep keeps that
        // id, so encoderEnds can kill the very process the controller started. Arguments go to a
        // .part file and are renamed once complete, so a test that sees the .args file exist reads
        // it whole.
        script.write(QStringLiteral("#!%1\necho $$ > '%2'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%3.part'\n"
                                    "mv '%3.part' '%3'\n%4\n")
                         .arg(shebang, f.pidFile, f.argsFile, tail)
                         .toUtf8());
        script.close();
        // Made executable for the owner, since the script is started directly as the program.
        script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser);
        return f;
    }

    static void setProgram(const QString &program)
    {
        QVERIFY(SettingsHandler::getInstance()->writeKeyedValue(EncoderCommand::programKey(), program));
    }

    static QStringList readLines(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        // Without dropping the final newline, split would add an empty last element; a missing
        // file gives an empty list.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text.split(QLatin1Char('\n'));
    }

    // A signed-in operator: a request without a token never leaves the
    // station (it is answered as refused at once).
    static void signedIn()
    {
        // init clears the token before every test, so this sets one for tests whose request must
        // leave the station.
        if (ServerApiConfig::instance()->authorizationValue().isEmpty())
            ServerApiConfig::instance()->setToken(QStringLiteral("token-stream"));
    }

    // The cloud answers the next key request with this reply; returns what
    // the controller emitted (empty when nothing came before the key did).
    void receive(const SimCloud::Reply &reply)
    {
        signedIn();
        m_cloud->setReply("GET", "/getStreamKey/SIM0001", reply);
        // The spy exists before the request, so a fast reply is still counted.
        QSignalSpy got(m_ctl, &CameraGimbleController::streamKeyReceived);
        m_ctl->getStreamingKey(QStringLiteral("SIM0001"));
        // Waits for exactly one emission, whatever its text.
        QTRY_VERIFY_WITH_TIMEOUT(got.count() == 1, kWait);
    }

    void receiveKey(const QString &uri, const QString &key)
    {
        receive(SimCloud::Reply::json(201, QJsonDocument(QJsonObject {{"stream_key", key}, {"stream_uri", uri}})
                                               .toJson(QJsonDocument::Compact)));
        // The stored key is checked right after the emission.
        QCOMPARE(m_ctl->getDroneVideoStreamKey(), key);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_tools.isValid());
        // Download folders of a home of our own.
        qputenv("HOME", m_home.path().toLocal8Bit());
        QVERIFY(linktest::enterWorkdir(m_work));
        // The debug lines are part of what the secrets case reads, whatever
        // the environment's logging rules say.
        s_previousFilter = QLoggingCategory::installFilter([](QLoggingCategory *category) {
            if (s_previousFilter)
                s_previousFilter(category);
            if (qstrcmp(category->categoryName(), "default") == 0)
                category->setEnabled(QtDebugMsg, true);
        });
        m_cloud = new SimCloud(this);
        QVERIFY(m_cloud->start());
        CloudTest::pointAt(*m_cloud, 2000);
        m_demo = std::make_unique<DemoCloud>(m_cloud, DemoCloud::Deployment {});
        m_ctl = CameraGimbleController::instance();
        // The controller takes ownership, and m_cameras stays as a raw pointer for tests that
        // change names and input.
        auto cameras = std::make_unique<FixedCameras>();
        m_cameras = cameras.get();
        m_ctl->setCameraSource(std::move(cameras));
    }

    void init()
    {
        m_cloud->clearReplies();
        m_cloud->clearRequests();
        m_cameras->opened.clear();
        m_cameras->input.clear();
        // Each test starts signed out, and those that need a token set it.
        ServerApiConfig::instance()->setToken(QString());
    }

    void cleanup()
    {
        // Stops any encoder that a failed test left running.
        m_ctl->stopFFMPEGStreaming();
        // Removed so that refusedStarts's check for no command file is not met by an earlier run's
        // file.
        QFile::remove(CameraGimbleController::commandFileName());
    }

    void cleanupTestCase() { m_ctl->setCameraSource(nullptr); }

    // ------------------------------------------------------------ cameras

    void camerasAndResolutions()
    {
        const QStringList names {QStringLiteral("/dev/video0"), QStringLiteral("HD Camera 2")};
        // Asked twice; listing names opens no camera, since opened stays empty until the
        // resolutions below.
        QCOMPARE(m_ctl->getAvailableCameraList(), names);
        QCOMPARE(m_ctl->getAvailableCameraList(), names);

        // Position 5 is past the end and reads the last camera's sizes, so opened records 1.
        // Position -1 reads the first camera's sizes, as 0 does, so opened ends as 1, 0, 0.
        QCOMPARE(m_ctl->getAvailableCameraRes(5), QStringList {QStringLiteral("1920x1080")});
        QCOMPARE(m_cameras->opened, QList<int> {1});
        const QStringList first {QStringLiteral("640x480"), QStringLiteral("1280x720")};
        QCOMPARE(m_ctl->getAvailableCameraRes(-1), first);
        QCOMPARE(m_ctl->getAvailableCameraRes(0), first);
        QCOMPARE(m_cameras->opened, (QList<int> {1, 0, 0}));
    }

    void cameraChoice()
    {
        QSignalSpy changed(m_ctl, &CameraGimbleController::cameraSettingChange);
        m_ctl->setCameraId(QStringLiteral("HD Camera 2"), 1);
        // One change signal carrying the chosen name.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("HD Camera 2"));
        QCOMPARE(m_ctl->getCameraId(), QStringLiteral("HD Camera 2"));
        QCOMPARE(m_ctl->getCameraCurretIndex(), 1);
    }

    // ---------------------------------------------------------- key replies

    void keyReplies_data()
    {
        QTest::addColumn<SimCloud::Reply>("reply");
        QTest::addColumn<QString>("emitted");  // empty: nothing
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("uri");
        const QByteArray both = "{\"stream_key\":\"k-123\",\"stream_uri\":\"rtmp://127.0.0.1:1935/live/\"}";
        // "sucess" is the text as the controller emits it, and only the 201 rows emit it. 200
        // stores the key but reports failed, and 302 stores it without any emission.
        QTest::newRow("201") << SimCloud::Reply::json(201, both) << "sucess" << "k-123" << "rtmp://127.0.0.1:1935/live/";
        QTest::newRow("200") << SimCloud::Reply::json(200, both) << "failed" << "k-123" << "rtmp://127.0.0.1:1935/live/";
        SimCloud::Reply moved = SimCloud::Reply::json(302, both);
        moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
        QTest::newRow("302") << moved << "" << "k-123" << "rtmp://127.0.0.1:1935/live/";
        // A closed connection clears the key: the row expects an empty key after "old-key".
        QTest::newRow("no answer") << SimCloud::Reply::failing(SimCloud::Fault::Close) << "failed" << "" << "";
        // A trailing {} is cut from the address.
        QTest::newRow("{} at the end") << SimCloud::Reply::json(201, "{\"stream_key\":\"k\",\"stream_uri\":\"rtmp://h/live/{}\"}")
                                       << "sucess" << "k" << "rtmp://h/live/";
        // A JSON array still reports sucess but leaves the key empty.
        QTest::newRow("not an object") << SimCloud::Reply::json(201, "[1,2]") << "sucess" << "" << "";
        QTest::newRow("401 without members") << SimCloud::Reply::json(401, "{\"message\":\"Unauthorized\"}")
                                             << "failed" << "" << "";
    }

    void keyReplies()
    {
        QFETCH(SimCloud::Reply, reply);
        QFETCH(QString, emitted);
        QFETCH(QString, key);
        QFETCH(QString, uri);
        // A known key comes first, so rows that expect an empty key show that it was cleared.
        receiveKey(QStringLiteral("rtmp://old/live/"), QStringLiteral("old-key"));

        m_cloud->setReply("GET", "/getStreamKey/SIM0001", reply);
        QSignalSpy got(m_ctl, &CameraGimbleController::streamKeyReceived);
        QSignalSpy requests(m_cloud, &SimCloud::requestReceived);
        m_ctl->getStreamingKey(QStringLiteral("SIM0001"));
        if (emitted.isEmpty()) {
            // The key changes in the same step that would have emitted.
            QTRY_COMPARE_WITH_TIMEOUT(m_ctl->getDroneVideoStreamKey(), key, kWait);
            QCOMPARE(got.count(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(got.count(), 1, kWait);
            QCOMPARE(got.at(0).at(0).toString(), emitted);
        }
        QCOMPARE(m_ctl->getDroneVideoStreamKey(), key);

        // The endpoint is seen through the command of a start.
        if (uri.isEmpty())
            return;
        // With an address, a script encoder is started to read the address it was given.
        const Fake fake = makeFake(QStringLiteral("exit 0"));
        setProgram(fake.program);
        QCOMPARE(m_ctl->startFFMPEGStreaming(QStringLiteral("/dev/video0")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fake.argsFile), kWait);
        // The last argument is the address and the key joined without a separator.
        QCOMPARE(readLines(fake.argsFile).constLast(), uri + key);
    }

    void keyRequestToTheDemoCloud()
    {
        // A token the demo cloud issued, so the request is accepted.
        const QString token = m_demo->issueToken();
        ServerApiConfig::instance()->setToken(token);
        QSignalSpy got(m_ctl, &CameraGimbleController::streamKeyReceived);
        // An id holding a blank and a slash shows how it is escaped.
        m_ctl->getStreamingKey(QStringLiteral("SIM 0001/x"));
        QTRY_COMPARE_WITH_TIMEOUT(got.count(), 1, kWait);
        QCOMPARE(got.at(0).at(0).toString(), QStringLiteral("sucess"));
        QCOMPARE(m_ctl->getDroneVideoStreamKey(), m_demo->streamKey(QStringLiteral("SIM 0001/x")));

        const QList<SimCloud::Request> sent = m_cloud->requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).method, QByteArray("GET"));
        // The id is one path segment, however it is written.
        QCOMPARE(sent.at(0).path, QByteArray("/getStreamKey/SIM%200001%2Fx"));
        QCOMPARE(sent.at(0).header("Content-Type"), QByteArray("application/json"));
        // The header value starts with a blank before Bearer, exactly as sent.
        QCOMPARE(sent.at(0).header("Authorization"), " Bearer " + token.toLatin1());

        // A token the cloud never issued.
        ServerApiConfig::instance()->setToken(QStringLiteral("stranger"));
        m_ctl->getStreamingKey(QStringLiteral("SIM0001"));
        QTRY_COMPARE_WITH_TIMEOUT(got.count(), 2, kWait);
        QCOMPARE(got.at(1).at(0).toString(), QStringLiteral("failed"));
        // A refused request clears the stored key.
        QCOMPARE(m_ctl->getDroneVideoStreamKey(), QString());
    }

    // ---------------------------------------------------- argument list

    void argumentList_data()
    {
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("expected");
        const QString out = QStringLiteral("rtmp://127.0.0.1:1935/live/KEY-1");
        QTest::newRow("windows, blank in the name")
            << Platform::Windows << "USB Video Device 2"
            << (QStringList {"-f", "dshow", "-rtbufsize", "100M", "-i", "video=USB Video Device 2"} + windowsRows(out));
        QTest::newRow("linux, device node")
            << Platform::Linux << "/dev/video0"
            << (QStringList {"-f", "v4l2", "-rtbufsize", "100M", "-i", "/dev/video0"} + linuxRows(out));
        QTest::newRow("linux, blank in the name")
            << Platform::Linux << "HD Camera 2"
            << (QStringList {"-f", "v4l2", "-rtbufsize", "100M", "-i", "HD Camera 2"} + linuxRows(out));
    }

    void argumentList()
    {
        QFETCH(Platform, platform);
        QFETCH(QString, device);
        QFETCH(QStringList, expected);
        const QStringList args = EncoderCommand::arguments(platform, EncoderCommand::cameraInput(platform, device),
                                                           QStringLiteral("rtmp://127.0.0.1:1935/live/KEY-1"));
        QCOMPARE(args, expected);
        // -deinterlace appears only in the Windows list.
        QCOMPARE(args.contains(QStringLiteral("-deinterlace")), platform == Platform::Windows);
        QCOMPARE(args.constLast(), QStringLiteral("rtmp://127.0.0.1:1935/live/KEY-1"));
    }

    void commandTextMasksTheKey()
    {
        // Joined for the log and the command file. The pieces holding "=" that are checked here
        // are quoted ("video=My Cam", "scale=640:360", the aresample value), the address is not,
        // and the key at its end reads ****.
        const QStringList args = EncoderCommand::arguments(
            Platform::Windows, EncoderCommand::cameraInput(Platform::Windows, QStringLiteral("My Cam")),
            QStringLiteral("rtmp://h/live/SECRET"));
        const QString text = EncoderCommand::commandText(QStringLiteral("C:/Skyhold/ffmpeg.exe"), args,
                                                         QStringLiteral("SECRET"));
        QVERIFY(text.startsWith(QStringLiteral("C:/Skyhold/ffmpeg.exe -f dshow -rtbufsize 100M -i \"video=My Cam\" "
                                               "-pix_fmt yuv420p -deinterlace -vf \"scale=640:360\" -vsync 1 ")));
        QVERIFY(text.contains(QStringLiteral(" -af \"aresample=async=1:min_hard_comp=0.100000:first_pts=0\" ")));
        QVERIFY(text.endsWith(QStringLiteral(" -f flv rtmp://h/live/****")));
        // The key appears nowhere in the text.
        QVERIFY(!text.contains(QStringLiteral("SECRET")));
    }

    // ------------------------------------------------------------ refusals

    void refusedStarts_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<Program>("program");
        QTest::addColumn<QString>("reason");
        const QString rtmp = QStringLiteral("rtmp://127.0.0.1:1935/live/");
        const QString key = QStringLiteral("k-42");
        const QString cam = QStringLiteral("/dev/video0");
        // Rows refused before anything runs: no key, an address that is not rtmp or has no host, a
        // key or address holding blanks, quotes or line ends, a camera that is not listed, and a
        // program path that is relative, missing, under the working folder or under Downloads.
        // reason is a piece of the logged message.
        QTest::newRow("no key") << rtmp << "" << cam << Program::Fake << "no stream key";
        QTest::newRow("http endpoint") << "http://127.0.0.1/live/" << key << cam << Program::Fake << "not an rtmp";
        QTest::newRow("file endpoint") << "file:///tmp/out.flv?" << key << cam << Program::Fake << "not an rtmp";
        QTest::newRow("no host") << "rtmp:///live/" << key << cam << Program::Fake << "no host";
        QTest::newRow("blank in the key") << rtmp << "k -f mp4 /tmp/x" << cam << Program::Fake << "stream key holds";
        QTest::newRow("quote in the key") << rtmp << "k\"x" << cam << Program::Fake << "stream key holds";
        QTest::newRow("line end in the endpoint") << "rtmp://h/live\n-y/" << key << cam << Program::Fake
                                                  << "stream address holds";
        QTest::newRow("blank in the endpoint") << "rtmp://h/live -y /" << key << cam << Program::Fake
                                               << "stream address holds";
        QTest::newRow("camera not listed") << rtmp << key << "/dev/video9" << Program::Fake << "no local camera";
        QTest::newRow("option as camera") << rtmp << key << "-y" << Program::Fake << "no local camera";
        QTest::newRow("relative program") << rtmp << key << cam << Program::Relative << "not an absolute path";
        QTest::newRow("missing program") << rtmp << key << cam << Program::Missing << "does not exist";
        QTest::newRow("program in the working folder") << rtmp << key << cam << Program::InWorkdir << "working folder";
        QTest::newRow("program in Downloads") << rtmp << key << cam << Program::InDownloads << "download folder";
    }

    void refusedStarts()
    {
        QFETCH(QString, uri);
        QFETCH(QString, key);
        QFETCH(QString, camera);
        QFETCH(Program, program);
        QFETCH(QString, reason);
        // A row with an empty key gets "{}" as its reply, which stores no key.
        if (key.isEmpty())
            receive(SimCloud::Reply::json(201, "{}"));
        else
            receiveKey(uri, key);
        Fake fake;
        switch (program) {
        case Program::Fake: fake = makeFake(QStringLiteral("exit 0")); break;
        // Made in the working folder, then named only by its file name.
        case Program::Relative: fake = makeFake(QStringLiteral("exit 0"), QDir::currentPath()); fake.program = QFileInfo(fake.program).fileName(); break;
        // The paths stay, but the script is gone.
        case Program::Missing: fake = makeFake(QStringLiteral("exit 0")); QFile::remove(fake.program); break;
        case Program::InWorkdir: fake = makeFake(QStringLiteral("exit 0"), QDir::currentPath() + QStringLiteral("/bin")); break;
        // Under the HOME set in initTestCase.
        case Program::InDownloads: fake = makeFake(QStringLiteral("exit 0"), QDir::homePath() + QStringLiteral("/Downloads")); break;
        }
        setProgram(fake.program);

        QSignalSpy stopped(m_ctl, &CameraGimbleController::streamingStopped);
        int result = 0;
        {
            // Log lines are caught only around the start, and the key must not be among them.
            CloudTest::LogCatcher log;
            result = m_ctl->startFFMPEGStreaming(camera);
            QVERIFY2(log.text().contains(reason), qPrintable(log.text()));
            if (!key.isEmpty())
                QVERIFY(!log.text().contains(key));
        }
        QCOMPARE(result, -1);
        QCOMPARE(m_ctl->isFFMPEGStreamingRunning(), 0);
        // A refused start emits no streamingStopped, unlike the start in encoderCannotStart that
        // the system refuses.
        QCOMPARE(stopped.count(), 0);
        QVERIFY(!QFile::exists(CameraGimbleController::commandFileName()));
        // Nothing ran: a started script would have left its arguments.
        QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(fake.argsFile));
    }

    // ------------------------------------------------------------ process

    void flagBeforeAnyStart() { QCOMPARE(m_ctl->isFFMPEGStreamingRunning(), 0); }

    void encoderEnds_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("end");  // "exit", "stop", "kill"
        // The two exits and the outside kill each end with one streamingStopped; a stop by the
        // station ends with none.
        QTest::newRow("exits 0") << "exit 0" << "exit";
        QTest::newRow("exits 1") << "exit 1" << "exit";
        QTest::newRow("stopped by the station") << "exec sleep 300" << "stop";
        QTest::newRow("killed from outside") << "exec sleep 300" << "kill";
    }

    void encoderEnds()
    {
        QFETCH(QString, tail);
        QFETCH(QString, end);
        receiveKey(QStringLiteral("rtmp://127.0.0.1:1935/live/"), QStringLiteral("key-77"));
        const Fake fake = makeFake(tail);
        setProgram(fake.program);
        QSignalSpy stopped(m_ctl, &CameraGimbleController::streamingStopped);

        QCOMPARE(m_ctl->startFFMPEGStreaming(QStringLiteral("HD Camera 2")), 0);
        // Running reads 1 right after a successful start.
        QCOMPARE(m_ctl->isFFMPEGStreamingRunning(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fake.argsFile), kWait);
        // Exactly the list, the camera name one element despite its blank.
        QCOMPARE(readLines(fake.argsFile),
                 (QStringList {"-f", "v4l2", "-rtbufsize", "100M", "-i", "HD Camera 2"}
                  + linuxRows(QStringLiteral("rtmp://127.0.0.1:1935/live/key-77"))));

        if (end == QLatin1String("stop")) {
            QCOMPARE(m_ctl->startFFMPEGStreaming(QStringLiteral("HD Camera 2")), -1);  // one at a time
            m_ctl->stopFFMPEGStreaming();
            QCOMPARE(m_ctl->isFFMPEGStreamingRunning(), 0);
            // Events are processed so that a late streamingStopped would be counted.
            QCoreApplication::processEvents();
            QCOMPARE(stopped.count(), 0);
            return;
        }
        if (end == QLatin1String("kill")) {
            // The pid file holds the id of the sleep that replaced the shell.
            const QStringList pid = readLines(fake.pidFile);
            QVERIFY(!pid.isEmpty());
            // SIGKILL sent from outside the controller.
            QCOMPARE(::kill(static_cast<pid_t>(pid.at(0).toInt()), SIGKILL), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, kWait);
        QCOMPARE(m_ctl->isFFMPEGStreamingRunning(), 0);
        // A second report after the first would show here.
        QCoreApplication::processEvents();
        QCOMPARE(stopped.count(), 1);
    }

    void encoderCannotStart()
    {
        receiveKey(QStringLiteral("rtmp://127.0.0.1:1935/live/"), QStringLiteral("key-78"));
        // An executable file whose interpreter is missing: the system refuses it.
        const Fake fake = makeFake(QStringLiteral("exit 0"), QString(), QStringLiteral("/nonexistent/interpreter"));
        setProgram(fake.program);
        QSignalSpy stopped(m_ctl, &CameraGimbleController::streamingStopped);
        const int result = m_ctl->startFFMPEGStreaming(QStringLiteral("/dev/video0"));
        // Either result is accepted: the system's refusal may show in the return value or only
        // later. In both cases one streamingStopped follows.
        QVERIFY(result == 0 || result == -1);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, kWait);
        QCOMPARE(m_ctl->isFFMPEGStreamingRunning(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(stopped.count(), 1);
    }

    void oneEndOneReport()
    {
        receiveKey(QStringLiteral("rtmp://127.0.0.1:1935/live/"), QStringLiteral("key-79"));
        QSignalSpy stopped(m_ctl, &CameraGimbleController::streamingStopped);
        // Three runs in a row, each with a new script, add one stop apiece, so the count goes 1,
        // 2, then 3.
        for (int run = 1; run <= 3; ++run) {
            const Fake fake = makeFake(QStringLiteral("exit 0"));
            setProgram(fake.program);
            QCOMPARE(m_ctl->startFFMPEGStreaming(QStringLiteral("/dev/video0")), 0);
            QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), run, kWait);
            QCOMPARE(m_ctl->isFFMPEGStreamingRunning(), 0);
        }
        QCoreApplication::processEvents();
        QCOMPARE(stopped.count(), 3);
    }

    // ------------------------------------------------------------ secrets

    void keyStaysSecret()
    {
        ServerApiConfig::instance()->setToken(m_demo->issueToken());
        // The endpoint ends in {}, which keyReplies shows is cut before the key is appended.
        m_demo->setStreamEndpoint(QStringLiteral("rtmp://127.0.0.1:1935/live/{}"));
        const Fake fake = makeFake(QStringLiteral("exit 0"));
        setProgram(fake.program);
        QSignalSpy stopped(m_ctl, &CameraGimbleController::streamingStopped);
        QString log;
        {
            // Log catching spans the key request, the start and the encoder's end.
            CloudTest::LogCatcher catcher;
            QSignalSpy got(m_ctl, &CameraGimbleController::streamKeyReceived);
            m_ctl->getStreamingKey(QStringLiteral("SIM0002"));
            QTRY_COMPARE_WITH_TIMEOUT(got.count(), 1, kWait);
            QCOMPARE(m_ctl->startFFMPEGStreaming(QStringLiteral("/dev/video0")), 0);
            QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, kWait);
            log = catcher.text();
        }
        const QString key = m_demo->streamKey(QStringLiteral("SIM0002"));
        // The log gives only the key's length.
        QVERIFY(log.contains(QStringLiteral("status 201, key of %1 characters").arg(key.size())));
        QVERIFY2(!log.contains(key), qPrintable(log));

        QFile file(CameraGimbleController::commandFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The command file exists even though the script exits at once, and it holds the masked
        // text rather than the key.
        QVERIFY(!text.contains(key));
        const QStringList args = readLines(fake.argsFile);
        QCOMPARE(args.constLast(), QStringLiteral("rtmp://127.0.0.1:1935/live/") + key);
        // The same text as commandText produces when masking the key.
        QCOMPARE(text, EncoderCommand::commandText(fake.program, args, key));
        QVERIFY(text.startsWith(fake.program + QStringLiteral(" -f v4l2 ")));
        QVERIFY(text.endsWith(QStringLiteral(" -f flv rtmp://127.0.0.1:1935/live/****")));
    }

    // ------------------------------------------------------- real ffmpeg

    void realEncoderWithoutDevice()
    {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            QSKIP("ffmpeg is not installed (scripts/deps.sh installs it)");
        setProgram(ffmpeg);
        receiveKey(QStringLiteral("rtmp://127.0.0.1:9/live/"), QStringLiteral("key-80"));
        // The absent device is listed for the start's check and removed from the list right after.
        m_cameras->names.append(QStringLiteral("/dev/video-skyhold-absent"));
        QSignalSpy stopped(m_ctl, &CameraGimbleController::streamingStopped);
        const int result = m_ctl->startFFMPEGStreaming(QStringLiteral("/dev/video-skyhold-absent"));
        m_cameras->names.removeLast();
        // The start itself succeeds; ffmpeg then fails on the missing device, and one
        // streamingStopped follows within the longer wait.
        QCOMPARE(result, 0);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, kRealWait);
        QCOMPARE(m_ctl->isFFMPEGStreamingRunning(), 0);
    }

    void realEncoderToLoopbackListener()
    {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        if (ffmpeg.isEmpty() || ffprobe.isEmpty())
            QSKIP("ffmpeg or ffprobe is not installed (scripts/deps.sh installs them)");
        setProgram(ffmpeg);
        // A free port for the listener, which cannot be told to take one.
        quint16 port = 0;
        {
            // A port picked by the system on loopback, released when probe leaves scope, for the
            // listener to take.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        ServerApiConfig::instance()->setToken(m_demo->issueToken());
        m_demo->setStreamEndpoint(QStringLiteral("rtmp://127.0.0.1:%1/live/{}").arg(port));
        const QString key = m_demo->streamKey(QStringLiteral("SIM0003"));
        const QString received = m_tools.filePath(QStringLiteral("received.flv"));

        QProcess listener;
        // ffmpeg as listener accepts one RTMP connection on live/<key> and copies the stream into
        // received.flv unchanged.
        listener.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-listen", "1", "-i",
                                QStringLiteral("rtmp://127.0.0.1:%1/live/%2").arg(port).arg(key), "-c", "copy",
                                received});
        QVERIFY(listener.waitForStarted());
        // Listening once the kernel lists the socket (connecting to find out
        // would use up its only connection).
        const QByteArray local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile tcp(QStringLiteral("/proc/net/tcp"));
                if (!tcp.open(QIODevice::ReadOnly))
                    return false;
                for (const QByteArray &line : tcp.readAll().split('\n')) {
                    const QList<QByteArray> f = line.simplified().split(' ');
                    // Field 1 is the local address and field 3 the state; the wait ends on a line
                    // with this address in state 0A.
                    if (f.size() > 3 && f.at(1) == local && f.at(3) == "0A")
                        return true;
                }
                return false;
            }(),
            kWait);

        QSignalSpy got(m_ctl, &CameraGimbleController::streamKeyReceived);
        m_ctl->getStreamingKey(QStringLiteral("SIM0003"));
        QTRY_COMPARE_WITH_TIMEOUT(got.count(), 1, kWait);
        QCOMPARE(got.at(0).at(0).toString(), QStringLiteral("sucess"));

        // Two seconds of test picture replace the camera input, so the encoder ends by itself.
        m_cameras->input = QStringList {"-f", "lavfi", "-t", "2", "-i", "testsrc"};
        QSignalSpy stopped(m_ctl, &CameraGimbleController::streamingStopped);
        QCOMPARE(m_ctl->startFFMPEGStreaming(QStringLiteral("/dev/video0")), 0);
        QCOMPARE(m_ctl->isFFMPEGStreamingRunning(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, kRealWait);
        QCOMPARE(m_ctl->isFFMPEGStreamingRunning(), 0);
        // The listener ends by itself with the stream (it may have already).
        if (listener.state() != QProcess::NotRunning)
            listener.waitForFinished(kRealWait);
        QCOMPARE(listener.state(), QProcess::NotRunning);
        QVERIFY2(listener.exitStatus() == QProcess::NormalExit && listener.exitCode() == 0,
                 listener.readAllStandardError().constData());

        QProcess probe;
        // Reads the codec, width and height of the recorded video stream.
        probe.start(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height",
                              "-of", "csv=p=0", received});
        QVERIFY(probe.waitForFinished(kRealWait));
        // h264 at 640 x 360 matches -vcodec h264 and the scale in the argument rows.
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("h264,640,360"));
    }
};

QTEST_MAIN(TestVideoStreaming)
#include "tst_videostreaming.moc"
