// The simulator's raw waveform file as a source of runs: each transient
// plot, and each step of a stepped LTspice plot, is a run; its step line
// comes from the log beside the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hbloss/columns.h"
#include "hbloss/labels.h"
#include "hbloss/raw_runs.h"
#include "hbloss/run_source.h"

namespace hbloss {

class RawSource final : public RunSource {
 public:
  // The raw file open as file 192 (RawRuns::starts_raw). With trace names
  // each signal comes from the variable of its name (a V(a,b) the file does
  // not hold from V(a) - V(b)); without them `columns` k take variable k-1,
  // as in a text export of the first six variables. A name or a column the
  // file does not hold ends the run with console lines and exit status 1.
  RawSource(std::string shown_name, const TraceNames& names, const Columns& columns);

  bool next_run(std::optional<StepLine>& step) override;
  bool next_line(SignalLine& line) override;
  std::size_t next_lines(std::span<SignalLine> lines) override;
  std::size_t store_lines(StreamedAverage& points, const double& t1) override;
  bool stepped() const override { return raw_.stepped(); }
  // A raw file is read again from a run's first row at will, and a run's
  // last row is read first, without going through the run.
  bool can_replay() const override { return true; }
  void replay_run() override;
  std::optional<double> run_bus_voltage() override;
  std::optional<double> run_end_time() override;

 private:
  std::string shown_name_;
  RawRuns raw_;
  std::vector<std::string> log_steps_;
  bool started_ = false;
  bool in_run_ = false;
  std::size_t runs_begun_ = 0;
  // What the console says before the first block, after the stopped-run
  // note and before the compression note.
  std::optional<std::string> position_note_;
  std::optional<std::string> log_note_;
  bool notes_printed_ = false;

  // The notes that are due, each once, before a block.
  void before_block();
};

}  // namespace hbloss
