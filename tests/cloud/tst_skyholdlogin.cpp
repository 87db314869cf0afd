// Operator sign-in against the simulated cloud over real HTTP and HTTPS: the
// direct road and its failures, the one-time-password requests, the bodies
// byte for byte, the login records, what never lands on disk or in the log,
// the e-mail and time checks and the build check.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSslSocket>
#include <QTest>

#include "CloudHooks.h"
#include "CloudRequest.h"
#include "CloudTestSupport.h"
#include "LocalStrings.h"
#include "RefusingPort.h"

using CloudTest::LoginRecorder;
using Reply = SimCloud::Reply;
// Registering Reply lets it be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(SimCloud::Reply)

namespace {
// Upper bound in milliseconds on every QTRY wait in this suite.
constexpr int kWait = 10000;

// A 302 whose body carries the text the sign-in reads its code from. No Location header is set, so
// the rows below rely on the body alone.
Reply redirect(const QByteArray &body)
{
    return Reply::text(302, body);
}

Reply tokenReply(const QByteArray &token)
{
    return Reply::json(200, "{\"access_token\":\"" + token
                                + "\",\"container\":\"C1\",\"expires\":\"E\",\"sas_token\":\"S1\",\"username\":\"acct@x.example\"}");
}
} // namespace

// The SkyholdLogin singleton and its config persist across test functions. Each test therefore
// signs out in init and, where it changes flags or settings, puts them back.
class TestSkyholdLogin : public QObject
{
    Q_OBJECT

private:
    // Becomes the working directory in initTestCase. The login record file and any ".unreadable"
    // copies of it are written there, and recordsAndSecrets scans it for secrets.
    QTemporaryDir m_dir;
    SimCloud m_cloud;
    SkyholdLogin *login() { return SkyholdLogin::instance(); }

private slots:
    // Runs once. With the session bus pointed at a path that cannot exist, no secret service is
    // reachable, so storing a password has nowhere to go. Test mode and the organisation and
    // application names give this suite its own standard paths and settings.
    void initTestCase()
    {
        // No secret service in this suite: the password must simply not be kept.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-skyhold-test-bus");
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("tesk-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_skyholdlogin"));
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QVERIFY(m_cloud.start());
    }

    // Before each test: restart the cloud with an empty script and log, point the application's
    // config at it, and sign out. pointAt comes after start so it reads the running server's port.
    void init()
    {
        m_cloud.stop();
        QVERIFY(m_cloud.start());
        m_cloud.clearReplies();
        m_cloud.clearRequests();
        CloudTest::pointAt(m_cloud);
        login()->removeMarovineLoginFile();
    }

    // Each row scripts the three sign-in calls (login, token, user data) and gives the client
    // timeout, the code the token request must carry, and the exact order of signals the
    // LoginRecorder must see.
    void signIn_data()
    {
        QTest::addColumn<Reply>("loginReply");
        QTest::addColumn<Reply>("tokenAnswer");
        QTest::addColumn<Reply>("userReply");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("code");  // the code the token request must carry; empty: none sent
        QTest::addColumn<QStringList>("events");

        const Reply ok = Reply::json(200, "{}");
        const QStringList success {QStringLiteral("dataReady:success"), QStringLiteral("loginSuccessSignal")};
        // The login's own handler of the outcome runs first, so its message
        // comes before the outcome reaches anyone else.
        const QStringList refused {QStringLiteral("incorrectLoginMessageBox"), QStringLiteral("dataReady:failed")};
        const QStringList unreachable {QStringLiteral("loginUnreachable"), QStringLiteral("dataReady:failed")};

        // The code is taken from "code=" in the 302 body. The second row shows it is found after
        // other text.
        QTest::newRow("302 code") << redirect("code=XYZ") << tokenReply("T") << ok << 30000 << "XYZ" << success;
        QTest::newRow("302 redirect text") << redirect("Found. Redirecting to /cb?code=Q9") << tokenReply("T") << ok
                                           << 30000 << "Q9" << success;
        // A JSON authCode on a 200 takes the place of the 302 code.
        QTest::newRow("authCode") << Reply::json(200, "{\"authCode\":\"K\"}") << tokenReply("T") << ok << 30000 << "K"
                                  << success;
        // A chunked token answer must be read as fully as a plain one.
        Reply chunkedToken = tokenReply("T");
        chunkedToken.chunked = true;
        QTest::newRow("chunked token") << redirect("code=XYZ") << chunkedToken << ok << 30000 << "XYZ" << success;
        // A token answer whose access_token is empty counts as refused credentials, even though
        // the cloud answered 200.
        QTest::newRow("empty token") << redirect("code=XYZ") << tokenReply("") << ok << 30000 << "XYZ" << refused;
        // Every row from here to "302 empty body" has an empty code column: the code is missing,
        // empty, holds "../" or carries an extra "&x=1". signIn then checks that no token request
        // was sent at all, so the code is vetted before it goes into the token URL.
        QTest::newRow("empty authCode") << Reply::json(200, "{\"authCode\":\"\"}") << tokenReply("T") << ok << 30000
                                        << "" << refused;
        QTest::newRow("302 without =") << redirect("Found") << tokenReply("T") << ok << 30000 << "" << refused;
        QTest::newRow("302 with = only") << redirect("code=") << tokenReply("T") << ok << 30000 << "" << refused;
        QTest::newRow("302 code with a path") << redirect("code=../x") << tokenReply("T") << ok << 30000 << "" << refused;
        QTest::newRow("authCode with a query") << Reply::json(200, "{\"authCode\":\"K&x=1\"}") << tokenReply("T") << ok
                                               << 30000 << "" << refused;
        QTest::newRow("302 empty body") << redirect("") << tokenReply("T") << ok << 30000 << "" << refused;
        QTest::newRow("wrong password") << Reply::json(401, "{\"message\":\"Invalid\"}") << tokenReply("T") << ok
                                        << 30000 << "" << refused;
        // A token was issued, so dataReady reports success, but the 401 on user data ends in
        // userDataRefused rather than loginSuccessSignal. signedIn() therefore stays false.
        QTest::newRow("user data 401") << redirect("code=XYZ") << tokenReply("T") << Reply::json(401, "{}") << 30000
                                       << "XYZ"
                                       // The password was right: the refusal is the service's, not
                                       // "Incorrect login credentials".
                                       << QStringList {QStringLiteral("dataReady:success"),
                                                       QStringLiteral("userDataRefused")};
        QTest::newRow("user data 500") << redirect("code=XYZ") << tokenReply("T") << Reply::json(500, "{}") << 30000
                                       << "XYZ"
                                       // Nor is the service failing a wrong password.
                                       << QStringList {QStringLiteral("dataReady:success"),
                                                       QStringLiteral("userDataFailed:500")};
        // A closed connection counts as unreachable, not as a wrong password. Qt resends once, so
        // the server records two login requests.
        QTest::newRow("closed without answer") << Reply::failing(SimCloud::Fault::Close) << tokenReply("T") << ok
                                               << 30000 << "" << unreachable;
        // Silent plus a 300 ms client limit ends in unreachable well before kWait runs out.
        QTest::newRow("silent until the time limit") << Reply::failing(SimCloud::Fault::Silent) << tokenReply("T") << ok
                                                     << 300 << "" << unreachable;
        // The code was sent, so the token request is recorded, twice because of Qt's resend after
        // the close.
        QTest::newRow("token closed") << redirect("code=XYZ") << Reply::failing(SimCloud::Fault::Close) << ok << 30000
                                      << "XYZ" << unreachable;

        // Answers that cannot be used are said as such, never as wrong
        // credentials: only the cloud's own answer makes them wrong.
        const auto unusable = [](const QString &words) {
            // Builds the expected signal list for an answer that cannot be used. The recorded
            // event carries the localized message text after the colon.
            return QStringList {QStringLiteral("loginAnswerUnusable:") + words, QStringLiteral("dataReady:failed")};
        };
        const auto words = [](const char *key) {
            return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
        };
        // A 200 HTML page is not a cloud answer, whatever its status.
        QTest::newRow("a captive portal's page") << Reply::text(200, "<html><body>Sign in to the hotel Wi-Fi</body></html>")
                                                 << tokenReply("T") << ok << 30000 << "" << unusable(words("cloudNotItsPage"));
        Reply packed = tokenReply("T");
        // A gzip Content-Encoding on the token answer is reported as packed rather than parsed.
        packed.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        QTest::newRow("token packed") << redirect("code=XYZ") << packed << ok << 30000 << "XYZ"
                                      << unusable(words("cloudAnswerPacked"));
        // One byte over kMaxCloudReplyBytes is refused. The message states the limit in whole MiB,
        // using integer division by 1024 * 1024.
        QTest::newRow("login answer too large")
            << Reply::json(200, QByteArray(kMaxCloudReplyBytes + 1, ' ')) << tokenReply("T") << ok << 30000 << ""
            << unusable(words("cloudAnswerTooLarge").arg(kMaxCloudReplyBytes / (1024 * 1024)));
        // A 5xx from the login call is reported with its status number, not as refused
        // credentials.
        QTest::newRow("cloud failing") << Reply::json(503, "{}") << tokenReply("T") << ok << 30000 << ""
                                       << unusable(words("cloudLoginFailedStatus").arg(503));
    }

    // An unanswered sign-in says why: a closed port, no answer in time.
    void unreachableSaysWhy_data()
    {
        // The closed-port message takes host and port, which are known only once the test picks a
        // refusing port, so its args are filled in the test. The no-answer message gets its number
        // here.
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<QString>("words");
        const auto words = [](const char *key) {
            return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
        };
        QTest::newRow("closed port") << true << words("cloudPortClosed");
        QTest::newRow("silent") << false << words("cloudNoAnswer").arg(1);
    }
    // Both rows use a 300 ms client limit and a silent login endpoint. The closed-port row then
    // moves the configured port, so the request never reaches the cloud at all.
    void unreachableSaysWhy()
    {
        QFETCH(bool, closedPort);
        QFETCH(QString, words);
        CloudTest::pointAt(m_cloud, 300);
        m_cloud.setReply("POST", "/login", Reply::failing(SimCloud::Fault::Silent));
        if (closedPort) {
            const quint16 port = refusingTcpPort();
            // The port goes into settings, and resetFromSettings reloads the config, so the login
            // URL uses it from then on.
            SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kPortKey), port);
            ServerApiConfig::instance()->resetFromSettings();
            words = words.arg(QStringLiteral("127.0.0.1")).arg(port);
        }
        LoginRecorder recorder(login());
        login()->getMarovineUserLogin(QStringLiteral("pilot@x.example"), QStringLiteral("pw"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events,
                                  (QStringList {QStringLiteral("loginUnreachable"), QStringLiteral("dataReady:failed")}),
                                  kWait);
        // The reason is read after the signals, so it must already be set when they fire.
        QCOMPARE(login()->lastLoginProblem(), words);
    }

    // Drives one sign-in per row, then checks every request the cloud recorded and the state the
    // sign-in left in the config and the login object.
    void signIn()
    {
        QFETCH(Reply, loginReply);
        QFETCH(Reply, tokenAnswer);
        QFETCH(Reply, userReply);
        QFETCH(int, timeoutMs);
        QFETCH(QString, code);
        QFETCH(QStringList, events);
        CloudTest::pointAt(m_cloud, timeoutMs);
        m_cloud.setReply("POST", "/login", loginReply);
        m_cloud.setReply("GET", "/token", tokenAnswer);
        m_cloud.setReply("GET", "/marovine/OEM/getUserData", userReply);
        LoginRecorder recorder(login());

        login()->getMarovineUserLogin(QStringLiteral("pilot@x.example"), QStringLiteral("pw"));
        // The comparison is on the whole list, so both the set of signals and their order must
        // match.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events, events, kWait);

        // Qt's HTTP client sends a request once more when the connection
        // closes before any answer, so a closing server sees it twice.
        const QList<SimCloud::Request> logins = m_cloud.requestsTo("/login");
        // Only the Close reply produces the resent duplicate. Every other login reply is recorded
        // once.
        QCOMPARE(logins.size(), loginReply.fault == SimCloud::Fault::Close ? 2 : 1);
        const SimCloud::Request &first = logins.first();
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.queryValue(QStringLiteral("clientName")), ServerApiConfig::instance()->clientName());
        QCOMPARE(first.queryValue(QStringLiteral("responseType")), QStringLiteral("code"));
        // The header is expected with a leading space before "Bearer", as the cloud records
        // values.
        QCOMPARE(first.header("Authorization"), " Bearer " + ServerApiConfig::instance()->loginApiToken().toLatin1());
        QCOMPARE(first.header("Content-Type"), QByteArray("application/json"));
        // The bytes match QJsonDocument's indented form: keys in sorted order, four-space indent
        // and a final newline.
        QCOMPARE(first.body, QByteArray("{\n    \"password\": \"pw\",\n    \"username\": \"pilot@x.example\"\n}\n"));

        const QList<SimCloud::Request> tokens = m_cloud.requestsTo("/token");
        // An empty code column means the sign-in must stop before the token call.
        if (code.isEmpty()) {
            QCOMPARE(tokens.size(), 0);
        } else {
            QCOMPARE(tokens.size(), tokenAnswer.fault == SimCloud::Fault::Close ? 2 : 1);
            QCOMPARE(tokens.first().method, QByteArray("GET"));
            QCOMPARE(tokens.first().queryValue(QStringLiteral("code")), code);
            // The token call authenticates with the client credential in Basic form, not with a
            // bearer.
            QCOMPARE(tokens.first().header("Authorization"),
                     ServerApiConfig::basicAuthorization(ServerApiConfig::instance()->clientCredential()));
        }
        const QList<SimCloud::Request> users = m_cloud.requestsTo("/marovine/OEM/getUserData");
        // User data is asked for exactly once whenever a token was issued, whatever its answer.
        const bool tokenGiven = events.contains(QStringLiteral("dataReady:success"));
        QCOMPARE(users.size(), tokenGiven ? 1 : 0);
        // Only 401 is a refusal. A 500 on user data leaves signInRefused false.
        const bool userDataRefused = userReply.status == 401;
        QCOMPARE(login()->signInRefused(), tokenGiven && userDataRefused);
        // The refused token was sent once, on the user-data call. Afterwards the config's header
        // is back to an empty bearer and the login holds no token.
        if (tokenGiven && userDataRefused) {
            // The token the cloud refused is not carried any further.
            QCOMPARE(users.first().header("Authorization"), QByteArray(" Bearer T"));
            QCOMPARE(ServerApiConfig::instance()->authorizationHeader(), QByteArray(" Bearer "));
            QVERIFY(login()->getAccessToken().isEmpty());
        } else if (tokenGiven) {
            QCOMPARE(users.first().header("Authorization"), QByteArray(" Bearer T"));
            QCOMPARE(ServerApiConfig::instance()->authorizationHeader(), QByteArray(" Bearer T"));
            QCOMPARE(ServerApiConfig::instance()->sasToken(), QStringLiteral("S1"));
            QCOMPARE(ServerApiConfig::instance()->container(), QStringLiteral("C1"));
            QCOMPARE(login()->currentAccount(), QStringLiteral("pilot@x.example"));
        } else {
            // A failed sign-in writes no login record file.
            QVERIFY(!QFile::exists(QString::fromLatin1(SkyholdLogin::kLoginRecordFile)));
        }
        // Signed in exactly when the last signal is loginSuccessSignal. That is false for the
        // user-data refusal and failure rows even though dataReady reported success.
        QCOMPARE(login()->signedIn(), events.last() == QLatin1String("loginSuccessSignal"));
    }

    // After a sign-in, a cloud request carrying its token is answered: a
    // refusal (401) ends the sign-in and says so; any other answer, or a
    // refusal of a request that carried another key, leaves it standing.
    void refusalEndsTheSignIn_data()
    {
        // Only a 401 to a request that carried the sign-in's own token ends the sign-in. 403, 500,
        // 200, and a 401 to a request with another key all leave it standing.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("operatorToken");
        QTest::addColumn<bool>("refused");
        QTest::newRow("401 to the sign-in's token") << 401 << true << true;
        QTest::newRow("403 to the sign-in's token") << 403 << true << false;
        QTest::newRow("500 to the sign-in's token") << 500 << true << false;
        QTest::newRow("200 to the sign-in's token") << 200 << true << false;
        QTest::newRow("401 to another key") << 401 << false << false;
    }

    // Signs in, then sends one cloud request to the drones list with either the sign-in's header
    // or another key, and checks what the answer does to the sign-in state.
    void refusalEndsTheSignIn()
    {
        QFETCH(int, status);
        QFETCH(bool, operatorToken);
        QFETCH(bool, refused);
        m_cloud.setReply("POST", "/login", redirect("code=XYZ"));
        m_cloud.setReply("GET", "/token", tokenReply("T"));
        m_cloud.setReply("GET", "/marovine/OEM/getUserData", Reply::json(200, "{}"));
        m_cloud.setReply("GET", "/Marovine/OEM/drones", Reply::json(status, "{\"drones\":[]}"));
        LoginRecorder recorder(login());
        QSignalSpy refusals(login(), &SkyholdLogin::signInRefusedChanged);
        login()->getMarovineUserLogin(QStringLiteral("pilot@x.example"), QStringLiteral("pw"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("loginSuccessSignal")), kWait);
        // Sets the flag the login page would set, so isUserLogin can be checked falling back
        // below.
        login()->setUserLoginFlag(true); // as the login page does on success
        QVERIFY(!login()->signInRefused());

        ServerApiConfig *config = ServerApiConfig::instance();
        // operatorToken picks the config's current header, which after sign-in carries T, or one
        // that does not.
        const QByteArray authorization = operatorToken ? config->authorizationHeader() : QByteArray(" Bearer other-key");
        int answered = -1;
        // The callback checks signInRefused before reading the status. That proves the sign-in
        // reacts to the reply before the caller's handler runs.
        sendCloudRequest("GET", config->oemDronesUrl(), authorization, QByteArray(), this,
                         [&](QNetworkReply *reply) {
                             // The sign-in knows before the caller reads the reply.
                             QCOMPARE(login()->signInRefused(), refused);
                             // The callback stores the status, and the wait below ends when it
                             // arrives.
                             answered = cloudReplyStatus(reply);
                             QCOMPARE(cloudSignInRefused(reply), status == 401);
                         });
        QTRY_COMPARE_WITH_TIMEOUT(answered, status, kWait);
        QCOMPARE(login()->signInRefused(), refused);
        // The change signal fires once on refusal and never otherwise.
        QCOMPARE(refusals.size(), refused ? 1 : 0);
        QCOMPARE(login()->signedIn(), !refused);
        QCOMPARE(login()->isUserLogin(), !refused);
        QCOMPARE(login()->getAccessToken().isEmpty(), refused);
        // On refusal the config's header no longer carries T, and the token is dropped.
        QCOMPARE(config->authorizationHeader() == QByteArray(" Bearer T"), !refused);

        // Signing out forgets the refusal; a new sign-in holds again.
        login()->removeMarovineLoginFile();
        QVERIFY(!login()->signInRefused());
        login()->setUserLoginFlag(false);
    }

    void otpRequest_data()
    {
        // sendOtp picks userOTPSend, which sends both flags as given, over sendUserOTP, which
        // sends both as false. The signal list depends on whether the answer has
        // lastFourDigitPhone, is an array, or fails.
        QTest::addColumn<bool>("sendOtp");
        QTest::addColumn<bool>("onMobile");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("phone hint") << false << false << Reply::json(200, "{\"lastFourDigitPhone\":\"4321\"}")
                                    << QStringList {"otpDataReady:4321", "lastDigitKey", "userOTPSuccess"};
        QTest::newRow("sent by SMS") << true << true << Reply::json(200, "{\"lastFourDigitPhone\":\"4321\"}")
                                     << QStringList {"otpDataReady:4321", "lastDigitKey", "userOTPSuccess"};
        QTest::newRow("no phone") << true << false << Reply::json(200, "{\"message\":\"sent\"}")
                                  << QStringList {"otpDataReady:failed", "notLastdigitkey", "userOTPSuccess"};
        QTest::newRow("array") << false << false << Reply::json(200, "[1]")
                               << QStringList {"otpDataReady:failed", "userOTPSuccess"};
        // 400 means the account is unknown. 500 emits only the failed data signal. A closed
        // connection ends in incorrectOemLogin.
        QTest::newRow("unknown account") << false << false << Reply::json(400, "{}") << QStringList {"invalidUserLogin"};
        QTest::newRow("server error") << false << false << Reply::json(500, "{}") << QStringList {"otpDataReady:failed"};
        QTest::newRow("no answer") << false << false << Reply::failing(SimCloud::Fault::Close)
                                   << QStringList {"incorrectOemLogin"};
    }

    void otpRequest()
    {
        QFETCH(bool, sendOtp);
        QFETCH(bool, onMobile);
        QFETCH(Reply, reply);
        QFETCH(QStringList, events);
        m_cloud.setReply("POST", "/userOTP", reply);
        LoginRecorder recorder(login());
        if (sendOtp)
            login()->userOTPSend(QStringLiteral("u@x.example"), QStringLiteral("pw"), onMobile);
        else
            login()->sendUserOTP(QStringLiteral("u@x.example"), QStringLiteral("pw"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events, events, kWait);
        const SimCloud::Request request = m_cloud.requestsTo("/userOTP").first();
        // Keys in sorted order, so the two OTP flags come between password and username.
        const QByteArray expected = QByteArray("{\n    \"password\": \"pw\",\n    \"sendOTP\": ")
            + (sendOtp ? "true" : "false") + ",\n    \"sendOTPOnMobile\": " + (onMobile ? "true" : "false")
            + ",\n    \"username\": \"u@x.example\"\n}\n";
        QCOMPARE(request.body, expected);
        // Before the sign-in there is no token: no Authorization, never a
        // bearer without its token.
        QCOMPARE(request.header("Authorization"), QByteArray());
        if (events.first() == QLatin1String("otpDataReady:4321"))
            QCOMPARE(login()->lastFourDigitPhone(), QStringLiteral("4321"));
    }

    // Maps each verify answer to one signal: 200 success, 400 wrong code, 401 expired, and both a
    // 500 and a closed connection to failedLogin.
    void otpVerify_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("event");
        QTest::newRow("right") << Reply::json(200, "{}") << "otpVerifySucc";
        QTest::newRow("wrong") << Reply::json(400, "{}") << "invalidUserOTP";
        QTest::newRow("expired") << Reply::json(401, "{}") << "otpExpired";
        QTest::newRow("server error") << Reply::json(500, "{}") << "failedLogin";
        QTest::newRow("no answer") << Reply::failing(SimCloud::Fault::Close) << "failedLogin";
    }

    void otpVerify()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, event);
        m_cloud.setReply("POST", "/verifyOTP", reply);
        LoginRecorder recorder(login());
        login()->verifyUserLoginOTP(QStringLiteral("123456"), QStringLiteral("u@x.example"), QStringLiteral("pw"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList {event}, kWait);
        QCOMPARE(m_cloud.requestsTo("/verifyOTP").first().body,
                 QByteArray("{\n    \"otp\": \"123456\",\n    \"password\": \"pw\",\n    \"username\": \"u@x.example\"\n}\n"));
    }

    // remainTime must be a string. A number, even a plausible one, gives the failed signal.
    void otpTimer_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("text") << Reply::json(200, "{ \"remainTime\" : \"04:59\" }") << QStringList {"otpDataReady:04:59"};
        QTest::newRow("number") << Reply::json(200, "{\"remainTime\":299}") << QStringList {"otpDataReady:failed"};
        QTest::newRow("unknown account") << Reply::json(400, "{}") << QStringList {"invalidUserLoginOTP"};
    }

    void otpTimer()
    {
        QFETCH(Reply, reply);
        QFETCH(QStringList, events);
        m_cloud.setReply("GET", "/timerOTP", reply);
        LoginRecorder recorder(login());
        // The address contains "+", and the recorded query must still hold "+", so the username
        // reaches the server unaltered. The request is a GET with an empty body.
        login()->getOTPTimeRemaining(QStringLiteral("u+1@x.example"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events, events, kWait);
        const SimCloud::Request request = m_cloud.requestsTo("/timerOTP").first();
        QCOMPARE(request.queryValue(QStringLiteral("username")), QStringLiteral("u+1@x.example"));
        QCOMPARE(request.body, QByteArray());
        if (events.first() == QLatin1String("otpDataReady:04:59"))
            QCOMPARE(login()->getRemainTimeString(), QStringLiteral("04:59"));
    }

    // Two replies are queued, so the first call gets the 500 and the second the 200.
    void otpTimerOtherErrorIsQuiet()
    {
        // A 500 emits nothing; a later good reply shows the first one was handled.
        m_cloud.queueReply("GET", "/timerOTP", Reply::json(500, "{}"));
        m_cloud.queueReply("GET", "/timerOTP", Reply::json(200, "{\"remainTime\":\"01:00\"}"));
        LoginRecorder recorder(login());
        login()->getOTPTimeRemaining(QStringLiteral("u"));
        // Waiting until the first request is recorded keeps the two calls in queue order. The
        // exact final list then shows the 500 emitted nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requestsTo("/timerOTP").size(), 1, kWait);
        login()->getOTPTimeRemaining(QStringLiteral("u"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList {"otpDataReady:01:00"}, kWait);
    }

    void recordsAndSecrets()
    {
        // Each secret is a distinct string, so finding it in any file or log line can only mean it
        // was written there.
        m_cloud.setReply("POST", "/login", redirect("code=CODE-7f3a"));
        m_cloud.setReply("GET", "/token", tokenReply("TOKEN-91c2e7"));
        m_cloud.setReply("GET", "/marovine/OEM/getUserData", Reply::json(200, "{}"));
        const QByteArray password = "Pa55-word-6d1b";
        CloudTest::LogCatcher log;
        LoginRecorder recorder(login());
        login()->setLoginCredentials(QStringLiteral("pilot@x.example"), QString::fromLatin1(password));
        // With no secret service reachable, the password is not stored. The log line checked below
        // says so.
        login()->storeSystemPassword(QString::fromLatin1(password));
        login()->getMarovineUserLogin(QStringLiteral("pilot@x.example"), QString::fromLatin1(password));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("loginSuccessSignal")), kWait);

        // Three records, the token's without its value.
        QFile file(QString::fromLatin1(SkyholdLogin::kLoginRecordFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray records = QJsonDocument::fromJson(file.readAll()).array();
        // Exactly three records, in this order.
        QCOMPARE(records.size(), 3);
        const QStringList types {"MarovineEmail", "LoginToken", "MarovineStatusOk"};
        const QStringList values {"acct@x.example", "", "Ok"};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject r = records.at(i).toObject().value(QStringLiteral("LoginData")).toObject();
            // QJsonObject::keys() returns keys sorted, so this checks that each record has exactly
            // these three fields and no other.
            QCOMPARE(r.keys(), QStringList({"Date and Time", "TextLog", "Type"}));
            QCOMPARE(r.value(QStringLiteral("Type")).toString(), types.at(i));
            QCOMPARE(r.value(QStringLiteral("TextLog")).toString(), values.at(i));
        }

        // Neither the password nor the token nor the code anywhere on disk or in the log.
        QSettings().sync();
        // The settings folder is searched as well as the working directory, after the sync above
        // has flushed settings to disk.
        const QString settingsFolder = QFileInfo(QSettings().fileName()).absolutePath();
        for (const QByteArray &secret : {password, QByteArray("TOKEN-91c2e7"), QByteArray("CODE-7f3a")}) {
            QCOMPARE(CloudTest::fileHolding(m_dir.path(), secret), QString());
            QCOMPARE(CloudTest::fileHolding(settingsFolder, secret), QString());
            QVERIFY2(!log.text().contains(QString::fromLatin1(secret)), secret.constData());
        }
        QVERIFY(log.text().contains(QStringLiteral("not kept")));

        // The user name comes back, the password does not (no secret service).
        QCOMPARE(QSettings().value(QStringLiteral("Credentials/username")).toString(), QStringLiteral("pilot@x.example"));
        // The user name is stored in settings and the password never is, under any key this test
        // reads.
        QVERIFY(!QSettings().contains(QStringLiteral("Credentials/password")));
        login()->loadLoginCredentials();
        QCOMPARE(login()->getUserName(), QStringLiteral("pilot@x.example"));
        QCOMPARE(login()->getPassword(), QString());
        QCOMPARE(login()->readSystemPassword(), QString());

        // Nothing restores the sign-in from the file.
        login()->checkUserData();
        // After checkUserData the test expects no sign-in, while the account comes from the record
        // file and the token is still the one just issued.
        QVERIFY(!login()->signedIn());
        QCOMPARE(login()->currentAccount(), QStringLiteral("acct@x.example"));
        QCOMPARE(login()->getAccessToken(), QStringLiteral("TOKEN-91c2e7"));
        QVERIFY(login()->checkPreviousLoginCredentials(QStringLiteral("Ok")));
        // readSkyholdLoginProcessLogs must not replace the token the config holds, so the "before"
        // token survives it.
        ServerApiConfig::instance()->setToken(QStringLiteral("before"));
        login()->readSkyholdLoginProcessLogs();
        QCOMPARE(ServerApiConfig::instance()->authorizationHeader(), QByteArray(" Bearer before"));

        // Logout.
        recorder.events.clear();
        // The first sign-out emits subscriptionChanged once, deletes the file and clears the
        // token. A second sign-out emits nothing.
        login()->removeMarovineLoginFile();
        QCOMPARE(recorder.events, QStringList {"subscriptionChanged"});
        QVERIFY(!QFile::exists(QString::fromLatin1(SkyholdLogin::kLoginRecordFile)));
        QCOMPARE(login()->getAccessToken(), QString());
        QCOMPARE(ServerApiConfig::instance()->authorizationHeader(), QByteArray(" Bearer "));
        QVERIFY(!login()->checkPreviousLoginCredentials(QStringLiteral("Ok")));
        recorder.events.clear();
        login()->removeMarovineLoginFile();
        QCOMPARE(recorder.events, QStringList());
    }

    // The records a sign-in starts afresh: a file the station did not write
    // as it writes them, whatever its shape, is kept byte for byte before it
    // goes; the station's own records go without a copy.
    void recordsOfAnotherShapeKeptAtSignIn_data()
    {
        // A file that does not read as the station's records, whether damaged JSON, an object, or
        // a list of other entries, is copied before the sign-in replaces it. A file in the
        // station's own form is replaced without a copy.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("kept");
        QTest::newRow("damaged") << QByteArray("[{\"LoginData\": {\"Type\": \"Marov") << true;
        QTest::newRow("an object") << QByteArray("{\"LoginData\": {}}") << true;
        QTest::newRow("a list of another shape") << QByteArray("[{\"user\": \"pilot\"}, 3]") << true;
        QTest::newRow("the station's own records")
            << QByteArray("[{\"LoginData\": {\"Type\": \"MarovineEmail\", \"TextLog\": \"a@x.example\"}}]")
            << false;
    }
    void recordsOfAnotherShapeKeptAtSignIn()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        const QString records = QString::fromLatin1(SkyholdLogin::kLoginRecordFile);
        // Copies left by earlier rows would inflate the count checked below, so they are removed
        // first.
        for (const QString &name : QDir().entryList({records + QStringLiteral(".unreadable*")}))
            QVERIFY(QFile::remove(name));
        {
            QFile file(records);
            // The inner block closes the file, so its bytes are on disk before the sign-in reads
            // it.
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
        }
        m_cloud.setReply("POST", "/login", redirect("code=XYZ"));
        m_cloud.setReply("GET", "/token", tokenReply("T"));
        m_cloud.setReply("GET", "/marovine/OEM/getUserData", Reply::json(200, "{}"));
        CloudTest::LogCatcher log;
        LoginRecorder recorder(login());
        login()->getMarovineUserLogin(QStringLiteral("pilot@x.example"), QStringLiteral("pw"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("loginSuccessSignal")), kWait);

        const QStringList copies = QDir().entryList({records + QStringLiteral(".unreadable*")});
        // One copy for a file of another shape, none for the station's own. The copy's bytes must
        // equal what was written.
        QCOMPARE(copies.size(), kept ? 1 : 0);
        if (kept) {
            QFile copy(copies.first());
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), content);
            QVERIFY(log.text().contains(QStringLiteral("login record file %1 does not read; kept as").arg(records)));
        }
        // The new sign-in's records replace it.
        QFile file(records);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Whatever was there before, the file now holds this sign-in's three records.
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).array().size(), 3);
    }

    void emptyTypeRecordWaits()
    {
        // A record with an empty type does not create the file by itself. It is written once a
        // typed record follows, which is how "quiet" becomes findable.
        QFile::remove(QString::fromLatin1(SkyholdLogin::kLoginRecordFile));
        login()->addSkyholdLoginProcessLogs(QString(), QStringLiteral("quiet"));
        QVERIFY(!QFile::exists(QString::fromLatin1(SkyholdLogin::kLoginRecordFile)));
        login()->addSkyholdLoginProcessLogs(QStringLiteral("Note"), QStringLiteral("loud"));
        QVERIFY(login()->checkPreviousLoginCredentials(QStringLiteral("quiet")));
    }

    void tls_data()
    {
        QTest::addColumn<int>("certificate");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("trusted") << int(SimCloud::Certificate::Trusted)
                                 << QStringList {"dataReady:success", "loginSuccessSignal"};
        QTest::newRow("untrusted") << int(SimCloud::Certificate::Untrusted)
                                   << QStringList {"loginUnreachable", "dataReady:failed"};
    }

    // Runs one sign-in against a separate TLS server. A trusted certificate signs in; an untrusted
    // one is unreachable and never gets as far as the token call.
    void tls()
    {
        QFETCH(int, certificate);
        QFETCH(QStringList, events);
        // Without a TLS backend in this Qt the test is skipped rather than failed.
        if (!QSslSocket::supportsSsl())
            QSKIP("This Qt has no TLS backend");
        QVERIFY(SimCloud::trustTestCertificate());
        // A local server for this test alone. pointAt switches the config to it and to https, and
        // the next init points back at m_cloud.
        SimCloud secure;
        QVERIFY(secure.startTls(SimCloud::Certificate(certificate)));
        secure.setReply("POST", "/login", redirect("code=XYZ"));
        secure.setReply("GET", "/token", tokenReply("T"));
        secure.setReply("GET", "/marovine/OEM/getUserData", Reply::json(200, "{}"));
        CloudTest::pointAt(secure);
        QCOMPARE(ServerApiConfig::instance()->loginUrl().scheme(), QStringLiteral("https"));
        LoginRecorder recorder(login());
        login()->getMarovineUserLogin(QStringLiteral("pilot@x.example"), QStringLiteral("pw"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events, events, kWait);
        QCOMPARE(secure.requestsTo("/token").size(), events.contains(QStringLiteral("dataReady:success")) ? 1 : 0);
    }

    // The whole text must be one address: a dot in the domain, a top level of at least two
    // letters, no blanks and nothing after it. Plus and percent are allowed in the local part.
    void emailCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "pilot@skyhold.example" << true;
        QTest::newRow("upper case") << "PILOT.ONE@SKYHOLD.EXAMPLE" << true;
        QTest::newRow("plus and percent") << "a+b%c@d-e.co" << true;
        QTest::newRow("no dot in domain") << "pilot@localhost" << false;
        QTest::newRow("one-letter top level") << "pilot@x.c" << false;
        QTest::newRow("no at") << "pilot.skyhold.example" << false;
        QTest::newRow("blank inside") << "pi lot@x.example" << false;
        QTest::newRow("trailing text") << "pilot@x.example hello" << false;
        QTest::newRow("empty") << "" << false;
    }

    void emailCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // The stored address is reset first, so the check below shows isValid stores the text only
        // when it is valid.
        SettingsHandler::getInstance()->setDGCAPilotEmialId(QStringLiteral("before"));
        QCOMPARE(login()->isValid(text), valid);
        QCOMPARE(SettingsHandler::getInstance()->getDGCAPilotEmialId(), valid ? text : QStringLiteral("before"));
    }

    void timeCheck_data()
    {
        // Expects HH:MM:SS with two digits each, hour 00 to 23, minute and second 00 to 59, and
        // nothing before or after.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("last second") << "23:59:59" << true;
        QTest::newRow("midnight") << "00:00:00" << true;
        QTest::newRow("morning") << "07:05:09" << true;
        QTest::newRow("hour 24") << "24:00:00" << false;
        QTest::newRow("one-digit hour") << "7:05:00" << false;
        QTest::newRow("no seconds") << "07:05" << false;
        QTest::newRow("minute 60") << "10:60:00" << false;
        QTest::newRow("trailing") << "10:00:00 " << false;
        QTest::newRow("empty") << "" << false;
    }

    void timeCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(login()->isTimeValid(text), valid);
    }

    void buildCheck_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QStringList>("events");
        // serverBuildNO fires on every check. softwareUpdateReady follows only when the announced
        // version is newer.
        const QStringList quiet {"serverBuildNO"};
        const QStringList offer {"serverBuildNO", "softwareUpdateReady"};
        QTest::newRow("equal") << "1.0.20260730.01" << quiet;
        // Parts compare as numbers: the current build ends in "01", so a last part of 2 is newer.
        // A version that matches on every part and has one more is newer too.
        QTest::newRow("newer last part") << "1.0.20260730.2" << offer;
        QTest::newRow("newer date") << "1.0.20261001.01" << offer;
        QTest::newRow("newer major") << "2.0" << offer;
        QTest::newRow("longer") << "1.0.20260730.01.1" << offer;
        QTest::newRow("older") << "1.0.20250101.99" << quiet;
        QTest::newRow("empty") << "" << quiet;
        // An empty or non-numeric announcement offers nothing.
        QTest::newRow("not a version") << "latest" << quiet;
    }

    void buildCheck()
    {
        QFETCH(QString, announced);
        QFETCH(QStringList, events);
        // The hook decides what version checkSoftWareUpdates sees. It is replaced with the row's
        // value and put back before the final comparison.
        auto &hook = CloudHooks::instance().announcedVersion;
        const auto saved = hook;
        hook = [announced] { return announced; };
        LoginRecorder recorder(login());
        // The running build is fixed, so every row compares against the same version.
        QCOMPARE(login()->getCurrentBuildNumber(), QStringLiteral("1.0.20260730.01"));
        login()->checkSoftWareUpdates();
        QCOMPARE(login()->getUpdatedBuildVersion(), announced);
        QCOMPARE(login()->isUpdateAvailable(), events.contains(QStringLiteral("softwareUpdateReady")));
        hook = saved;
        QCOMPARE(recorder.events, events);
    }
};

// The tests need only a QCoreApplication and its event loop, with no GUI.
QTEST_GUILESS_MAIN(TestSkyholdLogin)
#include "tst_skyholdlogin.moc"
