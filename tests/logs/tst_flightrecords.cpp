// The flight records read from the Flight_Log folder: the flight list and its
// date-times, the copy of one flight's files, and one flight's statistics,
// table and events, over fixture files written by each case (TZ=UTC, C locale).

#include "FlightLogs.h"
#include "FlightLogsAnalysis.h"
#include "FlightLogsDownload.h"
#include "FlightRecordFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace FX = FlightRecordFixture;

namespace {

using Files = QList<QPair<QString, QByteArray>>;

// One telemetry row plus the summary lines for drone 12, flight F7, shared by cases that need a
// plain valid flight; its start second 1578560707 shows as 9 Jan 2020 9:05:07 AM and its end
// 1578562300 as 9:31:40 AM.
const QByteArray kPartExample = QByteArray(FX::header()) + FX::row(10, 16.4, 1, 2, 300, 3, 1.5, 1578560707)
    + FX::summary(QStringLiteral("12"), QStringLiteral("F7"), 1578560707, 1578562300);

// Reads a file as Latin-1 text for byte-exact comparisons; a file that cannot be opened gives the
// marker "<missing>", so an absent copy never compares equal to an empty one.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
}

} // namespace

class TestFlightRecords : public QObject
{
    Q_OBJECT

private:
    // Both folders are made fresh in init(): m_work becomes the current folder that holds
    // Flight_Log, and m_out receives copies; reset() deletes the previous QTemporaryDir, which
    // removes its folder.
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<QTemporaryDir> m_out;

    QString work() const { return m_work->path(); }
    // Writes one fixture file into the Flight_Log folder under the working folder; age is handed
    // to FX::writeFile, and cases give a file a larger age to place it behind newer ones, as
    // "newest file first" shows.
    void write(const QString &name, const QByteArray &content, int age = 0)
    {
        QVERIFY(FX::writeFile(work(), name, content, age));
    }
    // Scans and selects the flight whose entry names this flight id.
    void select(const QString &flightId)
    {
        // Calling logsList() scans the folder again, so the indexes match the files as they are
        // now; the flight id is the second comma-separated part of an entry.
        const QStringList entries = FlightLogs::instance()->logsList();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries.at(i).split(QLatin1Char(',')).value(1) == flightId) {
                FlightLogs::instance()->setFileIndex(i);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no flight ") + flightId));
    }

private slots:
    // Every case starts from new objects in a working folder of its own.
    void init()
    {
        // Deleting each singleton makes the next instance() call build a new one, so no list,
        // index or parsed flight carries over from an earlier case.
        delete FlightLogs::instance();
        delete FlightLogsAnalysis::instance();
        delete FlightLogsDownload::instance();
        m_work.reset(new QTemporaryDir);
        m_out.reset(new QTemporaryDir);
        QVERIFY(m_work->isValid() && m_out->isValid());
        // The folder path is relative ("./Flight_Log/"), so the current folder decides which
        // Flight_Log is read.
        QVERIFY(QDir::setCurrent(work()));
    }

    void beforeFirstScan()
    {
        FlightLogs *logs = FlightLogs::instance();
        // Before any scan the index is 0, the count text reads zero and the selected entry is
        // empty text.
        QCOMPARE(logs->selectedIndex(), 0);
        QCOMPARE(logs->getFileCount(), QStringLiteral("Total Flights: 0"));
        QCOMPARE(logs->getLogsList(), QString());
        QCOMPARE(logs->getFolderPath(), QStringLiteral("./Flight_Log/"));
        // No folder yet: an empty list.
        QCOMPARE(logs->logsList(), QStringList());
        // Scanning a folder that does not exist still leaves the count at zero.
        QCOMPARE(logs->getFileCount(), QStringLiteral("Total Flights: 0"));
    }

    void records_data()
    {
        // Each row gives the files to write, the entries logsList() must return in order, and the
        // number getFileCount() must report.
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("count");
        // Entries write the folder as ".//Flight_Log/" before the file name; the doubled slash is
        // part of the expected text.
        const QString path = QStringLiteral(".//Flight_Log/");

        // An entry reads drone id, flight id, start, end and path, with both times shown in UTC.
        QTest::newRow("the layout's example")
            << Files{{"F7_teledata.csv", kPartExample}}
            << QStringList{"12,F7,9 Jan 2020 9:05:07 AM,9 Jan 2020 9:31:40 AM," + path + "F7_teledata.csv"} << 1;
        // Of these five files only a_teledata.csv is listed: upper-case forms of the suffix or
        // extension, and the flightdata file, are not scanned.
        QTest::newRow("suffix and name are case-sensitive")
            << Files{{"a_teledata.csv", kPartExample}, {"A_TELEDATA.CSV", kPartExample},
                     {"b_TELEDATA.csv", kPartExample}, {"c_teledata.CSV", kPartExample},
                     {"F7_flightdata.csv", kPartExample}}
            << QStringList{"12,F7,9 Jan 2020 9:05:07 AM,9 Jan 2020 9:31:40 AM," + path + "a_teledata.csv"} << 1;
        // Key values are appended in the order their lines appear and EndTime closes the entry
        // with the path, so here the end time comes third and the StartTime line after it is never
        // read.
        QTest::newRow("EndTime before StartTime ends the entry")
            << Files{{"F7_teledata.csv", QByteArray(FX::header()) + "DroneId,12\nFlightId,F7\nEndTime,1578562300\n"
                                                                       "StartTime,1578560707\n"}}
            << QStringList{"12,F7,9 Jan 2020 9:31:40 AM," + path + "F7_teledata.csv"} << 1;
        // Without EndTime the entry has no path; it is still listed, but the count leaves it out:
        // one entry, count 0.
        QTest::newRow("no EndTime: listed, not counted")
            << Files{{"F7_teledata.csv", QByteArray(FX::header()) + "DroneId,12\nFlightId,F7\nStartTime,1578560707\n"}}
            << QStringList{"12,F7,9 Jan 2020 9:05:07 AM"} << 0;
        // A key line with no value gives an empty part, and an empty time reads as second 0, 1 Jan
        // 1970 12:00:00 AM.
        QTest::newRow("key lines without a value")
            << Files{{"F7_teledata.csv", QByteArray(FX::header()) + "DroneId\nFlightId,F7\nStartTime\nEndTime,\n"}}
            << QStringList{",F7,1 Jan 1970 12:00:00 AM,1 Jan 1970 12:00:00 AM," + path + "F7_teledata.csv"} << 1;
        // Empty fields are skipped, so "StartTime,,0" reads 0 and "EndTime,,,60" reads 60, one
        // minute later.
        QTest::newRow("an empty field moves the value left")
            << Files{{"F7_teledata.csv", QByteArray(FX::header()) + "DroneId,,12\nFlightId,,,F7\n"
                                                                       "StartTime,,0\nEndTime,,,60\n"}}
            << QStringList{"12,F7,1 Jan 1970 12:00:00 AM,1 Jan 1970 12:01:00 AM," + path + "F7_teledata.csv"} << 1;
        // Rows with too few fields and a blank line hold no key, so no entry is made and nothing
        // is counted.
        QTest::newRow("short rows and no summary: nothing listed")
            << Files{{"F7_teledata.csv", QByteArray(FX::header()) + "1,2\n3\n\n"}} << QStringList{} << 0;
        // The non-numeric time "soon" shows as second 0; the drone id is kept as text and need not
        // be a number.
        QTest::newRow("Unix time 0 and text that is no number")
            << Files{{"F7_teledata.csv", QByteArray(FX::header()) + "DroneId,D1\nFlightId,F7\nStartTime,0\n"
                                                                       "EndTime,soon\n"}}
            << QStringList{"D1,F7,1 Jan 1970 12:00:00 AM,1 Jan 1970 12:00:00 AM," + path + "F7_teledata.csv"} << 1;
        // Trailing carriage returns are dropped from values; 43200 and 46800 are noon and 1 PM,
        // and the DroneId 99 after EndTime starts no second entry.
        QTest::newRow("CRLF lines, and nothing read after EndTime")
            << Files{{"F7_teledata.csv", QByteArray(FX::header()) + "DroneId,12\r\nFlightId,F7\r\nStartTime,43200\r\n"
                                                                       "EndTime,46800\r\nDroneId,99\r\n"}}
            << QStringList{"12,F7,1 Jan 1970 12:00:00 PM,1 Jan 1970 1:00:00 PM," + path + "F7_teledata.csv"} << 1;
        // old_teledata.csv gets age 100 and new_teledata.csv age 0, so the newer file's entry
        // comes first; both are counted.
        QTest::newRow("newest file first")
            << Files{{"old_teledata.csv", FX::summary("1", "F1", 0, 60)},
                     {"new_teledata.csv", FX::summary("2", "F2", 0, 60)}}
            << QStringList{"2,F2,1 Jan 1970 12:00:00 AM,1 Jan 1970 12:01:00 AM," + path + "new_teledata.csv",
                           "1,F1,1 Jan 1970 12:00:00 AM,1 Jan 1970 12:01:00 AM," + path + "old_teledata.csv"}
            << 2;
    }

    void records()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, entries);
        QFETCH(int, count);
        // Listed files get older in the table's order; the rest do not matter.
        for (int i = 0; i < files.size(); ++i)
            write(files.at(i).first, files.at(i).second, files.at(i).first.startsWith("old") ? 100 : 0);
        FlightLogs *logs = FlightLogs::instance();
        QCOMPARE(logs->logsList(), entries);
        QCOMPARE(logs->getFileCount(), QStringLiteral("Total Flights: %1").arg(count));
        // getLogsList() returns the entry at the selected index, which is 0 after a fresh start,
        // or empty text when the list is empty.
        QCOMPARE(logs->getLogsList(), entries.value(0));
        // One past the last entry is out of range and yields empty text.
        logs->setFileIndex(entries.size());
        QCOMPARE(logs->getLogsList(), QString());
    }

    void rescanAtEveryRead()
    {
        FlightLogs *logs = FlightLogs::instance();
        write("F7_teledata.csv", kPartExample);
        // Each logsList() call reads the folder again, so adding or removing a file changes the
        // next result with no other call in between.
        QCOMPARE(logs->logsList().size(), 1);
        write("F8_teledata.csv", FX::telemetry("12", "F8", 0, 2));
        QCOMPARE(logs->logsList().size(), 2);
        QCOMPARE(logs->getFileCount(), QStringLiteral("Total Flights: 2"));
        QVERIFY(QFile::remove(FX::folder(work()) + "/F7_teledata.csv"));
        QCOMPARE(logs->logsList().size(), 1);
    }

    void dateTimes_data()
    {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("dateTime");
        // Times show in UTC as day, short month and year, then a 12-hour time with an unpadded
        // hour and AM or PM.
        QTest::newRow("the layout's example") << "1578560707" << "9 Jan 2020 9:05:07 AM";
        QTest::newRow("half past midnight") << "1800" << "1 Jan 1970 12:30:00 AM";
        QTest::newRow("noon") << "43200" << "1 Jan 1970 12:00:00 PM";
        QTest::newRow("afternoon") << "47105" << "1 Jan 1970 1:05:05 PM";
        QTest::newRow("last second of the day") << "86399" << "1 Jan 1970 11:59:59 PM";
        // Text that is not a number, a negative value and a value too large all fall back to
        // second 0.
        QTest::newRow("not a number") << "abc" << "1 Jan 1970 12:00:00 AM";
        QTest::newRow("negative") << "-5" << "1 Jan 1970 12:00:00 AM";
        QTest::newRow("beyond any calendar") << "99999999999999999999" << "1 Jan 1970 12:00:00 AM";
    }

    void dateTimes()
    {
        QFETCH(QString, seconds);
        QFETCH(QString, dateTime);
        QCOMPARE(FlightLogs::instance()->getDateTime(seconds), dateTime);
        // The part from the fourth space-separated section on is the time of day, e.g. "9:05:07
        // AM"; both classes' getTime must return that part alone.
        const QString time = dateTime.section(QLatin1Char(' '), 3);
        QCOMPARE(FlightLogs::instance()->getTime(seconds), time);
        QCOMPARE(FlightLogsAnalysis::instance()->getTime(seconds), time);
    }

    // --- copy-out ---

    void copyTakesOnlyTheFlightsOwnFiles_data()
    {
        QTest::addColumn<QString>("flightId");
        QTest::addColumn<QStringList>("copied");
        // F7 must not take the F71 files, F71 takes only its own, and "f7" still takes F7's files,
        // so the id is matched without regard to case.
        QTest::newRow("F7 beside F71") << "F7" << QStringList{"F7_flightdata.csv", "F7_teledata.csv"};
        QTest::newRow("F71") << "F71" << QStringList{"F71_flightdata.csv", "F71_teledata.csv"};
        QTest::newRow("case-insensitive") << "f7" << QStringList{"F7_flightdata.csv", "F7_teledata.csv"};
        // F9 has a telemetry file and no event file, so exactly one file is copied.
        QTest::newRow("one match") << "F9" << QStringList{"F9_teledata.csv"};
    }

    void copyTakesOnlyTheFlightsOwnFiles()
    {
        QFETCH(QString, flightId);
        QFETCH(QStringList, copied);
        write("F71_teledata.csv", FX::telemetry("12", "F71", 100, 3));
        write("F71_flightdata.csv", "time,event,detail\n100,Takeoff,F71\n");
        write("F7_teledata.csv", FX::telemetry("12", "F7", 0, 2));
        write("F7_flightdata.csv", "time,event,detail\n0,Takeoff,F7\n");
        write("F9_teledata.csv", FX::telemetry("12", "F9", 0, 1));
        // A folder holding the id is no file to copy.
        QVERIFY(QDir().mkpath(FX::folder(work()) + "/F7"));

        FlightLogsDownload *download = FlightLogsDownload::instance();
        // fileLogsSaved is counted per setFilePath1 call; a call that copies files emits it once
        // here.
        QSignalSpy saved(download, &FlightLogsDownload::fileLogsSaved);
        download->setFilePath1(m_out->path(), flightId);
        QCOMPARE(saved.count(), 1);
        // Sorted by name, the output folder must hold exactly the copied files and nothing hidden.
        QCOMPARE(QDir(m_out->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 copied);
        for (const QString &name : copied)
            QCOMPARE(readAll(m_out->path() + "/" + name), readAll(FX::folder(work()) + "/" + name));
    }

    void copyWithoutAFlight_data()
    {
        QTest::addColumn<QString>("flightId");
        // An empty id, an unknown id and a bare prefix of F7 each copy nothing and emit no signal.
        QTest::newRow("empty id") << "";
        QTest::newRow("no such flight") << "F8";
        QTest::newRow("only a prefix of one") << "F";
    }

    void copyWithoutAFlight()
    {
        QFETCH(QString, flightId);
        write("F7_teledata.csv", kPartExample);
        write("F7_flightdata.csv", "time,event,detail\n");
        QSignalSpy saved(FlightLogsDownload::instance(), &FlightLogsDownload::fileLogsSaved);
        FlightLogsDownload::instance()->setFilePath1(m_out->path(), flightId);
        QCOMPARE(saved.count(), 0);
        QVERIFY(QDir(m_out->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    void copyIntoAFolderWithABlankChosenAsUrl()
    {
        write("F7_teledata.csv", kPartExample);
        const QString chosen = m_out->path() + "/my flights";
        QVERIFY(QDir().mkpath(chosen));
        FlightLogsDownload *download = FlightLogsDownload::instance();
        // localFolder turns a file URL into a local path with the blank kept; a URL that is not
        // local gives empty text.
        const QString folder = download->localFolder(QUrl::fromLocalFile(chosen));
        QCOMPARE(folder, chosen);
        QCOMPARE(download->localFolder(QUrl("https://example.invalid/x")), QString());
        QSignalSpy saved(download, &FlightLogsDownload::fileLogsSaved);
        download->setFilePath1(folder, "F7");
        QCOMPARE(saved.count(), 1);
        QCOMPARE(readAll(chosen + "/F7_teledata.csv"), QString::fromLatin1(kPartExample));
    }

    // An earlier copy is the operator's (edited, perhaps): it stays, and the
    // new copy takes the next free name, which the page says.
    void copyKeepsAnEarlierCopy()
    {
        write("F7_teledata.csv", kPartExample);
        // The earlier copy holds 4096 'x' bytes, so any overwrite by the new copy would show.
        QFile earlier(m_out->path() + "/F7_teledata.csv");
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write(QByteArray(4096, 'x'));
        earlier.close();
        QSignalSpy saved(FlightLogsDownload::instance(), &FlightLogsDownload::fileLogsSaved);
        FlightLogsDownload::instance()->setFilePath1(m_out->path(), "F7");
        QCOMPARE(saved.count(), 1);
        QCOMPARE(readAll(m_out->path() + "/F7_teledata.csv"), QString(4096, 'x'));
        // The new copy gets " (2)" before the extension, and savedFiles lists only the path this
        // call wrote.
        QCOMPARE(readAll(m_out->path() + "/F7_teledata (2).csv"), QString::fromLatin1(kPartExample));
        QCOMPARE(FlightLogsDownload::instance()->savedFiles(), QStringList {m_out->path() + "/F7_teledata (2).csv"});
    }

    void copyRefused_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<int>("savedSignals");
        QTest::addColumn<QStringList>("left");
        // The chosen "folder" is a file: nothing can go in.
        QTest::newRow("folder is a file") << "file" << 0 << QStringList{"regular"};
        // One destination is taken by a folder: it is left alone and the
        // copy takes the next free name; no temporary file is left behind.
        QTest::newRow("one destination is a folder")
            << "folder" << 1 << QStringList{"F7_flightdata (2).csv", "F7_flightdata.csv", "F7_teledata.csv"};
    }

    void copyRefused()
    {
        QFETCH(QString, blocker);
        QFETCH(int, savedSignals);
        QFETCH(QStringList, left);
        write("F7_teledata.csv", kPartExample, 10);
        write("F7_flightdata.csv", "time,event,detail\n");
        QString target = m_out->path();
        if (blocker == "file") {
            // Opening for writing creates an empty regular file, whose path then becomes the
            // target "folder".
            QFile regular(target + "/regular");
            QVERIFY(regular.open(QIODevice::WriteOnly));
            target += "/regular";
        } else {
            // A folder named like the event file takes that name, so the event copy goes to
            // "F7_flightdata (2).csv" while the telemetry copy keeps its own name.
            QVERIFY(QDir(target).mkdir("F7_flightdata.csv"));
        }
        QSignalSpy saved(FlightLogsDownload::instance(), &FlightLogsDownload::fileLogsSaved);
        FlightLogsDownload::instance()->setFilePath1(target, "F7");
        // A file as target gives no signal; a folder in one file's way still gives one.
        QCOMPARE(saved.count(), savedSignals);
        QCOMPARE(QDir(m_out->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 left);
        if (blocker == "folder")
            QCOMPARE(readAll(m_out->path() + "/F7_teledata.csv"), QString::fromLatin1(kPartExample));
    }

    void copyLeavesLinksBehind()
    {
        QFile outside(work() + "/secret.txt");
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("not a flight\n");
        outside.close();
        write("F7_teledata.csv", kPartExample);
        // The event file is a symbolic link to a file outside Flight_Log; only the real telemetry
        // file may reach the output.
        QVERIFY(QFile::link(work() + "/secret.txt", FX::folder(work()) + "/F7_flightdata.csv"));
        FlightLogsDownload::instance()->setFilePath1(m_out->path(), "F7");
        QCOMPARE(QDir(m_out->path()).entryList(QDir::Files), QStringList{"F7_teledata.csv"});
    }

    // --- statistics ---

    void threeRows()
    {
        write("F7_teledata.csv", QByteArray(FX::header()) + FX::row(10, 16.5, 1, 2, 300, 3, 1.234, 1578560707)
                                     + FX::row(20, 16.0, -4, 5, 500, 6, 2.5, 1578560708)
                                     + FX::row(15, 15.5, 7, -8, 400, 9, 4, 1578560709)
                                     + FX::summary("12", "F7", 1578560707, 1578560709));
        // parseFile() reads the flight at the selected index, so select() must run before it.
        select("F7");
        FlightLogsAnalysis *a = FlightLogsAnalysis::instance();
        a->parseFile();
        QCOMPARE(a->getCount(), 3);
        // Duration counts one second per row: 3 rows give "0 min,3 sec".
        QCOMPARE(a->getDuration(), QStringLiteral("0 min,3 sec"));
        QCOMPARE(a->getDate(), QStringLiteral("9 Jan 2020"));
        const QList<double> alt{10, 20, 15}, batt{16.5, 16.0, 15.5}, pitch{1, -4, 7}, roll{2, 5, -8},
            speed{300, 500, 400}, yaw{3, 6, 9}, dist{1.23, 2.5, 4};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(a->getAltChartData(i), alt[i]);
            QCOMPARE(a->getBatteryChartData(i), batt[i]);
            QCOMPARE(a->getPitchChartData(i), pitch[i]);
            QCOMPARE(a->getRollChartData(i), roll[i]);
            QCOMPARE(a->getSpeedChartData(i), speed[i]);
            QCOMPARE(a->getYawChartData(i), yaw[i]);
            QCOMPARE(a->getDistanceChartData(i), dist[i]);
        }
        // Indexes below 0 or at or past the row count read 0 for every series.
        for (int i : {-1, 3, 100}) {
            QCOMPARE(a->getAltChartData(i), 0.0);
            QCOMPARE(a->getRollChartData(i), 0.0);
            QCOMPARE(a->getDistanceChartData(i), 0.0);
        }
        QCOMPARE(a->getAltMinY(), 10.0);
        QCOMPARE(a->getAltMaxY(), 20.0);
        QCOMPARE(a->getSpeedMinY(), 300.0);
        QCOMPARE(a->getSpeedMaxY(), 500.0);
        QCOMPARE(a->getBatteryMinY(), 15.5);
        QCOMPARE(a->getBatteryMaxY(), 16.5);
        QCOMPARE(a->getDistMaxY(), 4.0);
        // The attitude axis spans pitch, roll and yaw together: the smallest is roll -8 and the
        // largest yaw 9.
        QCOMPARE(a->getRollMinY(), -8.0);
        QCOMPARE(a->getRollMaxY(), 9.0);
        // Averages over the rows: (10+20+15)/3 is 15 and (300+500+400)/3 is 400, the speed shown
        // with "cm/sec".
        QCOMPARE(a->getAvgAltitude(), QStringLiteral("15"));
        QCOMPARE(a->getAvgSpeed(), QStringLiteral("400 cm/sec"));
        // Table rows keep the written fields, including the fixture's position and mode columns,
        // and end with the time of day of the last field.
        QCOMPARE(a->logsList(),
                 (QStringList{"10,16.5,54.680000,25.280000,12,0.8,1,2,GUIDED,300,3,1.234,9:05:07 AM",
                              "20,16,54.680000,25.280000,12,0.8,-4,5,GUIDED,500,6,2.5,9:05:08 AM",
                              "15,15.5,54.680000,25.280000,12,0.8,7,-8,GUIDED,400,9,4,9:05:09 AM"}));
    }

    void rowsAsWritten_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<double>>("altBattPitchRollSpeedYawDist");
        QTest::addColumn<QString>("tableRow");
        // Chart values come from fields 1, 2, 7, 8, 10, 11 and 12, here 12.5, 16, 5, 6, 7, 8, 9;
        // quotes are dropped for the chart but stay in the table, and 1800 shows as 12:30:00 AM.
        // In the empty-field row the field is dropped, so 8, 9 and 43200 land in speed, yaw and
        // distance and the time field is empty, read as second 0.
        QTest::newRow("altitude in quotes") << QByteArray("\"12.5\",16,1,2,3,4,5,6,M,7,8,9,1800\n")
                                            << QList<double>{12.5, 16, 5, 6, 7, 8, 9}
                                            << "\"12.5\",16,1,2,3,4,5,6,M,7,8,9,12:30:00 AM";
        // An empty field holds no position: speed and yaw come from the wrong
        // columns, as the layout reads them.
        QTest::newRow("an empty field") << QByteArray("1,16,1,2,3,4,5,6,,7,8,9,43200\n")
                                        << QList<double>{1, 16, 5, 6, 8, 9, 43200}
                                        << "1,16,1,2,3,4,5,6,7,8,9,43200,12:00:00 AM";
        // With two fields only, the rest chart as 0, the table pads the missing fields as empty,
        // and the time reads as second 0.
        QTest::newRow("a short row") << QByteArray("3,12\n") << QList<double>{3, 12, 0, 0, 0, 0, 0}
                                     << "3,12,,,,,,,,,,,12:00:00 AM";
        // Non-numeric fields chart as 0 while the table keeps them as written; 43200 shows as
        // noon.
        QTest::newRow("text that is no number") << QByteArray("x,y,1,2,3,4,p,r,M,s,w,d,43200\n")
                                                << QList<double>{0, 0, 0, 0, 0, 0, 0}
                                                << "x,y,1,2,3,4,p,r,M,s,w,d,12:00:00 PM";
    }

    void rowsAsWritten()
    {
        QFETCH(QByteArray, line);
        QFETCH(QList<double>, altBattPitchRollSpeedYawDist);
        QFETCH(QString, tableRow);
        write("F7_teledata.csv", QByteArray(FX::header()) + line + FX::summary("12", "F7", 0, 1));
        select("F7");
        FlightLogsAnalysis *a = FlightLogsAnalysis::instance();
        a->parseFile();
        QCOMPARE(a->getCount(), 1);
        // The expected list is in the order altitude, battery, pitch, roll, speed, yaw, distance.
        const QList<double> &v = altBattPitchRollSpeedYawDist;
        QCOMPARE(a->getAltChartData(0), v[0]);
        QCOMPARE(a->getBatteryChartData(0), v[1]);
        QCOMPARE(a->getPitchChartData(0), v[2]);
        QCOMPARE(a->getRollChartData(0), v[3]);
        QCOMPARE(a->getSpeedChartData(0), v[4]);
        QCOMPARE(a->getYawChartData(0), v[5]);
        QCOMPARE(a->getDistanceChartData(0), v[6]);
        QCOMPARE(a->logsList(), QStringList{tableRow});
    }

    void aSecondShorterFlightLeavesNothingOfTheFirst()
    {
        // Flight A has five rows and B one, so reading B after A proves parseFile() clears what A
        // left in indexes 1 to 4 and in every axis range.
        write("A_teledata.csv", FX::telemetry("12", "A", 1578560707, 5), 10);
        write("B_teledata.csv", QByteArray(FX::header()) + FX::row(-3, 11, 0.5, 0.25, 50, 0.75, 0.5, 0)
                                    + FX::summary("12", "B", 0, 1));
        write("C_teledata.csv", QByteArray(FX::header()) + FX::summary("12", "C", 0, 1), 20);
        FlightLogsAnalysis *a = FlightLogsAnalysis::instance();
        select("A");
        a->parseFile();
        QCOMPARE(a->getCount(), 5);
        QCOMPARE(a->getAltMaxY(), 14.0);
        select("B");
        a->parseFile();
        QCOMPARE(a->getCount(), 1);
        QCOMPARE(a->getAltChartData(0), -3.0);
        // Indexes 1 to 4 held A's samples; after B every series must read 0 there, so their sum is
        // 0.
        for (int i = 1; i < 5; ++i)
            QCOMPARE(a->getAltChartData(i) + a->getBatteryChartData(i) + a->getRollChartData(i)
                         + a->getPitchChartData(i) + a->getYawChartData(i) + a->getSpeedChartData(i)
                         + a->getDistanceChartData(i),
                     0.0);
        QCOMPARE(a->getAltMaxY(), -3.0);
        QCOMPARE(a->getAltMinY(), -3.0);
        QCOMPARE(a->getBatteryMaxY(), 11.0);
        QCOMPARE(a->getDistMaxY(), 0.5);
        // All attitude samples positive: the smallest of them, no 0 from a header.
        QCOMPARE(a->getRollMinY(), 0.25);
        QCOMPARE(a->getRollMaxY(), 0.75);
        QCOMPARE(a->getDate(), QStringLiteral("1 Jan 1970"));
        QCOMPARE(a->logsList().size(), 1);

        // A flight without rows keeps nothing of B either.
        select("C");
        a->parseFile();
        // With no rows every series and range reads 0, and both averages divide 0 by 0, which
        // prints "nan".
        QCOMPARE(a->getCount(), 0);
        QCOMPARE(a->getAltMaxY(), 0.0);
        QCOMPARE(a->getRollMinY(), 0.0);
        QCOMPARE(a->getAltChartData(0), 0.0);
        QCOMPARE(a->getAvgAltitude(), QStringLiteral("nan"));
        QCOMPARE(a->getAvgSpeed(), QStringLiteral("nan cm/sec"));
        QCOMPARE(a->getDuration(), QStringLiteral("0 min,0 sec"));
        QCOMPARE(a->logsList(), QStringList());
    }

    void durationCountsRowsAsSeconds()
    {
        write("F7_teledata.csv", FX::telemetry("12", "F7", 0, 125));
        select("F7");
        FlightLogsAnalysis::instance()->parseFile();
        QCOMPARE(FlightLogsAnalysis::instance()->getDuration(), QStringLiteral("2 min,5 sec"));
    }

    void nothingSelected()
    {
        FlightLogsAnalysis *a = FlightLogsAnalysis::instance();
        // With no scan there is no entry, and parseFile() leaves the table and event list empty.
        a->parseFile();
        QCOMPARE(a->getCount(), 0);
        QCOMPARE(a->logsList(), QStringList());
        QCOMPARE(a->dataList(), QStringList());
        // getPlanTypeName maps 0 to "Waypoints" and 2 to "Surveys" with no flight loaded.
        QCOMPARE(a->getPlanTypeName(0), QStringLiteral("Waypoints"));
        QCOMPARE(a->getPlanTypeName(2), QStringLiteral("Surveys"));
    }

    // The entry's text comes from inside the file: summary lines that push a
    // path of their own into the entry's fifth part never choose what is read.
    void entryTextNeverChoosesTheFile()
    {
        QFile other(work() + "/other.csv");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(QByteArray(FX::header()) + FX::row(999, 1, 1, 1, 1, 1, 1, 0) + FX::row(999, 1, 1, 1, 1, 1, 1, 0));
        other.close();
        write("F7_teledata.csv", QByteArray(FX::header()) + FX::row(10, 16, 1, 2, 3, 4, 5, 0)
                                     + "DroneId,12\nFlightId,F7\nFlightId,x\nFlightId,y\nFlightId,"
                                     + (work() + "/other.csv").toLatin1() + "\nEndTime,0\n");
        // The scan must come before setFileIndex so the list exists; each extra FlightId line adds
        // a part, pushing the planted path into the fifth part.
        FlightLogs::instance()->logsList();
        FlightLogs::instance()->setFileIndex(0);
        QCOMPARE(FlightLogs::instance()->getLogsList().split(',').value(4), work() + "/other.csv");
        FlightLogsAnalysis *a = FlightLogsAnalysis::instance();
        a->parseFile();
        // One row at altitude 10 proves F7's own file was read, not other.csv with its two rows at
        // 999.
        QCOMPARE(a->getCount(), 1);
        QCOMPARE(a->getAltChartData(0), 10.0);
        QCOMPARE(a->logsList().size(), 1);
    }

    void events()
    {
        write("F7_teledata.csv", kPartExample);
        // An event row needs three fields after empty ones are skipped: the "Waypoint" row has two
        // and is dropped, ",,Land,Done" reads as Land, Done, and the blank line is ignored.
        write("F7_flightdata.csv", "time,event,detail\n1578560707,Takeoff,Auto\n1578560710,Waypoint\n"
                                   "1578562300,,Land,Done\n\n");
        // The F71 file, the lower- and upper-case names and the .txt file are not read as F7's
        // events.
        write("F71_flightdata.csv", "time,event,detail\n1578560800,Other,Flight\n");
        write("f7_flightdata.csv", "time,event,detail\n1578560800,Lower,Case\n");
        write("F7_FLIGHTDATA.csv", "time,event,detail\n1578560800,Upper,Case\n");
        write("F7_flightdata.txt", "time,event,detail\n1578560800,Not,Csv\n");
        // A second event file of the flight: its header is no event.
        write("F7-2_flightdata.csv", "time,event,detail\n1800,Resume,Battery\n", 30);
        select("F7");
        // Events show only the time of day, and the row of the older F7-2 file comes after those
        // of F7's own.
        QCOMPARE(FlightLogsAnalysis::instance()->dataList(),
                 (QStringList{"9:05:07 AM,Takeoff,Auto", "9:31:40 AM,Land,Done", "12:30:00 AM,Resume,Battery"}));
    }
};

// Runs the cases with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFlightRecords)
#include "tst_flightrecords.moc"
