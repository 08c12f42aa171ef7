// Where the runs of a simulation come from: a table holds one run, or one
// run per step of a swept simulation. The driver takes the runs one after
// another and each run's data lines in order, already mapped to the signals,
// so that the averaging and the report need not know the file's layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "hbloss/power_sums.h"
#include "hbloss/signals.h"
#include "hbloss/step_line.h"

namespace hbloss {

// The first data line of a run whose time is before the time of the line
// before it: its record (counted as failure reports count them) and the two
// times.
struct TimeGoingBack {
  std::int64_t record = 0;
  double time = 0.0;
  double time_before = 0.0;
};

class RunSource {
 public:
  virtual ~RunSource() = default;

  // Begins the next run; false when the table holds no further run. The
  // first call begins the run of the lines before the first step, with no
  // step line (that run may hold no data line); each later call begins the
  // run that `step` introduces. Call it only once the run before has ended.
  virtual bool next_run(std::optional<StepLine>& step) = 0;

  // The next data line of the current run; false when the run has ended (at
  // the next step or at the end of the table). A fault in the data ends the
  // program's run inside with its failure report.
  virtual bool next_line(SignalLine& line) = 0;

  // The next data lines of the current run, as next_line gives them, into
  // `lines`: how many. Fewer than lines.size() only when the run has ended
  // (next_line is not called again after it said so). A source that holds
  // its rows in blocks fills the whole span at once, with no call per line.
  virtual std::size_t next_lines(std::span<SignalLine> lines) {
    std::size_t count = 0;
    while (count < lines.size() && next_line(lines[count])) ++count;
    return count;
  }

  // Completes line k of the batch that next_lines gave last with its bus
  // voltage. A source may give a batch's bus voltages unconverted (as NaN):
  // of all of a run's, only its last stored point's is used, and converting
  // each would take a seventh of reading a text table. The reader completes
  // the last line of each batch that it stores.
  virtual void complete_bus_voltage(SignalLine& /*line*/, std::size_t /*k*/) {}

  // Stores the next data lines of the current run into `points` while their
  // time is at or after t1, as next_lines and points.store one by one would:
  // how many. A source that holds its rows in blocks the averaging can read
  // in place (a binary raw file) stores them with no copy of each line; any
  // other stores none, and so may this one where a line is not plain (it is
  // left to next_lines). Called only where the storing rule stores every
  // such line as it comes: two points stored, the line before at or after t1.
  virtual std::size_t store_lines(StreamedAverage& /*points*/, const double& /*t1*/) { return 0; }

  // Whether a step has begun so far: after the first run has ended, whether
  // the table is stepped.
  virtual bool stepped() const = 0;

  // Whether the current run can be read again from its first data line (a
  // regular file can, a pipe cannot). A run that can is averaged as it is
  // read, without keeping its points.
  virtual bool can_replay() const { return false; }

  // Goes back to the current run's first data line: next_line gives the same
  // lines again, to the same end. Only where can_replay().
  virtual void replay_run() {}

  // A likely bus voltage of a run's last point (the table's last line holds
  // the last run's), or none. Only a guess: a wrong one costs a second pass
  // over the run.
  virtual std::optional<double> bus_voltage_hint() { return std::nullopt; }

  // The bus voltage of the current run's last point, when the source can
  // read it before the run's lines (a binary raw file can): then the run is
  // summed once, with the right value.
  virtual std::optional<double> run_bus_voltage() { return std::nullopt; }

  // Where the time first went back within a run so far, when the source
  // keeps watch (a text table does).
  virtual std::optional<TimeGoingBack> first_time_going_back() const { return std::nullopt; }
};

}  // namespace hbloss
