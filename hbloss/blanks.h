// Blanks as the simulator's text lines use them: a blank or a TAB separates
// words, names and values.
#pragma once

#include <algorithm>
#include <string_view>

namespace hbloss {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Whether the line holds nothing but blanks and TABs (or nothing at all).
inline bool blank_line(std::string_view line) { return std::all_of(line.begin(), line.end(), is_blank); }

}  // namespace hbloss
