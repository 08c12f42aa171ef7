/*
 * Checks that block reads by byte offset leave the record reader's place alone, and that
 * open_existing opens only what is already there. Both tests use the same unit number, so each
 * closes it before it ends.
 */
#include "freefmt/blocks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "freefmt/files.h"
#include "freefmt/read.h"
#include "freefmt/test_files.h"

namespace {

constexpr int unit = 41;

TEST(Blocks, ReadsAtAnyOffsetAndLeavesTheRecordsWhereTheyWere) {
  freefmt::testing::TempFolder folder;
  // The length is given because the text holds a NUL: 6 + 7 + 2 + 5 = 20 bytes, with "third" at
  // byte 15.
  freefmt::open_file(unit, folder.write("in.bin", std::string("first\nsecond\n\0\x01third", 20)));
  EXPECT_EQ(freefmt::file_size(unit), 20u);

  char bytes[8];
  EXPECT_EQ(freefmt::read_block(unit, 6, bytes), 8u);
  EXPECT_EQ(std::string(bytes, 8), std::string("second\n\0", 8));
  std::string field(6, '?');
  ASSERT_EQ(freefmt::read_text_line(unit, field), freefmt::ReadStatus::ok);
  EXPECT_EQ(field, "first ");
  EXPECT_EQ(freefmt::read_block(unit, 15, bytes), 5u);  // short only at the end of the file
  EXPECT_EQ(std::string(bytes, 5), "third");
  EXPECT_EQ(freefmt::read_block(unit, 1000, bytes), 0u);
  // The block reads at 15 and 1000 met the end of the file, yet the next record must still be
  // found.
  ASSERT_EQ(freefmt::read_text_line(unit, field), freefmt::ReadStatus::ok);
  EXPECT_EQ(field, "second");
  freefmt::close_file(unit);
}

TEST(Blocks, AnExistingFileOnlyIsOpened) {
  freefmt::testing::TempFolder folder;
  EXPECT_FALSE(freefmt::open_existing(unit, folder.path("missing.log")));
  EXPECT_FALSE(std::filesystem::exists(folder.path("missing.log")));
  EXPECT_FALSE(freefmt::open_existing(unit, folder.path("no folder/x.log")));
  ASSERT_TRUE(freefmt::open_existing(unit, "  " + folder.write("run.log", "abc") + " "));
  char bytes[3];
  EXPECT_EQ(freefmt::read_block(unit, 0, bytes), 3u);
  freefmt::close_file(unit);
}

}  // namespace
