// The solver's pure core: a line that misses the reference is said, not
// stopped on, so that a thread other than the writing one may meet it.
#include "sinepwm/pulse_widths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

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

// The bracket test made in full, as the solver wrote it before it learned to
// skip the sines where the line's ends bound every value of the reference.
bool crosses_in_full(const double& t1, const double& t2, const double& y1, const double& y2, const double& v0,
                     const double& vamp, const double& freq_ac, const double& phi0_deg, bool third) {
  const double pi = 3.141592653589793;
  const double omega = freq_ac * 2.0 * pi;
  const double phi0 = phi0_deg * pi / 180.0;
  const auto reference = [&](const double& phi) {
    if (third) return v0 + vamp * (std::sin(phi) + std::sin(3.0 * phi) / 6.0);
    return v0 + vamp * std::sin(phi);
  };
  const double sl = (y2 - y1) / (t2 - t1);
  const double f1 = reference(omega * t1 + phi0) - y1;
  const double f2 = reference(omega * t2 + phi0) - (y1 + sl * (t2 - t1));
  return !(f1 * f2 > 0.0);
}

TEST(FindIntercept, DecidesTheBracketAsTheFullTestDoes) {
  // Lines whose ends lie beyond the reference's range (the test needs no
  // sine), just inside it, on it, or on one side of it, for references of
  // either sign with and without the third harmonic.
  std::mt19937_64 random(21);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int skipped = 0;
  for (int i = 0; i < 200000; ++i) {
    const bool third = (i & 1) != 0;
    const double v0 = 5.0 * unit(random);
    const double vamp = (i & 2 ? -1.0 : 1.0) * std::ldexp(1.0 + unit(random), static_cast<int>(8 * unit(random)));
    const double reach = std::fabs(vamp) * (third ? 7.0 / 6.0 : 1.0);
    // The ends: a few units of the reach around the range, or exactly at
    // its ends.
    const auto end = [&](int k) {
      const int pick = static_cast<int>(random() % 4);
      if (pick == 0) return v0 + (k == 0 ? reach : -reach);
      return v0 + reach * 1.5 * unit(random);
    };
    const double y1 = end(0);
    const double y2 = end(1);
    const double t1 = 1.0e-3 * unit(random);
    const double t2 = t1 + 1.0e-6 * (1.5 + unit(random));
    const double phi0_deg = 180.0 * unit(random);
    const bool expected = crosses_in_full(t1, t2, y1, y2, v0, vamp, 60.0, phi0_deg, third);
    ASSERT_EQ(find_intercept(t1, t2, y1, y2, v0, vamp, 60.0, phi0_deg, third).crosses, expected)
        << "case " << i << ": v0 " << v0 << ", vamp " << vamp << ", ends " << y1 << " " << y2;
    if (std::fabs(y1 - v0) > reach && std::fabs(y2 - v0) > reach && (y1 - v0) * (y2 - v0) < 0.0) ++skipped;
  }
  EXPECT_GT(skipped, 5000) << "lines that bound the whole range, decided without sines";
}

}  // namespace
}  // namespace sinepwm
