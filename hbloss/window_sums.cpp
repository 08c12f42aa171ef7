#include "hbloss/window_sums.h"

#include <array>
#include <cmath>
#include <limits>

namespace hbloss {
namespace {

// Once NaN, the peak stays NaN: no comparison with it holds.
void add_peak(CurrentSums& sums, const double& value) {
  const double magnitude = std::fabs(value);
  if (magnitude > sums.peak || std::isnan(magnitude)) sums.peak = magnitude;
}

void add_peaks(StepSums& sums, const SignalLine& point) {
  for (std::size_t c = 0; c < measured_currents.size(); ++c) add_peak(sums.currents[c], point[measured_currents[c]]);
}

// The largest of two peaks, exactly (NaN stays).
void fold_peaks(StepSums& into, const StepSums& from) {
  for (std::size_t c = 0; c < measured_currents.size(); ++c) add_peak(into.currents[c], from.currents[c].peak);
}

// What the step from a to b adds: the energies as the averaging adds them
// and, when asked, the currents' sums. Made once for a step that the window
// and a period both hold whole.
struct StepTerms {
  double fsum1;
  double fsum2;
  double fsuml;
  double ddt;
  std::array<double, 3> mean;
  std::array<double, 3> square;
};

StepTerms terms_of(const SignalLine& a, const SignalLine& b, const double& vhi, const bool& currents) {
  constexpr std::size_t vm = 1 + v_sw;
  constexpr std::size_t vload = 1 + v_load;
  constexpr std::size_t aid1 = 1 + i_lo;
  constexpr std::size_t aid2 = 1 + i_hi;
  constexpr std::size_t aiload = 1 + i_load;
  StepTerms t;
  t.ddt = b[0] - a[0];
  // As add_step adds them.
  t.fsum1 = (a[aid1] + b[aid1]) * (a[vm] + b[vm]) * 0.25 * t.ddt;
  t.fsum2 = (a[aid2] + b[aid2]) * ((vhi + vhi) - a[vm] - b[vm]) * 0.25 * t.ddt;
  t.fsuml = (a[aiload] + b[aiload]) * (a[vload] + b[vload]) * 0.25 * t.ddt;
  if (!currents) return t;
  for (std::size_t c = 0; c < measured_currents.size(); ++c) {
    const double x = a[measured_currents[c]];
    const double y = b[measured_currents[c]];
    t.mean[c] = (x + y) * 0.5 * t.ddt;
    t.square[c] = (x * x + x * y + y * y) / 3.0 * t.ddt;
  }
  return t;
}

// Adds the terms of a step.
void add_terms(StepSums& sums, const StepTerms& t, const bool& currents) {
  sums.power.fsum1 = sums.power.fsum1 + t.fsum1;
  sums.power.fsum2 = sums.power.fsum2 + t.fsum2;
  sums.power.fsuml = sums.power.fsuml + t.fsuml;
  sums.power.fsumt = sums.power.fsumt + t.ddt;
  if (!currents) return;
  for (std::size_t c = 0; c < measured_currents.size(); ++c) {
    sums.currents[c].mean = sums.currents[c].mean + t.mean[c];
    sums.currents[c].square = sums.currents[c].square + t.square[c];
  }
}

// Adds the step from a to b, and b's peaks.
void add_step_sums(StepSums& sums, const SignalLine& a, const SignalLine& b, const double& vhi, const bool& currents) {
  add_terms(sums, terms_of(a, b, vhi, currents), currents);
  if (currents) add_peaks(sums, b);
}

}  // namespace

Figures figures_of(const StepSums& sums) {
  Figures f{results_of(sums.power), 0.0, {}};
  const double lo = std::fabs(sums.power.fsum1);
  const double hi = std::fabs(sums.power.fsum2);
  const double load = std::fabs(sums.power.fsuml);
  f.efficiency = load / (load + lo + hi) * 100.0;
  const double fsumt = sums.power.fsumt;
  for (std::size_t c = 0; c < f.currents.size(); ++c) {
    const CurrentSums& s = sums.currents[c];
    f.currents[c] = {s.mean / fsumt, std::sqrt(s.square / fsumt), s.peak};
  }
  return f;
}

WindowSums::WindowSums(const WindowPlan& plan)
    : plan_(plan), phase_(plan.start_at_t1 ? Phase::first : Phase::seeking) {}

void WindowSums::store(const SignalLine& point) {
  ++count_;
  switch (phase_) {
    case Phase::first:
      break;
    case Phase::second: {
      // The step from point 1 to point 2 holds t1 (and the end time, when it
      // comes before point 2: the window is then that one step).
      begin_window(values_at(previous_, point, plan_.start));
      if (plan_.end && previous_[0] >= *plan_.end) {
        end_window(previous_, previous_, point);
      } else {
        phase_ = Phase::window;
        step(previous_, point);
      }
      break;
    }
    case Phase::seeking:
      if (!(point[0] >= plan_.start)) break;
      if (count_ == 1 || point[0] == plan_.start) {
        if (point[0] - plan_.start > plan_.start_tolerance) {
          starts_before_first_ = true;
          phase_ = Phase::done;
          break;
        }
        phase_ = Phase::window;
        begin_window(point);
      } else {
        phase_ = Phase::window;
        begin_window(values_at(previous_, point, plan_.start));
        step(previous_, point);
      }
      break;
    case Phase::window:
      step(previous_, point);
      break;
    case Phase::done:
      break;
  }
  if (phase_ == Phase::first) phase_ = Phase::second;
  previous_ = point;
}

void WindowSums::store_all(std::span<const SignalLine> points) {
  std::size_t k = 0;
  while (k < points.size()) {
    if (phase_ != Phase::window) {
      store(points[k++]);
      continue;
    }
    // The steps up to the first point at or after the end time or the
    // period's end, with the sums in locals, which no store of the loop can
    // reach: they stay in registers.
    double limit = std::numeric_limits<double>::infinity();
    if (plan_.end) limit = *plan_.end;
    if (cutting_ && boundary_ < limit) limit = boundary_;
    StepSums window = sums_;
    StepSums period = period_sums_;
    const bool cutting = cutting_;
    const bool currents = plan_.currents;
    const double vhi = plan_.vhi;
    const SignalLine* from = &from_;
    const std::size_t first = k;
    for (; k < points.size() && points[k][0] < limit; ++k) {
      const StepTerms terms = terms_of(*from, points[k], vhi, currents);
      add_terms(window, terms, currents);
      if (cutting) add_terms(period, terms, currents);
      // A point of a period counts for the window's peak when its period ends.
      if (currents) add_peaks(cutting ? period : window, points[k]);
      from = &points[k];
    }
    sums_ = window;
    period_sums_ = period;
    if (k > first) {
      from_ = *from;
      previous_ = *from;
      count_ += k - first;
    }
    if (k < points.size()) store(points[k++]);
  }
}

void WindowSums::begin_window(const SignalLine& a) {
  from_ = a;
  window_start_ = a[0];
  if (plan_.currents) add_peaks(sums_, a);
  if (!plan_.period_frequency) return;
  cutting_ = true;
  snap_ = 1e-9 * (1.0 / *plan_.period_frequency);
  begin_period(a);
  next_boundary();
}

// The step from where the window stands to q, on the line through p and q;
// it ends the window when q is at or after the end time.
void WindowSums::step(const SignalLine& p, const SignalLine& q) {
  if (plan_.end && q[0] >= *plan_.end) {
    end_window(q, p, q);
  } else {
    add(q, p, q);
  }
}

// The last step, to the end time: at `first_after`, the first point at or
// after it, when that is its time, else on the line through p and q.
void WindowSums::end_window(const SignalLine& first_after, const SignalLine& p, const SignalLine& q) {
  const SignalLine e = first_after[0] == *plan_.end ? first_after : values_at(p, q, *plan_.end);
  add(e, p, q);
  reached_end_ = true;
  end_bus_ = e[1 + v_bus];
  phase_ = Phase::done;
}

void WindowSums::add(const SignalLine& b, const SignalLine& p, const SignalLine& q) {
  const StepTerms terms = terms_of(from_, b, plan_.vhi, plan_.currents);
  add_terms(sums_, terms, plan_.currents);
  if (!cutting_) {
    if (plan_.currents) add_peaks(sums_, b);
  } else if (boundary_ > b[0]) {
    // The period being summed holds the whole step.
    add_terms(period_sums_, terms, plan_.currents);
    if (plan_.currents) add_peaks(period_sums_, b);
  } else {
    cut(b, p, q);
  }
  from_ = b;
}

// The part of the step up to b that each period holds: a boundary on b
// takes b's values, one before it those on the line through p and q.
void WindowSums::cut(const SignalLine& b, const SignalLine& p, const SignalLine& q) {
  // A period's part begins where the step does, or at the boundary before.
  SignalLine from = from_;
  bool ends_on_b = false;
  while (cutting_ && boundary_ <= b[0]) {
    ends_on_b = boundary_ == b[0];
    const SignalLine x = ends_on_b ? b : values_at(p, q, boundary_);
    add_step_sums(period_sums_, from, x, plan_.vhi, plan_.currents);
    periods_.push_back({period_start_, boundary_, period_sums_});
    fold_peaks(sums_, period_sums_);
    begin_period(x);
    from = x;
    next_boundary();
  }
  if (cutting_ && !ends_on_b) add_step_sums(period_sums_, from, b, plan_.vhi, plan_.currents);
  // Past the last whole period, the window's peak takes its points itself.
  if (!cutting_ && plan_.currents) add_peaks(sums_, b);
}

StepSums WindowSums::sums() const {
  StepSums sums = sums_;
  // The points of a period still open.
  if (cutting_) fold_peaks(sums, period_sums_);
  return sums;
}

void WindowSums::begin_period(const SignalLine& a) {
  period_start_ = a[0];
  period_sums_ = {};
  if (plan_.currents) add_peaks(period_sums_, a);
}

// Boundary j is the window's start + j / F; one within the snap of the
// window's end is its end, one after it ends the cutting. A boundary that
// does not come after the one before (periods too short for the times to
// tell apart) ends it too.
void WindowSums::next_boundary() {
  ++boundaries_;
  double b = window_start_ + static_cast<double>(boundaries_) / *plan_.period_frequency;
  if (std::fabs(b - plan_.window_end) <= snap_) b = plan_.window_end;
  if (!(b <= plan_.window_end) || !(b > period_start_)) {
    cutting_ = false;
    return;
  }
  boundary_ = b;
}

}  // namespace hbloss
