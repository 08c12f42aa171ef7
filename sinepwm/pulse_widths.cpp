// The carrier's intercepts with the references and the pulse widths made from
// them, each operation in the order written: the waveform files hold their
// results bit for bit.
#include "sinepwm/pulse_widths.h"

#include <algorithm>
#include <cmath>

namespace sinepwm {
namespace {

constexpr double pi = 3.141592653589793;

// The reference from the sine s of its phase and the sine s3 of three times
// it: with the third harmonic a sixth of it is added, which flattens the top
// so that the fundamental can reach 2/sqrt(3) of the carrier's half span.
double reference_of_sines(const double& s, const double& s3, const double& v0, const double& vamp,
                          const bool& third_harmonic) {
  if (third_harmonic) return v0 + vamp * (s + s3 / 6.0);
  return v0 + vamp * s;
}

// The reference at phase phi.
double reference(const double& phi, const double& v0, const double& vamp, const bool& third_harmonic) {
  if (third_harmonic) return reference_of_sines(std::sin(phi), std::sin(3.0 * phi), v0, vamp, true);
  return reference_of_sines(std::sin(phi), 0.0, v0, vamp, false);
}

// The reference at phase phi and its slope in time (omega the phase's rate),
// for a Newton step. The sine and the cosine of each angle are taken side by
// side, where the compiler makes one sincos call of them.
void reference_and_slope(const double& phi, const double& v0, const double& vamp, const double& omega,
                         const bool& third_harmonic, double& value, double& slope) {
  const double s = std::sin(phi);
  const double c = std::cos(phi);
  if (third_harmonic) {
    const double s3 = std::sin(3.0 * phi);
    const double c3 = std::cos(3.0 * phi);
    value = reference_of_sines(s, s3, v0, vamp, true);
    slope = (vamp * (c + 0.5 * c3)) * omega;
    return;
  }
  value = reference_of_sines(s, 0.0, v0, vamp, false);
  slope = vamp * c * omega;
}

// The largest magnitude a sine takes: 1, and one unit in the last place more
// for a library whose result rounds past it.
constexpr double sine_bound = 1.0 + 0x1p-52;

// True when the line's values ya at t1 and yb at t2 lie strictly on the two
// sides of every value the reference can take, so that the bracket test
// passes whatever the sines at t1 and t2 are (why: CONTRIBUTING, "The bracket
// test without sines"). False says nothing: the test is then made in full.
bool brackets_every_reference(const double& ya, const double& yb, const double& v0, const double& vamp,
                              const bool& third_harmonic) {
  const double at_minus = reference_of_sines(-sine_bound, -sine_bound, v0, vamp, third_harmonic);
  const double at_plus = reference_of_sines(sine_bound, sine_bound, v0, vamp, third_harmonic);
  const double lowest = std::min(at_minus, at_plus);
  const double highest = std::max(at_minus, at_plus);
  return (highest - ya < 0.0 && lowest - yb > 0.0) || (lowest - ya > 0.0 && highest - yb < 0.0);
}

// The pulse width of a period from the reference sampled at its start (the
// carrier's peak) and held: the part of the carrier's span below it.
double sampled_width(const double& t00, const Carrier& c, const LegReference& leg) {
  const double omega = c.freq_ac * 2.0 * pi;
  const double phi0 = leg.phi0_deg * pi / 180.0;
  const double r = reference(omega * t00 + phi0, c.v0, leg.vamp, c.third_harmonic);
  return (r - c.y10) / (c.y20 - c.y10);
}

}  // namespace

Intercept find_intercept(const double& t1, const double& t2, const double& y1, const double& y2, const double& v0,
                         const double& vamp, const double& freq_ac, const double& phi0_deg,
                         const bool& third_harmonic) {
  const double omega = freq_ac * 2.0 * pi;
  const double phi0 = phi0_deg * pi / 180.0;
  Intercept found{0.5 * (t1 + t2), 0.0, true};
  const double sl = (y2 - y1) / (t2 - t1);

  // The line must cross the reference inside the interval; the line's value
  // at t2 is taken from its slope, as the iteration computes it. Where the
  // carrier overshoots the reference's whole range at both ends (every run
  // with a dead time or an edge time, below the third harmonic's top
  // indices), that needs no sine.
  double y = y1 + sl * (t2 - t1);
  if (!brackets_every_reference(y1, y, v0, vamp, third_harmonic)) {
    const double f1 = reference(omega * t1 + phi0, v0, vamp, third_harmonic) - y1;
    const double f2 = reference(omega * t2 + phi0, v0, vamp, third_harmonic) - y;
    if (f1 * f2 > 0.0) {
      found.crosses = false;
      return found;
    }
  }

  // Newton steps kept inside [t1, t2], judged on the mismatch measured
  // before each step; that last step is still applied.
  std::int32_t it = 0;
  for (;;) {
    y = y1 + sl * (found.xp - t1);
    const double phi = omega * found.xp + phi0;
    double slope = 0.0;
    reference_and_slope(phi, v0, vamp, omega, third_harmonic, found.fp, slope);
    const double frhs = found.fp - y;
    const double dfdx = slope - sl;
    const double dx = -(frhs / dfdx);
    double xpnew = found.xp + dx;
    if (xpnew > t2) xpnew = t2;
    if (xpnew < t1) xpnew = t1;
    found.xp = xpnew;
    const double dy = frhs / vamp;
    it = it + 1;
    if (std::fabs(dy) < 1.0e-6) break;
    if (it > 1000) break;
  }
  return found;
}

bool solve_half(const double& t1, const double& t2, const double& y1, const double& y2, const Carrier& c,
                const LegReference& leg, double& xp) {
  const Intercept found = find_intercept(t1, t2, y1, y2, c.v0, leg.vamp, c.freq_ac, leg.phi0_deg, c.third_harmonic);
  xp = found.xp;
  return found.crosses;
}

bool period_widths(const std::int32_t& icut, const Carrier& c, HalfSolver solve, PeriodWidths& widths) {
  // Times come from icut by multiplication, so no rounding builds up.
  const double t00 = c.per_sw * (icut - 1);
  for (std::size_t k = 0; k < c.leg_count; ++k) {
    const LegReference& leg = c.legs[k];
    if (c.regular_sampling) {
      widths[k] = sampled_width(t00, c, leg);
      continue;
    }
    // The pulse is where the carrier lies below the reference: from the
    // falling half's intercept to the rising half's.
    const double t_mid = t00 + c.per_sw * 0.5;
    double xp1 = 0.0;
    double xp2 = 0.0;
    if (!solve(t00, t_mid, c.y20, c.y10, c, leg, xp1)) return false;
    if (!solve(t_mid, t_mid + c.per_sw * 0.5, c.y10, c.y20, c, leg, xp2)) return false;
    widths[k] = (xp2 - xp1) / c.per_sw;
  }
  return true;
}

}  // namespace sinepwm
