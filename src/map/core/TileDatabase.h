#pragma once

#include "Point.h"
#include "StoreLock.h"

#include <QByteArray>
#include <QReadWriteLock>
#include <QString>

#include <atomic>

namespace core {

// The persistent tile store: the file "Data.qmdb" (SQLite) in a cache folder,
// one Tiles row (index, zoom, type, date stored) and one TilesData row (the
// image bytes, same id) per stored tile, Tiles indexed by index, zoom and
// type. Disabled until a folder is set.
//
// Every operation opens a connection of its own under a name no other
// connection of the process uses, on the calling thread, and removes it before
// it returns, whatever the outcome. Every value reaches SQL through a bound
// parameter.
class TileDatabase
{
public:
    static QString FileName() { return QStringLiteral("Data.qmdb"); }
    // Prefix of every connection name the store registers.
    static QString ConnectionPrefix() { return QStringLiteral("sk_map_tiles_"); }

    // Enables the store on folder (text ending in a separator): creates the
    // folder (one level), and the file with its schema when no file is there.
    // A file there that cannot be used (not a tile database, damaged, cut,
    // not writable, a folder) is kept aside first (storefile::keepAsideIfUnusable)
    // and a new one is made. A file is never removed: one that is busy (held
    // by another program past BusyWaitMs) or could not be checked and turns
    // out to be another program's is left as it is and refused, said on the
    // warning output. Every program on the folder takes storefile::UseLock on
    // the file while its store is enabled, so only the first judges it. False,
    // with the store disabled, when no usable file can be had there.
    bool SetFolder(const QString &folder);
    // Why the last SetFolder() found no usable file, in words naming the
    // file (held by another program, another program's or user's store,
    // nothing could be kept aside); empty after one that did.
    QString SetFolderProblem() const;
    // How long an open waits for another program's lock on the file before
    // the file is refused (SQLite's busy timeout).
    static constexpr int kDefaultBusyWaitMs = 5000;
    void SetBusyWaitMs(int ms) { busyWaitMs = ms; }
    QString Folder() const;
    bool IsEnabled() const { return enabled.load(std::memory_order_acquire); }

    // A new file with the schema where no file is; false when a file is
    // there already, or the folder, the file or a statement fails.
    static bool CreateDatabaseFile(const QString &file);

    // False when the store is disabled or the file, a statement or the commit
    // fails; the two rows are written together or not at all.
    bool StoreImage(const QByteArray &tile, int type, const Point &pos, int zoom);
    // The stored bytes, or an empty array (disabled, not stored, unreadable);
    // of a tile stored more than once, the latest.
    QByteArray LoadImage(int type, const Point &pos, int zoom);
    // Deletes the tiles stored more than days midnights ago; a date that does
    // not read counts as today. The number deleted, or -1 when the file could
    // not be read or changed.
    int PurgeOlderThan(int days);
    // Copies into destination (created when missing) every tile of source whose
    // index, zoom and type it lacks, with its date. Source rows whose X, Y, Zoom
    // or Type is not an integer are skipped. False when a file does not open or
    // a statement fails; the copy is then undone.
    static bool ImportTilesFromFile(const QString &source, const QString &destination);

    // Unique across the process: the prefix and a process-wide counter.
    static QString NextConnectionName();

private:
    QString folder;
    QString setFolderProblem;
    std::atomic<bool> enabled{false};
    int busyWaitMs = kDefaultBusyWaitMs;
    storefile::UseLock useLock;
    mutable QReadWriteLock databaseLock;
};

} // namespace core
