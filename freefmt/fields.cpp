// The number fields: their layouts around the digits of freefmt/digits.h.
#include "freefmt/fields.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "freefmt/digits.h"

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
  const detail::Scientific s = detail::scientific(magnitude, 15, buf, sizeof buf);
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

void put_exponent_field(double x, char* field) {
  // " " sign "0." 12 digits "E" sign 3 digits. The integer path comes first:
  // it takes the values of the waveform files and refuses every other
  // pattern, zero and the non-finite ones included.
  const double magnitude = std::fabs(x);
  char* digits = field + 4;
  int exponent = 0;
  if (const auto exact = detail::twelve_digits_by_integers(magnitude, digits)) {
    exponent = *exact;
  } else if (!std::isfinite(x) || x == 0) {
    std::array<char, exponent_field_width> text;
    if (!not_finite(x, text)) text = right_aligned<exponent_field_width>("0.000000000000E+000");
    std::memcpy(field, text.data(), text.size());
    return;
  } else {
    exponent = detail::twelve_digits_by_to_chars(magnitude, digits);
  }
  field[0] = ' ';
  field[1] = x < 0 ? '-' : ' ';
  field[2] = '0';
  field[3] = '.';
  field[16] = 'E';
  put_exponent(field + 17, exponent);
}

std::array<char, exponent_field_width> exponent_field(double x) {
  std::array<char, exponent_field_width> field;
  put_exponent_field(x, field.data());
  return field;
}

}  // namespace freefmt
