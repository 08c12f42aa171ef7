/*
 * Turns the lines of a raw file's text data into the values of one point per call. Each line comes
 * through next_text_line, is split at blanks, checked for its number of tokens and converted.
 * Faults are handed back as a RawFault with status and message, so the caller decides when to
 * report them. The caller keeps the record counter across calls and asks for the points in file
 * order, since nothing here goes back in the lines.
 */
#include "hbloss/raw_text.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "freefmt/read.h"
#include "freefmt/text.h"
#include "hbloss/text_encoding.h"

namespace hbloss {
namespace {

// The line split at blanks and TABs into at most `room` tokens; the count of
// all tokens it holds.
std::size_t split_tokens(std::string_view line, std::string_view* tokens, std::size_t room) {
  // Tokens past `room` are counted but not stored, so with room for two, "7 1e-6 3" gives 3 and
  // the caller can refuse the line.
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && freefmt::is_blank(line[i])) ++i;
    // Blanks at the end of the line stop here; otherwise an empty token would be counted.
    if (i == line.size()) break;
    std::size_t end = i;
    while (end < line.size() && !freefmt::is_blank(line[end])) ++end;
    if (count < room) tokens[count] = line.substr(i, end - i);
    ++count;
    i = end;
  }
  return count;
}

std::string unit_text(int unit) { return "unit " + std::to_string(unit); }

}  // namespace

bool next_text_line(ByteLines& lines, const RawPlot& plot, std::string& decoded, std::string_view& line) {
  if (!lines.next(line)) return false;
  if (plot.utf16) {
    // The decoder appends, so the line before must be cleared first. This also ends the life of
    // any view into `decoded` from an earlier call.
    decoded.clear();
    append_utf16le_as_utf8(line, decoded);
    line = decoded;
  }
  return true;
}

std::optional<RawFault> read_text_point(ByteLines& lines, std::int64_t& record, int unit, const RawPlot& plot,
                                        std::int64_t point, std::vector<double>& values, bool parse, bool& whole) {
  const std::size_t n = plot.names.size();
  auto where = [&] { return "record " + std::to_string(record) + " of " + unit_text(unit); };
  auto at_end = [&]() -> RawFault {
    // A failed read means either an overlong line or the end of the file. The overlong line was
    // not counted yet, hence record + 1.
    if (lines.too_long()) {
      return {freefmt::syntax_error, "record " + std::to_string(record + 1) + " of " + unit_text(unit) +
                                         ": longer than " + std::to_string(ByteLines::longest_line) + " bytes"};
    }
    return {freefmt::end_of_file_during_read,
            "end of file after record " + std::to_string(record) + " of " + unit_text(unit) + ", in point " +
                std::to_string(point + 1) + " of the " + std::to_string(plot.points) + " that \"No. Points:\" gives"};
  };
  auto value = [&](std::string_view token, double& x) -> std::optional<RawFault> {
    switch (freefmt::convert_value(token, x, true)) {
      case freefmt::Conversion::ok:
        return std::nullopt;
      case freefmt::Conversion::overflow:
        return RawFault{freefmt::input_conversion_error, where() + ": value \"" + freefmt::shown_excerpt(token) + "\""};
      case freefmt::Conversion::syntax:
        break;
    }
    return RawFault{freefmt::syntax_error, where() + ": value \"" + freefmt::shown_excerpt(token) + "\""};
  };

  // A bad value leaves the point's lines in step: it is the fault to report,
  // but the lines after it are still read (`whole`). Any other fault ends
  // the reading at once; a bad value before it is still the first fault.
  std::optional<RawFault> first;
  auto stop = [&](RawFault fault) {
    whole = false;
    return first ? first : std::optional<RawFault>(std::move(fault));
  };
  auto take = [&](std::string_view token, double& x) {
    std::optional<RawFault> fault = value(token, x);
    if (!fault) return;
    x = std::numeric_limits<double>::quiet_NaN();
    if (!first) first = std::move(fault);
  };
  whole = true;
  std::string_view line;
  std::string decoded;
  // With three names a point takes three lines: k = 0 holds index and time, k = 1 and 2 one value
  // each. `values` must already hold n elements.
  for (std::size_t k = 0; k < std::max<std::size_t>(n, 1); ++k) {
    do {
      if (!next_text_line(lines, plot, decoded, line)) return stop(at_end());
      // Blank lines count too, so that a message names the line's true place in the file.
      ++record;
    } while (freefmt::blank_line(line));
    if (!parse) continue;
    std::string_view tokens[2];
    const std::size_t count = split_tokens(line, tokens, 2);
    if (k == 0) {
      // The point's index, then the time.
      if (count != 2) {
        return stop(
            {freefmt::syntax_error, where() + ": wants the index and the time of point " + std::to_string(point + 1)});
      }
      const std::string_view index = tokens[0];
      // split_tokens gives no empty token, so this test cannot pass for want of characters; a sign
      // or a decimal point is refused.
      if (!std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return stop({freefmt::syntax_error, where() + ": value \"" + freefmt::shown_excerpt(index) + "\""});
      }
      take(tokens[1], values[0]);
    } else {
      if (count != 1) {
        return stop({freefmt::syntax_error, where() + ": wants one value of point " + std::to_string(point + 1)});
      }
      take(tokens[0], values[k]);
    }
  }
  return first;
}

}  // namespace hbloss
