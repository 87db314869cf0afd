#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include "StoreLock.h"

// Owns the notification store's database handle: the file
// "notificationLogsDB.db" in the working folder, opened through the
// "SQLITECIPHER" driver under a connection name of its own.
//
// Key: none by default (a plain SQLite file). When the settings file names a
// key file under kKeyFileSetting, its first line is the key at every open; a
// key file that cannot be read, or whose first line is empty, fails the open
// and moves nothing. The key is never logged, shown or written; errors name
// the key file only.
//
// A file that cannot be used (not a database under the configured key or
// under none, damaged or cut, another program's file, not writable) is kept
// aside as "notificationLogsDB.db.unreadable-<time>", with its write-ahead log
// and shared-memory files beside it under the same name, and a fresh store
// starts, so that one bad file does not block every notification after it
// (storefile::keepAsideIfUnusable, which judges without changing a byte).
//
// Stations started in the same working folder share the store: each holds
// storefile::UseLock on "notificationLogsDB.db.lock" while it has the store
// open, so that only one judges and keeps aside, and never a file another has
// open. A file that cannot be used and cannot be moved either is judged once
// for the file as it is: the store stays closed, said once, and the texts
// that follow neither judge nor copy it again.
//
// Closing checkpoints the log into the file, so no "-wal" or "-shm" stays
// beside it. The application's quit (window closed, SIGTERM, SIGINT: they all
// end the event loop) closes the store for good: a later operation finds it
// closed and writes nothing.
class databaseoperations : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kFileName = "notificationLogsDB.db";
    static constexpr const char *kConnectionName = "skyholdNotificationStore";
    static constexpr const char *kKeyFileSetting = "notificationStoreKeyFile";

    static databaseoperations *instance();
    ~databaseoperations() override;

    // Registers and opens the database, creating the table in a new file;
    // true when the handle is open afterwards.
    bool openDatabase();
    // Runs the CREATE statement (opening first when needed); result ignored.
    void createFlightLogsTable();

    QSqlDatabase &database() { return m_db; }
    bool isOpen() const { return m_db.isOpen(); }
    // Why the last open failed; empty after a successful one.
    QString lastOpenError() const { return m_lastError; }

    // Checkpoints the log into the file, closes the handle and drops the
    // registration: tests that move the working folder or change the key
    // start from a closed store.
    void closeDatabase();
    // The close at the end of the process; no open succeeds after it.
    void closeForExit();

private:
    explicit databaseoperations(QObject *parent = nullptr);
    bool openOnce(const QString &password);
    bool keepAsideIfUnusable(const QString &password);
    // Writes a failure once until the open succeeds or the failure changes.
    void warnOnce(const QString &text);
    // The store file as it is now (path, size, time, folder's rights): a file
    // judged unusable is not judged again while this stays the same.
    static QString fileState();
    static databaseoperations *s_instance;
    QSqlDatabase m_db;
    QString m_lastError;
    QString m_lastWarning;
    bool m_closedForExit = false;
    storefile::UseLock m_useLock {QString::fromLatin1(kFileName)};
    QString m_refusedState;
    QString m_refusedError;
};
