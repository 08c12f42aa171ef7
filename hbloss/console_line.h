// A console line of the calculator's own: one text in a free-format record.
#pragma once

#include <string_view>

namespace hbloss {

// Writes `text` as a free-format console line (one leading blank), in one
// record however long it is, its control bytes spelled out as failure
// reports spell paths (\t, \x1b, ...).
void console_line(std::string_view text);

}  // namespace hbloss
