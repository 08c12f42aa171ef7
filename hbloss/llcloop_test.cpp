#include "hbloss/llcloop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace hbloss {
namespace {

Columns columns_of(std::string_view line, std::int32_t width = 168) {
  Columns c;
  chk_col(line, c.ic_vm, c.ic_vdhi, c.ic_vload, c.ic_id1, c.ic_id2, c.ic_iload, width);
  return c;
}

struct ChkColCase {
  std::string_view line;
  Columns expected;  // vm, vdhi, vload, id1, id2, iload
};

// Names the case by its labels line in test listings.
void PrintTo(const ChkColCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ChkCol : public ::testing::TestWithParam<ChkColCase> {};

TEST_P(ChkCol, SetsTheColumnOfEachLabel) {
  const ChkColCase& c = GetParam();
  const Columns got = columns_of(c.line);
  EXPECT_EQ(got.ic_vm, c.expected.ic_vm) << c.line;
  EXPECT_EQ(got.ic_vdhi, c.expected.ic_vdhi) << c.line;
  EXPECT_EQ(got.ic_vload, c.expected.ic_vload) << c.line;
  EXPECT_EQ(got.ic_id1, c.expected.ic_id1) << c.line;
  EXPECT_EQ(got.ic_id2, c.expected.ic_id2) << c.line;
  EXPECT_EQ(got.ic_iload, c.expected.ic_iload) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ChkCol,
    ::testing::Values(ChkColCase{"time V_sw V_bus V_load I_load I_hi I_lo", {2, 3, 4, 7, 6, 5}},
                      // I_lo before I_load: the low-side current keeps its own column.
                      ChkColCase{"time V_bus V_sw V_load I_hi I_lo I_load", {3, 2, 4, 6, 5, 7}},
                      ChkColCase{"V_sw,V_bus,V_load,I_load,I_hi,I_lo", {2, 3, 4, 7, 6, 5}},
                      ChkColCase{"time v_sw V_bus V_load I_load I_hi I_lo", {0, 2, 3, 6, 5, 4}},
                      ChkColCase{"time V_x V_sw V_bus V_load I_load I_hi I_lo", {3, 4, 5, 8, 7, 6}},
                      // Recognised by the leading characters: V_swp is V_sw, V_bus2 is V_bus.
                      ChkColCase{"time V_swp V_bus2 V_load I_load I_hi I_lo", {2, 3, 4, 7, 6, 5}},
                      // An "I_" inside a word opens a column too.
                      ChkColCase{"time V_sw XI_y V_bus V_load I_load I_hi I_lo", {2, 4, 5, 8, 7, 6}},
                      ChkColCase{"time V(nmid) V(n001) I(R1)", {0, 0, 0, 0, 0, 0}},
                      ChkColCase{"", {0, 0, 0, 0, 0, 0}}));

TEST(ChkColLimits, OnlyTheGivenWidthCounts) {
  std::string line(160, ' ');
  line += "V_sw I_l";  // V_sw at positions 161..164, "I_" at 166..167
  const Columns c = columns_of(line);
  EXPECT_EQ(c.ic_vm, 2);
  EXPECT_EQ(c.ic_id1, 0);
  // A label cut by the end of the width does not match, but still opens its column.
  const Columns cut = columns_of("time V_sw V_bus", 14);
  EXPECT_EQ(cut.ic_vm, 2);
  EXPECT_EQ(cut.ic_vdhi, 0);
  const Columns after = columns_of("time V_sw V_bus V_load", 16);
  EXPECT_EQ(after.ic_vload, 0);
  // An "_" at the position after the width is not seen: position 168 ends the scan.
  std::string edge(167, ' ');
  edge += "V_sw";
  EXPECT_EQ(columns_of(edge).ic_vm, 0);
}

TEST(ChkColLimits, ALabelNotFoundKeepsItsColumnNumber) {
  Columns c{11, 12, 13, 14, 15, 16};
  chk_col("time V_bus", c.ic_vm, c.ic_vdhi, c.ic_vload, c.ic_id1, c.ic_id2, c.ic_iload, 168);
  EXPECT_EQ(c.ic_vm, 11);
  EXPECT_EQ(c.ic_vdhi, 2);
  EXPECT_EQ(c.ic_iload, 16);
}

struct Point {
  double t, vsw, vbus, vload, ilo, ihi, iload;
};

std::vector<double> values(const PointTable& table) {
  std::vector<double> v;
  for (std::size_t i = 0; i < table.size(); ++i) v.push_back(table[i]);
  return v;
}

PointTables tables_of(std::initializer_list<Point> list) {
  PointTables p;
  for (const Point& q : list) {
    take_line({q.t, q.vsw, q.vbus, q.vload, q.ilo, q.ihi, q.iload}, {}, -std::numeric_limits<double>::infinity(), p);
  }
  return p;
}

TEST(AveragePower, EachStepTakesTheMeanCurrentTimesTheMeanVoltage) {
  const Results r = average_power(tables_of({{0, 0, 0, 0, 0, 0, 0}, {1, 10, 0, 0, 2, 0, 0}}), 0.0);
  EXPECT_EQ(r.loss_lo, 5.0);
}

TEST(AveragePower, ConstantSignalsGiveTheirProductWhateverTheStepsAndStart) {
  const PointTables p = tables_of({{1e-6, 10, 0, 0, 2, 0, 0},
                                   {1.5e-6, 10, 0, 0, 2, 0, 0},
                                   {3e-6, 10, 0, 0, 2, 0, 0},
                                   {3.25e-6, 10, 0, 0, 2, 0, 0}});
  // Exact up to the rounding of the step lengths, which do not add up exactly.
  for (double t1 : {0.0, 1e-6, 2e-6, 3e-6}) EXPECT_DOUBLE_EQ(average_power(p, t1).loss_lo, 20.0) << t1;
}

TEST(AveragePower, TheHighSideSeesTheBusVoltageOfTheLastPoint) {
  const Results r =
      average_power(tables_of({{0, 0, 7, 0, 0, 1, 0}, {1, 0, 55, 0, 0, 1, 0}, {3, 0, 100, 0, 0, 1, 0}}), 0.0);
  EXPECT_EQ(r.loss_hi, 100.0);
}

TEST(AveragePower, AStartBeforeTheFirstPointExtendsTheFirstStepBackwards) {
  // t1 lies half a step before the first point, so the switch node voltage
  // there is 10 - 0.5 * (20 - 10) = 5 V, and the one step, from t1 to the
  // second point, averages (5 + 20) / 2 V at 1 A.
  const Results r = average_power(tables_of({{1e-6, 10, 0, 0, 1, 0, 0}, {2e-6, 20, 0, 0, 1, 0, 0}}), 0.5e-6);
  EXPECT_EQ(r.loss_lo, 12.5);
}

TEST(AveragePower, AStartInsideAStepCountsThePartFromTheStartOnly) {
  // At 1 A throughout: from t1 = 0.5 the first step counts for 0.5 at 10 V,
  // the second for 1 at a mean of 25 V, so (0.5 * 10 + 1 * 25) / 1.5 = 20 W.
  const Results r =
      average_power(tables_of({{0, 10, 0, 0, 1, 0, 0}, {1, 10, 0, 0, 1, 0, 0}, {2, 40, 0, 0, 1, 0, 0}}), 0.5);
  EXPECT_EQ(r.loss_lo, 20.0);
}

TEST(AveragePower, ANegativeLoadPowerIsReportedPositive) {
  const Results r = average_power(tables_of({{0, 10, 0, 20, 1, 0, -4}, {2, 10, 0, 20, 1, 0, -4}}), 0.0);
  EXPECT_EQ(r.load_power, 80.0);
  EXPECT_EQ(r.loss_lo, 10.0);
  // Both losses, 10 W + 0 W, in percent of the 80 W of the load.
  EXPECT_EQ(r.percent, 12.5);
}

TEST(AveragePower, ARepeatedTimeAtTheStartTakesTheValuesOfTheFirstOfThePair) {
  const Results r =
      average_power(tables_of({{1, 10, 0, 0, 2, 0, 0}, {1, 30, 0, 0, 6, 0, 0}, {2, 30, 0, 0, 6, 0, 0}}), 1.0);
  // The partial step from t1 to point 2 has length 0; the whole step gives 180 W.
  EXPECT_EQ(r.loss_lo, 180.0);
  // The values at t1 are those of the first point of the pair, not 0/0.
  const SignalLine at = values_at({1, 10, 0, 0, 2, 0, 0}, {1, 30, 0, 0, 6, 0, 0}, 1.0);
  EXPECT_EQ(at[1 + v_sw], 10.0);
  EXPECT_EQ(at[1 + i_lo], 2.0);
}

TEST(TakeLine, ATimeGoingBackBelowTheStartStoresTheLineBefore) {
  PointTables p;
  SignalLine var0{};
  for (double t : {0.0, 1.0, 2.0, 3.0, 0.5, 4.0}) {
    const SignalLine var{t, 10 * t, 0, 0, 0, 0, 0};
    take_line(var, var0, 1.5, p);
    var0 = var;
  }
  EXPECT_EQ(values(p.tim), (std::vector<double>{2, 3, 0.5, 4}));
  EXPECT_EQ(values(p.vm), (std::vector<double>{20, 30, 5, 40}));
}

TEST(TakeLine, ATimeThatIsNotANumberIsNeverStored) {
  PointTables p;
  take_line({NAN, 1, 1, 1, 1, 1, 1}, {}, 0.0, p);
  EXPECT_TRUE(p.tim.empty());
  take_line({1, 1, 2, 3, 4, 5, 6}, {}, 0.0, p);
  ASSERT_EQ(p.tim.size(), 1u);
  EXPECT_EQ(p.aid2[0], 5.0);
}

}  // namespace
}  // namespace hbloss
