#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Owner of the settings file "generalSettings.json" in the working directory:
// one JSON array whose elements 0 to 5 sit at fixed positions and whose further
// elements are keyed (the first object holding the key). Besides the file it
// holds the unit labels and a few run-time values that pages and back-end
// classes leave for each other during a run.
//
// Other programs write the file too (a second station in the folder, the
// tools that prepare it): every change reads the file, changes its own
// element and replaces the file in one turn of the stores' lock on
// "generalSettings.json.lock" (storefile::WriteTurn), so that an element
// another program wrote meanwhile is never written away.
class SettingsHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentSpeedUnit READ getUnitSpeed WRITE setUnit NOTIFY speedUnitChanged)
    Q_PROPERTY(QString currentAltUnit READ getUnitDistance WRITE setUnit NOTIFY speedUnitChanged)
    Q_PROPERTY(double homeLatitude READ homeLatitude WRITE setHomeLatitude NOTIFY homeCoordChanged)
    Q_PROPERTY(double homeLongitude READ homeLongitude WRITE setHomeLongitude NOTIFY homeCoordChanged)
    Q_PROPERTY(double homeAltitude READ homeAltitude WRITE setHomeAltitude NOTIFY homeCoordChanged)
public:
    enum UnitSettings { DISTANCE, SPEED };
    Q_ENUM(UnitSettings)

    // Fixed positions of the settings array.
    enum FixedElement {
        GeneralSettingsElement = 0,
        ThemeValueElement = 1,
        DefaultTeamElement = 2,
        DisconnectTimeElement = 3,
        InitialSetupFlagElement = 4,
        VersionNumberElement = 5
    };

    // The telemetry timeout is stored in whole seconds; the link settings page
    // accepts 1 to 180, and anything else on disk falls back to 10 s.
    static constexpr int kMinDisconnectTimeS = 1;
    static constexpr int kMaxDisconnectTimeS = 180;
    static constexpr int kDefaultDisconnectTimeS = 10;

    // Placeholder that the file format carries under "SkyholdPassword". It only
    // keeps old readers of the file happy; nothing may ever accept it as a
    // password or compare a secret with it.
    static const char *const kDefaultPasswordHashPlaceholder;

    static SettingsHandler *getInstance();
    ~SettingsHandler() override;

    static QString settingsFileName() { return QStringLiteral("generalSettings.json"); }
    // Copy of the previous file taken before the defaults replace it.
    static QString upgradeBackupFileName() { return settingsFileName() + QStringLiteral(".bak"); }
    // Copy of a file that could not be read, taken before anything is written.
    static QString damagedBackupFileName() { return settingsFileName() + QStringLiteral(".damaged"); }

    // ---- generic file access, used by the other classes that keep values here ----

    // Keyed elements. read: the value of the first object holding the key, or an
    // undefined value when none holds it or the file cannot be read.
    // write: sets the key in the first object holding it or appends a one-key
    // object, then writes the whole array back atomically (a missing file is
    // created). A file that exists but does not parse as an array is kept aside
    // and never overwritten; false then.
    QJsonValue readKeyedValue(const QString &key) const;
    bool writeKeyedValue(const QString &key, const QJsonValue &value);
    // The same read without the instance, whose creation writes a default file
    // when none exists: for readers that may run outside the station (tools).
    static QJsonValue keyedValue(const QString &key) { return lookupKeyed(key); }

    // Integer keyed elements ("CAN_Index", "Battery_Index", ...): the stored
    // integer; 0 when the key holds anything but a whole number; fallback when
    // no element holds the key or the file cannot be read.
    static int keyedInt(const QString &key, int fallback = -1);
    static bool storeKeyedInt(const QString &key, int value);

    // The whole array as stored; ok is false when the file is missing or damaged.
    static QJsonArray readSettingsArray(bool *ok = nullptr, bool *exists = nullptr);
    // Writes the array atomically (temporary file renamed on success).
    static bool writeSettingsArray(const QJsonArray &array);

    // Fixed elements by index. read: the key's value in the element at the index;
    // undefined when the file is missing, damaged or too short (fileExists tells
    // the first case apart). write: only into an existing, readable file whose
    // array already holds the index; false otherwise (a damaged file is kept aside).
    static QJsonValue readFixedValue(int index, const QString &key, bool *fileExists = nullptr);
    static bool writeFixedValue(int index, const QString &key, const QJsonValue &value);

    // Telemetry timeout in seconds (element 3, "disconnectTime"): 1 to 180, any
    // other stored value or a missing file gives kDefaultDisconnectTimeS.
    static int telemetryTimeoutSeconds();
    static bool isValidTelemetryTimeout(int seconds);
    // Stores a valid value; refuses anything outside 1 to 180.
    static bool storeTelemetryTimeoutSeconds(int seconds);

    // ---- settings file operations ----
    // Replaces the file with the defaults after keeping the old one as
    // upgradeBackupFileName(); when that copy cannot be made the file stays.
    Q_INVOKABLE void createDefaultGeneralSettingsData();
    // A file that names no build ("versionNumber" in no element) is one an
    // operator wrote by hand, not an older build's: the fixed elements are
    // laid around it, each fixed key it holds keeping its value (the unit block
    // completed with the defaults it lacks), and every other element follows
    // unchanged. True when the file was such a file and was completed; a
    // missing, damaged or versioned file is left alone.
    bool completeHandWrittenSettings();
    // The start-up rule, for every program that writes the file (the
    // station at its start, a tool preparing a station's folder): a file
    // written by hand is completed; one of another build, another shape or
    // that cannot be read is kept aside (said) and replaced by the defaults.
    // Afterwards the file is one this build keeps, so what is written into
    // it next survives the station's next start.
    void applyStartupRule();
    // What the last replacement of the file by the defaults took from the
    // operator, in words for the window: the file, why it was replaced, the
    // kept copy, and what went back to its default (by name only: a key's
    // value may be a secret). Empty when nothing was replaced, or when the
    // replaced file held only the defaults. Taken once: the window says it
    // once, and the next reader gets nothing.
    Q_INVOKABLE QString takeReplacedNotice();
    Q_INVOKABLE void readGeneralSettingsData();
    Q_INVOKABLE QString getSoftwareVersionFlag();
    Q_INVOKABLE void setDroneID(const QString &droneID);
    Q_INVOKABLE QString getDroneID();

    // ---- units of measure ----
    Q_INVOKABLE void updateUnits();
    Q_INVOKABLE int getDistanceUnit();
    Q_INVOKABLE int getSpeedUnit();
    Q_INVOKABLE QString getUnitSpeed() const { return m_speedUnit; }
    Q_INVOKABLE QString getUnitDistance() const { return m_distanceUnit; }
    Q_INVOKABLE double convertMetersIntoFeets(const QString &unitStr, double val) const;
    Q_INVOKABLE double convertFeetsIntoMeters(double feet) const { return feet * 0.3048; }
    // Speeds between metres per second and the other display units. From m/s:
    // a whole number, halves away from zero (0 for a value with no whole
    // number in an int). Into m/s: not rounded (0 for a value that is no number).
    Q_INVOKABLE int convertMPSIntoFPS(double metresPerSecond) const;
    Q_INVOKABLE int convertMPSIntoMPH(double metresPerSecond) const;
    Q_INVOKABLE int convertMPSIntoKMPH(double metresPerSecond) const;
    Q_INVOKABLE int convertMPSIntoKnots(double metresPerSecond) const;
    Q_INVOKABLE double convertFPSIntoMPS(const QVariant &feetPerSecond) const;
    Q_INVOKABLE double convertMPHIntoMPS(const QVariant &milesPerHour) const;
    Q_INVOKABLE double convertKMPHIntoMPS(const QVariant &kilometresPerHour) const;
    Q_INVOKABLE double convertKnotsIntoMPS(const QVariant &knots) const;

    // ---- plane flight speeds ----
    // Kept as the keyed elements "planeFlightMinSpeed" and
    // "planeFlightMaxSpeed" (m/s). There is no default: NaN while none is
    // stored (or what is stored is not a number), and nothing may be sent then.
    Q_INVOKABLE double getPlaneFlightMinSpeed() const;
    Q_INVOKABLE double getPlaneFlightMaxSpeed() const;
    static QString planeFlightMinSpeedKey() { return QStringLiteral("planeFlightMinSpeed"); }
    static QString planeFlightMaxSpeedKey() { return QStringLiteral("planeFlightMaxSpeed"); }
    void setUnitDistance(int index);
    void setUnitSpeed(int index);
    void setUnit(const QString &label);
    UnitSettings unitSettings() const { return m_unitSettings; }

    // ---- run-time values and flags ----
    double homeLatitude() const { return m_homeLatitude; }
    double homeLongitude() const { return m_homeLongitude; }
    double homeAltitude() const { return m_homeAltitude; }
    void setHomeLatitude(double value) { setHomeValue(&m_homeLatitude, value); }
    void setHomeLongitude(double value) { setHomeValue(&m_homeLongitude, value); }
    void setHomeAltitude(double value) { setHomeValue(&m_homeAltitude, value); }

    Q_INVOKABLE void setHomeLatLongAlt(double homeLatitude, double homeLongitude, double altitude);
    Q_INVOKABLE void setSerialCloseFlag(bool status) { m_serialFlag = status; }
    Q_INVOKABLE bool getSerialCloseFlag() const { return m_serialFlag; }
    Q_INVOKABLE int getMapZoomLevel() const { return m_zoomLevel; }
    Q_INVOKABLE bool isAndroid() const { return false; }
    Q_INVOKABLE void setCoveredDistance(double dist) { m_coveredDist = dist; }
    Q_INVOKABLE void setDGCAPilotEmialId(const QString &emailId) { m_dgcaPilotEmailId = emailId; }
    QString getDGCAPilotEmialId() const { return m_dgcaPilotEmailId; }
    Q_INVOKABLE void setTwoFAFlag(int twoFA);
    // 1: sign-in asks the one-time password. A store that cannot be trusted
    // (cut, damaged, no regular file, no 0 or 1 under the key) gives 1 and
    // says why (standard error, twoFactorProblem); no store at all gives 0.
    Q_INVOKABLE int getTwoFAFlag();
    // Why the last getTwoFAFlag kept the safe choice, in words; empty when
    // the store was read.
    Q_INVOKABLE QString twoFactorProblem() const { return m_twoFactorProblem; }
    // The judgement itself: the flag into *flag, and the words, or empty.
    static QString twoFactorSettingProblem(int *flag);

    // ---- setup wizard ----
    // Tasks of the wizard, indexes 0 to kWizardTaskCount - 1.
    static constexpr int kWizardTaskCount = 9;
    // The run as one keyed element per drone (the first object holding all
    // four keys and the drone's "droneId", appended when none does; the run
    // of no drone holds no "droneId", as every run stored before runs had
    // a drone), under the writers' rule: a file that exists but cannot be
    // read is kept aside and left as it is (false then). A paused run is
    // offered only to its own drone: another drone's run, or one of no
    // drone, is never read for a drone.
    Q_INVOKABLE bool saveWizardState(int currentVizardIndex, const QVariantList &completedTasks,
                                     bool isPaused, bool isWizardIsInProgress,
                                     const QString &droneId = QString());
    // Why the last saveWizardState kept nothing, in words; empty after one
    // that saved.
    Q_INVOKABLE QString wizardSaveProblem() const { return m_wizardSaveProblem; }
    // "currentVizardIndex", "completedTasks", "isPaused", "isWizardIsInProgress":
    // the defaults (0, [], false, false) with no file or no element; an empty
    // map when the file cannot be read. Stored task indexes outside the task
    // list read as 0 (current index) or are dropped (completed tasks).
    Q_INVOKABLE QVariantMap resumeWizardState(const QString &droneId = QString());
    // Element 4, "initialSetupFlag": written only into a readable file that
    // holds the element; read as 0 when missing or not a whole number.
    Q_INVOKABLE void setSoftwareInitialSetupFlag(int initialSetupFlag);
    Q_INVOKABLE int getSoftwareInitialSetupFlag();

    // The maker's enterprise page that the configuration window opens in the
    // browser: keyed element "enterprisePageUrl", an http or https address
    // with a host; anything else gives the default.
    static const char *const kEnterprisePageUrlKey;
    static const char *const kDefaultEnterprisePageUrl;
    Q_INVOKABLE QString enterprisePageUrl() const;

signals:
    void speedUnitChanged();
    void homeCoordChanged();

private:
    explicit SettingsHandler(QObject *parent = nullptr);
    // Builds the default array (six elements, or seven with "twoFactorAuth").
    QJsonArray defaultContent(bool withTwoFactor);
    // The keys of a stored array whose values the defaults do not hold (its
    // build number aside), in the file's order.
    QStringList keysAwayFromDefaults(const QJsonArray &stored);
    // Keeps a copy of the current file as "<file><tag>", or under a stamped
    // name when that is taken: an earlier copy is never replaced or deleted.
    // The name used; empty when no copy could be made.
    static QString keepCopyOfSettingsFile(const QString &tag);
    // Why the file is not an array of objects (a parse error, another
    // document, an element that is no object); empty when it is one.
    static QString arrayShapeProblem();
    // Whether the file holds the layout every reader expects: a JSON array
    // whose elements are objects of one key each.
    static bool settingsFileHasExpectedShape();
    // Reads the array for a writer; false (and a copy kept aside) when the file
    // exists but cannot be used, so the writer must not write.
    // Property writes from QML: a signal only for a changed value (NaN always counts as changed).
    void setHomeValue(double *member, double value);
    static bool readArrayForWriting(QJsonArray *array, bool *exists);
    static QJsonValue lookupKeyed(const QString &key);
    static bool storeKeyed(const QString &key, const QJsonValue &value);

    static SettingsHandler *s_instance;

    QString m_distance;
    QString m_speed;
    QString m_versionNumber;
    QString m_droneID;

    int m_distanceIndex = 0;
    int m_speedIndex = 0;
    QString m_distanceUnit;
    QString m_speedUnit;
    UnitSettings m_unitSettings = SPEED;

    double m_homeLatitude = 0.0;
    double m_homeLongitude = 0.0;
    double m_homeAltitude = 0.0;
    bool m_serialFlag = false;
    int m_zoomLevel = 17;
    double m_coveredDist = 0.0;
    QString m_dgcaPilotEmailId;
    int m_twoFAFlag = 0;
    QString m_twoFactorProblem;
    QString m_replacedNotice;
    int m_initialSetupFlag = 0;
    QString m_wizardSaveProblem;
};
