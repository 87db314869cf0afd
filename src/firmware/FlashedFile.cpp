/*
 * Reads a firmware file whole, within the download size limit, and records or compares its
 * SHA-256, so a later step can tell whether the path still holds the bytes that were flashed.
 */
#include "FlashedFile.h"

#include "FileDownloads.h"

#include <QCryptographicHash>
#include <QFile>

bool FlashedFile::readWhole(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    // No firmware file is larger than a download may be.
    if (path.isEmpty() || file.size() > FileDownloads::kMaxDownloadBytes || !file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

FlashedFile FlashedFile::take(const QString &path, const QString &board)
{
    QByteArray bytes;
    if (!readWhole(path, &bytes))
        return {};
    return {path, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256), board};
}

FlashedFile::State FlashedFile::current(QByteArray *bytes) const
{
    // A file that cannot be read counts as Unreadable, never as Changed; an empty record is
    // Unreadable too.
    if (isEmpty() || !readWhole(path, bytes))
        return State::Unreadable;
    return QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256) == sha256 ? State::Same : State::Changed;
}
