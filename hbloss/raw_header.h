// The header of one plot of a simulator's raw waveform file: text lines from
// "Title:" to the "Binary:" or "Values:" line, after which the plot's data
// begin. Read line by line, each already in UTF-8 without its line end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "freefmt/report.h"

namespace hbloss {

// A file that cannot be read as the header says: the failure report to end
// the run with and its diagnosis line.
struct RawFault {
  freefmt::Report report;
  std::string diagnosis;
};

struct RawPlot {
  std::uint64_t start = 0;       // byte of its "Title:" line
  std::uint64_t data_start = 0;  // byte after the marker line's end
  bool utf16 = false;            // header in UTF-16LE
  bool ltspice = false;          // "Command:" names LTspice: float32 traces, steps
  bool transient = false;        // "Plotname: Transient Analysis"
  bool complex = false;          // "Flags:" words
  bool double_values = false;
  bool fastaccess = false;
  bool stepped = false;
  bool nocompression = false;
  bool ascii = false;  // "Values:" (text) rather than "Binary:"
  std::int64_t points = 0;
  std::vector<std::string> names;  // variable 0 is the axis

  std::uint64_t point_size = 0;  // set once the header is complete

  // Bytes of one value of variable k in binary data.
  std::uint64_t value_bytes(std::size_t k) const;
  // Bytes of all variables of one point in binary data.
  std::uint64_t point_bytes() const { return point_size; }
};

// Takes the header lines of one plot in order.
class RawHeaderParser {
 public:
  // `where` names the plot in diagnoses ("unit 192", "plot 2 of unit 192");
  // `plot` receives what is read.
  RawHeaderParser(std::string where, RawPlot& plot) : where_(std::move(where)), plot_(plot) {}

  // The next line, the `number`-th of the header. `done` tells whether it
  // was the marker (then the header is complete and checked). A line that
  // cannot be read, or a header that lacks what the data need, is a fault.
  std::optional<RawFault> take(std::string_view line, std::int64_t number, bool& done);

  // The fault for a header that ends without its marker.
  RawFault ended_early() const;

 private:
  std::optional<RawFault> finish();
  std::optional<RawFault> bad_line(std::int64_t number, std::string_view wanted, std::string_view line) const;

  std::string where_;
  RawPlot& plot_;
  bool in_variables_ = false;
  std::optional<std::int64_t> variable_count_;
  std::optional<std::int64_t> point_count_;
};

// Whether the bytes begin a raw file: "Title:" in 8-bit text, or in UTF-16LE
// with or without a byte-order mark. `utf16` tells which; `skip` the bytes of
// a byte-order mark.
bool begins_raw_header(std::string_view first_bytes, bool& utf16, std::size_t& skip);

// Bytes enough for begins_raw_header.
inline constexpr std::size_t raw_sniff_bytes = 14;

}  // namespace hbloss
