// The runs of a simulator's raw waveform file (LTspice or ngspice), row by
// row: the time and the chosen traces of each point, converted from the
// file's blocks as they are read (no point is stored here).
//
// A file is one or more plots, each a header and its data. Its transient
// plots are used: each is a run, and an LTspice plot marked `stepped` is cut
// into runs where the time starts again. All headers, the file's size and the
// runs are known before the first row is given, so that a binary file's
// faults end the run before any block is printed. A text (`Values:`) file is
// read through once for that; a value in it that cannot be read is reported
// when the rows reach it, after the blocks of the runs before. Bytes after a
// plot's counted points that begin no further plot are what a run stopped in
// the simulator left behind: they are passed over, with a note.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hbloss/byte_lines.h"
#include "hbloss/packed_rows.h"
#include "hbloss/raw_header.h"
#include "hbloss/signals.h"
#include "hbloss/trace_match.h"

namespace hbloss {

// The variable of each value of a row, its column being the variable's
// index: value 1 of a row is the time (its absolute value), values 2 to 7
// what the signals' sources say (0 at every point from no variable).
using RowSources = std::array<TraceSource, 1 + signal_count>;

class RawRuns {
 public:
  // The file under `unit`, open and beginning with a raw header (see
  // begins_raw_header). `shown_name` is how console lines name it. Faults of
  // the headers and the binary data end the run with their failure report;
  // a file hbloss cannot use (complex data, no time variable, no transient
  // plot) ends it with a console line and exit status 1.
  RawRuns(int unit, std::string shown_name);

  // Whether the file begins with a raw header (reads its first bytes).
  static bool starts_raw(int unit);

  std::size_t run_count() const { return runs_.size(); }
  // Whether the runs are reported as step blocks: an LTspice file marked
  // `stepped`, or two or more transient plots.
  bool stepped() const { return stepped_; }

  // The transient plots, in file order: how many, their variable names, and
  // where the values of their rows come from (the time is always variable 0).
  std::size_t plot_count() const { return transient_.size(); }
  const std::vector<std::string>& plot_names(std::size_t plot) const { return plots_[transient_[plot]].names; }
  void set_sources(std::size_t plot, const RowSources& sources);

  // Starts the next run (the first on the first call). False after the
  // last; a fault met when the file was read through, after the runs before
  // it, then ends the run with its report.
  bool next_run();

  // The next rows of the current run into `rows`: how many, fewer only at
  // the run's end. Rows of a binary run are converted straight from the
  // file's block into them.
  std::size_t next_rows(std::span<SignalLine> rows);
  // The next row of the current run, false at its end.
  bool next_row(SignalLine& row) { return next_rows(std::span<SignalLine>(&row, 1)) == 1; }
  // The next rows of the current run where they stand in the block, as many
  // as it holds (loading it when the next row is not in it), when they are
  // whole points whose traces are each one variable of one width; else none.
  // The rows are given, as by next_rows, once pass_rows has moved past them.
  PackedRows packed_rows();
  void pass_rows(std::size_t count) { next_ += static_cast<std::int64_t>(count); }
  // The run's rows again from its first.
  void rewind();
  // The last row of the current run, read without moving through the run.
  SignalLine last_row();

  // Print the notes that are due, each once, before a block: of bytes a
  // stopped run left after the counted points, and of compression (due once
  // a time below zero has been read, or from the header).
  void note_stopped_run();
  void note_compression();

 private:
  struct Run {
    std::size_t plot = 0;        // index into plots_
    std::int64_t first = 0;      // point index in the plot
    std::int64_t count = 0;      // points in the file, a dropped repeat included
    bool drop_second = false;    // the second point repeats the first
    bool ends_in_fault = false;  // the pending fault comes after its last point
    // Text data: where the first and the last given point begin.
    std::uint64_t first_offset = 0;
    std::int64_t first_record = 0;
    std::uint64_t last_offset = 0;
    std::int64_t last_record = 0;
    std::int64_t last_point = 0;
  };

  void read_plots();
  bool read_header(std::uint64_t offset, std::int64_t& record, RawPlot& plot, std::optional<RawFault>& fault);
  void survey_text_plot(RawPlot& plot, std::size_t index, bool usable, ByteLines& lines, std::int64_t& record,
                        std::optional<RawFault>& fault);
  void check_plots();
  void scan_binary_times(std::size_t plot_index, bool split);
  std::size_t source_index(std::size_t plot) const;

  void load_block(std::int64_t row);
  bool in_block(std::int64_t row) const;

  void read_exact(std::uint64_t offset, char* into, std::size_t bytes);
  SignalLine row_of_values(const std::vector<double>& values);
  void convert_rows(std::int64_t row, std::size_t count, SignalLine* out);
  PackedRows rows_in_block(std::int64_t row, std::size_t count) const;
  bool next_row_read(SignalLine& row);
  SignalLine row_of_binary(std::int64_t row);
  void note_time(double t);
  [[noreturn]] void unusable(const std::string& why);

  int unit_;
  std::string shown_name_;
  std::uint64_t size_ = 0;
  std::vector<RawPlot> plots_;
  std::vector<std::size_t> transient_;  // indices of the transient plots
  std::vector<RowSources> sources_;     // per transient plot
  std::vector<Run> runs_;
  std::optional<RawFault> pending_fault_;  // met reading a text file through
  // What a run stopped in the simulator left after the last plot's points.
  struct StoppedRun {
    std::uint64_t bytes = 0;
    std::int64_t points = 0;
  };
  std::optional<StoppedRun> stopped_;
  bool stopped_printed_ = false;
  bool stepped_ = false;
  bool note_due_ = false;
  bool note_printed_ = false;

  // The current run.
  std::size_t current_ = 0;
  bool started_ = false;
  std::int64_t next_ = 0;  // point index in the plot
  // Rows [fast_from_, fast_end_) of a binary run are converted in batches
  // straight from the block (the first two pass the check for a repeat).
  std::int64_t fast_from_ = 0;
  std::int64_t fast_end_ = 0;
  ByteLines lines_;
  ByteLines last_lines_;  // for last_row() of a text run
  std::vector<double> last_values_;
  std::int64_t record_ = 0;
  std::vector<double> values_;

  // Binary blocks: rows [block_first_, block_first_ + block_rows_) of the
  // current plot, as whole points or, for fast access (and points too long
  // for a block), one area per variable in `slots_`.
  std::vector<char> block_;
  bool whole_points_ = true;
  std::int64_t block_first_ = -1;
  std::int64_t block_rows_ = 0;
  std::vector<std::size_t> slots_;  // variables read one by one
  // Where the value of a row's source variable stands in the block: at
  // offset + (row - block_first_) * stride, `width` bytes.
  struct Pick {
    std::uint64_t offset = 0;
    std::uint64_t stride = 0;
    std::uint64_t width = 0;
    bool used = false;
  };
  std::array<Pick, 7> picks_{};
  std::array<Pick, 7> minus_picks_{};
  // The width of every trace when each is one variable of whole points, else 0.
  std::uint64_t plain_width_ = 0;
};

}  // namespace hbloss
