/*
 * Writes the period table through one output unit: opens the unit, puts the heading, then one line
 * per row in the order given, and closes it.
 */
#include "hbloss/periods_csv.h"

#include <string>

#include "freefmt/files.h"
#include "freefmt/run_end.h"
#include "freefmt/write.h"
#include "hbloss/file_units.h"
#include "hbloss/runs_csv.h"

namespace hbloss {

bool write_periods_csv(std::string_view file_name, std::span<const PeriodRow> rows, const Measurements& asked,
                       const bool& refusal_reported) {
  freefmt::ActiveRoutine scope{"write_periods_csv", "periods_csv"};
  if (refusal_reported) {
    freefmt::open_whole_file(periods_unit, file_name);
  } else if (!freefmt::try_open_whole_file(periods_unit, file_name)) {
    return false;
  }
  // No comma is written between end_s and the figures, here or in the rows, so the figure helpers
  // must bring their own. Both get the same `asked`, which keeps headings and fields in step.
  freefmt::write_text_line(periods_unit, "run,period,start_s,end_s" + figure_headings(asked));
  for (const PeriodRow& row : rows) {
    const PeriodFigures& p = row.figures;
    freefmt::write_text_line(periods_unit, std::to_string(row.run) + "," + std::to_string(row.period) + "," +
                                               csv_number(p.start) + "," + csv_number(p.end) +
                                               figure_fields(p.figures, asked));
  }
  freefmt::close_file(periods_unit);
  return true;
}

}  // namespace hbloss
