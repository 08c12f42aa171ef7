/*
 * Checks the number fields in two ways: against tables of expected text picked at the edges of
 * each layout, and against the printf rendering of fields_reference.h for 200000 generated values.
 * The integer field has fixed cases only. Comparisons cover the whole field, so a misplaced blank
 * fails as surely as a wrong digit.
 */
#include "freefmt/fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "freefmt/fields_reference.h"

namespace {

// The field has no terminating NUL, so the length must come from W.
template <std::size_t W>
std::string str(const std::array<char, W>& field) {
  return {field.data(), W};
}

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

struct Case {
  double x;
  const char* field;
};

// The cases sit where the form changes. 0.0999999999999995 rounds to 0.100000000000000 at 15
// places and stays fixed, while 0.0999999999999994 falls below 0.1 and takes an exponent.
// 9.999999999999998 has one digit before the point when counted, so it keeps 14 places and grows
// one character to 10.00000000000000.
TEST(RealField, FixedAndExponentForms) {
  const Case cases[] = {
      {0.0, "  0.000000000000000E+000"},
      {-0.0, "  0.000000000000000E+000"},
      {1.0, "   1.00000000000000     "},
      {-1.0, "  -1.00000000000000     "},
      {123.456, "   123.456000000000     "},
      {0.1, "  0.100000000000000     "},
      {9.999999999999998, "  10.00000000000000     "},
      {999999999999999.0, "   999999999999999.     "},
      {999999999999999.8, "  1000000000000000.     "},
      {0.05, "  5.000000000000000E-002"},
      {1.0e15, "  1.000000000000000E+015"},
      {-1.0e-10, " -1.000000000000000E-010"},
      {1.0e100, "  1.000000000000000E+100"},
      {std::numeric_limits<double>::denorm_min(), "  4.940656458412465E-324"},
      {0.0999999999999994, "  9.999999999999939E-002"},
      {0.0999999999999995, "  0.100000000000000     "},
      {1234567890123456.5, "  1.234567890123456E+015"},
      {1234567890123457.5, "  1.234567890123458E+015"},
      {0.9999999999999999, "  1.000000000000000     "},
      {-std::numeric_limits<double>::max(), " -1.797693134862316E+308"},
      {inf, "                Infinity"},
      {-inf, "               -Infinity"},
      {nan, "                     NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(freefmt::real_field(c.x)), c.field) << c.x;
}

TEST(IntegerField, RightAligned) {
  EXPECT_EQ(str(freefmt::integer_field(991)), "         991");
  EXPECT_EQ(str(freefmt::integer_field(0)), "           0");
  // 2147483648 does not fit a 32-bit int, so the smallest value is formed by subtraction.
  EXPECT_EQ(str(freefmt::integer_field(-2147483647 - 1)), " -2147483648");
  EXPECT_EQ(str(freefmt::integer_field(2147483647)), "  2147483647");
}

// The mantissa starts with "0.", so the exponent is one above the usual scientific one: the
// largest double, 1.797E+308, prints as E+309. 1234567890125 and 1234567890135 are exact ties at
// twelve digits and go to the even digit, 2 and 4.
TEST(ExponentField, E21_12E3) {
  const Case cases[] = {
      {0.0, "  0.000000000000E+000"},
      {-0.0, "  0.000000000000E+000"},
      {1.0, "  0.100000000000E+001"},
      {-1.0, " -0.100000000000E+001"},
      {1.0e-6, "  0.100000000000E-005"},
      {2.5e-6, "  0.250000000000E-005"},
      {0.5, "  0.500000000000E+000"},
      {0.99999999999995, "  0.100000000000E+001"},
      {std::numeric_limits<double>::max(), "  0.179769313486E+309"},
      {std::numeric_limits<double>::denorm_min(), "  0.494065645841E-323"},
      {1234567890125.0, "  0.123456789012E+013"},
      {1234567890135.0, "  0.123456789014E+013"},
      {123456789012.5, "  0.123456789012E+012"},
      {123456789013.5, "  0.123456789014E+012"},
      {999999999999.5, "  0.100000000000E+013"},
      {-2.5e-8, " -0.250000000000E-007"},
      {inf, "             Infinity"},
      {-inf, "            -Infinity"},
      {nan, "                  NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(freefmt::exponent_field(c.x)), c.field) << c.x;
}

TEST(Fields, AgreeWithPrintfOnRandomValues) {
  // The constant seed makes a failure repeatable.
  std::mt19937_64 rng(20261221);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    double x;
    if (i % 2 == 0) {
      // Any bit pattern.
      std::uint64_t bits = rng();
      std::memcpy(&x, &bits, sizeof x);
    } else {
      // The range the programs print most.
      x = unit(rng) * std::pow(10.0, i % 40 - 20);
    }
    // Random bits can form an infinity or a NaN; the tables above cover those and zero.
    if (!std::isfinite(x) || x == 0) continue;
    ASSERT_EQ(str(freefmt::exponent_field(x)), freefmt::reference::exponent_field(x)) << x;
    ASSERT_EQ(str(freefmt::real_field(x)), freefmt::reference::real_field(x)) << x;
  }
}

}  // namespace
