#pragma once

#include <QGeoCoordinate>
#include <QObject>
#include <QString>

#include <functional>

// The fly view's flight figures and the plan folders' "planConfiguration.json".
//
// Figures: elapsed flight time, the distance covered since arming, the
// distance between two points and the altitude above home, in the
// operator's distance unit (SettingsHandler). Positions and the relative
// altitude come from UIUpdater; times from OperationsClock.
//
// Plan files come from outside the station; it only reads them and marks
// their plans completed ("planCompletedStatus": 1), keeping everything else
// in the file.
//
// GUI thread only.
class FlightStatestics : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double currMissionAltitude READ currMissionAltitude WRITE setCurrMissionAltitude
                   NOTIFY currMissionAltitudeChanged)
public:
    static FlightStatestics *instance();
    ~FlightStatestics() override;

    static QString planFileName() { return QStringLiteral("planConfiguration.json"); }
    static QString planDateTimeFormat() { return QStringLiteral("yyyy-MM-dd hh:mm"); }

    // Marks every plan entry of the folder's plan file completed. Nothing is
    // written unless the file exists there and parses as an object; every
    // other key of the file and of each entry stays as it was.
    Q_INVOKABLE void updateCompletedPlanStatus(const QString &folder);
    // The "dateTime" text of the folder's first plan entry, or an empty text.
    Q_INVOKABLE QString getPlanCreationDateTime(const QString &folder);
    // Great-circle distance in metres, double precision.
    Q_INVOKABLE double calcDistanceBetweenTwoWaypoint(const QGeoCoordinate &from,
                                                      const QGeoCoordinate &to);
    // Great-circle distance in kilometres, computed in single precision.
    Q_INVOKABLE double calculateDistanceBetweenTwoGeoLocation(double lat1, double lon1,
                                                              double lat2, double lon2);
    // Altitude above home in the distance unit; always announces the property.
    Q_INVOKABLE double getFlightCurrentAltitude();
    // The distance covered since the flight started, in the distance unit.
    // An elapsed time of 1 s or less starts a new flight; so does the first
    // position ever seen. A call that starts a flight only records where the
    // vehicle is.
    Q_INVOKABLE double getFlightCoveredDistance(int elapsedSeconds);
    // A flight starts here: the sum from 0, from where the vehicle is now
    // (or from its first position, when it has none yet). The fly view calls
    // it at arming, so the way flown before its first tick counts.
    Q_INVOKABLE void restartCoveredDistance();
    // The sum so far with the step to where the vehicle is now, in the
    // distance unit; never starts a flight but at the first position seen.
    Q_INVOKABLE double coveredDistanceNow();
    // The vehicle has reported where it is: an autopilot reports 0, 0 before
    // its first fix, and no distance may be measured from there.
    Q_INVOKABLE bool vehiclePositionKnown() const;
    // "hh:mm:ss" of the elapsed seconds; a day or more wraps to the time of day.
    Q_INVOKABLE QString getFlightCoveredTime(double elapsedSeconds);
    // The sub-folder of folder whose plan was created last; empty without any.
    Q_INVOKABLE QString getLatestPlanIcon(const QString &folder);
    // startMs <= 0: the current time in seconds since the epoch; otherwise
    // the whole seconds elapsed since startMs (ms since the epoch).
    Q_INVOKABLE qlonglong getTimeStampSec(qlonglong startMs);

    // Where the distance unit index comes from (0 metres, 1 feet, anything
    // else: figures of 0). Production asks SettingsHandler; a test may set a
    // source of its own, an empty one restores SettingsHandler.
    using UnitSource = std::function<int()>;
    void setDistanceUnitSource(UnitSource source) { m_unitSource = std::move(source); }

    double currMissionAltitude() const { return m_currMissionAltitude; }
    // The link closed: the live flight's distance and positions are gone.
    void forgetFlight();
    void setCurrMissionAltitude(double value);

signals:
    void currMissionAltitudeChanged();

private:
    explicit FlightStatestics(QObject *parent = nullptr);
    static FlightStatestics *s_instance;
    int distanceUnit() const;

    UnitSource m_unitSource;

    double m_coveredMetres = 0;
    // Where the vehicle was at the last covered-distance call; none until a
    // flight has started with a known position.
    bool m_hasPosition = false;
    double m_previousLat = 0;
    double m_previousLon = 0;
    double m_currentLat = 0;
    double m_currentLon = 0;
    double m_currMissionAltitude = 0;
};
