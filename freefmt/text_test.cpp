/*
 * Checks that case folding stops at ASCII letters and that only control bytes are spelled out.
 */
#include "freefmt/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, CaseIgnoredForAsciiLettersOnly) {
  EXPECT_TRUE(freefmt::equals_ignoring_case("V(Out)", "v(OUT)"));
  EXPECT_FALSE(freefmt::equals_ignoring_case("\xC3\xA9", "\xC3\x89"));  // ASCII letters only
}

TEST(Text, ControlBytesSpelledOutAndAllElseKept) {
  using namespace std::string_literals;
  // The s suffix keeps the text whole: passed as a plain literal, it would end at the \0.
  EXPECT_EQ(freefmt::spelled_out("a\0b\tc\rd\ne"s), "a\\0b\\tc\\rd\\ne");
  EXPECT_EQ(freefmt::spelled_out("\x1b[2J\x7f\x01\x1f"), "\\x1b[2J\\x7f\\x01\\x1f");
  EXPECT_EQ(freefmt::spelled_out("50\xc2\xb5 \x80\xff ~"), "50\xc2\xb5 \x80\xff ~");  // bytes above 0x7f kept
}

}  // namespace
