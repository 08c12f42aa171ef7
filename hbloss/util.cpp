#include "hbloss/util.h"

#include <algorithm>
#include <string_view>

#include "freefmt/files.h"
#include "freefmt/run_end.h"
#include "freefmt/write.h"

namespace hbloss {

void locate(const PointTable& xx, const std::int32_t& n, const double& value, std::int32_t& j,
            const std::int32_t& source) {
  freefmt::ActiveRoutine scope{"locate", "util"};
  if (n <= 1) {
    using namespace std::string_view_literals;
    freefmt::write_free(freefmt::console_output, {"Internal error Array dimenension le than 1"sv});
    freefmt::write_free(freefmt::console_output, {"function=locate"sv});
    freefmt::write_free(freefmt::console_output, {"call src="sv, source});
    stop_mem();
  }
  // Entry k of the table, counted from 1.
  auto x = [&xx](std::int32_t k) { return xx[static_cast<std::size_t>(k - 1)]; };

  if (value <= x(1)) {
    j = 1;
    return;
  }
  if (value >= x(n)) {
    j = n - 1;
    return;
  }
  // Bisection with both ends outside the table, so that it works for
  // ascending and descending tables alike.
  const bool ascending = x(1) < x(n);
  std::int32_t jl = 0;
  std::int32_t ju = n + 1;
  while (ju - jl >= 2) {
    const std::int32_t jm = jl + (ju - jl) / 2;
    if (ascending == (x(jm) < value)) {
      jl = jm;
    } else {
      ju = jm;
    }
  }
  // A value or table entries that are not numbers can leave the bisection at
  // either end; the result is kept inside the table so that it always names a
  // step (the averaging then yields not-a-number, as it should).
  j = std::clamp(jl, std::int32_t{1}, n - 1);
}

void stop_mem() {
  // A table too short for a step means the run produced no result: the
  // caller's shell must see a failure, not a success.
  freefmt::stop_with_status(1);
}

}  // namespace hbloss
