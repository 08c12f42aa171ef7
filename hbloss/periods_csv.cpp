#include "hbloss/periods_csv.h"

#include <string>

#include "freefmt/files.h"
#include "freefmt/run_end.h"
#include "freefmt/write.h"
#include "hbloss/file_units.h"
#include "hbloss/runs_csv.h"

namespace hbloss {

void write_periods_csv(std::string_view file_name, std::span<const PeriodRow> rows, const Measurements& asked) {
  freefmt::ActiveRoutine scope{"write_periods_csv", "periods_csv"};
  freefmt::open_output_file(periods_unit, file_name);
  freefmt::write_text_line(periods_unit, "run,period,start_s,end_s" + figure_headings(asked));
  for (const PeriodRow& row : rows) {
    const PeriodFigures& p = row.figures;
    freefmt::write_text_line(periods_unit, std::to_string(row.run) + "," + std::to_string(row.period) + "," +
                                               csv_number(p.start) + "," + csv_number(p.end) +
                                               figure_fields(p.figures, asked));
  }
  freefmt::close_file(periods_unit);
}

}  // namespace hbloss
