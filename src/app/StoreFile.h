#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The one rule for every SQLite store the station and its tools open: a file
// that cannot be used is kept aside byte for byte, with its companions, and a
// new store starts in its place, with one message saying where the old one is.
//
// A store cannot be used when it is a folder, not a database (or not one
// under the store's key), fails SQLite's quick check (damaged pages, a cut
// file), holds tables of its own but none of the store's (another program's
// file), or cannot be written. An empty file, or a database without tables,
// is used as it is: there is nothing in it to keep.
//
// The judging never changes the files: SQLite rebuilds a write-ahead log's
// index (-shm) even on a read-only open, so a file without companions is read
// through an immutable open, and a file with a log or journal beside it is
// judged on a copy of the three in a temporary folder. The kept name is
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
};

// Judges the file and keeps it aside when it cannot be used. Logs one
// warning when it keeps a file aside or when the store cannot be used.
Outcome keepAsideIfUnusable(const Spec &spec);

// Why the file cannot be used, or an empty text; changes nothing on disk.
QString problemWith(const Spec &spec);

// The companions SQLite keeps beside a database file.
const QStringList &companionSuffixes();

} // namespace storefile
