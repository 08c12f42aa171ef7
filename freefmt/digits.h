// Internal to freefmt: the significant digits of the number fields. They come
// from std::to_chars, which rounds the exact binary value (ties to even),
// except for the twelve digits of an E21.12E3 field in the range the waveform
// files hold, which exact integer arithmetic gives several times faster.
#pragma once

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

// The twelve significant digits d1 d2 ... d12 of a finite positive value
// written as 0.d1d2...d12 × 10^exponent, d1 not zero, rounded to the
// nearest, ties to the even last digit: both functions write the digits at
// `digits` and return the exponent.

// For any finite positive value.
int twelve_digits_by_to_chars(double magnitude, char* digits);

// For a value with 10^-12 <= magnitude < 10^12 (decimal exponent −12 to 11),
// computed in 128-bit integers; no exponent, and nothing written, for any
// other bit pattern (infinities, not-a-number and zero included).
std::optional<int> twelve_digits_by_integers(double magnitude, char* digits);

}  // namespace freefmt::detail
