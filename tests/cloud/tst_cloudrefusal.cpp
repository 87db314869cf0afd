// Every request the station makes of the maker's cloud, answered 401 by the
// demo cloud: each ends in the station's words for a refused sign-in, is
// sent at most once (no retry loop), and none carries a bearer without its
// token. Each request is walked twice: signed in with a sign-in the cloud no
// longer honours, and after that refusal signed the operator out (nothing
// to present: nothing may leave). A new request is one row.
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "../link/LinkTestSupport.h"
#include "CloudTestSupport.h"
#include "DemoCloud.h"
#include "FileManager.h"
#include "FirmwareServers.h"
#include "FirmwareUploader.h"
#include "GCSLogs.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "RestApiHelper.h"
#include "SettingsHandler.h"
#include "SimCloud.h"
#include "SkyholdLogin.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 15000;
const char *const kCatalogueToken = "walk-catalogue";
const char *const kDroneId = "WALK01";

QString words(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

// One cloud request as a page starts it.
struct Request {
    QByteArray path;                  // where it goes (without the query)
    std::function<void()> send;       // what the page calls
    // Whether it presents the sign-in held when it is sent (otherwise a key
    // built into the station, or a sign-in of its own).
    bool operatorSignIn = true;
};
} // namespace
Q_DECLARE_METATYPE(Request)

class TestCloudRefusal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    SimCloud m_cloud;
    std::unique_ptr<DemoCloud> m_demo;
    QStringList m_words;  // what the station said, in order

    void say(const QString &text) { m_words << text; }

    // Signed in as the login page does it; the cloud honours it until told.
    bool signIn()
    {
        m_demo->setRefuseAll(false);
        SkyholdLogin *login = SkyholdLogin::instance();
        QSignalSpy ready(login, &SkyholdLogin::loginSuccessSignal);
        login->getMarovineUserLogin(QString::fromLatin1(DemoCloud::kDemoUser),
                                    QString::fromLatin1(DemoCloud::kDemoPassword));
        if (!ready.wait(kWait) && ready.isEmpty())
            return false;
        login->setUserLoginFlag(true);
        return !login->getAccessToken().isEmpty();
    }

    // A probe of the demo cloud answered: what was queued before it has left.
    void roundTrip()
    {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/probe").arg(m_cloud.port()))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(kWait));
        delete reply;
        QCoreApplication::processEvents();
    }

    int emptyBearers() const
    {
        int count = 0;
        for (const SimCloud::Request &r : m_cloud.requests())
            count += r.header("Authorization").trimmed().toLower() == "bearer" ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        QVERIFY(m_cloud.start());
        CloudTest::pointAt(m_cloud, kWait);
        ServerApiConfig *config = ServerApiConfig::instance();
        m_demo = std::make_unique<DemoCloud>(
            &m_cloud, DemoCloud::Deployment {config->loginApiToken(), config->clientName(),
                                             config->clientCredential(), QString::fromLatin1(kCatalogueToken)});
        SettingsHandler *settings = SettingsHandler::getInstance();
        const FirmwareServers::Keys k = FirmwareServers::keys(FirmwareServers::SoftwareCatalogue);
        settings->writeKeyedValue(QString::fromLatin1(k.scheme), QStringLiteral("http"));
        settings->writeKeyedValue(QString::fromLatin1(k.host), QStringLiteral("127.0.0.1"));
        settings->writeKeyedValue(QString::fromLatin1(k.port), m_cloud.port());
        settings->writeKeyedValue(QString::fromLatin1(FirmwareServers::kCatalogueTokenKey),
                                  QString::fromLatin1(kCatalogueToken));

        // What each page shows at the end of its request.
        SkyholdLogin *login = SkyholdLogin::instance();
        connect(login, &SkyholdLogin::userDataRefused, this, [this] { say(words("cloudSignInRefused")); });
        connect(login, &SkyholdLogin::incorrectLoginMessageBox, this, [this] { say(words("incorrctPassword")); });
        connect(login, &SkyholdLogin::userDataFailed, this, [this] { say(words("cloudServerFailed")); });
        connect(login, &SkyholdLogin::loginUnreachable, this, [this] { say(words("noInternetConn")); });
        connect(FirmwareUploader::instance(), &FirmwareUploader::firmwareDownloadStatus, this, [this](const QString &s) {
            if (s == QLatin1String(FirmwareUploader::kInfoSignInRefused))
                say(words("cloudSignInRefused"));
            else if (s != QLatin1String(FirmwareUploader::kInfoDownloading))
                say(s);
        });
        connect(FirmwareUploader::instance(), &FirmwareUploader::softwareVersionsFailed, this,
                [this](const QString &m) { say(m); });
        connect(FileManager::instance(), &FileManager::uploadRefused, this, [this](const QString &m) { say(m); });
        connect(FileManager::instance(), &FileManager::uploadFailed, this, [this](const QString &m) { say(m); });
        connect(FileManager::instance(), &FileManager::uploadSucceeded, this, [this](const QString &m) { say(m); });
        connect(GCSLogs::instance(), &GCSLogs::uploadsEnded, this, [this](const QString &m) { say(m); });
        connect(GCSLogs::instance(), &GCSLogs::trackingDownloadRefused, this, [this](const QString &m) { say(m); });
        connect(RestApiHelper::instance(), &RestApiHelper::droneRegistrationStatus, this,
                [this](const QString &m) { say(m); });
    }

    void cleanupTestCase()
    {
        SkyholdLogin::instance()->removeMarovineLoginFile();
    }

    void refusedEverywhere_data()
    {
        QTest::addColumn<Request>("request");
        QTest::addColumn<bool>("signedOut");

        const QList<QPair<const char *, Request>> rows {
            {"user data after good credentials",
             {"/marovine/OEM/getUserData",
              [] {
                  SkyholdLogin::instance()->getMarovineUserLogin(QString::fromLatin1(DemoCloud::kDemoUser),
                                                                 QString::fromLatin1(DemoCloud::kDemoPassword));
              },
              false}},
            {"drone list", {"/Marovine/OEM/drones", [] { FirmwareUploader::instance()->getUASList(); }, true}},
            {"firmware catalogue",
             {"/Marovine/OEM/firmware/v2/" + QByteArray(kDroneId),
              [] { FirmwareUploader::instance()->getUASFirmwareInfo(0); }, true}},
            {"latest firmware version",
             {"/Marovine/getSoftwareVersions", [] { FirmwareUploader::instance()->getSoftwareVersions(1); }, false}},
            {"latest station version",
             {"/Marovine/getSoftwareVersions", [] { FirmwareUploader::instance()->getSoftwareVersions(0); }, false}},
            {"firmware backup upload",
             {"/Marovine/Manufacturer/firmwares/firmwareBackup",
              [] {
                  FileManager::instance()->uploadFirmware(QDir::current().absoluteFilePath(QStringLiteral("walk_backup.apj")),
                                                          SkyholdLogin::instance()->getAccessToken());
              },
              true}},
            {"sign-out uploads",
             {"/Marovine/oem/trackingFile",
              [] { GCSLogs::instance()->logsTrackingapiCall(QString::fromLatin1(kDroneId)); }, true}},
            {"parameter history",
             {"/Marovine/oem/trackingFile/download", [] { GCSLogs::instance()->downloadTrackingFile(); }, true}},
            {"drone registration",
             {"/Marovine/CheckDroneRegistration/" + QByteArray(kDroneId) + "/walk",
              [] {
                  RestApiHelper::instance()->checkDroneRegistrationStatus(QString::fromLatin1(kDroneId),
                                                                             QStringLiteral("walk"));
              },
              true}},
        };
        for (const auto &row : rows) {
            QTest::addRow("%s, sign-in refused", row.first) << row.second << false;
            QTest::addRow("%s, signed out by the refusal", row.first) << row.second << true;
        }
    }

    void refusedEverywhere()
    {
        QFETCH(Request, request);
        QFETCH(bool, signedOut);
        MySerialPort::getInstance()->setDroneIdProperty(QString::fromLatin1(kDroneId));
        // What the uploads take: the backup file, the action log, the tracking file.
        QVERIFY(QDir().mkpath(GCSLogs::logFolder()));
        for (const QString &path : {QStringLiteral("walk_backup.apj"), GCSLogs::actionLogPath(QString::fromLatin1(kDroneId)),
                                    GCSLogs::localTrackingFileName(QString::fromLatin1(kDroneId))}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[]");
        }
        QVERIFY(signIn());
        // The account's drone listed while the cloud still honours the sign-in.
        QSignalSpy listed(FirmwareUploader::instance(), &FirmwareUploader::availableUASListChanged);
        FirmwareUploader::instance()->getUASList();
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 2, kWait);
        m_demo->setRefuseAll(true);
        if (signedOut) {
            // The cloud's refusal of another request signed the operator out.
            QSignalSpy refused(SkyholdLogin::instance(), &SkyholdLogin::signInRefusedChanged);
            RestApiHelper::instance()->checkDroneRegistrationStatus(QString::fromLatin1(kDroneId), QStringLiteral("x"));
            QTRY_VERIFY_WITH_TIMEOUT(SkyholdLogin::instance()->signInRefused(), kWait);
            QVERIFY(SkyholdLogin::instance()->getAccessToken().isEmpty());
            roundTrip();
        }
        m_cloud.clearRequests();
        m_words.clear();

        request.send();
        QTRY_VERIFY_WITH_TIMEOUT(!m_words.isEmpty(), kWait);
        roundTrip();
        // The catalogue is asked with the station's own key: its refusal is
        // not the operator's sign-in.
        const bool catalogue = request.path.contains("getSoftwareVersions");
        QCOMPARE(m_words, QStringList {words(catalogue ? "cloudCatalogueKeyRefused" : "cloudSignInRefused")});
        const int sent = m_cloud.requestsTo(request.path).size();
        QVERIFY2(sent <= 1, qPrintable(QStringLiteral("%1 requests").arg(sent)));
        if (signedOut && request.operatorSignIn)
            QCOMPARE(sent, 0);
        QCOMPARE(emptyBearers(), 0);
        if (request.operatorSignIn)
            QVERIFY(!SkyholdLogin::instance()->isUserLogin());
        // A refused upload deletes nothing.
        QVERIFY(QFile::exists(GCSLogs::localTrackingFileName(QString::fromLatin1(kDroneId))));
        SkyholdLogin::instance()->removeMarovineLoginFile();
    }
};

QTEST_MAIN(TestCloudRefusal)
#include "tst_cloudrefusal.moc"
