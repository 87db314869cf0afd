// The installation id in "UIDNo.json" across starts, and its report to the
// simulated cloud over real HTTP: a 200 rewrites the time only, a failure
// leaves the file; the country travels encoded; an id that is not a UUID
// never enters a URL.

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

#include "CheckForUUID.h"
#include "CloudTestSupport.h"

using Reply = SimCloud::Reply;
// Registering Reply as a metatype lets it be a data column that QFETCH reads back in
// trackingReply.
Q_DECLARE_METATYPE(SimCloud::Reply)

namespace {
// Milliseconds each QTRY_ wait allows before the case fails.
constexpr int kWait = 10000;

// Gives an empty object when the file is missing or does not parse as a JSON object, so callers
// compare fields without checking first.
QJsonObject readUidFile()
{
    QFile file(CheckForUUID::fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// True only when every byte went in; WriteOnly truncates an older file, and an empty array leaves
// an empty file.
bool writeUidFile(const QByteArray &bytes)
{
    QFile file(CheckForUUID::fileName());
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A start of the program: the object is made anew.
CheckForUUID *restart()
{
    delete CheckForUUID::instance();
    return CheckForUUID::instance();
}
} // namespace

class TestCheckForUUID : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimCloud m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Files the cases create under relative names land in the temporary folder.
        QDir::setCurrent(m_dir.path());
        QVERIFY(m_cloud.start());
        CloudTest::pointAt(m_cloud);
    }

    void init()
    {
        // Each case starts with no uid file, no scripted replies and no recorded requests, under
        // an Indian English locale so the country sent is "India".
        QFile::remove(CheckForUUID::fileName());
        m_cloud.clearReplies();
        m_cloud.clearRequests();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::India));
    }

    void firstAndSecondStart()
    {
        // With no file, the first start makes a new id and writes it together with the current
        // time.
        const QString id = restart()->installationId();
        QVERIFY2(CheckForUUID::isInstallationId(id), qPrintable(id));
        const QJsonObject first = readUidFile();
        QCOMPARE(first.value("uid").toString(), id);
        const QDateTime written = QDateTime::fromString(first.value("time").toString(), "yyyy.MM.dd hh:mm:ss");
        QVERIFY(written.isValid());
        // The written time must be within five seconds of now.
        QVERIFY(qAbs(written.secsTo(QDateTime::currentDateTime())) < 5);

        QFile file(CheckForUUID::fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // The second start reads the same id back and leaves the file's bytes untouched, its time
        // included.
        QCOMPARE(restart()->installationId(), id);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void generateLeavesTheFile()
    {
        const QString kept = restart()->installationId();
        // A fresh id replaces the one in memory only; the file still holds the one from the start.
        const QString fresh = CheckForUUID::instance()->generateUUID();
        QVERIFY(CheckForUUID::isInstallationId(fresh));
        QVERIFY(fresh != kept);
        QCOMPARE(CheckForUUID::instance()->installationId(), fresh);
        QCOMPARE(readUidFile().value("uid").toString(), kept);
    }

    void trackingReply_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<bool>("rewritten");
        // Only a 200 rewrites the time; 404 and 500 leave the file as it was.
        QTest::newRow("200") << Reply::json(200, "{}") << true;
        QTest::newRow("404") << Reply::json(404, "{}") << false;
        QTest::newRow("500") << Reply::json(500, "{}") << false;
    }
    void trackingReply()
    {
        QFETCH(Reply, answer);
        QFETCH(bool, rewritten);
        const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        // A time far in the past makes a rewrite easy to tell from the original.
        const QByteArray old = "{\"time\":\"2001.02.03 04:05:06\",\"uid\":\"" + id.toLatin1() + "\"}";
        QVERIFY(writeUidFile(old));
        CheckForUUID *uuid = restart();
        QCOMPARE(uuid->installationId(), id);
        m_cloud.setReply("POST", "/Marovine/gcstrack/" + id.toLatin1(), answer);
        uuid->callGCSTrackAPI(id);
        // The request goes out asynchronously, so the count is polled until it reaches one.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests().size(), 1, kWait);
        const SimCloud::Request request = m_cloud.requests().first();
        QCOMPARE(request.queryValue("country"), QStringLiteral("India"));
        QCOMPARE(request.header("Authorization"), ServerApiConfig::instance()->authorizationHeader());
        if (rewritten) {
            // The rewrite follows the reply's handling, so the time is polled; the id stays and no
            // key is added.
            QTRY_VERIFY_WITH_TIMEOUT(readUidFile().value("time").toString() != QLatin1String("2001.02.03 04:05:06"), kWait);
            QCOMPARE(readUidFile().value("uid").toString(), id);
            QCOMPARE(readUidFile().keys(), QStringList({"time", "uid"}));
        } else {
            // The reply has been handled once the next request's is.
            m_cloud.setReply("POST", "/Marovine/gcstrack/" + id.toLatin1(), Reply::json(404, "{}"));
            uuid->callGCSTrackAPI(id);
            QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests().size(), 2, kWait);
            QTest::qWait(100);
            QFile file(CheckForUUID::fileName());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The comparison is byte for byte: even an equal object written in another layout
            // would fail.
            QCOMPARE(file.readAll(), old);
        }
    }

    void countryWithBlank()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        CheckForUUID *uuid = restart();
        const QString id = uuid->installationId();
        m_cloud.setReply("POST", "/Marovine/gcstrack/" + id.toLatin1(), Reply::json(200, "{}"));
        uuid->callGCSTrackAPI(id);
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests().size(), 1, kWait);
        const SimCloud::Request request = m_cloud.requests().first();
        // The id stands as its own path segment after the two fixed ones.
        QCOMPARE(request.segments(), QStringList({"Marovine", "gcstrack", id}));
        QCOMPARE(request.queryValue("country"), QStringLiteral("United States"));
        // The raw target carries the blank as %20, not as a plus sign.
        QVERIFY(request.target.contains("country=United%20States"));
    }

    void idFromFileMustBeUuid_data()
    {
        QTest::addColumn<QByteArray>("file");
        // A path with dots and a query, a braced upper-case form, text that is not JSON, and an
        // empty file.
        QTest::newRow("path in uid") << QByteArray("{\"uid\":\"../../admin?x=1\"}");
        QTest::newRow("upper case with braces") << QByteArray("{\"uid\":\"{0F8FAD5B-D9CB-469F-A165-70867728950E}\"}");
        QTest::newRow("not JSON") << QByteArray("uid");
        QTest::newRow("empty") << QByteArray();
    }
    void idFromFileMustBeUuid()
    {
        QFETCH(QByteArray, file);
        QVERIFY(writeUidFile(file));
        CheckForUUID *uuid = restart();
        CloudTest::LogCatcher log;
        // The id handed over is whatever the restart read from the file.
        uuid->callGCSTrackAPI(uuid->installationId());
        QVERIFY(log.text().contains("Not an installation id"));
        // The pause gives any stray request time to reach the cloud before the count of zero is
        // checked.
        QTest::qWait(100);
        QCOMPARE(m_cloud.requests().size(), 0);
        // The file is not repaired either.
        QFile f(CheckForUUID::fileName());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), file);
    }
};

// The test runs on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCheckForUUID)
#include "tst_checkforuuid.moc"
