// The pulse widths of the carrier periods: where the triangular carrier meets
// each half-bridge's sine reference (natural sampling), or the reference held
// from the period's start (regular sampling). Pure arithmetic: nothing here
// touches a file, the console or a global, so it may run in any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sinepwm {

// One half-bridge's reference: its amplitude (negated for b of the unipolar
// full bridge) and its phase at time 0, in degrees.
struct LegReference {
  double vamp;
  double phi0_deg;
};

// The half-bridges with waveforms of their own: a, b, c.
constexpr std::size_t max_legs = 3;

// What every carrier period uses. The carrier runs from y20 down to y10 and
// back in every period; it overshoots the largest reference's range 0..vmax
// by ddv at both ends, so that the pulse width never falls below the dead
// time plus two edges. A modulation index below 1 shrinks the references, not
// the carrier.
struct Carrier {
  double vmax;
  double per_sw;
  double vamp;
  double v0;
  double y10;
  double y20;
  double freq_ac;
  double phi0_deg;
  std::int32_t num_cut;
  std::array<LegReference, max_legs> legs;  // the first leg_count are used
  std::size_t leg_count;                    // as nlegs
  bool third_harmonic;                      // as ithird = 1
  bool regular_sampling;
};

// Where the straight line through (t1, y1) and (t2, y2) meets the reference
// v0 + vamp * sin(2 pi freq_ac t + phi0_deg pi/180) (with the third harmonic:
// v0 + vamp * (sin(phi) + sin(3 phi) / 6)) by Newton's method: xp, the
// intercept time in [t1, t2], and fp, the reference at the last point
// measured. crosses is false, and xp and fp are not set, where the line does
// not cross the reference.
struct Intercept {
  double xp;
  double fp;
  bool crosses;
};
Intercept find_intercept(const double& t1, const double& t2, const double& y1, const double& y2, const double& v0,
                         const double& vamp, const double& freq_ac, const double& phi0_deg, const bool& third_harmonic);

// Finds the intercept time xp of one carrier half (from (t1, y1) to (t2, y2))
// with a leg's reference; false where the half misses it.
using HalfSolver = bool (*)(const double& t1, const double& t2, const double& y1, const double& y2, const Carrier& c,
                            const LegReference& leg, double& xp);

// The HalfSolver of find_intercept, which touches nothing but its arguments.
bool solve_half(const double& t1, const double& t2, const double& y1, const double& y2, const Carrier& c,
                const LegReference& leg, double& xp);

// The pulse widths of one carrier period, as fractions of the period: one
// for each of the first leg_count half-bridges.
using PeriodWidths = std::array<double, max_legs>;

// Each leg's pulse width in carrier period icut (from 1), leg after leg, the
// two carrier halves of a leg solved by `solve` (natural sampling). False
// as soon as a half misses its reference; the widths of the legs after it
// are then not set.
bool period_widths(const std::int32_t& icut, const Carrier& c, HalfSolver solve, PeriodWidths& widths);

}  // namespace sinepwm
