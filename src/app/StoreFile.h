#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QJsonDocument;

// The one rule for every SQLite store the station and its tools open: a file
// that cannot be used is kept aside byte for byte, with its companions, and a
// new store starts in its place, with one message saying where the old one is.
//
// A store cannot be used when it is a folder, not a database (or not one
// under the store's key), fails SQLite's quick check (damaged pages, a cut
// file), holds tables of its own but none of the store's (another program's
// file), or cannot be written. A file (or companion) that another user owns
// and this one cannot write is that user's store, perhaps open now: it is
// neither used nor moved, and that is said. An empty file, or a database without tables,
// is used as it is: there is nothing in it to keep.
//
// Keeping a store aside moves up to four files (the store, "-wal", "-shm",
// "-journal"), one rename each. A process killed between two renames would
// leave a log under one name and its store under the other: the store would
// then be judged alone and used without the rows in its log. So the move is
// written down first ("<file>.keeping": the kept name and the files to move),
// and whoever next judges the store finishes a move that record names before
// anything else, and says so: the four are together, in place or kept aside
// under one name, whenever a process is killed. The record goes only after
// the move was said, so a move whose program was killed before its message
// is said by the next one.
//
// The judging never changes the files: SQLite rebuilds a write-ahead log's
// index (-shm) even on a read-only open, so a file without companions is read
// through an immutable open, and a file with a log or journal beside it is
// judged on a copy of the three in a temporary folder, named after the
// judging process ("skyhold-judging-<pid>-..."): a copy left by a process
// killed while judging is removed by a later judging. The kept name is
// "<file>.unreadable-<yyyyMMdd-hhmmss>" (a number added when that exists),
// and "-wal", "-shm" and "-journal" beside it keep their suffix.
namespace storefile {

struct Spec
{
    QString file;            // the store's path
    QString what;            // how the message names it ("notification store")
    QStringList tables;      // the store's own tables
    // Every one of the tables must be there: a file with only some of them
    // was left half-made (a store of two tables written together) and is
    // kept aside as unusable.
    bool needsAllTables = false;
    QString driver = QStringLiteral("QSQLITE");
    // Connect options of an ordinary open, used on the copy.
    QString options;
    // Connect options of the immutable open; the database name is then a
    // "file:" URI. QSQLITE needs to be told both; a driver of the station's
    // own may take URIs with its ordinary options.
    QString readOnlyOptions = QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI");
    QString password;
    // The time in the kept name; empty: now.
    QDateTime at;
};

struct Outcome
{
    // The store may be opened for writing: it was missing, usable, or is kept
    // aside now. False: an unusable file could not be moved (a folder that
    // cannot be written); nothing was changed.
    bool usable = false;
    QString keptAs;  // the kept file, when one was kept aside
    QString problem; // why the old file could not be used, or why nothing can be
    // Set when the file could not be checked at all (no temporary folder for
    // the copy a log beside it asks for): it is used as it is, and this says
    // why. Such a file is no reason to keep anything aside.
    QString unchecked;
};

// Judges the file and keeps it aside when it cannot be used. Logs one
// warning when it keeps a file aside or when the store cannot be used.
Outcome keepAsideIfUnusable(const Spec &spec);

// Why the file cannot be used, or an empty text; changes nothing on disk.
QString problemWith(const Spec &spec);

// The record of a move in progress beside file.
QString moveRecordName(const QString &file);
// When a move that a stopped program began is still half done (its record
// there, parts under both names), why the store is not opened, in words;
// empty otherwise.
QString halfKeptAsideProblem(const QString &file);

// A seam for tests that kill a process between two steps of keeping a store
// aside or of opening a shared one: called with the step's name ("record",
// "move -wal", "move -shm", "move -journal", "move store", "end record",
// "say", "judge copy", "wait for lock", "opened") and the store's file, just
// before the step.
// Nothing is called when none is set (the programs never set one).
using StepHook = std::function<void(const QString &step, const QString &file)>;
void setStepHook(StepHook hook);
void atStep(const QString &step, const QString &file);

// Why file (or a companion) is another user's that this one may not write,
// in words that begin with the part's path as file gives it; empty when it
// is not.
QString othersStoreProblem(const QString &file);

// The companions SQLite keeps beside a database file.
const QStringList &companionSuffixes();

// Copies of other files the station keeps (a settings file before it is
// renewed, a log that cannot be read) follow the same rule: a kept copy never
// replaces an earlier one, and nothing is deleted before the new copy is safe.
// The name is "<file><tag>" while that is free, then "<file><tag>-<stamp>"
// (at, or now), with "-2", "-3"... when that is taken too.
QString unusedName(const QString &file, const QString &tag, const QDateTime &at = QDateTime());
// Copies file under unusedName(); the name used, or empty when the copy failed
// (whatever it left half-made is removed, nothing else is touched).
QString copyAside(const QString &file, const QString &tag, const QDateTime &at = QDateTime());
// Before a JSON file of the station is replaced whole: one that exists but
// does not read as a JSON object (wantArray: an array) is still someone's
// data, so it is copied aside as ".unreadable" (stamped beside an earlier
// copy) and that is said, naming what. False when no copy could be made: the
// caller must then leave the file as it is.
bool keptBeforeReplacing(const QString &file, bool wantArray, const QString &what);
// The same for a file whose readers look for more than an object or an
// array: a document that reads as JSON yet is not of the shape `fits` wants
// is someone's data too (hand-written, or another program's), kept the same
// way before it is replaced or removed.
bool keptBeforeReplacingUnfit(const QString &file, const std::function<bool(const QJsonDocument &)> &fits,
                         const QString &what);
// Moves file under unusedName(); the name used, or empty when it could not.
// The move is written down first (moveRecordName(file)), and the record stays
// until the caller said the move and called saidMoved(file): a program killed
// between the move and its message leaves the record, and takeUnsaidMoves()
// of the folder names that move at the next start.
QString moveAside(const QString &file, const QString &tag, const QDateTime &at = QDateTime());
void saidMoved(const QString &file);
// The moves of moveAside() in folder that were done and never said, as
// (file, kept name), their records removed: the caller says them now.
QList<QPair<QString, QString>> takeUnsaidMoves(const QString &folder);

// A whole-file write of the station (writeFileAtomically) goes to
// "<file>.XXXXXX.skyhold-part" beside it (kTemporaryMark, AtomicFile.h) and
// takes the file's name when complete; a program killed while writing
// leaves that temporary file for good. Removes those of the given files (a
// pattern such as "DroneLogs/*.json" for a folder of the station's own) that
// are older than olderThanMs: a write of a program running now takes
// milliseconds, so a temporary file that old is a leftover. Only files with
// the station's mark are ever removed: an operator's copy beside a file
// ("x.json.Backup", ".copy01", ".PILOT1") is left alone. Each removal is
// said; the files removed.
QStringList removeLeftoverTemporaries(const QStringList &files, qint64 olderThanMs = 60000);

} // namespace storefile
