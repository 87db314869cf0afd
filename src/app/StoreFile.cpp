#include "StoreFile.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace storefile {

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("skyhold_storefile_probe_%1").arg(counter.fetchAndAddRelaxed(1));
}

// Opens name through the store's driver and reads what a store needs to be
// usable: the quick check and the list of tables.
QString judge(const Spec &spec, const QString &name, const QString &options)
{
    const QString connection = nextConnectionName();
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(spec.driver, connection);
        db.setDatabaseName(name);
        db.setConnectOptions(options);
        if (!db.open(QString(), spec.password)) {
            problem = QStringLiteral("cannot be read: ") + db.lastError().text();
        } else {
            QSqlQuery q(db);
            // The quick check reads every page of every table and index: a
            // damaged or cut file fails it here rather than at every write.
            if (!q.exec(QStringLiteral("PRAGMA quick_check")))
                problem = QStringLiteral("cannot be read: ") + q.lastError().text();
            else if (!q.next() || q.value(0).toString() != QLatin1String("ok"))
                problem = QStringLiteral("fails its integrity check: ")
                          + q.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(0, 3).join(QStringLiteral("; "));
            if (problem.isEmpty()) {
                QStringList found;
                if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
                    problem = QStringLiteral("cannot be read: ") + q.lastError().text();
                while (q.next())
                    found << q.value(0).toString();
                bool own = false;
                for (const QString &table : spec.tables)
                    own = own || found.contains(table);
                if (problem.isEmpty() && !found.isEmpty() && !spec.tables.isEmpty() && !own)
                    problem = QStringLiteral("holds another program's tables (%1)").arg(found.join(QStringLiteral(", ")));
                QStringList missing;
                for (const QString &table : spec.tables)
                    if (!found.contains(table))
                        missing << table;
                if (problem.isEmpty() && spec.needsAllTables && own && !missing.isEmpty())
                    problem = QStringLiteral("is half-made: it lacks the table%1 %2")
                                  .arg(missing.size() > 1 ? QStringLiteral("s") : QString(),
                                       missing.join(QStringLiteral(", ")));
            }
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return problem;
}

bool hasContent(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

QString stampText(const QDateTime &at)
{
    return (at.isValid() ? at : QDateTime::currentDateTime()).toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

bool taken(const QString &name, bool withCompanions)
{
    if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
        return true;
    if (withCompanions) {
        for (const QString &suffix : companionSuffixes())
            if (QFileInfo::exists(name + suffix))
                return true;
    }
    return false;
}

// base, or base with "-2", "-3"... : the first name nothing holds.
QString firstFree(const QString &base, bool withCompanions)
{
    QString name = base;
    for (int n = 2; taken(name, withCompanions); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

QString keptName(const Spec &spec)
{
    return firstFree(spec.file + QStringLiteral(".unreadable-") + stampText(spec.at), true);
}

} // namespace

const QStringList &companionSuffixes()
{
    static const QStringList suffixes {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return suffixes;
}

// The problem that makes the file unusable; unchecked says why it could not
// be judged at all (then the problem is empty).
static QString judgeFile(const Spec &spec, QString *unchecked)
{
    const QFileInfo info(spec.file);
    if (!info.exists())
        return QString();
    if (info.isDir())
        return QStringLiteral("is a folder");
    if (!info.isWritable())
        return QStringLiteral("cannot be written");
    for (const QString &suffix : companionSuffixes()) {
        const QFileInfo companion(spec.file + suffix);
        if (companion.exists() && (!companion.isFile() || !companion.isWritable()))
            return QStringLiteral("its %1 cannot be written").arg(companion.fileName());
    }
    const bool logBeside = hasContent(spec.file + QStringLiteral("-wal"))
                           || hasContent(spec.file + QStringLiteral("-journal"));
    if (info.size() == 0 && !logBeside)
        return QString(); // SQLite makes an empty file a database
    if (!logBeside) {
        const QString uri = QStringLiteral("file:")
                            + QUrl::fromLocalFile(info.absoluteFilePath()).path(QUrl::FullyEncoded)
                            + QStringLiteral("?immutable=1");
        return judge(spec, uri, spec.readOnlyOptions);
    }
    // The log or journal holds part of the store: it is judged with them, on
    // a copy, since any open of the file itself may rewrite the log's index.
    // A copy that cannot be made (no temporary folder, a full disk) says
    // nothing about the store: it is then used as it is, not kept aside.
    // Qt names no folder at all when TMPDIR names none that exists.
    const QString tempPath = QDir::tempPath();
    const bool tempFolder = !tempPath.isEmpty() && QFileInfo(tempPath).isDir();
    std::unique_ptr<QTemporaryDir> copyDir;
    if (tempFolder)
        copyDir.reset(new QTemporaryDir(tempPath + QStringLiteral("/skyhold-store-XXXXXX")));
    if (!copyDir || !copyDir->isValid()) {
        *unchecked = QStringLiteral("no temporary folder for a copy in \"%1\"").arg(tempPath);
        return QString();
    }
    const QString copy = copyDir->filePath(QStringLiteral("store"));
    bool copied = QFile::copy(spec.file, copy);
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        if (copied && QFileInfo::exists(spec.file + suffix))
            copied = QFile::copy(spec.file + suffix, copy + suffix);
    }
    if (!copied) {
        *unchecked = QStringLiteral("it could not be copied into %1").arg(QDir::tempPath());
        return QString();
    }
    return judge(spec, copy, spec.options);
}

QString problemWith(const Spec &spec)
{
    QString unchecked;
    return judgeFile(spec, &unchecked);
}

Outcome keepAsideIfUnusable(const Spec &spec)
{
    Outcome outcome;
    outcome.problem = judgeFile(spec, &outcome.unchecked);
    if (outcome.problem.isEmpty()) {
        outcome.usable = true;
        if (!outcome.unchecked.isEmpty())
            qWarning().noquote() << QStringLiteral("The %1 %2 could not be checked (%3); it is used as it is")
                                        .arg(spec.what, spec.file, outcome.unchecked);
        return outcome;
    }
    const QString kept = keptName(spec);
    // The companions first and the file last, each undone on a failure: a
    // log left beside a new file of the same name would be read into it.
    QStringList moved;
    bool ok = true;
    for (const QString &suffix : companionSuffixes() + QStringList {QString()}) {
        if (!QFileInfo::exists(spec.file + suffix) && !QFileInfo(spec.file + suffix).isSymLink())
            continue;
        if (!QFile::rename(spec.file + suffix, kept + suffix)
            && !QDir().rename(spec.file + suffix, kept + suffix)) {
            ok = false;
            break;
        }
        moved << suffix;
    }
    if (!ok) {
        for (const QString &suffix : moved)
            QDir().rename(kept + suffix, spec.file + suffix);
        outcome.problem = QStringLiteral("%1 %2, and cannot be kept aside in %3")
                              .arg(spec.file, outcome.problem, QFileInfo(spec.file).absolutePath());
        qWarning().noquote() << QStringLiteral("The %1 is not opened: %2").arg(spec.what, outcome.problem);
        return outcome;
    }
    outcome.usable = true;
    outcome.keptAs = kept;
    qWarning().noquote() << QStringLiteral("The %1 %2 could not be used (%3); kept it as %4 and started a new one")
                                .arg(spec.what, spec.file, outcome.problem, kept);
    return outcome;
}

QString unusedName(const QString &file, const QString &tag, const QDateTime &at)
{
    const QString plain = file + tag;
    if (!taken(plain, false))
        return plain;
    return firstFree(plain + QLatin1Char('-') + stampText(at), false);
}

QString copyAside(const QString &file, const QString &tag, const QDateTime &at)
{
    const QString name = unusedName(file, tag, at);
    // QFile::copy writes a temporary file and renames it only when whole, and
    // never onto an existing name.
    return QFile::copy(file, name) ? name : QString();
}

QString moveAside(const QString &file, const QString &tag, const QDateTime &at)
{
    const QString name = unusedName(file, tag, at);
    return QFile::rename(file, name) ? name : QString();
}

} // namespace storefile
