// The twelve digits of the E21.12E3 field by exact integers and by
// std::to_chars, each on 10^8 values, and the two compared on the same 10^8
// values (a difference fails the benchmark). The values are made as they are
// used, so the 10^8 take no memory: waveform times (carrier periods of 4 µs
// with a corner point in each, up to 400 s) and random bit patterns with the
// binary exponent folded into the integer path's range. "generate only"
// times the making of the values alone, to subtract.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstdint>

#include "freefmt/digits.h"

namespace {

constexpr std::int64_t value_count = 100'000'000;

// Period k's corner point at a fraction of the period that moves a little
// from period to period, as the pulse widths do.
struct WaveformTimes {
  std::int64_t k = 0;
  double next() {
    const double per_sw = 4.0e-6;
    const double fraction = 0.25 + 0.5 * static_cast<double>(k % 4166) / 4166.0;
    const double t = per_sw * static_cast<double>(k) + fraction * per_sw;
    ++k;
    return t;
  }
};

// xorshift64 bits with binary exponents −40 to 39: 10^-12 to 10^12.
struct InRangePatterns {
  std::uint64_t state = 0x9E3779B97F4A7C15;
  double next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const std::uint64_t exponent = 1023 - 40 + (state >> 52) % 80;
    return std::bit_cast<double>((state & ((std::uint64_t{1} << 52) - 1)) | (exponent << 52));
  }
};

void per_value(benchmark::State& state) {
  state.counters["per_value"] = benchmark::Counter(
      static_cast<double>(value_count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Values>
void BM_generate_only(benchmark::State& state) {
  for (auto _ : state) {
    Values values;
    for (std::int64_t i = 0; i < value_count; ++i) benchmark::DoNotOptimize(values.next());
  }
  per_value(state);
}

template <class Values>
void BM_by_integers(benchmark::State& state) {
  std::array<char, 12> digits{};
  for (auto _ : state) {
    Values values;
    for (std::int64_t i = 0; i < value_count; ++i) {
      benchmark::DoNotOptimize(freefmt::detail::twelve_digits_by_integers(values.next(), digits.data()));
      benchmark::DoNotOptimize(digits);
    }
  }
  per_value(state);
}

template <class Values>
void BM_by_to_chars(benchmark::State& state) {
  std::array<char, 12> digits{};
  for (auto _ : state) {
    Values values;
    for (std::int64_t i = 0; i < value_count; ++i) {
      benchmark::DoNotOptimize(freefmt::detail::twelve_digits_by_to_chars(values.next(), digits.data()));
      benchmark::DoNotOptimize(digits);
    }
  }
  per_value(state);
}

template <class Values>
void BM_both_compared(benchmark::State& state) {
  std::int64_t differences = 0;
  std::int64_t refused = 0;
  for (auto _ : state) {
    Values values;
    for (std::int64_t i = 0; i < value_count; ++i) {
      const double x = values.next();
      std::array<char, 12> exact{};
      std::array<char, 12> reference{};
      const auto exponent = freefmt::detail::twelve_digits_by_integers(x, exact.data());
      const int reference_exponent = freefmt::detail::twelve_digits_by_to_chars(x, reference.data());
      if (!exponent) {
        ++refused;
      } else if (*exponent != reference_exponent || exact != reference) {
        ++differences;
      }
    }
  }
  state.counters["differences"] = static_cast<double>(differences);
  state.counters["refused"] = static_cast<double>(refused);
  per_value(state);
  if (differences != 0) state.SkipWithError("the integer digits differ from to_chars");
}

BENCHMARK(BM_generate_only<WaveformTimes>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_by_integers<WaveformTimes>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_by_to_chars<WaveformTimes>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_both_compared<WaveformTimes>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_generate_only<InRangePatterns>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_by_integers<InRangePatterns>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_by_to_chars<InRangePatterns>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_both_compared<InRangePatterns>)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
