// Seconds from milliseconds as the tick computes them, under every rounding mode.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "player/truncate.h"

namespace {

// Checks that player::TruncateToInt64 drops the fraction whatever rounding mode is set, and what
// it gives for values an int64 cannot hold. The fixture sets the mode before each parameterized
// test and restores the saved one afterwards, so that it does not leak into later tests.
constexpr int kRoundingModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

class RoundingMode : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    saved_ = std::fegetround();
    // A nonzero result means the mode was not set, and the tables would then test the wrong one.
    ASSERT_EQ(std::fesetround(GetParam()), 0);
  }
  void TearDown() override { std::fesetround(saved_); }

 private:
  int saved_ = FE_TONEAREST;
};

TEST_P(RoundingMode, TruncatesTowardZeroAndLeavesTheModeAsItWas) {
  struct Case {
    double value;
    int64_t expected;
  };
  // Rounding by the current mode would show here: upward turns 1.5 into 2, and downward turns -0.5
  // into -1.
  const Case cases[] = {
      {0.0, 0},   {0.999, 0},  {1.0, 1},    {1.5, 1},   {2.5, 2},     {2.999999, 2},
      {-0.001, 0}, {-0.5, 0},  {-1.5, -1},  {-2.5, -2}, {-2.999999, -2},
      {4503599627370495.5, 4503599627370495},  // the last double with a fraction
      {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(player::TruncateToInt64(c.value), c.expected) << c.value;
    EXPECT_EQ(std::fegetround(), GetParam()) << c.value;
  }
}

TEST_P(RoundingMode, TickPositionTable) {
  struct Case {
    int32_t position_ms;
    int64_t seconds;
  };
  // Negative positions go toward zero as well: -1999 ms is -1.999 s and gives -1.
  const Case cases[] = {
      {-1, 0},       {0, 0},     {999, 0},    {1000, 1},   {1999, 1}, {2000, 2}, {2500, 2},
      {-1000, -1},   {-1999, -1}, {32768000, 32768},
      {std::numeric_limits<int32_t>::max(), 2147483},
      {std::numeric_limits<int32_t>::min(), -2147483},
  };
  volatile double divisor = 1000.0;  // the pool's value, not a folded constant
  for (const Case& c : cases) {
    EXPECT_EQ(player::TruncateToInt64(static_cast<double>(c.position_ms) / divisor), c.seconds)
        << c.position_ms;
    // Equal to the integer quotient for every 32-bit position.
    EXPECT_EQ(c.seconds, c.position_ms / 1000) << c.position_ms;
  }
}

INSTANTIATE_TEST_SUITE_P(AllModes, RoundingMode, ::testing::ValuesIn(kRoundingModes));

TEST(TruncateToInt64, OutOfRangeAndNanGiveTheIndefiniteValue) {
  // The finite values are 2^63 and the next double below -2^63. Exactly -2^63 is in range and
  // gives the same result, so the result alone cannot tell them apart.
  const double cases[] = {std::nan(""), 9223372036854775808.0, -9223372036854777856.0,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (const double value : cases) {
    EXPECT_EQ(player::TruncateToInt64(value), std::numeric_limits<int64_t>::min()) << value;
  }
}

}  // namespace
