// Storing a computed value as single precision.
#include "driver/text.h"

#include <cmath>

#include "driver/errors.h"

namespace driver {

float StoreSingle(double value) {
  // Half-way between the largest single and the next power of two: from here on the nearest
  // single would be infinite.
  constexpr double kBeyondSingle = 0x1.ffffffp127;
  if (std::fabs(value) >= kBeyondSingle) throw DosError(kOverflow);
  return static_cast<float>(value);
}

}  // namespace driver
