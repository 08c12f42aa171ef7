// The results period by period as a CSV file, one line per whole period of
// every run with a report.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "hbloss/measurements.h"
#include "hbloss/results.h"

namespace hbloss {

struct PeriodRow {
  std::size_t run;     // from 1, as in the runs' CSV
  std::size_t period;  // from 1 in its run
  PeriodFigures figures;
};

// Writes file 195, `file_name`, whole (freefmt::open_whole_file): the
// heading "run,period,start_s,end_s" and the figure headings of the runs'
// CSV, then one line per row; CR LF line ends. A file that cannot be made
// beside the name ends the run with its report when `refusal_reported`,
// otherwise nothing is written and the result is false.
bool write_periods_csv(std::string_view file_name, std::span<const PeriodRow> rows, const Measurements& asked,
                       const bool& refusal_reported);

}  // namespace hbloss
