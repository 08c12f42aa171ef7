// A run averaged over the window the command line asks for, with the
// figures it asks for: one pass over the run as it is read (or over its
// stored points), a second only when what the pass had to assume first (the
// bus voltage at the window's end, and the window's end itself where the
// start or the periods hang on it) proves wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "hbloss/measurements.h"
#include "hbloss/run_source.h"
#include "hbloss/window_sums.h"

namespace hbloss {

// What a pass assumes before it has seen the run's points.
struct WindowGuess {
  double vhi = 0.0;         // the bus voltage at the window's end
  double window_end = 0.0;  // s
};

struct PeriodFigures {
  double start;  // s
  double end;    // s
  Figures figures;
};

struct MeasuredRun {
  std::int64_t lines = 0;
  std::size_t points = 0;            // stored from t1 on
  bool starts_before_first = false;  // the periods reach before point 1
  std::optional<Figures> figures;    // with a report
  double window_start = 0.0;
  double window_end = 0.0;
  bool ends_before_end = false;  // the run ends before the end time
  std::vector<PeriodFigures> periods;
  WindowGuess found;  // what the run proved: the next run's guess
};

// Reads the current run of `source` and averages it as `m` asks. A run with
// fewer than two points has no figures.
MeasuredRun measure_run(RunSource& source, const double& t1, const Measurements& m, const WindowGuess& guess);

}  // namespace hbloss
