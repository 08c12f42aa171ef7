#include "freefmt/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, CaseIgnoredForAsciiLettersOnly) {
  EXPECT_TRUE(freefmt::equals_ignoring_case("V(Out)", "v(OUT)"));
  EXPECT_FALSE(freefmt::equals_ignoring_case("\xC3\xA9", "\xC3\x89"));  // ASCII letters only
}

}  // namespace
