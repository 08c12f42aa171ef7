#include "freefmt/read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "freefmt/files.h"
#include "freefmt/test_files.h"

namespace {

using freefmt::AtEnd;
using freefmt::ReadStatus;

constexpr int unit = 40;
constexpr double untouched = -7.0;

class ReadTest : public ::testing::Test {
 protected:
  void open(const std::string& content) { freefmt::open_file(unit, folder_.write("in.txt", content)); }
  void TearDown() override { freefmt::close_file(unit); }

  // One free-format read of `count` reals, all starting at `untouched`.
  std::vector<double> reals(int count, AtEnd at_end = AtEnd::report, ReadStatus expected = ReadStatus::ok) {
    std::vector<double> v(static_cast<std::size_t>(count), untouched);
    std::vector<freefmt::ReadItem> items;
    items.reserve(v.size());
    for (double& x : v) items.emplace_back(&x);
    EXPECT_EQ(freefmt::read_free(unit, items, at_end), expected);
    return v;
  }

  std::string text(std::size_t length) {
    std::string field(length, '?');
    EXPECT_EQ(freefmt::read_text_line(unit, field), ReadStatus::ok);
    return field;
  }

  freefmt::testing::TempFolder folder_;
};

TEST_F(ReadTest, RemarkAfterTheValueIsIgnoredAndTheNextReadTakesTheNextRecord) {
  open("2.e-6     $t1  time starting to do power averaging\n5\n");
  EXPECT_EQ(reals(1), std::vector<double>{2.0e-6});
  EXPECT_EQ(reals(1), std::vector<double>{5});
}

TEST_F(ReadTest, ValuesRunOnOverRecordsAndBlankRecords) {
  open("1 2 3 4 5\n\n   \n6 7\n8 9\n1 2 3 4 5 6 7 8 9\n10\n");
  EXPECT_EQ(reals(7), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(reals(1), std::vector<double>{8});  // 9 was on the last record used
  EXPECT_EQ(reals(7), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(reals(1), std::vector<double>{10});
}

TEST_F(ReadTest, SeparatorsTabsCommasAndLineEnds) {
  open("1\t2 ,3,  4\r\n\t5,6\r\n7");  // CR LF, TABs, and a last line without LF
  EXPECT_EQ(reals(7), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ReadTest, NullValuesSlashAndRepeatCounts) {
  open(",3.5\n/\n2*4.0\n1,,2\n2*,5\n1 2/ 3\n1,\n,2\n3*\n1 0*3\n");
  EXPECT_EQ(reals(2), (std::vector<double>{untouched, 3.5}));
  EXPECT_EQ(reals(3), (std::vector<double>{untouched, untouched, untouched}));
  EXPECT_EQ(reals(2), (std::vector<double>{4.0, 4.0}));
  EXPECT_EQ(reals(3), (std::vector<double>{1, untouched, 2}));
  EXPECT_EQ(reals(3), (std::vector<double>{untouched, untouched, 5}));
  EXPECT_EQ(reals(3), (std::vector<double>{1, 2, untouched}));
  // The comma after a value is its separator, also across a record end.
  EXPECT_EQ(reals(2), (std::vector<double>{1, untouched}));
  EXPECT_EQ(reals(1), (std::vector<double>{untouched}));
}

TEST_F(ReadTest, NumberSpellings) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"2.e-6", 2.0e-6},
      {"5e-9", 5e-9},
      {"2.5E+04", 2.5e4},
      {"-90", -90},
      {".5", 0.5},
      {"1d-3", 1e-3},
      {"1D3", 1e3},
      {"7", 7},
      {"1.5-3", 0.0015},
      {"1.5+3", 1500},
      {"+2", 2},
      {"-1q2", -100},
      {"1.5Q+3", 1500},
      {"1e-400", 0},
      {"00012.50", 12.5},
      {"1.234567890123457e-006", 1.234567890123457e-6},
      {"4.800012e+001", 48.00012},
  };
  std::string content;
  for (const Case& c : cases) content += std::string(c.text) + "\n";
  open(content);
  for (const Case& c : cases) EXPECT_EQ(reals(1)[0], c.value) << c.text;
}

TEST_F(ReadTest, InfinityNanAndUnderflowSigns) {
  open("inf -Infinity +INF nan NaN -1e-400\n");
  std::vector<double> v = reals(6);
  EXPECT_EQ(v[0], std::numeric_limits<double>::infinity());
  EXPECT_EQ(v[1], -std::numeric_limits<double>::infinity());
  EXPECT_EQ(v[2], std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(v[3]) && std::isnan(v[4]));
  EXPECT_EQ(v[5], 0.0);
  EXPECT_TRUE(std::signbit(v[5]));
}

TEST_F(ReadTest, HugeDigitCountsAndExponents) {
  std::string many_zeros(10000, '0');
  open("0." + many_zeros + "1\n1." + many_zeros + "1\n1e-100000\n" + "0.0e100000\n");
  EXPECT_EQ(reals(1)[0], 0.0);
  EXPECT_EQ(reals(1)[0], 1.0);
  EXPECT_EQ(reals(1)[0], 0.0);
  EXPECT_EQ(reals(1)[0], 0.0);
}

TEST_F(ReadTest, IntegersAreTruncatedRealsAndOutOfRangeIsMostNegative) {
  open("3 1.5 -0.5 2.9 -2.9 1e2 3e9 -2147483648.9 nan 2147483647.5\n");
  std::vector<std::int32_t> v(10, 99);
  std::vector<freefmt::ReadItem> items;
  items.reserve(v.size());
  for (auto& i : v) items.emplace_back(&i);
  freefmt::read_free(unit, items);
  const std::int32_t min = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(v, (std::vector<std::int32_t>{3, 1, 0, 2, -2, 100, min, min, min, 2147483647}));
}

TEST_F(ReadTest, EndOfFileBranchKeepsWhatWasRead) {
  open("1 2\n3\n");
  std::vector<double> v = reals(4, AtEnd::branch, ReadStatus::end_of_file);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3, untouched}));
  EXPECT_EQ(reals(1, AtEnd::branch, ReadStatus::end_of_file), std::vector<double>{untouched});
}

TEST_F(ReadTest, RecordsLongerThanTheReadBlockAreReadWhole) {
  std::string long_record(700000, ' ');
  open("1" + long_record + "2\n3\n");
  EXPECT_EQ(reals(2), (std::vector<double>{1, 2}));
  EXPECT_EQ(reals(1), std::vector<double>{3});
}

TEST_F(ReadTest, TextReadsPadCutAndKeepTabs) {
  std::string hundred(100, 'x');
  open("abc\n" + hundred + "\na\tb\r\n\nlast");
  EXPECT_EQ(text(68), "abc" + std::string(65, ' '));
  EXPECT_EQ(text(68), hundred.substr(0, 68));
  EXPECT_EQ(text(5), "a\tb  ");  // the CR before LF is not part of the record
  double raw = 0;
  EXPECT_EQ(freefmt::read_text_line(unit, raw), ReadStatus::ok);  // the empty record
  EXPECT_EQ(text(4), "last");
  EXPECT_EQ(freefmt::skip_line(unit, AtEnd::branch), ReadStatus::end_of_file);
}

TEST_F(ReadTest, ByteOrderMarkOnlyAtTheStart) {
  open(
      "\xEF\xBB\xBF"
      "1.5\n\xEF\xBB\xBF\n");
  EXPECT_EQ(reals(1), std::vector<double>{1.5});
  EXPECT_EQ(text(3), "\xEF\xBB\xBF");
}

TEST_F(ReadTest, ARowStopsAtAMarkerRecordAndTakesIt) {
  open("1 2\n  \tStep Information: R=1  (Run: 1/2)\n3 4 5\n-1.#IND00e+000 1.#INF00e+000 -nan(ind)\n");
  const freefmt::RowRules rules{"Step Information:", true};
  std::string marker;
  std::vector<double> v(3, untouched);
  EXPECT_EQ(freefmt::read_row(unit, v, rules, marker), ReadStatus::marker);
  EXPECT_EQ(marker, "  \tStep Information: R=1  (Run: 1/2)");
  EXPECT_EQ(freefmt::read_row(unit, v, rules, marker), ReadStatus::ok);
  EXPECT_EQ(v, (std::vector<double>{3, 4, 5}));
  EXPECT_EQ(freefmt::read_row(unit, v, rules, marker), ReadStatus::ok);
  EXPECT_TRUE(std::isnan(v[0]));
  EXPECT_EQ(v[1], std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(v[2]));
  EXPECT_EQ(freefmt::read_row(unit, v, rules, marker), ReadStatus::end_of_file);
}

TEST_F(ReadTest, AMarkedRecordIsReadAgainAfterTheBlockHasMovedOn) {
  // Records beyond the first read block, so that going back must read the
  // file again.
  std::string content = "\xEF\xBB\xBFheading\n";
  for (int k = 0; k < 40000; ++k) content += std::to_string(k) + " " + std::to_string(2 * k) + "\n";
  open(content);
  EXPECT_EQ(text(7), "heading");
  EXPECT_EQ(reals(2), (std::vector<double>{0, 0}));
  ASSERT_TRUE(freefmt::can_reread(unit));
  const freefmt::RecordMark mark = freefmt::mark_record(unit);
  EXPECT_EQ(mark.records_read, 2);
  for (int k = 1; k < 39999; ++k) reals(2);
  EXPECT_EQ(reals(2), (std::vector<double>{39999, 79998}));
  freefmt::return_to_mark(unit, mark);
  EXPECT_EQ(freefmt::mark_record(unit).records_read, 2);
  EXPECT_EQ(reals(2), (std::vector<double>{1, 2}));
  EXPECT_EQ(reals(2), (std::vector<double>{2, 4}));
}

}  // namespace
