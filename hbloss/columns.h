// Where the six signals stand in a data line read without trace names.
#pragma once

#include <cstdint>

namespace hbloss {

// Without trace names, each data line is read as the time and six signals.
inline constexpr std::int32_t values_per_line = 7;

// Column numbers of the six signals in the simulation table (the time is
// column 1); 0 while a label has not been found.
struct Columns {
  std::int32_t ic_vm = 0;     // V_sw, switch node voltage
  std::int32_t ic_vdhi = 0;   // V_bus, bus voltage
  std::int32_t ic_vload = 0;  // V_load, load voltage
  std::int32_t ic_id1 = 0;    // I_lo, low-side switch current
  std::int32_t ic_id2 = 0;    // I_hi, high-side switch current
  std::int32_t ic_iload = 0;  // I_load, load current
};

}  // namespace hbloss
