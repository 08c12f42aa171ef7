// Internal to freefmt: the significant digits of the number fields. They come
// from std::to_chars, which rounds the exact binary value (ties to even),
// except for the twelve digits of an E21.12E3 field in the range the waveform
// files hold, which exact integer arithmetic gives several times faster.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace freefmt::detail {

// std::to_chars scientific output "d.ddd...e±XX" of a finite positive value:
// the digits before the 'e' and the decimal exponent.
struct Scientific {
  std::string_view mantissa;
  int exponent;
};
Scientific scientific(double magnitude, int precision, char* buf, std::size_t size);

// A finite positive value as 0.d1d2...d12 × 10^exponent, d1 not zero,
// rounded to the nearest, ties to the even last digit.
struct TwelveDigits {
  std::array<char, 12> digits;
  int exponent;
};

// For any finite positive value.
TwelveDigits twelve_digits_by_to_chars(double magnitude);

// For a value with 10^-12 <= magnitude < 10^12 (decimal exponent −12 to 11),
// computed in 128-bit integers; no value for anything else.
std::optional<TwelveDigits> twelve_digits_by_integers(double magnitude);

// The integer path where it applies, std::to_chars elsewhere.
TwelveDigits twelve_digits(double magnitude);

}  // namespace freefmt::detail
