// The tile database on real SQLite files in a temporary folder (schema,
// round trip, honest failures, purge by age, import including hostile source
// files, connection names) and the geocoder and placemark answer files.

#include <QtTest>

#include "../app/StoreFiles.h"
#include "../app/WorkingDir.h"
#include "DiskCache.h"
#include "StoreLock.h"
#include "TileDatabase.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <memory>
#include <thread>

using core::Point;
using core::TileDatabase;

namespace {

// Lists the open Qt SQL connections whose names start with TileDatabase's prefix. cleanup and
// several tests expect the list to be empty, so a TileDatabase or DiskCache that keeps a
// connection after its work or after its destruction shows up here.
QStringList ownConnections()
{
    QStringList out;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(TileDatabase::ConnectionPrefix()))
            out.append(name);
    }
    return out;
}

// A connection of the test's own for looking into (or preparing) a file.
class Peek
{
public:
    // Each Peek takes the next number of a shared counter. Several can therefore be open at once,
    // on one file or on different files (importCopiesWhatIsMissing keeps two), and none reuses a
    // name still registered.
    explicit Peek(const QString &file) : m_name(QStringLiteral("peek_%1").arg(++s_counter))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        m_ok = db.open();
    }
    // Qt removes a connection by name without complaint only once no QSqlDatabase or QSqlQuery on
    // it is alive. The constructor's handle and each method's query are locals, so by this point
    // they are gone.
    ~Peek() { QSqlDatabase::removeDatabase(m_name); }
    bool ok() const { return m_ok; }

    // Runs one statement with the values bound by position, in order, and returns the first column
    // of every result row.
    QVariantList column(const QString &sql, const QVariantList &values = {}) const
    {
        QVariantList out;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        // A failed statement comes back as a one-item list naming the SQL. A QCOMPARE against the
        // expected values then fails and prints which query broke, instead of matching an empty
        // result.
        if (!q.exec())
            return {QStringLiteral("error: ") + sql};
        while (q.next())
            out.append(q.value(0));
        return out;
    }
    // Returns false when the statement does not prepare or does not run; the tests wrap it in
    // QVERIFY.
    bool exec(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.prepare(sql))
            return false;
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        return q.exec();
    }
    // When the query fails, the error text goes through toInt and reads as 0.
    int count(const QString &table) const { return column(QStringLiteral("SELECT COUNT(*) FROM ") + table).value(0).toInt(); }

private:
    static inline int s_counter = 0;
    QString m_name;
    bool m_ok = false;
};

// Builds 300 bytes where the byte at i is (i*31 + seed) mod 256. Because 31 is odd, the first 256
// bytes take every value once, NUL and 0xFF among them. Each seed gives different content, so a
// load that returns another tile's image fails the comparison. For seed 7 the bytes start 7, 38,
// 69.
QByteArray imageBytes(int seed)
{
    QByteArray b;
    for (int i = 0; i < 300; ++i)
        b.append(char((i * 31 + seed) & 0xFF)); // NULs and high bytes included
    return b;
}

} // namespace

class TestDiskCache : public QObject
{
    Q_OBJECT

private:
    // Points db at tiles/ inside the temporary directory; the tests then find the database file
    // there. The folder is returned with its trailing slash so that FileName() can be appended
    // directly.
    QString enabledFolder(const WorkingDir &dir, TileDatabase &db)
    {
        const QString folder = dir.path() + QStringLiteral("/tiles/");
        db.SetFolder(folder);
        return folder;
    }

private slots:
    // The DiskCache singleton is dropped before and after each test. Every test thus starts on a
    // fresh instance, and its connections are closed before cleanup counts them.
    void init() { core::DiskCache::DestroyInstance(); }
    void cleanup()
    {
        core::DiskCache::DestroyInstance();
        QCOMPARE(ownConnections(), QStringList());
    }

    // A TileDatabase that was never given a folder is disabled. Stores report false, loads are
    // empty, purge answers -1, and nothing appears in the working directory or among the
    // connections.
    void disabledStoreCreatesNothing()
    {
        WorkingDir dir;
        TileDatabase db;
        QVERIFY(!db.IsEnabled());
        QVERIFY(!db.StoreImage("bytes", 1, Point(1, 1), 1));
        QVERIFY(db.LoadImage(1, Point(1, 1), 1).isEmpty());
        QCOMPARE(db.PurgeOlderThan(0), -1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(ownConnections(), QStringList());
    }

    // A Data.qmdb that is no usable tile database (map-rip --cache used to
    // run over it and keep no tile): kept aside byte for byte, a new file with
    // the schema in its place, and tiles go in and come back.
    void unusableTileFileKeptAside_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("text file") << "text";
        QTest::newRow("folder") << "folder";
        QTest::newRow("damaged pages") << "damaged";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("another program's database") << "foreign";
    }

    void unusableTileFileKeptAside()
    {
        QFETCH(QString, shape);
        WorkingDir dir;
        const QString folder = dir.path() + QStringLiteral("/tiles/");
        const QString file = folder + TileDatabase::FileName();
        QVERIFY(QDir().mkdir(folder));
        // Covers five ways a Data.qmdb can be unusable: plain text, a directory under that name, a
        // database whose only table is not Tiles, and a real tile database of 3000 rows that is
        // then either damaged or cut to 40960 bytes.
        if (shape == QLatin1String("text")) {
            QVERIFY(storefiles::write(file, "not a tile database\n"));
        } else if (shape == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(file));
        } else if (shape == QLatin1String("foreign")) {
            QVERIFY(storefiles::build(file, {QStringLiteral("CREATE TABLE Other (x)")}));
        } else {
            QVERIFY(TileDatabase::CreateDatabaseFile(file));
            QVERIFY(storefiles::build(file, {QStringLiteral("INSERT INTO Tiles(X, Y, Zoom, Type, Date) VALUES "
                                                            "(1, 2, 3, 4, ?)")},
                                      3000));
            QVERIFY(shape == QLatin1String("damaged") ? storefiles::damagePages(file, 3, 10)
                                                      : storefiles::cut(file, 40960));
        }
        // The bytes are read before SetFolder so the copy kept aside can be compared with what was
        // there.
        const QByteArray before = storefiles::bytes(file);

        TileDatabase db;
        QVERIFY(db.SetFolder(folder));
        QVERIFY(db.IsEnabled());
        // Dirs is in the filter because the folder shape is moved aside as a directory. Exactly
        // one entry may match FileName().unreadable-*.
        const QStringList kept = QDir(folder).entryList({TileDatabase::FileName() + QStringLiteral(".unreadable-*")},
                                                        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(storefiles::bytes(folder + kept.first()), before);
        // The new file in its place must carry the schema, shown by a tile going in and coming
        // back byte for byte.
        QVERIFY(db.StoreImage(imageBytes(7), 1, Point(5, 6), 7));
        QCOMPARE(db.LoadImage(1, Point(5, 6), 7), imageBytes(7));
    }

    // A file that is busy (another program holds its lock past the wait) or
    // that could not be checked (no temporary folder for the copy its log
    // asks for) is never taken for "no tiles" and removed: a busy one is
    // refused in words and later used, an unchecked one is used as it is or,
    // when it turns out to be another program's, refused and left alone.
    void fileThatCouldNotBeReadIsNeverRemoved_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("used");
        QTest::newRow("held by another program") << "busy" << false;
        QTest::newRow("unchecked, another program's table in its log") << "foreign log" << false;
        QTest::newRow("unchecked, half-made with tiles in its log") << "half-made log" << true;
    }

    void fileThatCouldNotBeReadIsNeverRemoved()
    {
        QFETCH(QString, shape);
        QFETCH(bool, used);
        WorkingDir dir;
        const QString folder = dir.path() + QStringLiteral("/tiles/");
        const QString file = folder + TileDatabase::FileName();
        QVERIFY(QDir().mkdir(folder));
        // holder keeps the busy shape's lock, and noTemp keeps the temporary folder missing for
        // the other shapes. Both stay alive until the checks on SetFolder are done.
        std::unique_ptr<Peek> holder;
        std::unique_ptr<storefiles::TempFolderOverride> noTemp;
        int rows = 0;
        if (shape == QLatin1String("busy")) {
            rows = 40;
            QVERIFY(TileDatabase::CreateDatabaseFile(file));
            QVERIFY(storefiles::build(file, {QStringLiteral("INSERT INTO Tiles(X, Y, Zoom, Type, Date) VALUES "
                                                            "(1, 2, 3, 4, ?)")},
                                      rows));
            holder.reset(new Peek(file));
            // BEGIN EXCLUSIVE on a separate connection holds the file's lock, so the TileDatabase
            // cannot read the file within its wait.
            QVERIFY(holder->exec(QStringLiteral("BEGIN EXCLUSIVE")));
        } else {
            // The two other shapes put their table and rows into the file's log, then point the
            // temporary folder at a path that does not exist. The check then has nowhere to make
            // its copy.
            rows = shape == QLatin1String("foreign log") ? 520 : 305;
            const QString table = shape == QLatin1String("foreign log") ? QStringLiteral("Other (x)")
                                                                         : QStringLiteral("Tiles (id INTEGER NOT NULL PRIMARY KEY, X INTEGER NOT NULL, "
                                                                                          "Y INTEGER NOT NULL, Zoom INTEGER NOT NULL, "
                                                                                          "Type INTEGER NOT NULL, Date TEXT)");
            QVERIFY(storefiles::build(file,
                                      {QStringLiteral("CREATE TABLE ") + table,
                                       shape == QLatin1String("foreign log")
                                           ? QStringLiteral("INSERT INTO Other VALUES (?)")
                                           : QStringLiteral("INSERT INTO Tiles(X, Y, Zoom, Type, Date) VALUES (1, 2, 3, 4, ?)")},
                                      rows, true));
            noTemp.reset(new storefiles::TempFolderOverride(dir.path() + QStringLiteral("/no-such-folder")));
        }
        // Both the main file and its -wal file are read first, so a refusal can be shown to leave
        // each byte in place.
        QHash<QString, QByteArray> before;
        for (const QString &suffix : {QString(), QStringLiteral("-wal")})
            before.insert(suffix, storefiles::bytes(file + suffix));

        TileDatabase db;
        // Shortens the wait on a locked file to 100 ms, so the busy case gives up quickly while
        // the exclusive lock is still held.
        db.SetBusyWaitMs(100);
        // QTest fails a test whose ignored message is never emitted, so for the refused shapes
        // this also checks that the warning is given.
        if (!used)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The tile database .*Data.qmdb is "
                                                                                 "not used: it .+; it is left as it is$")));
        QCOMPARE(db.SetFolder(folder), used);
        QCOMPARE(db.IsEnabled(), used);
        // The words map-rip ends with: the file and why, not "no usable
        // tile database can be kept".
        QVERIFY2(used ? db.SetFolderProblem().isEmpty()
                      : db.SetFolderProblem().startsWith(file + QStringLiteral(" is not used: it ")),
                 qPrintable(db.SetFolderProblem()));
        // No shape may be moved aside as unreadable, since a busy or unchecked file is not treated
        // as a damaged one.
        QCOMPARE(QDir(folder).entryList({TileDatabase::FileName() + QStringLiteral(".unreadable-*")},
                                        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList());
        if (!used) {
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                QVERIFY2(storefiles::bytes(file + it.key()) == it.value(), qPrintable(file + it.key()));
        }
        // The temporary folder and the lock are given back before counting. The count then shows
        // that every row is still in the file.
        noTemp.reset();
        if (holder)
            QVERIFY(holder->exec(QStringLiteral("ROLLBACK")));
        holder.reset();
        Peek peek(file);
        QCOMPARE(peek.count(shape == QLatin1String("foreign log") ? QStringLiteral("Other") : QStringLiteral("Tiles")),
                 rows);
        if (shape == QLatin1String("busy")) {
            // Once the other program lets go, the same file serves.
            QVERIFY(db.SetFolder(folder));
            QCOMPARE(peek.count(QStringLiteral("Tiles")), rows);
        }
    }

    // Another program judging the file past the wait (stopped there): the
    // file is left unopened, and why names the file and its holder.
    void lockHeldPastTheWaitIsSaid()
    {
        WorkingDir dir;
        const QString folder = dir.path() + QStringLiteral("/tiles/");
        const QString file = folder + TileDatabase::FileName();
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(TileDatabase::CreateDatabaseFile(file));
        // The global waits are saved so they can be put back. Polling runs every 5 ms and gives up
        // after 100 ms, while say-after is set far past give-up so that only the refusal is
        // reported.
        const storefile::UseLock::Waits before = storefile::UseLock::waits();
        storefile::UseLock::Waits waits;
        waits.pollMs = 5;
        waits.sayAfterMs = 100000;
        waits.giveUpAfterMs = 100;
        storefile::UseLock::setWaits(waits);
        // holder takes the file's use lock first and is told to judge the file, so the
        // TileDatabase finds the lock taken.
        storefile::UseLock holder(file);
        QCOMPARE(int(holder.acquire()), int(storefile::UseLock::Turn::Judge));
        TileDatabase db;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The tile database is not opened: ")));
        const bool set = db.SetFolder(folder);
        // The waits are restored right after SetFolder and before any check. A failing QVERIFY
        // returns at once and would otherwise leave the short waits to the tests that follow.
        storefile::UseLock::setWaits(before);
        QVERIFY(!set);
        QVERIFY2(db.SetFolderProblem().startsWith(file + QStringLiteral(" is held by another program (")),
                 qPrintable(db.SetFolderProblem()));
        // Once the lock is released, the same TileDatabase opens the folder and its problem text
        // goes back to empty.
        holder.release();
        QVERIFY(db.SetFolder(folder));
        QCOMPARE(db.SetFolderProblem(), QString());
    }

    void locationCreatesTheSchema()
    {
        WorkingDir dir;
        core::DiskCache *cache = core::DiskCache::Instance();
        // A relative location is taken inside the temporary working directory. Setting it creates
        // cache/Data.qmdb there.
        cache->SetLocation(QStringLiteral("cache/"));
        QCOMPARE(cache->Location(), QStringLiteral("cache/"));
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/cache/Data.qmdb")));
        Peek peek(dir.path() + QStringLiteral("/cache/Data.qmdb"));
        QVERIFY(peek.ok());
        // Ordering by rowid fixes the order in which the tables and triggers appear, not just that
        // they exist.
        QVariantList objects = peek.column(QStringLiteral(
            "SELECT type || ' ' || name FROM sqlite_master WHERE type IN ('table', 'trigger') ORDER BY rowid"));
        QCOMPARE(objects, (QVariantList{"table Tiles", "table TilesData", "trigger fki_TilesData_id_Tiles_id",
                                        "trigger fku_TilesData_id_Tiles_id", "trigger fkdc_TilesData_id_Tiles_id"}));
        // The position index covers X, Y, Zoom and Type in that order: the same four values
        // LoadImage is given to find a tile.
        QCOMPARE(peek.column(QStringLiteral("SELECT name FROM pragma_index_info('TilesByPosition')")),
                 (QVariantList{"X", "Y", "Zoom", "Type"}));
        QCOMPARE(peek.column(QStringLiteral("SELECT name FROM pragma_table_info('Tiles')")),
                 (QVariantList{"id", "X", "Y", "Zoom", "Type", "Date"}));
        QCOMPARE(peek.column(QStringLiteral("SELECT name FROM pragma_table_info('TilesData')")),
                 (QVariantList{"id", "Tile"}));
        // The answer caches sit in subfolders of the location.
        cache->CacheGeocoder(QStringLiteral("Budapest"), QStringLiteral("200,4,47.5,19.04"));
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/cache/GeocoderCache/Budapest.geo")));
        cache->CachePlacemark(QStringLiteral("en_ll=1,2"), QStringLiteral("200,8,\"Somewhere\""));
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/cache/PlacemarkCache/en_ll=1,2.plc")));
    }

    void roundTripSharesOneId()
    {
        WorkingDir dir;
        TileDatabase db;
        const QString folder = enabledFolder(dir, db);
        const QByteArray bytes = imageBytes(7);
        // Uses type 4, tile (300, -2) and zoom 9; a negative Y has to round trip like any other
        // value.
        QVERIFY(db.StoreImage(bytes, 4, Point(300, -2), 9));
        QCOMPARE(db.LoadImage(4, Point(300, -2), 9), bytes);
        // Changing only the type or only the zoom finds nothing, so both belong to the key.
        QVERIFY(db.LoadImage(1, Point(300, -2), 9).isEmpty());
        QVERIFY(db.LoadImage(4, Point(300, -2), 8).isEmpty());
        Peek peek(folder + TileDatabase::FileName());
        // The Tiles and TilesData rows of one tile carry the same id, and that id links position
        // to image.
        QCOMPARE(peek.column(QStringLiteral("SELECT id FROM Tiles")), peek.column(QStringLiteral("SELECT id FROM TilesData")));
        QCOMPARE(peek.count(QStringLiteral("Tiles")), 1);
        // Date is stored as Qt::TextDate text and must parse back to a time within a minute of
        // now.
        const QDateTime stored = QDateTime::fromString(
            peek.column(QStringLiteral("SELECT Date FROM Tiles")).value(0).toString(), Qt::TextDate);
        QVERIFY(stored.isValid());
        QVERIFY(qAbs(stored.secsTo(QDateTime::currentDateTime())) < 60);
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a database") << QByteArray(4096, 'z');
        QTest::newRow("a database without the tables") << QByteArray();
    }
    void failuresAreReported()
    {
        QFETCH(QByteArray, content);
        WorkingDir dir;
        TileDatabase db;
        const QString folder = enabledFolder(dir, db);
        const QString file = folder + TileDatabase::FileName();
        // The folder is first enabled with a good file, which is then replaced behind the
        // TileDatabase's back. Every later call meets an unusable file rather than a missing
        // folder.
        QVERIFY(QFile::remove(file));
        if (content.isEmpty()) {
            Peek peek(file);
            QVERIFY(peek.exec(QStringLiteral("CREATE TABLE Other (a INTEGER)")));
        } else {
            WorkingDir::write(file, content);
        }
        QVERIFY(!db.StoreImage(imageBytes(1), 1, Point(1, 1), 1));
        QVERIFY(db.LoadImage(1, Point(1, 1), 1).isEmpty());
        QCOMPARE(db.PurgeOlderThan(0), -1);
        // An import from the broken file must fail as well and leave no connection open.
        QVERIFY(!TileDatabase::ImportTilesFromFile(file, folder + QStringLiteral("copy.qmdb")));
        QCOMPARE(ownConnections(), QStringList());
    }

    void purgeByAge_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QVariantList>("kept");
        QTest::newRow("30 keeps a tile of 30 days, not one of 31") << 30 << QVariantList{0, 1, 30, 99};
        QTest::newRow("0 keeps only today's (and the unreadable date)") << 0 << QVariantList{0, 99};
    }
    void purgeByAge()
    {
        QFETCH(int, days);
        QFETCH(QVariantList, kept);
        WorkingDir dir;
        TileDatabase db;
        const QString folder = enabledFolder(dir, db);
        Peek peek(folder + TileDatabase::FileName());
        const QDateTime now = QDateTime::currentDateTime();
        // X tells the age in days; 99 carries a date that does not read.
        for (int age : {0, 1, 30, 31, 99}) {
            // Ages count in days back from now; row 99 gets text that does not parse as a date.
            const QString date = age == 99 ? QStringLiteral("yesterday-ish") : now.addDays(-age).toString(Qt::TextDate);
            // The image row takes the id of the Tiles row just inserted, the id being what links
            // the two tables.
            QVERIFY(peek.exec(QStringLiteral("INSERT INTO Tiles(X, Y, Zoom, Type, Date) VALUES(?, 0, 1, 1, ?)"), {age, date}));
            QVERIFY(peek.exec(QStringLiteral("INSERT INTO TilesData(id, Tile) VALUES(last_insert_rowid(), ?)"),
                              {imageBytes(age)}));
        }
        // PurgeOlderThan returns the number of rows removed. With 30 days only the 31-day row goes
        // (5 - 4 = 1). With 0 days the rows of 1, 30 and 31 days go (5 - 2 = 3). The unreadable
        // date is kept in both cases.
        QCOMPARE(db.PurgeOlderThan(days), 5 - kept.size());
        QCOMPARE(peek.column(QStringLiteral("SELECT X FROM Tiles ORDER BY X")), kept);
        // The images went with their rows.
        QCOMPARE(peek.count(QStringLiteral("TilesData")), kept.size());
    }

    void importCopiesWhatIsMissing_data()
    {
        QTest::addColumn<QString>("sourceName");
        QTest::newRow("plain name") << "source.qmdb";
        // Source names with a double quote and with SQL text check that the path reaches SQLite as
        // a file name, never as part of a statement.
        QTest::newRow("a double quote in the path") << "so\"urce.qmdb";
        QTest::newRow("SQL in the path") << "x\" AS Source; DROP TABLE Tiles; --.qmdb";
    }
    void importCopiesWhatIsMissing()
    {
        QFETCH(QString, sourceName);
        WorkingDir dir;
        const QString source = dir.path() + QLatin1Char('/') + sourceName;
        // dest/ does not exist yet, so the import has to create both the folder and the file.
        const QString destination = dir.path() + QStringLiteral("/dest/Data.qmdb");
        QVERIFY(TileDatabase::CreateDatabaseFile(source));
        {
            Peek peek(source);
            for (int i = 0; i < 3; ++i) {
                // Inserts three tiles at (i, i + 10), zoom 5, type 1, with a fixed date that must
                // come across unchanged.
                QVERIFY(peek.exec(QStringLiteral("INSERT INTO Tiles(X, Y, Zoom, Type, Date) VALUES(?, ?, 5, 1, ?)"),
                                  {i, i + 10, QStringLiteral("Mon Jan 1 10:00:00 2024")}));
                QVERIFY(peek.exec(QStringLiteral("INSERT INTO TilesData(id, Tile) VALUES(last_insert_rowid(), ?)"),
                                  {imageBytes(i)}));
            }
            // A row whose X is text is skipped, never coerced into a tile.
            QVERIFY(peek.exec(QStringLiteral("INSERT INTO Tiles(X, Y, Zoom, Type, Date) VALUES('abc', 1, 5, 1, 'x')")));
            QVERIFY(peek.exec(QStringLiteral("INSERT INTO TilesData(id, Tile) VALUES(last_insert_rowid(), 'bad')")));
        }
        QVERIFY(TileDatabase::ImportTilesFromFile(source, destination));
        {
            Peek peek(destination);
            QCOMPARE(peek.count(QStringLiteral("Tiles")), 3);
            QCOMPARE(peek.column(QStringLiteral("SELECT Date FROM Tiles")).value(0).toString(),
                     QStringLiteral("Mon Jan 1 10:00:00 2024"));
        }
        TileDatabase dest;
        // A TileDatabase on the destination loads each image by position, which shows that the
        // copied rows and images are linked by id again.
        dest.SetFolder(dir.path() + QStringLiteral("/dest/"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(dest.LoadImage(1, Point(i, i + 10), 5), imageBytes(i));
        // A second import finds everything present.
        QVERIFY(TileDatabase::ImportTilesFromFile(source, destination));
        Peek peek(destination);
        QCOMPARE(peek.count(QStringLiteral("Tiles")), 3);
        QCOMPARE(peek.count(QStringLiteral("TilesData")), 3);
        Peek untouched(source);
        // The source still has its four rows, the skipped one included, and its Tiles table, so
        // nothing in the path ran as SQL.
        QCOMPARE(untouched.count(QStringLiteral("Tiles")), 4);
    }

    void importFromAMissingSource()
    {
        WorkingDir dir;
        QVERIFY(!TileDatabase::ImportTilesFromFile(dir.path() + QStringLiteral("/none.qmdb"),
                                                   dir.path() + QStringLiteral("/dest.qmdb")));
        // Opening a missing SQLite file would create it; the import must refuse before that
        // happens, so no none.qmdb appears.
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/none.qmdb")));
    }

    void connectionNamesAreUnique()
    {
        QSet<QString> names;
        // One hundred names in a row must all differ and all carry the prefix that ownConnections
        // looks for.
        for (int i = 0; i < 100; ++i)
            names.insert(TileDatabase::NextConnectionName());
        QCOMPARE(names.size(), 100);
        for (const QString &n : names)
            QVERIFY(n.startsWith(TileDatabase::ConnectionPrefix()));
    }

    void readersBesideTheWriter()
    {
        WorkingDir dir;
        TileDatabase db;
        enabledFolder(dir, db);
        const QByteArray first = imageBytes(1);
        QVERIFY(db.StoreImage(first, 1, Point(0, 0), 3));
        // wrong counts reads that did not return the first image; writing stops the readers once
        // the writer is done.
        std::atomic<int> wrong{0};
        std::atomic<bool> writing{true};
        QList<std::thread *> readers;
        for (int t = 0; t < 4; ++t) {
            // Each reader loads tile (0, 0) without pause while the main thread stores 60 other
            // tiles through the same TileDatabase.
            readers.append(new std::thread([&] {
                while (writing) {
                    if (db.LoadImage(1, Point(0, 0), 3) != first)
                        ++wrong;
                }
            }));
        }
        int stored = 0;
        for (int i = 1; i <= 60; ++i)
            stored += db.StoreImage(imageBytes(i), 1, Point(i, 0), 3) ? 1 : 0;
        writing = false;
        // The threads are joined before db, first and the atomics leave scope, because the lambdas
        // hold them by reference.
        for (std::thread *t : readers) {
            t->join();
            delete t;
        }
        QCOMPARE(wrong.load(), 0);
        QCOMPARE(stored, 60);
    }

    void answerFiles()
    {
        WorkingDir dir;
        core::DiskCache *cache = core::DiskCache::Instance();
        // Without a location the files land in the working directory.
        QVERIFY(cache->GetGeocoderFromCache(QStringLiteral("never")).isEmpty());
        QCOMPARE(dir.entries(), QStringList());
        // A geocoder answer goes to a file named after its key with .geo, here placed directly in
        // the working directory.
        cache->CacheGeocoder(QStringLiteral("Main+St"), QStringLiteral("200,8,47.5,19.04"));
        QCOMPARE(dir.entries(), QStringList{QStringLiteral("Main+St.geo")});
        QCOMPARE(cache->GetGeocoderFromCache(QStringLiteral("Main+St")), QStringLiteral("200,8,47.5,19.04"));
        // An answer with non-ASCII letters, commas and quotes must come back exactly as stored.
        const QString answer = QStringLiteral("200,8,\"Váci utca 1, Budapest, Hungary\"");
        cache->CachePlacemark(QStringLiteral("hu_ll=47.5,19"), answer);
        QCOMPARE(cache->GetPlacemarkFromCache(QStringLiteral("hu_ll=47.5,19")), answer);
        // Placemark answers are looked up apart from geocoder ones, so the geocoder's key finds no
        // placemark.
        QVERIFY(cache->GetPlacemarkFromCache(QStringLiteral("Main+St")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDiskCache)
#include "tst_diskcache.moc"
