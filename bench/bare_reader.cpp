// The reference for hbloss's table reading: only what the calculator must do
// and nothing more. Block reads, std::from_chars on the seven numbers of each
// line, the points from T1 on kept in seven arrays, the step sums.
//
//   bare_reader TABLE T1
//
// The columns are taken in the order "time V_sw V_bus V_load I_lo I_hi I_load"
// (the order make_table writes). No free-format rules (commas, repeat counts,
// D exponents): the simulator's export needs none of them.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t block_size = 1 << 18;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

struct Points {
  std::vector<double> tim, vm, vdhi, vload, aid1, aid2, aiload;
};

// Parses the seven numbers of one line; false when the line has fewer.
bool parse_line(const char* p, const char* end, double (&v)[7]) {
  for (double& x : v) {
    while (p < end && is_blank(*p)) ++p;
    if (p == end) return false;
    auto [next, ec] = std::from_chars(p, end, x);
    if (ec != std::errc()) {
      std::fprintf(stderr, "bare_reader: not a number\n");
      std::exit(1);
    }
    p = next;
  }
  return true;
}

void store(Points& pts, const double (&v)[7]) {
  pts.tim.push_back(v[0]);
  pts.vm.push_back(v[1]);
  pts.vdhi.push_back(v[2]);
  pts.vload.push_back(v[3]);
  pts.aid1.push_back(v[4]);
  pts.aid2.push_back(v[5]);
  pts.aiload.push_back(v[6]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_reader TABLE T1\n");
    return 2;
  }
  const double t1 = std::strtod(argv[2], nullptr);
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "bare_reader: cannot open %s\n", argv[1]);
    return 2;
  }

  Points pts;
  std::vector<char> block(block_size);
  std::size_t kept = 0;
  bool heading = true;
  for (;;) {
    std::size_t got = std::fread(block.data() + kept, 1, block.size() - kept, in);
    const bool at_end = got == 0;
    const char* p = block.data();
    const char* end = block.data() + kept + got;
    for (;;) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (lf == nullptr) {
        if (!at_end || p == end) break;
        lf = end;  // a last line without LF
      }
      double v[7];
      if (heading) {
        heading = false;
      } else if (parse_line(p, lf, v) && v[0] >= t1) {
        store(pts, v);
      }
      p = lf == end ? end : lf + 1;
    }
    kept = static_cast<std::size_t>(end - p);
    std::memmove(block.data(), p, kept);
    if (at_end) break;
  }
  std::fclose(in);

  const std::size_t n = pts.tim.size();
  if (n < 2) {
    std::fprintf(stderr, "bare_reader: fewer than two points\n");
    return 1;
  }
  // The window starts in the first step; the sums of hbloss, step by step.
  const double vhi = pts.vdhi[n - 1];
  const double tfr = (t1 - pts.tim[0]) / (pts.tim[1] - pts.tim[0]);
  auto at_t1 = [&](const std::vector<double>& x) { return x[0] + tfr * (x[1] - x[0]); };
  double vs1 = at_t1(pts.vm), vl1 = at_t1(pts.vload);
  double ais1 = at_t1(pts.aid1), ais2 = at_t1(pts.aid2), ail = at_t1(pts.aiload);
  double ddt = pts.tim[1] - t1;
  double fsum1 = (ais1 + pts.aid1[1]) * (vs1 + pts.vm[1]) * 0.25 * ddt;
  double fsum2 = (ais2 + pts.aid2[1]) * ((vhi + vhi) - vs1 - pts.vm[1]) * 0.25 * ddt;
  double fsuml = (ail + pts.aiload[1]) * (vl1 + pts.vload[1]) * 0.25 * ddt;
  double fsumt = ddt;
  for (std::size_t ip = 1; ip + 1 < n; ++ip) {
    ddt = pts.tim[ip + 1] - pts.tim[ip];
    fsum1 += (pts.aid1[ip] + pts.aid1[ip + 1]) * (pts.vm[ip] + pts.vm[ip + 1]) * 0.25 * ddt;
    fsum2 += (pts.aid2[ip] + pts.aid2[ip + 1]) * ((vhi + vhi) - pts.vm[ip] - pts.vm[ip + 1]) * 0.25 * ddt;
    fsuml += (pts.aiload[ip] + pts.aiload[ip + 1]) * (pts.vload[ip] + pts.vload[ip + 1]) * 0.25 * ddt;
    fsumt += ddt;
  }
  fsum1 = std::fabs(fsum1);
  fsum2 = std::fabs(fsum2);
  fsuml = std::fabs(fsuml);
  std::printf("low side (W)= %.17g\nhigh side (W)= %.17g\nload (W)= %.17g\nloss (%%)= %.17g\n", fsum1 / fsumt,
              fsum2 / fsumt, fsuml / fsumt, (fsum1 + fsum2) / fsuml * 100.0);
  return 0;
}
