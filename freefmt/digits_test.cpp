// The integer path of the E21.12E3 digits against the std::to_chars path,
// on more than ten million values: random magnitudes across and beyond its
// range, every exact tie d.ddddddddddd5 × 10^e of the decimal exponents that
// hold at most a few million of them (a random sample of the others) with
// both neighbours, multiples of 1e-9 s as the waveform times are, and the
// edges of the range, of every binary exponent and of the carry.
#include "freefmt/digits.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace {

// The digits and the exponent that one path gives.
struct TwelveDigits {
  std::array<char, 12> digits{};
  int exponent = 0;
  bool operator==(const TwelveDigits&) const = default;
};

std::string shown(const TwelveDigits& d) {
  return "0." + std::string(d.digits.data(), d.digits.size()) + "E" + std::to_string(d.exponent);
}

std::optional<TwelveDigits> integer_digits(double x) {
  TwelveDigits d;
  const auto exponent = freefmt::detail::twelve_digits_by_integers(x, d.digits.data());
  if (!exponent) return std::nullopt;
  d.exponent = *exponent;
  return d;
}

TwelveDigits to_chars_digits(double x) {
  TwelveDigits d;
  d.exponent = freefmt::detail::twelve_digits_by_to_chars(x, d.digits.data());
  return d;
}

// Counts the values compared and those the integer path took; keeps the
// first difference.
struct Comparison {
  std::int64_t values = 0;
  std::int64_t by_integers = 0;
  std::string first_difference;

  void operator()(double x) {
    ++values;
    const auto exact = integer_digits(x);
    if (!exact) return;
    ++by_integers;
    const TwelveDigits reference = to_chars_digits(x);
    if (first_difference.empty() && *exact != reference) {
      char value[64];
      std::snprintf(value, sizeof value, "%.17g (%a)", x, x);
      first_difference = std::string(value) + ": integers " + shown(*exact) + ", to_chars " + shown(reference);
    }
  }
};

void with_neighbours(Comparison& compare, double x) {
  compare(std::nextafter(x, 0.0));
  compare(x);
  compare(std::nextafter(x, HUGE_VAL));
}

TEST(TwelveDigits, RandomMagnitudes) {
  // 10^u for u uniform in [−50, 39]: every decimal exponent alike.
  std::mt19937_64 rng(16);
  std::uniform_real_distribution<double> decades(-50.0, 39.0);
  Comparison compare;
  std::int64_t inside = 0;
  for (int i = 0; i < 3'000'000; ++i) {
    const double x = std::pow(10.0, decades(rng));
    compare(x);
    if (x > 1.000001e-12 && x < 0.999999e12) ++inside;
  }
  EXPECT_EQ(compare.first_difference, "");
  // The integer path takes every value of its range and nothing far outside.
  EXPECT_GE(compare.by_integers, inside);
  EXPECT_LE(compare.by_integers, inside + 200);
}

// A tie d.ddddddddddd5 × 10^e is D / 10^j with j = 12 − e and D the
// thirteen-digit integer ending in 5. It is a double exactly when 5^j
// divides D, that is D = k · 5^j with k odd, and then it is k / 2^j.
struct TieRange {
  std::int64_t first_k;
  std::int64_t last_k;
};

TieRange ties_of(int j) {
  std::int64_t five_j = 1;
  for (int i = 0; i < j; ++i) five_j *= 5;
  const std::int64_t lo = (1'000'000'000'000 + five_j - 1) / five_j;
  const std::int64_t hi = (10'000'000'000'000 - 1) / five_j;
  return {lo | 1, (hi & 1) != 0 ? hi : hi - 1};
}

TEST(TwelveDigits, EveryTieAndNeighboursOfExponentsMinus6To3) {
  // j = 18 (e = −6) holds one tie, j = 9 (e = 3) 2,304,000; smaller
  // exponents hold none (5^19 has more than thirteen digits).
  Comparison compare;
  std::int64_t ties = 0;
  for (int j = 9; j <= 18; ++j) {
    const TieRange r = ties_of(j);
    for (std::int64_t k = r.first_k; k <= r.last_k; k += 2, ++ties) {
      with_neighbours(compare, std::ldexp(static_cast<double>(k), -j));
    }
  }
  EXPECT_EQ(compare.first_difference, "");
  EXPECT_EQ(compare.by_integers, compare.values);
  EXPECT_EQ(ties, 2'880'000);  // 2,304,000 + 460,800 + 92,160 + ... + 6 + 1
}

TEST(TwelveDigits, SampledTiesAndNeighboursOfExponents4To11) {
  // Exponent e holds about 9·10^12 / (2·5^(12−e)) ties: a sample of each
  // and its first and last.
  std::mt19937_64 rng(1612);
  Comparison compare;
  for (int j = 1; j <= 8; ++j) {
    const TieRange r = ties_of(j);
    std::uniform_int_distribution<std::int64_t> pick(r.first_k / 2, r.last_k / 2);
    with_neighbours(compare, std::ldexp(static_cast<double>(r.first_k), -j));
    with_neighbours(compare, std::ldexp(static_cast<double>(r.last_k), -j));
    for (int i = 0; i < 200'000; ++i) {
      with_neighbours(compare, std::ldexp(static_cast<double>(2 * pick(rng) + 1), -j));
    }
  }
  EXPECT_EQ(compare.first_difference, "");
  EXPECT_EQ(compare.by_integers, compare.values);
}

TEST(TwelveDigits, MultiplesOfANanosecond) {
  // The waveform times: n · 1e-9 as a product and as a quotient (the double
  // nearest n / 10^9), for small n and a stride up to a thousand seconds.
  Comparison compare;
  for (std::int64_t n = 1; n <= 1'500'000; ++n) {
    const auto v = static_cast<double>(n);
    compare(v * 1e-9);
    compare(v / 1e9);
  }
  for (std::int64_t n = 1'000'003; n < 1'000'000'000'000; n += 999'983) {
    const auto v = static_cast<double>(n);
    compare(v * 1e-9);
    compare(v / 1e9);
  }
  EXPECT_EQ(compare.first_difference, "");
  EXPECT_EQ(compare.by_integers, compare.values);
}

TEST(TwelveDigits, EdgesOfTheRangeTheBinadesAndTheCarry) {
  Comparison compare;
  for (int e = -45; e <= 45; ++e) {
    // The first and last double of every binade around the range.
    with_neighbours(compare, std::ldexp(1.0, e));
    with_neighbours(compare, std::ldexp(2.0 - std::ldexp(1.0, -52), e));
  }
  for (int e = -14; e <= 13; ++e) {
    // Powers of ten, and 9.99999999999|5 × 10^e, whose rounding carries
    // into the next exponent, a few steps either side.
    char text[32];
    std::snprintf(text, sizeof text, "1e%d", e);
    const double power = std::strtod(text, nullptr);
    std::snprintf(text, sizeof text, "9.999999999995e%d", e);
    const double carry = std::strtod(text, nullptr);
    for (double x : {power, carry}) {
      double below = x, above = x;
      for (int step = 0; step < 4; ++step) {
        compare(below);
        compare(above);
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, HUGE_VAL);
      }
    }
  }
  const double outside[] = {std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(),
                            1e-300,
                            1e300,
                            0.0,
                            HUGE_VAL,
                            std::numeric_limits<double>::quiet_NaN()};
  for (double x : outside) compare(x);
  EXPECT_EQ(compare.first_difference, "");

  // The double nearest 10^-12 lies just below it; 10^12 is exact.
  EXPECT_FALSE(integer_digits(1e-12));
  EXPECT_TRUE(integer_digits(std::nextafter(1e-12, 1.0)));
  EXPECT_TRUE(integer_digits(std::nextafter(1e12, 0.0)));
  EXPECT_FALSE(integer_digits(1e12));
  for (double x : outside) EXPECT_FALSE(integer_digits(x)) << x;
}

TEST(TwelveDigits, RoundingExamples) {
  struct Case {
    double x;
    const char* digits;
  };
  const Case cases[] = {
      {123456789012.5, "0.123456789012E12"},   // tie, even digit kept
      {123456789013.5, "0.123456789014E12"},   // tie, odd digit rounded up
      {0.1234130859375, "0.123413085938E0"},   // 1011 / 2^13
      {0.1236572265625, "0.123657226562E0"},   // 1013 / 2^13
      {999999999999.5, "0.100000000000E13"},   // carry out of the top of the range
      {0.99999999999995, "0.100000000000E1"},  // just above the tie: rounds up
      {1.02e-6, "0.102000000000E-5"},         {2.5e-8, "0.250000000000E-7"},
  };
  for (const Case& c : cases) {
    const auto d = integer_digits(c.x);
    ASSERT_TRUE(d) << c.x;
    EXPECT_EQ(shown(*d), c.digits) << c.x;
  }
}

}  // namespace
