#pragma once

#include <QByteArray>
#include <QString>

// What a flash wrote, taken when the file was handed to the board: its path,
// the SHA-256 of its whole content, and the board it went to. A later step
// about "the flashed firmware" (its signature check, a backup's FRAM) judges
// this record, not whatever the path holds by then: a cloud download or the
// operator may have replaced the file since.
struct FlashedFile
{
    QString path;
    QByteArray sha256;
    // The board in words (its name and port), as the flash found it.
    QString board;

    bool isEmpty() const { return path.isEmpty(); }

    // The file at path as it is now; empty when it cannot be read whole.
    static FlashedFile take(const QString &path, const QString &board);

    enum class State { Same, Changed, Unreadable };
    // The file at path now: Same (its bytes in `bytes`) when it still holds
    // what was taken.
    State current(QByteArray *bytes) const;

    // The whole file, within the download limit; false when it cannot be read.
    static bool readWhole(const QString &path, QByteArray *bytes);
};
