// The simulator's text export as a source of runs: a heading line, then one
// record of values per time point, with a step line before the rows of each
// run of a stepped simulation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "freefmt/read.h"
#include "hbloss/columns.h"
#include "hbloss/labels.h"
#include "hbloss/run_source.h"
#include "hbloss/trace_match.h"

namespace hbloss {

class TextTable final : public RunSource {
 public:
  // Takes the heading line of the table open as file 192, which nothing has
  // read yet (opened once only: a named pipe cannot be opened again). With trace names
  // (names.any_named), each record holds as many values as the heading has
  // names and each signal comes from the column of its name; a heading that
  // does not fit the names ends the run before any data row is read.
  // Otherwise each record holds seven values and `columns` (from 2 to 7)
  // say where the signals are.
  TextTable(const TraceNames& names, const Columns& columns);

  bool next_run(std::optional<StepLine>& step) override;
  bool next_line(SignalLine& line) override;
  std::size_t next_lines(std::span<SignalLine> lines) override;
  void complete_bus_voltage(SignalLine& line, std::size_t k) override;
  bool stepped() const override { return stepped_; }
  bool can_replay() const override { return can_replay_; }
  void replay_run() override;
  // The bus voltage of the table's last line, read with one seek.
  std::optional<double> bus_voltage_hint() override;
  std::optional<TimeGoingBack> first_time_going_back() const override { return time_going_back_; }

 private:
  // next_line's work, inside the caller's routine scope.
  bool read_line(SignalLine& line);

  std::vector<double> values_;  // of the record just read
  // The bus voltage is held unconverted when its column gives no other
  // value: of the row just read, and of each row of the batch.
  bool holds_bus_ = false;
  freefmt::HeldValue bus_;
  std::vector<freefmt::HeldValue> batch_bus_;
  SignalSources sources_{};
  freefmt::RowRules rules_{step_marker, true};
  std::string step_record_;  // the step line that ended the run
  freefmt::RecordMark run_start_;
  std::vector<double> run_start_values_;  // values_ and bus_ when the run began
  freefmt::HeldValue run_start_bus_;
  // The time of the run's line before, none at a run's first line.
  std::optional<double> time_before_;
  std::optional<TimeGoingBack> time_going_back_;
  bool can_replay_ = false;
  bool started_ = false;
  bool run_ended_ = false;
  bool at_end_ = false;
  bool stepped_ = false;
};

}  // namespace hbloss
