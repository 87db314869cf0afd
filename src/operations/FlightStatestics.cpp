#include "FlightStatestics.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "AtomicFile.h"
#include "OperationsClock.h"
#include "SettingsHandler.h"
#include "UIUpdater.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kEarthRadiusKm = 6371.0;
constexpr double kEarthRadiusM = 6371000.0;
// The altitude's own feet factor; the covered distance converts through
// SettingsHandler with its shorter one (3.281), as the figures always have.
constexpr double kFeetPerMillimetre = 0.00328084;
constexpr double kMetresPerMillimetre = 0.001;

const QString kProjectDetails = QStringLiteral("projectDetails");
const QString kDateTime = QStringLiteral("dateTime");
const QString kCompleted = QStringLiteral("planCompletedStatus");

// The folder's plan file as a JSON object; an empty object (and a warning)
// when it is missing or does not parse. ok tells whether it parsed.
QJsonObject readPlanFile(const QString &path, bool *ok = nullptr)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (doc.isNull()) {
        qWarning().noquote() << "Error loading JSON:" << error.errorString() << "@" << error.offset;
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = doc.isObject();
    return doc.object();
}

QString planFilePath(const QString &folder)
{
    return QDir(folder).filePath(FlightStatestics::planFileName());
}

// A latitude and longitude of exactly zero is what an autopilot reports
// before it has a fix, not a place the vehicle has been.
bool isPosition(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && !(lat == 0.0 && lon == 0.0);
}

} // namespace

FlightStatestics *FlightStatestics::s_instance = nullptr;

FlightStatestics *FlightStatestics::instance()
{
    if (!s_instance)
        s_instance = new FlightStatestics();
    return s_instance;
}

FlightStatestics::FlightStatestics(QObject *parent)
    : QObject(parent)
{
}

FlightStatestics::~FlightStatestics()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

int FlightStatestics::distanceUnit() const
{
    return m_unitSource ? m_unitSource() : SettingsHandler::getInstance()->getDistanceUnit();
}

void FlightStatestics::forgetFlight()
{
    m_coveredMetres = 0;
    m_hasPosition = false;
    m_previousLat = m_previousLon = m_currentLat = m_currentLon = 0;
    setCurrMissionAltitude(0);
}

void FlightStatestics::setCurrMissionAltitude(double value)
{
    if (value == m_currMissionAltitude)
        return;
    m_currMissionAltitude = value;
    emit currMissionAltitudeChanged();
}

// ---------------------------------------------------------------------------
// Plan files

void FlightStatestics::updateCompletedPlanStatus(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // Only a plan file that is already there, wherever a link in the path
    // leads: the station never creates plan files.
    const QFileInfo info(planFilePath(folder));
    const QString path = info.canonicalFilePath();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    bool ok = false;
    QJsonObject root = readPlanFile(path, &ok);
    // A file that does not parse (or is no object) is left as it is.
    if (!ok)
        return;
    if (!root.value(kProjectDetails).isArray())
        return;
    QJsonArray entries = root.value(kProjectDetails).toArray();
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries.at(i).isObject())
            continue;
        QJsonObject entry = entries.at(i).toObject();
        entry.insert(kCompleted, 1);
        entries.replace(i, entry);
    }
    root.insert(kProjectDetails, entries);
    if (!writeFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        qWarning() << "Could not write" << path;
}

QString FlightStatestics::getPlanCreationDateTime(const QString &folder)
{
    const QJsonArray entries = readPlanFile(planFilePath(folder)).value(kProjectDetails).toArray();
    if (entries.isEmpty())
        return QString();
    return entries.first().toObject().value(kDateTime).toString();
}

QString FlightStatestics::getLatestPlanIcon(const QString &folder)
{
    QString result;
    QDateTime best;
    bool first = true;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QString path = it.next();
        const QDateTime t = QDateTime::fromString(getPlanCreationDateTime(path), planDateTimeFormat());
        // A plan whose time does not read never wins over one whose time
        // does; among equals the folder listed first stays.
        const bool later = !best.isValid() ? t.isValid() : (t.isValid() && best < t);
        if (first || later) {
            best = t;
            result = path;
            first = false;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Figures

double FlightStatestics::calcDistanceBetweenTwoWaypoint(const QGeoCoordinate &from,
                                                        const QGeoCoordinate &to)
{
    const double phi1 = from.latitude() * kRadiansPerDegree;
    const double lambda1 = from.longitude() * kRadiansPerDegree;
    const double phi2 = to.latitude() * kRadiansPerDegree;
    const double lambda2 = to.longitude() * kRadiansPerDegree;
    const double s1 = std::sin((phi2 - phi1) * 0.5);
    const double s2 = std::sin((lambda2 - lambda1) * 0.5);
    const double a = s1 * s1 + std::cos(phi1) * std::cos(phi2) * s2 * s2;
    const double c = 2.0 * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
    return c * kEarthRadiusM;
}

double FlightStatestics::calculateDistanceBetweenTwoGeoLocation(double lat1, double lon1,
                                                                double lat2, double lon2)
{
    // Each angle is converted in double and only then narrowed; everything
    // after that stays in float, step by step, as the figures were always
    // computed.
    const float phi1 = static_cast<float>(lat1 * kRadiansPerDegree);
    const float lambda1 = static_cast<float>(lon1 * kRadiansPerDegree);
    const float phi2 = static_cast<float>(lat2 * kRadiansPerDegree);
    const float lambda2 = static_cast<float>(lon2 * kRadiansPerDegree);
    const float s1 = std::sin((phi2 - phi1) * 0.5f);
    const float s2 = std::sin((lambda2 - lambda1) * 0.5f);
    const float a = s1 * s1 + std::cos(phi1) * std::cos(phi2) * s2 * s2;
    const float c = 2.0f * std::atan2(std::sqrt(a), std::sqrt(1.0f - a));
    const float km = c * static_cast<float>(kEarthRadiusKm);
    return static_cast<double>(km);
}

double FlightStatestics::getFlightCurrentAltitude()
{
    m_currMissionAltitude = 0;
    const double millimetres = UIUpdater::getInstance()->getRelativeAltitudeValue();
    const int unit = distanceUnit();
    if (unit == 0)
        m_currMissionAltitude = millimetres * kMetresPerMillimetre;
    else if (unit == 1)
        m_currMissionAltitude = millimetres * kFeetPerMillimetre;
    emit currMissionAltitudeChanged();
    return m_currMissionAltitude;
}

double FlightStatestics::getFlightCoveredDistance(int elapsedSeconds)
{
    // The arm timer's first tick may come late (elapsed 2): a new flight
    // starts at 1 s or less.
    if (elapsedSeconds <= 1)
        restartCoveredDistance();
    return coveredDistanceNow();
}

void FlightStatestics::restartCoveredDistance()
{
    UIUpdater *ui = UIUpdater::getInstance();
    const double lat = ui->getGPSLatitudeValue();
    const double lon = ui->getGPSLongitudeValue();
    m_coveredMetres = 0;
    m_hasPosition = isPosition(lat, lon);
    if (m_hasPosition) {
        m_previousLat = m_currentLat = lat;
        m_previousLon = m_currentLon = lon;
    }
}

bool FlightStatestics::vehiclePositionKnown() const
{
    UIUpdater *ui = UIUpdater::getInstance();
    return isPosition(ui->getGPSLatitudeValue(), ui->getGPSLongitudeValue());
}

double FlightStatestics::coveredDistanceNow()
{
    UIUpdater *ui = UIUpdater::getInstance();
    const double lat = ui->getGPSLatitudeValue();
    const double lon = ui->getGPSLongitudeValue();
    // A sum that starts from no position would add the way from (0, 0): it
    // starts at the first position seen and only records where the vehicle is.
    if (!m_hasPosition) {
        restartCoveredDistance();
    } else if (isPosition(lat, lon)) {
        m_currentLat = lat;
        m_currentLon = lon;
        m_coveredMetres += calculateDistanceBetweenTwoGeoLocation(m_previousLat, m_previousLon,
                                                                  m_currentLat, m_currentLon)
            * 1000;
        m_previousLat = m_currentLat;
        m_previousLon = m_currentLon;
    }
    switch (distanceUnit()) {
    case 0:
        return m_coveredMetres;
    case 1:
        return SettingsHandler::getInstance()->convertMetersIntoFeets(QStringLiteral("fts"),
                                                                      m_coveredMetres);
    default:
        return 0;
    }
}

QString FlightStatestics::getFlightCoveredTime(double elapsedSeconds)
{
    // Whole seconds as an unsigned 32-bit count from the epoch, shown as the
    // UTC time of day: a day or more wraps.
    const double whole = std::isfinite(elapsedSeconds) ? std::trunc(elapsedSeconds) : 0.0;
    const qint64 seconds = std::fabs(whole) < 9.0e18 ? static_cast<qint64>(whole) : 0;
    const quint32 count = static_cast<quint32>(seconds);
    return QDateTime::fromSecsSinceEpoch(qint64(count), Qt::UTC).toString(QStringLiteral("hh:mm:ss"));
}

qlonglong FlightStatestics::getTimeStampSec(qlonglong startMs)
{
    const qint64 nowMs = OperationsClock::now().toMSecsSinceEpoch();
    if (startMs <= 0)
        return nowMs / 1000;
    return (nowMs - startMs) / 1000;
}
