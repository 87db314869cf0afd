#include "SettingsHandler.h"

#include "AtomicFile.h"
#include "LocalStrings.h"
#include "SettingsStoreFile.h"
#include "SharedFile.h"
#include "StoreFile.h"

#include <QDebug>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

const char *const SettingsHandler::kDefaultPasswordHashPlaceholder = "d8a0e6b35c27f41e09b6d2c8a5f17e43";

SettingsHandler *SettingsHandler::s_instance = nullptr;

namespace {

// The two-factor flag lives in its own Qt settings store, not in the file.
QString twoFactorFile()
{
    return storefile::userSettingsFile(QStringLiteral("Skyhold"), QStringLiteral("KwelConfig"));
}

const QString kTwoFactorKey = QStringLiteral("Security/TwoFactorAuth");

bool differs(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

// Every change of the file is read, made and written back in one turn of the
// stores' lock: the tools that prepare a station's folder (the demo cloud
// writing its addresses) and the station write it at the same time.
bool turnHeld(const storefile::WriteTurn &turn)
{
    if (!turn.held())
        qWarning().noquote() << "Settings file" << QFileInfo(SettingsHandler::settingsFileName()).absoluteFilePath()
                             << "not written:" << turn.problem();
    return turn.held();
}

} // namespace

SettingsHandler *SettingsHandler::getInstance()
{
    if (!s_instance)
        s_instance = new SettingsHandler();
    return s_instance;
}

SettingsHandler::SettingsHandler(QObject *parent) : QObject(parent)
{
    if (QFile::exists(settingsFileName())) {
        qDebug() << "File already exists";
        return;
    }
    const storefile::WriteTurn turn(settingsFileName());
    // Another program may have made it while this one waited.
    if (!turnHeld(turn) || QFile::exists(settingsFileName()))
        return;
    writeSettingsArray(defaultContent(true));
}

SettingsHandler::~SettingsHandler()
{
    if (s_instance == this)
        s_instance = nullptr;
}

// ---------------------------------------------------------------------------
// File access

QJsonArray SettingsHandler::readSettingsArray(bool *ok, bool *exists)
{
    if (ok)
        *ok = false;
    QFile file(settingsFileName());
    if (exists)
        *exists = file.exists();
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that does not parse is said once where it matters (at the
    // start-up renewal, at a write), not at each of the many reads.
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    if (err.error != QJsonParseError::NoError)
        return {};
    if (!doc.isArray())
        return {};
    if (ok)
        *ok = true;
    return doc.array();
}

bool SettingsHandler::writeSettingsArray(const QJsonArray &array)
{
    const storefile::WriteTurn turn(settingsFileName());
    if (!turnHeld(turn))
        return false;
    storefile::atStep(QStringLiteral("replace"), settingsFileName());
    return writeFileAtomically(settingsFileName(), QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QString SettingsHandler::keepCopyOfSettingsFile(const QString &tag)
{
    return storefile::copyAside(settingsFileName(), tag);
}

QString SettingsHandler::arrayShapeProblem()
{
    QFile file(settingsFileName());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read");
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    if (err.error != QJsonParseError::NoError)
        return QStringLiteral("%1 at byte %2").arg(err.errorString()).arg(err.offset);
    if (!doc.isArray())
        return QStringLiteral("it holds no array");
    const QJsonArray array = doc.array();
    for (int i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            return QStringLiteral("element %1 is no object").arg(i);
    }
    return QString();
}

bool SettingsHandler::settingsFileHasExpectedShape()
{
    QFile file(settingsFileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray())
        return false;
    const QJsonArray array = doc.array();
    return std::all_of(array.begin(), array.end(),
                       [](const QJsonValue &v) { return v.isObject() && v.toObject().size() == 1; });
}

bool SettingsHandler::readArrayForWriting(QJsonArray *array, bool *exists)
{
    bool ok = false;
    *array = readSettingsArray(&ok, exists);
    // An array of anything but objects is another program's file (or one
    // written by hand): the start-up renewal keeps it aside, and a writer
    // must not merge its element into it, or the next start would keep the
    // merged file aside and the element would be gone with it.
    const bool otherShape = ok && std::any_of(array->begin(), array->end(), [](const QJsonValue &v) { return !v.isObject(); });
    if (*exists && (!ok || otherShape)) {
        // Never replace a file we could not read: keep a copy aside for the
        // operator, once for the file as it is: every write of the run comes
        // here, and each copy would be one more file of the same bytes.
        QFile file(settingsFileName());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QFileInfo info(file);
        const QStringList copies = info.dir().entryList({info.fileName() + QStringLiteral(".damaged*")}, QDir::Files);
        for (const QString &name : copies) {
            QFile copy(info.dir().filePath(name));
            if (copy.open(QIODevice::ReadOnly) && copy.size() == bytes.size() && copy.readAll() == bytes)
                return false;
        }
        const QString problem = QStringLiteral("%1 (%2)")
                                    .arg(otherShape ? QStringLiteral("is not the station's JSON array of objects")
                                                    : QStringLiteral("could not be read"),
                                         arrayShapeProblem());
        const QString kept = keepCopyOfSettingsFile(QStringLiteral(".damaged"));
        if (kept.isEmpty())
            qWarning().noquote() << "Settings file" << QFileInfo(file).absoluteFilePath() << problem
                                        + QStringLiteral("; no copy could be kept, left unchanged");
        else
            qWarning().noquote() << "Settings file" << QFileInfo(file).absoluteFilePath() << problem
                                        + QStringLiteral("; kept as") << QFileInfo(kept).absoluteFilePath()
                                 << "and left unchanged";
        *array = QJsonArray();
        return false;
    }
    return true;
}

QJsonValue SettingsHandler::readKeyedValue(const QString &key) const
{
    return lookupKeyed(key);
}

bool SettingsHandler::writeKeyedValue(const QString &key, const QJsonValue &value)
{
    return storeKeyed(key, value);
}

QJsonValue SettingsHandler::lookupKeyed(const QString &key)
{
    const QJsonArray array = readSettingsArray();
    for (const QJsonValue &v : array) {
        const QJsonObject o = v.toObject();
        if (o.contains(key))
            return o.value(key);
    }
    return QJsonValue(QJsonValue::Undefined);
}

bool SettingsHandler::storeKeyed(const QString &key, const QJsonValue &value)
{
    const storefile::WriteTurn turn(settingsFileName());
    if (!turnHeld(turn))
        return false;
    QJsonArray array;
    bool exists = false;
    if (!readArrayForWriting(&array, &exists))
        return false;
    for (int i = 0; i < array.size(); ++i) {
        QJsonObject o = array.at(i).toObject();
        if (o.contains(key)) {
            o.insert(key, value);
            array.replace(i, o);
            return writeSettingsArray(array);
        }
    }
    array.append(QJsonObject{{key, value}});
    return writeSettingsArray(array);
}

int SettingsHandler::keyedInt(const QString &key, int fallback)
{
    const QJsonValue v = lookupKeyed(key);
    if (v.isUndefined())
        return fallback;
    // Present but not a whole number (text, a fraction, true, null) reads 0,
    // so a page never mistakes a damaged entry for "nothing stored".
    const double d = v.toDouble(0.5);
    if (!v.isDouble() || d != std::floor(d) || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(d);
}

bool SettingsHandler::storeKeyedInt(const QString &key, int value)
{
    return storeKeyed(key, value);
}

QJsonValue SettingsHandler::readFixedValue(int index, const QString &key, bool *fileExists)
{
    bool exists = false;
    const QJsonArray array = readSettingsArray(nullptr, &exists);
    if (fileExists)
        *fileExists = exists;
    if (index < 0 || index >= array.size())
        return QJsonValue(QJsonValue::Undefined);
    return array.at(index).toObject().value(key);
}

bool SettingsHandler::writeFixedValue(int index, const QString &key, const QJsonValue &value)
{
    const storefile::WriteTurn turn(settingsFileName());
    if (!turnHeld(turn))
        return false;
    QJsonArray array;
    bool exists = false;
    if (!readArrayForWriting(&array, &exists) || !exists)
        return false;
    if (index < 0 || index >= array.size()) {
        // The fixed positions are laid down by the default content; a file too
        // short to hold this one is left for the next start-up check to renew.
        qWarning() << "Settings file has no element" << index << "for" << key;
        return false;
    }
    QJsonObject o = array.at(index).toObject();
    o.insert(key, value);
    array.replace(index, o);
    return writeSettingsArray(array);
}

bool SettingsHandler::isValidTelemetryTimeout(int seconds)
{
    return seconds >= kMinDisconnectTimeS && seconds <= kMaxDisconnectTimeS;
}

int SettingsHandler::telemetryTimeoutSeconds()
{
    const QJsonValue v = readFixedValue(DisconnectTimeElement, QStringLiteral("disconnectTime"));
    if (!v.isDouble())
        return kDefaultDisconnectTimeS;
    const double seconds = v.toDouble();
    if (seconds != std::floor(seconds) || !isValidTelemetryTimeout(static_cast<int>(seconds)))
        return kDefaultDisconnectTimeS;
    return static_cast<int>(seconds);
}

bool SettingsHandler::storeTelemetryTimeoutSeconds(int seconds)
{
    if (!isValidTelemetryTimeout(seconds))
        return false;
    return writeFixedValue(DisconnectTimeElement, QStringLiteral("disconnectTime"), seconds);
}

// ---------------------------------------------------------------------------
// Settings file operations

QJsonArray SettingsHandler::defaultContent(bool withTwoFactor)
{
    m_distance = QStringLiteral("Meters");
    m_speed = QStringLiteral("Meters/Seconds");

    const QJsonObject units{
        {QStringLiteral("Distance"), m_distance},
        {QStringLiteral("Area"), QStringLiteral("Square Meters")},
        {QStringLiteral("Speed"), m_speed},
        {QStringLiteral("Temperature"), QStringLiteral("Celsius")},
        {QStringLiteral("SkyholdPassword"), QString::fromLatin1(kDefaultPasswordHashPlaceholder)},
        {QStringLiteral("PilotName"), QStringLiteral("Tesk-Pilot")},
        {QStringLiteral("PilotId"), QStringLiteral("Tesk-Pilot-A1")},
        {QStringLiteral("PilotEmailID"), QStringLiteral("pilot@skyhold.example")},
    };
    QJsonArray array{
        QJsonObject{{QStringLiteral("generalSettings"), units}},
        QJsonObject{{QStringLiteral("themeValue"), 1}},
        QJsonObject{{QStringLiteral("defaultTeam"), QString()}},
        QJsonObject{{QStringLiteral("disconnectTime"), kDefaultDisconnectTimeS}},
        QJsonObject{{QStringLiteral("initialSetupFlag"), 0}},
        QJsonObject{{QStringLiteral("versionNumber"),
                     LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("versionNo"))}},
    };
    if (withTwoFactor)
        array.append(QJsonObject{{QStringLiteral("twoFactorAuth"), 0}});
    return array;
}

void SettingsHandler::createDefaultGeneralSettingsData()
{
    qDebug() << "called from createDefaultGeneralSettingsData ";
    const storefile::WriteTurn turn(settingsFileName());
    if (!turnHeld(turn))
        return;
    // An upgrade resets every setting; the previous file stays beside the new
    // one so that nothing the operator stored is lost for good.
    if (QFile::exists(settingsFileName())) {
        const bool expectedShape = settingsFileHasExpectedShape();
        const QStringList resetKeys = expectedShape ? keysAwayFromDefaults(readSettingsArray()) : QStringList();
        const QString copy = keepCopyOfSettingsFile(QStringLiteral(".bak"));
        if (copy.isEmpty()) {
            // Without the copy the reset would lose the operator's settings
            // for good; keep the file and try again at the next start.
            qWarning() << "Could not keep a copy of" << settingsFileName() << "beside it"
                       << "- settings left unchanged";
            return;
        }
        const QString kept = QFileInfo(copy).absoluteFilePath();
        const QString file = QFileInfo(settingsFileName()).absoluteFilePath();
        LocalStrings *strings = LocalStrings::getInstance();
        m_replacedNotice.clear();
        if (expectedShape && resetKeys.isEmpty()) {
            // Nothing the operator filled goes: only the build changes.
            qDebug() << "Previous settings kept as" << kept;
        } else if (expectedShape) {
            // Another build's file holding the operator's own values (the
            // cloud's address, a key): they go back to their defaults, and
            // the operator must hear it where a debug line would not reach.
            m_replacedNotice = strings->getLocalTextValue(QStringLiteral("settingsReplacedOtherBuild"))
                                   .arg(file, getSoftwareVersionFlag(), kept,
                                        resetKeys.join(QStringLiteral(", ")));
        } else {
            // A file of another shape (a flat object written by hand, say)
            // would otherwise vanish with only a build-number line to show.
            const QString problem = arrayShapeProblem();
            qWarning().noquote() << "Settings file" << file
                                        + (problem.isEmpty() ? QString() : QStringLiteral(" (") + problem + QLatin1Char(')'))
                                 << "is not the expected JSON array of one-key objects;"
                                 << "replaced by the defaults, the old file is kept as" << kept;
            m_replacedNotice = strings->getLocalTextValue(QStringLiteral("settingsReplacedOtherShape"))
                                   .arg(file, problem.isEmpty() ? QStringLiteral("-") : problem, kept);
        }
        // The other shape's warning above is the one its readers know.
        if (expectedShape && !m_replacedNotice.isEmpty())
            qWarning().noquote() << m_replacedNotice;
    }
    // Replaced atomically: a failed write leaves the old file in place.
    if (!writeSettingsArray(defaultContent(false)))
        qWarning() << "Could not write default settings to" << settingsFileName();
}

QString SettingsHandler::takeReplacedNotice()
{
    return std::exchange(m_replacedNotice, QString());
}

QStringList SettingsHandler::keysAwayFromDefaults(const QJsonArray &stored)
{
    // Against the first start's content: the two-factor element it writes
    // is no value of the operator's.
    QJsonObject defaults;
    for (const QJsonValue &v : defaultContent(true))
        for (auto it = v.toObject().constBegin(); it != v.toObject().constEnd(); ++it)
            defaults.insert(it.key(), it.value());
    const QString versionKey = QStringLiteral("versionNumber");
    QStringList keys;
    for (const QJsonValue &v : stored) {
        const QJsonObject o = v.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            if (it.key() == versionKey || keys.contains(it.key()))
                continue;
            if (!defaults.contains(it.key()) || defaults.value(it.key()) != it.value())
                keys.append(it.key());
        }
    }
    return keys;
}

bool SettingsHandler::completeHandWrittenSettings()
{
    const storefile::WriteTurn turn(settingsFileName());
    if (!turnHeld(turn))
        return false;
    const QString versionKey = QStringLiteral("versionNumber");
    bool ok = false;
    bool exists = false;
    const QJsonArray stored = readSettingsArray(&ok, &exists);
    // Only an array of objects is the operator's own settings; an array of
    // anything else is another shape, left for the renewal that keeps it
    // aside and names it.
    if (!exists || !ok || !arrayShapeProblem().isEmpty())
        return false;
    for (const QJsonValue &v : stored) {
        if (v.toObject().contains(versionKey))
            return false;
    }

    QJsonArray fixed = defaultContent(false);
    const QString unitsKey = QStringLiteral("generalSettings");
    QVector<bool> taken(fixed.size(), false);
    QJsonArray rest;
    for (const QJsonValue &v : stored) {
        if (!v.isObject()) {
            rest.append(v);
            continue;
        }
        QJsonObject o = v.toObject();
        for (int i = 0; i < fixed.size(); ++i) {
            const QString key = fixed.at(i).toObject().constBegin().key();
            if (taken.at(i) || !o.contains(key))
                continue;
            QJsonValue value = o.take(key);
            if (key == unitsKey && value.isObject()) {
                // The operator's units over the defaults, none of theirs lost.
                QJsonObject units = fixed.at(i).toObject().value(unitsKey).toObject();
                const QJsonObject own = value.toObject();
                for (auto it = own.constBegin(); it != own.constEnd(); ++it)
                    units.insert(it.key(), it.value());
                value = units;
            }
            fixed.replace(i, QJsonObject{{key, value}});
            taken[i] = true;
        }
        if (!o.isEmpty())
            rest.append(o);
    }
    for (const QJsonValue &v : qAsConst(rest))
        fixed.append(v);
    // The units the fixed element now holds, not the defaults just built.
    const QJsonObject units = fixed.at(GeneralSettingsElement).toObject().value(unitsKey).toObject();
    m_distance = units.value(QStringLiteral("Distance")).toString();
    m_speed = units.value(QStringLiteral("Speed")).toString();
    if (!writeSettingsArray(fixed)) {
        qWarning() << "Could not complete" << settingsFileName() << "with the default elements";
        return false;
    }
    qDebug() << "Settings written by hand completed with the default elements";
    return true;
}

void SettingsHandler::applyStartupRule()
{
    // One turn for the whole rule: a key another program writes between the
    // check of the build and the renewal would be renewed away.
    const storefile::WriteTurn turn(settingsFileName());
    if (!turnHeld(turn))
        return;
    completeHandWrittenSettings();
    const QString storedBuild = getSoftwareVersionFlag();
    const QString currentBuild = LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("versionNo"));
    if (currentBuild == storedBuild) {
        qDebug() << "Current build number is same as previous" << currentBuild << storedBuild;
    } else {
        qDebug() << "Build number is updated" << currentBuild << storedBuild;
        createDefaultGeneralSettingsData();
    }
}

void SettingsHandler::readGeneralSettingsData()
{
    if (!QFile::exists(settingsFileName())) {
        m_distance = QStringLiteral("Meters");
        m_speed = QStringLiteral("Meters/Seconds");
    } else {
        const QJsonObject units = readSettingsArray()
                                      .at(GeneralSettingsElement)
                                      .toObject()
                                      .value(QStringLiteral("generalSettings"))
                                      .toObject();
        m_distance = units.value(QStringLiteral("Distance")).toString();
        m_speed = units.value(QStringLiteral("Speed")).toString();
    }
    updateUnits();
}

QString SettingsHandler::getSoftwareVersionFlag()
{
    bool exists = false;
    const QJsonValue v = readFixedValue(VersionNumberElement, QStringLiteral("versionNumber"), &exists);
    m_versionNumber = exists ? v.toString() : QStringLiteral("0");
    return m_versionNumber;
}

void SettingsHandler::setDroneID(const QString &droneID)
{
    m_droneID = droneID;
    if (!QFile::exists(settingsFileName())) {
        qDebug() << "Failed to open settings file";
        return;
    }
    if (!writeKeyedValue(QStringLiteral("DroneID"), droneID))
        qDebug() << "Failed to open file for writing";
}

QString SettingsHandler::getDroneID()
{
    if (!QFile::exists(settingsFileName())) {
        qDebug() << "Failed to open settings file";
        return QString();
    }
    return readKeyedValue(QStringLiteral("DroneID")).toString();
}

// ---------------------------------------------------------------------------
// Units of measure

void SettingsHandler::updateUnits()
{
    getDistanceUnit();
    getSpeedUnit();
}

int SettingsHandler::getDistanceUnit()
{
    if (m_distance == QLatin1String("Meters"))
        m_distanceIndex = 0;
    else if (m_distance == QLatin1String("Feets"))
        m_distanceIndex = 1;
    setUnitDistance(m_distanceIndex);
    return m_distanceIndex;
}

int SettingsHandler::getSpeedUnit()
{
    static const char *const texts[] = {"Meters/Seconds", "Feet/Seconds", "Miles/Hour",
                                        "Kilometers/Hour", "Knots"};
    for (int i = 0; i < 5; ++i) {
        if (m_speed == QLatin1String(texts[i])) {
            m_speedIndex = i;
            break;
        }
    }
    setUnitSpeed(m_speedIndex);
    return m_speedIndex;
}

void SettingsHandler::setUnitDistance(int index)
{
    m_unitSettings = DISTANCE;
    static const char *const labels[] = {"m", "fts"};
    if (index >= 0 && index < 2)
        setUnit(QString::fromLatin1(labels[index]));
}

void SettingsHandler::setUnitSpeed(int index)
{
    m_unitSettings = SPEED;
    static const char *const labels[] = {"m/s", "ft/s", "mph", "km/h", "kn"};
    if (index >= 0 && index < 5)
        setUnit(QString::fromLatin1(labels[index]));
}

void SettingsHandler::setUnit(const QString &label)
{
    if (m_unitSettings == DISTANCE)
        m_distanceUnit = label;
    else
        m_speedUnit = label;
    emit speedUnitChanged();
}

double SettingsHandler::convertMetersIntoFeets(const QString &unitStr, double val) const
{
    return unitStr == QLatin1String("fts") ? val * 3.281 : val;
}

namespace {
// Factors of one metre per second in the display units.
constexpr double kFeetPerSecond = 3.28084;
constexpr double kMilesPerHour = 2.23694;
constexpr double kKilometresPerHour = 3.6;
constexpr double kKnots = 1.94384;
// Factors of one display unit in metres per second.
constexpr double kMpsPerFps = 0.3048;
constexpr double kMpsPerMph = 0.44704;
constexpr double kMpsPerKmph = 0.277778;
constexpr double kMpsPerKnot = 0.514444;

int wholeSpeed(double value)
{
    // lround has no defined result beyond a long, and the int must hold it too.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483647.0)
        return 0;
    return static_cast<int>(std::lround(value));
}

double speedInMps(const QVariant &value, double factor)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? v * factor : 0.0;
}
} // namespace

int SettingsHandler::convertMPSIntoFPS(double mps) const { return wholeSpeed(mps * kFeetPerSecond); }
int SettingsHandler::convertMPSIntoMPH(double mps) const { return wholeSpeed(mps * kMilesPerHour); }
int SettingsHandler::convertMPSIntoKMPH(double mps) const
{
    return wholeSpeed(mps * kKilometresPerHour);
}
int SettingsHandler::convertMPSIntoKnots(double mps) const { return wholeSpeed(mps * kKnots); }
double SettingsHandler::convertFPSIntoMPS(const QVariant &v) const { return speedInMps(v, kMpsPerFps); }
double SettingsHandler::convertMPHIntoMPS(const QVariant &v) const { return speedInMps(v, kMpsPerMph); }
double SettingsHandler::convertKMPHIntoMPS(const QVariant &v) const
{
    return speedInMps(v, kMpsPerKmph);
}
double SettingsHandler::convertKnotsIntoMPS(const QVariant &v) const
{
    return speedInMps(v, kMpsPerKnot);
}

namespace {
double storedSpeed(const QString &key)
{
    const QJsonValue v = SettingsHandler::keyedValue(key);
    return v.isDouble() && qIsFinite(v.toDouble()) ? v.toDouble() : qQNaN();
}
} // namespace

double SettingsHandler::getPlaneFlightMinSpeed() const
{
    return storedSpeed(planeFlightMinSpeedKey());
}

double SettingsHandler::getPlaneFlightMaxSpeed() const
{
    return storedSpeed(planeFlightMaxSpeedKey());
}

// ---------------------------------------------------------------------------
// Run-time values and flags

void SettingsHandler::setHomeValue(double *member, double value)
{
    if (!differs(*member, value))
        return;
    *member = value;
    emit homeCoordChanged();
}

void SettingsHandler::setHomeLatLongAlt(double homeLatitude, double homeLongitude, double altitude)
{
    m_homeLatitude = homeLatitude;
    m_homeLongitude = homeLongitude;
    m_homeAltitude = altitude;
    emit homeCoordChanged();
}

void SettingsHandler::setTwoFAFlag(int twoFA)
{
    m_twoFAFlag = twoFA;
    // A damaged store is kept aside before the value is written into a new
    // one: Qt would read what it could of it and write the rest over it.
    storefile::changeSettings(twoFactorFile(), [twoFA](QSettings &store) { store.setValue(kTwoFactorKey, twoFA); });
}

int SettingsHandler::getTwoFAFlag()
{
    m_twoFactorProblem = twoFactorSettingProblem(&m_twoFAFlag);
    if (!m_twoFactorProblem.isEmpty())
        qWarning().noquote() << m_twoFactorProblem;
    return m_twoFAFlag;
}

QString SettingsHandler::twoFactorSettingProblem(int *flag)
{
    // Nothing stored is the default: sign-in without the second step. Once
    // the store is there, only a whole 0 or 1 under the key is a choice;
    // anything else (a file cut inside its value, binary bytes, a FIFO in
    // its place) keeps the safe one, the one-time password.
    *flag = 0;
    const QString file = twoFactorFile();
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return QString();
    QString problem = storefile::settingsProblem(file);
    if (problem.isEmpty()) {
        const QSettings store(file, QSettings::IniFormat);
        const QVariant value = store.value(kTwoFactorKey);
        const QString text = value.toString().trimmed();
        if (!value.isValid())
            problem = QStringLiteral("holds no %1").arg(kTwoFactorKey);
        else if (text == QLatin1String("0") || text == QLatin1String("1"))
            *flag = text.toInt();
        else
            problem = QStringLiteral("holds %1=\"%2\", neither 0 nor 1").arg(kTwoFactorKey, text.left(40));
    }
    if (problem.isEmpty())
        return problem;
    *flag = 1;
    return LocalStrings::getInstance()
        ->getLocalTextValue(QStringLiteral("twoFactorSettingDamaged"))
        .arg(QFileInfo(file).absoluteFilePath(), problem);
}
