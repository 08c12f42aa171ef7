// The raw-file reader on arbitrary bytes as a file. Every input either ends
// the run the way a bad file may (exit status 1 after a console line, or
// failure report 24, 59 or 64), or gives runs whose rows hold up:
//  - every time is |t| (not below zero; NaN only where the file holds NaN);
//  - the last row that last_row() reads is the run's last row;
//  - a run read again after rewind(), in batches, gives the same rows, bit
//    for bit.
// The first byte picks the variable read as each signal, so that fast-access
// areas, differences and the rows of long points are all reached; with its
// top bit set the bytes are a log instead, whose step lines must be UTF-8,
// one line each, without a blank or CR at their end.
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "freefmt/files.h"
#include "fuzz/fuzz_support.h"
#include "hbloss/raw_runs.h"
#include "hbloss/step_log.h"
#include "hbloss/text_encoding.h"

namespace {

using fuzz::finding;
using fuzz::RunEnded;
using hbloss::RawRuns;
using hbloss::SignalLine;

constexpr int unit = 192;
constexpr std::size_t max_rows = 200'000;  // rows looked at per input: enough, and keeps each input fast

bool same_bits(const SignalLine& a, const SignalLine& b) {
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (std::bit_cast<std::uint64_t>(a[k]) != std::bit_cast<std::uint64_t>(b[k])) return false;
  }
  return true;
}

void read_through(std::uint8_t choice) {
  if (!RawRuns::starts_raw(unit)) return;
  RawRuns raw(unit, "fuzz.raw");
  for (std::size_t plot = 0; plot < raw.plot_count(); ++plot) {
    const std::size_t n = raw.plot_names(plot).size();
    hbloss::RowSources sources;
    for (std::size_t k = 1; k < sources.size(); ++k) {
      sources[k].column = (k + choice) % n;
      if ((choice >> (k % 8)) & 1) sources[k].minus = (k * 7 + choice) % n;
    }
    raw.set_sources(plot, sources);
  }
  std::size_t looked_at = 0;
  // The driver reads a run's last row first; read it after the rows too, so
  // that rows taken without it are checked as well.
  const bool last_first = (choice & 0x40) == 0;
  while (raw.next_run()) {
    SignalLine last{};
    if (last_first) last = raw.last_row();
    std::vector<SignalLine> rows;
    SignalLine row;
    while (looked_at < max_rows && raw.next_row(row)) {
      ++looked_at;
      if (row[0] < 0.0 || std::signbit(row[0])) finding("a time below zero reached a row");
      rows.push_back(row);
    }
    if (looked_at >= max_rows) return;
    if (!last_first) last = raw.last_row();
    if (!rows.empty() && !same_bits(rows.back(), last)) finding("last_row() is not the run's last row");
    // Read again in batches, as the driver reads: the same rows, to the same
    // end (room for one more row shows one too many).
    raw.rewind();
    const std::size_t batch = 1 + static_cast<std::size_t>(choice % 8) * 97;
    std::vector<SignalLine> again(rows.size() + 1);
    std::size_t got = 0;
    while (got < again.size()) {
      const std::size_t room = std::min(batch, again.size() - got);
      const std::size_t n = raw.next_rows(std::span<SignalLine>(again.data() + got, room));
      got += n;
      if (n < room) break;
    }
    if (got > rows.size()) finding("a run read again gives more rows");
    if (got < rows.size()) finding("a run read again gives fewer rows");
    for (std::size_t k = 0; k < got && k < rows.size(); ++k) {
      if (!same_bits(again[k], rows[k])) finding("a run read again gives other rows");
    }
  }
}

void read_log() {
  for (const std::string& step : hbloss::read_step_lines(fuzz::scratch_path())) {
    if (!hbloss::is_utf8(step)) finding("a step line that is not UTF-8");
    if (step.find('\n') != std::string::npos) finding("a step line holding a line end");
    if (!step.empty() && (step.back() == '\r' || step.back() == ' ')) finding("a step line ending in a blank or CR");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::write_scratch(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  try {
    if ((data[0] & 0x80) != 0) {
      read_log();
    } else {
      freefmt::open_file(unit, fuzz::scratch_path());
      read_through(data[0]);
      freefmt::close_file(unit);
    }
  } catch (const RunEnded& e) {
    if (e.status != 1 && e.status != 24 && e.status != 59 && e.status != 64) {
      finding("the run ended with status " + std::to_string(e.status));
    }
  }
  return 0;
}
