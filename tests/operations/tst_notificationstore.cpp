// The notification store, its "SQLITECIPHER" driver, the list model and the
// CSV export, on real SQLite files in a temporary working folder with the
// operations clock set by each case; the export is read back with Python's csv.
// How a station session leaves the store at its end is seen from this program
// started again as a session (--store-session) and ended by quit or signal.

#include <QAbstractItemModelTester>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSocketNotifier>
#include <QSqlRecord>
#include <QTextStream>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "FlightNotificationList.h"
#include "FlightNotifications.h"
#include "NotificationDownload.h"
#include "OperationsClock.h"
#include "SettingsHandler.h"
#include "SqlCipherDriver.h"
#include "../app/StoreFiles.h"
#include "StoredNotifications.h"
#include "TerminationSignals.h"
#include "databaseoperations.h"

namespace {

// Timestamp layout used to write rows straight into the table and to compare export and stored
// times; it matches the layout the store writes, so rows added through putRows sort and compare
// like rows added through the store.
const QString kStamp = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// The store's file name is relative, so every case's store lands in the working folder that init()
// switches to; the "-wal", "-shm" and ".unreadable-*" names are all built by appending to it.
const QString kStoreFile = QString::fromLatin1(databaseoperations::kFileName);

// Reads the list model's texts from row 0 downward, so the result is the list as shown, top first;
// cases compare it against the order they expect.
QStringList listTexts()
{
    // The list is a single instance shared by every case, which is why init() clears it and resets
    // its cap before each one.
    FlightNotificationList *list = FlightNotificationList::instance();
    QStringList texts;
    for (int r = 0; r < list->rowCount(); ++r)
        texts << list->data(list->index(r), FlightNotificationList::TextRole).toString();
    return texts;
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one compare
// the same; cases that need the difference check QFile::exists first.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written; a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A station session on the store of its working folder: rows written, then
// it runs until it is told to end ("quit" on its input ends it as the
// window's close does; SIGTERM and SIGINT through the station's handler).
int runStoreSession(int argc, char *argv[])
{
    // The session owns its own application object because this path runs instead of the test
    // suite, in a separate process started by the parent case.
    QCoreApplication app(argc, argv);
    // Lets SIGTERM and SIGINT end the event loop like "quit" does, so the store's closing at exit
    // is the same for all three ends the parent tries.
    quitOnTerminationSignals(&app);
    // Fifty rows go through the store before "ready" is printed; closedAtEveryExit counts 50
    // afterwards and uncheckedStoreUsedAsItIs expects 50 plus its own 5.
    for (int i = 0; i < 50; ++i)
        FlightNotifications::instance()->addFlightLogs(QStringLiteral("d1"), QStringLiteral("One"),
                                                       QStringLiteral("Warnings"), QString(),
                                                       QStringLiteral("session row %1").arg(i));
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    // Descriptor 0 is standard input; the notifier fires when the parent writes, and only a line
    // starting with "quit" ends the loop, any other line is read and ignored.
    QSocketNotifier quitLine(0, QSocketNotifier::Read);
    QObject::connect(&quitLine, &QSocketNotifier::activated, &app, [&] {
        if (in.readLine().startsWith("quit"))
            QCoreApplication::quit();
    });
    // "ready" only when the "-wal" file exists, which tells the parent the rows are still in the
    // log and there is something to fold in at exit; any other word makes the parent's
    // startsWith("ready") check fail with the session's output attached. Qt::endl flushes, so the
    // parent sees the line through the pipe at once.
    QTextStream(stdout) << (QFile::exists(kStoreFile + QStringLiteral("-wal")) ? "ready" : "no log")
                        << Qt::endl;
    return app.exec();
}

// A station that meets the store at the same moment as another: it says
// "ready", waits for "go" on its input, writes its rows and closes the store.
// Arguments: its tag and the number of rows.
int runRaceSession(int argc, char *argv[])
{
    // Arguments follow main's check: argv[2] is the tag that makes this station's texts distinct,
    // argv[3] the row count.
    QCoreApplication app(argc, argv);
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const int rows = QByteArray(argv[3]).toInt();
    // Written with stdio and flushed by hand because standard output to a pipe is buffered;
    // without the flush the parent would wait on a "ready" that never arrives.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char line[16] = {};
    // Blocks until the parent sends a line, so both stations start writing only after both are up;
    // end of input before any line gives exit code 2, which the parent's exit-code check reports.
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    for (int i = 0; i < rows; ++i)
        FlightNotifications::instance()->addFlightLogs(QStringLiteral("d1"), QStringLiteral("One"),
                                                       QStringLiteral("Warnings"), QString(),
                                                       QStringLiteral("%1 row %2").arg(tag).arg(i));
    // Closing here ends the station with its rows folded into the store before the process exits,
    // so the parent's checks on the live file see them.
    databaseoperations::instance()->closeDatabase();
    return 0;
}

// A station whose working folder cannot be written: run by root, it first
// becomes an ordinary user (the folder's rights hold for that one); exit 3
// when it cannot. It stores the given number of texts and ends.
int runTextsSession(int argc, char *argv[])
{
    // The identity is dropped before anything else and only when running as root, because root
    // could write into the folder despite its rights; both group and user must change, group
    // first, or the case cannot observe the folder's refusal.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        std::fputs("cannot become an ordinary user\n", stdout);
        return 3;
    }
    QCoreApplication app(argc, argv);
    // argv[2] is the number of texts, guaranteed present by main's argc check.
    const int texts = QByteArray(argv[2]).toInt();
    for (int i = 0; i < texts; ++i)
        FlightNotifications::instance()->addFlightLogs(QStringLiteral("d1"), QStringLiteral("One"),
                                                       QStringLiteral("Warnings"), QString(),
                                                       QStringLiteral("text %1").arg(i));
    // Reports whether the store ended up open; unmovableDamagedStoreSaidOnce expects "closed".
    std::fputs(databaseoperations::instance()->isOpen() ? "open\n" : "closed\n", stdout);
    return 0;
}

// A notification store of that many rows whose pages 3 to 10 are overwritten.
bool buildDamagedStore(const QString &path, int rows = 3000)
{
    // Builds the store with the FlightLogs layout and one prepared insert repeated, then
    // overwrites the pages named; false if either step fails, which lets callers wrap it in
    // QVERIFY.
    return storefiles::build(
               path,
               {QStringLiteral("CREATE TABLE FlightLogs (droneId VARCHAR, droneName VARCHAR, flightType VARCHAR, "
                               "flightId VARCHAR, flightTextLogs TEXT, logArrivalTime TIMESTAMP)"),
                QStringLiteral("INSERT INTO FlightLogs (droneId, droneName, flightType, flightId, flightTextLogs, "
                               "logArrivalTime) VALUES ('d1', '', 'Warnings', '', ?, '2026-03-01 11:00:00')")},
               3000)
           && storefiles::damagePages(path, 3, 10);
}

// Collects every message the process logs while it lives.
class LogCapture
{
public:
    // The list is cleared on construction, so lines() holds only messages logged while this
    // capture lives; one capture at a time, since the list is shared.
    LogCapture()
    {
        s_lines.clear();
        // The previous handler is kept so the destructor can put it back; messages are not passed
        // on to it while the capture is installed.
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    // Restoring on scope exit keeps a capture from one case from collecting the next case's
    // messages.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList lines() { return s_lines; }

private:
    // A plain function is needed because qInstallMessageHandler takes a function pointer with no
    // object, hence the static list; type and context are dropped, only the text is kept.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg) { s_lines << msg; }
    static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
QStringList LogCapture::s_lines;

} // namespace

// Each case runs in a fresh temporary folder with the operations clock pinned to m_now; the store,
// list and download objects are process-wide singletons, so init() and cleanup() reset the state
// they carry between cases.
class TestNotificationStore : public QObject
{
    Q_OBJECT

private:
    // Working folder at start-up, put back in cleanup() so the temporary folder can be removed.
    QString m_startDir;
    // Recreated in init() for every case; the QTemporaryDir deletes the folder and everything the
    // case wrote when it is replaced or destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The time the operations clock returns; init() sets it, and setNow() moves it so cases
    // control fold windows, cleanup ages and the names given to files kept aside.
    QDateTime m_now;

    void setNow(const QDateTime &t) { m_now = t; }

    void add(const QString &droneId, const QString &droneName, const QString &type,
             const QString &text, const QString &flightId = QString())
    {
        // Argument order differs from addFlightLogs: the flight id comes last here and defaults to
        // empty, so most cases can leave it out.
        FlightNotifications::instance()->addFlightLogs(droneId, droneName, type, flightId, text);
    }

    // Writes rows straight into the table, in this order, for the filters.
    void putRows(const QList<QStringList> &rows)
    {
        // Opening first ensures the table exists, since the insert below names FlightLogs
        // directly.
        QVERIFY(databaseoperations::instance()->openDatabase());
        QSqlQuery q(databaseoperations::instance()->database());
        for (const QStringList &r : rows) {
            // Each row supplies five values and the clock's time is bound as the sixth, so every
            // fixture row carries the same arrival time and result order rests on insertion order
            // alone.
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO FlightLogs VALUES (?, ?, ?, ?, ?, ?)")));
            for (const QString &v : r)
                q.addBindValue(v);
            q.addBindValue(m_now.toString(kStamp));
            // The driver's error text is shown on failure, so a schema mismatch names its cause.
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }

    void useKeyFile(const QString &key)
    {
        // An empty array when key is null, which leaves no key setting at all and so a plain
        // store; a non-null key writes a key file and points the key setting at it.
        QJsonArray settings;
        if (!key.isNull()) {
            const QString path = m_dir->filePath(QStringLiteral("store.key"));
            // The key is written on the first line with another line after it, so only the first
            // line can be the key for the encrypted cases to read their rows back.
            QVERIFY(writeFile(path, key.toUtf8() + "\nsecond line is no key\n"));
            settings.append(QJsonObject {{QString::fromLatin1(databaseoperations::kKeyFileSetting), path}});
        }
        QVERIFY(SettingsHandler::writeSettingsArray(settings));
        // Closing forces the next store operation to open again and pick up the new settings;
        // without it the old connection and key would stay in use.
        databaseoperations::instance()->closeDatabase();
    }

    QStringList asideFiles() const
    {
        // Files the store set aside carry the ".unreadable-" suffix after the store's name; sorted
        // by name, a kept main file comes before its "-shm" and "-wal".
        return QDir(m_dir->path()).entryList({kStoreFile + QStringLiteral(".unreadable-*")}, QDir::Files);
    }

    // A QSQLITE connection of the test's own on the store's file.
    QSqlDatabase plainSqlite(const QString &name)
    {
        // The system SQLite driver, not the cipher one, so cases can check what a plain reader
        // sees in the store's file; the caller owns removing the connection, and cleanup() removes
        // any left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_dir->filePath(kStoreFile));
        return db;
    }

    // A session that wrote its rows through the log, killed outright: the
    // file, its log and the log's index stay as it left them.
    void killSessionWithItsLog()
    {
        // Runs this same program in store-session mode with the case's folder as its working
        // folder, so the session writes into the store the case then inspects.
        QProcess session;
        session.setWorkingDirectory(m_dir->path());
        session.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--store-session")});
        QVERIFY(session.waitForStarted());
        QByteArray said;
        // Output is gathered until a full line arrives or the session dies, whichever comes first,
        // with a 60 s limit.
        QVERIFY(QTest::qWaitFor([&] {
            said += session.readAllStandardOutput();
            return said.contains('\n') || session.state() == QProcess::NotRunning;
        }, 60000));
        // "ready" proves the session still had its log when it spoke; anything else fails here
        // with the session's error output appended.
        QVERIFY2(said.startsWith("ready"), (said + session.readAllStandardError()).constData());
        // kill() ends the session without letting its signal handler run, so nothing closes the
        // store and the file, its "-wal" and "-shm" stay as written.
        session.kill();
        QVERIFY(session.waitForFinished(60000));
    }

    static int storedCount()
    {
        // Counted through storedNotifications(), which goes through the store the same way the
        // other cases do, so it also opens the store if closed.
        return storedNotifications().size();
    }

private slots:
    void initTestCase()
    {
        // Captured once before any case changes the working folder.
        m_startDir = QDir::currentPath();
        // The cipher driver must be registered before any case asks for it by name, either
        // directly or through the store.
        SqlCipherDriver::registerDriver();
    }

    void init()
    {
        // A new folder per case, so no case sees another's store, key file or exports.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // The store's file name is relative, so this makes the store for the case live in the new
        // folder.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        // The previous case's connection points at the old folder; closing makes the next
        // operation open in the new one.
        databaseoperations::instance()->closeDatabase();
        // Without this the first row of a case could fold into the last row of the previous case.
        FlightNotifications::instance()->forgetLastAccepted();
        FlightNotificationList::instance()->setCapacity(FlightNotificationList::kMaxRows);
        FlightNotificationList::instance()->clearListData();
        m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0));
        // The clock returns whatever m_now holds when asked, so setNow() takes effect on the
        // store's next call with no further wiring.
        OperationsClock::setSource([this] { return m_now; });
    }

    void cleanup()
    {
        databaseoperations::instance()->closeDatabase();
        // Cases that shorten the cleanup interval get it restored here, so later cases are not
        // cleaned up early.
        FlightNotifications::instance()->setCleanupInterval(FlightNotifications::kCleanupIntervalMs);
        OperationsClock::setSource({});
        QDir::setCurrent(m_startDir);
        // Removing connections the cases added lets the next case add one of the same name.
        for (const QString &name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
    }

    // ---- store ----

    // A repeat folds only into the row right before it (same drone, name,
    // kind, flight and text, within the window, written by this link):
    // every other row stays, in the order things happened, and nothing is
    // deleted. Each event is {droneId, kind, text, seconds after the last,
    // a new link first}; the rows as stored, "text|count".
    void repeatsFoldOnlyIntoTheRowBefore_data()
    {
        // Each event is "drone|kind|text|seconds" with an optional fifth field "new"; each
        // expected row is "text|count".
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("rows");
        // One second past the fold window, so the second of two otherwise equal events falls
        // outside it.
        const QString w = QString::number(FlightNotifications::kFoldWindowS + 1);
        // Arm and disarm alternate, so each event's row before is the other text: none folds, and
        // all six stay in order.
        QTest::newRow("arm and disarm three times, 4 s apart")
            << QStringList {"S1|Flight|Vehicle armed|4", "S1|Flight|Vehicle disarmed|4", "S1|Flight|Vehicle armed|4",
                            "S1|Flight|Vehicle disarmed|4", "S1|Flight|Vehicle armed|4", "S1|Flight|Vehicle disarmed|4"}
            << QStringList {"Vehicle armed|1", "Vehicle disarmed|1", "Vehicle armed|1",
                            "Vehicle disarmed|1", "Vehicle armed|1", "Vehicle disarmed|1"};
        // Three "Low battery" 1 s apart: the second and third each find the first row right before
        // them and fold, giving "Low battery|3", then "Landed|1".
        QTest::newRow("one event three times in a row")
            << QStringList {"S1|Flight|Low battery|1", "S1|Flight|Low battery|1", "S1|Flight|Low battery|1",
                            "S1|Flight|Landed|1"}
            << QStringList {"Low battery|3", "Landed|1"};
        // All at the same second, but the drone or kind differs from the row before each time, so
        // three rows stay.
        QTest::newRow("the same second, another drone or kind")
            << QStringList {"d1|Warnings|Low battery|0", "d2|Flight|Low battery|0", "d2|Warnings|Low battery|0"}
            << QStringList {"Low battery|1", "Low battery|1", "Low battery|1"};
        // With no drone id, only the new link after the second event keeps its "Vehicle armed"
        // from folding into the first link's rows, which are a different vehicle.
        QTest::newRow("two vehicles with no id, one link each")
            << QStringList {"|Flight|Vehicle armed|1", "|Flight|Vehicle disarmed|1", "|Flight|Vehicle armed|1|new",
                            "|Flight|Vehicle disarmed|1"}
            << QStringList {"Vehicle armed|1", "Vehicle disarmed|1", "Vehicle armed|1", "Vehicle disarmed|1"};
        QTest::newRow("after the window")
            << QStringList {"S1|Flight|Restarted|1", "S1|Flight|Restarted|" + w}
            << QStringList {"Restarted|1", "Restarted|1"};
    }

    void repeatsFoldOnlyIntoTheRowBefore()
    {
        // Each event advances the clock by its seconds field before writing, so the gaps are
        // relative to the event before, not to init()'s time.
        QFETCH(QStringList, events);
        QFETCH(QStringList, rows);
        QStringList times;
        for (const QString &event : events) {
            const QStringList f = event.split('|');
            // A new link is begun before that event's time is set and its row written.
            if (f.value(4) == QLatin1String("new"))
                FlightNotifications::instance()->beginLinkRows();
            setNow(m_now.addSecs(f.at(3).toInt()));
            // The times are collected but the case only compares texts and counts below.
            times << m_now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            // Drone name is left empty in every event, so the fold keys that differ are drone,
            // kind, text and link.
            add(f.at(0), QString(), f.at(1), f.at(2));
        }
        QStringList stored;
        for (const FlightNotificationRow &r : storedNotifications()) {
            // A folded row's stored text ends in " (×N)"; the pattern splits it back into text and
            // count, and an unfolded row counts as 1.
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(.*) \\(\u00d7(\\d+)\\)$")).match(r.text);
            stored << (m.hasMatch() ? m.captured(1) + '|' + m.captured(2) : r.text + QStringLiteral("|1"));
        }
        QCOMPARE(stored, rows);
        // Every event is in the record: the rows' counts add up to them.
        QCOMPARE(storedEvents(QStringLiteral("Flight")).size() + storedEvents(QStringLiteral("Warnings")).size(),
                 events.size());
    }

    // A folded row keeps the first time and the last, and a row of another
    // program written meanwhile is the row before: no fold over it.
    void foldedRowKeepsFirstAndLastTime()
    {
        // The first of the three writes happens one second after init()'s time; that is the time
        // the folded row must keep.
        const QString first = m_now.addSecs(1).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // Three writes, 1 s apart at +1, +2, +3: one row with count 3, first time +1, last time
        // +3, the clock's value after the loop.
        for (int i = 0; i < 3; ++i) {
            setNow(m_now.addSecs(1));
            add(QStringLiteral("S1"), QString(), QStringLiteral("Flight"), QStringLiteral("Low battery"));
        }
        QSqlQuery q(databaseoperations::instance()->database());
        // The join yields a row only for folded rows, so exactly one result proves one fold record
        // exists.
        QVERIFY(q.exec(QStringLiteral("SELECT logArrivalTime, lastArrivalTime, flightTextLogs FROM FlightLogs "
                                      "JOIN FlightLogRepeats ON logRow = FlightLogs.rowid")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), first);
        QCOMPARE(q.value(1).toString(), m_now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        QCOMPARE(q.value(2).toString(), FlightNotifications::foldedText(QStringLiteral("Low battery"), 3));
        QVERIFY(!q.next());
        // Written straight into the table, as another program would, so the store did not write
        // it; it becomes the row before the next add.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO FlightLogs (droneId, flightType, flightTextLogs, logArrivalTime) "
                                      "VALUES ('other', 'Flight', 'x', '2026-03-01 12:00:00')")));
        add(QStringLiteral("S1"), QString(), QStringLiteral("Flight"), QStringLiteral("Low battery"));
        // Three rows: the folded one, the other program's row, and the new "Low battery" that
        // could not fold across it.
        QCOMPARE(storedCount(), 3);
    }

    void cleanupAtInsert()
    {
        // The cleanup horizon is one day: the first row at t0 survives an insert at t0 + 1 day and
        // is removed by one at t0 + 1 day + 1 s.
        const QDateTime t0 = m_now;
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("old"));
        setNow(t0.addDays(1));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("exactly a day later"));
        QCOMPARE(storedCount(), 2); // a row exactly one day old stays
        setNow(t0.addDays(1).addSecs(1));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("a second more"));
        const auto rows = storedNotifications();
        // Two rows: "old" was removed on the third insert and the new "a second more" joined,
        // leaving "exactly a day later" oldest.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first().text, QStringLiteral("exactly a day later"));
    }

    void cleanupOnShortenedHourlyTick()
    {
        FlightNotifications *store = FlightNotifications::instance();
        const QDateTime t0 = m_now;
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("first"));
        setNow(t0.addSecs(10));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("second"));
        setNow(t0.addDays(1));
        // A 20 ms interval lets the cleanup timer fire several times during the short waits below.
        store->setCleanupInterval(20);
        // At exactly one day after t0, "first" is not yet older than the horizon, so ticks leave
        // both rows.
        QTest::qWait(100); // several ticks: nothing is old enough yet
        QCOMPARE(storedCount(), 2);
        setNow(t0.addDays(1).addSecs(1));
        // One second later the next tick removes "first"; QTRY_COMPARE polls until a tick has run.
        QTRY_COMPARE(storedCount(), 1);
        QCOMPARE(storedNotifications().first().text, QStringLiteral("second"));
    }

    void eachScheduleAddsATimer()
    {
        FlightNotifications *store = FlightNotifications::instance();
        // The constructor has already scheduled one timer; each further call adds another rather
        // than replacing it.
        const int before = store->cleanupTimerCount();
        QVERIFY(before >= 1); // the constructor's
        store->scheduleLogCleanup();
        QCOMPARE(store->cleanupTimerCount(), before + 1);
    }

    void filters_data()
    {
        // Names the store method to call, the drone argument, the kind for the two-argument calls,
        // and the list expected top first.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("drone");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("shown"); // top first
        // Fixture, in result order: "" W(1 X), A F(1 X), A F(2 Y), B W(2 Y), A W(1 X),
        // C NPNT(3 Z), D Custom(3 Z), E F(1 no name), F F(no id, no name).
        // A chosen drone shows its rows only, a chosen kind rows of it only.
        QTest::newRow("All X: repeats collapse, empty first text dropped")
            << "name" << "X" << "" << QStringList {"A"};
        // Rows of drone Z are C (NPNT) and D (Custom); the newer D is on top.
        QTest::newRow("All Z: its own rows only") << "name" << "Z" << "" << QStringList {"D", "C"};
        QTest::newRow("All, no drone: every drone") << "name" << "" << ""
            << QStringList {"F", "E", "D", "C", "A", "B", "A"};
        // X's Flight row with text A is the only Flight row named X.
        QTest::newRow("Flight X") << "flight" << "X" << "" << QStringList {"A"};
        // Flight rows: F, E, then Y's A and X's A; repeats of A by different drones stay separate
        // here.
        QTest::newRow("Flight, no drone") << "flight" << "" << "" << QStringList {"F", "E", "A", "A"};
        QTest::newRow("Warnings X") << "warnings" << "X" << "" << QStringList {"A"};
        QTest::newRow("Warnings, no drone: repeats and empty dropped") << "warnings" << "" << ""
            << QStringList {"A", "B"};
        // The NPNT call reads its own table, which this fixture does not create, so nothing is
        // shown.
        QTest::newRow("NPNT X: no such table") << "npnt" << "X" << "" << QStringList {};
        QTest::newRow("drone and kind") << "nameAndType" << "Z" << "Custom" << QStringList {"D"};
        QTest::newRow("drone and another kind") << "nameAndType" << "Z" << "Warnings" << QStringList {};
        // Drone id 2 is Y: its Warnings B and Flight A, newest first.
        QTest::newRow("drone id") << "droneId" << "2" << "" << QStringList {"B", "A"};
        // Every row, including the empty-text first row, unfiltered and with no repeat collapsing.
        QTest::newRow("everything") << "all" << "" << ""
            << QStringList {"F", "E", "D", "C", "A", "B", "A", "A", ""};
        QTest::newRow("unknown drone, All") << "name" << "Nobody" << "" << QStringList {};
        // The page's query: by the id the rows carry, named or not.
        QTest::newRow("page: drone 1, All") << "page" << "1" << "All" << QStringList {"E", "A"};
        QTest::newRow("page: drone 1, Flight") << "page" << "1" << "Flight" << QStringList {"E", "A"};
        QTest::newRow("page: drone 1, Warnings") << "page" << "1" << "Warnings" << QStringList {"A"};
        QTest::newRow("page: drone 2, Flight") << "page" << "2" << "Flight" << QStringList {"A"};
        // Warnings across drones: X's A and Y's B, with the empty-text row dropped.
        QTest::newRow("page: every drone, Warnings") << "page" << "" << "Warnings" << QStringList {"A", "B"};
        QTest::newRow("page: every drone, All") << "page" << "" << "All"
            << QStringList {"F", "E", "D", "C", "A", "B", "A"};
        // NPNT through the page with no Notifications table shows nothing.
        QTest::newRow("page: drone 3, NPNT: no such table") << "page" << "3" << "NPNT" << QStringList {};
    }

    void filters()
    {
        QFETCH(QString, call);
        QFETCH(QString, drone);
        QFETCH(QString, kind);
        QFETCH(QStringList, shown);
        // Nine fixture rows of drone id, name, kind, flight id and text, written in this order
        // with one shared time, so "top first" is reverse insertion order.
        putRows({{"1", "X", "Warnings", "", ""},
                 {"1", "X", "Flight", "", "A"},
                 {"2", "Y", "Flight", "", "A"},
                 {"2", "Y", "Warnings", "", "B"},
                 {"1", "X", "Warnings", "", "A"},
                 {"3", "Z", "NPNT", "", "C"},
                 {"3", "Z", "Custom", "", "D"},
                 {"1", "", "Flight", "", "E"},
                 {"", "", "Flight", "", "F"}});
        FlightNotifications *store = FlightNotifications::instance();
        // A row placed before the call: none of the expected lists hold "stale", so every call
        // must clear the list before filling it.
        FlightNotificationList::instance()->addAsset("stale", "", "", "", "stale", "", "name");
        if (call == "name")
            store->getLogsAsPerDroneName(drone);
        else if (call == "flight")
            store->getFlightTypeNotification(drone);
        else if (call == "warnings")
            store->getFlightWarningsNotification(drone);
        else if (call == "npnt")
            store->getNPNTTypeNotification(drone);
        else if (call == "nameAndType")
            store->getLogsAsPerDroneNameAndType(drone, kind);
        else if (call == "droneId")
            store->getLogsAsPerDroneId(drone);
        else if (call == "page")
            store->showRows(drone, kind);
        else
            store->readFlightLogs();
        QCOMPARE(listTexts(), shown);
        // Three Warnings rows are in the fixture (X empty, Y B, X A), whatever the call shown, so
        // the count does not depend on the list's filtering.
        QCOMPARE(store->getFlightWarningsCount(), 3);
    }

    // The drone chooser lists the store's drones by the id their rows carry,
    // labelled by the newest name stored for it.
    void storedDrones()
    {
        // An empty store gives an empty list, not an error.
        QCOMPARE(FlightNotifications::instance()->storedDrones(), QVariantList {});
        // d1 rows are named "Old name", unnamed, "Alpha", then unnamed again; the newest non-empty
        // name, "Alpha", is the label. d2 has no name, so its id is the label, and the row with a
        // name but no id adds no entry.
        putRows({{"d2", "", "Flight", "", "armed"},
                 {"d1", "Old name", "Warnings", "", "a"},
                 {"d1", "", "Flight", "", "b"},
                 {"d1", "Alpha", "Warnings", "", "c"},
                 {"", "Nameless", "Flight", "", "before the id"},
                 {"d1", "", "Flight", "", "d"}});
        QVariantList expected;
        // d1 is listed before d2 in the expected result.
        expected << QVariantMap {{"droneId", "d1"}, {"label", "Alpha"}}
                 << QVariantMap {{"droneId", "d2"}, {"label", "d2"}};
        QCOMPARE(FlightNotifications::instance()->storedDrones(), expected);
    }

    void npntFromItsOwnTable()
    {
        QVERIFY(databaseoperations::instance()->openDatabase());
        QSqlQuery q(databaseoperations::instance()->database());
        // The Notifications table has its own column names; the NPNT calls read from it, not from
        // FlightLogs.
        QVERIFY(q.exec("CREATE TABLE Notifications (DroneId, DroneName, Type, FlightId, TextLog, DateAndTime)"));
        QVERIFY(q.exec("INSERT INTO Notifications VALUES ('7', 'Other', 'NPNT', 'F1', 'Permission granted', "
                       "'2026-03-01 11:00:00')"));
        FlightNotificationList *list = FlightNotificationList::instance();
        // The row's drone name is "Other", so a name filter for "Mine" shows nothing.
        FlightNotifications::instance()->getNPNTTypeNotification(QStringLiteral("Mine"));
        QCOMPARE(list->rowCount(), 0);
        // The page's query goes by the drone id the row carries: 8 matches nothing, 7 matches the
        // one row.
        FlightNotifications::instance()->showRows(QStringLiteral("8"), QStringLiteral("NPNT"));
        QCOMPARE(list->rowCount(), 0);
        FlightNotifications::instance()->showRows(QStringLiteral("7"), QStringLiteral("NPNT"));
        QCOMPARE(list->rowCount(), 1);
        // An empty name means every drone, so the one row shows.
        FlightNotifications::instance()->getNPNTTypeNotification(QString());
        QCOMPARE(list->rowCount(), 1);
        // The top row's roles carry the Notifications columns mapped to the list's fields.
        const QModelIndex top = list->index(0);
        QCOMPARE(list->data(top, FlightNotificationList::DroneNameRole).toString(), QStringLiteral("Other"));
        QCOMPARE(list->data(top, FlightNotificationList::TypeRole).toString(), QStringLiteral("NPNT"));
        QCOMPARE(list->data(top, FlightNotificationList::FlightIdRole).toString(), QStringLiteral("F1"));
        QCOMPARE(list->data(top, FlightNotificationList::DateTimeRole).toString(),
                 QStringLiteral("2026-03-01 11:00:00"));
    }

    // Another program's SQLite file under the store's name is not written
    // into: it is kept aside and a store of the station's own starts.
    void fileOfAnotherProgramKeptAside()
    {
        {
            // A scope so the QSqlDatabase handle is gone before removeDatabase, which otherwise
            // warns that the connection is still in use.
            QSqlDatabase db = plainSqlite(QStringLiteral("maker"));
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("CREATE TABLE Other (x)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        // The other program's bytes, taken before the store touches the file, to compare with what
        // is set aside.
        const QByteArray foreign = fileBytes(kStoreFile);
        // The first add triggers the open that judges the file, sets it aside and creates a new
        // store.
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("lost"));
        FlightNotifications::instance()->readFlightLogs();
        QCOMPARE(listTexts(), QStringList {"lost"});
        QCOMPARE(databaseoperations::instance()->database().tables().contains(QStringLiteral("Other")), false);
        QVERIFY(NotificationDownload::instance()->getIsLogsPresent());
        // One file set aside, byte for byte the other program's file.
        QCOMPARE(asideFiles().size(), 1);
        QCOMPARE(fileBytes(asideFiles().first()), foreign);
    }

    // An empty file under the store's name holds nothing to keep: it becomes
    // the store, with its table.
    void emptyFileBecomesTheStore()
    {
        // A zero-length file under the store's name.
        QVERIFY(writeFile(kStoreFile, QByteArray()));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("first"));
        // The row was stored and nothing set aside: an empty file is taken as the store.
        QCOMPARE(storedCount(), 1);
        QVERIFY(asideFiles().isEmpty());
    }

    // A store whose header is intact but whose pages are not, and one cut
    // short: both opened before and lost every new notification in silence
    // (or with one message per text). Now the old file goes aside with one
    // message and every notification after it is stored and listed.
    void damagedStoreKeptAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("pages 3 to 10 overwritten") << "pages";
        QTest::newRow("cut to 204800 bytes") << "cut";
    }

    void damagedStoreKeptAside()
    {
        QFETCH(QString, damage);
        // 3000 rows in the FlightLogs layout, then damaged one of two ways.
        QVERIFY(storefiles::build(
            m_dir->filePath(kStoreFile),
            {QStringLiteral("CREATE TABLE FlightLogs (droneId VARCHAR, droneName VARCHAR, flightType VARCHAR, "
                            "flightId VARCHAR, flightTextLogs TEXT, logArrivalTime TIMESTAMP)"),
             QStringLiteral("INSERT INTO FlightLogs (droneId, droneName, flightType, flightId, flightTextLogs, "
                            "logArrivalTime) VALUES ('d1', '', 'Warnings', '', ?, '2026-03-01 11:00:00')")},
            3000));
        QVERIFY(damage == QLatin1String("pages") ? storefiles::damagePages(kStoreFile, 3, 10)
                                                 : storefiles::cut(kStoreFile, 204800));
        // The damaged bytes, kept to compare with what is set aside.
        const QByteArray damaged = fileBytes(kStoreFile);
        // Captured from here on, so only messages from the adds below are counted.
        LogCapture log;
        // Three adds 1 s apart: the first sets the damaged file aside, all three land in the new
        // store.
        for (int i = 0; i < 3; ++i) {
            setNow(m_now.addSecs(1));
            add(QStringLiteral("d1"), QString(), QStringLiteral("Warnings"), QStringLiteral("new %1").arg(i));
        }
        QCOMPARE(asideFiles().size(), 1);
        QCOMPARE(fileBytes(asideFiles().first()), damaged);
        QCOMPARE(storedCount(), 3);
        QVERIFY(NotificationDownload::instance()->getIsLogsPresent());
        FlightNotifications::instance()->getFlightWarningsNotification(QString());
        QCOMPARE(listTexts().size(), 3);
        // One message, naming where the old store is.
        const QStringList said = LogCapture::lines().filter(QStringLiteral("notification store"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(asideFiles().first()), qPrintable(said.first()));
        // At most one message about a malformed file, not one per text.
        QVERIFY(LogCapture::lines().filter(QStringLiteral("malformed")).size() <= 1);
    }

    // Two stations started in one working folder meet a damaged store at
    // the same moment, again and again: one keeps it aside, the other never
    // moves the new store the first one opened, every row of both is in the
    // live store and the live store is whole.
    void twoStationsMeetOneDamagedStore()
    {
        // Forty rows per station, so each round's live store must hold 80 rows with 80 distinct
        // texts.
        const int rows = 40;
        // A store large enough that judging it takes both stations a while:
        // their judgements overlap.
        QVERIFY(buildDamagedStore(m_dir->filePath(QStringLiteral("damaged.db")), 100000));
        // The damaged bytes are written afresh into a new folder each round, so every round starts
        // from the same file.
        const QByteArray damaged = fileBytes(m_dir->filePath(QStringLiteral("damaged.db")));
        // Twelve rounds, each a fresh pair of stations on a fresh copy.
        for (int round = 0; round < 12; ++round) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString live = dir.filePath(kStoreFile);
            QVERIFY(writeFile(live, damaged));
            QProcess stations[2];
            // The deleter kills any station still running when the round's scope ends, including
            // when a QVERIFY returns early, so no station outlives its folder.
            std::unique_ptr<QProcess[], void (*)(QProcess *)> stopper(stations, [](QProcess *p) {
                for (int i = 0; i < 2; ++i) {
                    if (p[i].state() != QProcess::NotRunning) {
                        p[i].kill();
                        p[i].waitForFinished();
                    }
                }
            });
            for (int i = 0; i < 2; ++i) {
                stations[i].setWorkingDirectory(dir.path());
                // Each station runs this program in race-session mode with its tag and row count,
                // in the round's folder.
                stations[i].start(QCoreApplication::applicationFilePath(),
                                  {QStringLiteral("--race-session"), QStringLiteral("station%1").arg(i),
                                   QString::number(rows)});
                QVERIFY(stations[i].waitForStarted());
            }
            for (QProcess &station : stations) {
                // Waits until each station says "ready" or ends; both have started before either
                // is given "go".
                QVERIFY(QTest::qWaitFor([&] { return station.canReadLine() || station.state() == QProcess::NotRunning; },
                                        60000));
                QCOMPARE(station.readLine(), QByteArray("ready\n"));
            }
            // Both hear "go" before either is waited for: a write waits in
            // the process object until its pipe is served.
            for (QProcess &station : stations)
                station.write("go\n");
            for (QProcess &station : stations)
                QVERIFY(station.waitForBytesWritten(60000));
            for (QProcess &station : stations) {
                // Both stations must end normally with code 0; their error output is shown
                // otherwise.
                QVERIFY(station.waitForFinished(60000));
                QVERIFY2(station.exitStatus() == QProcess::NormalExit && station.exitCode() == 0,
                         station.readAllStandardError().constData());
            }
            // Exactly one file set aside per round, byte for byte the damaged copy: the second
            // station neither set aside a second file nor moved the new store the first opened.
            const QStringList kept = QDir(dir.path()).entryList({kStoreFile + QStringLiteral(".unreadable-*")},
                                                                QDir::Files);
            QVERIFY2(kept.size() == 1, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(kept.join(", "))));
            QVERIFY2(fileBytes(dir.filePath(kept.first())) == damaged, qPrintable(QStringLiteral("round %1").arg(round)));

            const QString connection = QStringLiteral("race%1").arg(round);
            {
                // A plain connection of the case's own on the live file, named per round so rounds
                // do not share a connection.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
                db.setDatabaseName(live);
                QVERIFY(db.open());
                QSqlQuery q(db);
                // quick_check returns "ok" only when the file is whole.
                QVERIFY(q.exec(QStringLiteral("PRAGMA quick_check")) && q.next());
                QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
                // Every row of both stations is in the live store and all texts differ, since tags
                // differ; a lost or duplicated row shows in one of the two counts.
                QVERIFY2(q.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT flightTextLogs) FROM FlightLogs")),
                         qPrintable(q.lastError().text()));
                QVERIFY(q.next());
                QVERIFY2(q.value(0).toInt() == 2 * rows && q.value(1).toInt() == 2 * rows,
                         qPrintable(QStringLiteral("round %1: %2 rows").arg(round).arg(q.value(0).toInt())));
                // The query is finished and the connection closed before removeDatabase, which
                // needs the connection unused.
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(connection);
        }
    }

    // A damaged store in a working folder that cannot be written is judged
    // once for the whole session: one message, not one or two per text, and
    // the file stays as it is.
    void unmovableDamagedStoreSaidOnce()
    {
        // Built in the case's folder under the store's name.
        QVERIFY(buildDamagedStore(m_dir->filePath(kStoreFile)));
        const QByteArray damaged = fileBytes(kStoreFile);
        // The file stays readable and writable by its owner but not by group or others.
        QVERIFY(QFile::setPermissions(kStoreFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                                      | QFile::ReadGroup));
        // The folder loses its write right for everyone, so nothing can be created, renamed or
        // removed in it.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                         | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        // The folder's rights are given back when the case ends, so the temporary folder can be
        // deleted.
        auto restore = qScopeGuard([&] {
            QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        QProcess station;
        station.setWorkingDirectory(m_dir->path());
        // 200 texts, so one message per text would show as many lines, not one.
        station.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--texts-session"), QStringLiteral("200")});
        QVERIFY(station.waitForStarted());
        QVERIFY(station.waitForFinished(120000));
        const QByteArray out = station.readAllStandardOutput();
        // Messages go to standard error in the child; "otification store" matches whether the word
        // starts with a capital or not.
        const QStringList said = QString::fromLocal8Bit(station.readAllStandardError())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                     .filter(QStringLiteral("otification store"));
        // Exit code 3 is the child's report that it could not drop root; the case is skipped with
        // the child's words rather than failed.
        if (station.exitCode() == 3)
            QSKIP(qPrintable(QStringLiteral("the folder's rights cannot be tried: ") + QString::fromLocal8Bit(out)));
        QCOMPARE(station.exitCode(), 0);
        // The store ended closed: it could neither set the damaged file aside nor start a new one
        // in the folder.
        QCOMPARE(out, QByteArray("closed\n"));
        QVERIFY2(said.size() == 1, qPrintable(said.mid(0, 4).join(QLatin1Char('\n'))));
        // Run by root, the session is another user than the file's owner:
        // the store is that user's and is left as it is.
        QVERIFY2(said.first().contains(QStringLiteral("cannot be kept aside"))
                     || said.first().contains(QStringLiteral("cannot be written by this one; it is left as it is")),
                 qPrintable(said.first()));
        // The damaged file is unchanged and is still the only file in the folder: no aside copy,
        // no new store, no log beside it.
        QCOMPARE(fileBytes(kStoreFile), damaged);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList {kStoreFile});
    }

    void unusablePathThenRecovery()
    {
        // A working folder that no longer exists: nothing can be created in it.
        QTemporaryDir gone;
        // The case's working folder is moved to one that is then deleted, so relative paths point
        // nowhere.
        QVERIFY(QDir::setCurrent(gone.path()));
        QVERIFY(gone.remove());
        // Nothing can be stored: this text is dropped, and the count below shows it.
        add(QStringLiteral("d1"), QString(), QStringLiteral("Warnings"), QStringLiteral("nowhere"));
        // A stale row placed first shows that reading the logs clears the list even when the store
        // cannot open.
        FlightNotificationList::instance()->addAsset("stale", "", "", "", "stale", "", "name");
        FlightNotifications::instance()->readFlightLogs();
        QCOMPARE(FlightNotificationList::instance()->rowCount(), 0);
        QCOMPARE(FlightNotifications::instance()->getFlightWarningsCount(), 0);
        // Open fails with no folder; the store stays closed rather than pointing at a missing
        // path.
        QVERIFY(!databaseoperations::instance()->isOpen());

        // Back in the case's folder, the next add opens a store here.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        setNow(m_now.addSecs(1));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Warnings"), QStringLiteral("back"));
        // One Warnings row: "back" only, since "nowhere" was never written.
        QCOMPARE(FlightNotifications::instance()->getFlightWarningsCount(), 1);
        FlightNotifications::instance()->readFlightLogs();
        QCOMPARE(listTexts(), QStringList {"back"});
    }

    // ---- at the end of a session ----

    void closedAtEveryExit_data()
    {
        // Zero stands for the "quit" line on input; the others are sent as signals.
        QTest::addColumn<int>("signal");
        QTest::newRow("window closed") << 0;
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    // However the session ends, the log is folded into the file and neither
    // "-wal" nor "-shm" stays; every row is in the file itself.
    void closedAtEveryExit()
    {
        QFETCH(int, signal);
        QProcess session;
        session.setWorkingDirectory(m_dir->path());
        session.setProgram(QCoreApplication::applicationFilePath());
        session.setArguments({QStringLiteral("--store-session")});
        session.start();
        QVERIFY(session.waitForStarted());
        // Kills the session if it is still running when the case ends, so a failed check leaves no
        // process behind.
        std::unique_ptr<QProcess, void (*)(QProcess *)> stopper(&session, [](QProcess *p) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        });
        QByteArray said;
        QVERIFY(QTest::qWaitFor([&] {
            said += session.readAllStandardOutput();
            return said.contains('\n') || session.state() == QProcess::NotRunning;
        }, 60000));
        // The session wrote through the log: there is something to fold in.
        QVERIFY2(said.startsWith("ready"), (said + session.readAllStandardError()).constData());
        // The same "ready" check as in killSessionWithItsLog; then the session is ended in the
        // chosen way.
        if (signal == 0)
            session.write("quit\n");
        else
            ::kill(pid_t(session.processId()), signal);
        QVERIFY(session.waitForFinished(60000));
        // A normal exit with code 0, so the signal reached the handler that quits the loop instead
        // of killing the process.
        QCOMPARE(session.exitStatus(), QProcess::NormalExit);
        QCOMPARE(session.exitCode(), 0);
        // These file checks come before storedCount(), because the count opens the store in this
        // process, which would create a log of its own.
        QVERIFY(!QFile::exists(kStoreFile + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(kStoreFile + QStringLiteral("-shm")));
        // All 50 session rows are readable in the file with its log gone.
        QCOMPARE(storedCount(), 50);
    }

    // A session killed outright leaves the file, its log and the log's
    // index. When the store is then kept aside (a key set since), all three
    // are kept exactly as the session left them.
    void killedSessionKeptAsideUnchanged()
    {
        killSessionWithItsLog();
        // A failed check inside the helper only returns from the helper, so the case stops here
        // itself.
        if (QTest::currentTestFailed())
            return;
        QHash<QString, QByteArray> left;
        // The file, "-wal" and "-shm" must each exist, and their bytes are kept for comparing.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QVERIFY(QFile::exists(kStoreFile + suffix));
            left.insert(suffix, fileBytes(kStoreFile + suffix));
        }

        // A key set after the kill: the plain file can no longer be read with it, so the next open
        // sets it aside.
        useKeyFile(QStringLiteral("a key set after the crash"));
        setNow(m_now.addSecs(5));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("fresh"));
        // The aside name ends with the clock's time, here five seconds past init's, so the suffix
        // is known beforehand.
        const QString kept = kStoreFile + QStringLiteral(".unreadable-20260301-120005");
        // Each of the three files set aside holds exactly the bytes the killed session left.
        for (auto it = left.cbegin(); it != left.cend(); ++it)
            QVERIFY2(fileBytes(kept + it.key()) == it.value(), qPrintable(kept + it.key()));
        // Only "fresh" is in the new keyed store.
        QCOMPARE(storedCount(), 1);
    }

    // A session killed leaves its rows in the log beside the file, so the
    // store is judged on a copy. With no temporary folder for that copy the
    // store could not be checked: it is used as it is, every row kept, and
    // that is said once however many texts follow.
    void uncheckedStoreUsedAsItIs()
    {
        killSessionWithItsLog();
        if (QTest::currentTestFailed())
            return;
        // The killed session's rows are in a non-empty log.
        QVERIFY(QFileInfo(kStoreFile + QStringLiteral("-wal")).size() > 0);

        const QString notAFolder = m_dir->filePath(QStringLiteral("temp-is-a-file"));
        // A plain file where a temporary folder is expected, so no copy of the store can be made
        // to judge it on.
        QVERIFY(writeFile(notAFolder, "no folder"));
        // The override replaces the temporary folder for its lifetime only.
        storefiles::TempFolderOverride temp(notAFolder);
        LogCapture log;
        // Five texts, one second apart, all stored alongside the killed session's rows.
        for (int i = 0; i < 5; ++i) {
            setNow(m_now.addSecs(1));
            add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("after %1").arg(i));
        }
        QVERIFY(asideFiles().isEmpty());
        // 55 rows: the session's 50 kept through its log plus these 5; nothing was set aside.
        QCOMPARE(storedCount(), 55);
        // Said once across the five texts, naming that the store could not be checked.
        const QStringList named = LogCapture::lines().filter(QStringLiteral("notification store"));
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains(QStringLiteral("could not be checked")), qPrintable(named.first()));
    }

    // A closed store stays closed for the rest of the process: a late
    // operation would leave a log beside the file again.
    void noOpenAfterExitClose()
    {
        databaseoperations *store = databaseoperations::instance();
        // The store is opened before the add, so "before the end" is written through an open
        // connection.
        QVERIFY(store->openDatabase());
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("before the end"));
        // After this close, opening again is refused for the life of the process.
        store->closeForExit();
        // This text is dropped: the store does not reopen, and no log is created beside the file.
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("after the end"));
        QVERIFY(!store->isOpen());
        QVERIFY(!QFile::exists(kStoreFile + QStringLiteral("-wal")));
        delete store; // the next case gets a store that was never closed for good
        QCOMPARE(storedCount(), 1);
    }

    // Missing ids and names are empty texts in the file, never NULL.
    void missingTextsStoredEmpty()
    {
        // Null drone id, name and flight id.
        add(QString(), QString(), QStringLiteral("Flight"), QStringLiteral("no ids"), QString());
        QSqlQuery q(databaseoperations::instance()->database());
        // typeof() tells SQLite's storage class, which separates an empty text from NULL.
        QVERIFY(q.exec(QStringLiteral("SELECT typeof(droneId), typeof(droneName), typeof(flightId), "
                                      "droneId, droneName, flightId FROM FlightLogs")));
        QVERIFY(q.next());
        // The first three columns are "text" in storage class, the last three empty strings.
        for (int c = 0; c < 3; ++c)
            QCOMPARE(q.value(c).toString(), QStringLiteral("text"));
        for (int c = 3; c < 6; ++c)
            QCOMPARE(q.value(c).toString(), QString());
        // Found again by the page's empty drone name, as any other row would be.
        FlightNotifications::instance()->getLogsAsPerDroneNameAndType(QString(), QStringLiteral("Flight"));
        QCOMPARE(listTexts(), QStringList {QStringLiteral("no ids")});
    }

    // One drone per link: when the link learns its drone id, the rows it
    // wrote under the id it held (a banner's, or none yet) take it; rows of
    // earlier links, and rows under another id, keep theirs.
    void linkRowsTakeTheLearnedId_data()
    {
        // Drone ids of rows before the link, rows written during it, the id the link held, the id
        // it learns, and the ids its rows must carry afterwards.
        QTest::addColumn<QStringList>("earlier");
        QTest::addColumn<QStringList>("thisLink");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("learned");
        QTest::addColumn<QStringList>("thisLinkAfter");
        // Earlier rows keep B1, empty and V9; this link's empty and B1 rows all take V1.
        QTest::newRow("the banner's rows take the vehicle's id")
            << QStringList {"B1", "", "V9"} << QStringList {"", "B1", "B1"} << "B1" << "V1"
            << QStringList {"V1", "V1", "V1"};
        // The link held no id, so its empty-id rows take B1; the earlier empty-id row keeps its
        // empty id.
        QTest::newRow("rows before any id take the first one")
            << QStringList {""} << QStringList {"", ""} << "" << "B1" << QStringList {"B1", "B1"};
        QTest::newRow("first link of an empty store")
            << QStringList {} << QStringList {"", "B1"} << "B1" << "V1" << QStringList {"V1", "V1"};
        // X2 is neither held nor empty, so it keeps its id, while B1 and empty become V1.
        QTest::newRow("rows under another id keep it")
            << QStringList {"B1"} << QStringList {"B1", "X2", ""} << "B1" << "V1"
            << QStringList {"V1", "X2", "V1"};
    }

    void linkRowsTakeTheLearnedId()
    {
        QFETCH(QStringList, earlier);
        QFETCH(QStringList, thisLink);
        QFETCH(QString, held);
        QFETCH(QString, learned);
        QFETCH(QStringList, thisLinkAfter);
        FlightNotifications *store = FlightNotifications::instance();
        // Texts are numbered across all writes so every row differs and none fold into the one
        // before.
        int n = 0;
        const auto write = [&](const QStringList &ids) {
            for (const QString &id : ids)
                add(id, QString(), QStringLiteral("Warnings"), QStringLiteral("row %1").arg(++n));
        };
        write(earlier);
        // Marks where this link's rows begin; rows written before it count as earlier links.
        store->beginLinkRows();
        write(thisLink);
        // Only rows written since beginLinkRows whose id is the held one or empty take the learned
        // id.
        store->rekeyLinkRows(held, learned);
        QStringList ids;
        for (const FlightNotificationRow &row : storedNotifications())
            ids << row.droneId;
        // The whole store in order: earlier rows unchanged, then this link's rows as expected.
        QCOMPARE(ids, earlier + thisLinkAfter);
    }

    // ---- driver ----

    void plainWithoutKey()
    {
        // No key setting: the store must be a plain SQLite file.
        useKeyFile(QString());
        add(QStringLiteral("d1"), QStringLiteral("One"), QStringLiteral("Warnings"), QStringLiteral("plain text"));
        // Closed so the rows are in the file and the plain reader sees them.
        databaseoperations::instance()->closeDatabase();
        // A plain SQLite file begins with this header text.
        QVERIFY(fileBytes(kStoreFile).startsWith("SQLite format 3"));
        QSqlDatabase db = plainSqlite(QStringLiteral("reader"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT flightTextLogs, droneName FROM FlightLogs"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("plain text"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("One"));
    }

    void encryptedWithKey()
    {
        // With a key, the file must not show the plain header or the text.
        useKeyFile(QStringLiteral("correct horse battery staple"));
        add(QStringLiteral("d1"), QStringLiteral("One"), QStringLiteral("Warnings"), QStringLiteral("secret text"));
        databaseoperations::instance()->closeDatabase();
        const QByteArray bytes = fileBytes(kStoreFile);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("secret text"));

        {
            QSqlDatabase db = plainSqlite(QStringLiteral("reader"));
            // The plain reader can open the file but cannot read the table.
            QVERIFY(db.open()); // SQLite opens lazily; the first read refuses
            QSqlQuery q(db);
            QVERIFY(!q.exec("SELECT * FROM FlightLogs"));
            db.close();
        }
        // Through the store and its key, the row reads back.
        const auto rows = storedNotifications();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text, QStringLiteral("secret text"));
        QVERIFY(asideFiles().isEmpty());
    }

    void unreadableStoreKeptAside_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Each row changes the key between two sessions: a different key, a key where there was
        // none, or none where there was one.
        QTest::newRow("wrong key") << "first key" << "second key";
        QTest::newRow("key added") << QString() << "new key";
        QTest::newRow("key removed") << "old key" << QString();
    }

    void unreadableStoreKeptAside()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        useKeyFile(before);
        // Written under the first setting and closed so the file holds it.
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("kept"));
        databaseoperations::instance()->closeDatabase();
        const QByteArray old = fileBytes(kStoreFile);
        QVERIFY(!old.isEmpty());

        // The new setting cannot read the old file, so the next add sets it aside.
        useKeyFile(after);
        setNow(m_now.addSecs(5));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("fresh"));
        const QStringList aside = asideFiles();
        // The aside name carries the clock's time, five seconds past init's.
        QCOMPARE(aside, QStringList {kStoreFile + QStringLiteral(".unreadable-20260301-120005")});
        QCOMPARE(fileBytes(aside.first()), old);
        const auto rows = storedNotifications();
        // The new store holds only "fresh"; the old row stays in the file set aside.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text, QStringLiteral("fresh"));
    }

    // An earlier session ended without a close: the rows are still in the
    // log beside the file. When a key is set then, the failed keyed open must
    // not fold that log into the file; file and log are kept aside as they
    // were, and read together they hold every row.
    void unreadableStoreKeptAsideWithItsLog()
    {
        useKeyFile(QString());
        // Five rows through the plain store's log.
        for (int i = 0; i < 5; ++i) {
            setNow(m_now.addSecs(1));
            add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("logged %1").arg(i));
        }
        // The files as a session killed now leaves them.
        QHash<QString, QByteArray> left;
        // Bytes of the file, "-wal" and "-shm" while the store is still open, as a killed session
        // would leave them.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            left.insert(suffix, fileBytes(kStoreFile + suffix));
        QVERIFY(!left.value(QStringLiteral("-wal")).isEmpty());
        // Closing folds the log into the file; writing the saved bytes back puts the files in
        // their pre-close state.
        databaseoperations::instance()->closeDatabase();
        for (auto it = left.cbegin(); it != left.cend(); ++it)
            QVERIFY(writeFile(kStoreFile + it.key(), it.value()));

        // The keyed open cannot read the plain file and must set aside all three without folding
        // the log.
        useKeyFile(QStringLiteral("a key set later"));
        setNow(m_now.addSecs(5));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("fresh"));
        const QStringList aside = asideFiles();
        QCOMPARE(aside.size(), 3);
        // By name, the main file sorts before its "-shm" and "-wal".
        const QString kept = aside.first();
        QCOMPARE(fileBytes(kept), left.value(QString()));
        QCOMPARE(fileBytes(kept + QStringLiteral("-wal")), left.value(QStringLiteral("-wal")));
        // Judging the file must not rebuild the log's index either.
        QCOMPARE(fileBytes(kept + QStringLiteral("-shm")), left.value(QStringLiteral("-shm")));
        // The new keyed store holds only "fresh".
        QCOMPARE(storedCount(), 1);

        // The kept file and its "-wal" share a base name, so a plain reader opens them together
        // and sees all five rows.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kept"));
        db.setDatabaseName(m_dir->filePath(kept));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM FlightLogs")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 5);
    }

    void damagedFileKeptAside()
    {
        useKeyFile(QString());
        // 8192 bytes of one letter, not a SQLite file.
        QVERIFY(writeFile(kStoreFile, QByteArray(8192, 'x')));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("fresh"));
        QCOMPARE(asideFiles().size(), 1);
        QCOMPARE(fileBytes(asideFiles().first()), QByteArray(8192, 'x'));
        QCOMPARE(storedCount(), 1);
    }

    void unreadableKeyFileMovesNothing()
    {
        // The store gets a key and one row, then is closed so its file is complete.
        useKeyFile(QStringLiteral("some key"));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("kept"));
        databaseoperations::instance()->closeDatabase();
        const QByteArray old = fileBytes(kStoreFile);
        const QString missing = m_dir->filePath(QStringLiteral("no-such.key"));
        // The key setting now points at a file that does not exist.
        QVERIFY(SettingsHandler::writeSettingsArray(
            {QJsonObject {{QString::fromLatin1(databaseoperations::kKeyFileSetting), missing}}}));
        // Without the key there is no open; the error names the missing file.
        QVERIFY(!databaseoperations::instance()->openDatabase());
        QVERIFY(databaseoperations::instance()->lastOpenError().contains(missing));
        // The text is dropped, and the keyed store is not set aside as if it were unreadable: its
        // bytes stay as they were.
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("dropped"));
        QVERIFY(asideFiles().isEmpty());
        QCOMPARE(fileBytes(kStoreFile), old);
    }

    // A key file that stays missing is named once, however many texts come.
    void missingKeyFileIsNamedOnce()
    {
        // The key setting names a file that never exists in this case.
        const QString missing = m_dir->filePath(QStringLiteral("absent.key"));
        QVERIFY(SettingsHandler::writeSettingsArray(
            {QJsonObject {{QString::fromLatin1(databaseoperations::kKeyFileSetting), missing}}}));
        LogCapture log;
        // Three texts, each an open attempt; only the first missing-key message is logged.
        for (const QString &text : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")})
            add(QStringLiteral("d1"), QString(), QStringLiteral("Warnings"), text);
        const QStringList named = LogCapture::lines().filter(QStringLiteral("Cannot read the notification store key file"));
        QCOMPARE(named.size(), 1);
        QVERIFY(named.first().contains(missing));
        QVERIFY(databaseoperations::instance()->lastOpenError().contains(missing));
    }

    void keyNeverLeaks()
    {
        // A key distinct enough that any copy in a message, error or file is found by a plain
        // search.
        const QString key = QStringLiteral("Zq7-unmistakable-key-9Xw");
        LogCapture log;
        useKeyFile(key);
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("one"));
        databaseoperations::instance()->closeDatabase();
        useKeyFile(QStringLiteral("other-key-entirely"));
        // The old keyed file is set aside; the open's error text must not hold the old key.
        QVERIFY(databaseoperations::instance()->openDatabase()); // sets the old file aside
        QVERIFY(!databaseoperations::instance()->lastOpenError().contains(key));
        // A direct connection with the cipher driver on the file set aside, using a wrong key made
        // from the real one.
        QSqlDatabase direct = QSqlDatabase::addDatabase(SqlCipherDriver::kDriverName, QStringLiteral("direct"));
        direct.setDatabaseName(m_dir->filePath(asideFiles().first()));
        direct.setConnectOptions(SqlCipherDriver::kConnectOptions);
        // The open fails, its error does not contain the real key, and the connection keeps no
        // password afterwards.
        QVERIFY(!direct.open(QString(), QStringLiteral("not-") + key));
        QVERIFY(!direct.lastError().text().contains(key));
        QVERIFY(direct.password().isEmpty());
        // No logged line anywhere in the case holds the key.
        for (const QString &line : LogCapture::lines())
            QVERIFY2(!line.contains(key), qPrintable(line));
        // Every file under the folder, hidden ones and subfolders included, is searched for the
        // key's bytes; only the key file itself is skipped.
        QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("store.key")))
                continue;
            QVERIFY2(!fileBytes(path).contains(key.toUtf8()), qPrintable(path));
        }
    }

    void twoSqliteLibrariesInOneProcess()
    {
        // One connection through the cipher driver and one through the system driver, both open at
        // once in this process.
        QSqlDatabase cipher = QSqlDatabase::addDatabase(SqlCipherDriver::kDriverName, QStringLiteral("cipher"));
        cipher.setDatabaseName(m_dir->filePath(QStringLiteral("a.db")));
        cipher.setConnectOptions(SqlCipherDriver::kConnectOptions);
        QVERIFY2(cipher.open(), qPrintable(cipher.lastError().text()));
        QSqlDatabase plain = plainSqlite(QStringLiteral("plain"));
        QVERIFY(plain.open());
        QSqlQuery qc(cipher);
        QSqlQuery qp(plain);
        // Each connection reports the SQLite version of the library it uses; the cipher one must
        // match the prefix pinned here and the system one must not.
        QVERIFY(qc.exec("SELECT sqlite_version()") && qc.next());
        QVERIFY(qp.exec("SELECT sqlite_version()") && qp.next());
        const QString cipherVersion = qc.value(0).toString();
        const QString systemVersion = qp.value(0).toString();
        QVERIFY2(cipherVersion.startsWith(QLatin1String("3.15.")), qPrintable(cipherVersion));
        QVERIFY2(!systemVersion.startsWith(QLatin1String("3.15.")), qPrintable(systemVersion));
        QVERIFY(qc.exec("PRAGMA cipher_version") && qc.next());
        QVERIFY(qc.value(0).toString().startsWith(QLatin1String("3.4")));
    }

    void optionsExactlyAsFixed_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("opens");
        // The fixed options open.
        QTest::newRow("as fixed") << QString::fromLatin1(SqlCipherDriver::kConnectOptions) << true;
        // Order and blanks around the options do not matter.
        QTest::newRow("other order, blanks")
            << "SQLCIPHER_LEGACY_PAGE_SIZE=4096;QSQLITE_USE_CIPHER=sqlcipher ;  SQLCIPHER_LEGACY=1" << true;
        // Any other value, a missing option or an extra one refuses to open.
        QTest::newRow("legacy 4") << "QSQLITE_USE_CIPHER=sqlcipher; SQLCIPHER_LEGACY=4; SQLCIPHER_LEGACY_PAGE_SIZE=4096" << false;
        QTest::newRow("page 1024") << "QSQLITE_USE_CIPHER=sqlcipher; SQLCIPHER_LEGACY=1; SQLCIPHER_LEGACY_PAGE_SIZE=1024" << false;
        QTest::newRow("other cipher") << "QSQLITE_USE_CIPHER=wxsqlite; SQLCIPHER_LEGACY=1; SQLCIPHER_LEGACY_PAGE_SIZE=4096" << false;
        QTest::newRow("one missing") << "QSQLITE_USE_CIPHER=sqlcipher; SQLCIPHER_LEGACY=1" << false;
        QTest::newRow("one extra") << QString::fromLatin1(SqlCipherDriver::kConnectOptions) + "; QSQLITE_OPEN_READONLY" << false;
        QTest::newRow("none") << "" << false;
    }

    void optionsExactlyAsFixed()
    {
        QFETCH(QString, options);
        QFETCH(bool, opens);
        QSqlDatabase db = QSqlDatabase::addDatabase(SqlCipherDriver::kDriverName, QStringLiteral("opts"));
        db.setDatabaseName(m_dir->filePath(QStringLiteral("o.db")));
        // An open that fails must say "connect options" in its error.
        db.setConnectOptions(options);
        QCOMPARE(db.open(), opens);
        if (!opens)
            QVERIFY(db.lastError().text().contains(QLatin1String("connect options")));
    }

    void driverStatements()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(SqlCipherDriver::kDriverName, QStringLiteral("stmts"));
        db.setDatabaseName(m_dir->filePath(QStringLiteral("s.db")));
        db.setConnectOptions(SqlCipherDriver::kConnectOptions);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Four columns of different types, so bound values of each type are checked to round-trip.
        QVERIFY(q.exec("CREATE TABLE t (id INTEGER, name TEXT, weight REAL, raw BLOB)"));
        QVERIFY(db.transaction());
        QVERIFY(q.prepare("INSERT INTO t VALUES (:id, :name, :weight, :raw)"));
        for (int i = 0; i < 5; ++i) {
            // Quotes, semicolons and SQL text in a bound value are stored as plain text.
            q.bindValue(":name", QStringLiteral("n%1 ' \"; DROP TABLE t;").arg(i));
            q.bindValue(":id", i);
            q.bindValue(":weight", i + 0.5);
            q.bindValue(":raw", QByteArray("\0x", 2));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // The five rows are committed; the delete that follows is rolled back, so all five stay.
        QVERIFY(db.commit());
        QVERIFY(db.transaction());
        QVERIFY(q.exec("DELETE FROM t"));
        QVERIFY(db.rollback());

        // Ids from 1 with names starting "n": rows 1 to 4.
        QVERIFY(q.prepare("SELECT id, name, weight, raw FROM t WHERE id >= ? AND name LIKE ? ORDER BY id"));
        q.addBindValue(1);
        q.addBindValue(QStringLiteral("n%"));
        QVERIFY(q.exec());
        QCOMPARE(q.record().count(), 4);
        QCOMPARE(q.record().fieldName(1), QStringLiteral("name"));
        // Scrolling: last is 4, position 1 is id 2, previous goes back to id 1.
        QVERIFY(q.last());
        QCOMPARE(q.value(0).toInt(), 4);
        QVERIFY(q.seek(1));
        QCOMPARE(q.value(0).toInt(), 2);
        QVERIFY(q.previous());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("n1 ' \"; DROP TABLE t;"));
        // The weight and blob read back as bound: 1.5 and the two-byte array with its zero byte.
        QCOMPARE(q.value(2).toDouble(), 1.5);
        QCOMPARE(q.value(3).toByteArray(), QByteArray("\0x", 2));
        QVERIFY(q.first());
        QCOMPARE(q.value(0).toInt(), 1);

        QSqlQuery fwd(db);
        // A forward-only query reads ids 0 to 4 in order, five rows.
        fwd.setForwardOnly(true);
        QVERIFY(fwd.exec("SELECT id FROM t ORDER BY id"));
        int n = 0;
        while (fwd.next())
            QCOMPARE(fwd.value(0).toInt(), n++);
        QCOMPARE(n, 5);

        // A named placeholder used twice takes one value.
        QVERIFY(q.prepare("SELECT count(*) FROM t WHERE id = :v OR id = :v + 1"));
        // :v is 2 in both places, so ids 2 and 3 match: a count of 2.
        q.bindValue(":v", 2);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 2);

        // A query on a missing table fails and leaves a valid error.
        QVERIFY(!q.exec("SELECT * FROM missing"));
        QVERIFY(q.lastError().isValid());
        // Only table t exists, with its four columns.
        QCOMPARE(db.tables(), QStringList {"t"});
        QCOMPARE(db.record("t").count(), 4);
    }

    // ---- export ----

    void exportReadsBackSafely()
    {
        // Texts with commas, quotes, line breaks, a carriage return, leading formula signs, a tab
        // and non-ASCII letters.
        const QStringList texts {"plain", "a, comma", "a \"quote\"", "two\nlines", "cr\rhere",
                                 "=1+1", "+x", "-5", "@SUM(A1)", "\ttab", "Höhe ✓"};
        for (int i = 0; i < texts.size(); ++i) {
            setNow(m_now.addSecs(1));
            // The drone name "=cmd" and flight id "F,1" are fixed, so every row tests a name
            // needing a guard and an id needing quotes.
            add(QStringLiteral("d1"), QStringLiteral("=cmd"), QStringLiteral("Warnings"), texts.at(i),
                QStringLiteral("F,1"));
        }
        NotificationDownload *dl = NotificationDownload::instance();
        QSignalSpy saved(dl, &NotificationDownload::fileSaved);
        // Setting the folder starts the export there; one fileSaved signal and no error are
        // expected.
        dl->setFilePath(m_dir->path());
        QCOMPARE(saved.count(), 1);
        QVERIFY(dl->lastResult());
        QVERIFY(dl->lastError().isEmpty());

        const QString csvPath = m_dir->filePath(QStringLiteral("FlightNotifications.csv"));
        const QByteArray raw = fileBytes(csvPath);
        // The header row is fixed and ends with a plain newline.
        QVERIFY(raw.startsWith("DroneId,DroneName,Type,FlightId,TextLog,Date and Time\n"));
        QProcess py;
        // Python's csv reader gives the rows as JSON, so parsing does not rely on the code under
        // test.
        py.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))"),
                  csvPath});
        QVERIFY(py.waitForFinished(30000));
        QCOMPARE(py.exitCode(), 0);
        const QJsonArray lines = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
        // A header plus one row per text: line breaks inside texts did not split rows.
        QCOMPARE(lines.size(), texts.size() + 1);
        for (int i = 0; i < texts.size(); ++i) {
            const QJsonArray f = lines.at(i + 1).toArray();
            QCOMPARE(f.size(), 6);
            QCOMPARE(f.at(0).toString(), QStringLiteral("d1"));
            // A name starting with "=" gets a leading apostrophe.
            QCOMPARE(f.at(1).toString(), QStringLiteral("'=cmd"));
            QCOMPARE(f.at(3).toString(), QStringLiteral("F,1"));
            QString want = texts.at(i);
            // Texts starting with =, +, -, @, tab or carriage return get the same apostrophe;
            // others read back as written.
            if (QStringLiteral("=+-@\t\r").contains(want.at(0)))
                want.prepend(QLatin1Char('\''));
            QCOMPARE(f.at(4).toString(), want);
            // After the loop m_now is 11 s on, so row i was written at m_now + (i + 1 − 11); for i
            // = 0 that is ten seconds before m_now.
            QCOMPARE(f.at(5).toString(), m_now.addSecs(i + 1 - texts.size()).toString(kStamp));
        }
    }

    void exportOfEmptyTable()
    {
        // An empty store reports no logs, yet the export still writes the header.
        QVERIFY(!NotificationDownload::instance()->getIsLogsPresent());
        QSignalSpy saved(NotificationDownload::instance(), &NotificationDownload::fileSaved);
        NotificationDownload::instance()->setFilePath(m_dir->path());
        QCOMPARE(saved.count(), 1);
        QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("FlightNotifications.csv"))),
                 QByteArray("DroneId,DroneName,Type,FlightId,TextLog,Date and Time\n"));
        // A single row makes the store report logs.
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("one"));
        QVERIFY(NotificationDownload::instance()->getIsLogsPresent());
    }

    void exportToFolderUrlWithSpace()
    {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("my exports")));
        const QString folder = m_dir->filePath(QStringLiteral("my exports"));
        // A folder with a space, as a file URL; getJSONFile turns it back into the local path.
        const QString url = QUrl::fromLocalFile(folder).toString();
        QVERIFY(url.startsWith(QLatin1String("file:///")));
        NotificationDownload *dl = NotificationDownload::instance();
        QCOMPARE(dl->getJSONFile(url), folder);
        // A plain path passes through unchanged.
        QCOMPARE(dl->getJSONFile(QStringLiteral("/already/a path")), QStringLiteral("/already/a path"));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("one"));
        QSignalSpy saved(dl, &NotificationDownload::fileSaved);
        dl->setFilePath(dl->getJSONFile(url));
        QCOMPARE(saved.count(), 1);
        QVERIFY(QFile::exists(folder + QStringLiteral("/FlightNotifications.csv")));
    }

    void exportToUnusableFolder()
    {
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("one"));
        NotificationDownload *dl = NotificationDownload::instance();
        // A first export to the case's folder succeeds and holds "one".
        dl->setFilePath(m_dir->path());
        const QString earlier = m_dir->filePath(QStringLiteral("FlightNotifications.csv"));
        const QByteArray before = fileBytes(earlier);
        QVERIFY(before.contains("one"));

        setNow(m_now.addSecs(1));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("two"));
        // A plain file named "regular", so "regular/sub" cannot be a folder.
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("regular")), "x"));
        QSignalSpy saved(dl, &NotificationDownload::fileSaved);
        dl->setFilePath(m_dir->filePath(QStringLiteral("regular/sub")));
        // No signal, a false result and an error; the earlier export keeps its bytes.
        QCOMPARE(saved.count(), 0);
        QVERIFY(!dl->lastResult());
        QVERIFY(!dl->lastError().isEmpty());
        QCOMPARE(fileBytes(earlier), before);
    }

    // A second export never writes over the first (the operator may have
    // edited it): it takes the next free name, which lastPath() says.
    void secondExportKeepsTheFirst()
    {
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("one"));
        NotificationDownload *dl = NotificationDownload::instance();
        const QString first = m_dir->filePath(QStringLiteral("FlightNotifications.csv"));
        // The first name is taken by a file with other content.
        QVERIFY(writeFile(first, "operator's edits"));
        // Two exports take the next free names in turn; lastPath gives the path with native
        // separators.
        for (const char *name : {"FlightNotifications (2).csv", "FlightNotifications (3).csv"}) {
            dl->setFilePath(m_dir->path());
            QVERIFY(dl->lastResult());
            QCOMPARE(dl->lastPath(), QDir::toNativeSeparators(m_dir->filePath(QLatin1String(name))));
            QVERIFY(fileBytes(m_dir->filePath(QLatin1String(name))).contains("one"));
        }
        // The taken file keeps its content.
        QCOMPARE(fileBytes(first), QByteArray("operator's edits"));
    }

    void exportRefusesEmptyOrRelativeFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty") << "";
        QTest::newRow("relative") << "exports";
    }

    void exportRefusesEmptyOrRelativeFolder()
    {
        QFETCH(QString, folder);
        // A folder "exports" exists relative to the working folder, so a relative path would find
        // it; the export must still refuse.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("exports")));
        add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("one"));
        NotificationDownload *dl = NotificationDownload::instance();
        QSignalSpy saved(dl, &NotificationDownload::fileSaved);
        dl->setFilePath(folder);
        QCOMPARE(saved.count(), 0);
        QVERIFY(!dl->lastResult());
        QVERIFY(!dl->lastError().isEmpty());
        // Nothing at the file system root or in the relative folder.
        QVERIFY(!QFile::exists(QStringLiteral("/FlightNotifications.csv")));
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("exports/FlightNotifications.csv"))));
    }

    // ---- list model ----

    void listModel()
    {
        FlightNotificationList *list = FlightNotificationList::instance();
        // The tester checks the model's signals and indexes at every change, failing the case
        // through QtTest.
        QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(list->addAsset("1", "X", "Flight", "f", "a", "2026-03-01 12:00:00", "name"));
        QVERIFY(list->addAsset("1", "X", "Flight", "f", "b", "2026-03-01 12:00:01", "name"));
        QVERIFY(list->addAsset("1", "X", "Flight", "f", "c", "2026-03-01 12:00:02", "name"));
        // Each added row goes on top: c, b, a.
        QCOMPARE(listTexts(), (QStringList {"c", "b", "a"}));
        // The list is flat: a row has no children.
        QCOMPARE(list->rowCount(list->index(0)), 0);

        // Text "name" merges: the two rows make one, not two, so four rows in all.
        QVERIFY(list->addAsset("2", "Y", "Flight", "", "name", "t", "name"));
        QVERIFY(list->addAsset("3", "Z", "Warnings", "", "name", "t2", "name"));
        QCOMPARE(list->rowCount(), 4);
        const QModelIndex merged = list->index(0);
        // The merged top row takes the later row's kind, Warnings, and keeps the earlier's drone
        // id, 2.
        QCOMPARE(list->data(merged, FlightNotificationList::TypeRole).toString(), QStringLiteral("Warnings"));
        QCOMPARE(list->data(merged, FlightNotificationList::DroneIdRole).toString(), QStringLiteral("2"));

        const QHash<int, QByteArray> roles = list->roleNames();
        // Role numbers and names as the page uses them; exactly six.
        QCOMPARE(roles.value(0), QByteArray("logDroneId"));
        QCOMPARE(roles.value(1), QByteArray("logDroneName"));
        QCOMPARE(roles.value(257), QByteArray("logType"));
        QCOMPARE(roles.value(258), QByteArray("logFlightId"));
        QCOMPARE(roles.value(259), QByteArray("logText"));
        QCOMPARE(roles.value(260), QByteArray("flightDateTime"));
        QCOMPARE(roles.size(), 6);
        // Row 3 is the first added, "a", at its own time.
        const QModelIndex last = list->index(3);
        QCOMPARE(list->data(last, 260).toString(), QStringLiteral("2026-03-01 12:00:00"));
        QCOMPARE(list->data(last, 1).toString(), QStringLiteral("X"));
        // Role 256 is not one of the six and gives no value; a row past the end gives none either.
        QVERIFY(!list->data(last, 256).isValid());
        QVERIFY(!list->data(list->index(9), 259).isValid());

        QSignalSpy changed(list, &QAbstractItemModel::dataChanged);
        // Setting the flight id role on row 3 gives one dataChanged naming only that role.
        QVERIFY(list->setData(last, 42, 258));
        QCOMPARE(list->data(last, 258).toString(), QStringLiteral("42"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int> {258});
        // An empty value, an unknown role and a row past the end are refused, with no further
        // signal.
        QVERIFY(!list->setData(last, QVariant(), 258));
        QVERIFY(!list->setData(last, "x", 256));
        QVERIFY(!list->setData(list->index(9), "x", 259));
        QCOMPARE(changed.count(), 1);

        list->clearListData();
        QCOMPARE(list->rowCount(), 0);
    }

    void listModelCapped()
    {
        FlightNotificationList *list = FlightNotificationList::instance();
        QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A cap of three: of five rows added, only the newest three stay.
        list->setCapacity(3);
        for (const char *t : {"a", "b", "c", "d", "e"})
            QVERIFY(list->addAsset("1", "", "Flight", "", t, "", "name"));
        QCOMPARE(listTexts(), (QStringList {"e", "d", "c"}));
    }

    // The list's rows come from the query itself: at most the list's cap,
    // the newest, and no row is inserted only to be dropped again.
    void storeReadsOnlyWhatTheListShows()
    {
        // Eight rows, one second apart, so n7 is newest.
        for (int i = 0; i < 8; ++i) {
            setNow(m_now.addSecs(1));
            add(QStringLiteral("d1"), QStringLiteral("One"), QStringLiteral("Warnings"), QStringLiteral("n%1").arg(i));
        }
        FlightNotificationList *list = FlightNotificationList::instance();
        QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list->setCapacity(3);
        QSignalSpy removed(list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);
        // Filling a list capped at three inserts the three newest in one block, with no removals.
        FlightNotifications::instance()->readFlightLogs();
        QCOMPARE(listTexts(), (QStringList {"n7", "n6", "n5"}));
        QCOMPARE(removed.count(), 0);
        QCOMPARE(inserted.count(), 1);
        // A name filter gives the same three without removing rows either.
        FlightNotifications::instance()->getLogsAsPerDroneName(QStringLiteral("One"));
        QCOMPARE(listTexts(), (QStringList {"n7", "n6", "n5"}));
        QCOMPARE(removed.count(), 0);
    }

    // Filling from the store merges into a row whose text is the key exactly
    // as row-by-row addAsset does.
    void storeFillMergesLikeAddAsset()
    {
        // Texts a, name, b, c one second apart; only c is Warnings.
        for (const char *t : {"a", "name", "b", "c"}) {
            setNow(m_now.addSecs(1));
            add(QStringLiteral("d1"), QString(), QString::fromLatin1(t) == "c" ? QStringLiteral("Warnings")
                                                                                : QStringLiteral("Flight"),
                QString::fromLatin1(t));
        }
        FlightNotifications::instance()->readFlightLogs();
        // b and c were absorbed into the "name" row, whose kind becomes the newest, Warnings; "a"
        // stays below it.
        QCOMPARE(listTexts(), (QStringList {"name", "a"}));
        FlightNotificationList *list = FlightNotificationList::instance();
        QCOMPARE(list->data(list->index(0), FlightNotificationList::TypeRole).toString(),
                 QStringLiteral("Warnings"));
    }

    void storeFillsListWithinCap()
    {
        // A cap of three on a store of five rows.
        FlightNotificationList::instance()->setCapacity(3);
        for (int i = 0; i < 5; ++i) {
            setNow(m_now.addSecs(1));
            add(QStringLiteral("d1"), QString(), QStringLiteral("Flight"), QStringLiteral("n%1").arg(i));
        }
        FlightNotifications::instance()->readFlightLogs();
        // The newest three show, newest on top.
        QCOMPARE(listTexts(), (QStringList {"n4", "n3", "n2"}));
        QCOMPARE(storedCount(), 5); // the store keeps them all; only the list is capped
    }
};

int main(int argc, char *argv[])
{
    // The session modes are checked first, each with the argument count its function reads, so a
    // child started by a case never runs the suite.
    if (argc >= 2 && std::strcmp(argv[1], "--store-session") == 0)
        return runStoreSession(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "--race-session") == 0)
        return runRaceSession(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--texts-session") == 0)
        return runTextsSession(argc, argv);
    // Otherwise the suite runs with all command-line options passed to QTest.
    QCoreApplication app(argc, argv);
    TestNotificationStore suite;
    return QTest::qExec(&suite, argc, argv);
}
#include "tst_notificationstore.moc"
