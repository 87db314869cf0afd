/*
 * Implements the driver and its result class over SQLCipher's C API. open() checks the connect
 * options, opens the file, sets the busy timeout, applies the key and reads sqlite_master, so a
 * bad key fails the open itself. createResult() registers each result in a process-wide list, and
 * close() finalizes every result on its connection before sqlite3_close_v2. A result always
 * prepares on the driver's current connection and binds values by position. exec() runs the first
 * step and keeps that row pending, and step() hands it out before stepping further. Random access
 * caches every row it has stepped over.
 */
#include "SqlCipherDriver.h"

// SQLCipher's sqlite3_key is declared only with the codec switched on; the
// header of the static library is the one under sqlcipher/, never the
// system's sqlite3.h.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriverCreator>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVector>

#include <algorithm>

// This is the same decimal text that fail() and setError() store as the native error code, so
// callers can compare the two strings directly.
const QString SqlCipherDriver::kNotADatabase = QString::number(SQLITE_NOTADB);
const int SqlCipherDriver::kNotADatabaseCode = SQLITE_NOTADB;

namespace {

// Busy waits as long as Qt's own SQLite driver does by default.
constexpr int kBusyTimeoutMs = 5000;

// Returns empty text when there is no connection, for example in a result after
// forgetConnection().
QString sqliteText(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
}

// Matching is by substring and the order of tests matters: "BIGINT" gives LongLong, "DOUBLE
// PRECISION" gives Double, "VARCHAR(20)" gives String. "POINT" contains "int", so it also gives
// LongLong. An empty declaration, as for an expression column, falls through to String.
QVariant::Type declaredType(const QString &declared)
{
    const QString t = declared.toLower();
    if (t.contains(QLatin1String("int")))
        return QVariant::LongLong;
    if (t.contains(QLatin1String("real")) || t.contains(QLatin1String("floa"))
        || t.contains(QLatin1String("doub")))
        return QVariant::Double;
    if (t.contains(QLatin1String("blob")))
        return QVariant::ByteArray;
    return QVariant::String;
}

// The connect options as a set of "KEY=value" entries, blanks around each
// entry ignored; the order of the entries does not matter.
QSet<QString> optionSet(const QString &options)
{
    // For example, "A; B" and "B;A;" both give {A, B}, so the two compare equal.
    QSet<QString> set;
    for (const QString &part : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString entry = part.trimmed();
        if (!entry.isEmpty())
            set.insert(entry);
    }
    return set;
}

void wipe(QByteArray &bytes)
{
    // The writes go through a volatile pointer so that the compiler cannot drop the zeroing of a
    // buffer that is about to be cleared.
    volatile char *p = bytes.data();
    for (int i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    bytes.clear();
}

// Applies the key (none: a plain file) in SQLCipher 3's own format with the
// page size the station fixes; the SQLite result code.
int applyKey(sqlite3 *db, const QString &password)
{
    if (password.isEmpty())
        return SQLITE_OK;
    QByteArray key = password.toUtf8();
    const int keyed = sqlite3_key(db, key.constData(), key.size());
    // The copy is wiped before the result is checked, so the key bytes are zeroed on both the
    // success path and the failure path.
    wipe(key);
    if (keyed != SQLITE_OK)
        return keyed;
    // This runs only after a successful sqlite3_key, so the page size applies to the keyed
    // connection.
    return sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
}

} // namespace

class SqlCipherResult;

namespace {

// Every live result of every connection, so that a close can release their
// statements first.
QList<SqlCipherResult *> &liveResults()
{
    // Holds raw pointers: each result adds itself through createResult() and removes itself in its
    // destructor.
    static QList<SqlCipherResult *> results;
    return results;
}

} // namespace

class SqlCipherResult : public QSqlResult
{
public:
    explicit SqlCipherResult(const SqlCipherDriver *driver, sqlite3 *db)
        : QSqlResult(driver)
        , m_db(db)
    {
    }
    ~SqlCipherResult() override
    {
        // The statement is finalized before the result leaves the list, so close() never sees a
        // result whose statement is still held.
        finalize();
        liveResults().removeOne(this);
    }

    // Releases the statement; the connection may close after this.
    void finalize()
    {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        // Setting m_done makes step() return false until the next exec() clears it.
        m_stmt = nullptr;
        m_cache.clear();
        m_current.clear();
        m_pending = false;
        m_done = true;
    }

    // The driver is closing: its connection is gone for this result.
    void forgetConnection()
    {
        finalize();
        // With m_db null, lastInsertId() returns an empty value, and close() no longer matches
        // this result. A later prepare() picks up the driver's new connection.
        m_db = nullptr;
    }

protected:
    QVariant data(int i) override
    {
        if (i < 0 || i >= m_current.size())
            return QVariant();
        return m_current.at(i);
    }

    bool isNull(int i) override
    {
        // An index outside the current row counts as NULL, just as data() returns an invalid
        // QVariant for it.
        return i < 0 || i >= m_current.size() || m_current.at(i).isNull();
    }

    bool reset(const QString &query) override
    {
        if (!prepare(query))
            return false;
        return exec();
    }

    bool prepare(const QString &query) override
    {
        // Any earlier statement is released first, so each result holds at most one statement.
        finalize();
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        // The connection as it is now: a query made before an open, or kept
        // across a close and a new open, runs on the current one.
        m_db = static_cast<const SqlCipherDriver *>(driver())->m_db;
        if (!m_db) {
            setLastError(QSqlError(QStringLiteral("The database is not open"), QString(),
                                   QSqlError::ConnectionError));
            return false;
        }
        // The length is in bytes and includes the UTF-16 terminator: "SELECT 1" has 8 units,
        // giving (8 + 1) * 2 = 18 bytes.
        const int rc = sqlite3_prepare16_v2(m_db, query.constData(), (query.size() + 1) * 2,
                                            &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            setError(QStringLiteral("Unable to prepare the statement"), rc,
                     QSqlError::StatementError);
            finalize();
            return false;
        }
        // For blank or comment-only text, SQLite returns SQLITE_OK with a null statement, so this
        // case needs its own check.
        if (!m_stmt) { // blank or comment-only text
            setLastError(QSqlError(QStringLiteral("No statement to run"), QString(),
                                   QSqlError::StatementError));
            return false;
        }
        return true;
    }

    bool exec() override
    {
        if (!m_stmt) {
            setLastError(QSqlError(QStringLiteral("No prepared statement"), QString(),
                                   QSqlError::StatementError));
            return false;
        }
        // Re-running the same prepared statement starts clean: cached rows are dropped, the
        // statement is reset and its old bindings are set back to NULL.
        m_cache.clear();
        m_current.clear();
        m_pending = false;
        m_done = false;
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);

        // Named placeholders reach this point already turned into positions
        // (the driver does not claim NamedPlaceholders), so binding is by index.
        const QVector<QVariant> &values = boundValues();
        const int wanted = sqlite3_bind_parameter_count(m_stmt);
        // Example: a statement with two "?" but one bound value fails here, before anything runs.
        if (wanted != values.size()) {
            setLastError(QSqlError(QStringLiteral("Parameter count mismatch"), QString(),
                                   QSqlError::StatementError));
            return false;
        }
        for (int i = 0; i < values.size(); ++i) {
            const int rc = bind(i + 1, values.at(i));
            if (rc != SQLITE_OK) {
                setError(QStringLiteral("Unable to bind a value"), rc, QSqlError::StatementError);
                return false;
            }
        }

        // The first step runs the statement, so that its errors belong to exec.
        const int rc = sqlite3_step(m_stmt);
        // The row read by this first step is kept in m_pendingRow, and the first fetch takes it
        // without stepping again.
        if (rc == SQLITE_ROW) {
            readRow(m_pendingRow);
            m_pending = true;
        } else if (rc == SQLITE_DONE) {
            m_done = true;
        } else {
            setError(QStringLiteral("Unable to execute the statement"), rc,
                     QSqlError::StatementError);
            // Resetting after the error lets the same statement be run again; m_done keeps fetches
            // from stepping it.
            sqlite3_reset(m_stmt);
            m_done = true;
            return false;
        }
        // sqlite3_changes counts the rows changed by the connection's most recent INSERT, UPDATE
        // or DELETE.
        m_changes = sqlite3_changes(m_db);
        // Only a statement with result columns counts as a select, and fetch() refuses everything
        // else.
        setSelect(sqlite3_column_count(m_stmt) > 0);
        setActive(true);
        return true;
    }

    bool fetch(int i) override
    {
        if (!isActive() || !isSelect() || i < 0)
            return false;
        if (isForwardOnly()) {
            // Forward-only access allows just the next row: at() == 2 lets fetch(3) through, but
            // fetch(5) returns false.
            if (i != at() + 1)
                return false;
            if (!step(m_current)) {
                setAt(QSql::AfterLastRow);
                return false;
            }
            setAt(i);
            return true;
        }
        // Steps only as far as needed: with 2 rows cached, fetch(4) steps three more rows. If the
        // rows run out first, the result ends after the last row.
        while (m_cache.size() <= i) {
            QVector<QVariant> row;
            if (!step(row))
                break;
            m_cache.append(row);
        }
        if (i >= m_cache.size()) {
            setAt(QSql::AfterLastRow);
            return false;
        }
        m_current = m_cache.at(i);
        setAt(i);
        return true;
    }

    bool fetchFirst() override
    {
        // A forward-only result can reach the first row only while it is still before it.
        if (isForwardOnly() && at() != QSql::BeforeFirstRow)
            return false;
        return fetch(0);
    }

    bool fetchLast() override
    {
        if (!isActive() || !isSelect())
            return false;
        if (isForwardOnly()) {
            QVector<QVariant> row;
            bool any = false;
            // The index counts on from the current position: from BeforeFirstRow (-1) with 3 rows
            // left, the result ends at 2.
            int index = at();
            while (step(row)) {
                m_current = row;
                any = true;
                ++index;
            }
            if (!any)
                return false;
            setAt(index);
            return true;
        }
        QVector<QVariant> row;
        while (step(row))
            m_cache.append(row);
        // The cache is filled to the end first, so fetch() then finds the last row without
        // stepping again.
        if (m_cache.isEmpty())
            return false;
        return fetch(m_cache.size() - 1);
    }

    // Returns -1 because the row count is unknown until every row has been fetched (QuerySize is
    // not claimed).
    int size() override { return -1; }
    int numRowsAffected() override { return m_changes; }

    QVariant lastInsertId() const override
    {
        if (!m_db)
            return QVariant();
        const qint64 id = sqlite3_last_insert_rowid(m_db);
        // A rowid of 0 means nothing has been inserted on this connection, so it is reported as a
        // null value.
        return id ? QVariant(id) : QVariant();
    }

    QSqlRecord record() const override
    {
        QSqlRecord rec;
        if (!m_stmt || !isActive() || !isSelect())
            return rec;
        const int n = sqlite3_column_count(m_stmt);
        for (int i = 0; i < n; ++i) {
            const auto name = static_cast<const ushort *>(sqlite3_column_name16(m_stmt, i));
            // The declared type is null for an expression column, which declaredType() then maps
            // to String.
            const auto decl = static_cast<const ushort *>(sqlite3_column_decltype16(m_stmt, i));
            QSqlField field(QString::fromUtf16(name),
                            declaredType(decl ? QString::fromUtf16(decl) : QString()));
            rec.append(field);
        }
        return rec;
    }

    void detachFromResultSet() override
    {
        // Resets the statement and drops cached rows, but m_current stays, so the values of the
        // current row remain readable.
        if (m_stmt)
            sqlite3_reset(m_stmt);
        m_cache.clear();
        m_pending = false;
        m_done = true;
    }

    QVariant handle() const override
    {
        return QVariant::fromValue(static_cast<void *>(m_stmt));
    }

private:
    void setError(const QString &text, int code, QSqlError::ErrorType type)
    {
        // The SQLite code becomes the native error code text, and the connection's own message
        // becomes the driver text.
        setLastError(QSqlError(text, sqliteText(m_db), type, QString::number(code)));
    }

    int bind(int index, const QVariant &value)
    {
        // A null variant binds SQL NULL whatever its type.
        if (value.isNull())
            return sqlite3_bind_null(m_stmt, index);
        switch (value.userType()) {
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // With SQLITE_TRANSIENT, SQLite copies the bytes, which matters because the local
            // array is gone once bind() returns.
            return sqlite3_bind_blob(m_stmt, index, bytes.constData(), bytes.size(),
                                     SQLITE_TRANSIENT);
        }
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::UChar:
        case QMetaType::UShort:
            return sqlite3_bind_int(m_stmt, index, value.toInt());
        // These types can exceed int, so they bind as 64-bit: a UInt of 4000000000 would wrap in
        // sqlite3_bind_int.
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(m_stmt, index, value.toDouble());
        case QMetaType::QDateTime:
            // Date-times are stored as ISO 8601 text with milliseconds.
            return bindText(index, value.toDateTime().toString(Qt::ISODateWithMs));
        default:
            return bindText(index, value.toString());
        }
    }

    int bindText(int index, const QString &text)
    {
        // The length is in bytes and excludes the terminator (size * 2 for UTF-16).
        return sqlite3_bind_text16(m_stmt, index, text.utf16(), text.size() * 2, SQLITE_TRANSIENT);
    }

    void readRow(QVector<QVariant> &row) const
    {
        const int n = sqlite3_column_count(m_stmt);
        row.resize(n);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(m_stmt, i)) {
            case SQLITE_INTEGER:
                row[i] = static_cast<qint64>(sqlite3_column_int64(m_stmt, i));
                break;
            case SQLITE_FLOAT:
                row[i] = sqlite3_column_double(m_stmt, i);
                break;
            case SQLITE_BLOB:
                row[i] = QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)),
                                    sqlite3_column_bytes(m_stmt, i));
                break;
            case SQLITE_NULL:
                // A NULL column becomes a null String variant, so isNull() is true for it.
                row[i] = QVariant(QVariant::String);
                break;
            default:
                // The byte count is halved to give the number of UTF-16 units.
                row[i] = QString(static_cast<const QChar *>(sqlite3_column_text16(m_stmt, i)),
                                 sqlite3_column_bytes16(m_stmt, i) / 2);
                break;
            }
        }
    }

    // The next row of the statement: the one the first step read, then
    // further steps. False at the end or on an error (kept as lastError).
    bool step(QVector<QVariant> &row)
    {
        // The row read by exec's first step is handed out once, before any further sqlite3_step.
        if (m_pending) {
            row = m_pendingRow;
            m_pending = false;
            return true;
        }
        if (m_done || !m_stmt)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            readRow(row);
            return true;
        }
        m_done = true;
        if (rc != SQLITE_DONE)
            setError(QStringLiteral("Unable to fetch a row"), rc, QSqlError::StatementError);
        // The statement is reset at its end or on an error, which lets the same statement be run
        // again.
        sqlite3_reset(m_stmt);
        return false;
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    // The current row is kept separately from the cache because forward-only fetching writes only
    // into it and never fills the cache.
    QVector<QVector<QVariant>> m_cache; // random access only
    QVector<QVariant> m_current;
    QVector<QVariant> m_pendingRow;
    bool m_pending = false;
    // Starts true, so nothing is stepped before the first exec().
    bool m_done = true;
    int m_changes = 0;

    friend class SqlCipherDriver;
};

void SqlCipherDriver::registerDriver()
{
    // The static flag makes a second call return early, so the name is registered only once per
    // process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Qt owns the creator for the life of the process; the pointer kept here
    // only keeps it reachable, so a leak checker does not take the one-time
    // registration for a leak.
    static QSqlDriverCreatorBase *volatile creator = nullptr;
    creator = new QSqlDriverCreator<SqlCipherDriver>();
    QSqlDatabase::registerSqlDriver(QString::fromLatin1(kDriverName), creator);
}

SqlCipherDriver::SqlCipherDriver(QObject *parent)
    : QSqlDriver(parent)
{
}

SqlCipherDriver::~SqlCipherDriver()
{
    close();
}

bool SqlCipherDriver::hasFeature(DriverFeature f) const
{
    switch (f) {
    case Transactions:
    case BLOB:
    case Unicode:
    case LastInsertId:
    case PreparedQueries:
    case PositionalPlaceholders:
    case SimpleLocking:
    case FinishQuery:
    case LowPrecisionNumbers:
        return true;
    default:
        // NamedPlaceholders stays false on purpose: QSqlResult then turns
        // ":name" into positions and repeats a value for a repeated name.
        // QuerySize too: rows are counted only by fetching them.
        return false;
    }
}

// Every connection failure ends here: the handle is closed and nulled, and the open error is set.
// A code of 0 leaves the native code empty. It returns false so that callers can write "return
// fail(...)".
bool SqlCipherDriver::fail(const QString &text, int code, QSqlError::ErrorType type)
{
    setLastError(QSqlError(text, sqliteText(m_db), type, code ? QString::number(code) : QString()));
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    setOpenError(true);
    return false;
}

bool SqlCipherDriver::open(const QString &db, const QString &, const QString &password,
                           const QString &, int, const QString &connOpts)
{
    // Opening an open driver closes the old connection first, together with its results.
    if (isOpen())
        close();
    // The comparison is between sets: the three entries in any order pass, but a missing, extra or
    // empty entry fails.
    if (optionSet(connOpts) != optionSet(QString::fromLatin1(kConnectOptions))) {
        setLastError(QSqlError(
            QStringLiteral("Unsupported connect options for %1: \"%2\"; expected \"%3\"")
                .arg(QString::fromLatin1(kDriverName), connOpts, QString::fromLatin1(kConnectOptions)),
            QString(), QSqlError::ConnectionError));
        setOpenError(true);
        return false;
    }

    // A "file:" name is an SQLite URI, opened read-only: the stores judge a
    // file through "?immutable=1" before they open it for writing.
    const bool uri = db.startsWith(QLatin1String("file:"));
    // A plain file name is opened read-write and is created if it does not exist.
    const int flags = uri ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(db.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        return fail(QStringLiteral("Unable to open the database file %1").arg(db), rc,
                    QSqlError::ConnectionError);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);

    const int keyed = applyKey(m_db, password);
    if (keyed != SQLITE_OK)
        return fail(QStringLiteral("Unable to apply the key to %1").arg(db), keyed,
                    QSqlError::ConnectionError);

    // The key (or its absence) is only checked when a page is read.
    if (!execSimple("SELECT count(*) FROM sqlite_master", db))
        return false;

    // The driver is marked open only here, so a failure in execSimple() during the open goes
    // through fail() and closes the connection.
    setOpen(true);
    setOpenError(false);
    return true;
}

// Steps through every row and discards them, treating DONE as success. A failed prepare leaves the
// statement null, and finalizing a null statement does nothing.
bool SqlCipherDriver::execSimple(const char *sql, const QString &what)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        do {
            rc = sqlite3_step(stmt);
        } while (rc == SQLITE_ROW);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc == SQLITE_OK)
        return true;
    // On an open connection, for example a failed COMMIT, the error is recorded but the connection
    // stays open.
    if (isOpen()) {
        setLastError(QSqlError(QStringLiteral("Unable to run \"%1\"").arg(QString::fromLatin1(sql)),
                               sqliteText(m_db), QSqlError::TransactionError, QString::number(rc)));
        return false;
    }
    // A wrong key, a missing key or a non-database file all show up here as SQLITE_NOTADB.
    if (rc == SQLITE_NOTADB)
        return fail(QStringLiteral("%1 is not a database under the given key").arg(what), rc,
                    QSqlError::ConnectionError);
    return fail(QStringLiteral("Unable to read %1").arg(what), rc, QSqlError::ConnectionError);
}

void SqlCipherDriver::close()
{
    if (!m_db && !isOpen())
        return;
    // Statements are released before the close. Pointers are compared, so results belonging to
    // other drivers stay untouched.
    for (SqlCipherResult *r : liveResults())
        if (r->m_db == m_db)
            r->forgetConnection();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    setOpen(false);
    setOpenError(false);
}

QSqlResult *SqlCipherDriver::createResult() const
{
    // The result gets the current handle, and the list lets close() find it later.
    auto *r = new SqlCipherResult(this, m_db);
    liveResults().append(r);
    return r;
}

bool SqlCipherDriver::beginTransaction()
{
    // Transactions run through execSimple() while the driver is open, so a failure reports an
    // error without closing.
    return isOpen() && execSimple("BEGIN", QString());
}

bool SqlCipherDriver::commitTransaction()
{
    return isOpen() && execSimple("COMMIT", QString());
}

bool SqlCipherDriver::rollbackTransaction()
{
    return isOpen() && execSimple("ROLLBACK", QString());
}

QStringList SqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!isOpen())
        return names;
    QStringList kinds;
    // For Tables | Views, the filter becomes "type = 'table' OR type = 'view'". SQLite's internal
    // sqlite_ tables are left out, and only sqlite_master is listed as a system table.
    if (type & QSql::Tables)
        kinds << QStringLiteral("type = 'table'");
    if (type & QSql::Views)
        kinds << QStringLiteral("type = 'view'");
    if (!kinds.isEmpty()) {
        // The QSqlQuery takes ownership of this result, so its deletion also removes the result
        // from liveResults().
        QSqlQuery q(createResult());
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE (%1) "
                                  "AND name NOT LIKE 'sqlite_%'")
                       .arg(kinds.join(QStringLiteral(" OR ")))))
            while (q.next())
                names << q.value(0).toString();
    }
    if (type & QSql::SystemTables)
        names << QStringLiteral("sqlite_master");
    return names;
}

QSqlRecord SqlCipherDriver::record(const QString &tableName) const
{
    QSqlRecord rec;
    if (!isOpen())
        return rec;
    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(escapeIdentifier(tableName, TableName))))
        return rec;
    while (q.next())
        rec.append(QSqlField(q.value(1).toString(), declaredType(q.value(2).toString())));
    return rec;
}

QString SqlCipherDriver::escapeIdentifier(const QString &identifier, IdentifierType) const
{
    QString inner = identifier;
    // A name already wrapped in quotes passes unchanged; any other name has its quotes doubled and
    // is wrapped, so my"t becomes "my""t". A bare "" is only two characters long, so it is escaped
    // too.
    if (inner.size() > 2 && inner.startsWith(QLatin1Char('"')) && inner.endsWith(QLatin1Char('"')))
        return inner;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QVariant SqlCipherDriver::handle() const
{
    return QVariant::fromValue(static_cast<void *>(m_db));
}
