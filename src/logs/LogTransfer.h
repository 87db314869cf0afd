#pragma once

#include <QBitArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QSaveFile>
#include <QString>

#include <memory>

#include "GCSLogEntry.h"

// The one log being downloaded. Its bytes go into a temporary file beside
// the final name (QSaveFile), which replaces the final file only on commit:
// dropping a transfer without committing leaves an earlier copy untouched.
struct LogTransfer
{
    QBitArray binMap;          // one bit per 90-byte bin of the current chunk, set once written
    quint32 chunkIndex = 0;    // chunk k covers offsets k x 46080 to (k + 1) x 46080
    std::unique_ptr<QSaveFile> file;
    QString fileName;          // no folder
    quint32 logId = 0;         // the entry's id, compared with incoming data as 16 bits
    QPointer<GCSLogEntry> entry;
    quint32 bytesWritten = 0;
    quint64 rateBytes = 0;
    double rateAverage = 0;
    QElapsedTimer elapsed;
};
