#include "freefmt/read.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "freefmt/exit_hook.h"
#include "freefmt/files.h"
#include "freefmt/test_files.h"
#include "freefmt/utf16.h"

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
  freefmt::close_file(unit);
  // A UTF-16 mark counts only as the file's first bytes.
  open(
      "\xEF\xBB\xBF\xFF\xFE"
      "1\n");
  EXPECT_EQ(text(3),
            "\xFF\xFE"
            "1");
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

TEST_F(ReadTest, ADecimalCommaAfterTheLastValueOfAReadIsKept) {
  struct Case {
    std::string record;
    std::size_t count;
    std::optional<freefmt::DecimalComma> comma;
  } cases[] = {
      {"0,15e-3    $t1 start  \r\n", 1, freefmt::DecimalComma{"0", "0,15e-3    $t1 start"}},
      {"6,5\r\r\n", 1, freefmt::DecimalComma{"6", "6,5"}},
      {"1.5d0,5\n", 1, freefmt::DecimalComma{"1.5d0", "1.5d0,5"}},
      {"1,2\n", 2, std::nullopt},  // a separator between two values
      {"1, 2\n", 1, std::nullopt},
      {"1,\n", 1, std::nullopt},
      {",5\n", 1, std::nullopt},  // a null value, then the value
      {"1,x\n", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    open(c.record);
    reals(static_cast<int>(c.count));
    const std::optional<freefmt::DecimalComma> comma = freefmt::decimal_comma(unit);
    ASSERT_EQ(comma.has_value(), c.comma.has_value()) << c.record;
    if (comma) {
      EXPECT_EQ(comma->value, c.comma->value) << c.record;
      EXPECT_EQ(comma->record, c.comma->record) << c.record;
    }
    freefmt::close_file(unit);
  }
}

// `text` in UTF-16 with its byte-order mark (ASCII and two-byte letters only).
std::string utf16(std::string_view text, freefmt::ByteOrder order) {
  std::string bytes = order == freefmt::ByteOrder::little ? "\xFF\xFE" : "\xFE\xFF";
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    unsigned code = c;
    if (c >= 0xC0) code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
    const char low = static_cast<char>(code & 0xFF);
    const char high = static_cast<char>(code >> 8);
    bytes += order == freefmt::ByteOrder::little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

TEST_F(ReadTest, Utf16FilesReadAsTheirUtf8Form) {
  for (freefmt::ByteOrder order : {freefmt::ByteOrder::little, freefmt::ByteOrder::big}) {
    open(utf16("table 50\xC2\xB5.txt\r\n1.5e-4  remark\n\n, 2*3 /\r\nlast", order));
    EXPECT_EQ(text(16), "table 50\xC2\xB5.txt  ");
    EXPECT_EQ(reals(1), std::vector<double>{1.5e-4});
    EXPECT_EQ(reals(4), (std::vector<double>{untouched, 3, 3, untouched}));
    EXPECT_EQ(text(4), "last");
    EXPECT_EQ(freefmt::skip_line(unit, AtEnd::branch), ReadStatus::end_of_file);
  }
}

TEST_F(ReadTest, AMarkedRecordOfAUtf16FileIsReadAgain) {
  // Far beyond the first block, with letters of two and four UTF-8 bytes
  // before the mark and after it.
  std::string text8 = "V(\xC2\xB5)\n";
  std::string content = utf16(text8, freefmt::ByteOrder::little);
  content += std::string("=\xD8\x00\xDE\n\0", 6);  // a surrogate pair, then LF
  std::string rows;
  for (int k = 0; k < 60000; ++k) rows += std::to_string(k) + " \xC2\xB5\n";
  content += utf16(rows, freefmt::ByteOrder::little).substr(2);
  open(content);
  EXPECT_EQ(text(6), "V(\xC2\xB5) ");
  EXPECT_EQ(text(4), "\xF0\x9F\x98\x80");
  EXPECT_EQ(reals(1), std::vector<double>{0});
  const freefmt::RecordMark mark = freefmt::mark_record(unit);
  for (int k = 1; k < 59999; ++k) reals(1);
  EXPECT_EQ(reals(1), std::vector<double>{59999});
  freefmt::return_to_mark(unit, mark);
  EXPECT_EQ(reals(1), std::vector<double>{1});
  EXPECT_EQ(text(7), "2 \xC2\xB5   ");
}

// A run ended by a failure report, caught by the exit hook.
struct RunEnded {
  int status;
};

bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Rows read with one column held, against the same rows read plainly.
class HeldRowTest : public ReadTest {
 protected:
  void SetUp() override {
    freefmt::detail::set_exit_hook([](int status) { throw RunEnded{status}; });
  }
  void TearDown() override {
    freefmt::detail::set_exit_hook(nullptr);
    ReadTest::TearDown();
  }

  static constexpr std::string_view heading = "time V(a) V(b)\n";

  struct Row {
    ReadStatus status = ReadStatus::ok;
    std::vector<double> values;
    bool held = false;  // whether the held column's value was held as text
    freefmt::RecordMark mark;
    std::string marker;
  };
  struct Pass {
    std::vector<Row> rows;
    int run_end = -1;    // the status of a failure report that ended the run
    std::string report;  // its text
  };

  // The rows of `content` after a heading record, up to the end of the file
  // or of the run; with `held_column`, read holding it, whose value then
  // goes into `values`. (The heading fills the read block: the first record
  // of a file is read before there is one, and so never held.)
  Pass read_rows(const std::string& content, std::size_t width, std::optional<std::size_t> held_column) {
    const freefmt::RowRules rules{"Step Information:", true};
    std::vector<double> values(width, untouched);
    std::string marker;
    freefmt::HeldValue held;
    Pass pass;
    ::testing::internal::CaptureStderr();
    try {
      open(std::string(heading) + content);
      freefmt::skip_line(unit);
      while (pass.rows.size() < 100'000) {
        Row row;
        if (held_column) {
          row.status = freefmt::read_row(unit, values, rules, marker, *held_column, held);
          row.held = held.length > 0;
          row.values = values;
          row.values[*held_column] = held.value();
        } else {
          row.status = freefmt::read_row(unit, values, rules, marker);
          row.values = values;
        }
        row.mark = freefmt::mark_record(unit);
        row.marker = marker;
        pass.rows.push_back(row);
        if (row.status == ReadStatus::end_of_file) break;
      }
    } catch (const RunEnded& e) {
      pass.run_end = e.status;
    }
    pass.report = ::testing::internal::GetCapturedStderr();
    return pass;
  }

  // Both reads agree; gives how many rows had their value held.
  std::size_t compare(const std::string& content, std::size_t width, std::size_t held_column) {
    SCOPED_TRACE("held column " + std::to_string(held_column));
    const Pass plain = read_rows(content, width, std::nullopt);
    const Pass held = read_rows(content, width, held_column);
    EXPECT_EQ(held.rows.size(), plain.rows.size());
    EXPECT_EQ(held.run_end, plain.run_end);
    EXPECT_EQ(held.report, plain.report);
    std::size_t held_rows = 0;
    for (std::size_t r = 0; r < std::min(plain.rows.size(), held.rows.size()); ++r) {
      SCOPED_TRACE("row " + std::to_string(r + 1));
      const Row& p = plain.rows[r];
      const Row& h = held.rows[r];
      EXPECT_EQ(h.status, p.status);
      for (std::size_t k = 0; k < width; ++k) {
        EXPECT_TRUE(same(h.values[k], p.values[k]))
            << "column " << k << ": " << h.values[k] << ", plainly " << p.values[k];
      }
      EXPECT_EQ(h.mark.offset, p.mark.offset);
      EXPECT_EQ(h.mark.records_read, p.mark.records_read);
      EXPECT_EQ(h.marker, p.marker);
      if (h.held) ++held_rows;
    }
    return held_rows;
  }
};

TEST_F(HeldRowTest, RowsReadWithAHeldColumnAreTheRowsReadPlainly) {
  struct Case {
    const char* what;
    std::string content;
    std::size_t width;
    std::size_t held_column;
    std::size_t held_rows;  // rows whose value in that column is held
  };
  const Case cases[] = {
      {"held first", "1 2 3\n4 5 6\n", 3, 0, 2},
      {"held in the middle", "1 2 3\n4 5 6\n", 3, 1, 2},
      {"held last", "1 2 3\n4 5 6\n", 3, 2, 2},
      {"slashes before, at and after the held column, each after a held row", "1 2 3\n/\n4 5 6\n7 /\n8 9 10\n11 12 /\n",
       3, 1, 3},
      {"null values, the last row ending with the file", "1,,3\n4 5 6\n1,,3\n,,\n", 3, 1, 1},
      {"repeat counts", "1 2 3 4 5\n5*\n2*7 8 9 1\n5*1\n", 5, 2, 1},
      {"a row over two records", "1 2\n3\n4 5 6\n", 3, 2, 1},
      {"text after the last value", "1 2 3 volts\n4 5 6\t$ remark\n7 8 9x\n", 3, 2, 2},
      {"a lone CR after the last value, then inside one", "1 2 \r3\n1 2\r3\n", 2, 1, 1},
      {"CR LF and a blank CR LF record", "1 2 3\r\n\r\n4 5 6\r\n", 3, 2, 1},
      {"blank records", "1 2 3\n\n  \t\n4 5 6\n", 3, 0, 1},
      {"more than 32 characters, then 32",
       "1 1.00000000000000000000000000000001 2\n1 -1234567890123456789012345678.90 2\n", 3, 1, 1},
      {"exponents", "1e+099\n1e-100\n1e+0001\n1e99\n-1E-99\n1e100\n", 1, 0, 3},
      {"spellings", "1.e5\n-.5\n.5\n-0\n+1\n1.5D+01\ninf\nnan\n-1.#IND00e+000\n5.\n", 1, 0, 5},
      {"1e ends the run", "1 2\n3 1e\n", 2, 1, 1},
      {"1e+ ends the run", "1 2\n1e+ 3\n", 2, 0, 1},
      {"marker records, one ending a row",
       "1 2 3\nStep Information: R=1  (Run: 1/2)\n4 5 6\n  Step Information: R=2\n7 8\nStep Information: R=3\n9 1 2\n",
       3, 1, 3},
      {"end of the file in a row", "1 2 3\n4 5", 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(compare(c.content, c.width, c.held_column), c.held_rows);
    // Every other column held gives the same rows too.
    for (std::size_t k = 0; k < c.width; ++k) {
      if (k != c.held_column) compare(c.content, c.width, k);
    }
  }
}

TEST_F(HeldRowTest, RowsOverTheEndsOfReadBlocks) {
  // Three read blocks of rows (256 KiB each): the first ends right after a
  // row whose held value is its last characters, the second inside a row.
  constexpr std::size_t block = std::size_t{1} << 18;
  std::string content;
  std::size_t rows = 0;
  auto add = [&](const std::string& row) {
    content += row;
    ++rows;
  };
  auto next_row = [&] {
    return std::to_string(rows) + " -" + std::to_string(rows % 977) + ".5 " + std::to_string(rows % 13) + "e-3\n";
  };
  while (heading.size() + content.size() + 40 < block) add(next_row());
  const std::string last_of_block = "1 2 3.25\n";
  add(std::string(block - heading.size() - content.size() - last_of_block.size(), ' ') + last_of_block);
  ASSERT_EQ(heading.size() + content.size(), block);
  while (content.size() < 3 * block - block / 3) add(next_row());
  // All rows are held but those that begin a new block.
  EXPECT_GE(compare(content, 3, 2), rows - 2);
  compare(content, 3, 0);
}

TEST(HeldValue, ValueIsTheHeldTextConvertedOrElseTheConvertedValue) {
  freefmt::HeldValue held;
  held.converted = -0.0;
  EXPECT_TRUE(same(held.value(), -0.0));

  const std::string_view text = "-1.234567890123456789e-99";
  std::copy(text.begin(), text.end(), held.text.begin());
  held.text[text.size()] = '7';  // beyond the held text: not part of it
  held.length = text.size();
  double expected = 0;
  std::from_chars(text.data(), text.data() + text.size(), expected);
  EXPECT_EQ(held.value(), expected);

  held.length = 0;
  EXPECT_TRUE(same(held.value(), -0.0));
}

struct ConversionCase {
  std::string_view token;
  freefmt::Conversion outcome;
  double value;
};

// Each token converts to its outcome and, when it converts, to its value with its sign.
void expect_conversions(std::span<const ConversionCase> cases, bool simulator_spellings) {
  for (const ConversionCase& c : cases) {
    double x = -7;
    EXPECT_EQ(freefmt::convert_value(c.token, x, simulator_spellings), c.outcome) << c.token;
    if (c.outcome == freefmt::Conversion::ok) {
      EXPECT_EQ(x, c.value) << c.token;
      EXPECT_EQ(std::signbit(x), std::signbit(c.value)) << c.token;
    }
  }
}

TEST(ConvertValue, ValuesAsTheSimulatorsPrintThem) {
  using freefmt::Conversion;
  const ConversionCase cases[] = {
      {"7.521988206167837e+000", Conversion::ok, 7.521988206167837},
      {"-4.327e-05", Conversion::ok, -4.327e-05},
      {"+1.5e+00", Conversion::ok, 1.5},
      {"1e-400", Conversion::ok, 0.0},
      {"1e400", Conversion::overflow, 0},
      {"1.#INF00e+000", Conversion::ok, std::numeric_limits<double>::infinity()},
      {"-1.#INF00e+000", Conversion::ok, -std::numeric_limits<double>::infinity()},
      {"inf", Conversion::ok, std::numeric_limits<double>::infinity()},
      {"1.0,0.0", Conversion::syntax, 0},  // a complex value
      {"1.0.0", Conversion::syntax, 0},
      {"+-1", Conversion::syntax, 0},
      {"", Conversion::syntax, 0},
  };
  expect_conversions(cases, true);
  for (std::string_view nan : {"-1.#IND00e+000", "1.#QNAN0e+000", "-1.#QNAN0e+000", "nan", "-nan(ind)"}) {
    double x = 0;
    EXPECT_EQ(freefmt::convert_value(nan, x, true), Conversion::ok) << nan;
    EXPECT_TRUE(std::isnan(x)) << nan;
  }
}

// Plain decimals take a quicker way than the other spellings: the edges
// between them read as the free-format read has always read them.
TEST(ConvertValue, PlainDecimalsAndTheSpellingsBesideThem) {
  using freefmt::Conversion;
  const ConversionCase cases[] = {
      {".5", Conversion::ok, 0.5},
      {"5.", Conversion::ok, 5.0},
      {"-.5e1", Conversion::ok, -5.0},
      {"4.800012e+001", Conversion::ok, 48.00012},
      {"4.800012E+01", Conversion::ok, 48.00012},
      {"1.5-3", Conversion::ok, 1.5e-3},
      {"1.5d3", Conversion::ok, 1.5e3},
      {"-1.5Q-3", Conversion::ok, -1.5e-3},
      {"1.5e", Conversion::syntax, 0},
      {"1e5x", Conversion::syntax, 0},
      {"0x10", Conversion::syntax, 0},
      {"-inf", Conversion::ok, -std::numeric_limits<double>::infinity()},
      {"-1e400", Conversion::overflow, 0},
      {"-1e-400", Conversion::ok, -0.0},
  };
  expect_conversions(cases, false);
  // from_chars takes these words whole; the free-format read does not.
  for (std::string_view word : {"nan(1)", "-nan(ind)", "infin"}) {
    double x = 0;
    EXPECT_EQ(freefmt::convert_value(word, x, false), Conversion::syntax) << word;
  }
}

}  // namespace
