// What the averaging of a run gives, and the figures the options add.
#pragma once

#include <array>

namespace hbloss {

// The four results of the averaging, as the report prints them.
struct Results {
  double loss_lo;     // W
  double loss_hi;     // W
  double load_power;  // W, always positive
  double percent;     // both losses in percent of the load power
};

// Mean, RMS and peak of a current over a window, A.
struct CurrentFigures {
  double mean;
  double rms;
  double peak;
};

// What a window or a period gives: the four results and what the command
// line may ask beyond them.
struct Figures {
  Results results;
  double efficiency;                       // percent
  std::array<CurrentFigures, 3> currents;  // low side, high side, load
};

// A period's figures, from its start to its end.
struct PeriodFigures {
  double start;  // s
  double end;    // s
  Figures figures;
};

}  // namespace hbloss
