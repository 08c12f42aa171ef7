// The points of a raw file's text data ("Values:"): per point a line with
// its index and its time, then one line per further variable with its value,
// as LTspice and both ngspice writers lay them out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hbloss/byte_lines.h"
#include "hbloss/raw_header.h"

namespace hbloss {

// The next line of text data, in UTF-8 when the header is UTF-16LE (then
// decoded into `decoded`, which `line` views). False at the end of the file.
bool next_text_line(ByteLines& lines, const RawPlot& plot, std::string& decoded, std::string_view& line);

// Reads point `point` (from 0) of `plot` from `lines` into values[0] to
// values[n-1] (`record` counts the file's lines read; blank lines are passed
// over). Without `parse` the point's lines are only counted. The first fault
// is returned: a bad value leaves the lines in step and the point is still
// read to its end (`whole` stays true, the value reads as NaN); any other
// fault stops the reading at once (`whole` false).
std::optional<RawFault> read_text_point(ByteLines& lines, std::int64_t& record, int unit, const RawPlot& plot,
                                        std::int64_t point, std::vector<double>& values, bool parse, bool& whole);

}  // namespace hbloss
