// The PWM generator: a symmetric triangular carrier is compared with a sine
// reference, period by period, and the switching points of every half-bridge
// are written as piecewise-linear time/value files.
#include "sinepwm/sine_modulation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "freefmt/files.h"
#include "freefmt/read.h"
#include "freefmt/run_end.h"
#include "freefmt/write.h"
#include "sinepwm/pulse_widths.h"
#include "sinepwm/widths_ahead.h"

namespace sinepwm {

double deadt_n = 0.0;
double t_rf_n = 0.0;
double t_dp_n = 0.0;
std::int32_t idp = 0;
std::int32_t nlegs = 1;
std::int32_t ithird = 0;

namespace {

constexpr const char* source = "sine_modulation";
constexpr double pi = 3.141592653589793;

constexpr int parameter_file = 15;
constexpr int ahi_file = 501;
constexpr int alo_file = 502;
constexpr int bhi_file = 503;
constexpr int blo_file = 504;
constexpr int chi_file = 505;
constexpr int clo_file = 506;
constexpr int alo1_file = 701;
constexpr int alo2_file = 702;
constexpr int ahi1_file = 703;
constexpr int ahi2_file = 704;
constexpr int blo1_file = 705;
constexpr int blo2_file = 706;
constexpr int bhi1_file = 707;
constexpr int bhi2_file = 708;
constexpr int clo1_file = 709;
constexpr int clo2_file = 710;
constexpr int chi1_file = 711;
constexpr int chi2_file = 712;

// The twelve point tables of one half-bridge in one carrier period.
struct PeriodTables {
  PointTable tl{}, tx{}, ya{}, za{}, tdl1{}, tdl2{}, tdh1{}, tdh2{}, ydh1{}, ydh2{}, ydl1{}, ydl2{};
};

// The tables of every half-bridge with waveforms of its own: a, b, c.
using LegTables = std::array<PeriodTables, max_legs>;

// A waveform file, with the half-bridge and the time and level tables of its
// waveform.
struct WaveformFile {
  int unit;
  const char* name;
  std::size_t leg;  // 0 for a, 1 for b, 2 for c
  PointTable PeriodTables::*times;
  PointTable PeriodTables::*levels;
};

// The files in the order they are opened, written and closed. In the bipolar
// full bridge, half-bridge b is driven with a's waveforms crossed over.
constexpr WaveformFile crossed_main_files[] = {{ahi_file, "ahi.txt", 0, &PeriodTables::tl, &PeriodTables::za},
                                               {alo_file, "alo.txt", 0, &PeriodTables::tx, &PeriodTables::ya},
                                               {bhi_file, "bhi.txt", 0, &PeriodTables::tx, &PeriodTables::ya},
                                               {blo_file, "blo.txt", 0, &PeriodTables::tl, &PeriodTables::za}};
constexpr WaveformFile crossed_pulse_files[] = {{alo1_file, "alo1.txt", 0, &PeriodTables::tdl1, &PeriodTables::ydl1},
                                                {alo2_file, "alo2.txt", 0, &PeriodTables::tdl2, &PeriodTables::ydl2},
                                                {ahi1_file, "ahi1.txt", 0, &PeriodTables::tdh1, &PeriodTables::ydh1},
                                                {ahi2_file, "ahi2.txt", 0, &PeriodTables::tdh2, &PeriodTables::ydh2},
                                                {blo1_file, "blo1.txt", 0, &PeriodTables::tdh1, &PeriodTables::ydh1},
                                                {blo2_file, "blo2.txt", 0, &PeriodTables::tdh2, &PeriodTables::ydh2},
                                                {bhi1_file, "bhi1.txt", 0, &PeriodTables::tdl1, &PeriodTables::ydl1},
                                                {bhi2_file, "bhi2.txt", 0, &PeriodTables::tdl2, &PeriodTables::ydl2}};

// Every other mode writes each half-bridge's files from its own tables, as
// a's are written: the first two half-bridges' files, or all three's.
constexpr WaveformFile own_main_files[] = {{ahi_file, "ahi.txt", 0, &PeriodTables::tl, &PeriodTables::za},
                                           {alo_file, "alo.txt", 0, &PeriodTables::tx, &PeriodTables::ya},
                                           {bhi_file, "bhi.txt", 1, &PeriodTables::tl, &PeriodTables::za},
                                           {blo_file, "blo.txt", 1, &PeriodTables::tx, &PeriodTables::ya},
                                           {chi_file, "chi.txt", 2, &PeriodTables::tl, &PeriodTables::za},
                                           {clo_file, "clo.txt", 2, &PeriodTables::tx, &PeriodTables::ya}};
constexpr WaveformFile own_pulse_files[] = {{alo1_file, "alo1.txt", 0, &PeriodTables::tdl1, &PeriodTables::ydl1},
                                            {alo2_file, "alo2.txt", 0, &PeriodTables::tdl2, &PeriodTables::ydl2},
                                            {ahi1_file, "ahi1.txt", 0, &PeriodTables::tdh1, &PeriodTables::ydh1},
                                            {ahi2_file, "ahi2.txt", 0, &PeriodTables::tdh2, &PeriodTables::ydh2},
                                            {blo1_file, "blo1.txt", 1, &PeriodTables::tdl1, &PeriodTables::ydl1},
                                            {blo2_file, "blo2.txt", 1, &PeriodTables::tdl2, &PeriodTables::ydl2},
                                            {bhi1_file, "bhi1.txt", 1, &PeriodTables::tdh1, &PeriodTables::ydh1},
                                            {bhi2_file, "bhi2.txt", 1, &PeriodTables::tdh2, &PeriodTables::ydh2},
                                            {clo1_file, "clo1.txt", 2, &PeriodTables::tdl1, &PeriodTables::ydl1},
                                            {clo2_file, "clo2.txt", 2, &PeriodTables::tdl2, &PeriodTables::ydl2},
                                            {chi1_file, "chi1.txt", 2, &PeriodTables::tdh1, &PeriodTables::ydh1},
                                            {chi2_file, "chi2.txt", 2, &PeriodTables::tdh2, &PeriodTables::ydh2}};

// The files of the run, as nlegs says: two main files and four pulse files
// for each half-bridge written (a and b at least).
std::span<const WaveformFile> main_files() {
  if (nlegs == 1) return crossed_main_files;
  return std::span<const WaveformFile>(own_main_files).first(nlegs == 3 ? 6 : 4);
}
std::span<const WaveformFile> pulse_files() {
  if (nlegs == 1) return crossed_pulse_files;
  return std::span<const WaveformFile>(own_pulse_files).first(nlegs == 3 ? 12 : 8);
}

// The levels of the six corner points of a period (0 off, 1 at the gate
// level): the centre pulse and every dead-time pulse are on at points 3 and
// 4, the complementary waveform is off there.
using LevelRow = std::array<double, 6>;
struct CornerLevels {
  LevelRow centre, complementary, dead_time_pulse;
};
constexpr CornerLevels corner_levels{
    {0.0, 0.0, 1.0, 1.0, 0.0, 0.0}, {1.0, 1.0, 0.0, 0.0, 1.0, 1.0}, {0.0, 0.0, 1.0, 1.0, 0.0, 0.0}};

void set_levels(PointTable& level, const LevelRow& row) { std::copy(row.begin(), row.end(), level.begin() + 1); }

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

// The parameters of input_fullbr.txt, one record each; each keeps its
// default when its record holds a null value.
struct Parameters {
  double vmax = 6.0;
  double deadt = 4.0e-8;
  double t_rf = 5.0e-9;
  double freq_ac = 60.0;
  double phi0_deg = -90.0;
  double freq = 250000.0;
  std::int32_t num_cyc = 1;
  double t_dp = -9999.0;
};

// SINEPWM_SUPPORT_ADDRESS, the address printed in the banner, is a build
// setting.
void show_banner_and_wait() {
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
}

// The eight parameters, each the first value of its record; one written with
// a decimal comma is named on the console as it is read.
Parameters read_parameters() {
  Parameters p;
  freefmt::open_file(parameter_file, "input_fullbr.txt");
  freefmt::set_created_diagnosis(parameter_file, freefmt::created_input_file_diagnosis);
  const std::array<std::pair<std::string_view, freefmt::ReadItem>, 8> parameters{{{"vmax", &p.vmax},
                                                                                  {"deadt", &p.deadt},
                                                                                  {"t_rf", &p.t_rf},
                                                                                  {"freq_ac", &p.freq_ac},
                                                                                  {"phi0_deg", &p.phi0_deg},
                                                                                  {"freq", &p.freq},
                                                                                  {"num_cyc", &p.num_cyc},
                                                                                  {"t_dp", &p.t_dp}}};
  for (const auto& [name, item] : parameters) {
    freefmt::read_free(parameter_file, {item});
    freefmt::note_decimal_comma(parameter_file, name);
  }
  freefmt::close_file(parameter_file);
  check_parameters(p.vmax, p.deadt, p.t_rf, p.freq_ac, p.phi0_deg, p.freq, p.num_cyc, p.t_dp);
  return p;
}

// Ends the run as the parameter check does when a derived value is not a
// finite number, or, for one the solver divides by, is not above 0.
void check_derived(std::string_view name, double value, bool divides = false) {
  if (!std::isfinite(value)) reject_parameter(name, value, "must be a finite number");
  if (divides && !(value > 0.0)) reject_parameter(name, value, "must be above 0");
}

// Parameters within their bounds can still overflow (a vmax of 1e303 makes
// sl0 infinite) or underflow (half of the smallest vmax is 0): every value
// the waveforms are made from is checked before any file is opened, so that
// no waveform file ever holds a NaN or an infinity.
void check_derived_values(const Carrier& c, const double& sl0, const double& ddv) {
  check_derived("vamp", c.vamp, true);
  check_derived("per_sw", c.per_sw, true);
  check_derived("sl0", sl0);
  check_derived("ddv", ddv);
  check_derived("y10", c.y10);
  check_derived("y20", c.y20);
  // The slope of the carrier's halves, as sine_int forms it: the Newton
  // step divides by a derivative made with it, and a slope that underflows
  // to 0 (a tiny vmax over a very long period) leaves 0/0 there.
  check_derived("sl", (c.y20 - c.y10) / (c.per_sw * 0.5), true);
  if (idp == 1) check_derived("t_dp_n", t_dp_n);
  if (c.num_cut < 1) return;
  // The time of the last point written: the end of the last period, or
  // later when a dead-time pulse falls after it (by less than the pulse, its
  // edge and the dead time).
  const double last_start = c.per_sw * (c.num_cut - 1);
  const double t_end = idp == 1 ? last_start + (((1.0 + deadt_n) + t_dp_n) + t_rf_n) * c.per_sw : last_start + c.per_sw;
  check_derived("t_end", t_end);
  // The reference's phase there: sine_int takes the sine of it.
  check_derived("phi(t_end)", c.freq_ac * 2.0 * pi * t_end + c.phi0_deg * pi / 180.0);
}

// Each half-bridge's reference, and nlegs and ithird with the carrier's copies
// of them (which the worker reads), as the modes say. The three legs' phases
// are 120 degrees apart, subtracted in degrees.
void set_references(const Modes& modes, Carrier& c) {
  nlegs = 1;
  ithird = modes.third_harmonic ? 1 : 0;
  c.legs[0] = {c.vamp, c.phi0_deg};
  if (modes.bridge == Bridge::unipolar) {
    nlegs = 2;
    c.legs[1] = {-c.vamp, c.phi0_deg};
  } else if (modes.bridge == Bridge::three_legs) {
    nlegs = 3;
    c.legs[1] = {c.vamp, c.phi0_deg - 120.0};
    c.legs[2] = {c.vamp, c.phi0_deg - 240.0};
  }
  c.leg_count = static_cast<std::size_t>(nlegs);
  c.third_harmonic = ithird == 1;
}

// The carrier and the run-wide values (deadt_n, t_rf_n, t_dp_n, idp, nlegs
// and ithird), checked.
Carrier derive_values(const Parameters& p, const Modes& modes) {
  // The references' offset and largest amplitude: half the gate level.
  const double h = p.vmax * 0.5;
  const double vamp = modes.mod_index * h;
  const double per_sw = 1.0 / p.freq;
  deadt_n = p.deadt / per_sw;
  t_rf_n = p.t_rf / per_sw;
  idp = 0;
  if (p.t_dp > 0.0) {
    t_dp_n = p.t_dp / per_sw;
    idp = 1;
  }
  const double ddt = 0.5 * (p.deadt + (p.t_rf + p.t_rf));
  const double sl0 = p.vmax / (0.5 * per_sw);
  const double ddv = sl0 * ddt / (1.0 - 4.0 * ddt / per_sw);
  const double v0 = h;
  Carrier carrier{.vmax = p.vmax,
                  .per_sw = per_sw,
                  .vamp = vamp,
                  .v0 = v0,
                  .y10 = (v0 - h) - ddv,
                  .y20 = (v0 + h) + ddv,
                  .freq_ac = p.freq_ac,
                  .phi0_deg = p.phi0_deg,
                  .num_cut = static_cast<std::int32_t>(periods_wanted(p.num_cyc, p.freq, p.freq_ac)),
                  .legs = {},
                  .leg_count = 1,
                  .third_harmonic = false,
                  .regular_sampling = modes.regular_sampling};
  set_references(modes, carrier);
  check_derived_values(carrier, sl0, ddv);
  return carrier;
}

// A waveform file open for the run, with the handle its records go through.
struct OpenWaveform {
  const WaveformFile* file;
  freefmt::RecordFile out;
};

// The open waveform files, in the order a period's points go to them: the
// main files, then the pulse files.
std::vector<OpenWaveform> open_waveforms() {
  std::vector<OpenWaveform> open;
  for (const WaveformFile& f : main_files()) open.push_back({&f, freefmt::RecordFile(f.unit)});
  if (idp == 1) {
    for (const WaveformFile& f : pulse_files()) open.push_back({&f, freefmt::RecordFile(f.unit)});
  }
  return open;
}

// Carrier period `icut` from each half-bridge's pulse width: its points of
// the period, in every file.
void write_period(const std::int32_t& icut, const Carrier& c, const PeriodWidths& widths, LegTables& legs,
                  std::span<const OpenWaveform> waveforms) {
  // Times come from icut by multiplication, so no rounding builds up.
  const double t00 = c.per_sw * (icut - 1);
  for (std::size_t k = 0; k < c.leg_count; ++k) {
    PeriodTables& t = legs[k];
    seq_single_hb(widths[k], t.tl, t.tx, t.ya, t.za, t.tdl1, t.tdl2, t.tdh1, t.tdh2, t.ydh1, t.ydh2, t.ydl1, t.ydl2);
  }
  for (const OpenWaveform& w : waveforms) {
    const PeriodTables& t = legs[w.file->leg];
    dp_eachswitch(w.out, icut, t00, c.per_sw, c.vmax, t.*w.file->times, t.*w.file->levels);
  }
}

// A carrier half solved in this thread, by sine_int: a half that misses the
// reference ends the run there, so it never returns false.
bool solve_half_here(const double& t1, const double& t2, const double& y1, const double& y2, const Carrier& c,
                     const LegReference& leg, double& xp) {
  double fp = 0.0;
  sine_int(t1, t2, y1, y2, xp, fp, c.v0, leg.vamp, c.freq_ac, leg.phi0_deg);
  return true;
}

// Every carrier period, in order. The worker solves the pulse widths ahead;
// a period it could not solve, and every later one, is solved here, so a
// carrier half that misses a reference stops the run in sine_int, with the
// periods before it written and none after, as in one thread. No file
// receives a point of a period before every pulse width of it is known, so
// that stop leaves the period out of every file.
void write_periods(const Carrier& c, std::span<const OpenWaveform> waveforms) {
  LegTables tables;
  PeriodWidths widths{};
  WidthsAhead ahead(c);
  bool from_worker = true;
  // The counter stops at num_cut without being stepped past it, so even the
  // largest num_cut cannot overflow it.
  for (std::int32_t icut = 1; icut <= c.num_cut; ++icut) {
    if (from_worker) from_worker = ahead.next(widths);
    if (!from_worker) period_widths(icut, c, solve_half_here, widths);
    write_period(icut, c, widths, tables, waveforms);
    if (icut == c.num_cut) break;
  }
}

}  // namespace

void run(const Modes& modes) {
  freefmt::ActiveRoutine scope{"sinepwm", source};
  show_banner_and_wait();
  const Parameters parameters = read_parameters();
  const Carrier carrier = derive_values(parameters, modes);
  // One record however long, beginning with one blank as the free-format
  // lines do (a free-format write would go on in a second record past 80
  // characters).
  if (modes.shown) {
    const double effective_index = modes.mod_index * carrier.vmax / (carrier.y20 - carrier.y10);
    freefmt::write_text_line(freefmt::console_output, modes_line(modes, effective_index));
  }
  if (idp == 1) open_lo_hi_dp();
  open_lo_hi();

  write_periods(carrier, open_waveforms());

  if (idp == 1) close_lo_hi_dp();
  close_lo_hi();
}

void sine_int(const double& t1, const double& t2, const double& y1, const double& y2, double& xp, double& fp,
              const double& v0, const double& vamp, const double& freq_ac, const double& phi0_deg) {
  freefmt::ActiveRoutine scope{"sine_int", source};
  const Intercept found = find_intercept(t1, t2, y1, y2, v0, vamp, freq_ac, phi0_deg, ithird == 1);
  if (!found.crosses) {
    say("Sorry, line does not intercept sine function");
    freefmt::stop_with_status(1);
  }
  xp = found.xp;
  fp = found.fp;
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
  set_levels(ya, corner_levels.centre);

  // Complementary waveform, a dead time away from the centre pulse on both
  // sides; no clamp.
  tl[1] = 0.0;
  tl[2] = (0.5 - w * 0.5) - d * 0.5;
  tl[3] = ((0.5 - w * 0.5) + r) - d * 0.5;
  tl[4] = ((w * 0.5 + 0.5) - r) + d * 0.5;
  tl[5] = (w * 0.5 + 0.5) + d * 0.5;
  tl[6] = 1.0;
  set_levels(za, corner_levels.complementary);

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
    set_levels(level, corner_levels.dead_time_pulse);
  };
  pulse(tx[2], tx[3], tdh2, ydh2);
  pulse(tl[2], tl[3], tdl1, ydl1);
  pulse(tx[4], tx[5], tdh1, ydh1);
  pulse(tl[4], tl[5], tdl2, ydl2);
}

void dp_eachswitch(const freefmt::RecordFile& file, const std::int32_t& icut, const double& t00, const double& per_sw,
                   const double& vmax, const PointTable& ta, const PointTable& ya) {
  freefmt::ActiveRoutine scope{"dp_eachswitch", source};

  std::array<double, 7> tt;  // entry 0 unused
  for (std::size_t j = 1; j <= 6; ++j) tt[j] = ta[j] * per_sw;

  // A later period starts where the one before ended, so its first point,
  // already in the file, is left out.
  const std::size_t first = icut == 1 ? 1 : 2;
  // The period's records go to the file in one write.
  std::array<std::array<double, 2>, 6> records;
  for (std::size_t j = first; j <= 6; ++j) records[j - first] = {t00 + tt[j], ya[j] * vmax};
  file.write_fixed_e(std::span<const std::array<double, 2>>(records.data(), 7 - first));
}

void open_lo_hi() {
  freefmt::ActiveRoutine scope{"open_lo_hi", source};
  for (const WaveformFile& f : main_files()) freefmt::open_file(f.unit, f.name, freefmt::Lock::exclusive);
}

void close_lo_hi() {
  freefmt::ActiveRoutine scope{"close_lo_hi", source};
  for (const WaveformFile& f : main_files()) freefmt::close_file(f.unit);
}

void open_lo_hi_dp() {
  freefmt::ActiveRoutine scope{"open_lo_hi_dp", source};
  for (const WaveformFile& f : pulse_files()) freefmt::open_file(f.unit, f.name, freefmt::Lock::exclusive);
}

void close_lo_hi_dp() {
  freefmt::ActiveRoutine scope{"close_lo_hi_dp", source};
  for (const WaveformFile& f : pulse_files()) freefmt::close_file(f.unit);
}

}  // namespace sinepwm
