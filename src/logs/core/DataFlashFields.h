#pragma once

#include <QChar>
#include <QVariant>

#include <cstring>

// The field types of a DataFlash log: their widths, the variant each decodes
// to, and the way back from a variant to bytes. The parser decodes packets
// with it and the store decodes the record bytes it keeps, so a value reads
// the same whichever of them hands it out.
namespace DataFlashFields {

enum Kind : quint8 {
    Unknown,
    Int8,       // b, M
    UInt8,      // B
    Int16,      // h
    UInt16,     // H
    Int32,      // i
    UInt32,     // I
    Int64,      // q
    UInt64,     // Q
    Scaled16,   // c: kept raw, as a double
    ScaledU16,  // C
    Scaled32,   // e, L
    ScaledU32,  // E
    Float32,    // f
    Float64,    // d
    Chars4,     // n
    Chars16,    // N
    Chars64,    // Z
    Int16Array, // a: 32 signed 16-bit numbers
};

// Widest field: a 64-character text or the 32-number array.
constexpr int maxWidth = 64;

Kind kindOf(QChar formatCharacter);
bool isText(Kind kind);

// Bytes of a field; 0 for Unknown.
inline int width(Kind kind)
{
    static constexpr quint8 widths[] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 2, 2, 4, 4, 4, 8, 4, 16, 64, 64};
    static_assert(sizeof widths == Int16Array + 1, "one width per kind");
    return widths[kind];
}

// The value of a field whose width(kind) bytes start at `bytes`. Any NaN
// decodes to the standard quiet NaN; texts skip NUL bytes.
QVariant decode(Kind kind, const uchar *bytes);

// Writes the bytes that decode to exactly `value` (same variant type, same
// bits). False, with `bytes` in an unspecified state, when no bytes do.
bool encode(Kind kind, const QVariant &value, uchar *bytes);

// The one NaN pattern that marks a corrupt float or double in a log.
inline bool isHardNaN(Kind kind, const uchar *bytes)
{
    if (kind == Float32) {
        quint32 bits;
        std::memcpy(&bits, bytes, sizeof bits);
        return bits == 0x7FC00000u;
    }
    if (kind == Float64) {
        quint64 bits;
        std::memcpy(&bits, bytes, sizeof bits);
        return bits == 0x7FF8000000000000ull;
    }
    return false;
}

// What QVariant::toULongLong gives for the decoded value, without building the
// variant for the integer kinds.
quint64 toUnsigned64(Kind kind, const uchar *bytes);

} // namespace DataFlashFields
