// std::from_chars for doubles with an exact fast path. A decimal w × 10^e
// whose significand w is at most 2^53 and whose exponent lies in [−22, 22]
// is converted as w · 10^e or w / 10^−e: w and 10^|e| are both exact doubles
// (10^22 = 2^22 · 5^22 and 5^22 < 2^53), so the one IEEE operation rounds the
// exact decimal value once, to the nearest double, ties to even, as
// std::from_chars does. The two layouts of the simulators' exports,
// [-]d.dddddde±dd[d] and [-]d.ddddddddddddddde±dd[d], are recognised by
// position with 8-byte loads; any other plain decimal by a digit loop; the
// rest, and every value outside those bounds, by std::from_chars.
#include "freefmt/decimal_fast.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace freefmt::detail {
namespace {

// 10^0 to 10^22, every one an exact double.
constexpr std::array<double, 23> exact_powers_of_ten = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int largest_exact_power = 22;
constexpr std::uint64_t largest_exact_significand = std::uint64_t{1} << 53;
// 10^19 − 1 < 2^64: at most 19 digits are gathered without overflow.
constexpr int most_gathered_digits = 19;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
int digit(char c) { return c - '0'; }

// The 8 bytes at p with p[0] in the lowest byte, on any host.
std::uint64_t load8(const char* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Whether every byte of v is '0' to '9': the high half of each byte is 3,
// and adding 6 leaves it 3 (a byte of 0x3A to 0x3F becomes 0x40 to 0x45). A
// carry out of a byte needs a byte of 0xFA or more, which fails by itself.
bool eight_digits(std::uint64_t v) {
  constexpr std::uint64_t high_halves = 0xF0F0'F0F0'F0F0'F0F0;
  constexpr std::uint64_t sixes = 0x0606'0606'0606'0606;
  return ((v & high_halves) | (((v + sixes) & high_halves) >> 4)) == 0x3333'3333'3333'3333;
}

// The number of eight digit characters, the first in the lowest byte: pairs
// of digits, then of pairs, then of fours, each step one multiplication in
// which no lane carries into the next (99, 9999 and 99999999 fit in 8, 16
// and 32 bits).
std::uint64_t eight_digit_value(std::uint64_t v) {
  v -= 0x3030'3030'3030'3030;
  v = (v * 10 + (v >> 8)) & 0x00FF'00FF'00FF'00FF;
  v = (v * 100 + (v >> 16)) & 0x0000'FFFF'0000'FFFF;
  return (v * 10000 + (v >> 32)) & 0xFFFF'FFFF;
}

// The value of digit, '.', six digits as seven digits: the first digit moved
// into the point's byte and a '0' put before it. False when the bytes are not
// in that layout.
bool point_and_six_digits(const char* p, std::uint64_t& value) {
  std::uint64_t v = load8(p);
  if (((v >> 8) & 0xFF) != '.') return false;
  v = (v & ~std::uint64_t{0xFFFF}) | ((v & 0xFF) << 8) | '0';
  if (!eight_digits(v)) return false;
  value = eight_digit_value(v);
  return true;
}

// The value of eight digits at p, or false.
bool eight_digits_at(const char* p, std::uint64_t& value) {
  const std::uint64_t v = load8(p);
  if (!eight_digits(v)) return false;
  value = eight_digit_value(v);
  return true;
}

// The exponent of a layout at p (at least four characters before `last`):
// e or E, a sign, two or three digits, and no digit after them. Its end, or
// null.
const char* layout_exponent(const char* p, const char* last, int& exponent) {
  if ((p[0] != 'e' && p[0] != 'E') || (p[1] != '+' && p[1] != '-') || !is_digit(p[2]) || !is_digit(p[3])) {
    return nullptr;
  }
  int e = digit(p[2]) * 10 + digit(p[3]);
  const char* end = p + 4;
  if (end < last && is_digit(*end)) {
    e = e * 10 + digit(*end);
    ++end;
    if (end < last && is_digit(*end)) return nullptr;
  }
  exponent = p[1] == '-' ? -e : e;
  return end;
}

// w × 10^e into `value` when both are exact doubles.
bool exact_product(bool negative, std::uint64_t w, int e, double& value) {
  if (w > largest_exact_significand || e < -largest_exact_power || e > largest_exact_power) return false;
  const double significand = static_cast<double>(w);
  const double x = e < 0 ? significand / exact_powers_of_ten[static_cast<std::size_t>(-e)]
                         : significand * exact_powers_of_ten[static_cast<std::size_t>(e)];
  value = negative ? -x : x;
  return true;
}

// The two layouts of the exports, from the first digit at p: the end, or
// null when the text is in neither or its value is outside the bounds.
const char* by_layout(const char* p, const char* last, bool negative, double& value) {
  std::uint64_t leading = 0;
  if (last - p < 12 || !point_and_six_digits(p, leading)) return nullptr;
  int exponent = 0;
  // d.dddddde±dd[d]: seven significant digits.
  if (const char* end = layout_exponent(p + 8, last, exponent)) {
    return exact_product(negative, leading, exponent - 6, value) ? end : nullptr;
  }
  // d.ddddddddddddddde±dd[d]: sixteen, the last nine at p + 8.
  std::uint64_t middle = 0;
  if (last - p < 21 || !eight_digits_at(p + 8, middle) || !is_digit(p[16])) return nullptr;
  const char* end = layout_exponent(p + 17, last, exponent);
  if (end == nullptr) return nullptr;
  const std::uint64_t w = (leading * 100'000'000 + middle) * 10 + static_cast<std::uint64_t>(digit(p[16]));
  return exact_product(negative, w, exponent - 15, value) ? end : nullptr;
}

// Any plain decimal digits [. digits] [(e|E) [sign] digits] from p, as
// std::from_chars reads it: an exponent without digits is not part of the
// number. The end, or null when it is not one or outside the bounds.
const char* by_digits(const char* p, const char* last, bool negative, double& value) {
  std::uint64_t w = 0;
  int digits = 0;
  int fraction_digits = 0;
  for (; p < last && is_digit(*p); ++p, ++digits) {
    if (digits == most_gathered_digits) return nullptr;
    w = w * 10 + static_cast<std::uint64_t>(digit(*p));
  }
  if (p < last && *p == '.') {
    for (++p; p < last && is_digit(*p); ++p, ++digits, ++fraction_digits) {
      if (digits == most_gathered_digits) return nullptr;
      w = w * 10 + static_cast<std::uint64_t>(digit(*p));
    }
  }
  if (digits == 0) return nullptr;
  int exponent = 0;
  if (p < last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    const bool negative_exponent = q < last && *q == '-';
    if (q < last && (*q == '-' || *q == '+')) ++q;
    if (q < last && is_digit(*q)) {
      // Saturated far outside the bounds; only its size matters then.
      for (; q < last && is_digit(*q); ++q) {
        if (exponent < 100'000) exponent = exponent * 10 + digit(*q);
      }
      if (negative_exponent) exponent = -exponent;
      p = q;
    }
  }
  return exact_product(negative, w, exponent - fraction_digits, value) ? p : nullptr;
}

}  // namespace

std::from_chars_result decimal_from_chars(const char* first, const char* last, double& value) noexcept {
  const char* p = first;
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  if (p < last && (is_digit(*p) || *p == '.')) {
    if (const char* end = by_layout(p, last, negative, value)) return {end, std::errc()};
    if (const char* end = by_digits(p, last, negative, value)) return {end, std::errc()};
  }
  return std::from_chars(first, last, value);
}

}  // namespace freefmt::detail
