// The PWM generator: a symmetric triangular carrier is compared with a sine
// reference, period by period, and the switching points of both half-bridges
// are written as piecewise-linear time/value files.
#include "sinepwm/sine_modulation.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "freefmt/files.h"
#include "freefmt/read.h"
#include "freefmt/run_end.h"
#include "freefmt/write.h"

namespace sinepwm {

double deadt_n = 0.0;
double t_rf_n = 0.0;
double t_dp_n = 0.0;
std::int32_t idp = 0;

namespace {

constexpr const char* source = "sine_modulation";
constexpr double pi = 3.141592653589793;

constexpr int parameter_file = 15;
constexpr int ahi_file = 501;
constexpr int alo_file = 502;
constexpr int bhi_file = 503;
constexpr int blo_file = 504;
constexpr int alo1_file = 701;
constexpr int alo2_file = 702;
constexpr int ahi1_file = 703;
constexpr int ahi2_file = 704;
constexpr int blo1_file = 705;
constexpr int blo2_file = 706;
constexpr int bhi1_file = 707;
constexpr int bhi2_file = 708;

// The waveform files in the order they are opened and closed.
struct WaveformFile {
  int unit;
  const char* name;
};
constexpr WaveformFile main_files[] = {
    {ahi_file, "ahi.txt"}, {alo_file, "alo.txt"}, {bhi_file, "bhi.txt"}, {blo_file, "blo.txt"}};
constexpr WaveformFile pulse_files[] = {{alo1_file, "alo1.txt"}, {alo2_file, "alo2.txt"}, {ahi1_file, "ahi1.txt"},
                                        {ahi2_file, "ahi2.txt"}, {blo1_file, "blo1.txt"}, {blo2_file, "blo2.txt"},
                                        {bhi1_file, "bhi1.txt"}, {bhi2_file, "bhi2.txt"}};

void say(std::string_view text) { freefmt::write_free(freefmt::console_output, {text}); }

// The shortest text that reads back as x; a NaN is shown as "nan" whatever
// its sign bit.
void append_number(std::string& line, double x) {
  if (std::isnan(x)) {
    line += "nan";
    return;
  }
  char digits[32];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, x);
  line.append(digits, ec == std::errc{} ? end : digits);
}

// Ends the run before any waveform file is touched, naming the parameter,
// its value and the rule it breaks. The bound, when given, follows the rule.
[[noreturn]] void reject_parameter(std::string_view name, double value, std::string_view rule,
                                   const double* bound = nullptr) {
  std::string line = "Parameter check: ";
  line += name;
  line += " = ";
  append_number(line, value);
  line += ", ";
  line += rule;
  if (bound != nullptr) append_number(line, *bound);
  say(line);
  freefmt::stop_with_status(1);
}

// The number of carrier periods before truncation: num_cyc is made a real and
// the quotient of the two frequencies is formed first.
double periods_wanted(const std::int32_t& num_cyc, const double& freq, const double& freq_ac) {
  return static_cast<double>(num_cyc) * (freq / freq_ac);
}

// The bounds outside which the carrier and the reference have no meaning, and
// the range of the period counter. Nothing has been opened for writing yet.
void check_parameters(const double& vmax, const double& deadt, const double& t_rf, const double& freq_ac,
                      const double& phi0_deg, const double& freq, const std::int32_t& num_cyc, const double& t_dp) {
  const std::pair<std::string_view, double> reals[] = {{"vmax", vmax},       {"deadt", deadt},       {"t_rf", t_rf},
                                                       {"freq_ac", freq_ac}, {"phi0_deg", phi0_deg}, {"freq", freq},
                                                       {"t_dp", t_dp}};
  for (const auto& [name, value] : reals) {
    if (!std::isfinite(value)) reject_parameter(name, value, "must be a finite number");
  }
  if (vmax <= 0.0) reject_parameter("vmax", vmax, "must be above 0");
  if (deadt < 0.0) reject_parameter("deadt", deadt, "must be at least 0");
  if (t_rf < 0.0) reject_parameter("t_rf", t_rf, "must be at least 0");
  if (freq_ac <= 0.0) reject_parameter("freq_ac", freq_ac, "must be above 0");
  if (freq <= 0.0) reject_parameter("freq", freq, "must be above 0");

  // The dead time plus both edges must fit in half a carrier period, or the
  // carrier's overshoot ddv has no positive denominator.
  const double dead_and_edges = deadt + (t_rf + t_rf);
  const double half_period = (1.0 / freq) * 0.5;
  if (dead_and_edges >= half_period) {
    reject_parameter("deadt + 2*t_rf", dead_and_edges, "must be below per_sw/2 = ", &half_period);
  }

  // num_cut is truncated toward zero, so it fits a 32-bit integer exactly
  // when the quotient lies strictly between these two bounds.
  const double periods = periods_wanted(num_cyc, freq, freq_ac);
  if (std::isnan(periods)) reject_parameter("num_cut", periods, "must be a number");
  if (periods >= 2147483648.0) reject_parameter("num_cut", periods, "must be below 2147483648");
  if (periods <= -2147483649.0) reject_parameter("num_cut", periods, "must be above -2147483649");
}

}  // namespace

// SINEPWM_SUPPORT_ADDRESS, the address printed in the banner, is a build
// setting.
void run() {
  freefmt::ActiveRoutine scope{"sinepwm", source};

  say("==>Quorvane sine wave modulation program<==");
  say("For tech support: " SINEPWM_SUPPORT_ADDRESS);
  say("This program uses input_fullbr.txt as input");
  say("Explanation is contained within the input file.");
  say("The output is PWM waveform for two half-bridge a,b");
  say("Output files: alo.txt, ahi.txt");
  say("Output files: blo.txt, bhi.txt");
  say(" ");
  say("==> Please enter to generate data");
  double enter = 0.0;
  freefmt::read_text_line(freefmt::console_input, enter);

  // Each parameter keeps its default when its record holds a null value.
  double vmax = 6.0;
  double deadt = 4.0e-8;
  double t_rf = 5.0e-9;
  double freq_ac = 60.0;
  double phi0_deg = -90.0;
  double freq = 250000.0;
  std::int32_t num_cyc = 1;
  double t_dp = -9999.0;
  freefmt::open_file(parameter_file, "input_fullbr.txt");
  freefmt::read_free(parameter_file, {&vmax});
  freefmt::read_free(parameter_file, {&deadt});
  freefmt::read_free(parameter_file, {&t_rf});
  freefmt::read_free(parameter_file, {&freq_ac});
  freefmt::read_free(parameter_file, {&phi0_deg});
  freefmt::read_free(parameter_file, {&freq});
  freefmt::read_free(parameter_file, {&num_cyc});
  freefmt::read_free(parameter_file, {&t_dp});
  freefmt::close_file(parameter_file);
  check_parameters(vmax, deadt, t_rf, freq_ac, phi0_deg, freq, num_cyc, t_dp);

  const double vamp = vmax * 0.5;
  const double per_sw = 1.0 / freq;
  deadt_n = deadt / per_sw;
  t_rf_n = t_rf / per_sw;
  idp = 0;
  if (t_dp > 0.0) {
    t_dp_n = t_dp / per_sw;
    idp = 1;
    open_lo_hi_dp();
  }
  open_lo_hi();

  // The carrier runs from y20 down to y10 and back in every period; it
  // overshoots the reference's range 0..vmax by ddv at both ends, so that the
  // pulse width never falls below the dead time plus two edges.
  const double ddt = 0.5 * (deadt + (t_rf + t_rf));
  const double sl0 = vmax / (0.5 * per_sw);
  const double ddv = sl0 * ddt / (1.0 - 4.0 * ddt / per_sw);
  const double v0 = vamp;
  const double y10 = v0 - vamp - ddv;
  const double y20 = v0 + vamp + ddv;
  const auto num_cut = static_cast<std::int32_t>(periods_wanted(num_cyc, freq, freq_ac));

  PointTable tl{}, tx{}, ya{}, za{}, tdl1{}, tdl2{}, tdh1{}, tdh2{}, ydh1{}, ydh2{}, ydl1{}, ydl2{};
  double xp = 0.0;
  double fp = 0.0;
  // The counter stops at num_cut without being stepped past it, so even the
  // largest num_cut cannot overflow it.
  for (std::int32_t icut = 1; icut <= num_cut; ++icut) {
    // Times come from icut by multiplication, so no rounding builds up.
    double t1 = per_sw * (icut - 1);
    double t2 = t1 + per_sw * 0.5;
    const double t00 = t1;
    double y1 = y20;
    double y2 = y10;
    sine_int(t1, t2, y1, y2, xp, fp, v0, vamp, freq_ac, phi0_deg);
    const double xp1 = xp;

    t1 = per_sw * (icut - 1) + per_sw * 0.5;
    t2 = t1 + per_sw * 0.5;
    y1 = y10;
    y2 = y20;
    sine_int(t1, t2, y1, y2, xp, fp, v0, vamp, freq_ac, phi0_deg);
    const double xp2 = xp;

    const double wid = (xp2 - xp1) / per_sw;
    seq_single_hb(wid, tl, tx, ya, za, tdl1, tdl2, tdh1, tdh2, ydh1, ydh2, ydl1, ydl2);

    // Half-bridge b is driven with a's waveforms crossed over.
    dp_eachswitch(ahi_file, icut, t00, per_sw, vmax, tl, za);
    dp_eachswitch(alo_file, icut, t00, per_sw, vmax, tx, ya);
    dp_eachswitch(bhi_file, icut, t00, per_sw, vmax, tx, ya);
    dp_eachswitch(blo_file, icut, t00, per_sw, vmax, tl, za);
    if (idp == 1) {
      dp_eachswitch(alo1_file, icut, t00, per_sw, vmax, tdl1, ydl1);
      dp_eachswitch(alo2_file, icut, t00, per_sw, vmax, tdl2, ydl2);
      dp_eachswitch(ahi1_file, icut, t00, per_sw, vmax, tdh1, ydh1);
      dp_eachswitch(ahi2_file, icut, t00, per_sw, vmax, tdh2, ydh2);
      dp_eachswitch(blo1_file, icut, t00, per_sw, vmax, tdh1, ydh1);
      dp_eachswitch(blo2_file, icut, t00, per_sw, vmax, tdh2, ydh2);
      dp_eachswitch(bhi1_file, icut, t00, per_sw, vmax, tdl1, ydl1);
      dp_eachswitch(bhi2_file, icut, t00, per_sw, vmax, tdl2, ydl2);
    }
    if (icut == num_cut) break;
  }

  if (idp == 1) close_lo_hi_dp();
  close_lo_hi();
}

void sine_int(const double& t1, const double& t2, const double& y1, const double& y2, double& xp, double& fp,
              const double& v0, const double& vamp, const double& freq_ac, const double& phi0_deg) {
  freefmt::ActiveRoutine scope{"sine_int", source};

  const double omega = freq_ac * 2.0 * pi;
  const double phi0 = phi0_deg * pi / 180.0;
  xp = 0.5 * (t1 + t2);
  const double sl = (y2 - y1) / (t2 - t1);

  // The line must cross the reference inside the interval; the line's value
  // at t2 is taken from its slope, as the iteration computes it.
  const double f1 = v0 + vamp * std::sin(omega * t1 + phi0) - y1;
  double y = y1 + sl * (t2 - t1);
  const double f2 = v0 + vamp * std::sin(omega * t2 + phi0) - y;
  if (f1 * f2 > 0.0) {
    say("Sorry, line does not intercept sine function");
    freefmt::stop_with_status(1);
  }

  // Newton steps kept inside [t1, t2], judged on the mismatch measured
  // before each step; that last step is still applied.
  std::int32_t it = 0;
  for (;;) {
    y = y1 + sl * (xp - t1);
    const double phi = omega * xp + phi0;
    fp = v0 + vamp * std::sin(phi);
    const double frhs = fp - y;
    const double dfdx = vamp * std::cos(phi) * omega - sl;
    const double dx = -(frhs / dfdx);
    double xpnew = xp + dx;
    if (xpnew > t2) xpnew = t2;
    if (xpnew < t1) xpnew = t1;
    xp = xpnew;
    const double dy = frhs / vamp;
    it = it + 1;
    if (std::fabs(dy) < 1.0e-6) break;
    if (it > 1000) break;
  }
}

void seq_single_hb(const double& wid, PointTable& tl, PointTable& tx, PointTable& ya, PointTable& za, PointTable& tdl1,
                   PointTable& tdl2, PointTable& tdh1, PointTable& tdh2, PointTable& ydh1, PointTable& ydh2,
                   PointTable& ydl1, PointTable& ydl2) {
  freefmt::ActiveRoutine scope{"seq_single_hb", source};

  const double w = wid;
  const double d = deadt_n;
  const double r = t_rf_n;

  // Centre pulse: its top corners never cross the middle of the period.
  const double tx3 = ((0.5 - w * 0.5) + r) + d * 0.5;
  const double tx4 = ((w * 0.5 + 0.5) - r) - d * 0.5;
  tx[1] = 0.0;
  tx[2] = (0.5 - w * 0.5) + d * 0.5;
  tx[3] = tx3 < 0.5 ? tx3 : 0.5;
  tx[4] = tx4 > 0.5 ? tx4 : 0.5;
  tx[5] = (w * 0.5 + 0.5) - d * 0.5;
  tx[6] = 1.0;
  ya[1] = 0.0;
  ya[2] = 0.0;
  ya[3] = 1.0;
  ya[4] = 1.0;
  ya[5] = 0.0;
  ya[6] = 0.0;

  // Complementary waveform, a dead time away from the centre pulse on both
  // sides; no clamp.
  tl[1] = 0.0;
  tl[2] = (0.5 - w * 0.5) - d * 0.5;
  tl[3] = ((0.5 - w * 0.5) + r) - d * 0.5;
  tl[4] = ((w * 0.5 + 0.5) - r) + d * 0.5;
  tl[5] = (w * 0.5 + 0.5) + d * 0.5;
  tl[6] = 1.0;
  za[1] = 1.0;
  za[2] = 1.0;
  za[3] = 0.0;
  za[4] = 0.0;
  za[5] = 1.0;
  za[6] = 1.0;

  if (idp != 1) return;

  // Each dead-time pulse rises over one edge (start s, end e), holds its top
  // for t_dp_n and falls over one edge time; when the fall ends after the
  // period, the last point moves out with it.
  const double p = t_dp_n;
  const auto pulse = [&](const double& s, const double& e, PointTable& t, PointTable& level) {
    const double fall_end = (e + p) + r;
    t[1] = 0.0;
    t[2] = s;
    t[3] = e;
    t[4] = e + p;
    t[5] = fall_end;
    t[6] = fall_end > 1.0 ? fall_end : 1.0;
    level[1] = 0.0;
    level[2] = 0.0;
    level[3] = 1.0;
    level[4] = 1.0;
    level[5] = 0.0;
    level[6] = 0.0;
  };
  pulse(tx[2], tx[3], tdh2, ydh2);
  pulse(tl[2], tl[3], tdl1, ydl1);
  pulse(tx[4], tx[5], tdh1, ydh1);
  pulse(tl[4], tl[5], tdl2, ydl2);
}

void dp_eachswitch(const int& unit, const std::int32_t& icut, const double& t00, const double& per_sw,
                   const double& vmax, const PointTable& ta, const PointTable& ya) {
  freefmt::ActiveRoutine scope{"dp_eachswitch", source};

  std::array<double, 7> tt;  // entry 0 unused
  for (std::size_t j = 1; j <= 6; ++j) tt[j] = ta[j] * per_sw;

  // A later period starts where the one before ended, so its first point,
  // already in the file, is left out.
  const std::size_t first = icut == 1 ? 1 : 2;
  for (std::size_t j = first; j <= 6; ++j) freefmt::write_fixed_e(unit, t00 + tt[j], ya[j] * vmax);
}

void open_lo_hi() {
  freefmt::ActiveRoutine scope{"open_lo_hi", source};
  for (const WaveformFile& f : main_files) freefmt::open_file(f.unit, f.name);
}

void close_lo_hi() {
  freefmt::ActiveRoutine scope{"close_lo_hi", source};
  for (const WaveformFile& f : main_files) freefmt::close_file(f.unit);
}

void open_lo_hi_dp() {
  freefmt::ActiveRoutine scope{"open_lo_hi_dp", source};
  for (const WaveformFile& f : pulse_files) freefmt::open_file(f.unit, f.name);
}

void close_lo_hi_dp() {
  freefmt::ActiveRoutine scope{"close_lo_hi_dp", source};
  for (const WaveformFile& f : pulse_files) freefmt::close_file(f.unit);
}

}  // namespace sinepwm
