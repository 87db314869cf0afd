#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

class QNetworkReply;
class ServerApiConfig;

// Signs the operator in to the maker's cloud: the login POST answered with a
// code (a 302 or {"authCode"}), the code traded for an access token, then the
// user-data check; with two-factor sign-in the one-time-password request,
// verification and countdown come first. Every outcome reaches the pages as a
// signal.
//
// Secrets: the access token lives in memory only (this object and the
// endpoint configuration). The login-record file keeps its three records but
// the token record without its value, and nothing restores a credential or
// the signed-in state from it. The password is kept only in the desktop's
// secret service (SkyholdLoginSecrets); no file or settings store holds it.
// No log line carries a password, token, code or Authorization value.
class SkyholdLogin : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool passwordState READ passwordState WRITE setPasswordState NOTIFY passwordStateChange)
    // The cloud refused the operator's sign-in (HTTP 401 to a request that
    // carried its token): it was never valid or has expired. The sign-in is
    // over; a new one clears this.
    Q_PROPERTY(bool signInRefused READ signInRefused NOTIFY signInRefusedChanged)
public:
    static constexpr const char *kLoginRecordFile = "SkyholdLoginData.json";
    static constexpr const char *kCredentialsUserKey = "Credentials/username";

    static SkyholdLogin *instance();
    ~SkyholdLogin() override;

    // Sign-in and one-time passwords.
    Q_INVOKABLE void getMarovineUserLogin(const QString &userName, const QString &password);
    Q_INVOKABLE void sendUserOTP(const QString &userName, const QString &password);
    Q_INVOKABLE void userOTPSend(const QString &userName, const QString &password, bool onMobile);
    Q_INVOKABLE void verifyUserLoginOTP(const QString &code, const QString &userName, const QString &password);
    Q_INVOKABLE void getOTPTimeRemaining(const QString &userName);
    void requestLoginToken(const QString &code);
    // A code from the service goes into the token URL only in this shape:
    // letters, digits, "_" and "-", at most kMaxCodeLength.
    static constexpr int kMaxCodeLength = 512;
    static bool isAcceptableCode(const QString &code);

    // Checks of what the operator types.
    Q_INVOKABLE bool isValid(const QString &email);
    Q_INVOKABLE bool isTimeValid(const QString &time) const;

    Q_INVOKABLE QString getUserName() const { return m_loginUserName; }
    Q_INVOKABLE QString getPassword() const { return m_loginPassword; }
    bool passwordState() const { return m_passwordState; }
    Q_INVOKABLE void setPasswordState(bool state);
    Q_INVOKABLE QString getAccessToken() const { return m_accessToken; }
    Q_INVOKABLE bool isUserLogin() const { return m_userLoginFlag; }
    Q_INVOKABLE void setUserLoginFlag(bool flag) { m_userLoginFlag = flag; }
    Q_INVOKABLE bool isLogOut() const { return m_logOutFlag; }
    Q_INVOKABLE void setLogOut(bool flag) { m_logOutFlag = flag; }
    Q_INVOKABLE QString lastFourDigitPhone() const { return m_lastFourDigitPhone; }
    Q_INVOKABLE void setRemainTimeString(const QString &text) { m_remainTime = text; }
    Q_INVOKABLE QString getRemainTimeString() const { return m_remainTime; }
    Q_INVOKABLE void setUserNme(const QString &text) { m_userNameText = text; }
    Q_INVOKABLE QString getUserNme() const { return m_userNameText; }
    Q_INVOKABLE void setNonOemUserName(const QString &text) { m_nonOemUserName = text; }
    Q_INVOKABLE QString getNonOemUserName() const { return m_nonOemUserName; }
    Q_INVOKABLE void setOemUserName(const QString &text) { m_oemUserName = text; }
    Q_INVOKABLE QString getOemUserName() const { return m_oemUserName; }
    // The account the last sign-in or restore named.
    Q_INVOKABLE QString currentAccount() const { return m_currentAccount; }
    bool signedIn() const { return m_signedIn; }
    bool signInRefused() const { return m_signInRefused; }
    // Every cloud reply passes here (CloudRequest): a 401 to a request that
    // carried the signed-in operator's token ends the sign-in, so no page
    // shows "signed in" or reads the refusal as an empty answer. A 401 to
    // anything else (the login itself, a built-in key) is that request's own.
    void noteCloudReply(const QByteArray &authorization, int status);
    int lastLoginStatus() const { return m_lastLoginStatus; }
    // Why the last sign-in step's answer could not be used, in words
    // (cloudAnswerProblem): said with loginUnreachable and
    // loginAnswerUnusable; empty when the cloud answered in its own words.
    Q_INVOKABLE QString lastLoginProblem() const { return m_lastLoginProblem; }

    // Login records, credentials and logout.
    Q_INVOKABLE void addSkyholdLoginProcessLogs(const QString &type, const QString &text);
    Q_INVOKABLE QString readSkyholdLoginProcessLogs();
    Q_INVOKABLE bool checkPreviousLoginCredentials(const QString &text);
    Q_INVOKABLE bool getPreviousLoginFlag() const { return m_previousLoginFlag; }
    Q_INVOKABLE void checkUserData();
    Q_INVOKABLE void removeMarovineLoginFile();
    Q_INVOKABLE void storeSystemPassword(const QString &password);
    Q_INVOKABLE QString readSystemPassword();
    Q_INVOKABLE void setLoginCredentials(const QString &userName, const QString &password);
    Q_INVOKABLE void loadLoginCredentials();

    // Build check.
    Q_INVOKABLE void checkSoftWareUpdates();
    Q_INVOKABLE QString getCurrentBuildNumber() const;
    Q_INVOKABLE QString getUpdatedBuildVersion() const;
    // Whether the cloud announced a build newer than this one.
    Q_INVOKABLE bool isUpdateAvailable() const
    {
        return isNewerBuild(getUpdatedBuildVersion(), getCurrentBuildNumber());
    }
    // Whether `announced` names a newer build than `current`: both are
    // dot-separated whole numbers compared part by part (a missing part is 0);
    // an empty or malformed announcement is never newer.
    static bool isNewerBuild(const QString &announced, const QString &current);

public slots:
    void handleAPIResponse(QNetworkReply *reply);
    void handleUserDataAPIResponse(QNetworkReply *reply);
    void handleSendUserOTPResponse(QNetworkReply *reply);
    void handleOTPTimeResponse(QNetworkReply *reply);
    void handleVerifyUserOTPResponse(QNetworkReply *reply);
    void handleGetUserResponse(const QString &status);

signals:
    void dataReady(const QString &status);
    void passwordStateChange(bool state);
    void subscriptionChanged();
    void loginSuccessSignal();
    void incorrectLoginMessageBox();
    void otpDataReady(const QString &data);
    void otpVerifySucc();
    void otpExpired();
    void invalidUserOTP();
    void failedLogin();
    void userOTPSuccess();
    void lastDigitKey();
    void notLastdigitkey();
    void invalidUserLogin();
    void incorrectOemLogin();
    void invalidUserLoginOTP();
    void softwareUpdateReady();
    void serverBuildNO();
    // The sign-in failed because the service did not answer (no network,
    // refused, timed out): told apart from wrong credentials.
    void loginUnreachable();
    // The sign-in failed because the answer could not be used (refused as
    // packed or too large, a page that is not the cloud's, the cloud
    // failing): never taken for wrong credentials.
    void loginAnswerUnusable(const QString &words);
    void signInRefusedChanged();
    // The password was taken but the service refused the signed-in
    // operator's user data (HTTP 401): not a wrong password.
    void userDataRefused();
    // The user data after good credentials failed on the service's side
    // (its HTTP status): no wrong password.
    void userDataFailed(int status);

private:
    explicit SkyholdLogin(QObject *parent = nullptr);
    static SkyholdLogin *s_instance;

    QByteArray bearer(const QString &token) const;
    // Forgets the token and what came with it, in memory and in the
    // endpoint configuration.
    void forgetToken();
    void postOtpRequest(const QString &userName, const QString &password, bool sendOtp, bool onMobile);
    bool writeRecords() const;
    QJsonArray readRecordFile(bool warn) const;

    ServerApiConfig *m_config;
    QString m_loginUserName;
    QString m_loginPassword;
    QString m_userNameText;
    bool m_passwordState = false;
    QString m_accountName;
    QString m_accessToken;
    QString m_tokenExpiry;
    QString m_sasToken;
    QString m_container;
    QString m_currentAccount;
    QString m_lastLoginUserName;
    bool m_signedIn = false;
    bool m_signInRefused = false;
    bool m_userLoginFlag = false;
    bool m_logOutFlag = false;
    QString m_nonOemUserName;
    QString m_oemUserName;
    int m_lastLoginStatus = 0;
    // The last login or token reply came without any answer from the service.
    bool m_lastLoginUnanswered = false;
    QString m_lastLoginProblem;
    QString m_lastFourDigitPhone;
    QString m_remainTime;
    bool m_previousLoginFlag = false;
    QJsonObject m_recordObject;
    QJsonArray m_recordArray;
};
