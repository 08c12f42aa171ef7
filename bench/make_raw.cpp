// Converts a table of make_table into the simulator's binary raw file of the
// same points, as LTspice XVII writes it: a UTF-16LE header, then per point
// the time as an 8-byte float and each trace as a 4-byte float. The six
// signals of the table come first, then `extra` further traces (made from
// them), so that a reader must pick its six out of many.
//
//   make_raw TABLE EXTRA OUTPUT
//
// With the labels line "time V_sw V_bus V_load I_lo I_hi I_load" hbloss reads
// the same six signals from both files (the raw file's traces rounded to
// 4-byte floats).
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void put_utf16(std::string& out, const std::string& text) {
  for (char c : text) {
    out += c;
    out += '\0';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_raw TABLE EXTRA OUTPUT\n");
    return 2;
  }
  const long extra = std::strtol(argv[2], nullptr, 10);
  std::FILE* in = std::fopen(argv[1], "rb");
  std::FILE* out = std::fopen(argv[3], "wb");
  if (in == nullptr || out == nullptr || extra < 0) {
    std::fprintf(stderr, "make_raw: cannot read %s or write %s\n", argv[1], argv[3]);
    return 2;
  }

  // The points, read once to count them (the header states the count).
  std::vector<double> values;
  char line[512];
  if (std::fgets(line, sizeof line, in) == nullptr) return 2;  // the heading
  while (std::fgets(line, sizeof line, in) != nullptr) {
    const char* p = line;
    const char* end = line + std::strlen(line);
    for (int k = 0; k < 7; ++k) {
      while (p < end && (*p == '\t' || *p == ' ')) ++p;
      double x = 0;
      auto [next, ec] = std::from_chars(p, end, x);
      if (ec != std::errc()) return 2;
      values.push_back(x);
      p = next;
    }
  }
  const std::size_t points = values.size() / 7;
  const long traces = 6 + extra;

  std::string header;
  std::string text =
      "Title: * bench\\halfbridge.asc\nDate: Mon Dec 21 12:00:00 2026\nPlotname: Transient Analysis\n"
      "Flags: real forward nocompression\nNo. Variables: " +
      std::to_string(traces + 1) + "\nNo. Points: " + std::to_string(points) +
      "\nOffset:   0.0000000000000000e+000\nCommand: Linear Technology Corporation LTspice XVII\n"
      "Variables:\n\t0\ttime\ttime\n";
  const char* names[] = {"V(nmid)", "V(n001)", "V(n008)", "Ix(U1:D)", "Ix(U2:D)", "I(R1)"};
  for (long k = 1; k <= traces; ++k) {
    const std::string name = k <= 6 ? names[k - 1] : "V(n" + std::to_string(100 + k) + ")";
    text += "\t" + std::to_string(k) + "\t" + name + "\tvoltage\n";
  }
  text += "Binary:\n";
  put_utf16(header, text);
  std::fwrite(header.data(), 1, header.size(), out);

  std::vector<char> block;
  block.reserve(2 << 20);
  auto put = [&block](const void* bytes, std::size_t n) {
    const char* c = static_cast<const char*>(bytes);
    block.insert(block.end(), c, c + n);
  };
  for (std::size_t i = 0; i < points; ++i) {
    const double* v = &values[i * 7];
    put(&v[0], 8);
    for (long k = 1; k <= traces; ++k) {
      const float f = static_cast<float>(k <= 6 ? v[k] : v[1 + k % 6] * 0.5 + static_cast<double>(k));
      put(&f, 4);
    }
    if (block.size() > (1 << 20)) {
      std::fwrite(block.data(), 1, block.size(), out);
      block.clear();
    }
  }
  std::fwrite(block.data(), 1, block.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
