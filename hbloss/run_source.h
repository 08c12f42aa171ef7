// Where the runs of a simulation come from: a table holds one run, or one
// run per step of a swept simulation. The driver takes the runs one after
// another and each run's data lines in order, already mapped to the signals,
// so that the averaging and the report need not know the file's layout.
#pragma once

#include <array>
#include <optional>

#include "hbloss/step_line.h"

namespace hbloss {

// One data line mapped to the signals: element 0 is the time, element
// 1 + Signal the signal's value (V_sw, V_bus, V_load, I_lo, I_hi, I_load).
using SignalLine = std::array<double, 7>;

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

  // Whether a step has begun so far: after the first run has ended, whether
  // the table is stepped.
  virtual bool stepped() const = 0;
};

}  // namespace hbloss
