/*
 * Compares the conversions with exact UTF-8 bytes, and tries the UTF-8 check on characters of one
 * to four bytes and on malformed ones.
 */
#include "hbloss/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace hbloss {
namespace {

using namespace std::string_view_literals;

TEST(TextEncoding, Utf16AndWindows1252BecomeUtf8) {
  std::string out;
  // The sv suffix keeps the zero bytes; as a plain C string the literal would end at the first.
  // The pair D83D DE00 must join into one four-byte character.
  append_utf16le_as_utf8("V\0(\0\xB5\0\xAC\x20=\xD8\x00\xDE)\0"sv, out);  // V(µ€😀)
  EXPECT_EQ(out, "V(\xC2\xB5\xE2\x82\xAC\xF0\x9F\x98\x80)");
  out.clear();
  append_utf16le_as_utf8("\x00\xD8x\0\x00\xDC!"sv, out);  // lone surrogates, an odd last byte
  EXPECT_EQ(out, "\xEF\xBF\xBDx\xEF\xBF\xBD");
  out.clear();
  // 0x81 is undefined in the code page and comes out as U+0081.
  append_cp1252_as_utf8("50\xB5 \x80 \x81 \x9F", out);
  EXPECT_EQ(out, "50\xC2\xB5 \xE2\x82\xAC \xC2\x81 \xC5\xB8");
}

TEST(TextEncoding, WellFormedUtf8) {
  EXPECT_TRUE(is_utf8(""));
  EXPECT_TRUE(is_utf8("c=47\xC2\xB5 \xE2\x82\xAC \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_utf8("c=47\xB5"));          // Windows-1252
  EXPECT_FALSE(is_utf8("\xC0\xAF"));          // over-long
  EXPECT_FALSE(is_utf8("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(is_utf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
  EXPECT_FALSE(is_utf8("\xE2\x82"));          // cut
}

}  // namespace
}  // namespace hbloss
