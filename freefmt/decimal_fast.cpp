// The plain decimals outside the two layouts of the exports: a digit loop
// gathers the significand and the exponent (exact under the same bounds as
// the layouts, see decimal_fast.h); any other text goes to std::from_chars.
#include "freefmt/decimal_fast.h"

namespace freefmt::detail {
namespace {

using decimal_layout::digit;
using decimal_layout::is_digit;
using decimal_layout::largest_exact_significand;
using decimal_layout::scaled;

// Any plain decimal digits [. digits] [(e|E) [sign] digits] from p, as
// std::from_chars reads it: an exponent without digits is not part of the
// number. The end, or null when it is not one or outside the bounds. The
// gathering stops once the significand exceeds 2^53 (more digits only make
// it larger), so it never overflows: (2^53 · 10 + 9) < 2^64.
const char* by_digits(const char* p, const char* last, bool negative, double& value) {
  std::uint64_t w = 0;
  // Counted wide: leading zeros may be as many as the text is long.
  std::int64_t digits = 0;
  std::int64_t fraction_digits = 0;
  for (; p < last && is_digit(*p); ++p, ++digits) {
    w = w * 10 + static_cast<std::uint64_t>(digit(*p));
    if (w > largest_exact_significand) return nullptr;
  }
  if (p < last && *p == '.') {
    for (++p; p < last && is_digit(*p); ++p, ++digits, ++fraction_digits) {
      w = w * 10 + static_cast<std::uint64_t>(digit(*p));
      if (w > largest_exact_significand) return nullptr;
    }
  }
  if (digits == 0) return nullptr;
  std::int64_t exponent = 0;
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
  return scaled(negative, w, exponent - fraction_digits, value) ? p : nullptr;
}

}  // namespace

std::from_chars_result decimal_from_chars_general(const char* first, const char* last, double& value) noexcept {
  const bool negative = first < last && *first == '-';
  const char* p = first + (negative ? 1 : 0);
  if (p < last && (is_digit(*p) || *p == '.')) {
    if (const char* end = by_digits(p, last, negative, value)) return {end, std::errc()};
  }
  return std::from_chars(first, last, value);
}

}  // namespace freefmt::detail
