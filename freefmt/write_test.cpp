/*
 * Runs writes on one unit against a file in a temporary folder and compares the file's exact bytes
 * with the expected records, covering layout, splitting, fixed fields, replacement of old content
 * and large output.
 */
#include "freefmt/write.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "freefmt/files.h"
#include "freefmt/test_files.h"

namespace {

constexpr int unit = 41;

class WriteTest : public ::testing::Test {
 protected:
  // The unit is closed before the file is read, since records may wait in the output buffer until
  // then.
  std::string written(const std::function<void()>& writes, const std::string& before = "") {
    freefmt::open_file(unit, folder_.write("out.txt", before));
    writes();
    freefmt::close_file(unit);
    return folder_.read("out.txt");
  }
  freefmt::testing::TempFolder folder_;
};

TEST_F(WriteTest, FreeFormatLayout) {
  struct Case {
    std::vector<freefmt::WriteItem> items;
    const char* record;
  };
  // The items hold views of these strings, which must outlive the cases. One blank and 60 letters
  // leave 19 columns, too few for 30 more.
  const std::string sixty(60, 'a'), thirty(30, 'b');
  // Three 24-character reals fill 72 columns; a fourth would need 96, over the limit of 80.
  const Case cases[] = {
      {{" "}, "  \r\n"},
      {{"Welcome to Quorvane Half Bridge"}, " Welcome to Quorvane Half Bridge\r\n"},
      {{"  Power Loss Calculator "}, "   Power Loss Calculator \r\n"},
      {{"Power loss for low side (W)=", 1.23456789}, " Power loss for low side (W)=   1.23456789000000     \r\n"},
      {{"call src=", 991}, " call src=         991\r\n"},
      {{"ab", "cd"}, " abcd\r\n"},
      {{1.0, "x"}, "   1.00000000000000      x\r\n"},
      {{1.0, 2.0, 3.0, 4.0},
       "   1.00000000000000        2.00000000000000        3.00000000000000     \r\n"
       "   4.00000000000000     \r\n"},
      {{sixty, thirty},
       " aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written([&] { freefmt::write_free(unit, c.items); }), c.record);
  }
}

TEST_F(WriteTest, TextLongerThanARecordIsSplit) {
  std::string text(100, 'z');
  // The leading blank takes one of the 80 columns, so 79 letters fit and 21 go on.
  EXPECT_EQ(written([&] { freefmt::write_free(unit, {text}); }),
            " " + std::string(79, 'z') + "\r\n " + std::string(21, 'z') + "\r\n");
}

TEST_F(WriteTest, FixedTextAndExponentRecords) {
  EXPECT_EQ(written([] {
              freefmt::write_text_line(unit, "#time\tV(nmid)");
              freefmt::write_fixed_e(unit, 1.02e-6, 0.0);
              freefmt::write_fixed_e(unit, 4.0e-6, 6.0);
            }),
            "#time\tV(nmid)\r\n"
            "  0.102000000000E-005  0.000000000000E+000\r\n"
            "  0.400000000000E-005  0.600000000000E+001\r\n");
}

TEST_F(WriteTest, OldContentGoesOnlyWhenARecordIsWritten) {
  std::string old = "old content that is longer than the new one\r\n";
  // Opening alone cuts nothing; the first record does.
  EXPECT_EQ(written([] {}, old), old);
  EXPECT_EQ(written([] { freefmt::write_text_line(unit, "new"); }, old), "new\r\n");
}

TEST_F(WriteTest, ManyRecordsGoOutWhole) {
  std::string out = written([] {
    for (int i = 0; i < 20000; ++i) freefmt::write_fixed_e(unit, i, -i);
  });
  // Two 21-character fields and CR LF make 44 bytes. A wrong size stops the test here, before
  // substr could throw on a short file.
  ASSERT_EQ(out.size(), 20000u * 44u);
  EXPECT_EQ(out.substr(out.size() - 44), "  0.199990000000E+005 -0.199990000000E+005\r\n");
}

}  // namespace
