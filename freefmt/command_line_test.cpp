// The options of a program's command line as the table declares them: each
// kind's values, both spellings, and the faults that are the parser's own
// (the programs' range checks come after it).
#include "freefmt/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace freefmt {
namespace {

constexpr ProgramText program{"prog", "1.0", "Usage: prog\n"};
// The order matters: read_options returns one value per rule in table order, so the tests find
// --ratio at 0, --count at 1, --name at 2 and --quiet at 3.
constexpr std::array<OptionRule, 4> options{{{"--ratio", OptionKind::real},
                                             {"--count", OptionKind::integer},
                                             {"--name", OptionKind::word},
                                             {"--quiet", OptionKind::flag}}};

// Puts a program name first, since read_options starts at argv[1]. The returned text views point
// into the argument strings, not into this vector, so they stay valid after the call.
std::vector<OptionValue> parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "prog");
  return read_options(static_cast<int>(arguments.size()), arguments.data(), program, options);
}

TEST(ReadOptions, WithoutArgumentsNothingIsGiven) {
  for (const OptionValue& value : parse({})) EXPECT_FALSE(value.given);
}

TEST(ReadOptions, TakesEachKindInBothSpellingsAndAnyOrder) {
  const auto values = parse({"--quiet", "--name=x y", "--count", "2147483647", "--ratio", "8d-1"});
  EXPECT_EQ(values[0].real, 0.8);
  EXPECT_EQ(values[0].typed, "--ratio 8d-1");
  EXPECT_EQ(values[1].integer, 2147483647);
  // A single 0 is no leading zero: that rule applies from two characters on.
  EXPECT_EQ(parse({"--count=0"})[1].integer, 0);
  EXPECT_EQ(values[2].text, "x y");
  EXPECT_EQ(values[2].typed, "--name=x y");
  EXPECT_TRUE(values[3].given);
  EXPECT_EQ(values[3].typed, "--quiet");
}

TEST(ReadOptions, TheArgumentAfterAnOptionIsItsValueWhateverItBeginsWith) {
  EXPECT_EQ(parse({"--ratio", "-5"})[0].real, -5.0);
  EXPECT_EQ(parse({"--name", "--quiet"})[2].text, "--quiet");
  EXPECT_FALSE(parse({"--name", "--quiet"})[3].given);
  // Nothing after the equals sign is an empty value, not a missing one.
  EXPECT_EQ(parse({"--name="})[2].text, "");
}

TEST(ReadOptions, RealsAsTheInputFilesSpellThem) {
  for (const char* text : {"0.8", "8e-1", "8d-1", "8D-1", "8q-1", ".8", "+0.8", "8-1"}) {
    EXPECT_EQ(parse({"--ratio", text})[0].real, 0.8) << text;
  }
  // Too small for a double: taken as zero, not refused.
  EXPECT_EQ(parse({"--ratio", "1e-400"})[0].real, 0.0);
}

TEST(ReadOptionsDeathTest, RefusesWithStatus2NamingTheOption) {
  // The parse runs in a child process, and the fault is a regular expression matched against its
  // stderr, hence the escaped star below.
  const auto refused = [](const std::vector<const char*>& arguments, const char* fault) {
    EXPECT_EXIT(parse(arguments), testing::ExitedWithCode(2), std::string("^prog: ") + fault);
  };
  refused({"--ratio", "inf"}, "--ratio inf is not a finite number");
  refused({"--ratio=0.8,"}, "--ratio=0.8, is not a number");
  refused({"--ratio", "3*1"}, "--ratio 3\\*1 is not a number");
  refused({"--count", "007"}, "--count 007 is not an integer");
  refused({"--count", "-1"}, "--count -1 is not an integer");
  // Ten digits pass the length check and fail at the limit of 2147483647; the eleven of the next
  // case are refused by length, before any arithmetic.
  refused({"--count", "2147483648"}, "--count 2147483648 is not an integer");
  refused({"--count", "99999999999"}, "--count 99999999999 is not an integer");
  refused({"--count", "1e3"}, "--count 1e3 is not an integer");
  refused({"--count"}, "--count needs a value");
  refused({"--quiet=yes"}, "--quiet takes no value");
  refused({"--quiet", "--quiet"}, "--quiet is given more than once");
  refused({"--qui"}, "unknown argument \"--qui\"");
  refused({"-q"}, "unknown argument \"-q\"");
  refused({"--"}, "unknown argument \"--\"");
  refused({"--quiet", "--version"}, "--version stands alone, with no other argument");
  // The name is cut at the equals sign before it is compared, so this still counts as --help.
  refused({"--help=1"}, "--help takes no value");
}

}  // namespace
}  // namespace freefmt
