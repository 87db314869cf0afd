#include "StoreFile.h"

#include "AtomicFile.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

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

QMutex hookMutex;
StepHook stepHook;

// A judging copy is a whole store (and its log): one left by a program killed
// while it judged would stay in the temporary folder for ever. Its folder is
// named after the judging process, so a later judging removes the copies of
// processes that are gone (those of this user only).
QString judgingPrefix()
{
    return QStringLiteral("skyhold-judging-");
}

void removeOrphanedJudgingCopies()
{
    const QString tempPath = QDir::tempPath();
    if (tempPath.isEmpty())
        return;
    const QDir temp(tempPath);
    const QFileInfoList found = temp.entryInfoList({judgingPrefix() + QStringLiteral("*")},
                                                   QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &folder : found) {
        if (folder.isSymLink() || folder.ownerId() != uint(::geteuid()))
            continue;
        const QStringList parts = folder.fileName().mid(judgingPrefix().size()).split(QLatin1Char('-'));
        bool number = false;
        const qint64 pid = parts.first().toLongLong(&number);
        if (!number || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue; // alive (or not this user's to ask about): perhaps judging now
        QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

bool present(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

bool renamePart(const QString &from, const QString &to)
{
    // A folder under a store's name (a -shm made a folder) moves too.
    return QFile::rename(from, to) || QDir().rename(from, to);
}

// Which file a record is about: a file put back under the store's name
// after a kill (a healthy copy restored) is another, whatever its name.
struct FileIdentity
{
    qint64 size = -1;
    qint64 modifiedMs = -1;
    QString id; // device and inode
    bool known() const { return size >= 0; }
    bool operator==(const FileIdentity &o) const
    {
        return size == o.size && modifiedMs == o.modifiedMs && id == o.id;
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("size"), QString::number(size)},
                {QStringLiteral("modifiedMs"), QString::number(modifiedMs)},
                {QStringLiteral("id"), id}};
    }
    static FileIdentity fromJson(const QJsonObject &o)
    {
        FileIdentity identity;
        bool okSize = false;
        bool okTime = false;
        const qint64 size = o.value(QStringLiteral("size")).toString().toLongLong(&okSize);
        const qint64 time = o.value(QStringLiteral("modifiedMs")).toString().toLongLong(&okTime);
        if (okSize && okTime) {
            identity.size = size;
            identity.modifiedMs = time;
            identity.id = o.value(QStringLiteral("id")).toString();
        }
        return identity;
    }
    QString words() const
    {
        return QStringLiteral("%1 bytes, modified %2")
            .arg(size)
            .arg(QDateTime::fromMSecsSinceEpoch(modifiedMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    }
};

FileIdentity identityOf(const QString &path)
{
    FileIdentity identity;
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return identity;
    identity.size = qint64(info.st_size);
    identity.modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    identity.id = QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
    return identity;
}

// Words for a record found beside a file it is not about.
QString otherFileWords(const QString &record, const QString &file, const FileIdentity &named,
                       const FileIdentity &found)
{
    return QStringLiteral("The record %1 of a move that a stopped program began is about another file (it names "
                          "one of %2; %3 is one of %4): the record is dropped and the file there is judged on "
                          "its own")
        .arg(record, named.words(), file, found.words());
}

struct MoveRecord
{
    QString kept;     // the kept name of the store
    QString problem;  // why it was kept aside
    QStringList parts; // the suffixes to move, the store's own ("") last
    FileIdentity store; // the store file the move is about
};

// The record names the kept file by what follows the store's name, so that
// it holds wherever the folder is reached from.
bool writeRecord(const QString &file, const MoveRecord &record)
{
    QJsonArray parts;
    for (const QString &part : record.parts)
        parts.append(part);
    const QJsonObject object {{QStringLiteral("keptSuffix"), record.kept.mid(file.size())},
                              {QStringLiteral("problem"), record.problem},
                              {QStringLiteral("parts"), parts},
                              {QStringLiteral("file"), record.store.toJson()}};
    return writeFileAtomically(moveRecordName(file), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// False when there is no record, or none that reads (it is written whole or
// not at all, so one that does not read was never this program's).
bool readRecord(const QString &file, MoveRecord *record)
{
    QFile in(moveRecordName(file));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject object = QJsonDocument::fromJson(in.read(64 * 1024)).object();
    const QString suffix = object.value(QStringLiteral("keptSuffix")).toString();
    if (!suffix.startsWith(QStringLiteral(".unreadable-")) || suffix.contains(QLatin1Char('/')))
        return false;
    record->kept = file + suffix;
    record->problem = object.value(QStringLiteral("problem")).toString();
    // A record of an older station names no file: it is taken as before.
    record->store = FileIdentity::fromJson(object.value(QStringLiteral("file")).toObject());
    for (const QJsonValue &part : object.value(QStringLiteral("parts")).toArray()) {
        const QString name = part.toString();
        if (name.isEmpty() || companionSuffixes().contains(name))
            record->parts << name;
    }
    return true;
}

// Words for a move a stopped program began and this one cannot finish.
QString halfKeptProblem(const QString &file, const QString &kept, const QString &left)
{
    const QString folder = QFileInfo(file).absolutePath();
    const QString why = QFileInfo(folder).isWritable()
                            ? QStringLiteral("it cannot be moved there")
                            : QStringLiteral("the folder %1 is read-only for this user").arg(folder);
    return QStringLiteral("%1 is half kept aside: a program that stopped while keeping it aside as %2 (its record "
                          "%3 is still there) left %4 under the store's name, and %5, so the move cannot be "
                          "finished; neither half is opened as the store")
        .arg(file, kept, moveRecordName(file), left, why);
}

} // namespace

QString halfKeptAsideProblem(const QString &file)
{
    MoveRecord record;
    if (!readRecord(file, &record))
        return QString();
    QStringList left;
    for (const QString &part : record.parts)
        if (present(file + part) && !present(record.kept + part))
            left << file + part;
    if (left.isEmpty() || present(record.kept))
        return QString();
    return halfKeptProblem(file, record.kept, left.join(QStringLiteral(", ")));
}

namespace {

// Ends a move that a killed process began: the parts still under the
// store's name follow the ones already kept. When the store itself is kept
// already, only the record was left (anything under the name is newer).
// Empty when no move was pending; otherwise the kept name.
QString finishPendingMove(const Spec &spec, QString *problem)
{
    MoveRecord record;
    if (!readRecord(spec.file, &record))
        return QString();
    if (!present(record.kept) && record.store.known() && present(spec.file)) {
        const FileIdentity found = identityOf(spec.file);
        if (!(found == record.store)) {
            qWarning().noquote() << otherFileWords(moveRecordName(spec.file), spec.file, record.store, found);
            QFile::remove(moveRecordName(spec.file));
            return QString();
        }
    }
    if (!present(record.kept)) {
        for (const QString &part : record.parts) {
            if (present(spec.file + part) && !present(record.kept + part)
                && !renamePart(spec.file + part, record.kept + part)) {
                *problem = halfKeptProblem(spec.file, record.kept, spec.file + part);
                qWarning().noquote() << QStringLiteral("The %1 is not opened: %2").arg(spec.what, *problem);
                return record.kept;
            }
        }
    }
    QFile::remove(moveRecordName(spec.file));
    *problem = record.problem;
    qWarning().noquote() << QStringLiteral("The %1 %2 was being kept aside when a program stopped (%3); "
                                           "finished keeping it, with its companions, as %4")
                                .arg(spec.what, spec.file, record.problem, record.kept);
    return record.kept;
}

} // namespace

QString moveRecordName(const QString &file)
{
    return file + QStringLiteral(".keeping");
}

void setStepHook(StepHook hook)
{
    QMutexLocker locker(&hookMutex);
    stepHook = std::move(hook);
}

void atStep(const QString &step, const QString &file)
{
    StepHook hook;
    {
        QMutexLocker locker(&hookMutex);
        hook = stepHook;
    }
    if (hook)
        hook(step, file);
}

const QStringList &companionSuffixes()
{
    static const QStringList suffixes {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return suffixes;
}

// The problem that makes the file unusable; unchecked says why it could not
// be judged at all (then the problem is empty).
// A file another user owns and this one may not write is that user's store,
// perhaps open now: it is no fault of the file, and it is not this program's
// to move. othersFile is then set.
QString othersStoreProblem(const QString &file)
{
    for (const QString &suffix : QStringList {QString()} + companionSuffixes()) {
        const QFileInfo part(file + suffix);
        if (part.isFile() && !part.isWritable() && part.ownerId() != uint(::geteuid()))
            return QStringLiteral("%1 belongs to the user %2 and cannot be written by this one")
                .arg(file + suffix, part.owner().isEmpty() ? QString::number(part.ownerId()) : part.owner());
    }
    return QString();
}

static QString judgeFile(const Spec &spec, QString *unchecked, bool *othersFile)
{
    const QFileInfo info(spec.file);
    if (!info.exists())
        return QString();
    if (info.isDir())
        return QStringLiteral("is a folder");
    const QString others = othersStoreProblem(spec.file);
    if (!others.isEmpty()) {
        *othersFile = true;
        return others;
    }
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
        copyDir.reset(new QTemporaryDir(tempPath + QLatin1Char('/') + judgingPrefix()
                                        + QString::number(::getpid()) + QStringLiteral("-XXXXXX")));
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
    atStep(QStringLiteral("judge copy"), spec.file);
    return judge(spec, copy, spec.options);
}

QString problemWith(const Spec &spec)
{
    QString unchecked;
    bool othersFile = false;
    return judgeFile(spec, &unchecked, &othersFile);
}

Outcome keepAsideIfUnusable(const Spec &spec)
{
    removeOrphanedJudgingCopies();
    Outcome outcome;
    QString pendingProblem;
    const QString finished = finishPendingMove(spec, &pendingProblem);
    if (!finished.isEmpty() && present(moveRecordName(spec.file))) {
        // Half kept and stuck: neither half may be opened as the store.
        outcome.problem = pendingProblem;
        return outcome;
    }
    bool othersFile = false;
    outcome.problem = judgeFile(spec, &outcome.unchecked, &othersFile);
    if (othersFile) {
        outcome.problem += QStringLiteral("; it is left as it is");
        qWarning().noquote() << QStringLiteral("The %1 is not opened: %2").arg(spec.what, outcome.problem);
        return outcome;
    }
    if (outcome.problem.isEmpty()) {
        outcome.usable = true;
        if (!finished.isEmpty()) {
            outcome.keptAs = finished;
            outcome.problem = pendingProblem;
        }
        if (!outcome.unchecked.isEmpty())
            qWarning().noquote() << QStringLiteral("The %1 %2 could not be checked (%3); it is used as it is")
                                        .arg(spec.what, spec.file, outcome.unchecked);
        return outcome;
    }
    MoveRecord record;
    record.kept = keptName(spec);
    record.problem = outcome.problem;
    record.store = identityOf(spec.file);
    for (const QString &suffix : companionSuffixes() + QStringList {QString()}) {
        if (present(spec.file + suffix))
            record.parts << suffix;
    }
    atStep(QStringLiteral("record"), spec.file);
    bool ok = writeRecord(spec.file, record);
    // The companions first and the file last, each undone on a failure: a
    // log left beside a new file of the same name would be read into it.
    QStringList moved;
    for (const QString &suffix : record.parts) {
        if (!ok)
            break;
        atStep(QStringLiteral("move ") + (suffix.isEmpty() ? QStringLiteral("store") : suffix), spec.file);
        ok = renamePart(spec.file + suffix, record.kept + suffix);
        if (ok)
            moved << suffix;
    }
    if (!ok) {
        for (const QString &suffix : moved)
            renamePart(record.kept + suffix, spec.file + suffix);
        QFile::remove(moveRecordName(spec.file));
        outcome.problem = QStringLiteral("%1 %2, and cannot be kept aside in %3")
                              .arg(spec.file, outcome.problem, QFileInfo(spec.file).absolutePath());
        qWarning().noquote() << QStringLiteral("The %1 is not opened: %2").arg(spec.what, outcome.problem);
        return outcome;
    }
    atStep(QStringLiteral("end record"), spec.file);
    outcome.usable = true;
    outcome.keptAs = record.kept;
    // The record goes only once the move is said: a program killed before
    // its message leaves the record, and the next one to judge the store
    // says where the store went.
    atStep(QStringLiteral("say"), spec.file);
    qWarning().noquote() << QStringLiteral("The %1 %2 could not be used (%3); kept it as %4 and started a new one")
                                .arg(spec.what, spec.file, outcome.problem, record.kept);
    QFile::remove(moveRecordName(spec.file));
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
    atStep(QStringLiteral("copy store"), file);
    // QFile::copy writes a temporary file and renames it only when whole, and
    // never onto an existing name.
    return QFile::copy(file, name) ? name : QString();
}

bool keptBeforeReplacing(const QString &file, bool wantArray, const QString &what)
{
    return keptBeforeReplacingUnfit(
        file, [wantArray](const QJsonDocument &document) { return wantArray ? document.isArray() : document.isObject(); },
        what);
}

bool keptBeforeReplacingUnfit(const QString &file, const std::function<bool(const QJsonDocument &)> &fits,
                         const QString &what)
{
    QFile existing(file);
    if (!existing.exists())
        return true;
    if (existing.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(existing.readAll(), &error);
        if (error.error == QJsonParseError::NoError && fits(document))
            return true;
        existing.close();
    }
    const QString kept = copyAside(file, QStringLiteral(".unreadable"));
    if (kept.isEmpty()) {
        qWarning().noquote() << QStringLiteral("The %1 %2 does not read and no copy of it could be kept; it is "
                                               "left as it is and not written")
                                    .arg(what, file);
        return false;
    }
    qWarning().noquote() << QStringLiteral("The %1 %2 does not read; kept as %3 before it is written anew")
                                .arg(what, file, kept);
    return true;
}

QString moveAside(const QString &file, const QString &tag, const QDateTime &at)
{
    const QString name = unusedName(file, tag, at);
    // The record names the kept file by what follows the file's name. A
    // record that cannot be written does not stop the move: the file is
    // still kept, only a kill before its message would go unsaid.
    const QJsonObject record {{QStringLiteral("movedSuffix"), name.mid(file.size())},
                              {QStringLiteral("file"), identityOf(file).toJson()}};
    writeFileAtomically(moveRecordName(file), QJsonDocument(record).toJson(QJsonDocument::Compact));
    atStep(QStringLiteral("move store"), file);
    if (!QFile::rename(file, name)) {
        QFile::remove(moveRecordName(file));
        return QString();
    }
    return name;
}

void saidMoved(const QString &file)
{
    QFile::remove(moveRecordName(file));
}

QList<QPair<QString, QString>> takeUnsaidMoves(const QString &folder)
{
    QList<QPair<QString, QString>> moves;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.keeping")}, QDir::Files | QDir::Hidden)) {
        const QString recordFile = dir.filePath(name);
        const QString file = recordFile.left(recordFile.size() - QStringLiteral(".keeping").size());
        QFile in(recordFile);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(in.read(64 * 1024)).object();
        const QString suffix = object.value(QStringLiteral("movedSuffix")).toString();
        const FileIdentity named = FileIdentity::fromJson(object.value(QStringLiteral("file")).toObject());
        in.close();
        // A move not done (yet, or ever): the file is whole at its name, and
        // the program that wrote the record may be moving it now.
        if (suffix.isEmpty() || suffix.contains(QLatin1Char('/')) || !present(file + suffix))
            continue;
        // The file under the kept name is not the one moved (put there
        // since, by hand): the record is about another file.
        if (named.known()) {
            const FileIdentity found = identityOf(file + suffix);
            if (!(found == named)) {
                qWarning().noquote() << otherFileWords(recordFile, file + suffix, named, found);
                QFile::remove(recordFile);
                continue;
            }
        }
        moves << qMakePair(file, file + suffix);
        QFile::remove(recordFile);
    }
    return moves;
}

QStringList removeLeftoverTemporaries(const QStringList &files, qint64 olderThanMs)
{
    // Only the station's own temporaries: "<file>.<six>" followed by its
    // mark. An operator's copy beside a file (".Backup", ".copy01",
    // ".PILOT1") has no mark, and is never taken for a leftover.
    static const QRegularExpression own(QStringLiteral("\\.[A-Za-z0-9]{6}")
                                        + QRegularExpression::escape(QLatin1String(kTemporaryMark))
                                        + QStringLiteral("\\z"));
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-olderThanMs);
    QStringList removed;
    for (const QString &file : files) {
        const QFileInfo named(file);
        const QDir folder = named.dir();
        const QStringList found = folder.entryList(
            {named.fileName() + QStringLiteral(".??????") + QLatin1String(kTemporaryMark)}, QDir::Files | QDir::Hidden);
        for (const QString &name : found) {
            const QString path = folder.filePath(name);
            const QFileInfo info(path);
            if (!own.match(name).hasMatch() || info.isSymLink() || info.lastModified() > before)
                continue;
            if (!QFile::remove(path))
                continue;
            removed << path;
            const QString finalName = name.left(name.size() - 7 - int(qstrlen(kTemporaryMark)));
            qWarning().noquote() << QStringLiteral("Removed %1, the temporary file of a write that an earlier "
                                                   "run did not finish (it was stopped); %2 is as that run last "
                                                   "completed it")
                                        .arg(path, folder.filePath(finalName));
        }
    }
    return removed;
}

} // namespace storefile
