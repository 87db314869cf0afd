/*
 * Converts parameter values between a double and the float field of a MAVLink parameter message.
 * Under Bytewise encoding an integer type's bits sit in the field's low bytes; otherwise the field
 * holds the number as a float. refusalOf decides what encode will not send, encode explains a
 * refusal in words, and text formats a value for display by its type.
 */
#include "ParamValueCodec.h"

#include <skyhold/mavlink.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ParamValueCodec {

namespace {

// The field's four bytes, in the order they travel (MAVLink is little-endian,
// and so is every machine the station runs on).
uint32_t bitsOf(float field)
{
    // memcpy copies the bit pattern without the undefined behaviour of a pointer cast.
    uint32_t bits = 0;
    std::memcpy(&bits, &field, sizeof(bits));
    return bits;
}

float fieldOf(uint32_t bits)
{
    float field = 0;
    std::memcpy(&field, &bits, sizeof(field));
    return field;
}

} // namespace

bool isIntegerType(uint8_t type)
{
    switch (type) {
    case MAV_PARAM_TYPE_UINT8:
    case MAV_PARAM_TYPE_INT8:
    case MAV_PARAM_TYPE_UINT16:
    case MAV_PARAM_TYPE_INT16:
    case MAV_PARAM_TYPE_UINT32:
    case MAV_PARAM_TYPE_INT32:
        return true;
    default:
        return false;
    }
}

// Unsigned and non-integer types give 0 here, and non-integer types give 0 in maximumOf as well;
// refusalOf only checks these limits once the type is an integer type.
double minimumOf(uint8_t type)
{
    switch (type) {
    case MAV_PARAM_TYPE_INT8:
        return INT8_MIN;
    case MAV_PARAM_TYPE_INT16:
        return INT16_MIN;
    case MAV_PARAM_TYPE_INT32:
        return INT32_MIN;
    default:
        return 0;
    }
}

double maximumOf(uint8_t type)
{
    switch (type) {
    case MAV_PARAM_TYPE_UINT8:
        return UINT8_MAX;
    case MAV_PARAM_TYPE_INT8:
        return INT8_MAX;
    case MAV_PARAM_TYPE_UINT16:
        return UINT16_MAX;
    case MAV_PARAM_TYPE_INT16:
        return INT16_MAX;
    case MAV_PARAM_TYPE_UINT32:
        return UINT32_MAX;
    case MAV_PARAM_TYPE_INT32:
        return INT32_MAX;
    default:
        return 0;
    }
}

double decode(float field, uint8_t type, Encoding encoding)
{
    // A value carried as a float, or of any non-integer type, is the field's number as it stands.
    if (encoding != Encoding::Bytewise || !isIntegerType(type))
        return double(field);
    const uint32_t bits = bitsOf(field);
    switch (type) {
    case MAV_PARAM_TYPE_UINT8:
        return double(uint8_t(bits & 0xFFu));
    case MAV_PARAM_TYPE_INT8:
        // The narrow type supplies the sign: a low byte of 0xFF reads as 255 for UINT8 and -1 for
        // INT8.
        return double(int8_t(uint8_t(bits & 0xFFu)));
    case MAV_PARAM_TYPE_UINT16:
        return double(uint16_t(bits & 0xFFFFu));
    case MAV_PARAM_TYPE_INT16:
        return double(int16_t(uint16_t(bits & 0xFFFFu)));
    case MAV_PARAM_TYPE_UINT32:
        return double(bits);
    default: // INT32
        return double(int32_t(bits));
    }
}

Refusal refusalOf(double value, uint8_t type, Encoding encoding)
{
    Q_UNUSED(encoding)
    if (!isIntegerType(type)) {
        // A finite number no float can hold would arrive as infinity.
        return std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max())
                   ? Refusal::BeyondFloat
                   : Refusal::None;
    }
    // However the value travels, the vehicle stores it in its integer: a
    // C-cast vehicle converts the float itself, cutting a fraction and
    // wrapping or clipping what the type cannot hold (1e9 into an INT16
    // failsafe threshold), and would echo a value nobody typed.
    if (!std::isfinite(value) || std::trunc(value) != value)
        return Refusal::NotWhole;
    // For example, 40000 is above 32767 and is refused for INT16, while 200 passes for UINT8.
    if (value < minimumOf(type) || value > maximumOf(type))
        return Refusal::OutsideType;
    return Refusal::None;
}

bool encode(double value, uint8_t type, Encoding encoding, float *field, QString *why)
{
    const Refusal refusal = refusalOf(value, type, encoding);
    if (refusal != Refusal::None) {
        if (why) {
            const QString number = QString::number(value, 'g', 17);
            if (refusal == Refusal::BeyondFloat)
                *why = QStringLiteral("%1 lies beyond a float's range").arg(number);
            else if (refusal == Refusal::NotWhole)
                *why = QStringLiteral("%1 is not a whole number").arg(number);
            else
                *why = QStringLiteral("%1 lies outside %2 to %3")
                           .arg(number)
                           .arg(minimumOf(type), 0, 'f', 0)
                           .arg(maximumOf(type), 0, 'f', 0);
        }
        return false;
    }
    // A refused value has already returned without touching field; why may be null, but field is
    // always written from here on.
    if (encoding != Encoding::Bytewise || !isIntegerType(type)) {
        *field = float(value);
        return true;
    }
    // Two's complement in the low bytes, the bytes above them zero.
    uint32_t bits = 0;
    switch (type) {
    case MAV_PARAM_TYPE_UINT8:
    case MAV_PARAM_TYPE_INT8:
        // Passing through int32_t keeps negatives in two's complement: -1 as INT8 becomes 0xFF,
        // with the three upper bytes zero.
        bits = uint8_t(int32_t(value));
        break;
    case MAV_PARAM_TYPE_UINT16:
    case MAV_PARAM_TYPE_INT16:
        bits = uint16_t(int32_t(value));
        break;
    case MAV_PARAM_TYPE_UINT32:
        // UINT32 skips int32_t, which cannot hold values above INT32_MAX.
        bits = uint32_t(value);
        break;
    default: // INT32
        bits = uint32_t(int32_t(value));
        break;
    }
    *field = fieldOf(bits);
    return true;
}

QString text(double value, uint8_t type)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // A whole number below 1e15 prints without a fraction, e.g. 3.0 gives 3.
    if (std::trunc(value) == value && std::fabs(value) < 1e15)
        return QString::number(value, 'f', 0);
    // A fractional value on an integer type shows only its whole part: 2.7 on INT16 shows 2.
    if (isIntegerType(type))
        return QString::number(std::trunc(value), 'f', 0);
    // Other fractions are shown as the float that travels, in to_chars' shortest text that reads
    // back to the same float: 0.1 stays 0.1, not 0.100000001.
    const float carried = float(value);
    // A finite double that overflows the float is shown in full instead of as infinity.
    if (!std::isfinite(carried))
        return QString::number(value, 'g', 17);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), carried);
    if (result.ec != std::errc())
        return QString::number(double(carried), 'g', 9);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

} // namespace ParamValueCodec
