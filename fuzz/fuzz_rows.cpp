// Rows of a table read with one column held against the same rows read
// plainly: for any bytes both reads must agree. The first bytes pick the row
// width (1 to 10), the held column, whether the rules have the step marker and
// the simulator's spellings, and the values the row starts with; the rest is
// the file. It is read twice, each time from a fresh open: with read_row,
// then with the read_row that holds the column (one HeldValue for all rows).
// Every row must give the same status, the same values (the held column's
// through HeldValue::value(), NaN as NaN and the sign of zero kept), the same
// record mark after it and the same marker text; a read that ends the run
// must end it at the same row with the same failure report, byte for byte.
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "freefmt/files.h"
#include "freefmt/read.h"
#include "fuzz/fuzz_support.h"

namespace {

using freefmt::ReadStatus;
using fuzz::finding;
using fuzz::RunEnded;

constexpr int unit = 192;
constexpr std::size_t max_rows = 2000;
constexpr std::size_t header_size = 3;

struct Row {
  ReadStatus status = ReadStatus::ok;
  std::vector<double> values;
  double held_value = 0.0;  // of the pass that holds a column
  freefmt::RecordMark mark;
  std::string marker;
};

// How a pass ended: at the end of the file (or the row cap), or with a
// failure report ending the run at the row after the last one recorded.
struct Pass {
  std::vector<Row> rows;
  std::optional<int> run_end_status;
  std::string report;
};

// The failure report a pass prints to stderr, caught in a memory file: the
// record it names is the point of failure.
class ReportCatcher {
 public:
  ReportCatcher() {
    static const int file = [] {
      // Sanitizer reports keep going to the real stderr while it is caught
      // (the interface takes the file descriptor as a pointer).
      // NOLINTNEXTLINE(performance-no-int-to-ptr)
      __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fuzz::finding_fd())));
      const int fd = memfd_create("fuzz_rows_report", 0);
      if (fd < 0) finding("cannot make the memory file for failure reports");
      return fd;
    }();
    file_ = file;
    if (ftruncate(file_, 0) != 0 || lseek(file_, 0, SEEK_SET) != 0) finding("cannot empty the memory file");
    std::fflush(stderr);
    saved_ = dup(2);
    if (saved_ < 0 || dup2(file_, 2) < 0) finding("cannot catch stderr");
  }
  ~ReportCatcher() { release(); }
  ReportCatcher(const ReportCatcher&) = delete;
  ReportCatcher& operator=(const ReportCatcher&) = delete;

  // What was printed, with stderr given back.
  std::string text() {
    release();
    std::string out;
    char buffer[4096];
    off_t at = 0;
    for (ssize_t got = 0; (got = pread(file_, buffer, sizeof buffer, at)) > 0; at += got) {
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }

 private:
  void release() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  int file_ = -1;
  int saved_ = -1;
};

// One pass over the file; `held_column` only for the pass that holds it.
Pass read_rows(std::size_t width, const freefmt::RowRules& rules, double start_value,
               std::optional<std::size_t> held_column) {
  Pass pass;
  std::vector<double> values(width, start_value);
  std::string marker;
  freefmt::HeldValue held;
  ReportCatcher catcher;
  try {
    freefmt::open_file(unit, fuzz::scratch_path());
    while (pass.rows.size() < max_rows) {
      Row row;
      if (held_column) {
        row.status = freefmt::read_row(unit, values, rules, marker, *held_column, held);
        row.held_value = held.value();
      } else {
        row.status = freefmt::read_row(unit, values, rules, marker);
      }
      row.values = values;
      row.mark = freefmt::mark_record(unit);
      row.marker = marker;
      pass.rows.push_back(std::move(row));
      if (pass.rows.back().status == ReadStatus::end_of_file) break;
    }
    freefmt::close_file(unit);
  } catch (const RunEnded& e) {
    // freefmt has closed every file.
    pass.run_end_status = e.status;
  }
  pass.report = catcher.text();
  return pass;
}

bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

std::string shown(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (%a)", x, x);
  return text;
}

std::string printable(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= ' ' && c <= '~') {
      out += ch;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  return out;
}

std::string shown(ReadStatus status) {
  switch (status) {
    case ReadStatus::ok:
      return "ok";
    case ReadStatus::end_of_file:
      return "end_of_file";
    case ReadStatus::marker:
      return "marker";
  }
  return "?";
}

std::string shown(const std::optional<int>& status) {
  return status ? "a run end with status " + std::to_string(*status) : "no run end";
}

void compare(const Pass& plain, const Pass& held, std::size_t held_column) {
  const std::string where = "(held column " + std::to_string(held_column) + ") ";
  const std::size_t common = std::min(plain.rows.size(), held.rows.size());
  for (std::size_t r = 0; r < common; ++r) {
    const Row& p = plain.rows[r];
    const Row& h = held.rows[r];
    const std::string row = where + "row " + std::to_string(r + 1) + ": ";
    if (p.status != h.status) finding(row + "status " + shown(h.status) + ", read plainly " + shown(p.status));
    for (std::size_t k = 0; k < p.values.size(); ++k) {
      const double got = k == held_column ? h.held_value : h.values[k];
      if (!same(got, p.values[k])) {
        finding(row + "column " + std::to_string(k) + (k == held_column ? " (held)" : "") + " is " + shown(got) +
                ", read plainly " + shown(p.values[k]));
      }
    }
    if (p.mark.offset != h.mark.offset || p.mark.records_read != h.mark.records_read) {
      finding(row + "ends at offset " + std::to_string(h.mark.offset) + " after " +
              std::to_string(h.mark.records_read) + " records, read plainly at " + std::to_string(p.mark.offset) +
              " after " + std::to_string(p.mark.records_read));
    }
    if (p.marker != h.marker) finding(row + "marker text differs from the plain read's");
  }
  if (plain.rows.size() != held.rows.size() || plain.run_end_status != held.run_end_status) {
    finding(where + std::to_string(held.rows.size()) + " rows then " + shown(held.run_end_status) + ", read plainly " +
            std::to_string(plain.rows.size()) + " rows then " + shown(plain.run_end_status));
  }
  if (plain.report != held.report) {
    finding(where + "failure report differs: [" + printable(held.report) + "], read plainly [" +
            printable(plain.report) + "]");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < header_size) return 0;
  const std::size_t width = 1 + data[0] % 10;
  const std::size_t held_column = data[1] % width;
  const std::uint8_t flags = data[2];
  const freefmt::RowRules rules{(flags & 1) != 0 ? "Step Information:" : "", (flags & 2) != 0};
  // What a null value or a slash in the first row keeps.
  constexpr double start_values[] = {-7.0, -0.0, std::numeric_limits<double>::quiet_NaN(), 1e300};
  const double start_value = start_values[(flags >> 2) & 3];
  fuzz::write_scratch(std::string_view(reinterpret_cast<const char*>(data) + header_size, size - header_size));

  const Pass plain = read_rows(width, rules, start_value, std::nullopt);
  const Pass held = read_rows(width, rules, start_value, held_column);
  compare(plain, held, held_column);
  return 0;
}
