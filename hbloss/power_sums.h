// The step sums of the averaging. The averaging of stored points and that of
// a run summed as it is read are both made of these, so that both make the
// same operations in the same order and give the same bits.
#pragma once

#include <cstddef>
#include <span>

#include "hbloss/packed_rows.h"
#include "hbloss/results.h"
#include "hbloss/signals.h"

namespace hbloss {

struct PowerSums {
  double fsum1 = 0.0;  // low-side energy
  double fsum2 = 0.0;  // high-side energy
  double fsuml = 0.0;  // load energy
  double fsumt = 0.0;  // length of the steps
};

// The values at t1 on the straight line through points a and b (extended
// backwards when t1 lies before a). A repeated time has no step to take a
// fraction of: the values at t1 are then those of a.
inline SignalLine values_at(const SignalLine& a, const SignalLine& b, const double& t1) {
  const double tfr = (b[0] == a[0]) ? 0.0 : (t1 - a[0]) / (b[0] - a[0]);
  SignalLine at{};
  at[0] = t1;
  for (std::size_t k = 1; k < at.size(); ++k) at[k] = a[k] + tfr * (b[k] - a[k]);
  return at;
}

// Adds the step from a to b, of length ddt: for each of the two switches and
// the load, the mean current of the step times its mean voltage times ddt.
// The high side sees the bus voltage vhi minus the switch node voltage.
// Inline, as values_at and StreamedAverage::store: they run once per point.
inline void add_step(PowerSums& sums, const SignalLine& a, const SignalLine& b, const double& vhi, const double& ddt) {
  constexpr std::size_t vm = 1 + v_sw;
  constexpr std::size_t vload = 1 + v_load;
  constexpr std::size_t aid1 = 1 + i_lo;
  constexpr std::size_t aid2 = 1 + i_hi;
  constexpr std::size_t aiload = 1 + i_load;
  sums.fsum1 = sums.fsum1 + (a[aid1] + b[aid1]) * (a[vm] + b[vm]) * 0.25 * ddt;
  sums.fsum2 = sums.fsum2 + (a[aid2] + b[aid2]) * ((vhi + vhi) - a[vm] - b[vm]) * 0.25 * ddt;
  sums.fsuml = sums.fsuml + (a[aiload] + b[aiload]) * (a[vload] + b[vload]) * 0.25 * ddt;
  sums.fsumt = sums.fsumt + ddt;
}

// The average powers over the steps summed.
Results results_of(PowerSums sums);

// The averaging of a run whose points come one at a time, in order, from
// the first point at or after t1 on: the start time then lies in the step
// from point 1 to point 2. The high side needs the bus voltage of the last
// point, known only at the end: the sums are made with a guess, which the
// caller checks against last_bus_voltage().
class StreamedAverage {
 public:
  StreamedAverage(const double& t1, const double& vhi) : t1_(t1), vhi_(vhi) {}

  void store(const SignalLine& point) {
    if (count_ > 1) {
      add_step(sums_, previous_, point, vhi_, point[0] - previous_[0]);
    } else if (count_ == 1) {
      // The partial step from t1 to point 2.
      add_step(sums_, values_at(first_, point, t1_), point, vhi_, point[0] - t1_);
    } else {
      first_ = point;
    }
    previous_ = point;
    ++count_;
  }
  // The points in turn, as store() one by one, with no copy of each.
  void store_all(std::span<const SignalLine> points) {
    std::size_t k = 0;
    for (; k < points.size() && count_ < 2; ++k) store(points[k]);
    if (k == points.size()) return;
    // The sums and the bus voltage in locals, which no store of the loop can
    // reach: they stay in registers instead of going to memory every step.
    PowerSums sums = sums_;
    const double vhi = vhi_;
    const SignalLine* previous = &previous_;
    count_ += points.size() - k;
    for (; k < points.size(); ++k) {
      add_step(sums, *previous, points[k], vhi, points[k][0] - (*previous)[0]);
      previous = &points[k];
    }
    previous_ = *previous;
    sums_ = sums;
  }
  // As store() on each of the rows in turn while its time is at or after
  // `from`, once two points are stored: how many. The rows are read where
  // they stand, traces of type Trace, and only the values the sums use are
  // taken from each. The caller chooses `from` so that every row it lets
  // through is one the storing rule stores as it comes, as it is held.
  template <class Trace>
  std::size_t store_in_place(const PackedRows& rows, const double& from) {
    PowerSums sums = sums_;
    const double vhi = vhi_;
    const char* point = rows.first;
    const char* const end = rows.end();
    auto stored = [&] { return point != end && rows.time(point) >= from; };
    // Two rows a round, the point before and the new one taking turns in a
    // and b, so that no point is copied from one to the other.
    SignalLine a = previous_;
    SignalLine b;
    while (stored()) {
      b = rows.line<Trace>(point);
      point += rows.stride;
      add_step(sums, a, b, vhi, b[0] - a[0]);
      if (!stored()) break;
      a = rows.line<Trace>(point);
      point += rows.stride;
      add_step(sums, b, a, vhi, a[0] - b[0]);
    }
    const std::size_t taken = rows.row_of(point);
    if (taken == 0) return 0;
    previous_ = rows.line<Trace>(point - rows.stride);
    sums_ = sums;
    count_ += taken;
    return taken;
  }
  std::size_t size() const { return count_; }
  // The last point stored.
  const SignalLine& last_point() const { return previous_; }
  double last_bus_voltage() const { return previous_[1 + v_bus]; }
  // With two points or more.
  Results results() const { return results_of(sums_); }

 private:
  double t1_;
  double vhi_;
  std::size_t count_ = 0;
  SignalLine first_{};
  SignalLine previous_{};
  PowerSums sums_;
};

}  // namespace hbloss
