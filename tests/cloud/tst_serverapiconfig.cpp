// Cloud endpoint configuration: every URL builder with the built-in and a
// configured scheme, host and port, arguments that hold URL delimiters, the
// Authorization header through login and logout, and damaged settings.

#include <QDir>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "ServerApiConfig.h"
#include "SettingsHandler.h"
#include "SkyholdLogin.h"

using Builder = std::function<QUrl(const ServerApiConfig &)>;
// Lets a URL-building function be a QTest data column, so one test body runs every builder.
Q_DECLARE_METATYPE(Builder)

class TestServerApiConfig : public QObject
{
    Q_OBJECT

private:
    // Made the current folder in initTestCase, before any settings are written.
    QTemporaryDir m_dir;

    // Writes scheme, host and port, then re-reads the settings. Without resetFromSettings the
    // singleton would keep its earlier endpoint.
    void configure(const QString &scheme, const QString &host, int port)
    {
        SettingsHandler *settings = SettingsHandler::getInstance();
        settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kSchemeKey), scheme);
        settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kHostKey), host);
        settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kPortKey), port);
        ServerApiConfig::instance()->resetFromSettings();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
    }

    void init()
    {
        // Each test starts from no settings file, so from the built-in endpoint and credentials.
        QFile::remove(SettingsHandler::settingsFileName());
        ServerApiConfig::instance()->resetFromSettings();
    }

    void builders_data()
    {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<QString>("tail");
        // The argument holds "/", "&", "#" and a space. aPath is the encoded form expected
        // wherever it appears, in a path segment or a query value alike.
        const QString a = QStringLiteral("a/b&c#d e");
        const QString aPath = QStringLiteral("a%2Fb%26c%23d%20e");
        auto row = [](const char *name, Builder b, const QString &tail) {
            QTest::newRow(name) << b << tail;
        };
        row("login", [](const ServerApiConfig &c) { return c.loginUrl(); },
            QStringLiteral("/login?clientName=skyhold&responseType=code"));
        row("token", [a](const ServerApiConfig &c) { return c.tokenUrl(a); },
            QStringLiteral("/token?code=") + aPath);
        // "+" and "=" are encoded in a query value, as %2B and %3D, so the server reads neither as
        // a space nor as a separator.
        row("token plus", [](const ServerApiConfig &c) { return c.tokenUrl(QStringLiteral("x+y=z")); },
            QStringLiteral("/token?code=x%2By%3Dz"));
        row("userData", [](const ServerApiConfig &c) { return c.userDataUrl(); },
            QStringLiteral("/marovine/OEM/getUserData"));
        row("userOtp", [](const ServerApiConfig &c) { return c.userOtpUrl(); }, QStringLiteral("/userOTP"));
        row("verifyOtp", [](const ServerApiConfig &c) { return c.verifyOtpUrl(); }, QStringLiteral("/verifyOTP"));
        row("timerOtp", [a](const ServerApiConfig &c) { return c.timerOtpUrl(a); },
            QStringLiteral("/timerOTP?username=") + aPath);
        // An empty username still gives the key, with an empty value.
        row("timerOtp empty", [](const ServerApiConfig &c) { return c.timerOtpUrl(QString()); },
            QStringLiteral("/timerOTP?username="));
        row("droneRegistration", [a](const ServerApiConfig &c) { return c.droneRegistrationUrl(a, QStringLiteral("my drone")); },
            QStringLiteral("/Marovine/CheckDroneRegistration/") + aPath + QStringLiteral("/my%20drone"));
        row("trackingUpload", [](const ServerApiConfig &c) { return c.trackingFileUploadUrl(); },
            QStringLiteral("/Marovine/oem/trackingFile"));
        row("trackingDownload", [a](const ServerApiConfig &c) { return c.trackingFileDownloadUrl(a, QStringLiteral("D 1")); },
            QStringLiteral("/Marovine/oem/trackingFile/download?fileName=") + aPath + QStringLiteral("&droneId=D%201"));
        row("gcsTrack", [a](const ServerApiConfig &c) { return c.gcsTrackUrl(a, QStringLiteral("New Zealand")); },
            QStringLiteral("/Marovine/gcstrack/") + aPath + QStringLiteral("?country=New%20Zealand"));
        row("oemDrones", [](const ServerApiConfig &c) { return c.oemDronesUrl(); }, QStringLiteral("/Marovine/OEM/drones"));
        row("firmware", [a](const ServerApiConfig &c) { return c.firmwareUrl(a); },
            QStringLiteral("/Marovine/OEM/firmware/v2/") + aPath);
        row("firmwareBackup", [](const ServerApiConfig &c) { return c.firmwareBackupUrl(); },
            QStringLiteral("/Marovine/Manufacturer/firmwares/firmwareBackup"));
        row("streamKey", [a](const ServerApiConfig &c) { return c.streamKeyUrl(a); },
            QStringLiteral("/getStreamKey/") + aPath);
    }

    void builders()
    {
        QFETCH(Builder, build);
        QFETCH(QString, tail);
        ServerApiConfig *config = ServerApiConfig::instance();
        // Each builder is checked on the built-in endpoint first, then on the configured one.
        QCOMPARE(build(*config).toString(QUrl::FullyEncoded),
                 QStringLiteral("https://cloud.skyhold.example:5001") + tail);

        configure(QStringLiteral("http"), QStringLiteral("127.0.0.1"), 8443);
        const QUrl url = build(*config);
        QCOMPARE(url.toString(QUrl::FullyEncoded), QStringLiteral("http://127.0.0.1:8443") + tail);
        // The text survives a strict parse unchanged: nothing for a caller to mend.
        QCOMPARE(QUrl(url.toString(QUrl::FullyEncoded), QUrl::StrictMode), url);
    }

    void argumentsStayWhole()
    {
        // The text holds every query delimiter. Exactly two items decode back to it whole, and the
        // encoded "#" leaves no fragment.
        const QString odd = QStringLiteral("a/b&c=d#e f+g");
        const QUrl url = ServerApiConfig::instance()->trackingFileDownloadUrl(odd, odd);
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 2);
        QCOMPARE(query.queryItemValue(QStringLiteral("fileName"), QUrl::FullyDecoded), odd);
        QCOMPARE(query.queryItemValue(QStringLiteral("droneId"), QUrl::FullyDecoded), odd);
        QVERIFY(url.fragment().isEmpty());
        const QUrl path = ServerApiConfig::instance()->droneRegistrationUrl(odd, odd);
        // The path "/Marovine/CheckDroneRegistration/<id>/<serial>" has 4 slashes; a slash inside
        // an argument is encoded and adds none.
        QCOMPARE(path.path(QUrl::FullyEncoded).count(QLatin1Char('/')), 4);
    }

    void damagedSettingsFallBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // Any rejected value makes the whole endpoint fall back to the built-in https host on port
        // 5001. The rejected values are a scheme other than the two used here, a host holding a
        // path, and a port that is zero, above 65535, a fraction or a text.
        QTest::newRow("scheme ftp") << ServerApiConfig::kSchemeKey << QJsonValue(QStringLiteral("ftp"));
        QTest::newRow("scheme number") << ServerApiConfig::kSchemeKey << QJsonValue(3);
        QTest::newRow("host with path") << ServerApiConfig::kHostKey << QJsonValue(QStringLiteral("a/b"));
        QTest::newRow("port zero") << ServerApiConfig::kPortKey << QJsonValue(0);
        QTest::newRow("port too big") << ServerApiConfig::kPortKey << QJsonValue(70000);
        QTest::newRow("port fraction") << ServerApiConfig::kPortKey << QJsonValue(80.5);
        QTest::newRow("port text") << ServerApiConfig::kPortKey << QJsonValue(QStringLiteral("80"));
    }

    void damagedSettingsFallBack()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        SettingsHandler::getInstance()->writeKeyedValue(key, value);
        ServerApiConfig::instance()->resetFromSettings();
        // userOtpUrl serves as the probe, since it carries the scheme, the host and the port.
        QCOMPARE(ServerApiConfig::instance()->userOtpUrl().toString(),
                 QStringLiteral("https://cloud.skyhold.example:5001/userOTP"));
    }

    void credentialsAreSettings()
    {
        SettingsHandler *settings = SettingsHandler::getInstance();
        // Five keys the configuration reads on reset. The header is " Bearer " followed by the
        // services credential, and the client name goes into the login URL.
        settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kServicesCredentialKey), QStringLiteral("abcde:S"));
        settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kClientCredentialKey), QStringLiteral("abcdefg:abcd1234"));
        settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kClientNameKey), QStringLiteral("abcdefg"));
        settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kLoginApiTokenKey), QStringLiteral("T-1"));
        settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kRequestTimeoutKey), 1500);
        ServerApiConfig *config = ServerApiConfig::instance();
        config->resetFromSettings();
        QCOMPARE(config->authorizationHeader(), QByteArray(" Bearer abcde:S"));
        QCOMPARE(config->clientCredential(), QStringLiteral("abcdefg:abcd1234"));
        QCOMPARE(config->loginApiToken(), QStringLiteral("T-1"));
        QCOMPARE(config->requestTimeoutMs(), 1500);
        QVERIFY(config->loginUrl().toString().contains(QStringLiteral("clientName=abcdefg&")));
    }

    void builtInForms()
    {
        ServerApiConfig *config = ServerApiConfig::instance();
        const QString services = config->authorizationValue();
        // 42 characters: five letters, a colon and a 36-character UUID form (5 + 1 + 36). The
        // regular expressions check the shape of the built-in values without naming them.
        QCOMPARE(services.size(), 42);
        QVERIFY(QRegExp(QStringLiteral("[a-z]{5}:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")).exactMatch(services));
        QVERIFY(QRegExp(QStringLiteral("[A-Za-z]{7}:[A-Za-z]{4}[0-9]{4}")).exactMatch(config->clientCredential()));
        // The client name is the part of the client credential before the colon, its first 7
        // letters.
        QCOMPARE(config->clientCredential().left(7), config->clientName());
        QVERIFY(QRegExp(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")).exactMatch(config->loginApiToken()));
        QCOMPARE(config->serverType(), 2);
        QCOMPARE(config->requestTimeoutMs(), 30000);
    }

    void headerThroughLoginAndLogout()
    {
        ServerApiConfig *config = ServerApiConfig::instance();
        QCOMPARE(config->authScheme(), QStringLiteral(" Bearer "));
        QVERIFY(config->authorizationHeader().startsWith(" Bearer skyhd:"));
        // A login token replaces the services credential in the header.
        config->setCredentials(QStringLiteral("pilot@x.example"), QStringLiteral("TOKEN"));
        QCOMPARE(config->authorizationHeader(), QByteArray(" Bearer TOKEN"));
        // Removing the login file clears the token, the SAS token and the container, which leaves
        // the scheme alone in the header.
        SkyholdLogin::instance()->removeMarovineLoginFile();
        QCOMPARE(config->authorizationHeader(), QByteArray(" Bearer "));
        QCOMPARE(config->sasToken(), QString());
        QCOMPARE(config->container(), QString());
    }

    void basicValue()
    {
        // Static, with the same leading space as the Bearer form; after " Basic " comes the Base64
        // form of the text passed in.
        QCOMPARE(ServerApiConfig::basicAuthorization(QStringLiteral("abcdefg:abcd1234")),
                 QByteArray(" Basic YWJjZGVmZzphYmNkMTIzNA=="));
    }
};

// Runs with a QCoreApplication, since no window is needed.
QTEST_GUILESS_MAIN(TestServerApiConfig)
#include "tst_serverapiconfig.moc"
