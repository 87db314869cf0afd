#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QDateTime;
class QNetworkReply;
class ServerApiConfig;
class TESK_COMMANDER;

// What the pages reach of drone identity, operator data and permission
// artefacts: text properties, the drone registration status, the two
// process starters that ask the vehicle for its drone id, the artefact time
// check, download bookkeeping and the upload of terrain files to the vehicle
// (through the file-transfer hooks, CloudHooks). Many operations are kept for
// the pages' interface and do nothing.
class RestApiHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString droneIdProperty READ droneIdProperty WRITE setDroneIdProperty NOTIFY droneIdPropertyChanged)
    Q_PROPERTY(QString npntNotificationProperty READ npntNotificationProperty WRITE setNpntNotificationProperty NOTIFY npntNotificationPropertyChanged)
    Q_PROPERTY(QString m_uuid_text READ uuidText WRITE setUuidText NOTIFY m_uuid_textChanged)
    Q_PROPERTY(QString droneDataStatusCode READ droneDataStatusCode WRITE setDroneDataStatusCode NOTIFY droneDataStatusCodeChanged)
    Q_PROPERTY(QString droneDataDroneID READ droneDataDroneID WRITE setDroneDataDroneID NOTIFY droneDataDroneIDChanged)
    Q_PROPERTY(QString droneDataUserName READ droneDataUserName WRITE setDroneDataUserName NOTIFY droneDataUserNameChanged)
    Q_PROPERTY(QString droneDataUUID READ droneDataUUID WRITE setDroneDataUUID NOTIFY droneDataUUIDChanged)
    Q_PROPERTY(QString getUserInfoDroneCount READ userInfoDroneCount WRITE setUserInfoDroneCount NOTIFY getUserInfoDroneCountChanged)
    Q_PROPERTY(QString dronePublicKey READ dronePublicKey WRITE setDronePublicKey NOTIFY dronePublicKeyChanged)
    Q_PROPERTY(QString receivedPGP READ receivedPGP WRITE setReceivedPGP NOTIFY receivedPGPChanged)
    Q_PROPERTY(QString vehicleNo READ vehicleNo WRITE setVehicleNo NOTIFY vehicleNoChanged)
    Q_PROPERTY(QString userFirstName READ userFirstName WRITE setUserFirstName NOTIFY userFirstNameChanged)
    Q_PROPERTY(QString userLastName READ userLastName WRITE setUserLastName NOTIFY userLastNameChanged)
    Q_PROPERTY(QString userEmailId READ userEmailId WRITE setUserEmailId NOTIFY userEmailIdChanged)
    Q_PROPERTY(QString userPhoneNo READ userPhoneNo WRITE setUserPhoneNo NOTIFY userPhoneNoChanged)
    Q_PROPERTY(QString userOrgnization READ userOrgnization WRITE setUserOrgnization NOTIFY userCompanyNameChanged)
public:
    // The artefact window opens this long before its start time.
    static constexpr int kArtefactLeadSeconds = 900;
    // The vehicle folder that terrain files go to (the one the link manager
    // makes when the vehicle lacks it).
    static constexpr const char *kVehicleTerrainFolder = "TESK/TERRAIN";
    // The root document that a successful sign-in loads.
    static constexpr const char *kRootDocument = "qrc:/MainWindowStackView.qml";

    static RestApiHelper *instance();
    ~RestApiHelper() override;

    QString droneIdProperty() const { return m_droneId; }
    void setDroneIdProperty(const QString &v) { m_droneId = v; emit droneIdPropertyChanged(v); }
    QString npntNotificationProperty() const { return m_npntNotification; }
    void setNpntNotificationProperty(const QString &v) { m_npntNotification = v; emit npntNotificationPropertyChanged(v); }
    QString uuidText() const { return m_uuidText; }
    void setUuidText(const QString &v) { m_uuidText = v; emit m_uuid_textChanged(v); }
    QString droneDataStatusCode() const { return m_droneDataStatusCode; }
    void setDroneDataStatusCode(const QString &v) { m_droneDataStatusCode = v; emit droneDataStatusCodeChanged(v); }
    QString droneDataDroneID() const { return m_droneDataDroneId; }
    void setDroneDataDroneID(const QString &v) { m_droneDataDroneId = v; emit droneDataDroneIDChanged(v); }
    QString droneDataUserName() const { return m_droneDataUserName; }
    void setDroneDataUserName(const QString &v) { m_droneDataUserName = v; emit droneDataUserNameChanged(v); }
    QString droneDataUUID() const { return m_droneDataUuid; }
    void setDroneDataUUID(const QString &v) { m_droneDataUuid = v; emit droneDataUUIDChanged(v); }
    QString userInfoDroneCount() const { return m_userInfoDroneCount; }
    void setUserInfoDroneCount(const QString &v) { m_userInfoDroneCount = v; emit getUserInfoDroneCountChanged(v); }
    QString dronePublicKey() const { return m_dronePublicKey; }
    void setDronePublicKey(const QString &v) { m_dronePublicKey = v; emit dronePublicKeyChanged(v); }
    QString receivedPGP() const { return m_receivedPgp; }
    void setReceivedPGP(const QString &v) { m_receivedPgp = v; emit receivedPGPChanged(v); }
    // "NA" while nothing (or the empty text) was written.
    QString vehicleNo() const { return m_vehicleNo.isEmpty() ? QStringLiteral("NA") : m_vehicleNo; }
    void setVehicleNo(const QString &v) { m_vehicleNo = v; emit vehicleNoChanged(v); }
    QString userFirstName() const { return m_userFirstName; }
    void setUserFirstName(const QString &v) { m_userFirstName = v; emit userFirstNameChanged(v); }
    QString userLastName() const { return m_userLastName; }
    void setUserLastName(const QString &v) { m_userLastName = v; emit userLastNameChanged(v); }
    QString userEmailId() const { return m_userEmailId; }
    void setUserEmailId(const QString &v) { m_userEmailId = v; emit userEmailIdChanged(v); }
    QString userPhoneNo() const { return m_userPhoneNo; }
    void setUserPhoneNo(const QString &v) { m_userPhoneNo = v; emit userPhoneNoChanged(v); }
    QString userOrgnization() const { return m_userOrganisation; }
    void setUserOrgnization(const QString &v) { m_userOrganisation = v; emit userCompanyNameChanged(v); }

    int otpVerifiedFlag() const { return m_otpVerified; }

    // The permission artefact as read (its readers are not built: nothing
    // sets these but a test).
    void setPermissionArtefact(const QString &id, const QString &startTime, const QString &date);
    // The check against a given local date and time.
    bool checkPermissionArtifactsIsValidAt(const QDateTime &now);

    // Terrain files to upload from a local folder, one per uploadFiles call.
    void setTerrainUpload(const QString &folder, const QStringList &names);
    QString currentUploadName() const { return m_currentUploadName; }

public slots:
    void startInitProcess();
    void startCheckDroneRegistrartion();
    void initProcessMainLoop(const QString &data = QString()) { Q_UNUSED(data) }
    void droneRegistrartion(const QString &data = QString()) { Q_UNUSED(data) }
    void getKeyAndPGPCert();
    float getPAUploadProgress();
    int getLogfiledownloadProgresss() const { return m_logFileDownloadProgress; }
    void errorHandler(const QString &text) { emit showErrorMessageBox(text); }
    void checkDroneRegistrationStatus(const QString &droneId, const QString &droneName);

    void downloadProgressSlot(qint64 received, qint64 total);
    float getDownloadProgressVal() const { return m_downloadProgress; }
    void setDownloadCancel(bool cancel) { m_downloadCancel = cancel; }
    bool getDownloadCancel() const { return m_downloadCancel; }
    int getForgotPasswordStatusFlag() const { return m_forgotPasswordStatus; }
    int getAddCustomerStatus() const { return m_addCustomerStatus; }
    int sendValidatedPAToRPAS() { return 1; }
    QString getPermissionArtifactsId() const { return m_artefactId; }
    QString getPermissionArtifactsTime() const { return m_artefactTime; }
    int getPermissionArtifactsDate() const { return static_cast<int>(m_artefactDate.toUInt()); }
    void setRequestedDateAndTimeForPA(const QString &date, const QString &startTime, const QString &endTime);
    QString getRequestedDateForPA() const { return m_requestedDate; }
    QString getRequestedStartTimeForPA() const { return m_requestedStartTime; }
    QString getRequestedEndTimeForPA() const { return m_requestedEndTime; }
    bool checkPermissionArtifactsIsValid();
    void addMessageBox(const QString &title, const QString &message, int type);

    // Kept for the pages; they do nothing.
    void getNewUUID() {}
    void assignedUUID(const QString &, const QString &, const QString &) {}
    void getDroneData(const QString &) {}
    void getUserData(const QString &) {}
    void getSignedCert(const QString &, const QString &) {}
    void getNPNTUserLogin(const QString &, const QString &) {}
    void getVanillaUserLogin(const QString &, const QString &) {}
    void verifyPA() {}
    void sendDroneLogs() {}
    void downloadReportPDF() {}
    void getCustomerLogin(const QString &, const QString &) {}
    void verifyOTP(const QString &) {}
    void checkOwnerShip(const QString &) {}
    void downloadFinished(QNetworkReply *) {}
    void setForgotPasswordData(const QString &) {}
    void setSignUpData(const QString &, const QString &, const QString &, const QString &, const QString &,
                       const QString &) {}
    void getUserProfileData() {}
    void generateTerrainData(float, float, int) {}
    void readPermissionArtifactsFromXmlFile(const QString &) {}
    void readPermissionArtifactsFromJsonFile(const QString &) {}
    void addTokenIntoLoginFile() {}

    // Uploads the next pending terrain file; emits allFilesUploaded once the
    // list is done. continueTerrainUpload runs it again after the vehicle
    // took a file, while a list is under way.
    void uploadFiles();
    void continueTerrainUpload();
    // An error of the vehicle's file transfer (`ended`: it ended the running
    // transfer). One that ends a terrain file's upload ends the list: the
    // file and the error go to the log and to showErrorMessageBox, no
    // allFilesUploaded, and the next uploadFiles starts from the first file.
    void noteTransferError(const QString &text, bool ended);

    // Reply handlers, public for the tests that drive them.
    void handleCheckDroneRegistrationStatusAPIResponse(QNetworkReply *reply);
    void handleOtpResponse(const QString &status);
    void handleLoginResponse(const QString &status);

signals:
    void droneIdPropertyChanged(const QString &value);
    void npntNotificationPropertyChanged(const QString &value);
    void m_uuid_textChanged(const QString &value);
    void droneDataStatusCodeChanged(const QString &value);
    void droneDataDroneIDChanged(const QString &value);
    void droneDataUserNameChanged(const QString &value);
    void droneDataUUIDChanged(const QString &value);
    void getUserInfoDroneCountChanged(const QString &value);
    void dronePublicKeyChanged(const QString &value);
    void receivedPGPChanged(const QString &value);
    void vehicleNoChanged(const QString &value);
    void userFirstNameChanged(const QString &value);
    void userLastNameChanged(const QString &value);
    void userEmailIdChanged(const QString &value);
    void userPhoneNoChanged(const QString &value);
    void userCompanyNameChanged(const QString &value);

    void messageChanged();
    void showIncorrectOTPMessageBox();
    void showIncorrectLoginMessageBox();
    void showDroneOwershipMessageBox();
    void showNPNTInitProcessStartMessageBox();
    // The drone registration steps after a connection (the connection page
    // handles them).
    void droneOwnershipCheckFailed();
    void droneNeedToRegister();
    void droneAlreadyRegister();
    void showErrorMessageBox(const QString &err);
    void libNPNTStatusChanged(int msg);
    void droneRegistrationStatus(const QString &statusMsg);
    void droneOwnershpCheckStatus(int statusVal);
    void paUploadStatus(const QString &statusMsg);
    void downloadProgress(qint64 received, qint64 total);
    void downloadStart();
    void downloadDone();
    void allFilesUploaded();
    void loginsStatusUpdate(bool m_status, int m_statusCode);

private:
    void stopTerrainUpload(const QString &error);
    explicit RestApiHelper(QObject *parent = nullptr);
    static RestApiHelper *s_instance;

    ServerApiConfig *m_config;
    QPointer<TESK_COMMANDER> m_commander;
    QObject *m_notifications = nullptr;

    QString m_droneId, m_npntNotification, m_uuidText, m_droneDataStatusCode, m_droneDataDroneId,
        m_droneDataUserName, m_droneDataUuid, m_userInfoDroneCount, m_dronePublicKey, m_receivedPgp,
        m_vehicleNo, m_userFirstName, m_userLastName, m_userEmailId, m_userPhoneNo, m_userOrganisation;

    int m_otpVerified = 0;
    int m_forgotPasswordStatus = 0;
    int m_addCustomerStatus = 0;
    int m_logFileDownloadProgress = 0;
    bool m_initProcessFlag = false;
    bool m_registrationCheckFlag = false;
    float m_downloadProgress = 0.0001f;
    bool m_downloadCancel = false;
    QString m_terrainFolder;
    QString m_currentUploadName;
    QStringList m_pendingUploads;
    int m_uploadIndex = 0;
    bool m_uploading = false;
    QString m_lastTransferError;
    QString m_artefactId, m_artefactTime, m_artefactDate;
    int m_currentDate = 0;
    int m_currentTime = 0;
    QString m_requestedDate, m_requestedStartTime, m_requestedEndTime;
};
