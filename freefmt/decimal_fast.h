// Internal to freefmt: std::from_chars for a double in the general format,
// with an exact fast path for the plain decimals the simulators write. Its
// result (value, end, error) is std::from_chars' in every case. A decimal
// w × 10^e whose significand w is at most 2^53 and whose exponent lies in
// [−22, 22] is converted as w · 10^e or w / 10^−e: w and 10^|e| are both
// exact doubles (10^22 = 2^22 · 5^22 and 5^22 < 2^53), so the one IEEE
// operation rounds the exact decimal value once, to the nearest double, ties
// to even, as std::from_chars does. The two layouts of the simulators'
// exports, [-]d.dddddde±dd[d] and [-]d.ddddddddddddddde±dd[d], are
// recognised by position with 8-byte loads, inline in the caller's loop; any
// other plain decimal by a digit loop (decimal_fast.cpp); the rest, and every
// value outside those bounds, by std::from_chars from the value's start.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace freefmt::detail {

// As decimal_from_chars, for a text in neither layout.
std::from_chars_result decimal_from_chars_general(const char* first, const char* last, double& value) noexcept;

namespace decimal_layout {

// 10^0 to 10^22, every one an exact double.
inline constexpr std::array<double, 23> exact_powers_of_ten = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int largest_exact_power = 22;
inline constexpr std::uint64_t largest_exact_significand = std::uint64_t{1} << 53;

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline int digit(char c) { return c - '0'; }

// The 8 bytes at p with p[0] in the lowest byte, on any host.
inline std::uint64_t load8(const char* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Whether every byte of v is '0' to '9': the high half of each byte is 3,
// and adding 6 leaves it 3 (a byte of 0x3A to 0x3F becomes 0x40 to 0x45). A
// carry out of a byte needs a byte of 0xFA or more, which fails by itself.
inline bool eight_digits(std::uint64_t v) {
  constexpr std::uint64_t high_halves = 0xF0F0'F0F0'F0F0'F0F0;
  constexpr std::uint64_t sixes = 0x0606'0606'0606'0606;
  return ((v & high_halves) | (((v + sixes) & high_halves) >> 4)) == 0x3333'3333'3333'3333;
}

// The number of eight digit characters, the first in the lowest byte: pairs
// of digits, then of pairs, then of fours, each step one multiplication in
// which no lane carries into the next (99, 9999 and 99999999 fit in 8, 16
// and 32 bits).
inline std::uint64_t eight_digit_value(std::uint64_t v) {
  v -= 0x3030'3030'3030'3030;
  v = (v * 10 + (v >> 8)) & 0x00FF'00FF'00FF'00FF;
  v = (v * 100 + (v >> 16)) & 0x0000'FFFF'0000'FFFF;
  return (v * 10000 + (v >> 32)) & 0xFFFF'FFFF;
}

// The value of digit, '.', six digits as seven digits: the first digit moved
// into the point's byte and a '0' put before it. False when the bytes are not
// in that layout.
inline bool point_and_six_digits(const char* p, std::uint64_t& value) {
  std::uint64_t v = load8(p);
  if (((v >> 8) & 0xFF) != '.') return false;
  v = (v & ~std::uint64_t{0xFFFF}) | ((v & 0xFF) << 8) | '0';
  if (!eight_digits(v)) return false;
  value = eight_digit_value(v);
  return true;
}

// w × 10^e into `value`, for w at most 2^53, when 10^|e| is an exact double.
inline bool scaled(bool negative, std::uint64_t w, std::int64_t e, double& value) {
  if (e < -largest_exact_power || e > largest_exact_power) return false;
  const double significand = static_cast<double>(w);
  const double x = e < 0 ? significand / exact_powers_of_ten[static_cast<std::size_t>(-e)]
                         : significand * exact_powers_of_ten[static_cast<std::size_t>(e)];
  value = negative ? -x : x;
  return true;
}

// The two layouts of the exports, from the first digit at p: seven
// significant digits d.dddddd or sixteen d.ddddddddddddddd, then e or E, a
// sign, and two or three digits with no digit after them. The end, or null
// when the text is in neither layout or its value is outside the bounds.
inline const char* by_layout(const char* p, const char* last, bool negative, double& value) {
  std::uint64_t w = 0;
  if (last - p < 12 || !point_and_six_digits(p, w)) return nullptr;
  const char* e = p + 8;
  int fraction_digits = 6;
  if (is_digit(*e)) {
    // Sixteen digits: nine more, the first eight loaded at once.
    if (last - p < 21) return nullptr;
    const std::uint64_t v = load8(e);
    if (!eight_digits(v) || !is_digit(p[16])) return nullptr;
    w = (w * 100'000'000 + eight_digit_value(v)) * 10 + static_cast<std::uint64_t>(digit(p[16]));
    if (w > largest_exact_significand) return nullptr;
    e = p + 17;
    fraction_digits = 15;
  }
  // Setting the bit of 0x20 makes 'E' an 'e' and nothing else one.
  if ((e[0] | 0x20) != 'e' || (e[1] != '+' && e[1] != '-') || !is_digit(e[2]) || !is_digit(e[3])) return nullptr;
  int exponent = digit(e[2]) * 10 + digit(e[3]);
  const char* end = e + 4;
  if (end < last && is_digit(*end)) {
    exponent = exponent * 10 + digit(*end);
    if (++end < last && is_digit(*end)) return nullptr;
  }
  if (e[1] == '-') exponent = -exponent;
  return scaled(negative, w, exponent - fraction_digits, value) ? end : nullptr;
}

}  // namespace decimal_layout

// As std::from_chars(first, last, value) (std::chars_format::general): on an
// error `value` is left as std::from_chars leaves it.
inline std::from_chars_result decimal_from_chars(const char* first, const char* last, double& value) noexcept {
  const bool negative = first < last && *first == '-';
  if (const char* end = decimal_layout::by_layout(first + (negative ? 1 : 0), last, negative, value)) {
    return {end, std::errc()};
  }
  return decimal_from_chars_general(first, last, value);
}

}  // namespace freefmt::detail
