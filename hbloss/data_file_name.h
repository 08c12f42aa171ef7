// The name of the data file on line 1 of input.txt, taken as the user means
// it: a whole path as Explorer copies it, or a name padded to column 68 with
// a remark after it, as old control files hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hbloss {

// The longest name line 1 gives; the rest of a longer line is not part of it.
inline constexpr std::size_t data_file_name_limit = 4096;
// The width of the name in control files written for the first versions.
inline constexpr std::size_t old_name_width = 68;

// The name on line 1: its first data_file_name_limit bytes without blanks
// before it, without the blanks, TABs and CRs after it, and without one
// pair of double quotes around it. A remark after the name is part of it
// (names may hold blanks).
std::string_view name_on_line(std::string_view line);

// The data file to open: the name on line 1, except where no file of that
// name exists but the first old_name_width characters of the line (without
// the blanks around them) name one that does.
std::string data_file_name(std::string_view line);

}  // namespace hbloss
