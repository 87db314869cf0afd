#pragma once

#include <QBitArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>

#include "AtomicFile.h"
#include "GCSLogEntry.h"
#include "TransferRate.h"

// The one log being downloaded. Its bytes go into a temporary file beside
// the final name (KeptFile), which takes a free name only on commit: an
// earlier copy (of this log or of another vehicle's log of the same number)
// is never written over, and dropping a transfer leaves nothing behind.
struct LogTransfer
{
    QBitArray binMap;          // one bit per bin of the current chunk, set once all its bytes are written
    QVector<quint8> binLengths; // the bytes held of each bin of the current chunk (a short frame holds part)
    quint32 chunkIndex = 0;    // chunk k covers offsets k x 46080 to (k + 1) x 46080
    std::unique_ptr<KeptFile> file;
    QString fileName;          // no folder: the name wanted, then the name taken
    quint32 logId = 0;         // the vehicle's number of the log (the entry's vehicleId)
    quint32 size = 0;          // the log's size: as listed, lower once the vehicle ends the log early
    quint32 listedSize = 0;    // the size the list said
    quint64 heldEnd = 0;       // one past the highest byte written
    // A frame of the log's last bin that reached past the listed end (a log
    // still growing on the vehicle), cut to the listed end; taken when no
    // frame of the listed length fills that bin before the next ask.
    QByteArray pastEndBytes;
    quint32 pastEndOffset = 0;
    bool grewOnVehicle = false; // the vehicle held bytes past the listed end
    int requestsSent = 0;       // data requests for this log so far
    int shortFrameRequests = -1; // requestsSent when the last short frame was written
    bool framesSinceProgress = false; // data of this log arrived since the last bin not held before
    QPointer<GCSLogEntry> entry;
    quint32 bytesWritten = 0;
    TransferRate rate;         // on elapsed's clock
    qint64 statusAtMs = -1;    // when the status last said the rate
    QElapsedTimer elapsed;
};
