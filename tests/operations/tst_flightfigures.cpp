// The fly view's flight figures (great-circle distances, covered distance,
// altitude, time texts and stamps) over positions set as the receive
// dispatcher sets them and the operations clock set by each case, and the
// plan files on real folders in a temporary working folder.

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "../app/WorkingDir.h"
#include "FlightStatestics.h"
#include "OperationsClock.h"
#include "SettingsHandler.h"
#include "UIUpdater.h"

namespace {

// One step of 0.001 degree of latitude on a meridian, in metres, as the
// single-precision distance gives it (about 111.195 m).
double latitudeStepMetres(double lat, double lon)
{
    // calculateDistanceBetweenTwoGeoLocation answers in kilometres, so the product is metres; the
    // covered-distance cases compare their sums against whole multiples of this one measured step.
    return FlightStatestics::instance()->calculateDistanceBetweenTwoGeoLocation(lat, lon, lat + 0.001, lon)
        * 1000;
}

void placeVehicle(double lat, double lon)
{
    // Only latitude and longitude matter to these figures, so the other fields stay zero; a
    // position of 0, 0 is how the cases stand for a vehicle without a fix, as vehiclePositionKnown
    // shows in firstStepAfterStart.
    UIUpdater::getInstance()->setGPSRawData(lat, lon, 0, 0, 0, 0, 0);
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QJsonObject readObject(const QString &path)
{
    // An unreadable or non-object file gives an empty object here, so a comparison against it
    // fails instead of throwing.
    return QJsonDocument::fromJson(WorkingDir::read(path)).object();
}

QJsonObject plan(const QString &name, const QString &dateTime)
{
    // One entry as the plan file lists it under projectDetails; getPlanCreationDateTime reads the
    // dateTime of the first such entry, as planCreationTime shows.
    return QJsonObject {{"projectName", "Field " + name},
                        {"planName", name},
                        {"dateTime", dateTime},
                        {"clientName", "Farm"}};
}

void writePlanFolder(const QString &folder, const QByteArray &content)
{
    // mkpath also creates missing parents such as plans/; a QVERIFY failure here leaves only this
    // helper, though the failure is still recorded for the running case.
    QVERIFY(QDir().mkpath(folder));
    WorkingDir::write(folder + "/planConfiguration.json", content);
}

void writePlanWithTime(const QString &folder, const QString &dateTime)
{
    // A one-entry plan file, for cases where only the creation time matters.
    writePlanFolder(folder, json(QJsonObject {{"projectDetails", QJsonArray {plan("p", dateTime)}}}));
}

} // namespace

class TestFlightFigures : public QObject
{
    Q_OBJECT

    FlightStatestics *figures() { return FlightStatestics::instance(); }

private slots:
    void init()
    {
        // A fresh object: no position held, sum 0, metres.
        delete FlightStatestics::instance();
        // Unit 0 is metres; a set source keeps the figures independent of whatever settings file
        // the working folder holds.
        figures()->setDistanceUnitSource([] { return 0; });
        // Placing the vehicle at 0, 0 drops the position the last case left, so no case starts
        // with a known vehicle.
        placeVehicle(0, 0);
        // A zero relative altitude, so the altitude cases start from a known value.
        UIUpdater::getInstance()->setGlobalPositionData(0, 0, 0, 0);
        // An empty source means the system clock, as the end of timeStamps checks.
        OperationsClock::setSource({});
    }

    void cleanupTestCase()
    {
        // Leaves no figures object and no clock source behind once the last case has run.
        delete FlightStatestics::instance();
        OperationsClock::setSource({});
    }

    // QML finds the operations by these signatures, the signal first.
    void metaObjectOrder()
    {
        // methodOffset skips the methods inherited from QObject, so only this class's own signals,
        // slots and invokables are listed, in declaration order.
        const QMetaObject *mo = figures()->metaObject();
        QStringList found;
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            found.append(QString::fromLatin1(mo->method(i).methodSignature()));
        // QCOMPARE on lists checks order as well as members, so reordering the declarations fails
        // this case even with the same set of methods.
        QCOMPARE(found, (QStringList {"currMissionAltitudeChanged()", "updateCompletedPlanStatus(QString)",
                                      "getPlanCreationDateTime(QString)",
                                      "calcDistanceBetweenTwoWaypoint(QGeoCoordinate,QGeoCoordinate)",
                                      "calculateDistanceBetweenTwoGeoLocation(double,double,double,double)",
                                      "getFlightCurrentAltitude()", "getFlightCoveredDistance(int)",
                                      "restartCoveredDistance()", "coveredDistanceNow()",
                                      "vehiclePositionKnown()", "getFlightCoveredTime(double)", "getLatestPlanIcon(QString)",
                                      "getTimeStampSec(qlonglong)"}));
    }

    // ---- distances ----

    void oneDegreeOfLatitude_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        // A sphere of 6371 km gives 6371000 × π / 180 ≈ 111194.93 m per degree on any meridian, so
        // every row expects the same value.
        QTest::newRow("equator") << 0.0 << 0.0;
        QTest::newRow("Munich meridian") << 48.0 << 11.58;
        QTest::newRow("south, west") << -34.5 << -58.4;
    }
    void oneDegreeOfLatitude()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        // This method takes coordinates and answers in metres; the one below takes four doubles
        // and answers in kilometres.
        const double metres = figures()->calcDistanceBetweenTwoWaypoint(QGeoCoordinate(lat, lon),
                                                                        QGeoCoordinate(lat + 1, lon));
        // A tolerance of 0.01 m: the waypoint distance is computed in double precision.
        QVERIFY2(std::fabs(metres - 111194.93) < 0.01, qPrintable(QString::number(metres, 'f', 3)));
        const double km = figures()->calculateDistanceBetweenTwoGeoLocation(lat, lon, lat + 1, lon);
        // Single precision: a float's value, close to the double one but not it.
        QCOMPARE(double(float(km)), km);
        // With a float's precision about 111.195 km is only good to a few metres, hence the 0.002
        // km bound.
        QVERIFY2(std::fabs(km - 111.195) < 0.002, qPrintable(QString::number(km, 'f', 6)));
        // Either way round.
        QCOMPARE(figures()->calculateDistanceBetweenTwoGeoLocation(lat + 1, lon, lat, lon), km);
    }

    void singlePrecisionStepByStep()
    {
        // The same steps written out in float: the result is exactly theirs.
        const double lat1 = 48.1351, lon1 = 11.5820, lat2 = 48.1356, lon2 = 11.5827;
        // π / 180, degrees to radians.
        const double k = 0.017453292519943295;
        // The narrowing to float comes after the conversion to radians in double; the exact
        // comparison below depends on that order.
        const float p1 = float(lat1 * k), l1 = float(lon1 * k), p2 = float(lat2 * k), l2 = float(lon2 * k);
        // The haversine terms: half the differences of latitude and longitude.
        const float s1 = std::sin((p2 - p1) * 0.5f), s2 = std::sin((l2 - l1) * 0.5f);
        const float a = s1 * s1 + std::cos(p1) * std::cos(p2) * s2 * s2;
        const float c = 2.0f * std::atan2(std::sqrt(a), std::sqrt(1.0f - a));
        // An exact comparison: any change to the order or the precision of these steps in the
        // figures object breaks it.
        QCOMPARE(figures()->calculateDistanceBetweenTwoGeoLocation(lat1, lon1, lat2, lon2), double(c * 6371.0f));
    }

    // ---- covered distance ----

    // Each step: a position (or none: 0, 0) and the elapsed seconds of the
    // call; the figure after the last call, in steps of 0.001 degree.
    void coveredDistance_data()
    {
        QTest::addColumn<QList<QPointF>>("positions"); // x = lat, y = lon
        QTest::addColumn<QList<int>>("elapsed");
        QTest::addColumn<double>("steps");
        const double lat = 48.1, lon = 11.5;
        // Position n steps of 0.001 degree north of the start, on a fixed meridian.
        auto at = [&](int n) { return QPointF(lat + 0.001 * n, lon); };
        // An elapsed time of 1 starts a flight at at(0), and the three moves north add one step
        // each.
        QTest::newRow("from 1 s") << QList<QPointF> {at(0), at(1), at(2), at(3)} << QList<int> {1, 2, 3, 4} << 3.0;
        QTest::newRow("first tick 2, no prior position: only recorded")
            << QList<QPointF> {at(0), at(1), at(2)} << QList<int> {2, 3, 4} << 2.0;
        QTest::newRow("standing still") << QList<QPointF> {at(0), at(0), at(0)} << QList<int> {1, 2, 3} << 0.0;
        // The way flown counts, not the displacement: two steps out and two back make 4.
        QTest::newRow("there and back") << QList<QPointF> {at(0), at(2), at(0)} << QList<int> {1, 2, 3} << 4.0;
        QTest::newRow("a new flight restarts at 1")
            << QList<QPointF> {at(0), at(5), at(5), at(6)} << QList<int> {1, 2, 1, 2} << 1.0;
        // A tick of 0 also restarts at at(5); the following tick 2 adds only the step to at(6).
        QTest::newRow("a restart at 0") << QList<QPointF> {at(0), at(5), at(5), at(6)} << QList<int> {1, 2, 0, 2} << 1.0;
        QTest::newRow("no fix before the first position")
            << QList<QPointF> {{0, 0}, {0, 0}, at(0), at(1)} << QList<int> {1, 2, 3, 4} << 1.0;
        QTest::newRow("a lost fix is no step")
            << QList<QPointF> {at(0), at(1), {0, 0}, at(2)} << QList<int> {1, 2, 3, 4} << 2.0;
    }
    void coveredDistance()
    {
        QFETCH(QList<QPointF>, positions);
        QFETCH(QList<int>, elapsed);
        QFETCH(double, steps);
        // -1 cannot match any expected sum, which is never negative.
        double last = -1;
        for (int i = 0; i < positions.size(); ++i) {
            placeVehicle(positions[i].x(), positions[i].y());
            last = figures()->getFlightCoveredDistance(elapsed[i]);
        }
        // The step is measured with the same single-precision function the figures use.
        const double step = latitudeStepMetres(48.1, 11.5);
        // Each position narrowed to float is good to about 0.3 m here.
        QVERIFY2(std::fabs(last - steps * step) <= 0.5 * (steps + 1),
                 qPrintable(QStringLiteral("%1 m, expected %2").arg(last).arg(steps * step)));
    }

    // A flight started at arming counts the way flown before the first
    // tick (1 s later), and no figure is measured from a vehicle without a fix.
    void firstStepAfterStart()
    {
        // init already sets metres; the source is set again so this case stands on its own.
        figures()->setDistanceUnitSource([] { return 0; });
        placeVehicle(0, 0);
        // A vehicle at 0, 0 counts as having no fix.
        QVERIFY(!figures()->vehiclePositionKnown());
        placeVehicle(48.1, 11.5);
        QVERIFY(figures()->vehiclePositionKnown());
        // The restart takes the current position, 48.1, as the start without waiting for a tick.
        figures()->restartCoveredDistance();
        placeVehicle(48.101, 11.5);
        // coveredDistanceNow measures up to where the vehicle is now, with no tick in between.
        const double metres = figures()->coveredDistanceNow();
        QVERIFY2(std::fabs(metres - latitudeStepMetres(48.1, 11.5)) <= 0.5, qPrintable(QString::number(metres)));
        placeVehicle(48.102, 11.5);
        // The second step is added to the first, about 2 × 111.195 m.
        QVERIFY(std::fabs(figures()->coveredDistanceNow() - 2 * metres) <= 0.5);
        // An empty source lets later cases fall back to the settings unit.
        figures()->setDistanceUnitSource({});
    }

    void coveredDistanceUnits_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("factor");
        QTest::newRow("metres") << 0 << 1.0;
        // 3.281 is the factor the covered distance uses for feet.
        QTest::newRow("feet, the settings' factor") << 1 << 3.281;
        // A unit the figures don't know gives 0.
        QTest::newRow("unknown unit") << 2 << 0.0;
    }
    void coveredDistanceUnits()
    {
        QFETCH(int, unit);
        QFETCH(double, factor);
        placeVehicle(48.1, 11.5);
        // Tick 1 starts the flight at 48.1.
        figures()->getFlightCoveredDistance(1);
        placeVehicle(48.2, 11.5);
        // A tenth of a degree north, about 11.12 km in metres.
        const double metres = figures()->getFlightCoveredDistance(2);
        figures()->setDistanceUnitSource([unit] { return unit; });
        // The same position again, so the third tick adds no way; only the unit changes, giving
        // metres × factor.
        placeVehicle(48.2, 11.5);
        QCOMPARE(figures()->getFlightCoveredDistance(3), metres * factor);
    }

    // The unit comes from the operator's settings when no source is set.
    void coveredDistanceInFeetFromSettings()
    {
        // The cases below use relative paths for files under dir, so they rely on the working
        // folder being dir's path while dir lives.
        WorkingDir dir;
        SettingsHandler *settings = SettingsHandler::getInstance();
        // "Feets" is the text this settings file holds for feet; the check below expects the 3.281
        // factor from it.
        WorkingDir::write("generalSettings.json",
                          QJsonDocument(QJsonArray {QJsonObject {{"generalSettings", QJsonObject {{"Distance", "Feets"}}}}})
                              .toJson());
        // Reading again makes the handler take the file just written.
        settings->readGeneralSettingsData();
        // With no source set, the unit comes from the settings handler.
        figures()->setDistanceUnitSource({});
        placeVehicle(48.1, 11.5);
        figures()->getFlightCoveredDistance(1);
        placeVehicle(48.101, 11.5);
        // One step of 0.001 degree, converted to feet.
        QCOMPARE(figures()->getFlightCoveredDistance(2), latitudeStepMetres(48.1, 11.5) * 3.281);
        // Removing the file and reading again puts the unit back to metres (0), so later cases
        // don't see feet.
        QFile::remove("generalSettings.json");
        settings->readGeneralSettingsData();
        QCOMPARE(settings->getDistanceUnit(), 0);
    }

    // ---- altitude ----

    void altitude_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("expected");
        QTest::newRow("metres") << 0 << 1000.0;
        // The altitude uses 3.28084 for feet, giving 3280.84 for 1000 m, not the 3.281 of the
        // covered distance.
        QTest::newRow("feet, the altitude's factor") << 1 << 3280.84;
        QTest::newRow("unknown unit") << 2 << 0.0;
    }
    void altitude()
    {
        QFETCH(int, unit);
        QFETCH(double, expected);
        // The fourth value is the altitude above home in millimetres: 1,000,000 mm is 1000 m.
        UIUpdater::getInstance()->setGlobalPositionData(0, 0, 0, 1000000); // mm above home
        figures()->setDistanceUnitSource([unit] { return unit; });
        // The spy is made before the getter runs, so every emission is counted.
        QSignalSpy changed(figures(), &FlightStatestics::currMissionAltitudeChanged);
        QCOMPARE(figures()->getFlightCurrentAltitude(), expected);
        // The property reads the value the getter stored.
        QCOMPARE(figures()->property("currMissionAltitude").toDouble(), expected);
        // Unchanged, and still announced.
        QCOMPARE(figures()->getFlightCurrentAltitude(), expected);
        // Each getter call emits, even when the value is unchanged: two calls, two signals.
        QCOMPARE(changed.count(), 2);
    }

    void altitudePropertyWrite()
    {
        QSignalSpy changed(figures(), &FlightStatestics::currMissionAltitudeChanged);
        // The property is writable, and writing it emits only on change: the second write of the
        // same 12.5 emits nothing.
        QVERIFY(figures()->setProperty("currMissionAltitude", 12.5));
        QVERIFY(figures()->setProperty("currMissionAltitude", 12.5));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(figures()->currMissionAltitude(), 12.5);
    }

    // ---- times ----

    void timeText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "00:00:00";
        // 3725 s is 1 h, 2 min and 5 s.
        QTest::newRow("3725") << 3725.0 << "01:02:05";
        // Fractions of a second are dropped, not rounded.
        QTest::newRow("59.9 truncated") << 59.9 << "00:00:59";
        // 90000 s is 25 h; the text wraps at a day and shows 01:00:00.
        QTest::newRow("90000 wraps a day") << 90000.0 << "01:00:00";
        QTest::newRow("86399") << 86399.0 << "23:59:59";
        // NaN is shown as zero time.
        QTest::newRow("not a number") << std::nan("") << "00:00:00";
    }
    void timeText()
    {
        QFETCH(double, seconds);
        // QTEST compares the result with this row's "text" column.
        QTEST(figures()->getFlightCoveredTime(seconds), "text");
    }

    void timeStamps()
    {
        // A fixed instant with 123 ms, so the clock source alone decides the stamps below.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1767225600123LL);
        OperationsClock::setSource([now] { return now; });
        // A start of 0 gives the current time in whole seconds, the 123 ms dropped.
        QCOMPARE(figures()->getTimeStampSec(0), 1767225600LL);
        // A negative start is treated like 0.
        QCOMPARE(figures()->getTimeStampSec(-5), 1767225600LL);
        // A start 90.5 s earlier gives the elapsed seconds, truncated to 90.
        QCOMPARE(figures()->getTimeStampSec(now.toMSecsSinceEpoch() - 90500), 90LL);
        // 999 ms elapsed is still 0 s.
        QCOMPARE(figures()->getTimeStampSec(now.toMSecsSinceEpoch() - 999), 0LL);
        // Without a source: the system clock.
        OperationsClock::setSource({});
        // The stamp is bracketed by the system clock read before and after the call.
        const qint64 before = QDateTime::currentMSecsSinceEpoch() / 1000;
        const qint64 stamp = figures()->getTimeStampSec(0);
        QVERIFY(stamp >= before && stamp <= QDateTime::currentMSecsSinceEpoch() / 1000);
    }

    // ---- plan files ----

    void planCreationTime()
    {
        WorkingDir dir;
        // Of two entries, the first entry's time is returned, not the later one.
        writePlanFolder("a", json(QJsonObject {{"projectDetails",
                                                QJsonArray {plan("first", "2026-03-01 10:15"), plan("second", "2026-04-01 09:00")}}}));
        QCOMPARE(figures()->getPlanCreationDateTime("a"), QString("2026-03-01 10:15"));
        // An empty projectDetails array gives an empty string.
        writePlanFolder("empty", json(QJsonObject {{"projectDetails", QJsonArray {}}}));
        QCOMPARE(figures()->getPlanCreationDateTime("empty"), QString());
        // Truncated JSON logs a warning with the parse error and its offset, matched here, and
        // gives an empty string.
        writePlanFolder("broken", QByteArray("{\"projectDetails\": ["));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error loading JSON: .* @ \\d+$"));
        QCOMPARE(figures()->getPlanCreationDateTime("broken"), QString());
        // A folder without a plan file gets the same warning prefix and an empty result.
        QVERIFY(QDir().mkpath("none"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error loading JSON: "));
        QCOMPARE(figures()->getPlanCreationDateTime("none"), QString());
    }

    void completedKeepsEverythingElse()
    {
        WorkingDir dir;
        // Extra fields in an entry must survive the update.
        QJsonObject first = plan("north", "2026-03-01 10:15");
        first.insert("waypoints", QJsonArray {QJsonObject {{"lat", 48.1}, {"lon", 11.5}}});
        first.insert("planArea", 12.5);
        QJsonObject second = plan("south", "2026-03-02 08:00");
        // An existing status of 0 is overwritten with 1.
        second.insert("planCompletedStatus", 0);
        // A non-object entry and other top-level keys are kept as they are.
        const QJsonObject original {{"projectDetails", QJsonArray {first, second, "not an entry"}},
                                    {"formatVersion", 3},
                                    {"owner", QJsonObject {{"name", "Farm"}}}};
        writePlanFolder("plan", json(original));
        // An absolute path; other cases pass a relative one.
        figures()->updateCompletedPlanStatus(dir.path() + "/plan");

        QJsonObject expected = original;
        first.insert("planCompletedStatus", 1);
        second.insert("planCompletedStatus", 1);
        expected.insert("projectDetails", QJsonArray {first, second, "not an entry"});
        // The whole document is compared, so a dropped or altered key anywhere fails the case.
        QCOMPARE(readObject("plan/planConfiguration.json"), expected);
        // Nothing left beside it.
        QCOMPARE(QDir("plan").entryList(QDir::Files | QDir::Hidden), QStringList {"planConfiguration.json"});
    }

    void completedLeavesOtherFilesAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Cut-off JSON that cannot be parsed.
        QTest::newRow("unparsable") << QByteArray("{\"projectDetails\": [ {\"planName\": \"x\"");
        // Valid JSON, but an array, not an object.
        QTest::newRow("an array") << QByteArray("[1, 2]");
        // An object without projectDetails.
        QTest::newRow("no entries key") << QByteArray("{\"other\": 1}");
        // An empty file.
        QTest::newRow("empty") << QByteArray();
    }
    void completedLeavesOtherFilesAlone()
    {
        QFETCH(QByteArray, content);
        WorkingDir dir;
        writePlanFolder("plan", content);
        // The modification time is read before the call; an unchanged time afterwards shows the
        // file was not written at all, not just rewritten with the same bytes.
        const QDateTime written = QFileInfo("plan/planConfiguration.json").lastModified();
        figures()->updateCompletedPlanStatus("plan");
        QCOMPARE(WorkingDir::read("plan/planConfiguration.json"), content);
        QCOMPARE(QFileInfo("plan/planConfiguration.json").lastModified(), written);
    }

    void completedWritesNoNewFile()
    {
        WorkingDir dir;
        // An existing folder with no plan file, a missing folder and an empty path: none of them
        // may create a file or folder.
        QVERIFY(QDir().mkpath("plan"));
        figures()->updateCompletedPlanStatus(dir.path() + "/plan");
        figures()->updateCompletedPlanStatus(dir.path() + "/missing");
        figures()->updateCompletedPlanStatus(QString());
        QCOMPARE(QDir("plan").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
        QVERIFY(!QFileInfo::exists("missing"));
        QCOMPARE(dir.entries(), QStringList());
    }

    // A plan folder reached through a link: the file where it lives is
    // updated, the link stays a link.
    void completedThroughALink()
    {
        WorkingDir dir;
        writePlanWithTime("real", "2026-03-01 10:15");
        // A symbolic link named linked to the real plan folder.
        QVERIFY(QFile::link(dir.path() + "/real", dir.path() + "/linked"));
        figures()->updateCompletedPlanStatus(dir.path() + "/linked");
        // The link is not replaced by a folder or file of its own.
        QVERIFY(QFileInfo("linked").isSymLink());
        const QJsonObject entry = readObject("real/planConfiguration.json")["projectDetails"].toArray().at(0).toObject();
        // The entry in the real folder's file now holds the completed status.
        QCOMPARE(entry["planCompletedStatus"].toInt(), 1);
    }

    void latestPlan_data()
    {
        QTest::addColumn<QStringList>("times"); // folder i holds times[i]; "!" unparsable
        QTest::addColumn<QString>("expected");  // a folder name, or "first listed"
        // p1 holds the latest time, in May.
        QTest::newRow("latest wins") << QStringList {"2026-03-01 10:15", "2026-05-01 07:00", "2026-04-30 23:59"} << "p1";
        // A one-minute difference is enough to decide.
        QTest::newRow("minutes count") << QStringList {"2026-03-01 10:15", "2026-03-01 10:16"} << "p1";
        // On a tie the result is the first folder in directory-listing order, which need not be
        // p0.
        QTest::newRow("equal times: the first listed") << QStringList {"2026-03-01 10:15", "2026-03-01 10:15"} << "first listed";
        // Folders whose plan file is not JSON never win over a readable one.
        QTest::newRow("unparsable never wins") << QStringList {"!", "2026-03-01 10:15", "!"} << "p1";
        // A dateTime text that does not parse as a time loses to a parsable one.
        QTest::newRow("unparsable time text") << QStringList {"yesterday", "2026-03-01 10:15"} << "p1";
        // When no time parses, the first listed folder is returned.
        QTest::newRow("all unparsable: the first listed") << QStringList {"!", "!"} << "first listed";
        // With no plan folders the result is an empty string.
        QTest::newRow("no plan folder") << QStringList {} << "";
    }
    void latestPlan()
    {
        QFETCH(QStringList, times);
        QFETCH(QString, expected);
        WorkingDir dir;
        QVERIFY(QDir().mkpath("plans"));
        for (int i = 0; i < times.size(); ++i) {
            const QString folder = QStringLiteral("plans/p%1").arg(i);
            // "!" rows get a file that is not JSON.
            if (times[i] == "!")
                writePlanFolder(folder, QByteArray("not json"));
            else
                writePlanWithTime(folder, times[i]);
        }
        // Files and links beside the folders never count.
        WorkingDir::write("plans/notes.txt", "x");
        // The link points at p0, a real plan folder; if links counted, it could be chosen instead
        // of the expected folder.
        QVERIFY(QFile::link(dir.path() + "/plans/p0", dir.path() + "/plans/zz-link"));
        if (times.isEmpty())
            QFile::remove("plans/zz-link");
        QString firstListed;
        // The same filters the expected result relies on: folders only, no dot entries, no links.
        QDirIterator it("plans", QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        if (it.hasNext())
            firstListed = it.next();
        if (expected == "first listed")
            expected = firstListed.section('/', -1);

        const QString found = figures()->getLatestPlanIcon("plans");
        QCOMPARE(found.section('/', -1), expected);
        if (!expected.isEmpty())
            QCOMPARE(QFileInfo(found).absoluteFilePath(), QFileInfo("plans/" + expected).absoluteFilePath());
    }
};

// A core application without a GUI runs the cases.
QTEST_GUILESS_MAIN(TestFlightFigures)
#include "tst_flightfigures.moc"
