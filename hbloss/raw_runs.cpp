/*
 * Turns a raw waveform file into runs of rows. The constructor walks the file plot by plot, parses
 * each header and notes where every run lies; no rows are kept. The caller then sets the sources
 * of each transient plot, calls next_run, and takes rows through next_rows, packed_rows or
 * last_row until next_run gives false. Binary rows come from one shared block that load_block
 * refills when a row lies outside it, while text rows are parsed again from the offsets noted at
 * the start. Faults found in the first pass end the program at once, or wait in pending_fault_
 * until the text runs before them have been given.
 */
#include "hbloss/raw_runs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "freefmt/blocks.h"
#include "freefmt/files.h"
#include "freefmt/read.h"
#include "freefmt/run_end.h"
#include "freefmt/text.h"
#include "hbloss/console_line.h"
#include "hbloss/raw_text.h"
#include "hbloss/text_encoding.h"

namespace hbloss {
namespace {

// decode copies the file's bytes into a float or double without swapping them, so the host's byte
// order must be the file's.
static_assert(std::endian::native == std::endian::little, "raw files are little-endian, as this reader's hosts");
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(float) == 4);

// The most one block read takes, 131072 bytes. A point longer than this is never read whole; its
// variables are fetched one by one.
constexpr std::size_t block_bytes = std::size_t{1} << 17;

std::string unit_text(int unit) { return "unit " + std::to_string(unit); }

// Bytes from the start of a point to variable k's value (row-major data).
std::uint64_t offset_in_point(const RawPlot& plot, std::size_t k) {
  // Only the time takes 8 bytes here and each later value 4, so variable 3 begins at 8 + 2 * 4 =
  // 16 instead of 24.
  if (plot.ltspice && !plot.double_values && k > 0) return 8 + (k - 1) * 4;
  return k * 8;
}

// Copies with memcpy because a value in a packed point may stand at an address not aligned for its
// type. A width other than 4 is read as 8 bytes.
double decode(const char* p, std::uint64_t width) {
  if (width == 4) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return static_cast<double>(f);
  }
  double d;
  std::memcpy(&d, p, sizeof d);
  return d;
}

// Converts packed rows into `out`, all seven values of a row at once:
// whether a time was below zero (-0 is not).
template <class Trace>
bool convert_packed(const PackedRows& rows, SignalLine* out) {
  bool below_zero = false;
  const char* point = rows.first;
  for (std::size_t k = 0; k < rows.count; ++k, point += rows.stride) {
    out[k] = rows.line<Trace>(point);
    // The sign has to be looked at before the next line removes it.
    below_zero = below_zero || out[k][0] < 0.0;
    out[k][0] = std::fabs(out[k][0]);
  }
  return below_zero;
}

ByteLines::Width width_of(const RawPlot& plot) {
  return plot.utf16 ? ByteLines::Width::utf16 : ByteLines::Width::bytes8;
}

// Room for a block of the plot's data: at most block_bytes, no more than the
// data hold, and one point at least.
std::size_t block_for(const RawPlot& plot) {
  // A plot of 1000 points of 32 bytes gets 32000 bytes, a larger one stops at block_bytes. Callers
  // compare the size of a point with block_bytes or the block's size before reading it whole.
  const std::uint64_t data = static_cast<std::uint64_t>(plot.points) * plot.point_bytes();
  return static_cast<std::size_t>(std::max<std::uint64_t>(std::min<std::uint64_t>(data, block_bytes), 16));
}

}  // namespace

bool RawRuns::starts_raw(int unit) {
  char first[raw_sniff_bytes];
  const std::size_t got = freefmt::read_block(unit, 0, first);
  bool utf16 = false;
  std::size_t skip = 0;
  return begins_raw_header(std::string_view(first, got), utf16, skip);
}

// Both line readers begin as placeholders at byte 0; next_run puts them at a text run's own
// offsets. The size must be known before read_plots, which checks each plot's data against it, and
// the sources can be sized only after it, when the transient plots have been counted.
RawRuns::RawRuns(int unit, std::string shown_name)
    : unit_(unit),
      shown_name_(std::move(shown_name)),
      lines_(unit, 0, 0, ByteLines::Width::bytes8),
      last_lines_(unit, 0, 0, ByteLines::Width::bytes8) {
  freefmt::ActiveRoutine scope{"raw_runs", "raw_runs"};
  // Plots, runs and last rows are read at their bytes: a pipe has none.
  if (!freefmt::can_reread(unit_)) {
    freefmt::fail_report_with(freefmt::error_during_read, unit_,
                              unit_text(unit_) + ": a raw file is read at given bytes, which a pipe cannot give");
  }
  size_ = freefmt::file_size(unit_);
  read_plots();
  sources_.resize(transient_.size());
  for (RowSources& s : sources_) s[0].column = 0;
}

void RawRuns::unusable(const std::string& why) {
  console_line(shown_name_ + " " + why);
  freefmt::stop_with_status(1);
}

// Here `plot` counts the transient plots alone, as plot_names does. The time's source is put back
// to variable 0 whatever the caller passed. For a binary run the sources are turned into block
// positions by next_run, so they must be set before it.
void RawRuns::set_sources(std::size_t plot, const RowSources& sources) {
  sources_[plot] = sources;
  sources_[plot][0] = TraceSource{0};
}

// False has two meanings: with `fault` empty no header begins at `offset`, with `fault` set one
// begins but cannot be used. `record` goes up by one for each header line read, so that it stays
// the file's line count when text data follow.
bool RawRuns::read_header(std::uint64_t offset, std::int64_t& record, RawPlot& plot, std::optional<RawFault>& fault) {
  // The plot being read is not yet in plots_, hence the + 1: with one plot stored, the messages
  // speak of plot 2.
  const std::string where =
      plots_.empty() ? unit_text(unit_) : "plot " + std::to_string(plots_.size() + 1) + " of " + unit_text(unit_);
  char first[raw_sniff_bytes];
  const std::size_t got = freefmt::read_block(unit_, offset, first);
  std::size_t skip = 0;
  if (!begins_raw_header(std::string_view(first, got), plot.utf16, skip)) return false;  // no plot begins here
  plot.start = offset;
  ByteLines lines(unit_, offset + skip, size_, width_of(plot));
  RawHeaderParser parser(where, plot);
  std::string decoded;
  for (std::int64_t number = 1;; ++number) {
    std::string_view line;
    if (!lines.next(line)) {
      if (lines.too_long()) {
        fault =
            RawFault{freefmt::syntax_error, "header line " + std::to_string(number) + " of " + where +
                                                ": longer than " + std::to_string(ByteLines::longest_line) + " bytes"};
      } else {
        fault = parser.ended_early();
      }
      return false;
    }
    ++record;
    if (plot.utf16) {
      // `line` points into `decoded` after this, so the buffer lives outside the loop and is
      // refilled only when the next line is taken.
      decoded.clear();
      append_utf16le_as_utf8(line, decoded);
      line = decoded;
    }
    bool done = false;
    // The fault is not acted on yet: a line cut by the end of the file may look malformed only
    // because it was cut, and is then reported as an early end. A cut line that completes the
    // header is accepted.
    fault = parser.take(line, number, done);
    if (!lines.line_ended() && !done) {
      // The end of the file cuts the line: the header ends before its marker.
      fault = parser.ended_early();
      return false;
    }
    if (fault) return false;
    if (done) break;
  }
  // The reader now stands just past the line that ended the header, which is the first byte of the
  // data.
  plot.data_start = lines.offset();
  return true;
}

// Follows the plots from byte 0, each one's end giving the next one's start. A binary plot's end
// is computed from its header; a text plot has to be read through to find it. Runs are made only
// from usable plots, but the others are still passed over in full so that later plots are found.
void RawRuns::read_plots() {
  std::uint64_t offset = 0;
  std::int64_t record = 0;  // lines of the file read so far, for text data
  std::optional<RawFault> fault;
  bool text_runs = false;  // a fault after text data of a transient plot waits for its place
  // The second condition sends even an empty file through read_header once; it then ends in
  // check_plots as a file without a transient plot.
  while (offset < size_ || plots_.empty()) {
    RawPlot plot;
    if (!read_header(offset, record, plot, fault)) {
      // Bytes after the counted points that begin no plot: the rows a run
      // stopped in the simulator still held. They are passed over.
      if (!fault && !plots_.empty()) stopped_ = StoppedRun{size_ - offset, plots_.back().points};
      break;
    }
    // Must be worked out before the plot is moved into plots_. A transient plot that fails it gets
    // no run, and check_plots refuses the file for it later.
    const bool usable =
        plot.transient && !plot.complex && !plot.names.empty() && freefmt::equals_ignoring_case(plot.names[0], "time");
    plots_.push_back(std::move(plot));
    RawPlot& p = plots_.back();
    const std::size_t index = plots_.size() - 1;
    if (p.transient) transient_.push_back(index);

    if (!p.ascii) {
      const std::uint64_t point_bytes = p.point_bytes();
      // The min keeps the unsigned subtraction from wrapping should the data start lie past the
      // end of the file.
      const std::uint64_t room = size_ - std::min(size_, p.data_start);
      // Divides the room instead of multiplying the points, as a huge count in the header could
      // overflow the product. With 1000 bytes of room and 24 bytes a point, 41 points fit and 42
      // are a fault.
      if (point_bytes > 0 && static_cast<std::uint64_t>(p.points) > room / point_bytes) {
        fault = RawFault{freefmt::end_of_file_during_read,
                         "data of " + unit_text(unit_) + ": " + std::to_string(p.points) + " points of " +
                             std::to_string(point_bytes) + " bytes from byte " + std::to_string(p.data_start) +
                             " run past the end of the file at byte " + std::to_string(size_)};
        break;
      }
      offset = p.data_start + static_cast<std::uint64_t>(p.points) * point_bytes;
      if (usable) {
        // Only a stepped LTspice plot can hold several runs, so only its times are read now;
        // otherwise the whole plot is one run.
        if (p.ltspice && p.stepped) {
          scan_binary_times(index, true);
        } else {
          Run run;
          run.plot = index;
          run.count = p.points;
          runs_.push_back(run);
        }
      }
      continue;
    }

    ByteLines lines(unit_, p.data_start, size_, width_of(p));
    survey_text_plot(p, index, usable, lines, record, fault);
    if (usable) text_runs = true;
    if (fault) break;
    // Blank lines may follow the data; anything else begins the next plot.
    offset = size_;
    std::string decoded;
    for (;;) {
      // Taken before the line is read, so that the next header starts at its own first byte. That
      // line is not added to `record` here, because read_header counts it.
      const std::uint64_t at = lines.offset();
      std::string_view line;
      if (!next_text_line(lines, p, decoded, line)) break;
      if (!freefmt::blank_line(line)) {
        offset = at;
        break;
      }
      ++record;
    }
  }

  if (fault) {
    // With a text run to give first, the fault is held: next_row_read reports it at the end of the
    // run it cut short, or next_run after the last run.
    if (!text_runs || runs_.empty()) freefmt::fail_report_with(fault->report, unit_, fault->diagnosis);
    pending_fault_ = std::move(fault);
  }
  check_plots();

  stepped_ = transient_.size() >= 2;
  for (std::size_t t : transient_) stepped_ = stepped_ || (plots_[t].ltspice && plots_[t].stepped);
  // A time below zero marks compressed data; with more than one run it must
  // be known before the first block, so the times are looked through now.
  if (runs_.size() >= 2) {
    for (std::size_t t : transient_) {
      // Text plots and stepped LTspice plots are left out because their times already went through
      // note_time when they were cut into runs.
      if (!plots_[t].ascii && !(plots_[t].ltspice && plots_[t].stepped)) scan_binary_times(t, false);
    }
  }
  for (std::size_t t : transient_) {
    // One such plot is enough: the note is due from the header, whatever the sign of the times.
    if (plots_[t].ltspice && plots_[t].utf16 && !plots_[t].nocompression) note_due_ = true;
  }
}

// One bad transient plot refuses the whole file. Once this returns there is at least one transient
// plot, and each has real values with the time as variable 0, which the row code relies on.
void RawRuns::check_plots() {
  if (transient_.empty()) {
    const bool complex = std::any_of(plots_.begin(), plots_.end(), [](const RawPlot& p) { return p.complex; });
    unusable(complex ? "holds complex (AC) data: hbloss reads a transient analysis"
                     : "holds no transient analysis (\"Plotname: Transient Analysis\")");
  }
  for (std::size_t t : transient_) {
    const RawPlot& p = plots_[t];
    if (p.complex) unusable("holds complex (AC) data: hbloss reads a transient analysis");
    if (p.names.empty() || !freefmt::equals_ignoring_case(p.names[0], "time")) {
      unusable("has no time variable: hbloss reads a transient analysis");
    }
  }
}

// Reads all points of a text plot once, leaving `lines` and `record` just past the last one for
// read_plots to go on from. `fault` comes back set only when a point could not be read whole. A
// usable plot adds at least one run, even an empty one when its first point fails.
void RawRuns::survey_text_plot(RawPlot& plot, std::size_t index, bool usable, ByteLines& lines, std::int64_t& record,
                               std::optional<RawFault>& fault) {
  const bool split = plot.ltspice && plot.stepped;
  std::vector<double> values(plot.names.size());
  std::vector<double> first_of_run(plot.names.size());
  Run run;
  run.plot = index;
  run.first_offset = lines.offset();
  run.first_record = record;
  double first_time = 0;
  double previous_time = 0;
  for (std::int64_t p = 0; p < plot.points; ++p) {
    const std::uint64_t at = lines.offset();
    const std::int64_t at_record = record;
    bool whole = true;
    fault = read_text_point(lines, record, unit_, plot, p, values, usable, whole);
    if (fault && !whole) {
      // The rest of the file cannot be read in step: the runs end here.
      run.ends_in_fault = true;
      break;
    }
    // A bad value is met again when the run is read, and reported there.
    fault.reset();
    // The points of a plot that gives no runs are still read, since that is how the end of its
    // data is found.
    if (!usable) continue;
    const double t = std::fabs(values[0]);
    note_time(values[0]);
    if (p == 0) {
      first_time = t;
    } else if (split && t == first_time && t < previous_time) {
      // The point just read belongs to the new run, so the finished one is stored before it is
      // counted.
      runs_.push_back(run);
      run = Run{};
      run.plot = index;
      run.first = p;
    }
    if (p == run.first) {
      run.first_offset = at;
      run.first_record = at_record;
      first_of_run = values;
    }
    // Older versions write the first point of a step twice.
    const bool repeat = split && p == run.first + 1 && values == first_of_run;
    if (repeat) {
      run.drop_second = true;
    } else {
      // A repeat does not move the last position, so a run of one point and its repeat ends on the
      // first of them.
      run.last_offset = at;
      run.last_record = at_record;
      run.last_point = p;
    }
    // Repeats are counted too, so that first + count stays the index just past the run in the
    // plot.
    ++run.count;
    previous_time = t;
  }
  if (usable) runs_.push_back(run);
}

// Reads exactly `bytes` or ends the program with a report; callers can decode the buffer without
// checking.
void RawRuns::read_exact(std::uint64_t offset, char* into, std::size_t bytes) {
  if (freefmt::read_block(unit_, offset, std::span<char>(into, bytes)) != bytes) {
    freefmt::fail_report_with(freefmt::end_of_file_during_read, unit_,
                              "data of " + unit_text(unit_) + ": the file ends before byte " +
                                  std::to_string(offset + bytes) + ", where the header places data");
  }
}

// Passes every time of a binary plot to note_time and, with `split`, also cuts the plot into runs
// by the rule used for text plots. It borrows block_, so it may run only before next_run has set
// up a run.
void RawRuns::scan_binary_times(std::size_t plot_index, bool split) {
  const RawPlot& plot = plots_[plot_index];
  // With fast access the file holds variable after variable, so the times stand 8 bytes apart at
  // the start of the data; otherwise they are one point apart.
  const std::uint64_t stride = plot.fastaccess ? 8 : plot.point_bytes();
  // Whole points while they fit in a block, else the time alone of each.
  const std::uint64_t rows_per_read = stride <= block_bytes ? block_bytes / stride : 1;
  const std::uint64_t read_bytes = stride <= block_bytes ? stride : 8;
  block_.resize(std::max(block_.size(), block_for(plot)));
  block_first_ = -1;  // the main pass's block is not kept
  block_rows_ = 0;

  Run run;
  run.plot = plot_index;
  double first_time = 0;
  double previous_time = 0;
  std::vector<std::int64_t> starts;
  const auto points = static_cast<std::uint64_t>(plot.points);
  for (std::uint64_t r = 0; r < points;) {
    const std::uint64_t rows = std::min(rows_per_read, points - r);
    const std::uint64_t bytes = stride <= block_bytes ? rows * stride : read_bytes;
    read_exact(plot.data_start + r * stride, block_.data(), static_cast<std::size_t>(bytes));
    // `r` moves on with `k`, so it is the index of the point in the plot and carries over to the
    // next read. A point too long for the block gives one row, and `k * stride` is then 0.
    for (std::uint64_t k = 0; k < rows; ++k, ++r) {
      const double raw = decode(block_.data() + k * stride, 8);
      const double t = std::fabs(raw);
      note_time(raw);
      if (r == 0) {
        first_time = t;
      } else if (split && t == first_time && t < previous_time) {
        starts.push_back(static_cast<std::int64_t>(r));
      }
      previous_time = t;
    }
  }
  if (!split) return;

  // The point count closes the last run: 5 points with a start at 3 give {3, 5}, hence the runs
  // [0, 3) and [3, 5).
  starts.push_back(plot.points);
  std::vector<double> a(plot.names.size());
  std::vector<double> b(plot.names.size());
  auto point_values = [&](std::int64_t row, std::vector<double>& out) {
    const auto r = static_cast<std::uint64_t>(row);
    if (!plot.fastaccess && plot.point_bytes() <= block_.size()) {
      // The whole point in one read.
      read_exact(plot.data_start + r * plot.point_bytes(), block_.data(), static_cast<std::size_t>(plot.point_bytes()));
      for (std::size_t k = 0; k < plot.names.size(); ++k) {
        out[k] = decode(block_.data() + offset_in_point(plot, k), plot.value_bytes(k));
      }
      return;
    }
    for (std::size_t k = 0; k < plot.names.size(); ++k) {
      const std::uint64_t width = plot.value_bytes(k);
      // With fast access a variable's column begins after the full columns before it. For 100
      // points of an 8-byte time and 4-byte values, variable 2 begins at 12 * 100 = 1200 and its
      // row 3 is at 1212.
      const std::uint64_t at = plot.fastaccess ? plot.data_start + offset_in_point(plot, k) * points + r * width
                                               : plot.data_start + r * plot.point_bytes() + offset_in_point(plot, k);
      char bytes[8];
      read_exact(at, bytes, static_cast<std::size_t>(width));
      out[k] = decode(bytes, width);
    }
  };
  std::int64_t first = 0;
  for (std::int64_t next : starts) {
    run.first = first;
    run.count = next - first;
    // The same Run object serves for all runs, so the flag of the one before has to be cleared.
    run.drop_second = false;
    if (run.count >= 2) {
      // Older versions write the first point of a step twice.
      point_values(first, a);
      point_values(first + 1, b);
      run.drop_second = a == b;
    }
    runs_.push_back(run);
    first = next;
  }
}

void RawRuns::note_time(double t) {
  // -0 is not below zero.
  if (t < 0.0) note_due_ = true;
}

void RawRuns::note_stopped_run() {
  // May be called before every block; the flag lets the note out once.
  if (!stopped_ || stopped_printed_) return;
  stopped_printed_ = true;
  console_line("Note: " + shown_name_ + " holds " + std::to_string(stopped_->bytes) + " bytes after its " +
               std::to_string(stopped_->points) +
               " points (a run stopped before the simulator finished the file); they are not read");
}

void RawRuns::note_compression() {
  if (!note_due_ || note_printed_) return;
  note_printed_ = true;
  console_line("Note: " + shown_name_ +
               " holds compressed waveforms; for exact losses simulate with .options plotwinsize=0");
}

// started_ tells the first call apart, since current_ is 0 both before and during the first run.
// Everything that depends on the run's plot is set up again here, as plots may differ in width,
// layout and variables.
bool RawRuns::next_run() {
  if (started_) {
    ++current_;
  } else {
    started_ = true;
    current_ = 0;
  }
  if (current_ >= runs_.size()) {
    if (pending_fault_) freefmt::fail_report_with(pending_fault_->report, unit_, pending_fault_->diagnosis);
    return false;
  }
  const Run& run = runs_[current_];
  const RawPlot& plot = plots_[run.plot];
  values_.assign(plot.names.size(), 0.0);
  // The block may hold rows of another plot or in another layout, so it is marked empty.
  block_first_ = -1;
  block_rows_ = 0;
  if (plot.ascii) {
    // Built anew, not just restarted, because the plot may have another character width than the
    // one before.
    lines_ = ByteLines(unit_, run.first_offset, size_, width_of(plot));
    last_lines_ = ByteLines(unit_, run.last_offset, size_, width_of(plot));
  } else {
    // The variables a row needs, each with an area of the block when they
    // are read column by column.
    const RowSources& sources = sources_[source_index(run.plot)];
    slots_.clear();
    for (const TraceSource& s : sources) {
      for (std::size_t v : {s.column, s.minus}) {
        // A variable used by several traces gets one slot and is read once.
        if (v != no_column && std::find(slots_.begin(), slots_.end(), v) == slots_.end()) slots_.push_back(v);
      }
    }
    whole_points_ = !plot.fastaccess && plot.point_bytes() <= block_bytes;
    // Seven variables get 131072 / 7 = 18724 bytes each. load_block works out the same figure to
    // place the columns, so the two must change together.
    const std::uint64_t area = block_bytes / std::max<std::size_t>(slots_.size(), 1);
    auto pick = [&](std::size_t v) {
      Pick p;
      if (v == no_column) return p;
      p.used = true;
      p.width = plot.value_bytes(v);
      if (whole_points_) {
        p.offset = offset_in_point(plot, v);
        p.stride = plot.point_bytes();
      } else {
        p.offset = static_cast<std::uint64_t>(std::find(slots_.begin(), slots_.end(), v) - slots_.begin()) * area;
        // Within an area the values of one variable follow each other without gaps.
        p.stride = p.width;
      }
      return p;
    };
    for (std::size_t k = 0; k < sources.size(); ++k) {
      picks_[k] = pick(sources[k].column);
      minus_picks_[k] = pick(sources[k].minus);
    }
    // Whole points whose traces are each one variable of one width are
    // converted row by row in one pass.
    plain_width_ = whole_points_ ? picks_[1].width : 0;
    for (std::size_t k = 1; k < picks_.size(); ++k) {
      if (!picks_[k].used || minus_picks_[k].used || picks_[k].width != plain_width_) plain_width_ = 0;
    }
    // Variables read one by one have an area each of a whole block.
    block_.resize(std::max(block_.size(), whole_points_ ? block_for(plot) : block_bytes));
  }
  rewind();
  return true;
}

// Turns an index into plots_ into one into sources_. The search always finds it, because runs are
// made from transient plots only.
std::size_t RawRuns::source_index(std::size_t plot) const {
  return static_cast<std::size_t>(std::find(transient_.begin(), transient_.end(), plot) - transient_.begin());
}

// Leaves the block as it is, so rows still in it are served again without a read.
void RawRuns::rewind() {
  const Run& run = runs_[current_];
  next_ = run.first;
  const bool binary = !plots_[run.plot].ascii;
  // With a repeat to drop, the first two points go through next_row_read, which skips the second:
  // a run beginning at 100 is batched from 102.
  fast_from_ = run.first + (run.drop_second ? 2 : 0);
  // For text the range is empty, which sends every row through next_row_read.
  fast_end_ = binary ? run.first + run.count : 0;
  if (plots_[run.plot].ascii) {
    lines_.restart(run.first_offset);
    record_ = run.first_record;
  }
}

// Fills the block from `row` onwards, as far as it or the plot goes. It may reach into the next
// run of the same plot, so callers that take several rows stop at fast_end_.
void RawRuns::load_block(std::int64_t row) {
  const RawPlot& plot = plots_[runs_[current_].plot];
  const auto points = static_cast<std::uint64_t>(plot.points);
  const auto r = static_cast<std::uint64_t>(row);
  if (whole_points_) {
    const std::uint64_t stride = plot.point_bytes();
    const std::uint64_t rows = std::min<std::uint64_t>(stride == 0 ? points - r : block_bytes / stride, points - r);
    read_exact(plot.data_start + r * stride, block_.data(), static_cast<std::size_t>(rows * stride));
    block_rows_ = static_cast<std::int64_t>(rows);
  } else {
    // One area per variable: a column's run of values (fast access), or the
    // single value of a point too long for a block.
    const std::uint64_t area = block_bytes / std::max<std::size_t>(slots_.size(), 1);
    // Counts 8 bytes a value for 4-byte variables too, so that every area holds the same rows:
    // 18724 bytes give 2340.
    const std::uint64_t rows = plot.fastaccess ? std::min<std::uint64_t>(area / 8, points - r) : 1;
    for (std::size_t k = 0; k < slots_.size(); ++k) {
      const std::size_t v = slots_[k];
      const std::uint64_t width = plot.value_bytes(v);
      const std::uint64_t at = plot.fastaccess ? plot.data_start + offset_in_point(plot, v) * points + r * width
                                               : plot.data_start + r * plot.point_bytes() + offset_in_point(plot, v);
      read_exact(at, block_.data() + k * area, static_cast<std::size_t>(rows * width));
    }
    block_rows_ = static_cast<std::int64_t>(rows);
  }
  // Set only after all reads, when the block really holds these rows.
  block_first_ = row;
}

// Converts rows [row, row + count) of the block, source by source in tight
// loops. The time's sign is looked at here, for the note, and dropped.
void RawRuns::convert_rows(std::int64_t row, std::size_t count, SignalLine* out) {
  if (plain_width_ == 4) {
    if (convert_packed<float>(rows_in_block(row, count), out)) note_due_ = true;
    return;
  }
  if (plain_width_ == 8) {
    if (convert_packed<double>(rows_in_block(row, count), out)) note_due_ = true;
    return;
  }
  const auto first = static_cast<std::size_t>(row - block_first_);
  const char* block = block_.data();
  for (std::size_t i = 0; i < picks_.size(); ++i) {
    const Pick& p = picks_[i];
    // A trace without a variable is written as 0, because `out` may be the caller's own array
    // holding older values.
    if (!p.used) {
      for (std::size_t k = 0; k < count; ++k) out[k][i] = 0.0;
      continue;
    }
    const char* at = block + p.offset + first * p.stride;
    if (i == 0) {
      // The time: always 8 bytes.
      bool below_zero = false;
      for (std::size_t k = 0; k < count; ++k) {
        const double t = decode(at + k * p.stride, 8);
        below_zero = below_zero || t < 0.0;  // -0 is not below zero
        out[k][i] = std::fabs(t);
      }
      if (below_zero) note_due_ = true;
      continue;
    }
    if (p.width == 4) {
      for (std::size_t k = 0; k < count; ++k) out[k][i] = decode(at + k * p.stride, 4);
    } else {
      for (std::size_t k = 0; k < count; ++k) out[k][i] = decode(at + k * p.stride, 8);
    }
    const Pick& m = minus_picks_[i];
    if (m.used) {
      const char* minus = block + m.offset + first * m.stride;
      // Runs after the first variable is in `out`, and uses the second one's own offset, stride
      // and width.
      for (std::size_t k = 0; k < count; ++k) out[k][i] = out[k][i] - decode(minus + k * m.stride, m.width);
    }
  }
}

// Rows [row, row + count) of the block, whole points whose traces are each
// one variable of one width.
PackedRows RawRuns::rows_in_block(std::int64_t row, std::size_t count) const {
  PackedRows rows;
  rows.stride = picks_[0].stride;
  // Points into block_, so the view holds only until another load replaces the block. The stride
  // of the time serves for all values, as they lie in the same whole points.
  rows.first = block_.data() + static_cast<std::size_t>(row - block_first_) * rows.stride;
  rows.count = count;
  for (std::size_t i = 0; i < picks_.size(); ++i) rows.offsets[i] = picks_[i].offset;
  rows.width = plain_width_;
  return rows;
}

PackedRows RawRuns::packed_rows() {
  // An empty answer does not mean the run is over: the rows may need next_rows, as text,
  // differences and the first two points of a run with a repeat do.
  if (plain_width_ == 0 || next_ < fast_from_ || next_ >= fast_end_) return {};
  if (!in_block(next_)) load_block(next_);
  // Cut at the run's end as well as the block's. next_ stays where it is until pass_rows moves it,
  // and the times keep the sign they have in the file.
  const std::int64_t ahead = std::min(block_first_ + block_rows_, fast_end_) - next_;
  return rows_in_block(next_, static_cast<std::size_t>(ahead));
}

bool RawRuns::in_block(std::int64_t row) const {
  return block_first_ >= 0 && row >= block_first_ && row < block_first_ + block_rows_;
}

// Does not touch next_, but may replace the block when last_row asks for a far row; the next batch
// then loads its own again.
SignalLine RawRuns::row_of_binary(std::int64_t row) {
  if (!in_block(row)) load_block(row);
  SignalLine out;
  convert_rows(row, 1, &out);
  return out;
}

// Batches and single rows can mix in one call: a run with a repeat gives its first row through
// next_row_read and the rest from the block.
std::size_t RawRuns::next_rows(std::span<SignalLine> rows) {
  std::size_t count = 0;
  while (count < rows.size()) {
    if (next_ >= fast_from_ && next_ < fast_end_) {
      // As many rows as the block, the run and the room hold, in one go.
      if (!in_block(next_)) load_block(next_);
      const std::int64_t ahead = std::min(block_first_ + block_rows_, fast_end_) - next_;
      const std::size_t n = std::min(rows.size() - count, static_cast<std::size_t>(ahead));
      convert_rows(next_, n, rows.data() + count);
      next_ += static_cast<std::int64_t>(n);
      count += n;
      continue;
    }
    if (!next_row_read(rows[count])) break;
    ++count;
  }
  return count;
}

// The text counterpart of convert_rows: the values are already parsed, and a trace without a
// variable keeps the 0 it starts with.
SignalLine RawRuns::row_of_values(const std::vector<double>& values) {
  const RowSources& sources = sources_[source_index(runs_[current_].plot)];
  SignalLine out{};
  for (std::size_t k = 0; k < out.size(); ++k) {
    const TraceSource& s = sources[k];
    if (s.column == no_column) continue;
    out[k] = values[s.column];
    if (s.minus != no_column) out[k] = out[k] - values[s.minus];
  }
  out[0] = std::fabs(out[0]);
  return out;
}

bool RawRuns::next_row_read(SignalLine& row) {
  const Run& run = runs_[current_];
  const RawPlot& plot = plots_[run.plot];
  bool whole = true;
  // The repeat in a text run is still parsed, since only reading it moves lines_ to the following
  // point; in a binary run stepping the index is enough.
  if (run.drop_second && next_ == run.first + 1) {
    if (plot.ascii) {
      if (auto fault = read_text_point(lines_, record_, unit_, plot, next_, values_, true, whole)) {
        freefmt::fail_report_with(fault->report, unit_, fault->diagnosis);
      }
    }
    ++next_;
  }
  if (next_ >= run.first + run.count) {
    // Such a run comes only from survey_text_plot, whose fault read_plots stored in
    // pending_fault_, so there is one to report.
    if (run.ends_in_fault) freefmt::fail_report_with(pending_fault_->report, unit_, pending_fault_->diagnosis);
    return false;
  }
  if (plot.ascii) {
    if (auto fault = read_text_point(lines_, record_, unit_, plot, next_, values_, true, whole)) {
      freefmt::fail_report_with(fault->report, unit_, fault->diagnosis);
    }
    // Looks at the raw time, before row_of_values takes its absolute value.
    note_time(values_[0]);
    row = row_of_values(values_);
  } else {
    row = row_of_binary(next_);
  }
  ++next_;
  return true;
}

SignalLine RawRuns::last_row() {
  const Run& run = runs_[current_];
  const RawPlot& plot = plots_[run.plot];
  if (run.count == 0) return SignalLine{};
  if (plot.ascii) {
    // Its own lines, so that the run's are not moved.
    last_lines_.restart(run.last_offset);
    bool whole = true;
    // A copy of the line count, so that record_ keeps its place in the run.
    std::int64_t record = run.last_record;
    last_values_.assign(plot.names.size(), 0.0);
    if (auto fault = read_text_point(last_lines_, record, unit_, plot, run.last_point, last_values_, true, whole)) {
      freefmt::fail_report_with(fault->report, unit_, fault->diagnosis);
    }
    return row_of_values(last_values_);
  }
  // Of two points where the second is a dropped repeat, the last row given is the first one.
  // Otherwise it is the final index: a first of 10 and a count of 5 give 14.
  const std::int64_t last = (run.drop_second && run.count == 2) ? run.first : run.first + run.count - 1;
  return row_of_binary(last);
}

}  // namespace hbloss
