// The simulator's step lines, which stand before the rows of each run of a
// stepped table: "Step Information: Rload=5  (Run: 1/3)" (newer versions
// write "(Step: 1/3)").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hbloss {

// A record whose first characters other than blanks and TABs are these is a
// step line.
inline constexpr std::string_view step_marker = "Step Information:";

struct StepParameter {
  std::string name;
  std::string value;  // as the step line writes it, e.g. 400m, 20K, 50µ
};

struct StepLine {
  // From its first to its last character that is not a blank or TAB, in
  // UTF-8 (a record that is not UTF-8 is read as Windows-1252).
  std::string text;
  std::vector<StepParameter> parameters;
};

// The parameters are the name=value words (separated by blanks or TABs)
// between the marker and the first '('; other words are passed over, and of
// a name given twice the first value counts.
StepLine parse_step_line(std::string_view record);

}  // namespace hbloss
