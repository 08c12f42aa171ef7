// The bracketing search of the averaging and the stop it uses when it is
// given a table too short to hold a step.
#pragma once

#include <cstdint>

#include "hbloss/point_table.h"

namespace hbloss {

// Source number the driver passes to `locate`, printed when the table is too
// short so that the call can be told apart.
inline constexpr std::int32_t locate_source_driver = 991;

// Finds the step j of the table xx(1..n) (held in xx[0] to xx[n-1]) that
// holds `value`: xx(j) < value <= xx(j+1) for an ascending table, 1 for a
// value at or below xx(1), n-1 for one at or above xx(n). A table of fewer
// than two entries has no step: the three internal-error lines naming
// `source` are printed and the run ends through stop_mem. xx must hold at
// least n entries.
void locate(const PointTable& xx, const std::int32_t& n, const double& value, std::int32_t& j,
            const std::int32_t& source);

// Gives up the run: no further text, exit status 1, every open file closed.
[[noreturn]] void stop_mem();

}  // namespace hbloss
