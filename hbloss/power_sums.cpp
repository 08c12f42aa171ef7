/*
 * Divides the summed energies by the summed time for mean powers, and the two losses by the load
 * for a percentage.
 */
#include "hbloss/power_sums.h"

#include <cmath>

namespace hbloss {

Results results_of(PowerSums sums) {
  sums.fsum1 = std::fabs(sums.fsum1);
  sums.fsum2 = std::fabs(sums.fsum2);
  sums.fsuml = std::fabs(sums.fsuml);
  return {sums.fsum1 / sums.fsumt, sums.fsum2 / sums.fsumt, std::fabs(sums.fsuml / sums.fsumt),
          (sums.fsum1 + sums.fsum2) / std::fabs(sums.fsuml) * 100.0};
}

}  // namespace hbloss
