// Micro-benchmarks of freefmt's hot paths: the free-format read of numbers
// in the spellings users' files hold (the simulator's own spellings and the
// rare ones), the three number fields, and the E21.12E3 record write.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "freefmt/fields.h"
#include "freefmt/files.h"
#include "freefmt/read.h"
#include "freefmt/write.h"

namespace {

constexpr int values_per_line = 7;
constexpr int lines_per_file = 20000;
constexpr int bench_unit = 901;

// A file of `lines_per_file` lines, each holding `values_per_line` values
// cycled from `spellings`, tab-separated, CR LF.
std::string make_file(const std::string& name, const std::vector<std::string>& spellings, const char* separator) {
  std::string path = (std::filesystem::temp_directory_path() / ("freefmt_bench_" + name + ".txt")).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::size_t k = 0;
  for (int line = 0; line < lines_per_file; ++line) {
    for (int v = 0; v < values_per_line; ++v) {
      if (v > 0) std::fputs(separator, f);
      std::fputs(spellings[k++ % spellings.size()].c_str(), f);
    }
    std::fputs("\r\n", f);
  }
  std::fclose(f);
  return path;
}

// One iteration reads the whole file, one free-format read of seven reals
// per line; the counter is the time per value.
void read_values(benchmark::State& state, const std::string& name, const std::vector<std::string>& spellings,
                 const char* separator = "\t") {
  const std::string path = make_file(name, spellings, separator);
  double v[values_per_line];
  const freefmt::ReadItem items[values_per_line] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]};
  for (auto _ : state) {
    freefmt::open_file(bench_unit, path);
    while (freefmt::read_free(bench_unit, items, freefmt::AtEnd::branch) == freefmt::ReadStatus::ok) {
      benchmark::DoNotOptimize(v);
    }
    freefmt::close_file(bench_unit);
  }
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(lines_per_file) * values_per_line,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::remove(path);
}

// Common spellings: the simulator's export.
void BM_read_time_16_digits(benchmark::State& s) {
  read_values(s, "time", {"1.234567890123457e-006", "4.139998045973042e-003", "0.000000000000000e+000"});
}
void BM_read_signal_7_digits(benchmark::State& s) {
  read_values(s, "signal", {"4.800012e+001", "-7.000000e-001", "1.165063e-002", "-1.496463e-001"});
}
void BM_read_table_line(benchmark::State& s) {
  read_values(s, "line",
              {"1.234567890123457e-006", "4.800012e+001", "4.800173e+001", "-2.989314e-001", "1.379957e-001",
               "1.165063e-002", "-1.496463e-001"});
}
void BM_read_short_decimals(benchmark::State& s) { read_values(s, "short", {"6", "4e-8", "-90", "250000", ".5"}); }
void BM_read_comma_separated(benchmark::State& s) {
  read_values(s, "comma", {"4.800012e+001", "-7.000000e-001", "1.165063e-002"}, ", ");
}

// Rare spellings: rewritten before conversion, or words.
void BM_read_d_exponent(benchmark::State& s) { read_values(s, "dexp", {"4.800012D+001", "1.5d-3", "-2.5D2"}); }
void BM_read_q_exponent(benchmark::State& s) { read_values(s, "qexp", {"4.800012Q+001", "1.5q-3"}); }
void BM_read_sign_exponent(benchmark::State& s) { read_values(s, "signexp", {"1.5-3", "4.800012+001", "-2.5+2"}); }
void BM_read_leading_plus(benchmark::State& s) { read_values(s, "plus", {"+4.800012e+001", "+1.165063e-002"}); }
void BM_read_inf_nan(benchmark::State& s) { read_values(s, "infnan", {"inf", "-Infinity", "NaN", "+INF"}); }

BENCHMARK(BM_read_time_16_digits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_signal_7_digits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_table_line)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_short_decimals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_comma_separated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_d_exponent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_q_exponent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_sign_exponent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_leading_plus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_inf_nan)->Unit(benchmark::kMillisecond);

// The number fields, over a spread of values so that no result is folded.
std::vector<double> sample_reals() {
  std::vector<double> v;
  for (int i = 0; i < 1024; ++i) {
    double base[] = {1.0, 0.2013024739902048, 24.85196470772967, -1.0e-10, 1.234567890123457e-6, 123456.789};
    v.push_back(base[i % 6] * (1.0 + i * 1.0e-7));
  }
  return v;
}

void BM_real_field(benchmark::State& state) {
  const std::vector<double> v = sample_reals();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(freefmt::real_field(v[i++ & 1023]));
}

void BM_integer_field(benchmark::State& state) {
  std::int32_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(freefmt::integer_field(991 + (i++ & 1023)));
}

void BM_exponent_field(benchmark::State& state) {
  std::vector<double> v = sample_reals();
  v[5] = 0.0;  // the zero of every level table
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(freefmt::exponent_field(v[i++ & 1023]));
}

// One waveform record (two E21.12E3 fields, CR LF) into a file that
// discards it: the fields plus the record buffer.
void BM_write_fixed_e_record(benchmark::State& state) {
  const std::vector<double> v = sample_reals();
  freefmt::open_file(bench_unit, "/dev/null");
  std::size_t i = 0;
  for (auto _ : state) {
    freefmt::write_fixed_e(bench_unit, v[i & 1023], v[(i + 1) & 1023]);
    ++i;
  }
  freefmt::close_file(bench_unit);
}

BENCHMARK(BM_real_field);
BENCHMARK(BM_integer_field);
BENCHMARK(BM_exponent_field);
BENCHMARK(BM_write_fixed_e_record);

}  // namespace

BENCHMARK_MAIN();
