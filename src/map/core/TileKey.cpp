#include "TileKey.h"

namespace core {

QString TileKey::ToString() const
{
    return QStringLiteral("%1 at zoom %2, pos:%3,%4").arg(type).arg(zoom).arg(pos.X).arg(pos.Y);
}

uint qHash(const TileKey &key, uint seed)
{
    // Unsigned arithmetic: the sums wrap exactly as the signed 64-bit value
    // would, without signed overflow. Zoom, X and Y are sign-extended; the type
    // is taken as an unsigned 32-bit number.
    const quint64 k = (quint64(qint64(key.Zoom())) << 54) + (quint64(quint32(key.Type())) << 36)
                      + (quint64(qint64(key.Pos().X)) << 18) + quint64(qint64(key.Pos().Y));
    return uint(k ^ (k >> 31)) ^ seed;
}

} // namespace core
