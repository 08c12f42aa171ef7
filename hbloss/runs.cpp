#include "hbloss/runs.h"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "freefmt/fields.h"
#include "freefmt/files.h"
#include "freefmt/run_end.h"
#include "hbloss/console_line.h"
#include "hbloss/llcloop.h"
#include "hbloss/runs_csv.h"
#include "hbloss/util.h"

namespace hbloss {
namespace {

struct RunAverage {
  std::int64_t lines = 0;          // data lines of the run
  std::optional<Results> results;  // with two points or more
  double last_bus_voltage = 0.0;
};

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// A run read once into point tables (from a source that cannot read it
// again). In a table without steps, fewer than two points end the run in
// `locate`.
RunAverage average_stored(RunSource& source, const double& t1) {
  RunAverage run;
  PointTables points;
  read_table(source, t1, points, run.lines);
  if (points.size() >= 2 || !source.stepped()) {
    run.results = average_power(points, t1);
    run.last_bus_voltage = points.vdhi[points.size() - 1];
  }
  return run;
}

// A run summed as it is read, with no point kept. The high-side sum needs
// the bus voltage of the last point from the first step on: it is summed with
// a guess, and only when the run's last point says otherwise is the run read
// again with the right one.
RunAverage average_streamed(RunSource& source, const double& t1, const double& guess) {
  RunAverage run;
  StreamedAverage sums(t1, guess);
  read_table(source, t1, sums, run.lines);
  if (sums.size() >= 2 && !same_bits(sums.last_bus_voltage(), guess)) {
    source.replay_run();
    StreamedAverage again(t1, sums.last_bus_voltage());
    read_table(source, t1, again, run.lines);
    sums = again;
  }
  if (sums.size() >= 2) {
    run.results = sums.results();
    run.last_bus_voltage = sums.last_bus_voltage();
  } else if (!source.stepped()) {
    // The three lines of `locate` for a table too short, as with tables.
    std::int32_t np1 = 0;
    locate(PointTable{}, static_cast<std::int32_t>(sums.size()), t1, np1, locate_source_driver);
  }
  return run;
}

std::string without_blanks(const std::array<char, freefmt::real_field_width>& field) {
  const std::string_view text(field.data(), field.size());
  const std::size_t first = text.find_first_not_of(' ');
  return std::string(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

void note_time_going_back(const TimeGoingBack& back) {
  console_line("Note: the time goes back at record " + std::to_string(back.record) + " (" +
               without_blanks(freefmt::real_field(back.time)) + " s after " +
               without_blanks(freefmt::real_field(back.time_before)) +
               " s); a table of several runs needs its step lines");
}

}  // namespace

bool report_runs(RunSource& source, const double& t1, std::string_view data_file_name) {
  freefmt::ActiveRoutine scope{"report_runs", "runs"};
  std::vector<RunRow> rows;
  bool every_run_reported = true;
  std::optional<StepLine> step;
  const std::string csv_name = std::string(data_file_name) + ".runs.csv";
  const std::optional<double> hint = source.bus_voltage_hint();
  double guess = hint.value_or(0.0);
  while (source.next_run(step)) {
    if (const std::optional<double> known = source.run_bus_voltage()) guess = *known;
    // A run's points, if kept at all, are let go once it is averaged.
    const RunAverage run = source.can_replay() ? average_streamed(source, t1, guess) : average_stored(source, t1);
    if (!hint && run.results) guess = run.last_bus_voltage;
    const std::optional<Results>& results = run.results;
    if (!source.stepped()) {
      // The whole table, without steps: as it always was, with a word on a
      // time that goes back (runs written one after another without their
      // step lines are averaged as one).
      if (const std::optional<TimeGoingBack> back = source.first_time_going_back()) note_time_going_back(*back);
      print_report(*results);
      return true;
    }
    if (!step && run.lines == 0) continue;  // no rows before the first step line
    // A CSV name that no file can take is refused before the first block.
    if (rows.empty()) freefmt::check_whole_file_name(runs_unit, csv_name);
    if (step) console_line(step->text);
    if (results) {
      print_report(*results);
    } else {
      console_line("No report for this run: fewer than two points from the start time on");
      every_run_reported = false;
    }
    rows.push_back({step ? std::move(step->parameters) : std::vector<StepParameter>{}, results});
  }
  // A table read from a pipe may have no folder beside it ("/dev/fd/3").
  if (write_runs_csv(csv_name, rows, source.can_replay())) {
    console_line("Runs written to " + csv_name);
  } else {
    console_line("Note: no runs CSV for a table read from a pipe");
  }
  return every_run_reported;
}

}  // namespace hbloss
