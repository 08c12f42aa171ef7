#include "hbloss/window_sums.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace hbloss {
namespace {

std::vector<SignalLine> random_points(unsigned seed, std::size_t count, double t0) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> value(-50.0, 50.0);
  std::uniform_real_distribution<double> step(1e-9, 1e-7);
  std::vector<SignalLine> points;
  double t = t0;
  for (std::size_t k = 0; k < count; ++k) {
    SignalLine p;
    p[0] = t;
    for (std::size_t s = 1; s < p.size(); ++s) p[s] = value(rng);
    points.push_back(p);
    t += step(rng);
  }
  return points;
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// From t1 to the last point, the window's energies are today's averaging's,
// bit for bit, whatever else is summed beside them.
TEST(WindowSums, TheWholeWindowGivesTheBitsOfTheAveraging) {
  for (unsigned seed = 0; seed < 20; ++seed) {
    const std::vector<SignalLine> points = random_points(seed, 2 + seed * 7, 1e-6);
    const double t1 = seed % 2 == 0 ? 1e-6 : 0.4e-6;  // on point 1, or before it
    const double vhi = points.back()[1 + v_bus];
    StreamedAverage today(t1, vhi);
    WindowPlan plan;
    plan.start = t1;
    plan.vhi = vhi;
    plan.currents = true;
    plan.window_end = points.back()[0];
    plan.period_frequency = 3e7;
    WindowSums window(plan);
    for (const SignalLine& p : points) {
      today.store(p);
      window.store(p);
    }
    const Results a = today.results();
    const Results b = figures_of(window.sums()).results;
    EXPECT_EQ(bits(a.loss_lo), bits(b.loss_lo)) << seed;
    EXPECT_EQ(bits(a.loss_hi), bits(b.loss_hi)) << seed;
    EXPECT_EQ(bits(a.load_power), bits(b.load_power)) << seed;
    EXPECT_EQ(bits(a.percent), bits(b.percent)) << seed;
  }
}

// Boundaries on the points' times: the periods' energies and current sums
// add up to the window's, up to rounding.
TEST(WindowSums, PeriodsOnThePointsAddUpToTheWindow) {
  std::vector<SignalLine> points = random_points(7, 101, 0.0);
  for (std::size_t k = 0; k < points.size(); ++k) points[k][0] = static_cast<double>(k) * 0.25;  // 0 to 25 s
  WindowPlan plan;
  plan.start = 0.0;
  plan.vhi = 48.0;
  plan.currents = true;
  plan.window_end = 25.0;
  plan.period_frequency = 0.2;  // 5 s periods
  WindowSums window(plan);
  for (const SignalLine& p : points) window.store(p);
  ASSERT_EQ(window.periods().size(), 5U);
  StepSums total;
  for (const PeriodSums& p : window.periods()) {
    EXPECT_EQ(p.end - p.start, 5.0);
    total.power.fsum1 += p.sums.power.fsum1;
    total.power.fsuml += p.sums.power.fsuml;
    total.currents[2].square += p.sums.currents[2].square;
    total.currents[0].peak = std::fmax(total.currents[0].peak, p.sums.currents[0].peak);
  }
  const StepSums w = window.sums();
  EXPECT_NEAR(total.power.fsum1, w.power.fsum1, 1e-12 * std::fabs(w.power.fsum1) + 1e-12);
  EXPECT_NEAR(total.power.fsuml, w.power.fsuml, 1e-12 * std::fabs(w.power.fsuml) + 1e-12);
  EXPECT_NEAR(total.currents[2].square, w.currents[2].square, 1e-12 * w.currents[2].square);
  EXPECT_EQ(total.currents[0].peak, w.currents[0].peak);
}

// A boundary inside a step ends one period and begins the next with the
// values on the step's line; a boundary within 1e-9 of a period of the
// window's end is that end.
TEST(WindowSums, ABoundaryInsideAStepAndOneNextToTheEnd) {
  SignalLine a{};
  SignalLine b{};
  a[0] = 0.0;
  b[0] = 1.0;
  a[1 + i_load] = 0.0;
  b[1 + i_load] = 2.0;
  WindowPlan plan;
  plan.currents = true;
  plan.window_end = 1.0;
  plan.period_frequency = 1.0 / 0.3;  // boundaries 0.3, 0.6, 0.9 and 1.2: three whole periods
  WindowSums window(plan);
  window.store(a);
  window.store(b);
  ASSERT_EQ(window.periods().size(), 3U);
  const PeriodSums& second = window.periods()[1];
  EXPECT_DOUBLE_EQ(second.start, 0.3);
  EXPECT_DOUBLE_EQ(second.end, 0.6);
  EXPECT_DOUBLE_EQ(second.sums.currents[2].peak, 1.2);
  EXPECT_DOUBLE_EQ(second.sums.currents[2].mean / 0.3, 0.9);

  plan.period_frequency = 1.0 / (0.5 + 1e-11);  // the second boundary is 2e-11 past the end
  WindowSums snapped(plan);
  snapped.store(a);
  snapped.store(b);
  ASSERT_EQ(snapped.periods().size(), 2U);
  EXPECT_EQ(snapped.periods()[1].end, 1.0);
}

}  // namespace
}  // namespace hbloss
