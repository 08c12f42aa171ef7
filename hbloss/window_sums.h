// The sums of a window that need not run from t1 to the run's last point:
// it may end at a given time and start a given span before its end, and it
// may be cut into periods. Beside the energies of the averaging, the sums of
// the three currents (mean, square, peak). The points come one at a time, in
// the order they are stored, as to StreamedAverage: the same sums whether a
// run is summed as it is read or from its stored points.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "hbloss/power_sums.h"
#include "hbloss/results.h"

namespace hbloss {

// One current over the steps: the sum of (a + b) × 0.5 × ddt, the sum of
// (a × a + a × b + b × b) / 3.0 × ddt (exact for a straight line), and the
// largest |value| (NaN once any value is NaN).
struct CurrentSums {
  double mean = 0.0;
  double square = 0.0;
  double peak = 0.0;
};

// The three currents in the order of the report: low side, high side, load.
inline constexpr std::array<std::size_t, 3> measured_currents{1 + i_lo, 1 + i_hi, 1 + i_load};

struct StepSums {
  PowerSums power;
  std::array<CurrentSums, 3> currents;
};

// The figures of the steps summed.
Figures figures_of(const StepSums& sums);

struct PeriodSums {
  double start;  // s
  double end;    // s
  StepSums sums;
};

struct WindowPlan {
  // Where the window starts. At t1 (start_at_t1), the start lies on the
  // step from point 1 to point 2 as in the averaging of today. Otherwise it
  // lies in the step up to the first point at or after it, and a start below
  // point 1 by no more than `start_tolerance` is point 1's time.
  double start = 0.0;
  bool start_at_t1 = true;
  double start_tolerance = 0.0;
  // The window ends at this time when the run reaches it, else at its last
  // point.
  std::optional<double> end;
  // The window's end as known before the points (only the cutting into
  // periods needs it).
  double window_end = 0.0;
  double vhi = 0.0;  // the bus voltage the high side sees
  bool currents = false;
  std::optional<double> period_frequency;  // cut into periods of this frequency
};

class WindowSums {
 public:
  explicit WindowSums(const WindowPlan& plan);

  void store(const SignalLine& point);
  // The points in turn, as store() one by one; the steps that neither reach
  // the end time nor a period's end are summed with no copy of each point.
  void store_all(std::span<const SignalLine> points);
  std::size_t size() const { return count_; }

  // After the last point:
  // whether the start lies further below point 1 than the plan allows;
  bool starts_before_first() const { return starts_before_first_; }
  // whether a point at or after the end time came (the window ends there);
  bool reached_end() const { return reached_end_; }
  const SignalLine& last_point() const { return previous_; }
  // the bus voltage at the end time, once reached;
  double end_bus_voltage() const { return end_bus_; }
  double window_start() const { return window_start_; }
  double window_end() const { return reached_end_ ? *plan_.end : previous_[0]; }
  StepSums sums() const;
  // the whole periods, in order.
  const std::vector<PeriodSums>& periods() const { return periods_; }

 private:
  enum class Phase { first, second, seeking, window, done };

  void begin_window(const SignalLine& a);
  void step(const SignalLine& p, const SignalLine& q);
  void end_window(const SignalLine& first_after, const SignalLine& p, const SignalLine& q);
  void add(const SignalLine& b, const SignalLine& p, const SignalLine& q);
  void cut(const SignalLine& b, const SignalLine& p, const SignalLine& q);
  void begin_period(const SignalLine& a);
  void next_boundary();

  WindowPlan plan_;
  Phase phase_;
  std::size_t count_ = 0;
  SignalLine previous_{};  // the point stored last
  SignalLine from_{};      // where the window's next step begins
  double window_start_ = 0.0;
  bool starts_before_first_ = false;
  bool reached_end_ = false;
  double end_bus_ = 0.0;
  // The window's sums; its peaks leave out the points of the period being
  // summed, which that period's peaks hold until it ends.
  StepSums sums_;

  bool cutting_ = false;
  double boundary_ = 0.0;  // the end of the period being summed
  double snap_ = 0.0;      // a boundary this close to the window's end is its end
  double period_start_ = 0.0;
  std::size_t boundaries_ = 0;
  StepSums period_sums_;
  std::vector<PeriodSums> periods_;
};

}  // namespace hbloss
