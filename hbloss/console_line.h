// A console line of the calculator's own: one text in a free-format record.
#pragma once

#include <string>
#include <string_view>

namespace hbloss {

// Writes `text` as a free-format console line (one leading blank), in one
// record however long it is, its control bytes spelled out as failure
// reports spell paths (\t, \x1b, ...).
void console_line(std::string_view text);

// x in the 24-character field of the report's numbers, for a console line.
std::string report_field(const double& x);

}  // namespace hbloss
