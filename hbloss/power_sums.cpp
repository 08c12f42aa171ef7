#include "hbloss/power_sums.h"

#include <cmath>

namespace hbloss {
namespace {

constexpr std::size_t vm = 1 + v_sw;
constexpr std::size_t vload = 1 + v_load;
constexpr std::size_t aid1 = 1 + i_lo;
constexpr std::size_t aid2 = 1 + i_hi;
constexpr std::size_t aiload = 1 + i_load;

}  // namespace

SignalLine values_at(const SignalLine& a, const SignalLine& b, const double& t1) {
  const double tfr = (b[0] == a[0]) ? 0.0 : (t1 - a[0]) / (b[0] - a[0]);
  SignalLine at{};
  at[0] = t1;
  for (std::size_t k = 1; k < at.size(); ++k) at[k] = a[k] + tfr * (b[k] - a[k]);
  return at;
}

void add_step(PowerSums& sums, const SignalLine& a, const SignalLine& b, const double& vhi, const double& ddt) {
  sums.fsum1 = sums.fsum1 + (a[aid1] + b[aid1]) * (a[vm] + b[vm]) * 0.25 * ddt;
  sums.fsum2 = sums.fsum2 + (a[aid2] + b[aid2]) * ((vhi + vhi) - a[vm] - b[vm]) * 0.25 * ddt;
  sums.fsuml = sums.fsuml + (a[aiload] + b[aiload]) * (a[vload] + b[vload]) * 0.25 * ddt;
  sums.fsumt = sums.fsumt + ddt;
}

Results results_of(PowerSums sums) {
  sums.fsum1 = std::fabs(sums.fsum1);
  sums.fsum2 = std::fabs(sums.fsum2);
  sums.fsuml = std::fabs(sums.fsuml);
  return {sums.fsum1 / sums.fsumt, sums.fsum2 / sums.fsumt, std::fabs(sums.fsuml / sums.fsumt),
          (sums.fsum1 + sums.fsum2) / std::fabs(sums.fsuml) * 100.0};
}

void StreamedAverage::store(const SignalLine& point) {
  if (count_ == 1) {
    // The partial step from t1 to point 2.
    add_step(sums_, values_at(first_, point, t1_), point, vhi_, point[0] - t1_);
  } else if (count_ > 1) {
    add_step(sums_, previous_, point, vhi_, point[0] - previous_[0]);
  } else {
    first_ = point;
  }
  previous_ = point;
  ++count_;
}

}  // namespace hbloss
