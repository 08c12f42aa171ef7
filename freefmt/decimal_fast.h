// Internal to freefmt: std::from_chars for a double in the general format,
// with an exact fast path for the plain decimals the simulators write. Its
// result (value, end, error) is std::from_chars' in every case: a plain
// decimal whose significand and power of ten are exact doubles is converted
// by one correctly rounded multiplication or division; every other text goes
// to std::from_chars from its start.
#pragma once

#include <charconv>

namespace freefmt::detail {

// As std::from_chars(first, last, value) (std::chars_format::general): on an
// error `value` is left as std::from_chars leaves it.
std::from_chars_result decimal_from_chars(const char* first, const char* last, double& value) noexcept;

}  // namespace freefmt::detail
