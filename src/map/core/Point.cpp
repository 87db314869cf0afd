#include "Point.h"

namespace core {

// Constant-initialised: usable from any other static initialiser.
const Point Point::Empty;

} // namespace core
