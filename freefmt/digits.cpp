// The significant digits of the number fields: std::to_chars, and an exact
// integer path for the E21.12E3 field of the values a waveform file holds.
#include "freefmt/digits.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace freefmt::detail {
namespace {

// g++ and clang on every target we build for (x86-64 Linux, mingw-w64) have
// a 128-bit unsigned integer; __extension__ keeps -Wpedantic quiet about it.
__extension__ using uint128 = unsigned __int128;

constexpr std::uint64_t eleven_digits = 100'000'000'000;  // 10^11
constexpr std::uint64_t twelve_digits_end = 10 * eleven_digits;

// 5^s for s = 0 to 24: the decimal scalings 10^s = 5^s · 2^s of the range.
constexpr std::array<std::uint64_t, 25> powers_of_five = [] {
  std::array<std::uint64_t, 25> p{};
  p[0] = 1;
  for (std::size_t s = 1; s < p.size(); ++s) p[s] = p[s - 1] * 5;
  return p;
}();

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes n < 10^6 as exactly six digits: y holds n / 10^4 in 32.32 fixed
// point, rounded up by less than 10^6 · 0.28 / 2^32 < 10^-4, which leaves
// every pair of digits exact as the fraction is multiplied out by 100.
void put_six_digits(char* p, std::uint32_t n) {
  std::uint64_t y = std::uint64_t{n} * 429'497;  // ceil(2^32 / 10^4)
  std::memcpy(p, digit_pairs + 2 * (y >> 32), 2);
  y = (y & 0xFFFF'FFFF) * 100;
  std::memcpy(p + 2, digit_pairs + 2 * (y >> 32), 2);
  y = (y & 0xFFFF'FFFF) * 100;
  std::memcpy(p + 4, digit_pairs + 2 * (y >> 32), 2);
}

// floor(log10(2^e)) for |e| < 1650: 78913 / 2^18 is log10(2) to six places.
// The shift of a negative product rounds down, as C++20 defines it.
constexpr int floor_log10_pow2(int e) { return (e * 78913) >> 18; }

}  // namespace

Scientific scientific(double magnitude, int precision, char* buf, std::size_t size) {
  const char* end = std::to_chars(buf, buf + size, magnitude, std::chars_format::scientific, precision).ptr;
  // With `precision` digits after the point, the 'e' always stands at
  // precision + 2.
  const std::size_t e = static_cast<std::size_t>(precision) + 2;
  int exponent = 0;
  for (const char* d = buf + e + 2; d < end; ++d) exponent = exponent * 10 + (*d - '0');
  if (buf[e + 1] == '-') exponent = -exponent;
  return {{buf, e}, exponent};
}

int twelve_digits_by_to_chars(double magnitude, char* digits) {
  // d.ddddddddddd × 10^e is 0.dddddddddddd × 10^(e+1); to_chars has already
  // carried a round-up into the exponent.
  char buf[32];
  const Scientific s = scientific(magnitude, 11, buf, sizeof buf);
  digits[0] = s.mantissa[0];
  std::memcpy(digits + 1, s.mantissa.data() + 2, 11);
  return s.exponent + 1;
}

std::optional<int> twelve_digits_by_integers(double magnitude, char* digits) {
  // magnitude = m · 2^q with 2^e2 <= magnitude < 2^(e2+1). Every value of
  // the range is a normal number, so m has its leading bit 2^52.
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int e2 = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  if (e2 < -40 || e2 > 39) return std::nullopt;  // below 2^-40 < 10^-12, or at least 2^40 > 10^12
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int q = e2 - 52;

  // The decimal exponent E (10^E <= magnitude < 10^(E+1)) is the estimate
  // from e2 or one more. With s = 11 − estimate, magnitude · 10^s =
  // m · 5^s / 2^shift, shift = −(q + s), lies in [10^11, 10^13): its whole
  // part holds the twelve digits, or thirteen when E is one more, and the
  // bits below the point decide the rounding. m · 5^s < 2^53 · 5^24 < 2^109,
  // and shift lies between 13 and 69 in this range.
  int exponent = floor_log10_pow2(e2);
  const int s = 11 - exponent;
  const uint128 product = static_cast<uint128>(m) * powers_of_five[static_cast<std::size_t>(s)];
  const int shift = -(q + s);
  auto value = static_cast<std::uint64_t>(product >> shift);
  const uint128 fraction = product << (128 - shift);  // the bits below the point, at the top
  constexpr uint128 half = static_cast<uint128>(1) << 127;
  bool above_half = fraction > half;
  bool at_half = fraction == half;
  if (value >= twelve_digits_end) {  // a thirteenth digit: it joins the fraction
    ++exponent;
    const std::uint64_t last = value % 10;
    value /= 10;
    above_half = last > 5 || (last == 5 && fraction != 0);
    at_half = last == 5 && fraction == 0;
  }
  if (exponent < -12 || exponent > 11) return std::nullopt;

  if (above_half || (at_half && (value & 1) != 0)) ++value;
  if (value == twelve_digits_end) {  // 0.999999999999|5 rounds up to 1.0
    value = eleven_digits;
    ++exponent;
  }

  put_six_digits(digits, static_cast<std::uint32_t>(value / 1'000'000));
  put_six_digits(digits + 6, static_cast<std::uint32_t>(value % 1'000'000));
  return exponent + 1;
}

}  // namespace freefmt::detail
