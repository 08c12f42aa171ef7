// The three number fields on any 64-bit pattern: each field is laid out
// exactly as an independent rendering through printf gives it (so it has its
// exact width and the value rounded to the field's digits), and the three
// fields written side by side in one record read back through the
// free-format reader as the rounded values (for a finite real: strtod of the
// field) and the integer itself. The 16 digits of the real field round the
// very largest finite values up beyond the range of an 8-byte real; such a
// field reads back as an overflow, report 64, like any number too large.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "freefmt/fields.h"
#include "freefmt/fields_reference.h"
#include "freefmt/files.h"
#include "freefmt/read.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::finding;

constexpr int unit = 15;

bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// The value the reader must give for a field: strtod of its text for a
// finite one, which is the real value rounded to the field's digits.
double field_value(const std::string& field, double x) {
  if (!std::isfinite(x)) return x;
  return std::strtod(field.c_str(), nullptr);
}

bool overflows(const std::string& field, double x) { return std::isfinite(x) && std::isinf(field_value(field, x)); }

template <std::size_t W>
void check_field(const char* what, const std::array<char, W>& got, const std::string& want, double x) {
  std::string text(got.data(), W);
  if (text != want) {
    char value[40];
    std::snprintf(value, sizeof value, "%a", x);
    finding(std::string(what) + " of " + value + ": [" + text + "], expected [" + want + "]");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return 0;
  double x = 0;
  std::memcpy(&x, data, sizeof x);
  std::int32_t i = 0;
  if (size >= sizeof(double) + sizeof i) {
    std::memcpy(&i, data + sizeof(double), sizeof i);
  } else {
    std::memcpy(&i, data, sizeof i);
  }

  const auto real = freefmt::real_field(x);
  const auto integer = freefmt::integer_field(i);
  const auto exponent = freefmt::exponent_field(x);
  const std::string want_real = freefmt::reference::real_field(x);
  const std::string want_exponent = freefmt::reference::exponent_field(x);
  check_field("real field", real, want_real, x);
  check_field("integer field", integer, freefmt::reference::right_aligned(std::to_string(i), 12), x);
  check_field("E21.12E3 field", exponent, want_exponent, x);

  std::string record(real.data(), real.size());
  record.append(integer.data(), integer.size());
  record.append(exponent.data(), exponent.size());
  fuzz::write_scratch(record + "\r\n");
  double back_real = -7;
  std::int32_t back_integer = -7;
  double back_exponent = -7;
  try {
    freefmt::open_file(unit, fuzz::scratch_path());
    freefmt::read_free(unit, {&back_real, &back_integer, &back_exponent});
    freefmt::close_file(unit);
  } catch (const fuzz::RunEnded& e) {
    if (e.status == 64 && (overflows(want_real, x) || overflows(want_exponent, x))) return 0;
    finding("reading the fields back ended the run with status " + std::to_string(e.status) + ": [" + record + "]");
  }
  if (!same(back_real, field_value(want_real, x)) || back_integer != i ||
      !same(back_exponent, field_value(want_exponent, x))) {
    char text[200];
    std::snprintf(text, sizeof text, "read back %.17g %d %.17g from [%s]", back_real, back_integer, back_exponent,
                  record.c_str());
    finding(text);
  }
  return 0;
}
