#pragma once

// Shared pieces of the onboard log suites: the vehicle's frames as they were
// on the wire, and byte patterns for synthetic logs.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>

namespace onboardlogs {

// Every whole MAVLink 2 frame in the bytes, after removing the link mask.
inline QList<QByteArray> framesIn(const QByteArray &masked, uint8_t mask)
{
    QByteArray b = masked;
    for (char &c : b)
        c = char(c ^ char(mask));
    QList<QByteArray> out;
    int i = 0;
    while (i < b.size()) {
        if (uchar(b.at(i)) != 0xFD || i + 10 > b.size()) {
            ++i;
            continue;
        }
        const int len = uchar(b.at(i + 1));
        const int total = 12 + len;
        if (i + total > b.size())
            break;
        out << b.mid(i, total);
        i += total;
    }
    return out;
}

inline uint32_t msgIdOf(const QByteArray &frame)
{
    return uchar(frame.at(7)) | (uint32_t(uchar(frame.at(8))) << 8) | (uint32_t(uchar(frame.at(9))) << 16);
}

// The frames of the station's log identity (255/1) with that message id.
inline QList<QByteArray> logFrames(const QByteArray &masked, uint8_t mask, uint32_t msgId)
{
    QList<QByteArray> out;
    for (const QByteArray &f : framesIn(masked, mask))
        if (uchar(f.at(5)) == 255 && uchar(f.at(6)) == 1 && msgIdOf(f) == msgId)
            out << f;
    return out;
}

inline QByteArray pattern(int size, quint32 seed = 7)
{
    QByteArray bytes(size, '\0');
    quint32 x = 2463534242u + seed;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x & 0xFF);
    }
    return bytes;
}

inline QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace onboardlogs
