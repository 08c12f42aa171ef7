// The fast decimal conversion against std::from_chars, each on 10^8 values,
// and the two compared on the same 10^8 (a difference fails the benchmark).
// The texts are 10^6 values laid out in one buffer, read 100 times: a table
// export's spellings (one time of 16 significant digits, six signals of 7,
// three-digit exponents, as make_table writes them) and random doubles
// printed with %.17g, most of which lie outside the fast path's bounds.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "freefmt/decimal_fast.h"

namespace {

constexpr std::int64_t texts_held = 1'000'000;
constexpr std::int64_t passes = 100;

// The values as one text, each followed by a tab, and where each starts.
struct Texts {
  std::string bytes;
  std::vector<std::size_t> starts;
  void add(const std::string& text) {
    starts.push_back(bytes.size());
    bytes += text;
    bytes.push_back('\t');
  }
};

std::string printed(const char* format, double x) {
  char buf[48];
  return {buf, static_cast<std::size_t>(std::snprintf(buf, sizeof buf, format, x))};
}

// "d.ddde±XXX" as the export writes it: printf's two-digit exponent widened.
std::string three_digit_exponent(const char* format, double x) {
  const std::string s = printed(format, x);
  const std::size_t e = s.find('e');
  return s.size() - e == 4 ? s.substr(0, e + 2) + "0" + s.substr(e + 2) : s;
}

const Texts& table_texts() {
  static const Texts texts = [] {
    Texts t;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> signal(-60.0, 60.0);
    for (std::int64_t i = 0; i < texts_held; ++i) {
      // Every seventh a time, 4.6 ns after the one before.
      const std::int64_t line = i / 7 + 1;
      if (i % 7 == 0) {
        t.add(three_digit_exponent("%.15e", 4.6e-9 * static_cast<double>(line)));
      } else {
        t.add(three_digit_exponent("%.6e", signal(random)));
      }
    }
    return t;
  }();
  return texts;
}

const Texts& random_texts() {
  static const Texts texts = [] {
    Texts t;
    std::mt19937_64 random(17);
    for (std::int64_t i = 0; i < texts_held; ++i) {
      double x = 0;
      do x = std::bit_cast<double>(random());
      while (!std::isfinite(x));
      t.add(printed("%.17g", x));
    }
    return t;
  }();
  return texts;
}

void per_value(benchmark::State& state) {
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(texts_held * passes),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <const Texts& (*texts)(), class Convert>
void convert_all(benchmark::State& state, Convert convert) {
  const Texts& t = texts();
  const char* const end = t.bytes.data() + t.bytes.size();
  for (auto _ : state) {
    for (std::int64_t pass = 0; pass < passes; ++pass) {
      for (const std::size_t start : t.starts) {
        double x = 0;
        benchmark::DoNotOptimize(convert(t.bytes.data() + start, end, x));
        benchmark::DoNotOptimize(x);
      }
    }
  }
  per_value(state);
}

template <const Texts& (*texts)()>
void BM_fast(benchmark::State& state) {
  convert_all<texts>(
      state, [](const char* f, const char* l, double& x) { return freefmt::detail::decimal_from_chars(f, l, x); });
}

template <const Texts& (*texts)()>
void BM_from_chars(benchmark::State& state) {
  convert_all<texts>(state, [](const char* f, const char* l, double& x) { return std::from_chars(f, l, x); });
}

template <const Texts& (*texts)()>
void BM_both_compared(benchmark::State& state) {
  const Texts& t = texts();
  const char* const end = t.bytes.data() + t.bytes.size();
  std::int64_t differences = 0;
  for (auto _ : state) {
    for (std::int64_t pass = 0; pass < passes; ++pass) {
      for (const std::size_t start : t.starts) {
        double fast = 0;
        double reference = 0;
        const auto f = freefmt::detail::decimal_from_chars(t.bytes.data() + start, end, fast);
        const auto r = std::from_chars(t.bytes.data() + start, end, reference);
        if (f.ptr != r.ptr || f.ec != r.ec ||
            std::bit_cast<std::uint64_t>(fast) != std::bit_cast<std::uint64_t>(reference)) {
          ++differences;
        }
      }
    }
  }
  state.counters["differences"] = static_cast<double>(differences);
  per_value(state);
  if (differences != 0) state.SkipWithError("the fast path differs from from_chars");
}

BENCHMARK(BM_fast<table_texts>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_from_chars<table_texts>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_both_compared<table_texts>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fast<random_texts>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_from_chars<random_texts>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_both_compared<random_texts>)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
