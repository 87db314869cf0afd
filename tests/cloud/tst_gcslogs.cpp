// The per-drone action log on disk, and its exchange with the simulated
// cloud over real HTTP: the tracking-file download in two hops, the multipart
// uploads with their waits, the upload at exit, and the local file discovery.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

#include "CloudTestSupport.h"
#include "DemoCloud.h"
#include "GCSLogs.h"
#include "LocalStrings.h"
#include "MySerialPort.h"

using Reply = SimCloud::Reply;
// Registers SimCloud::Reply as a metatype so the refusal and failure tables can use it as a column
// type.
Q_DECLARE_METATYPE(SimCloud::Reply)

namespace {
// Upper bound in milliseconds for the QTRY waits on network results. QTRY returns as soon as its
// condition holds.
constexpr int kWait = 10000;
// First hop of the download: the request that asks the cloud where the tracking file is.
const QByteArray kAskPath = "/Marovine/oem/trackingFile/download";
// Each upload is a separate POST here, one per file.
const QByteArray kUploadPath = "/Marovine/oem/trackingFile";

// Returns an empty object when the file cannot be opened, is not JSON, or has an array root.
// Lookups on it then give sizes of 0.
QJsonObject readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// True only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using CloudTest::readFile;
} // namespace

class TestGCSLogs : public QObject
{
    Q_OBJECT

private:
    // Recreated by init() for each case. Assigning the new folder destroys the previous one with
    // its files, so no case sees another's logs or tracking files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Local HTTP server that plays the cloud for the whole run. Its replies, recorded requests and
    // handler are reset before each case.
    SimCloud m_cloud;
    // GCSLogs is a singleton, so settings such as the OEM flag and timeouts carry over between
    // cases unless init() resets them.
    GCSLogs *logs() { return GCSLogs::instance(); }
    // Sets the current drone for GCSLogs. AB12 leads to DroneLogs/AB12.json and
    // AB12_DroneParam.json.
    void setDrone(const QString &id) { MySerialPort::getInstance()->setDroneIdProperty(id); }
    // Builds URLs on the simulated server's actual port, for the fileUrl values the cloud hands
    // back.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_cloud.port()); }
    QStringList savedTrackingFiles() const
    {
        // Hidden files are listed too, so a dot-file saved in TrackingFiles would also be caught.
        return QDir(GCSLogs::trackingFolder()).entryList(QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        // If the server cannot start, the run stops before any case.
        QVERIFY(m_cloud.start());
        CloudTest::pointAt(m_cloud);
        // Two account names: which one an entry records depends on the OEM flag, as accountFlags
        // checks.
        SkyholdLogin::instance()->setUserNme(QStringLiteral("oem@maker.example"));
        SkyholdLogin::instance()->setNonOemUserName(QStringLiteral("pilot@site.example"));
    }

    void init()
    {
        // Each case in a working folder of its own.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Relative paths such as DroneLogs/ and TrackingFiles/ now resolve inside the new folder.
        QDir::setCurrent(m_dir->path());
        m_cloud.clearReplies();
        m_cloud.clearRequests();
        // An empty handler, so only the replies set by the case itself answer requests.
        m_cloud.setHandler({});
        // Pointed again on every case, because roundTripThroughTheDemoCloud points the client at a
        // server of its own.
        CloudTest::pointAt(m_cloud);
        // Each case starts as an OEM user (flag 1).
        logs()->setOEMFlag(1);
        // A default-constructed Timeouts restores the default limits after cases that shorten
        // them.
        logs()->setTimeouts(GCSLogs::Timeouts{});
        setDrone(QStringLiteral("AB12"));
        // This version appears in each entry as firmwareVersion.
        MySerialPort::getInstance()->setFmuvProperty(QStringLiteral("4.5.1"));
    }

    // ---- action log ----

    void firstAndSecondEntry()
    {
        // One second of slack on each side, because the stamp is cut to whole seconds.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        logs()->logAction(QStringLiteral("Compass is calibrated successfully"));
        QJsonObject root = readObject(QStringLiteral("DroneLogs/AB12.json"));
        QCOMPARE(root.value("CONFIG_ACTION").toArray().size(), 1);
        QCOMPARE(root.value("USER_INFO").toArray().size(), 1);

        // Flag 0 makes the next entry a non-OEM one, so USER_INFO gains a second element.
        logs()->setOEMFlag(0);
        logs()->logAction(QStringLiteral("Land speed updated"));
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
        root = readObject(QStringLiteral("DroneLogs/AB12.json"));
        const QJsonArray actions = root.value("CONFIG_ACTION").toArray();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0).toObject().value("action").toString(), QStringLiteral("Compass is calibrated successfully"));
        QCOMPARE(actions.at(1).toObject().value("action").toString(), QStringLiteral("Land speed updated"));
        const QJsonObject second = actions.at(1).toObject();
        QCOMPARE(second.value("firmwareVersion").toString(), QStringLiteral("4.5.1"));
        const QString build = LocalStrings::getInstance()->getLocalTextValue("buildNumber");
        QVERIFY(build.startsWith("Build "));
        // buildNo is the build text after its six-character "Build " prefix.
        QCOMPARE(second.value("buildNo").toString(), build.mid(6));
        // The timestamp: UTC to the second, with Z and no fraction.
        const QString stamp = second.value("timestamp").toString();
        // The anchors require the whole string to be a date and time to the second followed by Z.
        // A fraction or a numeric offset fails the match.
        QVERIFY2(QRegularExpression("\\A\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\z").match(stamp).hasMatch(), qPrintable(stamp));
        const QDateTime when = QDateTime::fromString(stamp, Qt::ISODate);
        QVERIFY(when >= before && when <= after);
        // Every user who wrote stays listed, once each: the list is never cut.
        const QJsonArray user = root.value("USER_INFO").toArray();
        QCOMPARE(user.size(), 2);
        QCOMPARE(user.at(0).toObject().value("UserType").toString(), QStringLiteral("OEM"));
        QCOMPARE(user.at(1).toObject().value("droneId").toString(), QStringLiteral("AB12"));
        QCOMPARE(user.at(1).toObject().value("UserType").toString(), QStringLiteral("Non-OEM"));

        // Entries come back as maps in file order, with the user's name under "user" and the same
        // timestamp text as in the file.
        const QVariantList entries = logs()->readLogEntriesForCurrentDrone();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).toMap().value("action").toString(), QStringLiteral("Compass is calibrated successfully"));
        QCOMPARE(entries.at(1).toMap().value("user").toString(), QStringLiteral("pilot@site.example"));
        QCOMPARE(entries.at(1).toMap().value("timestamp").toString(), stamp);
        // A user already listed is not listed again.
        logs()->logAction(QStringLiteral("Land speed updated again"));
        // A third action by the same non-OEM user leaves USER_INFO at two elements.
        QCOMPARE(readObject(QStringLiteral("DroneLogs/AB12.json")).value("USER_INFO").toArray().size(), 2);
    }

    void accountFlags_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("user");
        QTest::newRow("0: non-OEM") << 0 << "Non-OEM" << "pilot@site.example";
        QTest::newRow("1: OEM") << 1 << "OEM" << "oem@maker.example";
        // Only the value 1 counts as OEM. 0 and 5 are both non-OEM.
        QTest::newRow("5: non-OEM") << 5 << "Non-OEM" << "pilot@site.example";
    }
    void accountFlags()
    {
        QFETCH(int, flag);
        QFETCH(QString, userType);
        QFETCH(QString, user);
        logs()->setOEMFlag(flag);
        // The getter returns the flag exactly as set, so 5 stays 5 rather than being clamped.
        QCOMPARE(logs()->getOEMFlag(), flag);
        logs()->logAction(QStringLiteral("Fence"));
        const QJsonObject root = readObject(QStringLiteral("DroneLogs/AB12.json"));
        QCOMPARE(root.value("USER_INFO").toArray().at(0).toObject().value("UserType").toString(), userType);
        QCOMPARE(root.value("CONFIG_ACTION").toArray().at(0).toObject().value("user").toString(), user);
    }

    void existingLogs_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<int>("entries");       // after one more logAction
        QTest::addColumn<bool>("keptAside");    // the old bytes kept as ".bad"
        QTest::addColumn<QString>("extraMember"); // a root member that must survive
        QTest::addColumn<int>("users");          // USER_INFO entries after it
        // An array root is not a log object. Its bytes go to ".bad", and the log restarts with
        // only the new action and one user.
        QTest::newRow("array root") << QByteArray("[{\"action\":\"x\"}]") << 1 << true << QString() << 1;
        // Cut-off JSON cannot be parsed, so it is kept aside the same way.
        QTest::newRow("not JSON") << QByteArray("{\"CONFIG_ACTION\": [") << 1 << true << QString() << 1;
        // Another shape is someone's data too: kept before the log starts afresh.
        QTest::newRow("string CONFIG_ACTION") << QByteArray("{\"CONFIG_ACTION\":\"text\"}") << 1 << true << QString() << 1;
        QTest::newRow("actions not objects") << QByteArray("{\"CONFIG_ACTION\":[1,2]}") << 1 << true << QString() << 1;
        // USER_INFO must be an array. An object there sends the whole file aside, even though
        // CONFIG_ACTION is a valid array.
        QTest::newRow("USER_INFO an object") << QByteArray("{\"CONFIG_ACTION\":[],\"USER_INFO\":{}}") << 1 << true
                                             << QString() << 1;
        // Earlier users are part of the record: the list only grows.
        QTest::newRow("other root members and users kept")
            << QByteArray("{\"CONFIG_ACTION\":[{\"action\":\"old\"}],\"USER_INFO\":[{},{}],\"site\":\"north\"}") << 2 << false
            << "site" << 3;
    }
    void existingLogs()
    {
        QFETCH(QByteArray, existing);
        QFETCH(int, entries);
        QFETCH(bool, keptAside);
        QFETCH(QString, extraMember);
        QFETCH(int, users);
        // The damaged or earlier log is put in place before the action, so logAction has to deal
        // with what it finds.
        QVERIFY(QDir().mkpath("DroneLogs"));
        QVERIFY(writeFile("DroneLogs/AB12.json", existing));
        // The catcher is created before logAction, so the "Starting fresh." warning is captured.
        CloudTest::LogCatcher log;
        logs()->logAction(QStringLiteral("new"));
        const QJsonObject root = readObject(QStringLiteral("DroneLogs/AB12.json"));
        const QJsonArray actions = root.value("CONFIG_ACTION").toArray();
        QCOMPARE(actions.size(), entries);
        QCOMPARE(actions.last().toObject().value("action").toString(), QStringLiteral("new"));
        QCOMPARE(root.value("USER_INFO").toArray().size(), users);
        QCOMPARE(QFile::exists("DroneLogs/AB12.json.bad"), keptAside);
        if (keptAside) {
            // The kept-aside copy must match the old bytes exactly.
            QCOMPARE(readFile("DroneLogs/AB12.json.bad"), existing);
            QVERIFY(log.text().contains("Starting fresh."));
        }
        if (!extraMember.isEmpty())
            QCOMPARE(root.value(extraMember).toString(), QStringLiteral("north"));
    }

    // Each damaged log is kept under a name of its own: the next damaged log
    // of the same drone does not replace the one kept before it.
    void damagedLogsKeptSideBySide()
    {
        QVERIFY(QDir().mkpath("DroneLogs"));
        // Three differently damaged files are written in turn over the same log. Each one is
        // replaced by a fresh log with one action.
        const QList<QByteArray> damaged {"{\"CONFIG_ACTION\": [", "[1, 2, 3]", "not JSON at all"};
        for (const QByteArray &bytes : damaged) {
            QVERIFY(writeFile("DroneLogs/AB12.json", bytes));
            logs()->logAction(QStringLiteral("after %1").arg(QString::fromLatin1(bytes)));
            QCOMPARE(readObject(QStringLiteral("DroneLogs/AB12.json")).value("CONFIG_ACTION").toArray().size(), 1);
        }
        // The first damaged file keeps the plain ".bad" name, and later ones get other names
        // starting with it. Only their contents are checked, not the exact names.
        const QStringList kept = QDir("DroneLogs").entryList({"AB12.json.bad*"}, QDir::Files);
        QCOMPARE(kept.size(), damaged.size());
        QCOMPARE(readFile("DroneLogs/AB12.json.bad"), damaged.first());
        QList<QByteArray> found;
        for (const QString &name : kept)
            found << readFile("DroneLogs/" + name);
        for (const QByteArray &bytes : damaged)
            QVERIFY2(found.contains(bytes), bytes.constData());
    }

    void unusableDroneIds_data()
    {
        QTest::addColumn<QString>("droneId");
        // None of these ids is accepted as a file name: an empty one, one with a path separator,
        // one with a blank.
        QTest::newRow("no id yet") << QString();
        QTest::newRow("slash") << "../AB12";
        QTest::newRow("blank") << "AB 12";
    }
    void unusableDroneIds()
    {
        QFETCH(QString, droneId);
        setDrone(droneId);
        logs()->logAction(QStringLiteral("Land speed updated"));
        QVERIFY(logs()->readLogEntriesForCurrentDrone().isEmpty());
        // Nothing written anywhere: no ".json" file, nothing above the folder.
        QCOMPARE(CloudTest::fileHolding(QDir::currentPath(), "Land speed"), QString());
        // An empty id must not produce a file named just ".json".
        QVERIFY(!QFile::exists("DroneLogs/.json"));
    }

    void readSkipsOddElements()
    {
        QVERIFY(QDir().mkpath("DroneLogs"));
        QVERIFY(writeFile("DroneLogs/AB12.json",
                          "{\"CONFIG_ACTION\":[{\"action\":\"a\",\"user\":3},7,\"x\",{\"action\":\"b\"}]}"));
        const QVariantList entries = logs()->readLogEntriesForCurrentDrone();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).toMap().value("action").toString(), QStringLiteral("a"));
        QCOMPARE(entries.at(0).toMap().value("user").toString(), QString());
        // The map has five keys even though the element gave only two, so absent fields are still
        // present, empty.
        QCOMPARE(entries.at(0).toMap().keys().size(), 5);
        QCOMPARE(entries.at(1).toMap().value("action").toString(), QStringLiteral("b"));
    }

    void sessionStart()
    {
        const QString first = logs()->startNewSession();
        QVERIFY(QRegularExpression("\\A\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\z").match(first).hasMatch());
        QCOMPARE(logs()->sessionStartText(), first);
        // Waits until the clock's second changes, so the next session stamp has to differ.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTimeUtc().toString(Qt::ISODate) != first, 3000);
        const QString second = logs()->startNewSession();
        // Stamps of this fixed UTC format sort as strings in time order, so the later session
        // compares greater.
        QVERIFY(second > first);
        QCOMPARE(logs()->sessionStartText(), second);
    }

    // ---- tracking-file download ----

    void download()
    {
        // The sig query has to reach the file server unchanged, but it must never appear in the
        // log.
        const QString fileUrl = base() + "/files/AB12_DroneParam.json?sig=TOPSECRET";
        m_cloud.setReply("GET", kAskPath, Reply::json(200, QJsonDocument(QJsonObject{{"fileUrl", fileUrl}}).toJson()));
        m_cloud.setReply("GET", "/files/AB12_DroneParam.json", Reply::json(200, "{\"DroneParam\":[]}"));
        CloudTest::LogCatcher log;
        logs()->downloadTrackingFile();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("TrackingFiles/AB12_DroneParam.json"), kWait);
        QCOMPARE(readFile("TrackingFiles/AB12_DroneParam.json"), QByteArray("{\"DroneParam\":[]}"));

        const QList<SimCloud::Request> requests = m_cloud.requests();
        // Exactly two requests are made: the ask, then the fetch of the returned URL.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).path, kAskPath);
        // The file asked for is the drone id followed by "_DroneParam.json".
        QCOMPARE(requests.at(0).queryValue("fileName"), QStringLiteral("AB12_DroneParam.json"));
        QCOMPARE(requests.at(0).queryValue("droneId"), QStringLiteral("AB12"));
        QCOMPARE(requests.at(0).header("Authorization"), ServerApiConfig::instance()->authorizationHeader());
        // The second hop goes where the cloud said, with no credential.
        QCOMPARE(requests.at(1).path, QByteArray("/files/AB12_DroneParam.json"));
        QCOMPARE(requests.at(1).queryValue("sig"), QStringLiteral("TOPSECRET"));
        QVERIFY(requests.at(1).header("Authorization").isNull());
        // Neither the query nor the credential reaches the log.
        QVERIFY(!log.text().contains("TOPSECRET"));
        QVERIFY(!log.text().contains(ServerApiConfig::instance()->authorizationValue()));
    }

    void downloadRefused_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<QString>("fileUrlPath"); // after the server's base; empty: the URL as given in `answer`
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("warning");
        // A URL path that ends in "/" leaves no file name, so there is one request and no fetch.
        QTest::newRow("name ends in /") << Reply() << "/files/" << 1 << "Invalid file name extracted from URL:";
        // %2E%2E decodes to "..", which is refused as a file name before any fetch.
        QTest::newRow("dot dot") << Reply() << "/files/%2E%2E" << 1 << "Invalid file name extracted from URL:";
        // A non-200 status stops after the first hop, even though the body holds a fileUrl.
        QTest::newRow("404") << Reply::json(404, "{\"fileUrl\":\"x\"}") << QString() << 1 << "Failed to get tracking file. Status: 404";
        QTest::newRow("array body") << Reply::json(200, "[{\"fileUrl\":\"x\"}]") << QString() << 1 << "Invalid JSON format in response.";
        QTest::newRow("no fileUrl") << Reply::json(200, "{\"file\":\"x\"}") << QString() << 1 << "Response does not contain fileUrl.";
        // URLs with the ftp and file schemes are refused before any second request.
        QTest::newRow("another scheme") << Reply::json(200, "{\"fileUrl\":\"ftp://127.0.0.1/AB12_DroneParam.json\"}")
                                        << QString() << 1 << "Invalid file URL:";
        QTest::newRow("file scheme") << Reply::json(200, "{\"fileUrl\":\"file:///etc/passwd\"}") << QString() << 1
                                     << "Invalid file URL:";
        // Here the second hop is made (two requests), but the handler serves only /files/, so the
        // download fails and nothing is saved.
        QTest::newRow("file missing there") << Reply() << "/gone/AB12_DroneParam.json" << 2 << "Error downloading tracking file:";
    }
    void downloadRefused()
    {
        QFETCH(Reply, answer);
        QFETCH(QString, fileUrlPath);
        QFETCH(int, requests);
        QFETCH(QString, warning);
        if (!fileUrlPath.isEmpty())
            answer = Reply::json(200, QJsonDocument(QJsonObject{{"fileUrl", base() + fileUrlPath}}).toJson());
        m_cloud.setReply("GET", kAskPath, answer);
        // Serves every /files/ path with a body, so a refusal can only come from GCSLogs' own
        // checks.
        m_cloud.setHandler([](const SimCloud::Request &r, Reply *out) {
            if (!r.path.startsWith("/files/"))
                return false;
            *out = Reply::json(200, "{\"DroneParam\":[]}");
            return true;
        });
        CloudTest::LogCatcher log;
        logs()->downloadTrackingFile();
        // Waits on the warning, because the download runs asynchronously.
        QTRY_VERIFY_WITH_TIMEOUT(log.text().contains(warning), kWait);
        QCOMPARE(m_cloud.requests().size(), requests);
        QCOMPARE(savedTrackingFiles(), QStringList());
    }

    void escapingNameStaysInside()
    {
        m_cloud.setReply("GET", kAskPath,
                         Reply::json(200, QJsonDocument(QJsonObject{{"fileUrl", base() + "/files/..%2F..%2Fescaped.json"}}).toJson()));
        m_cloud.setHandler([](const SimCloud::Request &r, Reply *out) {
            if (!r.path.startsWith("/files/"))
                return false;
            *out = Reply::json(200, "{\"DroneParam\":[]}");
            return true;
        });
        logs()->downloadTrackingFile();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("TrackingFiles/escaped.json"), kWait);
        QCOMPARE(savedTrackingFiles(), QStringList{"escaped.json"});
        QVERIFY(!QFile::exists("escaped.json"));
        QVERIFY(!QFile::exists("../escaped.json"));
    }

    void downloadNeedsUsableId()
    {
        setDrone(QString());
        CloudTest::LogCatcher log;
        logs()->downloadTrackingFile();
        // The refusal is logged at once, before anything is sent.
        QVERIFY(log.text().contains("No usable drone id"));
        // A short wait gives a stray request time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(m_cloud.requests().size(), 0);
    }

    // ---- uploads ----

    void uploadsBothFiles()
    {
        m_cloud.setReply("POST", kUploadPath, Reply::json(200, "{\"ok\":true}"));
        logs()->logAction(QStringLiteral("Fence"));
        // The tracking file sits in the working folder under the drone's name until an upload
        // succeeds.
        QVERIFY(writeFile("AB12_DroneParam.json", "{\"DroneParam\":[{\"paramId\":\"RTL_ALT\"}]}"));
        const QString start = logs()->startNewSession();
        const QByteArray logBytes = readFile("DroneLogs/AB12.json");

        CloudTest::LogCatcher log;
        logs()->logsTrackingapiCall(QStringLiteral("AB12"));
        // The call returns only after both uploads have ended, so the requests are checked without
        // waiting.
        QVERIFY(!logs()->isUploading());

        const QList<SimCloud::Request> requests = m_cloud.requestsTo(kUploadPath);
        QCOMPARE(requests.size(), 2);
        // The expected part order: the file, then droneId, sessionStartTime and sessionEndTime.
        const QStringList names{"file", "droneId", "sessionStartTime", "sessionEndTime"};
        const QList<QByteArray> files{logBytes, QByteArray("{\"DroneParam\":[{\"paramId\":\"RTL_ALT\"}]}")};
        const QList<QByteArray> fileNames{"AB12.json", "AB12_DroneParam.json"};
        // Takes the end time from the first upload. The loop then requires the second upload to
        // carry the same text.
        const QByteArray end = requests.at(0).parts.value(3).data;
        QVERIFY(QRegularExpression("\\A\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\z").match(QString::fromLatin1(end)).hasMatch());
        const ServerApiConfig *config = ServerApiConfig::instance();
        for (int i = 0; i < 2; ++i) {
            const SimCloud::Request &r = requests.at(i);
            QVERIFY(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
            QCOMPARE(r.header("Authorization"),
                     (config->authScheme().trimmed() + " " + config->authorizationValue().trimmed()).toUtf8());
            QCOMPARE(r.parts.size(), 4);
            for (int p = 0; p < 4; ++p) {
                QCOMPARE(QString::fromLatin1(r.parts.at(p).name), names.at(p));
                QCOMPARE(r.parts.at(p).headers.size(), 1); // Content-Disposition only
            }
            QCOMPARE(r.parts.at(0).fileName, fileNames.at(i));
            QCOMPARE(r.parts.at(0).data, files.at(i));
            QCOMPARE(r.parts.at(1).data, QByteArray("AB12"));
            QCOMPARE(r.parts.at(2).data, start.toUtf8());
            QCOMPARE(r.parts.at(3).data, end); // one end time for both
        }
        QVERIFY(QFile::exists("DroneLogs/AB12.json"));
        // After a successful upload the action log stays and the working-folder tracking file is
        // removed.
        QVERIFY(!QFile::exists("AB12_DroneParam.json"));
        // The uploaded file is kept as the cloud's copy, byte for byte.
        QCOMPARE(readFile("TrackingFiles/AB12_DroneParam.json"), files.at(1));
        QVERIFY(!log.text().contains(config->authorizationValue()));
    }

    void missingTrackingFile()
    {
        m_cloud.setReply("POST", kUploadPath, Reply::json(200, "{}"));
        logs()->logAction(QStringLiteral("Fence"));
        CloudTest::LogCatcher log;
        logs()->logsTrackingapiCall(QStringLiteral("AB12"));
        // With no tracking file, only the action log is uploaded, and the missing name is logged.
        QCOMPARE(m_cloud.requestsTo(kUploadPath).size(), 1);
        QCOMPARE(m_cloud.requestsTo(kUploadPath).first().parts.value(0).fileName, QByteArray("AB12.json"));
        QVERIFY(log.text().contains("File does not exist or is empty: \"AB12_DroneParam.json\""));
    }

    void failedUploadKeepsFiles_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<QString>("warning");
        QTest::newRow("silent server") << Reply::failing(SimCloud::Fault::Silent) << "Upload timed out for file:";
        QTest::newRow("connection closed") << Reply::failing(SimCloud::Fault::Close) << "Failed to upload file:";
        // A silent server runs into the upload limit. A closed connection and a 500 reply both
        // count as failed uploads.
        QTest::newRow("server error") << Reply::json(500, "{}") << "Failed to upload file:";
    }
    void failedUploadKeepsFiles()
    {
        QFETCH(Reply, answer);
        QFETCH(QString, warning);
        m_cloud.setReply("POST", kUploadPath, answer);
        // A short upload limit, so the silent-server row finishes quickly.
        logs()->setTimeouts(GCSLogs::Timeouts{300});
        logs()->logAction(QStringLiteral("Fence"));
        QVERIFY(writeFile("AB12_DroneParam.json", "{}"));
        CloudTest::LogCatcher log;
        logs()->logsTrackingapiCall(QStringLiteral("AB12"));
        // Both files were tried (the network layer may retry a closed connection once).
        QSet<QByteArray> tried;
        for (const SimCloud::Request &r : m_cloud.requestsTo(kUploadPath))
            tried.insert(r.parts.value(0).fileName);
        QCOMPARE(tried, QSet<QByteArray>({"AB12.json", "AB12_DroneParam.json"}));
        // One warning per file, two in all.
        QCOMPARE(log.text().count(warning), 2);
        QVERIFY(QFile::exists("DroneLogs/AB12.json"));
        // After a failure neither file is removed, so both stay for a later attempt.
        QVERIFY(QFile::exists("AB12_DroneParam.json"));
    }

    void secondCallWhileUploadingIsRefused()
    {
        m_cloud.setReply("POST", kUploadPath, Reply::failing(SimCloud::Fault::Silent));
        // The silent server keeps the first upload waiting for up to this limit, which holds
        // isUploading true.
        logs()->setTimeouts(GCSLogs::Timeouts{1000});
        logs()->logAction(QStringLiteral("Fence"));
        CloudTest::LogCatcher log;
        bool sawRunning = false;
        // Arrives while the first upload waits, as a QML handler would.
        QTimer::singleShot(100, this, [&] {
            sawRunning = logs()->isUploading();
            logs()->logsTrackingapiCall(QStringLiteral("AB12"));
        });
        logs()->logsTrackingapiCall(QStringLiteral("AB12"));
        QVERIFY(sawRunning);
        QVERIFY(log.text().contains("An upload is already running"));
        // Only one upload request reaches the server, so the refused call added none of its own.
        QCOMPARE(m_cloud.requestsTo(kUploadPath).size(), 1);
    }

    void uploadAtExit()
    {
        m_cloud.setReply("POST", kUploadPath, Reply::json(200, "{}"));
        logs()->logAction(QStringLiteral("Fence"));
        QVERIFY(writeFile("AB12_DroneParam.json", "{}"));
        // The application's event loop runs and ends, as at exit.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(m_cloud.requestsTo(kUploadPath).size(), 2);
        QVERIFY(!QFile::exists("AB12_DroneParam.json"));
    }

    // A silent cloud at exit: the wait is said first, and both files share
    // one bound, so the second is tried with what is left of it (nothing),
    // instead of waiting its own full limit after the first.
    void silentCloudAtExitSaysItsWait()
    {
        m_cloud.setReply("POST", kUploadPath, Reply::failing(SimCloud::Fault::Silent));
        logs()->setTimeouts(GCSLogs::Timeouts{1000});
        logs()->logAction(QStringLiteral("Fence"));
        QVERIFY(writeFile("AB12_DroneParam.json", "{}"));
        CloudTest::LogCatcher log;
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCOMPARE(QCoreApplication::exec(), 0);
        // The exitUploadWait text takes the limit in seconds. A limit of 1000 is filled in as 1.
        const QString words = LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("exitUploadWait")).arg(1);
        QCOMPARE(log.text().count(words), 1);
        QVERIFY(words.contains(QLatin1String("a second signal ends it now")));
        // Both files time out, and the second gets only what is left of the shared bound.
        QCOMPARE(log.text().count(QLatin1String("Upload timed out for file:")), 2);
        QVERIFY(QFile::exists("AB12_DroneParam.json"));
    }

    void uploadRefusedIds_data()
    {
        QTest::addColumn<QString>("droneId");
        QTest::addColumn<QString>("warning");
        QTest::newRow("empty") << QString() << "Drone ID is empty. Cannot upload logs.";
        QTest::newRow("path") << "../AB12" << "Drone ID is not usable";
    }
    void uploadRefusedIds()
    {
        QFETCH(QString, droneId);
        QFETCH(QString, warning);
        m_cloud.setReply("POST", kUploadPath, Reply::json(200, "{}"));
        CloudTest::LogCatcher log;
        logs()->logsTrackingapiCall(droneId);
        // Each refused id logs its own warning exactly once and sends nothing.
        QCOMPARE(log.text().count(warning), 1);
        QTest::qWait(50);
        QCOMPARE(m_cloud.requests().size(), 0);
    }

    void roundTripThroughTheDemoCloud()
    {
        // Sign-out uploads; a later session on another station fetches the
        // tracking file back.
        SimCloud server;
        // DemoCloud answers on its own SimCloud. It keeps uploaded files by name and serves them
        // back to the download.
        DemoCloud demo(&server, {});
        QVERIFY(server.start());
        CloudTest::pointAt(server);
        logs()->logAction(QStringLiteral("Fence"));
        const QByteArray tracked = "{\"DroneParam\":[{\"paramId\":\"RTL_ALT\",\"currentVal\":\"1500.00\"}]}";
        QVERIFY(writeFile("AB12_DroneParam.json", tracked));
        logs()->logsTrackingapiCall(QStringLiteral("AB12"));
        // The store holds both uploaded files: the action log and the tracking file.
        QCOMPARE(demo.tracking().files().keys().size(), 2);
        QCOMPARE(demo.tracking().files().value("AB12.json"), readFile("DroneLogs/AB12.json"));
        QVERIFY(!QFile::exists("AB12_DroneParam.json"));

        // The download now fetches the tracking file stored by the upload, and it must match byte
        // for byte.
        logs()->downloadTrackingFile();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("TrackingFiles/AB12_DroneParam.json"), kWait);
        QCOMPARE(readFile("TrackingFiles/AB12_DroneParam.json"), tracked);
    }

    // ---- local tracking files ----

    void discovery_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("droneId");
        // Both spellings count as present, but the id comes only from the upper-case name: AB12.
        QTest::newRow("upper and lower case") << QStringList{"ab12_DroneParam.json", "AB12_DroneParam.json"} << true << "AB12";
        QTest::newRow("only notes") << QStringList{"notes.json"} << false << QString();
        // A lower-case file is present but yields no id, and the folder search logs a warning.
        QTest::newRow("only lower case") << QStringList{"ab12_DroneParam.json"} << true << QString();
    }
    void discovery()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, present);
        QFETCH(QString, droneId);
        for (const QString &name : files)
            QVERIFY(writeFile(name, "{}"));
        CloudTest::LogCatcher log;
        QCOMPARE(logs()->isAnyTrackingFilePresent(), present);
        QCOMPARE(logs()->getDroneIdFromTrackingFiles(), droneId);
        if (droneId.isEmpty())
            QVERIFY(log.text().contains("No matching drone ID found in folder:"));
    }

    void removeOnlyWellNamedFiles()
    {
        QVERIFY(writeFile("AB12_DroneParam.json", "{}"));
        QVERIFY(writeFile("x-9_DroneParam.json", "{}"));
        QVERIFY(writeFile("a b_DroneParam.json", "{}"));
        QVERIFY(writeFile("_DroneParam.json", "{}"));
        QVERIFY(writeFile("notes.json", "{}"));
        // Only files whose prefix is a usable id are removed: AB12 and x-9 go. An empty prefix, a
        // prefix with a blank, and other files stay.
        logs()->removeDroneParamFile();
        QCOMPARE(QDir().entryList({"*_DroneParam.json", "notes.json"}, QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({"_DroneParam.json", "a b_DroneParam.json", "notes.json"}));
    }
};

// Runs the cases under a QCoreApplication with no GUI, whose event loop the exit cases start and
// end.
QTEST_GUILESS_MAIN(TestGCSLogs)
#include "tst_gcslogs.moc"
