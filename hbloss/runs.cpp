#include "hbloss/runs.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "freefmt/run_end.h"
#include "hbloss/console_line.h"
#include "hbloss/llcloop.h"
#include "hbloss/measured_run.h"
#include "hbloss/periods_csv.h"
#include "hbloss/runs_csv.h"
#include "hbloss/util.h"

namespace hbloss {
namespace {

struct RunAverage {
  std::int64_t lines = 0;          // data lines of the run
  std::optional<Results> results;  // with two points or more
  double last_bus_voltage = 0.0;
};

constexpr std::string_view no_report = "No report for this run: fewer than two points from the start time on";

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

// A run averaged as the command line asks. The guess of the run before is
// the likeliest for a sweep's runs; a raw file tells the run's last point
// before its lines.
MeasuredRun measure(RunSource& source, const double& t1, const Measurements& asked, WindowGuess& guess) {
  if (const std::optional<double> time = source.run_end_time()) {
    guess.window_end = (asked.end && *time >= *asked.end) ? *asked.end : *time;
    if (const std::optional<double> bus = source.run_bus_voltage(); bus && !asked.end) guess.vhi = *bus;
  }
  MeasuredRun run = measure_run(source, t1, asked, guess);
  guess = run.found;
  return run;
}

// A run's block after its step line: its report, or the line that says why
// it has none.
void print_block(const MeasuredRun& run, const Measurements& asked) {
  if (run.starts_before_first) {
    console_line("No report for this run: the " + std::to_string(*asked.periods) +
                 " periods reach before the start time");
  } else if (!run.figures) {
    console_line(no_report);
  } else {
    if (run.ends_before_end) {
      console_line("Note: the run ends at" + report_field(run.window_end) + " s, before the end time" +
                   report_field(*asked.end) + " s");
    }
    print_report(*run.figures, asked);
  }
}

void add_periods(std::vector<PeriodRow>& rows, const MeasuredRun& run, const std::size_t& run_number) {
  for (std::size_t k = 0; k < run.periods.size(); ++k) rows.push_back({run_number, k + 1, run.periods[k]});
}

void write_periods(std::string_view data_file_name, std::span<const PeriodRow> rows, const Measurements& asked) {
  const std::string csv_name = std::string(data_file_name) + ".periods.csv";
  write_periods_csv(csv_name, rows, asked);
  console_line("Periods written to " + csv_name);
}

// The runs as report_runs takes them, averaged as the command line asks.
bool report_measured_runs(RunSource& source, const double& t1, std::string_view data_file_name,
                          const Measurements& asked) {
  std::vector<RunRow> rows;
  std::vector<PeriodRow> periods;
  bool every_run_reported = true;
  std::optional<StepLine> step;
  WindowGuess guess{source.bus_voltage_hint().value_or(0.0), source.time_hint().value_or(0.0)};
  if (asked.end && guess.window_end >= *asked.end) guess.window_end = *asked.end;
  while (source.next_run(step)) {
    const MeasuredRun run = measure(source, t1, asked, guess);
    if (!source.stepped()) {
      // The whole table, without steps: too few points end in `locate`.
      if (run.points < 2) {
        std::int32_t np1 = 0;
        locate(PointTable{}, static_cast<std::int32_t>(run.points), t1, np1, locate_source_driver);
      }
      print_block(run, asked);
      add_periods(periods, run, 1);
      if (asked.per_period) write_periods(data_file_name, periods, asked);
      return run.figures.has_value();
    }
    if (!step && run.lines == 0) continue;  // no rows before the first step line
    if (step) console_line(step->text);
    print_block(run, asked);
    if (!run.figures) every_run_reported = false;
    add_periods(periods, run, rows.size() + 1);
    rows.push_back({step ? std::move(step->parameters) : std::vector<StepParameter>{}, run.figures, run.window_start,
                    run.window_end});
  }
  const std::string csv_name = std::string(data_file_name) + ".runs.csv";
  write_runs_csv(csv_name, rows, asked);
  console_line("Runs written to " + csv_name);
  if (asked.per_period) write_periods(data_file_name, periods, asked);
  return every_run_reported;
}

}  // namespace

bool report_runs(RunSource& source, const double& t1, std::string_view data_file_name, const Measurements& asked) {
  freefmt::ActiveRoutine scope{"report_runs", "runs"};
  if (asked.any()) return report_measured_runs(source, t1, data_file_name, asked);
  std::vector<RunRow> rows;
  bool every_run_reported = true;
  std::optional<StepLine> step;
  const std::optional<double> hint = source.bus_voltage_hint();
  double guess = hint.value_or(0.0);
  while (source.next_run(step)) {
    if (const std::optional<double> known = source.run_bus_voltage()) guess = *known;
    // A run's points, if kept at all, are let go once it is averaged.
    const RunAverage run = source.can_replay() ? average_streamed(source, t1, guess) : average_stored(source, t1);
    if (!hint && run.results) guess = run.last_bus_voltage;
    const std::optional<Results>& results = run.results;
    if (!source.stepped()) {
      // The whole table, without steps: as it always was.
      print_report(*results);
      return true;
    }
    if (!step && run.lines == 0) continue;  // no rows before the first step line
    if (step) console_line(step->text);
    if (results) {
      print_report(*results);
    } else {
      console_line(no_report);
      every_run_reported = false;
    }
    std::optional<Figures> figures;
    if (results) figures = Figures{*results, 0.0, {}};
    rows.push_back({step ? std::move(step->parameters) : std::vector<StepParameter>{}, figures});
  }
  const std::string csv_name = std::string(data_file_name) + ".runs.csv";
  write_runs_csv(csv_name, rows, Measurements{});
  console_line("Runs written to " + csv_name);
  return every_run_reported;
}

}  // namespace hbloss
