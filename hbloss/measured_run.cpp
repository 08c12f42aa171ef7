#include "hbloss/measured_run.h"

#include <bit>

#include "hbloss/llcloop.h"

namespace hbloss {
namespace {

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

WindowPlan plan_of(const double& t1, const Measurements& m, const WindowGuess& guess) {
  WindowPlan plan;
  plan.start_at_t1 = !m.periods;
  plan.start = m.periods ? guess.window_end - m.span() : t1;
  plan.start_tolerance = m.periods ? 1e-9 * m.span() : 0.0;
  plan.end = m.end;
  plan.window_end = guess.window_end;
  plan.vhi = guess.vhi;
  plan.currents = m.currents;
  plan.period_frequency = m.per_period;
  return plan;
}

// What a pass found out: the bus voltage at the window's end (at the end
// time, or the last point's) and the window's end.
WindowGuess proven(const WindowSums& sums) {
  return {sums.reached_end() ? sums.end_bus_voltage() : sums.last_point()[1 + v_bus], sums.window_end()};
}

// Whether the pass assumed what it found: then its sums stand. The window's
// end counts only where the start or the periods hang on it.
bool holds(const WindowGuess& assumed, const WindowGuess& found, const Measurements& m) {
  if (!same_bits(assumed.vhi, found.vhi)) return false;
  return !(m.periods || m.per_period) || same_bits(assumed.window_end, found.window_end);
}

// A pass over a run that can be read again, as it is read.
WindowSums pass_over_source(RunSource& source, const double& t1, const Measurements& m, const WindowGuess& guess,
                            std::int64_t& lines) {
  WindowSums sums(plan_of(t1, m, guess));
  read_table(source, t1, m.end, sums, lines);
  return sums;
}

WindowSums pass_over_points(const PointTables& points, const double& t1, const Measurements& m,
                            const WindowGuess& guess) {
  WindowSums sums(plan_of(t1, m, guess));
  for (std::size_t k = 0; k < points.size(); ++k) sums.store(points.point(k));
  return sums;
}

// The guess proven wrong can be wrong again only where the times go back:
// a third pass is the last.
constexpr int passes_at_most = 3;

}  // namespace

MeasuredRun measure_run(RunSource& source, const double& t1, const Measurements& m, const WindowGuess& guess) {
  MeasuredRun run;
  run.found = guess;
  WindowGuess assumed = guess;
  std::optional<WindowSums> sums;
  if (source.can_replay()) {
    sums = pass_over_source(source, t1, m, assumed, run.lines);
    for (int pass = 1; pass < passes_at_most && sums->size() >= 2 && !holds(assumed, proven(*sums), m); ++pass) {
      assumed = proven(*sums);
      source.replay_run();
      sums = pass_over_source(source, t1, m, assumed, run.lines);
    }
  } else {
    // A run that cannot be read again (from a pipe) is kept, and its points
    // give the guess.
    PointTables points;
    read_table(source, t1, m.end, points, run.lines);
    if (points.size() > 0) {
      const std::size_t last = points.size() - 1;
      assumed = {points.vdhi[last], points.tim[last]};
    }
    sums = pass_over_points(points, t1, m, assumed);
    for (int pass = 1; pass < passes_at_most && sums->size() >= 2 && !holds(assumed, proven(*sums), m); ++pass) {
      assumed = proven(*sums);
      sums = pass_over_points(points, t1, m, assumed);
    }
  }

  run.points = sums->size();
  if (run.points < 2) return run;
  run.found = proven(*sums);
  if (sums->starts_before_first()) {
    run.starts_before_first = true;
    return run;
  }
  run.figures = figures_of(sums->sums());
  run.window_start = sums->window_start();
  run.window_end = sums->window_end();
  run.ends_before_end = m.end && !sums->reached_end();
  for (const PeriodSums& period : sums->periods()) {
    run.periods.push_back({period.start, period.end, figures_of(period.sums)});
  }
  return run;
}

}  // namespace hbloss
