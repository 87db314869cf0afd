#include "TileDatabase.h"

#include "MapTrace.h"
#include "StoreFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace core {

namespace {

// Look-ups find a tile by its index, zoom and type; without this index every
// look-up reads the whole table (3 ms a tile at 20,000 tiles, 0.1 ms with it).
const char *const kPositionIndex = "CREATE INDEX IF NOT EXISTS TilesByPosition ON Tiles (X, Y, Zoom, Type)";

const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS Tiles (id INTEGER NOT NULL PRIMARY KEY, X INTEGER NOT NULL, Y INTEGER NOT "
    "NULL, Zoom INTEGER NOT NULL, Type INTEGER NOT NULL,Date TEXT)",
    "CREATE TABLE IF NOT EXISTS TilesData (id INTEGER NOT NULL PRIMARY KEY CONSTRAINT fk_Tiles_id REFERENCES "
    "Tiles(id) ON DELETE CASCADE, Tile BLOB NULL)",
    "CREATE TRIGGER IF NOT EXISTS fki_TilesData_id_Tiles_id BEFORE INSERT ON [TilesData] FOR EACH ROW BEGIN SELECT "
    "RAISE(ROLLBACK, 'insert on table TilesData violates foreign key constraint fki_TilesData_id_Tiles_id') "
    "WHERE (SELECT id FROM Tiles WHERE id = NEW.id) IS NULL; END",
    "CREATE TRIGGER IF NOT EXISTS fku_TilesData_id_Tiles_id BEFORE UPDATE ON [TilesData] FOR EACH ROW BEGIN SELECT "
    "RAISE(ROLLBACK, 'update on table TilesData violates foreign key constraint fku_TilesData_id_Tiles_id') "
    "WHERE (SELECT id FROM Tiles WHERE id = NEW.id) IS NULL; END",
    "CREATE TRIGGER IF NOT EXISTS fkdc_TilesData_id_Tiles_id BEFORE DELETE ON Tiles FOR EACH ROW BEGIN DELETE FROM TilesData "
    "WHERE TilesData.id = OLD.id; END",
    kPositionIndex,
};

// A tile file is judged before it is used: one that is not a tile database,
// is damaged or cannot be written is kept aside and a new one is made.
storefile::Spec storeSpec(const QString &file)
{
    storefile::Spec spec;
    spec.file = file;
    spec.what = QStringLiteral("tile database");
    spec.tables = QStringList {QStringLiteral("Tiles"), QStringLiteral("TilesData")};
    // The two are written together: a file with one of them cannot take a tile.
    spec.needsAllTables = true;
    return spec;
}

QMutex counterMutex;
qint64 connectionCounter = 0;

// One registered connection for the length of a scope. No shared cache: with
// one, the write queue's insert fails at once with a table lock beside a
// loader thread's read (the busy timeout does not apply to it); with private
// caches SQLite's file locks and busy wait let both go through. Queries made on it
// must be declared after it, so that they are gone before it is removed.
class Connection
{
public:
    explicit Connection(const QString &file, const QString &options = QString())
        : m_name(TileDatabase::NextConnectionName())
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(file);
        m_db.setConnectOptions(options);
        m_open = m_db.open();
        if (!m_open)
            MAP_TRACE << "TileDatabase: cannot open" << file << m_db.lastError().text();
    }
    ~Connection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase &db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_open = false;
};

// Prepares, binds in order and runs; false (with a trace) on any failure.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values = {})
{
    if (!query.prepare(sql)) {
        MAP_TRACE << "TileDatabase: cannot prepare" << sql << query.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        MAP_TRACE << "TileDatabase: statement failed" << sql << query.lastError().text();
        return false;
    }
    return true;
}

// A stored X, Y, Zoom or Type: an SQLite integer, nothing else (text, real,
// blob or null rows of a foreign file are skipped, never coerced).
bool isInteger(const QVariant &v)
{
    const int t = v.userType();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::ULongLong
           || t == QMetaType::UInt;
}

} // namespace

QString TileDatabase::NextConnectionName()
{
    QMutexLocker locker(&counterMutex);
    return ConnectionPrefix() + QString::number(++connectionCounter);
}

// Gives a judged (or shared) file the schema, in place: a new file, an empty
// one or one without tables gets all of it, a tile file what it lacks (the
// index of a file made before it existed). Nothing is removed: a file that
// cannot be read (busy past the wait) or holds only another program's tables
// is refused, with the reason in problem.
static bool prepareFile(const QString &file, int busyWaitMs, QString *problem, bool *abandoned)
{
    const QString wait = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyWaitMs);
    QStringList tables;
    // Judged under the stores' lock: no other program makes the file
    // between this look and the schema below.
    const QStringList companions {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                  QStringLiteral("-shm")};
    QStringList before;
    for (const QString &suffix : companions) {
        if (QFileInfo::exists(file + suffix))
            before << suffix;
    }
    // A store this call began and could not finish (a full disk leaves 0
    // bytes, or a file without its tables) is no store: left behind, it
    // would be taken for one, or kept aside as damaged at the next start.
    const auto abandon = [&] {
        if (before.contains(QString()))
            return;
        for (const QString &suffix : companions) {
            if (!before.contains(suffix))
                QFile::remove(file + suffix);
        }
        *abandoned = true;
    };
    if (QFileInfo::exists(file)) {
        // Read first without the right to write: the last writer to close a
        // file would fold its log into it, changing a file that may be refused.
        Connection reader(file, wait + QStringLiteral(";QSQLITE_OPEN_READONLY"));
        if (!reader.isOpen()) {
            *problem = QStringLiteral("cannot be opened: ") + reader.db().lastError().text();
            return false;
        }
        QSqlQuery query(reader.db());
        if (!run(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
            *problem = QStringLiteral("could not be read within %1 ms (%2)")
                           .arg(busyWaitMs)
                           .arg(query.lastError().text());
            return false;
        }
        while (query.next())
            tables << query.value(0).toString();
    }
    if (!tables.isEmpty() && !tables.contains(QStringLiteral("Tiles"))) {
        *problem = QStringLiteral("holds another program's tables (%1)").arg(tables.join(QStringLiteral(", ")));
        return false;
    }
    bool made = false;
    {
        Connection connection(file, wait);
        if (!connection.isOpen()) {
            *problem = QStringLiteral("cannot be opened: ") + connection.db().lastError().text();
        } else {
            QSqlQuery query(connection.db());
            made = true;
            for (const char *statement : kSchema) {
                if (!run(query, QString::fromLatin1(statement))) {
                    *problem = QStringLiteral("could not be given the tile tables within %1 ms (%2)")
                                   .arg(busyWaitMs)
                                   .arg(query.lastError().text());
                    made = false;
                    break;
                }
            }
        }
    }
    if (!made)
        abandon();
    return made;
}

bool TileDatabase::SetFolder(const QString &newFolder)
{
    QWriteLocker locker(&databaseLock);
    enabled.store(false, std::memory_order_release);
    folder = newFolder;
    useLock.setStoreFile(QString());
    if (folder.isEmpty())
        return false;
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder);
    const QString file = folder + FileName();
    const QString lockFile = storefile::UseLock::lockFileName(file);
    const bool lockWasThere = QFileInfo::exists(lockFile);
    useLock.setStoreFile(file);
    QString problem;
    QString lockProblem;
    const int wait = busyWaitMs;
    bool abandoned = false;
    const bool ready = storefile::openShared(
        useLock, storeSpec(file), [&] { return prepareFile(file, wait, &problem, &abandoned); }, &lockProblem);
    setFolderProblem = ready ? QString()
                       : !problem.isEmpty() ? QStringLiteral("%1 is not used: it %2").arg(file, problem)
                                            : lockProblem;
    if (!ready && abandoned) {
        // Nothing of a store is left: neither is its lock, when this call
        // made it.
        useLock.setStoreFile(QString());
        if (!lockWasThere)
            QFile::remove(lockFile);
    }
    if (!problem.isEmpty())
        qWarning().noquote() << QStringLiteral("The tile database %1 is not used: it %2; it is left as it is")
                                    .arg(file, problem);
    if (!ready)
        MAP_TRACE << "TileDatabase: no usable tile database in" << folder;
    enabled.store(ready, std::memory_order_release);
    return ready;
}

QString TileDatabase::SetFolderProblem() const
{
    QReadLocker locker(&databaseLock);
    return setFolderProblem;
}

QString TileDatabase::Folder() const
{
    QReadLocker locker(&databaseLock);
    return folder;
}

bool TileDatabase::CreateDatabaseFile(const QString &file)
{
    // A file there may hold tiles (or be busy, or not checked): never removed.
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
        return false;
    const QFileInfo info(file);
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
        return false;
    const QStringList suffixes {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    QStringList before;
    for (const QString &suffix : suffixes) {
        if (QFileInfo::exists(file + suffix))
            before << suffix;
    }
    const bool made = [&file] {
        Connection connection(file);
        if (!connection.isOpen())
            return false;
        QSqlQuery query(connection.db());
        for (const char *statement : kSchema) {
            if (!run(query, QString::fromLatin1(statement)))
                return false;
        }
        return true;
    }();
    // What this call made and could not finish (a full disk leaves a file of
    // 0 bytes, or one without its tables) is no store: left behind, it would
    // be taken for one, or kept aside as damaged at the next start.
    if (!made) {
        for (const QString &suffix : suffixes) {
            if (!before.contains(suffix))
                QFile::remove(file + suffix);
        }
    }
    return made;
}

bool TileDatabase::StoreImage(const QByteArray &tile, int type, const Point &pos, int zoom)
{
    if (!IsEnabled())
        return false;
    QReadLocker locker(&databaseLock);
    Connection connection(folder + FileName());
    if (!connection.isOpen())
        return false;
    QSqlDatabase &db = connection.db();
    if (!db.transaction())
        return false;
    QSqlQuery query(db);
    const bool stored =
        run(query, QStringLiteral("INSERT INTO Tiles(X, Y, Zoom, Type,Date) VALUES(?, ?, ?, ?,?)"),
            {pos.X, pos.Y, zoom, type, QDateTime::currentDateTime().toString(Qt::TextDate)})
        && run(query, QStringLiteral("INSERT INTO TilesData(id, Tile) VALUES((SELECT last_insert_rowid()), ?)"),
               {tile});
    query.finish();
    if (stored && db.commit())
        return true;
    db.rollback();
    return false;
}

QByteArray TileDatabase::LoadImage(int type, const Point &pos, int zoom)
{
    if (!IsEnabled())
        return QByteArray();
    QReadLocker locker(&databaseLock);
    Connection connection(folder + FileName());
    if (!connection.isOpen())
        return QByteArray();
    QSqlQuery query(connection.db());
    if (!run(query,
             // The newest of a tile stored more than once: one kept again
             // because the older was found cut short is the one served.
             QStringLiteral("SELECT Tile FROM TilesData WHERE id = (SELECT id FROM Tiles WHERE X=? AND Y=? AND "
                            "Zoom=? AND Type=? ORDER BY id DESC LIMIT 1)"),
             {pos.X, pos.Y, zoom, type}))
        return QByteArray();
    return query.next() ? query.value(0).toByteArray() : QByteArray();
}

int TileDatabase::PurgeOlderThan(int days)
{
    if (!IsEnabled())
        return -1;
    const QString file = Folder() + FileName();
    if (!QFileInfo::exists(file))
        return -1;
    Connection connection(file);
    if (!connection.isOpen())
        return -1;
    QSqlDatabase &db = connection.db();
    QSqlQuery query(db);
    if (!run(query, QStringLiteral("SELECT id, X, Y, Zoom, Type, Date FROM Tiles")))
        return -1;
    const QDateTime now = QDateTime::currentDateTime();
    QList<qint64> old;
    while (query.next()) {
        const QDateTime stored = QDateTime::fromString(query.value(5).toString(), Qt::TextDate);
        // An unreadable date gives 0 days, so such a row is kept.
        if (stored.daysTo(now) > days)
            old.append(query.value(0).toLongLong());
    }
    query.finish();
    if (old.isEmpty())
        return 0;
    if (!db.transaction())
        return -1;
    for (qint64 id : old) {
        if (!run(query, QStringLiteral("DELETE FROM Tiles WHERE id = ?;"), {id})) {
            query.finish();
            db.rollback();
            return -1;
        }
    }
    query.finish();
    if (!db.commit()) {
        db.rollback();
        return -1;
    }
    return old.size();
}

bool TileDatabase::ImportTilesFromFile(const QString &source, const QString &destination)
{
    // Opening a missing source would create an empty file in its place.
    if (!QFileInfo::exists(source))
        return false;
    if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
        return false;
    // Held to the end of the import: no other program judges the file meanwhile.
    storefile::UseLock lock(destination);
    QString problem;
    bool abandoned = false;
    const bool ready = storefile::openShared(lock, storeSpec(destination), [&] {
        return prepareFile(destination, kDefaultBusyWaitMs, &problem, &abandoned);
    });
    if (!problem.isEmpty())
        qWarning().noquote() << QStringLiteral("The tile database %1 is not used: it %2; it is left as it is")
                                    .arg(destination, problem);
    if (!ready)
        return false;
    Connection from(source);
    Connection to(destination);
    if (!from.isOpen() || !to.isOpen())
        return false;
    QSqlDatabase &db = to.db();
    QSqlQuery attach(db);
    // The path travels as a bound value: quotes or SQL in it stay a file name.
    if (!run(attach, QStringLiteral("ATTACH DATABASE ? AS Source"), {source}))
        return false;
    attach.finish();

    QSqlQuery rows(from.db());
    if (!run(rows, QStringLiteral("SELECT id, X, Y, Zoom, Type, Date FROM Tiles")))
        return false;
    QSqlQuery lookup(db);
    if (!lookup.prepare(QStringLiteral("SELECT id FROM Tiles WHERE X=? AND Y=? AND Zoom=? AND Type=?;")))
        return false;
    QList<qint64> missing;
    while (rows.next()) {
        const QVariant x = rows.value(1), y = rows.value(2), zoom = rows.value(3), type = rows.value(4);
        if (!isInteger(x) || !isInteger(y) || !isInteger(zoom) || !isInteger(type)) {
            MAP_TRACE << "ImportTilesFromFile: skipping source row" << rows.value(0) << "(not an integer index)";
            continue;
        }
        lookup.bindValue(0, x.toLongLong());
        lookup.bindValue(1, y.toLongLong());
        lookup.bindValue(2, zoom.toLongLong());
        lookup.bindValue(3, type.toLongLong());
        if (!lookup.exec())
            return false;
        if (!lookup.next())
            missing.append(rows.value(0).toLongLong());
        lookup.finish();
    }
    rows.finish();

    if (!db.transaction())
        return false;
    QSqlQuery copy(db);
    for (qint64 id : missing) {
        const bool copied =
            run(copy,
                QStringLiteral("INSERT INTO Tiles(X, Y, Zoom, Type, Date) SELECT X, Y, Zoom, Type, Date FROM "
                               "Source.Tiles WHERE id=?"),
                {id})
            && run(copy,
                   QStringLiteral("INSERT INTO TilesData(id, Tile) Values((SELECT last_insert_rowid()), (SELECT "
                                  "Tile FROM Source.TilesData WHERE id=?))"),
                   {id});
        if (!copied) {
            copy.finish();
            db.rollback();
            return false;
        }
    }
    copy.finish();
    if (!db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

} // namespace core
