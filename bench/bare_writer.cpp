// The reference for sinepwm's waveform output: the same carrier periods,
// intercepts and corner points, computed by the same operations in the same
// order, written as the same E21.12E3 records (CR LF) with std::to_chars
// into one plain buffer per file. No file table, no failure reports.
//
//   bare_writer VMAX DEADT T_RF FREQ_AC PHI0_DEG FREQ NUM_CYC T_DP
//
// Writes ahi.txt, alo.txt, bhi.txt, blo.txt and, when T_DP > 0, the eight
// pulse files into the current directory; its files are byte for byte those
// of a sinepwm run with the same parameters.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double pi = 3.141592653589793;
constexpr std::size_t out_block = 1 << 16;

struct Output {
  std::FILE* stream = nullptr;
  std::vector<char> buffer;
};

// " 0.dddddddddddd E±XXX" right-aligned in 21 characters (finite values only).
char* exponent_field(char* field, double x) {
  std::memset(field, ' ', 21);
  if (x == 0) {
    std::memcpy(field + 2, "0.000000000000E+000", 19);
    return field + 21;
  }
  char digits[32];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, std::fabs(x), std::chars_format::scientific, 11);
  int exponent = 0;
  std::from_chars(digits + 14 + (digits[14] == '+' ? 1 : 0), end, exponent);
  ++exponent;
  char* p = field + 1;
  *p++ = x < 0 ? '-' : ' ';
  *p++ = '0';
  *p++ = '.';
  *p++ = digits[0];
  std::memcpy(p, digits + 2, 11);
  p += 11;
  *p++ = 'E';
  *p++ = exponent < 0 ? '-' : '+';
  const int e = std::abs(exponent);
  *p++ = static_cast<char>('0' + e / 100);
  *p++ = static_cast<char>('0' + e / 10 % 10);
  *p++ = static_cast<char>('0' + e % 10);
  return p;
}

void write_record(Output& out, double time, double level) {
  char record[44];
  exponent_field(exponent_field(record, time), level);
  record[42] = '\r';
  record[43] = '\n';
  out.buffer.insert(out.buffer.end(), record, record + 44);
  if (out.buffer.size() >= out_block) {
    std::fwrite(out.buffer.data(), 1, out.buffer.size(), out.stream);
    out.buffer.clear();
  }
}

// Newton's method on reference minus line, clamped to [t1, t2].
double sine_int(double t1, double t2, double y1, double y2, double v0, double vamp, double freq_ac, double phi0_deg) {
  const double omega = freq_ac * 2.0 * pi;
  const double phi0 = phi0_deg * pi / 180.0;
  double xp = 0.5 * (t1 + t2);
  const double sl = (y2 - y1) / (t2 - t1);
  const double f1 = v0 + vamp * std::sin(omega * t1 + phi0) - y1;
  const double y = y1 + sl * (t2 - t1);
  const double f2 = v0 + vamp * std::sin(omega * t2 + phi0) - y;
  if (f1 * f2 > 0) {
    std::fprintf(stderr, "bare_writer: no intercept\n");
    std::exit(1);
  }
  for (int it = 1;; ++it) {
    const double yl = y1 + sl * (xp - t1);
    const double phi = omega * xp + phi0;
    const double frhs = v0 + vamp * std::sin(phi) - yl;
    const double dfdx = vamp * std::cos(phi) * omega - sl;
    double xpnew = xp + -(frhs / dfdx);
    if (xpnew > t2) xpnew = t2;
    if (xpnew < t1) xpnew = t1;
    xp = xpnew;
    if (std::fabs(frhs / vamp) < 1.0e-6 || it > 1000) return xp;
  }
}

struct Wave {
  double t[6];
  double y[6];
};

// A dead-time pulse that rises with the edge from s to e.
Wave pulse(double s, double e, double p, double r) {
  const double fall = (e + p) + r;
  return {{0.0, s, e, e + p, fall, std::max(fall, 1.0)}, {0.0, 0.0, 1.0, 1.0, 0.0, 0.0}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: bare_writer VMAX DEADT T_RF FREQ_AC PHI0_DEG FREQ NUM_CYC T_DP\n");
    return 2;
  }
  double a[8];
  for (int i = 0; i < 8; ++i) a[i] = std::strtod(argv[i + 1], nullptr);
  const double vmax = a[0], deadt = a[1], t_rf = a[2], freq_ac = a[3], phi0_deg = a[4], freq = a[5];
  const int num_cyc = static_cast<int>(a[6]);
  const double t_dp = a[7];

  const double vamp = vmax * 0.5;
  const double per_sw = 1.0 / freq;
  const double d = deadt / per_sw, r = t_rf / per_sw;
  const bool pulses = t_dp > 0;
  const double p = pulses ? t_dp / per_sw : 0;
  const double ddt = 0.5 * (deadt + (t_rf + t_rf));
  const double sl0 = vmax / (0.5 * per_sw);
  const double ddv = sl0 * ddt / (1.0 - 4.0 * ddt / per_sw);
  const double v0 = vamp, y10 = v0 - vamp - ddv, y20 = v0 + vamp + ddv;
  const int num_cut = static_cast<int>(static_cast<double>(num_cyc) * (freq / freq_ac));

  // Files in the order of their waveforms below: ahi, alo, bhi, blo, then
  // the pulse files alo1, alo2, ahi1, ahi2, blo1, blo2, bhi1, bhi2.
  const char* names[12] = {"ahi.txt",  "alo.txt",  "bhi.txt",  "blo.txt",  "alo1.txt", "alo2.txt",
                           "ahi1.txt", "ahi2.txt", "blo1.txt", "blo2.txt", "bhi1.txt", "bhi2.txt"};
  const int files = pulses ? 12 : 4;
  Output out[12];
  for (int f = 0; f < files; ++f) {
    out[f].stream = std::fopen(names[f], "wb");
    if (out[f].stream == nullptr) {
      std::fprintf(stderr, "bare_writer: cannot write %s\n", names[f]);
      return 1;
    }
    out[f].buffer.reserve(out_block + 44);
  }

  for (int icut = 1; icut <= num_cut; ++icut) {
    const double t00 = per_sw * (icut - 1);
    const double xp1 = sine_int(t00, t00 + per_sw * 0.5, y20, y10, v0, vamp, freq_ac, phi0_deg);
    const double t1 = per_sw * (icut - 1) + per_sw * 0.5;
    const double xp2 = sine_int(t1, t1 + per_sw * 0.5, y10, y20, v0, vamp, freq_ac, phi0_deg);
    const double w = (xp2 - xp1) / per_sw;

    const double lead = 0.5 - w * 0.5, trail = w * 0.5 + 0.5;
    const Wave tx{{0.0, lead + d * 0.5, std::min((lead + r) + d * 0.5, 0.5), std::max((trail - r) - d * 0.5, 0.5),
                   trail - d * 0.5, 1.0},
                  {0.0, 0.0, 1.0, 1.0, 0.0, 0.0}};
    const Wave tl{{0.0, lead - d * 0.5, (lead + r) - d * 0.5, (trail - r) + d * 0.5, trail + d * 0.5, 1.0},
                  {1.0, 1.0, 0.0, 0.0, 1.0, 1.0}};
    Wave waves[12] = {tl, tx, tx, tl};
    if (pulses) {
      const Wave dl1 = pulse(tl.t[1], tl.t[2], p, r), dl2 = pulse(tl.t[3], tl.t[4], p, r);
      const Wave dh1 = pulse(tx.t[3], tx.t[4], p, r), dh2 = pulse(tx.t[1], tx.t[2], p, r);
      waves[4] = dl1, waves[5] = dl2, waves[6] = dh1, waves[7] = dh2;
      waves[8] = dh1, waves[9] = dh2, waves[10] = dl1, waves[11] = dl2;
    }
    for (int f = 0; f < files; ++f) {
      for (int j = icut == 1 ? 0 : 1; j < 6; ++j) {
        const double tt = waves[f].t[j] * per_sw;
        write_record(out[f], t00 + tt, waves[f].y[j] * vmax);
      }
    }
  }
  for (int f = 0; f < files; ++f) {
    std::fwrite(out[f].buffer.data(), 1, out[f].buffer.size(), out[f].stream);
    std::fclose(out[f].stream);
  }
  return 0;
}
