// The worker's periods against period_widths solved in one thread: the same
// widths bit for bit, in period order, around the chunk and ring sizes, up to
// the first period that misses a reference and none after it; and a worker
// left waiting for room in the ring is stopped and joined.
#include "sinepwm/widths_ahead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sinepwm/pulse_widths.h"

namespace sinepwm {
namespace {

constexpr std::int32_t chunk = static_cast<std::int32_t>(WidthsAhead::chunk_periods);
constexpr std::int32_t ring = chunk * static_cast<std::int32_t>(WidthsAhead::ring_chunks);

// Three legs with the third harmonic at the top index, 250 kHz against 60 Hz
// (as the program derives them from the default parameters). With a dead time
// and edges the carrier overshoots the references by ddv = 1/13 V; without
// them it spans exactly 0 to 6 V, which the flattened references touch.
Carrier three_legs(std::int32_t periods, bool overshoot) {
  const double ddv = overshoot ? 1.0 / 13.0 : 0.0;
  const double vamp = 1.1547005383792517 * 3.0;
  return Carrier{.vmax = 6.0,
                 .per_sw = 1.0 / 250000.0,
                 .vamp = vamp,
                 .v0 = 3.0,
                 .y10 = 0.0 - ddv,
                 .y20 = 6.0 + ddv,
                 .freq_ac = 60.0,
                 .phi0_deg = -90.0,
                 .num_cut = periods,
                 .legs = {{{vamp, -90.0}, {vamp, -210.0}, {vamp, -330.0}}},
                 .leg_count = 3,
                 .third_harmonic = true,
                 .regular_sampling = false};
}

// The periods period_widths solves one after the other, up to the first miss.
std::vector<PeriodWidths> solved_in_order(const Carrier& c) {
  std::vector<PeriodWidths> solved;
  for (std::int32_t icut = 1; icut <= c.num_cut; ++icut) {
    PeriodWidths w{};
    if (!period_widths(icut, c, solve_half, w)) break;
    solved.push_back(w);
  }
  return solved;
}

// Every period next() gives, until it gives none.
std::vector<PeriodWidths> taken_from_worker(const Carrier& c) {
  std::vector<PeriodWidths> taken;
  WidthsAhead ahead(c);
  PeriodWidths w{};
  while (ahead.next(w)) taken.push_back(w);
  EXPECT_FALSE(ahead.next(w)) << "a worker that has ended gives nothing more";
  return taken;
}

TEST(WidthsAhead, GivesEveryPeriodInOrderAroundTheChunkAndRingSizes) {
  for (const std::int32_t periods : {0, 1, chunk - 1, chunk, chunk + 1, ring, ring + 1, 2 * ring + 37}) {
    for (const bool regular : {false, true}) {
      Carrier c = three_legs(periods, true);
      c.regular_sampling = regular;
      const std::vector<PeriodWidths> expected = solved_in_order(c);
      ASSERT_EQ(expected.size(), static_cast<std::size_t>(periods));
      EXPECT_EQ(taken_from_worker(c), expected) << periods << " periods, regular " << regular;
    }
  }
}

TEST(WidthsAhead, StopsBeforeThePeriodThatMissesAReference) {
  // Without the overshoot a carrier half misses leg b's reference in period
  // 3125, beyond the ring: the periods before it come from the worker, then
  // none.
  const Carrier c = three_legs(8333, false);
  const std::vector<PeriodWidths> expected = solved_in_order(c);
  ASSERT_EQ(expected.size(), 3124U);
  EXPECT_EQ(taken_from_worker(c), expected);
}

TEST(WidthsAhead, AWorkerWaitingForRoomIsStoppedAndJoined) {
  // The ring fills long before the last period; the object goes out of scope
  // with the worker waiting, untouched or after some periods were taken.
  for (const int taken : {0, 1, chunk + 3}) {
    WidthsAhead ahead(three_legs(1 << 30, true));
    PeriodWidths w{};
    for (int i = 0; i < taken; ++i) ASSERT_TRUE(ahead.next(w));
  }
}

}  // namespace
}  // namespace sinepwm
