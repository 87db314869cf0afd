#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// What a backup firmware file is about, written into the file itself when the
// backup is made: the drone it was taken from, its board, and the SHA-256 of
// the firmware image and of the FRAM image it holds. The record carries a
// SHA-256 of its own canonical content (the compact JSON of its other keys,
// which Qt writes in key order), so an edit of the drone or the board is seen
// as damage; the image hashes tie it to the very images beside it.
//
// The owner of a backup's FRAM is taken from here and from nowhere else (not
// the file's name, not the drone a cloud list was asked for): a file without
// a valid record is firmware only.
struct BackupManifest
{
    // The member of the backup file's JSON object that holds the record; the
    // loader of .apj files ignores it.
    static constexpr const char *kKey = "backup_manifest";

    QString droneId;
    int boardId = 0;
    QString board;
    QByteArray imageSha256;
    QByteArray framSha256;

    // The record as written into the file, its own hash included.
    QJsonObject toJson() const;

    enum class Status { Valid, Missing, Damaged };
    using Reading = struct BackupManifestReading;
    // Reads a backup file's object: the record, its own hash, the board it
    // names against the file's, and both images against their hashes.
    static Reading read(const QJsonObject &apj);
    // The same for a file's bytes (not JSON: Missing).
    static Reading read(const QByteArray &text);

    // The image of dataKey, inflated to the size under sizeKey, bounded by
    // the loader's image limit; false with the reason in `why`.
    static bool inflate(const QJsonObject &apj, const char *dataKey, const char *sizeKey, QByteArray *out,
                        QString *why);
};

struct BackupManifestReading
{
    BackupManifest::Status status = BackupManifest::Status::Missing;
    BackupManifest manifest;
    // The FRAM image the record vouches for (Valid only).
    QByteArray fram;
    // Why the record cannot be trusted (Missing, Damaged).
    QString why;
};
