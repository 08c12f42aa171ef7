// Writes a table like the circuit simulator's text export of a half-bridge
// transient run: one heading line, then one line per time point with the
// time (16 significant digits) and six signals (7 significant digits), all
// in the simulator's three-digit exponent form, separated by tabs, CR LF.
//
//   make_table LINES OUTPUT
//
// Columns: time, switch node voltage, bus voltage, load voltage, low-side
// current, high-side current, load current; the matching labels line for
// hbloss is "time V_sw V_bus V_load I_lo I_hi I_load".
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// "d.ddd...e±XXX" with `precision` digits after the point.
char* put_number(char* p, double x, int precision) {
  char buf[48];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, precision);
  const char* e = buf;
  while (*e != 'e') *p++ = *e++;
  *p++ = 'e';
  *p++ = e[1];
  int exponent = 0;
  std::from_chars(e + 2, end, exponent);
  *p++ = static_cast<char>('0' + exponent / 100);
  *p++ = static_cast<char>('0' + exponent / 10 % 10);
  *p++ = static_cast<char>('0' + exponent % 10);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_table LINES OUTPUT\n");
    return 2;
  }
  const long lines = std::strtol(argv[1], nullptr, 10);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (lines < 0 || out == nullptr) {
    std::fprintf(stderr, "make_table: bad size or cannot write %s\n", argv[2]);
    return 2;
  }

  std::fputs("time\tV(nmid)\tV(n001)\tV(n008)\tIx(U1:D)\tIx(U2:D)\tI(R1)\r\n", out);

  // A 48 V bus switched at 250 kHz with a 60 Hz duty-cycle modulation, as the
  // simulator samples it: a time step that varies around 4.6 ns, so that a
  // 899,999-line table spans about four milliseconds.
  const double pi = 3.141592653589793;
  const double f_sw = 250e3;
  const double f_ac = 60.0;
  const double v_bus = 48.0;
  const double t_edge = 5e-9;
  std::vector<char> block;
  block.reserve(1 << 20);
  double t = 0;
  for (long i = 0; i < lines; ++i) {
    const double phase = std::fmod(t * f_sw, 1.0);
    const double duty = 0.5 + 0.45 * std::sin(2 * pi * f_ac * t);
    // High side on in the middle of the period; edges of finite slope.
    const double on = 0.5 - duty / 2, off = 0.5 + duty / 2;
    const double edge = t_edge * f_sw;
    double hi = 0;
    if (phase > on && phase < off) hi = std::fmin(1.0, std::fmin((phase - on) / edge, (off - phase) / edge));
    const double ringing = 0.8 * std::exp(-std::fmod(phase, 0.5) * 40) * std::sin(2 * pi * 30e6 * t);
    const double vbus = v_bus + 0.12 * std::sin(2 * pi * 2 * f_sw * t);
    const double vsw = vbus * hi + ringing - 0.7 * (1 - hi);
    const double iload = 5.0 * std::sin(2 * pi * f_ac * t) + 0.3 * (phase - 0.5);
    const double vload = 2.0 * iload + 0.05 * std::sin(2 * pi * f_sw * t);
    const double ihi = iload * hi + 0.02 * ringing;
    const double ilo = -iload * (1 - hi) - 0.02 * ringing;

    char line[256];
    char* p = put_number(line, t, 15);
    for (double v : {vsw, vbus, vload, ilo, ihi, iload}) {
      *p++ = '\t';
      p = put_number(p, v, 6);
    }
    *p++ = '\r';
    *p++ = '\n';
    block.insert(block.end(), line, p);
    if (block.size() > (1 << 20) - 256) {
      std::fwrite(block.data(), 1, block.size(), out);
      block.clear();
    }
    t += 4.6e-9 * (1 + 0.3 * std::sin(static_cast<double>(i) * 0.37));
  }
  std::fwrite(block.data(), 1, block.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
