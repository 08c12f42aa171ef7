// The fast decimal conversion against std::from_chars on any bytes: the
// value's bits, the end position and the error must be the same, for the
// input whole and from each of its first characters on (so that a number
// met in the middle of a record, with its surroundings, is tried too).
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>

#include "freefmt/decimal_fast.h"
#include "fuzz/fuzz_support.h"

namespace {

void check(const char* first, const char* last) {
  constexpr std::uint64_t untouched = 0x7FF4'0000'DEAD'BEEF;
  double fast = std::bit_cast<double>(untouched);
  double reference = fast;
  const auto f = freefmt::detail::decimal_from_chars(first, last, fast);
  const auto r = std::from_chars(first, last, reference);
  if (f.ptr == r.ptr && f.ec == r.ec && std::bit_cast<std::uint64_t>(fast) == std::bit_cast<std::uint64_t>(reference)) {
    return;
  }
  char shown[160];
  std::snprintf(shown, sizeof shown, "fast %a end %td error %d, from_chars %a end %td error %d", fast, f.ptr - first,
                static_cast<int>(f.ec), reference, r.ptr - first, static_cast<int>(r.ec));
  fuzz::finding("\"" + std::string(first, last) + "\": " + shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so that the sanitizer sees any read
  // past its end.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* const last = text.data() + text.size();
  for (std::size_t start = 0; start < text.size() && start < 64; ++start) check(text.data() + start, last);
  check(last, last);
  return 0;
}
