// The telemetry recording store (ReaderThread) on real SQLite files in a
// temporary working folder: what creating one does, the reads by parameter
// id and index on a fixture, and values holding quotes kept out of the SQL.

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

#include "../app/StoreFiles.h"
#include "../app/WorkingDir.h"
#include "ReaderThread.h"

namespace {

// Connection name for the helpers' own short-lived connections, kept apart from
// ReaderThread::connectionName() so writing or counting rows never reuses the reader's connection;
// each helper removes it before returning.
const QString kFixture = QStringLiteral("fixture");

// Rows: id, index, value, count, type, time stamp.
struct Row
{
    QString id;
    int index;
    double value;
    int count;
    int type;
    // Bound as text into the Timestamp column, so each row's time comes from the fixture rather
    // than from the column's default of the current local time.
    QString stamp;
};

// Creates the Parameters table in the reader's database file and inserts the rows through bound
// values, so quotes in an id reach the table as plain text; withTable false leaves a file with no
// table. Returns false when any step fails and logs the last query's error.
bool writeFixture(const QList<Row> &rows, bool withTable = true)
{
    bool ok = true;
    {
        // db and q live in this inner block so both are gone before removeDatabase below; removing
        // a connection that is still in use makes Qt warn.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kFixture);
        db.setDatabaseName(ReaderThread::databaseFileName());
        ok = db.open();
        QSqlQuery q(db);
        if (ok && withTable)
            ok = q.exec("CREATE TABLE Parameters (PARAM_ID varchar(50), PARAM_INDEX INTEGER, PARAM_VALUE Float, "
                        "PARAM_COUNT INTEGER, PARAM_TYPE INTEGER, Timestamp DATETIME NOT NULL DEFAULT "
                        "(strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')))");
        for (const Row &r : rows) {
            // Once ok is false, neither prepare nor exec runs again, so rows after a failure are
            // dropped and false is returned.
            ok = ok && q.prepare("INSERT INTO Parameters VALUES (?, ?, ?, ?, ?, ?)");
            q.addBindValue(r.id);
            q.addBindValue(r.index);
            q.addBindValue(r.value);
            q.addBindValue(r.count);
            q.addBindValue(r.type);
            q.addBindValue(r.stamp);
            ok = ok && q.exec();
        }
        if (!ok)
            qWarning() << q.lastError();
    }
    QSqlDatabase::removeDatabase(kFixture);
    return ok;
}

// Counts the rows of Parameters through the fixture connection. It returns -1 when the file won't
// open or has no Parameters table, which tells a store without the table apart from an empty one
// (0).
int rowCount()
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kFixture);
        db.setDatabaseName(ReaderThread::databaseFileName());
        QSqlQuery q(db);
        if (db.open() && q.exec("SELECT COUNT(*) FROM Parameters") && q.next())
            n = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(kFixture);
    return n;
}

// Every field a reader exposes, compared as a whole to show that a read left the reader unchanged.
struct Seen
{
    QString id;
    int index, count, type;
    float value;
    bool operator==(const Seen &o) const
    {
        return id == o.id && index == o.index && count == o.count && type == o.type && value == o.value;
    }
};

Seen seen(const ReaderThread &r)
{
    return {r.getParamId(), r.getParamIndex(), r.getParamCount(), r.getParamType(), r.getParamValue()};
}

// The three ATC_RAT_RLL_P rows make the reader choose: by id the newest time stamp wins (0.150 at
// 10:05), while by index the row inserted last wins (0.140 at 09:00). The last two ids hold quotes
// and statement text and must come back as ordinary names.
const QList<Row> kRows = {
    {"ATC_RAT_RLL_P", 61, 0.135, 900, 9, "2026-03-01 10:00:00.000"},
    {"ATC_RAT_RLL_P", 61, 0.150, 900, 9, "2026-03-01 10:05:00.000"}, // the newest
    {"ATC_RAT_RLL_P", 61, 0.140, 900, 9, "2026-03-01 09:00:00.000"},
    {"RTL_ALT", 41, 3000, 900, 4, "2026-03-01 10:00:00.000"},
    {"RTL_ALT", 41, 2500, 900, 4, "2026-03-01 11:00:00.000"},
    {"X' OR '1'='1", 7, 1.5, 900, 9, "2026-03-01 10:00:00.000"},
    {"Z'; DROP TABLE Parameters; --", 8, 2.5, 900, 9, "2026-03-01 10:00:00.000"},
};

} // namespace

// Each case gets a new WorkingDir in init() and drops it in cleanup(), so every reader creates or
// opens a store file of its own.
class TestTelemetryStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<WorkingDir> m_dir;
    // Main thread priority at start, restored after every case because creating a reader raises
    // the calling thread to HighPriority.
    QThread::Priority m_guiPriority = QThread::InheritPriority;

    std::unique_ptr<ReaderThread> makeReader() { return std::make_unique<ReaderThread>(); }

private slots:
    void initTestCase()
    {
        // The main thread reports "inherit" until someone sets it.
        m_guiPriority = QThread::currentThread()->priority();
        if (m_guiPriority == QThread::InheritPriority)
            m_guiPriority = QThread::NormalPriority;
    }

    void init() { m_dir = std::make_unique<WorkingDir>(); }

    void cleanup()
    {
        // Every case opens the file of its own folder.
        QSqlDatabase::removeDatabase(ReaderThread::connectionName());
        m_dir.reset();
        QThread::currentThread()->setPriority(m_guiPriority);
    }

    void creatingOneOpensTheStore()
    {
        // Starting from Normal, the HighPriority checked below can only come from constructing the
        // reader.
        QThread::currentThread()->setPriority(QThread::NormalPriority);
        {
            auto reader = makeReader();
            QVERIFY(QFile::exists(ReaderThread::databaseFileName()));
            QVERIFY(QSqlDatabase::database(ReaderThread::connectionName(), false).isOpen());
            QCOMPARE(QThread::currentThread()->priority(), QThread::HighPriority);
            // Moved to its own thread, which never runs.
            QCOMPARE(reader->thread(), static_cast<QThread *>(reader.get()));
            QVERIFY(!reader->isRunning());
            // The same start value is expected again in withoutTheTable after reads that find
            // nothing.
            QCOMPARE(reader->updateProgressBarValue(), 0.0001f);
            QCOMPARE(reader->getParamId(), QString());
        }
        // The file is created empty: no table.
        QCOMPARE(rowCount(), -1);
    }

    // how picks the lookup and value is the key passed; id, index and read are the reader's fields
    // expected afterwards.
    void reads_data()
    {
        QTest::addColumn<QString>("how"); // "id" or "index"
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("read");
        // 10:05 is the newest of the three rows, so 0.150 wins over 0.140, which was inserted
        // later.
        QTest::newRow("the newest row of an id") << "id" << "ATC_RAT_RLL_P" << "ATC_RAT_RLL_P" << 61 << 0.150f;
        QTest::newRow("another id") << "id" << "RTL_ALT" << "RTL_ALT" << 41 << 2500.0f;
        QTest::newRow("an id with quotes reads its own row") << "id" << "X' OR '1'='1" << "X' OR '1'='1" << 7 << 1.5f;
        QTest::newRow("an id that would end the statement") << "id" << "Z'; DROP TABLE Parameters; --"
                                                            << "Z'; DROP TABLE Parameters; --" << 8 << 2.5f;
        // By index every row comes back in the table's order; the last wins.
        QTest::newRow("the last row of an index") << "index" << "61" << "ATC_RAT_RLL_P" << 61 << 0.140f;
        // No index equals this text, so the reader keeps its empty id and zero index and value,
        // which also skips the count and type checks in reads().
        QTest::newRow("an index given with quotes") << "index" << "41' OR '1'='1" << "" << 0 << 0.0f;
    }
    // One read by the chosen key on the fixture. The closing count of 7 shows that no key, quoted
    // or not, changed the rows or dropped the table.
    void reads()
    {
        QFETCH(QString, how);
        QFETCH(QString, value);
        QVERIFY(writeFixture(kRows));
        auto reader = makeReader();
        if (how == "id")
            reader->readFromDatabase(value);
        else
            reader->readSerialPortFromDatabase(value);
        QTEST(reader->getParamId(), "id");
        QTEST(reader->getParamIndex(), "index");
        QTEST(reader->getParamValue(), "read");
        if (!reader->getParamId().isEmpty()) {
            QCOMPARE(reader->getParamCount(), 900);
            QVERIFY(reader->getParamType() == 9 || reader->getParamType() == 4);
        }
        // Nothing else happened to the store.
        QCOMPARE(rowCount(), kRows.size());
    }

    // A read that finds no row, by id or by index, leaves every field of the earlier RTL_ALT hit
    // in place instead of clearing it.
    void missesLeaveTheLastRow()
    {
        QVERIFY(writeFixture(kRows));
        auto reader = makeReader();
        reader->readFromDatabase("RTL_ALT");
        const Seen before = seen(*reader);
        reader->readFromDatabase("NO_SUCH_PARAM");
        QVERIFY(seen(*reader) == before);
        reader->readSerialPortFromDatabase("999");
        QVERIFY(seen(*reader) == before);
    }

    // With a store file but no Parameters table, reads by id and index change nothing, not even
    // the progress value.
    void withoutTheTable()
    {
        QVERIFY(writeFixture({}, false));
        auto reader = makeReader();
        const Seen before = seen(*reader);
        reader->readFromDatabase("RTL_ALT");
        reader->readSerialPortFromDatabase("41");
        QVERIFY(seen(*reader) == before);
        QCOMPARE(reader->updateProgressBarValue(), 0.0001f);
    }

    // A file that cannot be used as the store is kept aside byte for byte;
    // reads find nothing in the new one instead of failing on the old.
    void unusableStoreKeptAside_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("text file") << "text";
        QTest::newRow("damaged pages") << "damaged";
    }

    // The unusable file's bytes are taken before the reader exists. Afterwards the reader's
    // connection must be open, exactly one file named after the store with an .unreadable- suffix
    // must hold those bytes, and a read must find nothing.
    void unusableStoreKeptAside()
    {
        QFETCH(QString, shape);
        const QString file = ReaderThread::databaseFileName();
        if (shape == QLatin1String("text")) {
            QVERIFY(storefiles::write(file, "PARAM_ID,PARAM_VALUE\n"));
        } else {
            QVERIFY(writeFixture({}));
            QVERIFY(storefiles::build(file, {QStringLiteral("INSERT INTO Parameters (PARAM_ID, PARAM_INDEX, "
                                                            "PARAM_VALUE, PARAM_COUNT, PARAM_TYPE) VALUES (?, 1, 1.5, "
                                                            "1, 9)")},
                                      3000));
            QVERIFY(storefiles::damagePages(file, 3, 10));
        }
        const QByteArray before = storefiles::bytes(file);
        auto reader = makeReader();
        QVERIFY(QSqlDatabase::database(ReaderThread::connectionName(), false).isOpen());
        const QStringList kept = QDir().entryList({file + QStringLiteral(".unreadable-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(storefiles::bytes(kept.first()), before);
        // Index 1 is what the damaged store's rows held, so an empty id shows the read went to the
        // new store.
        reader->readSerialPortFromDatabase(QStringLiteral("1"));
        QCOMPARE(reader->getParamId(), QString());
    }

    // A read opens the store again when it was closed.
    void readsReopen()
    {
        QVERIFY(writeFixture(kRows));
        auto reader = makeReader();
        // Closes the reader's connection from outside, by its name, before the first read.
        QSqlDatabase::database(ReaderThread::connectionName(), false).close();
        reader->readFromDatabase("RTL_ALT");
        QCOMPARE(reader->getParamValue(), 2500.0f);
    }
};

QTEST_GUILESS_MAIN(TestTelemetryStore)
#include "tst_telemetrystore.moc"
