#pragma once

#include <QSqlDriver>
#include <QSqlError>

struct sqlite3;

// The "SQLITECIPHER" Qt SQL driver: SQLite with SQLCipher encryption, over
// SQLCipher's C API linked statically into the station (no plugin file).
//
// Why its own copy of SQLite: SQLCipher and the system SQLite export the same
// sqlite3_* names. The station links libsqlcipher.a by full name and hides
// its symbols (--exclude-libs), so this driver calls SQLCipher while Qt's
// QSQLITE, loaded as a plugin, keeps the system library for every other store.
//
// Connect options: exactly kConnectOptions (the library's own SQLCipher 3
// format, 4096-byte cipher pages); any other text fails the open. A password
// given to open() becomes the database key through sqlite3_key and is wiped
// from memory afterwards; without one the file is plain SQLite. The open
// succeeds only once the schema can be read, so a wrong key, a missing key or
// a file that is no database fails with nativeErrorCode() == kNotADatabase.
// A database name that is an SQLite URI ("file:...") is opened read-only
// with the URI's parameters ("?immutable=1" reads without touching a file).
//
// Supported: prepared statements with named (":name") or positional ("?")
// placeholders, forward-only and random-access fetching, record(),
// transactions, tables(). One connection per driver, used on one thread.
class SqlCipherDriver : public QSqlDriver
{
    Q_OBJECT
public:
    static constexpr const char *kDriverName = "SQLITECIPHER";
    static constexpr const char *kConnectOptions =
        "QSQLITE_USE_CIPHER=sqlcipher; SQLCIPHER_LEGACY=1; SQLCIPHER_LEGACY_PAGE_SIZE=4096";
    // The SQLite result code that the open reports for a file it cannot read
    // as a database under the given key (or under none).
    static const QString kNotADatabase;
    // The same as a number.
    static const int kNotADatabaseCode;

    // Makes the driver known to QSqlDatabase under kDriverName; calling it
    // again does nothing.
    static void registerDriver();

    explicit SqlCipherDriver(QObject *parent = nullptr);
    ~SqlCipherDriver() override;

    bool hasFeature(DriverFeature f) const override;
    bool open(const QString &db, const QString &user, const QString &password, const QString &host,
              int port, const QString &connOpts) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString &tableName) const override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;
    QVariant handle() const override;

private:
    bool execSimple(const char *sql, const QString &what);
    bool fail(const QString &text, int code, QSqlError::ErrorType type);

    sqlite3 *m_db = nullptr;
    friend class SqlCipherResult;
};
