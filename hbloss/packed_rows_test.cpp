#include "hbloss/packed_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "hbloss/power_sums.h"

namespace hbloss {
namespace {

// Points of a binary block: the time, then traces of type Trace, with a
// trace the rows do not use between and the signals in another order than
// a row's.
template <class Trace>
struct Block {
  static constexpr std::uint64_t stride = 8 + 8 * sizeof(Trace);
  std::vector<char> bytes;
  PackedRows rows;

  explicit Block(const std::vector<SignalLine>& lines) : bytes(lines.size() * stride) {
    rows.first = bytes.data();
    rows.count = lines.size();
    rows.stride = stride;
    rows.width = sizeof(Trace);
    const std::uint64_t place[] = {5, 1, 7, 3, 6, 2};  // trace place of each signal; 4 is unused
    rows.offsets[0] = 0;
    for (std::size_t s = 0; s < 6; ++s) rows.offsets[1 + s] = 8 + (place[s] - 1) * sizeof(Trace);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      char* point = bytes.data() + k * stride;
      std::memcpy(point, &lines[k][0], 8);
      for (std::size_t i = 1; i < 7; ++i) {
        const auto v = static_cast<Trace>(lines[k][i]);
        std::memcpy(point + rows.offsets[i], &v, sizeof v);
      }
      const Trace unused = 99;
      std::memcpy(point + 8 + 3 * sizeof(Trace), &unused, sizeof unused);
    }
  }
};

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

void expect_same(const StreamedAverage& a, const StreamedAverage& b) {
  ASSERT_EQ(a.size(), b.size());
  const Results ra = a.results();
  const Results rb = b.results();
  EXPECT_EQ(bits(ra.loss_lo), bits(rb.loss_lo));
  EXPECT_EQ(bits(ra.loss_hi), bits(rb.loss_hi));
  EXPECT_EQ(bits(ra.load_power), bits(rb.load_power));
  EXPECT_EQ(bits(ra.percent), bits(rb.percent));
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(bits(a.last_point()[i]), bits(b.last_point()[i])) << i;
}

// Stored in place, the rows give the bits store() gives them one by one,
// up to the first row whose time is not at or after `from` (a time below,
// a time that is not a number), where it stops.
template <class Trace>
void check_against_store(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-20.0, 20.0);
  const double from = 1e-6;
  std::vector<SignalLine> lines;
  double t = 2e-6;
  for (int k = 0; k < 600; ++k) {
    const auto pick = static_cast<std::uint32_t>(random() % 200);
    if (pick == 0) {
      t = std::numeric_limits<double>::quiet_NaN();
    } else if (pick == 1) {
      t = from * 0.5;
    } else if (pick == 2) {
      t = from;
    } else if (pick > 3) {
      t = (std::isnan(t) ? 2e-6 : t) + (pick % 7) * 1e-8;  // a step of 0 repeats the time
    }
    SignalLine line{t};
    for (std::size_t i = 1; i < 7; ++i) line[i] = static_cast<double>(static_cast<Trace>(value(random)));
    lines.push_back(line);
  }
  const Block<Trace> block(lines);
  for (std::size_t start = 0; start < lines.size(); start += 37) {
    PackedRows rows = block.rows;
    rows.first += start * rows.stride;
    rows.count -= start;
    StreamedAverage one_by_one(from, 7.5);
    StreamedAverage in_place(from, 7.5);
    for (const SignalLine& first : {SignalLine{1e-6, 1, 2, 3, 4, 5, 6}, SignalLine{1.5e-6, 2, 3, 4, 5, 6, 7}}) {
      one_by_one.store(first);
      in_place.store(first);
    }
    std::size_t expected = 0;
    while (start + expected < lines.size() && lines[start + expected][0] >= from) {
      one_by_one.store(lines[start + expected]);
      ++expected;
    }
    EXPECT_EQ(in_place.store_in_place<Trace>(rows, from), expected) << "from row " << start;
    expect_same(in_place, one_by_one);
  }
}

TEST(StoreInPlace, GivesTheBitsOfStoringEachRowAndStopsAtTheFirstRowBeforeTheStart) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    check_against_store<float>(seed);
    check_against_store<double>(seed);
  }
}

TEST(PackedRows, ARowAsHeldKeepsTheSignOfItsTime) {
  const Block<float> block({SignalLine{-2.5, 1, 2, 3, 4, 5, 6}});
  const SignalLine line = block.rows.line<float>(block.rows.first);
  EXPECT_EQ(line, (SignalLine{-2.5, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(block.rows.time(block.rows.first), -2.5);
  EXPECT_EQ(block.rows.row_of(block.rows.end()), 1u);
}

}  // namespace
}  // namespace hbloss
