#include "hbloss/raw_source.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "freefmt/files.h"
#include "freefmt/run_end.h"
#include "hbloss/console_line.h"
#include "hbloss/file_units.h"
#include "hbloss/step_log.h"
#include "hbloss/trace_match.h"

namespace hbloss {
namespace {

// The variable of each signal's trace name, or the two of a V(a,b).
RowSources row_sources_by_name(const std::vector<std::string>& variables, const TraceNames& names,
                               std::string_view shown_name) {
  const SignalSources by_name = sources_by_name(variables, names);
  check_names_held(variables, "the variables of " + std::string(shown_name), names, by_name);
  RowSources sources;
  std::copy(by_name.begin(), by_name.end(), sources.begin() + 1);
  return sources;
}

// Labels without names: column k of a text export of the file's first six
// traces is variable k-1.
RowSources sources_by_position(const std::vector<std::string>& variables, const Columns& columns,
                               std::string_view shown_name) {
  const std::array<std::int32_t, signal_count> column_of{columns.ic_vm,  columns.ic_vdhi, columns.ic_vload,
                                                         columns.ic_id1, columns.ic_id2,  columns.ic_iload};
  RowSources sources;
  bool usable = true;
  for (std::size_t s = 0; s < signal_count; ++s) {
    const auto variable = static_cast<std::size_t>(column_of[s] - 1);
    if (variable < variables.size()) {
      sources[1 + s].column = variable;
      continue;
    }
    console_line("Label " + std::string(signal_labels[s]) + " is in column " + std::to_string(column_of[s]) + ", but " +
                 std::string(shown_name) + " holds only " + std::to_string(variables.size()) +
                 " variables (the time and " + std::to_string(variables.size() - 1) + " traces)");
    usable = false;
  }
  if (!usable) freefmt::stop_with_status(1);
  return sources;
}

// Positional labels on a file of more than six traces take its first ones,
// which are seldom the six the user means.
std::optional<std::string> position_note(const std::vector<std::string>& variables, const RowSources& sources) {
  if (variables.size() <= 1 + signal_count) return std::nullopt;
  std::string note = "Note: the labels take the traces by position:";
  for (std::size_t s = 0; s < signal_count; ++s) {
    note += ' ';
    note += signal_labels[s];
    note += '=';
    note += variables[sources[1 + s].column];
  }
  note += "; name them in input.txt to choose others";
  return note;
}

// A stepped LTspice file whose log does not give one step line per run.
std::optional<std::string> log_note(std::string_view shown_name, std::size_t runs) {
  const std::string log = log_name_for(shown_name);
  const std::size_t folder_end = log.find_last_of("/\\");
  std::string note = "Note: no ";
  note += log.substr(folder_end == std::string::npos ? 0 : folder_end + 1);
  note += " with " + std::to_string(runs) + " .step lines beside ";
  note += shown_name;
  note += ": the runs are numbered only";
  return note;
}

}  // namespace

RawSource::RawSource(std::string shown_name, const TraceNames& names, const Columns& columns)
    : shown_name_(std::move(shown_name)), raw_(data_unit, shown_name_) {
  freefmt::ActiveRoutine scope{"RawSource", "raw_source"};
  for (std::size_t plot = 0; plot < raw_.plot_count(); ++plot) {
    const std::vector<std::string>& variables = raw_.plot_names(plot);
    const RowSources sources = names.any_named ? row_sources_by_name(variables, names, shown_name_)
                                               : sources_by_position(variables, columns, shown_name_);
    raw_.set_sources(plot, sources);
    if (!names.any_named && !position_note_) position_note_ = position_note(variables, sources);
  }
  if (raw_.stepped()) log_steps_ = read_step_lines(log_name_for(shown_name_));
  // An ngspice file of several plots never has a log: only a stepped
  // LTspice plot takes its step values from one.
  if (raw_.stepped() && raw_.plot_count() == 1 && log_steps_.size() != raw_.run_count()) {
    log_note_ = log_note(shown_name_, raw_.run_count());
  }
}

void RawSource::before_block() {
  raw_.note_stopped_run();
  if (!notes_printed_) {
    notes_printed_ = true;
    for (const std::optional<std::string>& note : {position_note_, log_note_}) {
      if (note) console_line(*note);
    }
  }
  raw_.note_compression();
}

bool RawSource::next_run(std::optional<StepLine>& step) {
  if (!started_ && raw_.stepped()) {
    // Stepped: every run has its step line, so the run before the first
    // step holds no line.
    started_ = true;
    step.reset();
    in_run_ = false;
    return true;
  }
  started_ = true;
  if (!raw_.next_run()) {
    freefmt::close_file(data_unit);
    return false;
  }
  ++runs_begun_;
  if (raw_.stepped()) {
    step = parse_step_line(step_text(log_steps_, runs_begun_, raw_.run_count()));
  } else {
    step.reset();
  }
  in_run_ = true;
  return true;
}

bool RawSource::next_line(SignalLine& line) { return next_lines(std::span<SignalLine>(&line, 1)) == 1; }

std::size_t RawSource::next_lines(std::span<SignalLine> lines) {
  // The routine that reads the rows, in a failure report's traceback, as a
  // text table's.
  freefmt::ActiveRoutine scope{"next_line", "raw_source"};
  const std::size_t count = in_run_ ? raw_.next_rows(lines) : 0;
  if (count == lines.size()) return count;
  in_run_ = false;
  // The run's block follows: the notes that are due go before it.
  before_block();
  return count;
}

std::size_t RawSource::store_lines(StreamedAverage& points, const double& t1) {
  freefmt::ActiveRoutine scope{"next_line", "raw_source"};
  if (!in_run_) return 0;
  // A row whose time as held is above zero and at or after t1 is stored as
  // held: its time is its absolute value, and gives no note of compressed
  // data. Any other row is left to next_lines, which looks at the sign.
  const double from = std::max(t1, std::numeric_limits<double>::denorm_min());
  std::size_t stored = 0;
  for (;;) {
    const PackedRows rows = raw_.packed_rows();
    if (rows.count == 0) return stored;
    const std::size_t taken =
        rows.width == 4 ? points.store_in_place<float>(rows, from) : points.store_in_place<double>(rows, from);
    raw_.pass_rows(taken);
    stored += taken;
    if (taken < rows.count) return stored;
  }
}

void RawSource::replay_run() {
  raw_.rewind();
  in_run_ = true;
}

std::optional<double> RawSource::run_bus_voltage() {
  if (!in_run_) return std::nullopt;
  return raw_.last_row()[1 + v_bus];
}

std::optional<double> RawSource::run_end_time() {
  if (!in_run_) return std::nullopt;
  return raw_.last_row()[0];
}

}  // namespace hbloss
