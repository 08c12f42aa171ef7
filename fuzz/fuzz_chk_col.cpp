// Column identification on arbitrary 168-character labels lines: the column
// numbers chk_col sets are those the rules give (checked against a
// separate reading of the rules), every one it sets lies between 2 and the
// number of "V_"/"I_" occurrences plus one, and the ones it does not set
// keep their values.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "hbloss/llcloop.h"

namespace {

constexpr std::int32_t width = 168;
constexpr std::int32_t unset = -99;

// In the order of chk_col's arguments: ic_vm, ic_vdhi, ic_vload, ic_id1,
// ic_id2, ic_iload.
using Columns = std::array<std::int32_t, 6>;

// The rules: scan positions 1 to 167; every "V_" or "I_" opens the next
// column (counting from 2); a label matches by its own length with blanks
// after position 168; "I_lo" does not count where the text reads "I_load".
Columns by_the_rules(const std::string& line, std::int32_t& occurrences) {
  Columns c;
  c.fill(unset);
  std::string padded = line + std::string(8, ' ');
  auto starts = [&](std::size_t p, const char* label) { return padded.compare(p, std::strlen(label), label) == 0; };
  std::int32_t ic = 1;
  occurrences = 0;
  for (std::size_t p = 0; p < 167; ++p) {
    if (!(starts(p, "V_") || starts(p, "I_"))) continue;
    ++ic;
    ++occurrences;
    if (starts(p, "V_sw")) c[0] = ic;
    if (starts(p, "V_bus")) c[1] = ic;
    if (starts(p, "V_load")) c[2] = ic;
    if (starts(p, "I_lo") && !starts(p, "I_load")) c[3] = ic;
    if (starts(p, "I_hi")) c[4] = ic;
    if (starts(p, "I_load")) c[5] = ic;
  }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string line(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, width));
  line.resize(width, ' ');
  Columns got;
  got.fill(unset);
  hbloss::chk_col(line, got[0], got[1], got[2], got[3], got[4], got[5], width);

  std::int32_t occurrences = 0;
  const Columns want = by_the_rules(line, occurrences);
  for (std::size_t k = 0; k < got.size(); ++k) {
    if (got[k] != want[k]) {
      fuzz::finding("column " + std::to_string(k) + " is " + std::to_string(got[k]) + ", the rules give " +
                    std::to_string(want[k]) + " for [" + line + "]");
    }
    if (got[k] != unset && (got[k] < 2 || got[k] > occurrences + 1)) {
      fuzz::finding("column number " + std::to_string(got[k]) + " out of range");
    }
  }
  return 0;
}
