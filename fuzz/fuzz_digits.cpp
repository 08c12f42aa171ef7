// The twelve digits of the E21.12E3 field on any 64-bit pattern: where the
// integer path gives them, they and the exponent are those of the to_chars
// path; it gives them for every value from just above 10^-12 to just below
// 10^12 and for nothing far outside. Each 8-byte pattern of the input is
// tried as it is and with its binary exponent folded into the range, where
// raw patterns seldom fall.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "freefmt/digits.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string shown(const std::array<char, 12>& digits, int exponent) {
  return "0." + std::string(digits.data(), digits.size()) + "E" + std::to_string(exponent);
}

void check(double x) {
  if (!std::isfinite(x) || x == 0) return;
  const double magnitude = std::fabs(x);
  std::array<char, 12> digits{};
  const auto exact = freefmt::detail::twelve_digits_by_integers(magnitude, digits.data());
  char value[64];
  std::snprintf(value, sizeof value, "%a", magnitude);
  const bool inside = magnitude > 1.000001e-12 && magnitude < 0.999999e12;
  const bool far_outside = magnitude < 0.999999e-12 || magnitude > 1.000001e12;
  if (!exact) {
    if (inside) fuzz::finding(std::string("no integer digits for ") + value);
    return;
  }
  if (far_outside) fuzz::finding(std::string("integer digits for ") + value + ", outside their range");
  std::array<char, 12> reference{};
  const int reference_exponent = freefmt::detail::twelve_digits_by_to_chars(magnitude, reference.data());
  if (digits != reference || *exact != reference_exponent) {
    fuzz::finding(std::string(value) + ": integers " + shown(digits, *exact) + ", to_chars " +
                  shown(reference, reference_exponent));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at + sizeof(std::uint64_t) <= size; at += sizeof(std::uint64_t)) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, data + at, sizeof bits);
    check(std::bit_cast<double>(bits));
    // Binary exponents −41 to 40: the range and one binade either side.
    const std::uint64_t folded_exponent = 1023 - 41 + ((bits >> 52) & 0x7FF) % 82;
    check(std::bit_cast<double>((bits & ~(std::uint64_t{0x7FF} << 52)) | (folded_exponent << 52)));
  }
  return 0;
}
