#pragma once

// Real SQLite files in the shapes a store meets on disk: whole, damaged in
// the middle with the header intact, cut short, another program's, left with
// a write-ahead log by a session that never closed. Written through Qt's
// QSQLITE and plain file writes.

#include <QFile>
#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace storefiles {

// Points TMPDIR (where Qt and SQLite make their temporary files) at path
// while it lives, as a station started with that TMPDIR would see it.
class TempFolderOverride
{
public:
    explicit TempFolderOverride(const QString &path)
        : m_old(qgetenv("TMPDIR")), m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TempFolderOverride()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    QByteArray m_old;
    bool m_had;
};

inline QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Runs the statements on the file (created when missing); with rows > 0 the
// last statement is an INSERT with one "?" run that many times with a text
// of about 100 bytes. The connection is closed afterwards unless keepWal,
// in which case the files are copied as they stand while it is open (a
// session killed now) and put back after the close.
inline bool build(const QString &path, const QStringList &statements, int rows = 0, bool keepWal = false)
{
    const QString name = QStringLiteral("storefiles_builder");
    bool ok = true;
    QList<QPair<QString, QByteArray>> left;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        if (ok && keepWal)
            ok = q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        for (int i = 0; ok && i < statements.size(); ++i) {
            const bool insert = rows > 0 && i == statements.size() - 1;
            if (!insert) {
                ok = q.exec(statements.at(i));
                continue;
            }
            ok = db.transaction() && q.prepare(statements.at(i));
            for (int r = 0; ok && r < rows; ++r) {
                q.addBindValue(QStringLiteral("row %1 ").arg(r) + QString(90, QLatin1Char('n')));
                ok = q.exec();
            }
            ok = ok && db.commit();
        }
        q.finish();
        if (keepWal) {
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                left.append({path + suffix, bytes(path + suffix)});
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    for (const auto &file : left)
        ok = ok && write(file.first, file.second);
    return ok;
}

// Overwrites pages first to last (counted from 1) with a pattern, leaving
// the header page as it was.
inline bool damagePages(const QString &path, int first, int last, int pageSize = 4096)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || f.size() < qint64(last) * pageSize)
        return false;
    f.seek(qint64(first - 1) * pageSize);
    const QByteArray junk = QByteArray("\xde\xad\xbe\xef", 4).repeated((last - first + 1) * pageSize / 4);
    return f.write(junk) == junk.size();
}

inline bool cut(const QString &path, qint64 size)
{
    QFile f(path);
    return f.size() > size && f.resize(size);
}

} // namespace storefiles
