// Test-only: the number fields rendered independently through printf, whose
// %e and %f round the exact binary value (ties to even) as the fields must.
// Used by the unit tests and the fuzz target of the fields.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace freefmt::reference {

inline std::string right_aligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

inline std::string not_finite(double x) { return std::isnan(x) ? "NaN" : (x < 0 ? "-Infinity" : "Infinity"); }

// "d.ddd...E±XX" from printf: the mantissa and the exponent.
inline void printf_scientific(double magnitude, int digits_after_point, std::string& mantissa, int& exponent) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*E", digits_after_point, magnitude);
  const char* e = std::strchr(text, 'E');
  mantissa.assign(text, static_cast<std::size_t>(e - text));
  exponent = std::atoi(e + 1);
}

inline std::string three_digit_exponent(int exponent) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text;
}

// The 24-character field of the free-format write.
inline std::string real_field(double x) {
  if (!std::isfinite(x)) return right_aligned(not_finite(x), 24);
  if (x == 0) return "  0.000000000000000E+000";
  const double m = std::fabs(x);
  const std::string sign = x < 0 ? "-" : "";
  if (m < 1e15) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15f", m);
    if (std::strncmp(text, "0.0", 3) != 0) {  // at least 0.1 once rounded to 15 places
      int k = 0;
      if (m >= 1) k = std::snprintf(text, sizeof text, "%.0f", std::floor(m));
      std::snprintf(text, sizeof text, "%#.*f", 15 - k, m);
      return right_aligned(sign + text, 19) + "     ";
    }
  }
  std::string mantissa;
  int exponent = 0;
  printf_scientific(m, 15, mantissa, exponent);
  return right_aligned(sign + mantissa + "E" + three_digit_exponent(exponent), 24);
}

// The 21-character E21.12E3 field.
inline std::string exponent_field(double x) {
  if (!std::isfinite(x)) return right_aligned(not_finite(x), 21);
  if (x == 0) return "  0.000000000000E+000";
  std::string mantissa;
  int exponent = 0;
  printf_scientific(std::fabs(x), 11, mantissa, exponent);
  std::string text =
      (x < 0 ? "-0." : "0.") + mantissa.substr(0, 1) + mantissa.substr(2) + "E" + three_digit_exponent(exponent + 1);
  return right_aligned(text, 21);
}

}  // namespace freefmt::reference
