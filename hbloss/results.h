// What the averaging of a run gives.
#pragma once

namespace hbloss {

// The four results of the averaging, as the report prints them.
struct Results {
  double loss_lo;     // W
  double loss_hi;     // W
  double load_power;  // W, always positive
  double percent;     // both losses in percent of the load power
};

}  // namespace hbloss
