// What the user asks the calculator to measure beyond the report of today,
// from the command line: where the window ends, how long it is, and which
// further figures each run's block and the CSV files carry.
#pragma once

#include <cstdint>
#include <optional>

namespace hbloss {

struct Measurements {
  std::optional<double> end;            // --end: the window ends at this time, s
  std::optional<std::int32_t> periods;  // --periods: the window is the last N periods ...
  double frequency = 0.0;               // ... of --frequency, Hz
  bool currents = false;                // --currents: mean, RMS and peak of the three currents
  bool efficiency = false;              // --efficiency
  std::optional<double> per_period;     // --per-period: the window cut into periods of this frequency, Hz

  // Whether any option changes the run: without one it is today's run.
  bool any() const { return end || periods || currents || efficiency || per_period; }
  // Whether the window is other than from t1 to the run's last point.
  bool moves_window() const { return end || periods; }
  // The length of the window with --periods: N / F.
  double span() const { return static_cast<double>(*periods) / frequency; }
};

}  // namespace hbloss
