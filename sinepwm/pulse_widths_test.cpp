// The solver's pure core: a line that misses the reference is said, not
// stopped on, so that a thread other than the writing one may meet it.
#include "sinepwm/pulse_widths.h"

#include <gtest/gtest.h>

namespace sinepwm {
namespace {

TEST(FindIntercept, SaysWhetherTheLineCrossesTheReference) {
  // The default reference, 3 + 3 sin(2 pi 60 t - pi/2), lies under 1 uV in
  // the first 2 us: a line from 7 V to 6.5 V stays above it, one from 6 V
  // to -0.1 V crosses it near 1.967 us.
  const Intercept above = find_intercept(0.0, 2.0e-6, 7.0, 6.5, 3.0, 3.0, 60.0, -90.0, false);
  EXPECT_FALSE(above.crosses);
  const Intercept crossing = find_intercept(0.0, 2.0e-6, 6.0, -0.1, 3.0, 3.0, 60.0, -90.0, false);
  EXPECT_TRUE(crossing.crosses);
  EXPECT_NEAR(crossing.xp, 2.0e-6 * 6.0 / 6.1, 1.0e-12);
}

}  // namespace
}  // namespace sinepwm
