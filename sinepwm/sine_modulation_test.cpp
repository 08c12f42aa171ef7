// The generator's routines on the default parameters (6 V, 40 ns dead time,
// 5 ns edges, 60 Hz from -90 degrees, 250 kHz): the intercept solver, the
// switching sequence of a half-bridge and the output of one period. Each
// test derives its expected numbers in a comment.
#include "sinepwm/sine_modulation.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "freefmt/files.h"

namespace sinepwm {
namespace {

// The default parameters: 6 V gate level, 60 Hz reference starting at -90
// degrees, 250 kHz carrier with its overshoot ddv. The reference is
// v0 + vamp * sin(...) with v0 = vamp = 6 / 2. The carrier overshoots 0..6 V
// by ddv = sl0 * ddt / (1 - 4 * ddt / per_sw) = 3e6 * 25e-9 / 0.975 = 1 / 13 V
// (sl0 = 6 V per half period of 2 us, ddt = (40 ns + 2 * 5 ns) / 2), so it
// runs from 6 + 1/13 down to -1/13.
constexpr double v0 = 3.0;
constexpr double vamp = 3.0;
constexpr double freq_ac = 60.0;
constexpr double phi0_deg = -90.0;
constexpr double carrier_peak = 6.076923076923077;
constexpr double carrier_trough = -0.07692307692307693;

TEST(SineInt, FindsBothInterceptsOfTheFirstDefaultPeriod) {
  // The reference starts at its minimum, 0 V, and by the meetings near 2 us
  // has risen only 3 * (1 - cos(2 pi 60 t)), under 1 uV. The falling half
  // crosses 0 V at 2 us * (6 + 1/13) / (6 + 2/13) = 1.975 us, the rising
  // half 1/13 V / (80/13 V per 2 us) = 25 ns after 2 us; that rise of the
  // reference moves the first meeting 0.27 ps earlier, the second 0.28 ps
  // later.
  struct Half {
    double t1, t2, y1, y2, expected;
  };
  for (const Half& h : {Half{0.0, 2.0e-6, carrier_peak, carrier_trough, 1.97499973e-6},
                        Half{2.0e-6, 4.0e-6, carrier_trough, carrier_peak, 2.02500028e-6}}) {
    double xp = -1.0;
    double fp = -1.0;
    sine_int(h.t1, h.t2, h.y1, h.y2, xp, fp, v0, vamp, freq_ac, phi0_deg);
    EXPECT_NEAR(xp, h.expected, 1.0e-14) << "interval starting at " << h.t1;
    // fp is the reference one step before the end: near the line's value at xp.
    const double line = h.y1 + (h.y2 - h.y1) / (h.t2 - h.t1) * (xp - h.t1);
    EXPECT_NEAR(fp, line, 1.0e-6 * vamp);
  }
}

TEST(SineInt, AcceptsAMeetingAtTheStartAndClampsTheStepThatOvershootsIt) {
  // The reference starts at its minimum, 0, where the line starts too; the
  // line then rises faster, so the mismatch is convex and the Newton step from
  // the middle of the quarter cycle lands before t1. It is held at t1, where
  // the mismatch is zero and the iteration ends.
  const double t2 = 1.0 / 240.0;
  double xp = -1.0;
  double fp = -1.0;
  sine_int(0.0, t2, 0.0, 10.0, xp, fp, v0, vamp, freq_ac, phi0_deg);
  EXPECT_EQ(xp, 0.0);
  EXPECT_EQ(fp, 0.0);
}

TEST(SineIntDeathTest, ALineAboveTheReferenceEndsTheRunWithStatusOne) {
  double xp = 0.0;
  double fp = 0.0;
  EXPECT_EXIT(sine_int(0.0, 2.0e-6, 7.0, 6.5, xp, fp, v0, vamp, freq_ac, phi0_deg), testing::ExitedWithCode(1), "");
}

// The twelve tables of one call, each filled with a marker that no formula
// produces, so entries left alone are visible.
struct Tables {
  PointTable tl, tx, ya, za, tdl1, tdl2, tdh1, tdh2, ydh1, ydh2, ydl1, ydl2;
  Tables() {
    for (PointTable* t : all()) t->fill(-7.0);
  }
  std::array<PointTable*, 12> all() {
    return {&tl, &tx, &ya, &za, &tdl1, &tdl2, &tdh1, &tdh2, &ydh1, &ydh2, &ydl1, &ydl2};
  }
  void build(double wid) { seq_single_hb(wid, tl, tx, ya, za, tdl1, tdl2, tdh1, tdh2, ydh1, ydh2, ydl1, ydl2); }
};

// The default dead time and edge time at 250 kHz, with a 10 ns pulse top.
void use_default_fractions(std::int32_t pulses) {
  deadt_n = 0.01;
  t_rf_n = 0.00125;
  t_dp_n = 0.0025;
  idp = pulses;
}

void expect_points(const PointTable& t, std::initializer_list<double> expected, const char* name) {
  std::size_t j = 1;
  for (double e : expected) {
    EXPECT_DOUBLE_EQ(t[j], e) << name << "(" << j << ")";
    ++j;
  }
}

// At half width w = 0.5, with the dead time d = 40 ns / 4 us = 0.01, the
// edge r = 5 ns / 4 us = 0.00125 and the pulse top p = 10 ns / 4 us = 0.0025
// (fractions of the period): the centre waveform tx rises from
// 0.5 - w/2 + d/2 = 0.255 to 0.255 + r and falls from 0.5 + w/2 - d/2 - r =
// 0.74375 to 0.745; its complement tl falls from 0.5 - w/2 - d/2 = 0.245 to
// 0.245 + r and rises from 0.75 + d/2 - r = 0.75375 to 0.755. Each dead-time
// pulse starts on one edge of these, keeps its top for p and falls in r.
TEST(SeqSingleHb, BuildsTheCornersOfAHalfWidthPeriod) {
  use_default_fractions(1);
  Tables t;
  t.build(0.5);
  expect_points(t.tx, {0, 0.255, 0.25625, 0.74375, 0.745, 1}, "tx");
  expect_points(t.tl, {0, 0.245, 0.24625, 0.75375, 0.755, 1}, "tl");
  expect_points(t.tdh2, {0, 0.255, 0.25625, 0.25875, 0.26, 1}, "tdh2");
  expect_points(t.tdl1, {0, 0.245, 0.24625, 0.24875, 0.25, 1}, "tdl1");
  expect_points(t.tdh1, {0, 0.74375, 0.745, 0.7475, 0.74875, 1}, "tdh1");
  expect_points(t.tdl2, {0, 0.75375, 0.755, 0.7575, 0.75875, 1}, "tdl2");
  expect_points(t.ya, {0, 0, 1, 1, 0, 0}, "ya");
  expect_points(t.za, {1, 1, 0, 0, 1, 1}, "za");
  for (const PointTable* level : {&t.ydh1, &t.ydh2, &t.ydl1, &t.ydl2}) {
    expect_points(*level, {0, 0, 1, 1, 0, 0}, "pulse level");
  }
  for (PointTable* table : t.all()) {
    EXPECT_EQ((*table)[7], -7.0) << "entries after the sixth are left alone";
    EXPECT_EQ((*table)[100], -7.0);
  }
}

TEST(SeqSingleHb, WithoutPulsesLeavesThePulseTablesAsTheyWere) {
  use_default_fractions(0);
  Tables t;
  t.build(0.5);
  EXPECT_DOUBLE_EQ(t.tx[2], 0.255);
  for (const PointTable* pulse : {&t.tdl1, &t.tdl2, &t.tdh1, &t.tdh2, &t.ydh1, &t.ydh2, &t.ydl1, &t.ydl2}) {
    for (std::size_t j = 1; j <= 6; ++j) EXPECT_EQ((*pulse)[j], -7.0);
  }
}

TEST(SeqSingleHb, ClampsTheCentreTopToTheMiddleForANarrowPulse) {
  // d <= w < d + 2r: the centre pulse touches its top only at the middle.
  use_default_fractions(0);
  Tables t;
  t.build(0.0112);
  EXPECT_EQ(t.tx[3], 0.5);
  EXPECT_EQ(t.tx[4], 0.5);
  EXPECT_LT(t.tx[2], 0.5);
  EXPECT_GT(t.tx[5], 0.5);
  EXPECT_GT(t.tl[3], t.tl[2]) << "the complementary waveform has no clamp";
}

TEST(SeqSingleHb, APulseFallingAfterThePeriodEndMovesItsLastPointOut) {
  // w = 0.99 puts the rise of tl at the end of the period: tl(5) = 1, so the
  // second low-side pulse ends at 1 + p + r.
  use_default_fractions(1);
  Tables t;
  t.build(0.99);
  EXPECT_DOUBLE_EQ(t.tdl2[5], 1.00375);
  EXPECT_EQ(t.tdl2[6], t.tdl2[5]);
  EXPECT_EQ(t.tdh1[6], 1.0) << "a pulse that ends inside the period ends at 1";
}

std::string record(const char* time, const char* level) { return std::string(time) + level + "\r\n"; }

constexpr const char* zero = "  0.000000000000E+000";
constexpr const char* six = "  0.600000000000E+001";

// The centre waveform of the half-width example above, at 4 us a period and
// 6 V: the times 0.255, 0.25625, 0.74375, 0.745 and 1 of a period become
// 1.02, 1.025, 2.975, 2.98 and 4 us after its start.
TEST(DpEachswitch, WritesTheCentrePulseOfAHalfWidthPeriod) {
  use_default_fractions(0);
  Tables t;
  t.build(0.5);
  const double per_sw = 4.0e-6;
  const double vmax = 6.0;
  struct Period {
    std::int32_t icut;
    double t00;
    std::string expected;
  };
  const Period periods[] = {
      {1, 0.0,
       record(zero, zero) + record("  0.102000000000E-005", zero) + record("  0.102500000000E-005", six) +
           record("  0.297500000000E-005", six) + record("  0.298000000000E-005", zero) +
           record("  0.400000000000E-005", zero)},
      {2, 4.0e-6,
       record("  0.502000000000E-005", zero) + record("  0.502500000000E-005", six) +
           record("  0.697500000000E-005", six) + record("  0.698000000000E-005", zero) +
           record("  0.800000000000E-005", zero)},
      // Only period 1 keeps its first point, whatever the counter holds.
      {0, 0.0,
       record("  0.102000000000E-005", zero) + record("  0.102500000000E-005", six) +
           record("  0.297500000000E-005", six) + record("  0.298000000000E-005", zero) +
           record("  0.400000000000E-005", zero)},
  };
  // A folder of this run's own, so that test runs side by side do not meet.
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) /
      ("sinepwm_test_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  for (const Period& p : periods) {
    const std::filesystem::path path = dir / ("dp_eachswitch_" + std::to_string(p.icut) + ".txt");
    const int unit = 502;
    freefmt::open_file(unit, path.string());
    dp_eachswitch(freefmt::RecordFile(unit), p.icut, p.t00, per_sw, vmax, t.tx, t.ya);
    freefmt::close_file(unit);
    std::ifstream in(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(written, p.expected) << "icut = " << p.icut;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sinepwm
