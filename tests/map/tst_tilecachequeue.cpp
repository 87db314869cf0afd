// The tile write queue against a real tile database in a temporary folder:
// order of writes, the idle end and a restart, a task enqueued while the
// worker is ending, a disabled database, and the tasks left at destruction.

#include <QtTest>

#include "DiskCache.h"
#include "TileCacheQueue.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>

using core::CacheTask;
using core::Point;
using core::TileCacheQueue;

namespace {

// Reads the X column of every Tiles row in id order through its own named SQLite connection; a
// file that fails to open gives an empty list.
QList<int> storedColumns(const QString &file)
{
    QList<int> xs;
    {
        // The inner scope destroys db and the query before removeDatabase, which Qt expects when a
        // connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("queue_peek"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT X FROM Tiles ORDER BY id"));
            while (q.next())
                xs.append(q.value(0).toInt());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("queue_peek"));
    return xs;
}

// Each task carries 16 copies of one letter picked by x mod 26, so neighbouring tasks differ in
// their image as well as in their column.
CacheTask *task(int x)
{
    return new CacheTask(1, Point(x, 0), QByteArray(16, char('a' + x % 26)), 4);
}

// These timings are used by every test except destructionWritesWhatIsQueued, which sets {4000, 0}.
constexpr TileCacheQueue::Timings kShort{30, 0};

} // namespace

class TestTileCacheQueue : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_file;

private slots:
    // Starts each test with a new DiskCache whose location is a folder named after the test
    // function, so no two tests share a database file; m_file is the file that storedColumns then
    // reads.
    void init()
    {
        core::DiskCache::DestroyInstance();
        QVERIFY(m_dir.isValid());
        const QString folder = m_dir.path() + QStringLiteral("/c%1/").arg(QTest::currentTestFunction());
        core::DiskCache::Instance()->SetLocation(folder);
        m_file = folder + core::TileDatabase::FileName();
    }
    // Destroying the singleton again keeps one test's location from reaching the next.
    void cleanup() { core::DiskCache::DestroyInstance(); }

    void tasksCompare()
    {
        const CacheTask a(1, Point(2, 3), "img", 4);
        CacheTask b(1, Point(2, 3), "img", 4);
        QVERIFY(a == b);
        b.SetImage("imh");
        QVERIFY(!(a == b));
        // Assignment copies the image back, so equality holds again before the zoom is checked on
        // its own.
        b = a;
        QVERIFY(a == b);
        b.Zoom = 5;
        QVERIFY(!(a == b));
    }

    void writesInOrder()
    {
        TileCacheQueue queue;
        queue.setTimings(kShort);
        for (int x = 0; x < 20; ++x)
            queue.EnqueueCacheTask(task(x));
        QList<int> expected;
        for (int x = 0; x < 20; ++x)
            expected.append(x);
        // QTRY_COMPARE polls until the rows match or its time runs out, so the rows must arrive in
        // the order 0 to 19 in which the tasks were enqueued.
        QTRY_COMPARE(storedColumns(m_file), expected);
    }

    void restartsAfterTheIdleEnd()
    {
        TileCacheQueue queue;
        queue.setTimings(kShort);
        queue.EnqueueCacheTask(task(1));
        QTRY_COMPARE(storedColumns(m_file), QList<int>{1});
        // Once the worker has ended after going idle, the next enqueue must start it again and
        // write the second row.
        QTRY_VERIFY(queue.isFinished());
        queue.EnqueueCacheTask(task(2));
        QTRY_COMPARE(storedColumns(m_file), (QList<int>{1, 2}));
        QTRY_VERIFY(queue.isFinished());
    }

    void taskEnqueuedWhileTheWorkerEnds()
    {
        TileCacheQueue queue;
        queue.setTimings(kShort);
        std::atomic<int> endings{0};
        std::atomic<bool> enqueueing{false};
        // Holds the worker between its decision to end and its thread's end
        // until the test is about to enqueue, and a little beyond.
        queue.setEndingHook([&] {
            // Only the first ending is held; later endings return at once so that the queue can
            // finish.
            if (++endings > 1)
                return;
            QDeadlineTimer limit(10000);
            while (!enqueueing && !limit.hasExpired())
                QThread::msleep(1);
            QThread::msleep(100);
        });
        queue.EnqueueCacheTask(task(1));
        QTRY_COMPARE(endings.load(), 1);
        // The hook runs while the thread is still running, so the second task arrives during the
        // worker's end.
        QVERIFY(queue.isRunning());
        enqueueing = true;
        queue.EnqueueCacheTask(task(2));
        QTRY_COMPARE(storedColumns(m_file), (QList<int>{1, 2}));
        // The late task was written and none is left pending.
        QCOMPARE(queue.PendingCount(), 0);
    }

    void disabledDatabaseDrainsTheQueue()
    {
        core::DiskCache::DestroyInstance(); // a fresh one has no location
        TileCacheQueue queue;
        queue.setTimings(kShort);
        for (int x = 0; x < 5; ++x)
            queue.EnqueueCacheTask(task(x));
        QTRY_COMPARE(queue.PendingCount(), 0);
        QTRY_VERIFY(queue.isFinished());
        // Without a location nothing is written: the file is either absent or has no rows.
        QVERIFY(!QFileInfo::exists(m_file) || storedColumns(m_file).isEmpty());
    }

    // A tile is counted as kept only when the database took it: one it
    // refused is counted as lost, none is counted without a database.
    void writesAreCountedByTheirOutcome_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("notStored");
        QTest::newRow("a sound file") << QString() << 5 << 0;
        QTest::newRow("its data table gone") << "DROP TABLE TilesData" << 0 << 5;
        QTest::newRow("its tile table gone") << "DROP TABLE Tiles" << 0 << 5;
        QTest::newRow("no database") << "disable" << 0 << 0;
    }

    void writesAreCountedByTheirOutcome()
    {
        QFETCH(QString, breakage);
        QFETCH(int, stored);
        QFETCH(int, notStored);
        // The value "disable" stands for a DiskCache with no location; any other non-empty value
        // is SQL run on the file through a separate connection before the queue starts.
        if (breakage == QLatin1String("disable")) {
            core::DiskCache::DestroyInstance(); // a fresh one has no location
        } else if (!breakage.isEmpty()) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("queue_break"));
                db.setDatabaseName(m_file);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(breakage));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("queue_break"));
        }
        TileCacheQueue queue;
        queue.setTimings(kShort);
        for (int x = 0; x < 5; ++x)
            queue.EnqueueCacheTask(task(x));
        // Both counts and PendingCount are checked only after WaitForWrites returns.
        queue.WaitForWrites();
        QCOMPARE(queue.PendingCount(), 0);
        QCOMPARE(queue.Counts().stored, stored);
        QCOMPARE(queue.Counts().notStored, notStored);
    }

    void destructionWritesWhatIsQueued()
    {
        {
            TileCacheQueue queue;
            // The queue is destroyed right after enqueuing, so all five rows appearing in order
            // after the block show that destruction wrote the queued tasks before it returned.
            queue.setTimings({4000, 0});
            for (int x = 0; x < 5; ++x)
                queue.EnqueueCacheTask(task(x));
        }
        QCOMPARE(storedColumns(m_file), (QList<int>{0, 1, 2, 3, 4}));
    }
};

QTEST_GUILESS_MAIN(TestTileCacheQueue)
#include "tst_tilecachequeue.moc"
