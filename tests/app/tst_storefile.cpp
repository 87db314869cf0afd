// The rule every SQLite store follows before it opens its file: what is kept
// aside and what is used, byte for byte, on real SQLite files in a temporary
// folder (whole, damaged, cut, empty, foreign, a folder, read-only, with a log).

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

#include "DebugCapture.h"
#include "FileSizeLimit.h"
#include "SettingsStoreFile.h"
#include "StoreFile.h"
#include "StoreLock.h"
#include "StoreFiles.h"

namespace {

const QStringList kSchema {QStringLiteral("CREATE TABLE Items (text TEXT)"),
                           QStringLiteral("INSERT INTO Items VALUES (?)")};

QStringList keptFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("store.db.unreadable-*")}, QDir::Files | QDir::Dirs | QDir::System,
                               QDir::Name);
}

// Everything logged while it exists.
class LogLines
{
public:
    LogLines() { s_lines.clear(); m_previous = qInstallMessageHandler(&LogLines::take); }
    ~LogLines() { qInstallMessageHandler(m_previous); }
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static void take(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines << message; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestStoreFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString file() const { return m_dir->filePath(QStringLiteral("store.db")); }

    storefile::Spec spec() const
    {
        storefile::Spec s;
        s.file = file();
        s.what = QStringLiteral("test store");
        s.tables = QStringList {QStringLiteral("Items")};
        s.at = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 5));
        return s;
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void judged_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << "missing" << false << "";
        QTest::newRow("whole store") << "whole" << false << "";
        QTest::newRow("empty file") << "empty" << false << "";
        QTest::newRow("database without tables") << "no tables" << false << "";
        QTest::newRow("damaged pages, header intact") << "damaged" << true << "";
        QTest::newRow("cut to 204800 bytes") << "cut" << true << "";
        QTest::newRow("text file") << "text" << true << "cannot be read";
        QTest::newRow("another program's database") << "foreign" << true << "holds another program's tables (Other)";
        QTest::newRow("folder") << "folder" << true << "is a folder";
    }

    // An unusable file goes aside under the kept name, its bytes unchanged;
    // nothing is left at the store's name for the new store to meet.
    void judged()
    {
        QFETCH(QString, shape);
        QFETCH(bool, keptAside);
        QFETCH(QString, problem);
        if (shape == QLatin1String("whole"))
            QVERIFY(storefiles::build(file(), kSchema, 3000));
        else if (shape == QLatin1String("empty"))
            QVERIFY(storefiles::write(file(), QByteArray()));
        else if (shape == QLatin1String("no tables"))
            QVERIFY(storefiles::build(file(), {QStringLiteral("PRAGMA user_version = 3")}));
        else if (shape == QLatin1String("damaged"))
            QVERIFY(storefiles::build(file(), kSchema, 3000) && storefiles::damagePages(file(), 3, 10));
        else if (shape == QLatin1String("cut"))
            QVERIFY(storefiles::build(file(), kSchema, 3000) && storefiles::cut(file(), 204800));
        else if (shape == QLatin1String("text"))
            QVERIFY(storefiles::write(file(), QByteArray("not a database\n").repeated(600)));
        else if (shape == QLatin1String("foreign"))
            QVERIFY(storefiles::build(file(), {QStringLiteral("CREATE TABLE Other (x)")}));
        else if (shape == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(file()));
        const QByteArray before = storefiles::bytes(file());

        const storefile::Outcome outcome = storefile::keepAsideIfUnusable(spec());
        QVERIFY(outcome.usable);
        if (!keptAside) {
            QVERIFY2(outcome.problem.isEmpty(), qPrintable(outcome.problem));
            QVERIFY(outcome.keptAs.isEmpty());
            QCOMPARE(keptFiles(m_dir->path()), QStringList());
            QCOMPARE(storefiles::bytes(file()), before);
            return;
        }
        QVERIFY2(outcome.problem.startsWith(problem), qPrintable(outcome.problem));
        QCOMPARE(outcome.keptAs, file() + QStringLiteral(".unreadable-20260301-120005"));
        QCOMPARE(keptFiles(m_dir->path()), QStringList {QStringLiteral("store.db.unreadable-20260301-120005")});
        QVERIFY(!QFileInfo::exists(file()));
        QCOMPARE(storefiles::bytes(outcome.keptAs), before);
    }

    // A move record left by a kill names the file it is about: the same file
    // back under the name finishes the move; another file put there since (a
    // healthy copy restored) is judged on its own, the record dropped with
    // words. Both for a store's move and for a one-file move.
    void moveRecordAboutAnotherFile_data()
    {
        QTest::addColumn<bool>("sameFile");
        QTest::addColumn<bool>("oneFileMove");
        QTest::newRow("store, the same file") << true << false;
        QTest::newRow("store, another file") << false << false;
        QTest::newRow("one file, the same file") << true << true;
        QTest::newRow("one file, another file") << false << true;
    }
    void moveRecordAboutAnotherFile()
    {
        QFETCH(bool, sameFile);
        QFETCH(bool, oneFileMove);
        const QString record = storefile::moveRecordName(file());
        QByteArray recordBytes;
        // The record as the move wrote it, taken just before the store moved.
        storefile::setStepHook([&](const QString &step, const QString &) {
            if (step == QLatin1String("move store"))
                recordBytes = storefiles::bytes(record);
        });
        QString kept;
        if (oneFileMove) {
            QVERIFY(storefiles::write(file(), QByteArray("{ damaged")));
            kept = storefile::moveAside(file(), QStringLiteral(".bad"));
        } else {
            QVERIFY(storefiles::build(file(), {QStringLiteral("CREATE TABLE Other (x)")}));
            kept = storefile::keepAsideIfUnusable(spec()).keptAs;
        }
        storefile::setStepHook({});
        QVERIFY(!kept.isEmpty() && !recordBytes.isEmpty());
        // The kill: the record stays. For a store, the kill came before the
        // store's own move, so it is back under its name.
        QVERIFY(storefiles::write(record, recordBytes));
        const QString healthy = m_dir->filePath(QStringLiteral("healthy.db"));
        QVERIFY(storefiles::build(healthy, kSchema, 10));
        const QString restoredAt = oneFileMove ? kept : file();
        if (sameFile) {
            QVERIFY(QFile::rename(kept, restoredAt) || kept == restoredAt);
        } else {
            QFile::remove(kept);
            QVERIFY(QFile::rename(healthy, restoredAt));
        }
        const QByteArray restored = storefiles::bytes(restoredAt);

        LogLines log;
        if (oneFileMove) {
            const auto moves = storefile::takeUnsaidMoves(m_dir->path());
            QCOMPARE(moves.size(), sameFile ? 1 : 0);
        } else {
            const storefile::Outcome outcome = storefile::keepAsideIfUnusable(spec());
            QVERIFY(outcome.usable);
            QCOMPARE(QFileInfo::exists(file()), !sameFile);
            if (!sameFile)
                QCOMPARE(storefiles::bytes(file()), restored);
        }
        QVERIFY(!QFileInfo::exists(record));
        QCOMPARE(log.text().contains(QLatin1String("is about another file")), !sameFile);
    }

    // Temporary files of whole-file writes an earlier run was stopped in:
    // removed when old and carrying the station's mark; left when fresh (a
    // write running now), when of another file, and always when they lack
    // the mark: an operator's copy beside a file is never a leftover,
    // whatever its suffix looks like.
    void leftoverTemporariesRemoved()
    {
        const QString folder = m_dir->path();
        QVERIFY(QDir(folder).mkpath(QStringLiteral("logs")));
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        struct Case { const char *name; bool old; bool removed; };
        const Case cases[] = {{"a.json.Ab12Cd.skyhold-part", true, true},
                              {"a.json.q9ZZ0x.skyhold-part", false, false},
                              {"a.json.Ab12Cd", true, false},
                              {"a.json.Backup", true, false},
                              {"a.json.copy01", true, false},
                              {"a.json.PILOT1", true, false},
                              {"a.json.backup", true, false},
                              {"b.json.Ab12Cd.skyhold-part", true, false},
                              {"logs/d1.json.X7y8Z9.skyhold-part", true, true},
                              {"logs/d1.txt.X7y8Z9.skyhold-part", true, false},
                              {"a.json.Ab12Cde.skyhold-part", true, false},
                              {"a.json.Ab12Cd.skyhold-part.copy", true, false}};
        for (const Case &c : cases) {
            const QString path = m_dir->filePath(QString::fromLatin1(c.name));
            QVERIFY(storefiles::write(path, "partial"));
            if (c.old) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
            }
        }
        LogLines log;
        const QStringList removed = storefile::removeLeftoverTemporaries(
            {m_dir->filePath(QStringLiteral("a.json")), m_dir->filePath(QStringLiteral("logs/*.json"))});
        for (const Case &c : cases) {
            const QString path = m_dir->filePath(QString::fromLatin1(c.name));
            QVERIFY2(QFileInfo::exists(path) != c.removed, c.name);
            QCOMPARE(removed.contains(path), c.removed);
            if (c.removed)
                QVERIFY(log.text().contains(path));
        }
    }

    // A lock file that is a folder: nobody can hold it, and it is said as
    // such, not as a lock another user may be using.
    void lockFileThatIsAFolder()
    {
        QVERIFY(QDir().mkdir(storefile::UseLock::lockFileName(file())));
        storefile::UseLock lock(file());
        QCOMPARE(lock.acquire(), storefile::UseLock::Turn::Refused);
        QVERIFY2(lock.problem().contains(QLatin1String("is a folder, not a lock file")), qPrintable(lock.problem()));
    }

    // A session killed with its log beside the file: judging reads the log
    // too (a store whose tables live only in the log is whole), and none of
    // the three files changes, the log's index (-shm) included.
    void logLeftBySessionIsReadNotRewritten_data()
    {
        QTest::addColumn<QStringList>("schema");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("own store in the log") << kSchema << false;
        QTest::newRow("foreign store in the log")
            << QStringList {QStringLiteral("CREATE TABLE Other (x)"), QStringLiteral("INSERT INTO Other VALUES (?)")}
            << true;
    }

    void logLeftBySessionIsReadNotRewritten()
    {
        QFETCH(QStringList, schema);
        QFETCH(bool, keptAside);
        QVERIFY(storefiles::build(file(), schema, 200, true));
        QHash<QString, QByteArray> before;
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            before.insert(suffix, storefiles::bytes(file() + suffix));
        QVERIFY(!before.value(QStringLiteral("-wal")).isEmpty());
        QVERIFY(!before.value(QStringLiteral("-shm")).isEmpty());

        const storefile::Outcome outcome = storefile::keepAsideIfUnusable(spec());
        QVERIFY(outcome.usable);
        QCOMPARE(!outcome.keptAs.isEmpty(), keptAside);
        const QString now = keptAside ? outcome.keptAs : file();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(storefiles::bytes(now + it.key()) == it.value(), qPrintable(now + it.key()));
        if (keptAside) {
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QVERIFY(!QFileInfo::exists(file() + suffix));
        }
    }

    // Two stores kept in the same second do not meet under one name.
    void secondKeptFileGetsItsOwnName()
    {
        QVERIFY(storefiles::write(file(), "first"));
        QVERIFY(storefile::keepAsideIfUnusable(spec()).usable);
        QVERIFY(storefiles::write(file(), "second"));
        const storefile::Outcome outcome = storefile::keepAsideIfUnusable(spec());
        QCOMPARE(outcome.keptAs, file() + QStringLiteral(".unreadable-20260301-120005-2"));
        QCOMPARE(storefiles::bytes(outcome.keptAs), QByteArray("second"));
    }

    // A whole store left with its log by a session that did not close it
    // must be judged on a copy; when no copy can be made (the temporary
    // folder is a file, missing, or cannot be written) it could not be
    // checked, which is no fault of the store: it is used as it is, its
    // files untouched, and that is said once.
    void uncheckableStoreUsedAsItIs_data()
    {
        QTest::addColumn<QString>("tempShape");
        QTest::newRow("temporary folder is a file") << "file";
        QTest::newRow("temporary folder missing") << "missing";
        QTest::newRow("temporary folder read-only") << "read-only";
    }

    void uncheckableStoreUsedAsItIs()
    {
        QFETCH(QString, tempShape);
        if (tempShape == QLatin1String("read-only") && geteuid() == 0)
            QSKIP("run as root: permissions do not stop this process from writing");
        QVERIFY(storefiles::build(file(), kSchema, 200, true));
        QHash<QString, QByteArray> before;
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            before.insert(suffix, storefiles::bytes(file() + suffix));
        QVERIFY(!before.value(QStringLiteral("-wal")).isEmpty());

        const QString temp = m_dir->filePath(QStringLiteral("temp"));
        if (tempShape == QLatin1String("file"))
            QVERIFY(storefiles::write(temp, "a file, not a folder"));
        else if (tempShape == QLatin1String("read-only"))
            QVERIFY(QDir().mkdir(temp) && QFile::setPermissions(temp, QFile::ReadOwner | QFile::ExeOwner));
        storefiles::TempFolderOverride override(temp);
        auto restore = qScopeGuard([&] { QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The test store .* could not be checked \\(.+\\); "
                                                              "it is used as it is$"));
        const storefile::Outcome outcome = storefile::keepAsideIfUnusable(spec());
        QVERIFY(outcome.usable);
        QVERIFY2(outcome.problem.isEmpty(), qPrintable(outcome.problem));
        QVERIFY(outcome.keptAs.isEmpty());
        QVERIFY(!outcome.unchecked.isEmpty());
        QCOMPARE(keptFiles(m_dir->path()), QStringList());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(storefiles::bytes(file() + it.key()) == it.value(), qPrintable(file() + it.key()));
        QVERIFY(storefile::problemWith(spec()).isEmpty());
    }

    // Kept copies of other files never replace one another, whatever holds
    // the first name (an earlier copy, a folder), and a copy that fails
    // leaves the earlier ones as they were and nothing half-made.
    void keptCopiesNeverReplaceEachOther_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copied") << false;
        QTest::newRow("moved") << true;
    }

    void keptCopiesNeverReplaceEachOther()
    {
        QFETCH(bool, move);
        const QString source = m_dir->filePath(QStringLiteral("settings.json"));
        const QDateTime at(QDate(2026, 3, 1), QTime(12, 0, 5));
        auto keep = [&](const QByteArray &bytes) {
            storefiles::write(source, bytes);
            return move ? storefile::moveAside(source, QStringLiteral(".bak"), at)
                        : storefile::copyAside(source, QStringLiteral(".bak"), at);
        };
        QCOMPARE(keep("first"), source + QStringLiteral(".bak"));
        QCOMPARE(keep("second"), source + QStringLiteral(".bak-20260301-120005"));
        QCOMPARE(keep("third"), source + QStringLiteral(".bak-20260301-120005-2"));
        QCOMPARE(QFileInfo::exists(source), !move);
        QCOMPARE(storefiles::bytes(source + QStringLiteral(".bak")), QByteArray("first"));
        QCOMPARE(storefiles::bytes(source + QStringLiteral(".bak-20260301-120005")), QByteArray("second"));
        QCOMPARE(storefiles::bytes(source + QStringLiteral(".bak-20260301-120005-2")), QByteArray("third"));

        // A folder under the next free name is passed by, not replaced.
        QVERIFY(QDir().mkdir(source + QStringLiteral(".bak-20260301-120005-3")));
        QCOMPARE(keep("fourth"), source + QStringLiteral(".bak-20260301-120005-4"));
        QVERIFY(QFileInfo(source + QStringLiteral(".bak-20260301-120005-3")).isDir());

        if (!move) {
            // The file size limit fails the copy, for root too.
            QVERIFY(storefiles::write(source, QByteArray(4096, 'x')));
            QString failed = QStringLiteral("not tried");
            QVERIFY(withFileSizeLimit(64, [&] { failed = storefile::copyAside(source, QStringLiteral(".bak"), at); }));
            QCOMPARE(failed, QString());
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
            QCOMPARE(storefiles::bytes(source + QStringLiteral(".bak")), QByteArray("first"));
        }
    }

    // The Qt settings store: what is kept aside, byte for byte, and what is
    // used as it is.
    void settingsStoreJudged_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("keptAside");
        const QByteArray whole("[CommLinkSettings]\nhostPort=14600\nname=ttyUSB3\n\n[Credentials]\nuser=a@b\n");
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("whole") << "whole" << false;
        QTest::newRow("empty") << "empty" << false;
        // Cut inside a value ("hostPort=146" of 14600): Qt ends every line it
        // writes, so the file's end shows the cut.
        QTest::newRow("cut inside a value") << "cut value" << true;
        // Cut exactly at a line's end: whole lines, which no reader can tell
        // from a file with fewer keys; it is read.
        QTest::newRow("cut at a line's end") << "cut line end" << false;
        QTest::newRow("binary bytes") << "binary" << true;
        QTest::newRow("cut in a key") << "cut key" << true;
        QTest::newRow("cut in a section name") << "cut section" << true;
        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("no read permission") << "unreadable" << true;
    }

    void settingsStoreJudged()
    {
        QFETCH(QString, shape);
        QFETCH(bool, keptAside);
        if (shape == QLatin1String("unreadable") && geteuid() == 0)
            QSKIP("run as root: permissions do not stop this process from reading");
        const QString conf = m_dir->filePath(QStringLiteral("SkyholdConfig.conf"));
        const QByteArray whole("[CommLinkSettings]\nhostPort=14600\nname=ttyUSB3\n\n[Credentials]\nuser=a@b\n");
        QByteArray bytes;
        if (shape == QLatin1String("whole"))
            bytes = whole;
        else if (shape == QLatin1String("cut value"))
            bytes = whole.left(whole.indexOf("14600") + 3);
        else if (shape == QLatin1String("cut line end"))
            bytes = whole.left(whole.indexOf("name="));
        else if (shape == QLatin1String("binary"))
            bytes = whole + QByteArray("\x00\x01\xfe\x7f", 4).repeated(50);
        else if (shape == QLatin1String("cut key"))
            bytes = whole.left(whole.indexOf("hostPort") + 5);
        else if (shape == QLatin1String("cut section"))
            bytes = whole.left(whole.indexOf("[Credentials]") + 5);
        if (shape == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(conf));
        else if (shape != QLatin1String("missing"))
            QVERIFY(storefiles::write(conf, bytes));
        if (shape == QLatin1String("unreadable"))
            QVERIFY(QFile::setPermissions(conf, QFile::WriteOwner));

        const QDateTime at(QDate(2026, 3, 1), QTime(12, 0, 5));
        if (keptAside)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^The settings store .*SkyholdConfig.conf could not be used \\(.+\\); "
                                                    "kept it as .*SkyholdConfig.conf.unreadable-20260301-120005 and "
                                                    "started a new one$"));
        const storefile::Outcome outcome = storefile::keepAsideIfUnusableSettings(conf, at);
        QVERIFY(outcome.usable);
        const QString kept = conf + QStringLiteral(".unreadable-20260301-120005");
        if (!keptAside) {
            QVERIFY2(outcome.problem.isEmpty(), qPrintable(outcome.problem));
            QCOMPARE(storefiles::bytes(conf), bytes);
            QVERIFY(!QFileInfo::exists(kept));
            return;
        }
        QCOMPARE(outcome.keptAs, kept);
        QVERIFY(!QFileInfo::exists(conf));
        if (shape == QLatin1String("folder")) {
            QVERIFY(QFileInfo(kept).isDir());
        } else {
            QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(storefiles::bytes(kept), bytes);
        }
    }

    void readOnlyFileKeptAside()
    {
        if (geteuid() == 0)
            QSKIP("run as root: permissions do not stop this process from writing");
        QVERIFY(storefiles::build(file(), kSchema, 10));
        QVERIFY(QFile::setPermissions(file(), QFile::ReadOwner));
        const storefile::Outcome outcome = storefile::keepAsideIfUnusable(spec());
        QVERIFY(outcome.usable);
        QCOMPARE(outcome.problem, QStringLiteral("cannot be written"));
        QVERIFY(!outcome.keptAs.isEmpty());
    }

    // The lock file beside a store is writable for every user of the folder,
    // whatever the umask: another user's program takes the same lock instead
    // of judging a store that is open as if alone.
    void lockFileWritableForEveryUser()
    {
        const mode_t old = ::umask(022);
        storefile::UseLock lock(file());
        const storefile::UseLock::Turn turn = lock.acquire();
        ::umask(old);
        QCOMPARE(int(turn), int(storefile::UseLock::Turn::Judge));
        const QFile::Permissions rights = QFileInfo(storefile::UseLock::lockFileName(file())).permissions();
        QVERIFY(rights & QFile::WriteGroup);
        QVERIFY(rights & QFile::WriteOther);
        // A second user of the store in the same process waits its turn too.
        lock.share();
        storefile::UseLock second(file());
        QCOMPARE(int(second.acquire()), int(storefile::UseLock::Turn::InUse));
    }

    // Another holds the store while it judges it (stopped or hung there): the
    // wait is said, then ends at its bound, or at once when the program is
    // asked to stop, with the reason in words; the next use of the same lock
    // does not wait again, and takes the store once the other lets go.
    void waitForAHolderIsBounded_data()
    {
        QTest::addColumn<bool>("stopAsked");
        QTest::newRow("held past the bound") << false;
        QTest::newRow("stop asked while waiting") << true;
    }

    void waitForAHolderIsBounded()
    {
        QFETCH(bool, stopAsked);
        const storefile::UseLock::Waits before = storefile::UseLock::waits();
        const auto restore = qScopeGuard([&] {
            storefile::UseLock::setWaits(before);
            storefile::UseLock::setStopCheck({});
        });
        storefile::UseLock::Waits waits;
        waits.pollMs = 5;
        waits.sayAfterMs = stopAsked ? 600000 : 20;
        waits.giveUpAfterMs = stopAsked ? 600000 : 200;
        storefile::UseLock::setWaits(waits);
        if (stopAsked)
            storefile::UseLock::setStopCheck([] { return true; });
        storefile::UseLock holder(file());
        QCOMPARE(int(holder.acquire()), int(storefile::UseLock::Turn::Judge));
        storefile::UseLock waiter(file());
        {
            DebugCapture said;
            QCOMPARE(int(waiter.acquire()), int(storefile::UseLock::Turn::Refused));
            if (stopAsked) {
                QVERIFY2(waiter.problem().contains(QStringLiteral("ended by a signal")), qPrintable(waiter.problem()));
            } else {
                QVERIFY2(said.text().contains(QStringLiteral("store.db is held by another program")),
                         qPrintable(said.text()));
                QVERIFY2(waiter.problem().contains(QStringLiteral("is held by another program")),
                         qPrintable(waiter.problem()));
            }
        }
        {
            DebugCapture said;
            QCOMPARE(int(waiter.acquire()), int(storefile::UseLock::Turn::Refused));
            QCOMPARE(said.text(), QString());
        }
        holder.release();
        storefile::UseLock::setStopCheck({});
        QCOMPARE(int(waiter.acquire()), int(storefile::UseLock::Turn::Judge));
    }

    // The settings store's turn is taken on "<file>.store": a wait for it
    // names the settings file the operator knows, never that name.
    void settingsStoreWaitNamesTheSettingsFile()
    {
        const storefile::UseLock::Waits before = storefile::UseLock::waits();
        const auto restore = qScopeGuard([&] { storefile::UseLock::setWaits(before); });
        storefile::UseLock::Waits waits;
        waits.pollMs = 5;
        waits.sayAfterMs = 20;
        waits.giveUpAfterMs = 200;
        storefile::UseLock::setWaits(waits);
        const QString settings = m_dir->filePath(QStringLiteral("SkyholdConfig.conf"));
        storefile::UseLock holder(settings + QStringLiteral(".store"));
        QCOMPARE(int(holder.acquire()), int(storefile::UseLock::Turn::Judge));
        DebugCapture said;
        QString problem;
        QVERIFY(!storefile::changeSettings(settings, [](QSettings &store) { store.setValue("a", 1); }, &problem));
        QVERIFY2(said.text().contains(QStringLiteral("The store %1 is held by another program").arg(settings)),
                 qPrintable(said.text()));
        QVERIFY2(!(said.text() + problem).contains(QStringLiteral(".store")), qPrintable(said.text() + problem));
    }

    // A folder that cannot be written: nothing can be kept aside or made, so
    // nothing is moved and the store is not to be opened.
    void unusableFolderMovesNothing()
    {
        if (geteuid() == 0)
            QSKIP("run as root: permissions do not stop this process from writing");
        QVERIFY(storefiles::write(file(), "text"));
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        const storefile::Outcome outcome = storefile::keepAsideIfUnusable(spec());
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!outcome.usable);
        QVERIFY2(outcome.problem.contains(QStringLiteral("cannot be kept aside")), qPrintable(outcome.problem));
        QCOMPARE(storefiles::bytes(file()), QByteArray("text"));
    }
};

QTEST_GUILESS_MAIN(TestStoreFile)
#include "tst_storefile.moc"
