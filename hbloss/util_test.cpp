/*
 * Runs `locate` on ascending, descending, two-entry and long tables, on values that are not
 * numbers, and on tables too short to hold a step. The tests reach it through step_of, which fills
 * a PointTable and passes its full size as n. Expected steps count from 1, as `locate` does.
 */
#include "hbloss/util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <vector>

namespace hbloss {
namespace {

std::int32_t step_of(const std::vector<double>& values, double value) {
  PointTable table;
  for (double x : values) table.push_back(x);
  // No valid step, so a call that left j unset would show up in the comparisons.
  std::int32_t j = -99;
  const auto n = static_cast<std::int32_t>(table.size());
  locate(table, n, value, j, locate_source_driver);
  return j;
}

struct LocateCase {
  std::vector<double> table;
  double value;
  std::int32_t step;
};

// Names the case by its table and value in test listings.
void PrintTo(const LocateCase& c, std::ostream* os) {
  *os << "table";
  for (double x : c.table) *os << ' ' << x;
  *os << ", value " << std::setprecision(17) << c.value;
}

class LocateTable : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateTable, FindsTheStepThatHoldsTheValue) {
  const LocateCase& c = GetParam();
  EXPECT_EQ(step_of(c.table, c.value), c.step) << "value " << c.value;
}

const std::vector<double> ascending{1, 2, 3, 4, 5};
const std::vector<double> descending{5, 4, 3, 2, 1};

// A step includes its upper end: 3 equals entry 3 and gives step 2. Values beyond the table take
// the nearest step, 1 for 0 and 4 for 9.
INSTANTIATE_TEST_SUITE_P(Ascending, LocateTable,
                         ::testing::Values(LocateCase{ascending, 0, 1}, LocateCase{ascending, 1, 1},
                                           LocateCase{ascending, 2.5, 2}, LocateCase{ascending, 3, 2},
                                           LocateCase{ascending, 4.5, 4}, LocateCase{ascending, 5, 4},
                                           LocateCase{ascending, 9, 4}, LocateCase{ascending, 1.000001, 1},
                                           LocateCase{ascending, 4.999999, 4}));

// The end tests come before the bisection: 3 is at or below xx(1) = 5 and gives 1, while 6 is at
// or above xx(5) = 1 and gives 4.
INSTANTIATE_TEST_SUITE_P(Descending, LocateTable,
                         ::testing::Values(LocateCase{descending, 3, 1}, LocateCase{descending, 6, 4},
                                           LocateCase{descending, 0, 1}));

INSTANTIATE_TEST_SUITE_P(TwoEntries, LocateTable,
                         ::testing::Values(LocateCase{{1, 2}, -5, 1}, LocateCase{{1, 2}, 1.5, 1},
                                           LocateCase{{1, 2}, 7, 1}, LocateCase{{2, 1}, 1.5, 1}));

TEST(Locate, EveryInnerValueOfALongTableSitsAtTheUpperEndOfItsStep) {
  std::vector<double> table;
  for (int k = 1; k <= 1000; ++k) table.push_back(0.5 * k);
  // Entry k is 0.5 * k, exact in a double, so equality is reliable. For k = 2, 1.0 gives step 1
  // and 1.25 gives step 2.
  for (std::int32_t k = 2; k <= 999; ++k) {
    EXPECT_EQ(step_of(table, 0.5 * k), k - 1);
    EXPECT_EQ(step_of(table, 0.5 * k + 0.25), k);
  }
}

TEST(Locate, AValueThatIsNotANumberStillNamesAStepOfTheTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Comparisons with NaN are false, so both end tests pass it on and the bisection ends with jl =
  // 0, which the clamp raises to 1.
  const std::int32_t j = step_of(ascending, nan);
  EXPECT_GE(j, 1);
  EXPECT_LE(j, 4);
  const std::int32_t k = step_of({nan, 2, 3}, 2.5);
  EXPECT_GE(k, 1);
  EXPECT_LE(k, 2);
}

TEST(LocateDeathTest, ATableTooShortForAStepEndsTheRunWithStatusOne) {
  const std::vector<double> one{1.0};
  // The call runs in a child process, so its exit does not end the test program.
  EXPECT_EXIT(step_of(one, 0.5), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(step_of({}, 0.5), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace hbloss
