// The number fields. Digits come from std::to_chars, which rounds the exact
// binary value to the requested digits (ties to even); the code here only
// lays them out.
#include "freefmt/fields.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace freefmt {
namespace {

template <std::size_t W>
std::array<char, W> right_aligned(std::string_view text) {
  std::array<char, W> field;
  field.fill(' ');
  std::memcpy(field.data() + (W - text.size()), text.data(), text.size());
  return field;
}

template <std::size_t W>
bool not_finite(double x, std::array<char, W>& field) {
  if (std::isnan(x)) {
    field = right_aligned<W>("NaN");
  } else if (std::isinf(x)) {
    field = right_aligned<W>(x < 0 ? "-Infinity" : "Infinity");
  } else {
    return false;
  }
  return true;
}

// Appends the exponent as its sign and exactly three digits.
char* put_exponent(char* p, int exponent) {
  *p++ = exponent < 0 ? '-' : '+';
  int e = exponent < 0 ? -exponent : exponent;
  *p++ = static_cast<char>('0' + e / 100);
  *p++ = static_cast<char>('0' + e / 10 % 10);
  *p++ = static_cast<char>('0' + e % 10);
  return p;
}

// std::to_chars scientific output "d.ddd...e±XX" for a finite positive
// value: the digits before 'e' and the decimal exponent. With `precision`
// digits after the point, the 'e' always stands at precision + 2.
struct Scientific {
  std::string_view mantissa;
  int exponent;
};

Scientific scientific(double magnitude, int precision, char* buf, std::size_t size) {
  const char* end = std::to_chars(buf, buf + size, magnitude, std::chars_format::scientific, precision).ptr;
  const std::size_t e = static_cast<std::size_t>(precision) + 2;
  int exponent = 0;
  for (const char* d = buf + e + 2; d < end; ++d) exponent = exponent * 10 + (*d - '0');
  if (buf[e + 1] == '-') exponent = -exponent;
  return {{buf, e}, exponent};
}

}  // namespace

std::array<char, real_field_width> real_field(double x) {
  constexpr std::size_t W = real_field_width;
  std::array<char, W> field;
  if (not_finite(x, field)) return field;
  if (x == 0) return right_aligned<W>("0.000000000000000E+000");

  const double magnitude = std::fabs(x);
  char text[32];
  char* p = text;
  if (x < 0) *p++ = '-';

  if (magnitude < 1e15) {
    // Digits before the point, counted before rounding; the powers of ten
    // up to 1e14 are exact doubles.
    int k = 0;
    for (double power = 1; k < 15 && magnitude >= power; power *= 10) ++k;
    char digits[32];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, 15 - k);
    std::string_view fixed(digits, static_cast<std::size_t>(end - digits));
    // Below 0.1 after rounding ("0.0..."), the exponent form takes over.
    if (fixed[0] != '0' || fixed[2] != '0') {
      std::memcpy(p, fixed.data(), fixed.size());
      p += fixed.size();
      if (k == 15) *p++ = '.';  // no digits after the point: to_chars writes none
      std::array<char, W> out;
      out.fill(' ');
      std::size_t length = static_cast<std::size_t>(p - text);
      std::memcpy(out.data() + (19 - length), text, length);
      return out;
    }
  }

  char buf[40];
  Scientific s = scientific(magnitude, 15, buf, sizeof buf);
  std::memcpy(p, s.mantissa.data(), s.mantissa.size());
  p += s.mantissa.size();
  *p++ = 'E';
  p = put_exponent(p, s.exponent);
  return right_aligned<W>({text, static_cast<std::size_t>(p - text)});
}

std::array<char, integer_field_width> integer_field(std::int32_t i) {
  char text[16];
  auto [end, ec] = std::to_chars(text, text + sizeof text, i);
  return right_aligned<integer_field_width>({text, static_cast<std::size_t>(end - text)});
}

std::array<char, exponent_field_width> exponent_field(double x) {
  constexpr std::size_t W = exponent_field_width;
  std::array<char, W> field;
  if (not_finite(x, field)) return field;
  if (x == 0) return right_aligned<W>("0.000000000000E+000");

  // d.ddddddddddd × 10^e is 0.dddddddddddd × 10^(e+1); to_chars has already
  // carried a round-up into the exponent. The layout is fixed:
  // " " sign "0." 12 digits "E" sign 3 digits.
  char buf[32];
  Scientific s = scientific(std::fabs(x), 11, buf, sizeof buf);
  field[0] = ' ';
  field[1] = x < 0 ? '-' : ' ';
  field[2] = '0';
  field[3] = '.';
  field[4] = s.mantissa[0];
  std::memcpy(field.data() + 5, s.mantissa.data() + 2, 11);
  field[16] = 'E';
  put_exponent(field.data() + 17, s.exponent + 1);
  return field;
}

}  // namespace freefmt
