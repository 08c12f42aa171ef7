/*
 * Checks that UTF-16 bytes in either order become the right UTF-8, how many input bytes the
 * conversion reports as used, that the UTF-16 size follows from the UTF-8 alone, and which
 * byte-order marks are recognised.
 */
#include "freefmt/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using freefmt::ByteOrder;
using namespace std::string_view_literals;

std::string converted(std::string_view bytes, ByteOrder order, bool last, std::size_t& used) {
  std::string out;
  used = freefmt::append_utf16_as_utf8(bytes, order, last, out);
  return out;
}

TEST(Utf16, BothByteOrdersBecomeUtf8) {
  std::size_t used = 0;
  // V(µ€😀)
  EXPECT_EQ(converted("V\0(\0\xB5\0\xAC\x20=\xD8\x00\xDE)\0"sv, ByteOrder::little, true, used),
            "V(\xC2\xB5\xE2\x82\xAC\xF0\x9F\x98\x80)");
  // Seven two-byte units: five single ones and the pair D83D DE00 for the emoji.
  EXPECT_EQ(used, 14u);
  EXPECT_EQ(converted("\0V\0(\0\xB5\x20\xAC\xD8=\xDE\x00\0)"sv, ByteOrder::big, true, used),
            "V(\xC2\xB5\xE2\x82\xAC\xF0\x9F\x98\x80)");
}

TEST(Utf16, WhatWaitsForMoreBytesIsKeptBack) {
  std::size_t used = 0;
  // A high surrogate at the end waits for its low one, an odd byte for its
  // partner, unless the bytes are the file's last.
  EXPECT_EQ(converted("1\0=\xD8"sv, ByteOrder::little, false, used), "1");
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(converted("1\0="sv, ByteOrder::little, false, used), "1");
  EXPECT_EQ(used, 2u);
  // With no more bytes to come, the lone high surrogate becomes U+FFFD (EF BF BD) and counts as
  // used.
  EXPECT_EQ(converted("1\0=\xD8"sv, ByteOrder::little, true, used), "1\xEF\xBF\xBD");
  EXPECT_EQ(used, 4u);
  EXPECT_EQ(converted("1\0="sv, ByteOrder::little, true, used), "1");
  // The odd byte yields no text but still counts.
  EXPECT_EQ(used, 3u);
  // A lone low surrogate, a high one before no low one.
  EXPECT_EQ(converted("\x00\xDCx\0\x00\xD8y\0"sv, ByteOrder::little, false, used), "\xEF\xBF\xBDx\xEF\xBF\xBDy");
}

TEST(Utf16, SizeOfTheUtf8FormGivesBackTheBytes) {
  for (std::string_view bytes : {"V\0(\0\xB5\0\xAC\x20=\xD8\x00\xDE)\0"sv, "\x00\xDCx\0\x00\xD8y\0"sv, ""sv}) {
    std::size_t used = 0;
    // U+FFFD takes three UTF-8 bytes but gives back one two-byte unit.
    EXPECT_EQ(freefmt::utf16_size_of(converted(bytes, ByteOrder::little, true, used)), bytes.size());
  }
}

TEST(Utf16, ByteOrderMarks) {
  // Starts as the opposite of the first mark's order, so a call that left it unchanged would fail.
  ByteOrder order = ByteOrder::big;
  EXPECT_TRUE(freefmt::utf16_byte_order_mark("\xFF\xFE\x31\0"sv, order));
  EXPECT_EQ(order, ByteOrder::little);
  EXPECT_TRUE(freefmt::utf16_byte_order_mark("\xFE\xFF\0\x31"sv, order));
  EXPECT_EQ(order, ByteOrder::big);
  EXPECT_FALSE(freefmt::utf16_byte_order_mark("\xEF\xBB\xBF"sv, order));
  EXPECT_FALSE(freefmt::utf16_byte_order_mark("\xFF"sv, order));
}

}  // namespace
