#pragma once

// Bodies for the packed-reply cases: zeros packed by zlib, as a host sends
// them with Content-Encoding gzip or deflate. The user links zlib.

#include <QByteArray>

#include <zlib.h>

// `size` zeros packed as gzip (windowBits 31) or zlib deflate (15), made in
// pieces: a bomb is never whole in the process that packs it either. Empty
// when zlib refuses.
inline QByteArray packedZeros(qint64 size, int windowBits)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    QByteArray buffer(256 * 1024, '\0');
    qint64 left = size;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 piece = qMin<qint64>(left, zeros.size());
        left -= piece;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(piece);
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}
