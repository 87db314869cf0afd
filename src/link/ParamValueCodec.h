#pragma once

#include <QString>

#include <cstdint>

// How a vehicle carries a parameter value in the 4-byte float field of
// PARAM_VALUE and PARAM_SET. Its AUTOPILOT_VERSION declares it:
// - C cast (ArduPilot): every value, integer or not, is the float nearest to
//   it; the type byte only says what the parameter is.
// - Bytewise (PX4): an integer parameter's value is the integer's own bytes
//   (little-endian, in the low bytes, the rest zero) laid into the field;
//   read as a float they are nonsense (4001 reads as 5.6e-42). REAL32 values
//   are floats as with the C cast.
// The 64-bit types cannot travel in four bytes; they are taken as floats.
namespace ParamValueCodec {

enum class Encoding { CCast, Bytewise };

// MAV_PARAM_TYPE UINT8 to INT32.
bool isIntegerType(uint8_t type);
// The smallest and largest value of an integer type.
double minimumOf(uint8_t type);
double maximumOf(uint8_t type);

// The true value of a received field. An integer-typed field of a bytewise
// vehicle is read from its bytes; everything else is the float itself.
// Integers come back exact (a double holds every 32-bit integer).
double decode(float field, uint8_t type, Encoding encoding);

// Why a value cannot be held by a parameter of a type (None: it can): a
// finite value beyond a float's range, a fraction (or no number) for an
// integer, or a whole number outside that integer type's range. Both
// encodings judge alike: the vehicle keeps the integer either way.
enum class Refusal { None, BeyondFloat, NotWhole, OutsideType };
Refusal refusalOf(double value, uint8_t type, Encoding encoding);

// The field that carries `value` for a parameter of `type`. An integer
// parameter takes only whole numbers within its type's range: for anything
// else this answers false with the reason in *why (when given) and leaves
// *field alone. A C-cast field is the value as a float; a finite value
// beyond a float's range is refused likewise.
bool encode(double value, uint8_t type, Encoding encoding, float *field, QString *why = nullptr);

// The value in the operator's words, as the parameter carries it: a whole
// number (and anything of an integer type) with every digit, a fraction as
// the shortest decimal that is the same 32-bit float (12.8, never the
// float's 12.80000019). Every word that names a value (a question, a
// refusal, a held write, the value a question saw move, an outcome) reads
// it through here.
QString text(double value, uint8_t type = 0);

} // namespace ParamValueCodec
