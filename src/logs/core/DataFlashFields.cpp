/*
 * Turns the bytes of one DataFlash field into a QVariant and back, using the Kind that kindOf
 * derives from a format character. decode and encode are meant as inverses. encode accepts only a
 * variant of the exact type decode would produce, and only a value decode would give back
 * unchanged: scaled kinds need whole numbers, text needs Latin-1 without NUL, and a NaN must have
 * the standard quiet pattern. Raw reads and writes go through memcpy in host byte order, so the
 * buffers need no alignment. toUnsigned64 gives the unsigned 64-bit view of a field and reads
 * integers straight from the bytes.
 */
#include "DataFlashFields.h"

#include <QString>
#include <QVariantList>

#include <cmath>
#include <cstring>
#include <limits>

namespace DataFlashFields {

namespace {

// The bits of the standard quiet NaN, which every NaN decodes to.
const quint32 quietFloatNaN = 0x7FC00000u;
const quint64 quietDoubleNaN = 0x7FF8000000000000ull;

// Copying instead of casting the pointer lets `bytes` sit at any offset inside a packet; the value
// takes the host's byte order.
template <typename T>
T load(const uchar *bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <typename T>
void store(T value, uchar *bytes)
{
    std::memcpy(bytes, &value, sizeof value);
}

// An int variant whose value fits T.
template <typename T>
bool intFits(const QVariant &value, T &out)
{
    if (value.userType() != QMetaType::Int)
        return false;
    const int v = value.toInt();
    // Both limits are widened to int before comparing, so for quint16 a 70000 or a -1 fails here
    // instead of wrapping.
    if (v < int(std::numeric_limits<T>::min()) || v > int(std::numeric_limits<T>::max()))
        return false;
    out = T(v);
    return true;
}

// A double variant that holds a whole number of T exactly (never -0, which no
// integer decodes to).
template <typename T>
bool scaledFits(const QVariant &value, T &out)
{
    if (value.userType() != QMetaType::Double)
        return false;
    const double d = value.toDouble();
    // The negated form also rejects NaN, which fails every comparison; infinities fall outside the
    // range.
    if (!(d >= double(std::numeric_limits<T>::min()) && d <= double(std::numeric_limits<T>::max())))
        return false;
    out = T(d);
    // The truncating cast plus the comparison rejects fractions: for qint16, 1.5 becomes 1, and
    // 1.0 != 1.5, so false; 40000.0 has already failed the range test.
    return double(out) == d && !(d == 0.0 && std::signbit(d));
}

QVariant text(const uchar *bytes, int width)
{
    // maxWidth bounds every text kind, so at most 64 bytes are copied here.
    char plain[maxWidth];
    int used = 0;
    // NUL bytes are dropped wherever they sit, not only as trailing padding: the bytes 'A', 0,
    // 'B', 0 read as "AB".
    for (int i = 0; i < width; ++i) {
        if (bytes[i] != 0)
            plain[used++] = char(bytes[i]);
    }
    // fromLatin1 maps each byte to the character with the same code, which encodeText relies on
    // when it maps back.
    return QString::fromLatin1(plain, used);
}

bool encodeText(const QVariant &value, uchar *bytes, int width)
{
    if (value.userType() != QMetaType::QString)
        return false;
    const QString s = value.toString();
    if (s.size() > width)
        return false;
    for (int i = 0; i < s.size(); ++i) {
        const ushort u = s.at(i).unicode();
        // A NUL would vanish on decode, and a code above 0xFF has no single byte, so either one
        // makes the text unencodable.
        if (u == 0 || u > 0xFF)
            return false;
        bytes[i] = uchar(u);
    }
    // The rest of the width is zero-filled: "GPS" in a 4-byte field becomes G, P, S, 0, which
    // decodes back to "GPS".
    std::memset(bytes + s.size(), 0, size_t(width - s.size()));
    return true;
}

} // namespace

Kind kindOf(QChar formatCharacter)
{
    // A character outside Latin-1 becomes 0 under toLatin1 and ends up Unknown, like any unlisted
    // letter.
    switch (formatCharacter.toLatin1()) {
    case 'b': case 'M': return Int8;
    case 'B': return UInt8;
    case 'h': return Int16;
    case 'H': return UInt16;
    case 'i': return Int32;
    case 'I': return UInt32;
    case 'q': return Int64;
    case 'Q': return UInt64;
    case 'c': return Scaled16;
    case 'C': return ScaledU16;
    case 'e': case 'L': return Scaled32;
    case 'E': return ScaledU32;
    case 'f': return Float32;
    case 'd': return Float64;
    case 'n': return Chars4;
    case 'N': return Chars16;
    case 'Z': return Chars64;
    case 'a': return Int16Array;
    default: return Unknown;
    }
}

bool isText(Kind kind)
{
    return kind == Chars4 || kind == Chars16 || kind == Chars64;
}

QVariant decode(Kind kind, const uchar *bytes)
{
    switch (kind) {
    // Integer kinds up to 16 bits, and Int32, come back as an int variant; UInt32 comes back as
    // uint and the 64-bit kinds as qlonglong or qulonglong. encode checks for exactly these types.
    case Int8: return int(load<qint8>(bytes));
    case UInt8: return int(load<quint8>(bytes));
    case Int16: return int(load<qint16>(bytes));
    case UInt16: return int(load<quint16>(bytes));
    case Int32: return int(load<qint32>(bytes));
    case UInt32: return uint(load<quint32>(bytes));
    case Int64: return qlonglong(load<qint64>(bytes));
    case UInt64: return qulonglong(load<quint64>(bytes));
    // Scaled kinds keep the raw integer as a double, with no scaling applied.
    case Scaled16: return double(load<qint16>(bytes));
    case ScaledU16: return double(load<quint16>(bytes));
    case Scaled32: return double(load<qint32>(bytes));
    case ScaledU32: return double(load<quint32>(bytes));
    case Float32: {
        const float value = load<float>(bytes);
        // fromValue keeps the float type (QMetaType::Float), which the Float32 case of encode
        // demands.
        return QVariant::fromValue(std::isnan(value) ? std::numeric_limits<float>::quiet_NaN() : value);
    }
    case Float64: {
        const double value = load<double>(bytes);
        return std::isnan(value) ? std::numeric_limits<double>::quiet_NaN() : value;
    }
    case Chars4: return text(bytes, 4);
    case Chars16: return text(bytes, 16);
    case Chars64: return text(bytes, 64);
    case Int16Array: {
        QVariantList list;
        // 32 two-byte elements fill the 64-byte field.
        list.reserve(32);
        for (int k = 0; k < 32; ++k)
            list.append(int(load<qint16>(bytes + 2 * k)));
        return list;
    }
    case Unknown: break;
    }
    return QVariant();
}

bool encode(Kind kind, const QVariant &value, uchar *bytes)
{
    switch (kind) {
    // In each `check && (store(...), true)`, the comma operator makes the store happen only when
    // the check passes, and then makes the whole expression true.
    case Int8: { qint8 v; return intFits(value, v) && (store(v, bytes), true); }
    case UInt8: { quint8 v; return intFits(value, v) && (store(v, bytes), true); }
    case Int16: { qint16 v; return intFits(value, v) && (store(v, bytes), true); }
    case UInt16: { quint16 v; return intFits(value, v) && (store(v, bytes), true); }
    // Any int fits in 32 bits, so only the variant type is checked.
    case Int32: return value.userType() == QMetaType::Int && (store(qint32(value.toInt()), bytes), true);
    case UInt32: return value.userType() == QMetaType::UInt && (store(quint32(value.toUInt()), bytes), true);
    case Int64:
        return value.userType() == QMetaType::LongLong && (store(qint64(value.toLongLong()), bytes), true);
    case UInt64:
        return value.userType() == QMetaType::ULongLong && (store(quint64(value.toULongLong()), bytes), true);
    case Scaled16: { qint16 v; return scaledFits(value, v) && (store(v, bytes), true); }
    case ScaledU16: { quint16 v; return scaledFits(value, v) && (store(v, bytes), true); }
    case Scaled32: { qint32 v; return scaledFits(value, v) && (store(v, bytes), true); }
    case ScaledU32: { quint32 v; return scaledFits(value, v) && (store(v, bytes), true); }
    case Float32: {
        if (value.userType() != QMetaType::Float)
            return false;
        const float v = value.value<float>();
        // Every NaN decodes to the standard one, so only that one comes back whole.
        if (std::isnan(v) && load<quint32>(reinterpret_cast<const uchar *>(&v)) != quietFloatNaN)
            return false;
        store(v, bytes);
        return true;
    }
    case Float64: {
        if (value.userType() != QMetaType::Double)
            return false;
        const double v = value.toDouble();
        if (std::isnan(v) && load<quint64>(reinterpret_cast<const uchar *>(&v)) != quietDoubleNaN)
            return false;
        store(v, bytes);
        return true;
    }
    case Chars4: return encodeText(value, bytes, 4);
    case Chars16: return encodeText(value, bytes, 16);
    case Chars64: return encodeText(value, bytes, 64);
    case Int16Array: {
        if (value.userType() != QMetaType::QVariantList)
            return false;
        const QVariantList list = value.toList();
        if (list.size() != 32)
            return false;
        // Elements are written as they pass, so a failure at element k leaves elements 0 to k-1
        // already stored, the unspecified state that encode's contract allows.
        for (int k = 0; k < 32; ++k) {
            qint16 v;
            if (!intFits(list.at(k), v))
                return false;
            store(v, bytes + 2 * k);
        }
        return true;
    }
    case Unknown: break;
    }
    return false;
}

quint64 toUnsigned64(Kind kind, const uchar *bytes)
{
    // Signed numbers widen with their sign, as the variant conversion does.
    switch (kind) {
    // For example, an Int8 byte holding -1 gives 0xFFFFFFFFFFFFFFFF, not 255.
    case Int8: return quint64(qint64(load<qint8>(bytes)));
    case UInt8: return load<quint8>(bytes);
    case Int16: return quint64(qint64(load<qint16>(bytes)));
    case UInt16: return load<quint16>(bytes);
    case Int32: return quint64(qint64(load<qint32>(bytes)));
    case UInt32: return load<quint32>(bytes);
    case Int64: return quint64(load<qint64>(bytes));
    case UInt64: return load<quint64>(bytes);
    // Scaled, float, text and array kinds go through the variant, so the result is whatever
    // toULongLong makes of the double, string or list.
    default: return decode(kind, bytes).toULongLong();
    }
}

} // namespace DataFlashFields
