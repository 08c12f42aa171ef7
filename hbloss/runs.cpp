#include "hbloss/runs.h"

#include <optional>
#include <string>
#include <vector>

#include "freefmt/run_end.h"
#include "hbloss/console_line.h"
#include "hbloss/llcloop.h"
#include "hbloss/runs_csv.h"

namespace hbloss {

bool report_runs(RunSource& source, const double& t1, std::string_view data_file_name) {
  freefmt::ActiveRoutine scope{"report_runs", "runs"};
  std::vector<RunRow> rows;
  bool every_run_reported = true;
  std::optional<StepLine> step;
  while (source.next_run(step)) {
    std::int64_t lines = 0;
    std::optional<Results> results;
    {
      // A run's points are let go once its block is printed.
      PointTables points;
      read_table(source, t1, points, lines);
      if (!source.stepped()) {
        // The whole table, without steps: as it always was.
        print_report(average_power(points, t1));
        return true;
      }
      if (!step && lines == 0) continue;  // no rows before the first step line
      if (step) console_line(step->text);
      if (points.tim.size() >= 2) results = average_power(points, t1);
    }
    if (results) {
      print_report(*results);
    } else {
      console_line("No report for this run: fewer than two points from the start time on");
      every_run_reported = false;
    }
    rows.push_back({step ? std::move(step->parameters) : std::vector<StepParameter>{}, results});
  }
  const std::string csv_name = std::string(data_file_name) + ".runs.csv";
  write_runs_csv(csv_name, rows);
  console_line("Runs written to " + csv_name);
  return every_run_reported;
}

}  // namespace hbloss
