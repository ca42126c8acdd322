// A double to a signed 64-bit integer with its fraction dropped.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace player {

// Rounds toward zero. A floating-to-integer conversion truncates by its own
// definition, whatever the rounding mode, so the mode is never touched and
// all other arithmetic keeps the rounding in force. NaN and values outside
// the 64-bit range give INT64_MIN, as the hardware conversion does.
inline int64_t TruncateToInt64(double value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(value >= -kTwoTo63 && value < kTwoTo63)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace player
