#include "hbloss/llcloop.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "freefmt/fields.h"
#include "freefmt/files.h"
#include "freefmt/read.h"
#include "freefmt/run_end.h"
#include "freefmt/text.h"
#include "freefmt/write.h"
#include "hbloss/console_line.h"
#include "hbloss/data_file_name.h"
#include "hbloss/labels.h"
#include "hbloss/periods_csv.h"
#include "hbloss/raw_source.h"
#include "hbloss/runs_csv.h"
#include "hbloss/text_table.h"
#include "hbloss/util.h"

namespace hbloss {
namespace {

using namespace std::string_view_literals;
using freefmt::console_input;
using freefmt::console_output;

// Blank in its first 168 characters, the width of the labels line today.
bool all_blank(std::string_view line) {
  return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(std::min(line.size(), Text168{}.size())),
                     [](char c) { return c == ' '; });
}

// Line 1 of input.txt names the data file, line 2 holds the start time t1;
// the first later line that is neither a remark ("#") nor blank is the
// labels line, and nothing after it is read. It is read whole: with trace
// names it counts whole, without them only its first 168 characters count.
void read_control_file(std::string& name_line, double& t1, TraceNames& names, Columns& columns,
                       bool& labels_line_found) {
  freefmt::ActiveRoutine scope{"read_control_file", "llcloop"};
  freefmt::open_file(control_unit, "input.txt");
  freefmt::set_created_diagnosis(control_unit, freefmt::created_input_file_diagnosis);
  freefmt::read_record(control_unit, name_line);
  freefmt::read_free(control_unit, {&t1});
  freefmt::note_decimal_comma(control_unit, "t1");

  std::string line;
  labels_line_found = false;
  while (freefmt::read_record(control_unit, line, freefmt::AtEnd::branch) == freefmt::ReadStatus::ok) {
    if ((!line.empty() && line[0] == '#') || all_blank(line)) continue;
    names = find_trace_names(line);
    if (!names.any_named) {
      const std::int32_t width = static_cast<std::int32_t>(Text168{}.size());
      chk_col(std::string_view(line).substr(0, Text168{}.size()), columns.ic_vm, columns.ic_vdhi, columns.ic_vload,
              columns.ic_id1, columns.ic_id2, columns.ic_iload, width);
    }
    labels_line_found = true;
    break;
  }
  freefmt::close_file(control_unit);
}

void reserve_points(PointTables& points) {
  for (PointTable* table :
       {&points.tim, &points.vm, &points.vdhi, &points.aid1, &points.aid2, &points.vload, &points.aiload}) {
    table->reserve(points_reserved);
  }
}

struct InformationRecord {
  bool fixed;  // written as it stands, without the leading blank of a free-format line
  std::string_view text;
};

// The information text; three records are example lines of input.txt and
// appear exactly as they would stand in the file (row 31 with its TABs).
constexpr std::array<InformationRecord, 52> information_text{{
    {false, "==>Half bridge switching loss calculator"},
    {false, "For LTSpice simulation"},
    {false, "Mini program to integrate power after LTSpice simulation"},
    {false, "Basic output circuit:"},
    {false, "Basic circuit is half bridge with bus voltage Vbus"},
    {false, "Basic output power loop element from switching point (swp)"},
    {false, "of half-bridge to output ground is swp-L-C-Rload-ground"},
    {false, " "},
    {false, "To use this program, you need to save the transient"},
    {false, "simulation data to project.txt, where project is your"},
    {false, "LTSpice project name as associated with project.asc"},
    {false, "The data you need to select from LTSpice to be saved"},
    {false, "are 6 variables: Vbus, Vswp, Vload, Id(lo),Id(hi),Iload"},
    {false, " "},
    {false, "You also need to enter some control data in input.txt"},
    {false, "about the arrangement of data saved in project.txt"},
    {false, " "},
    {false, "---> input.txt format"},
    {false, "There are 3 or more lines in input.txt"},
    {false, "line 1 is project.txt file name"},
    {false, "line 2 time (sec) after which power averaging starts"},
    {false, "  this should be chosen after switching is stablized"},
    {false, "line 3 or 4 column data symbols in the correct order"},
    {false, "for example"},
    {false, "time V_bus V_sw V_load I_hi I_lo I_load"},
    {false, "Please use the exact capitalization as above"},
    {false, "line starting with # will be treated as remark"},
    {false, "For example, one input.txt might look like the following:"},
    {true, "testIC.txt"},
    {true, "2.e-6     $t1  time starting to do power averaging"},
    {true, "#time\tV(nmid)\tV(n001)\tV(n008)\tI(R1)\tIx(U1:D)\tIx(U2:D)"},
    {false, "time V_sw V_bus V_load I_load I_hi I_lo"},
    {false, "The above symbol listing helps the calculator to "},
    {false, "recognize the data in the file."},
    {false, "It is recommended that you copy the first line from"},
    {false, "project.txt and paste it to input.txt before editing "},
    {false, "to generate V_bus, V_sw, etc."},
    {false, " "},
    {false, "---> How to display or label node in LTSpice"},
    {false, "Press esc, and then left click on the nodes you want"},
    {false, "to plot/save. The node number will be displayed at the"},
    {false, "lower left text window.  Take note of such number."},
    {false, "BTW, you can name nodes by labeling them (such as Nswp,n88)"},
    {false, "by right clicking at the node on schematic."},
    {false, " "},
    {false, "---> How to save data from LTSpice"},
    {false, "After running the simulation and plotting any of the"},
    {false, "data curve, right click on the data displaying panel"},
    {false, "and select file -> \"export data as text\""},
    {false, "Then, you need to select which nodal voltage and element"},
    {false, "current to be saved (hit ctrl for multiple selection). "},
    {false, "In the data file project.txt each colum will be labeled"},
}};

template <class Points>
void store_from_t1(const SignalLine& var, const SignalLine& var0, const double& t1, Points& points) {
  // A time that is not a number is never stored.
  if (!(var[0] >= t1)) return;
  // The time went back below t1 (a table whose time starts again): the line
  // before this one is a point of its own.
  if (points.size() >= 2 && var0[0] < t1) points.store(var0);
  points.store(var);
}

template <class Points>
void store_batch(std::span<const SignalLine> batch, const SignalLine& var0, const double& t1, Points& points) {
  for (std::size_t i = 0; i < batch.size(); ++i) store_from_t1(batch[i], i == 0 ? var0 : batch[i - 1], t1, points);
}

// The common case without the storing rule's checks line by line: when every
// line of the batch is at or after t1, each line after the first is stored in
// turn (and no line before it: the first is before t1 in no other case).
template <class Sums>
requires requires(Sums& sums, std::span<const SignalLine> lines) { sums.store_all(lines); }
void store_batch(std::span<const SignalLine> batch, const SignalLine& var0, const double& t1, Sums& points) {
  if (batch.empty()) return;
  store_from_t1(batch[0], var0, t1, points);
  if (std::all_of(batch.begin(), batch.end(), [&](const SignalLine& line) { return line[0] >= t1; })) {
    points.store_all(batch.subspan(1));
    return;
  }
  for (std::size_t i = 1; i < batch.size(); ++i) store_from_t1(batch[i], batch[i - 1], t1, points);
}

// Data lines taken from the source at a time: 14 KiB.
constexpr std::size_t lines_per_batch = 256;

// The storing rule stores a line when its time is at or after t1, and the
// line before it only then: the batch's last line at or after t1 is the
// last point it stores, whose bus voltage the averaging may need.
void complete_last_stored(RunSource& source, std::span<SignalLine> batch, const double& t1) {
  for (std::size_t k = batch.size(); k-- > 0;) {
    if (batch[k][0] >= t1) {
      source.complete_bus_voltage(batch[k], k);
      return;
    }
  }
}

// The points around an end time: the line before the first line at or
// after it and the first two at or after it (the second when the first is
// point 1, whose step holds t1), counted across batches, whose last lines
// are completed too.
class AroundEnd {
 public:
  explicit AroundEnd(const std::optional<double>& end) : end_(end) {}

  void complete(RunSource& source, std::span<SignalLine> batch) {
    if (!end_) return;
    for (std::size_t k = 0; k < batch.size(); ++k) {
      const bool after = batch[k][0] >= *end_;
      const bool next_after = k + 1 < batch.size() && batch[k + 1][0] >= *end_;
      if ((after && after_in_a_row_ < 2) || (!after && next_after) || k + 1 == batch.size()) {
        source.complete_bus_voltage(batch[k], k);
      }
      after_in_a_row_ = after ? after_in_a_row_ + 1 : 0;
    }
  }

 private:
  std::optional<double> end_;
  int after_in_a_row_ = 0;
};

// Lines the source stores straight into the sums (none into tables): how
// many. The last of them becomes the line before.
std::size_t store_from_source(RunSource& /*source*/, const double& /*t1*/, PointTables& /*points*/,
                              SignalLine& /*var0*/) {
  return 0;
}

// Nor into a window's sums, which need each step's line.
std::size_t store_from_source(RunSource& /*source*/, const double& /*t1*/, WindowSums& /*points*/,
                              SignalLine& /*var0*/) {
  return 0;
}

std::size_t store_from_source(RunSource& source, const double& t1, StreamedAverage& points, SignalLine& var0) {
  const std::size_t stored = source.store_lines(points, t1);
  if (stored > 0) var0 = points.last_point();
  return stored;
}

template <class Points>
void read_run(RunSource& source, const double& t1, Points& points, std::int64_t& lines, double& last_time,
              const std::optional<double>& end = std::nullopt) {
  lines = 0;
  std::array<SignalLine, lines_per_batch> batch;
  SignalLine var0{};  // the line before, across batches
  AroundEnd around_end(end);
  for (;;) {
    if (points.size() >= 2 && var0[0] >= t1) {
      // Each line at or after t1 is now stored as it comes.
      lines += static_cast<std::int64_t>(store_from_source(source, t1, points, var0));
    }
    const std::size_t count = source.next_lines(batch);
    complete_last_stored(source, std::span<SignalLine>(batch.data(), count), t1);
    around_end.complete(source, std::span<SignalLine>(batch.data(), count));
    store_batch(std::span<const SignalLine>(batch.data(), count), var0, t1, points);
    lines += static_cast<std::int64_t>(count);
    if (count > 0) var0 = batch[count - 1];
    if (count < batch.size()) {
      if (lines > 0) last_time = var0[0];
      return;
    }
  }
}

}  // namespace

void chk_col(std::string_view lin168, std::int32_t& ic_vm, std::int32_t& ic_vdhi, std::int32_t& ic_vload,
             std::int32_t& ic_id1, std::int32_t& ic_id2, std::int32_t& ic_iload, const std::int32_t& width) {
  freefmt::ActiveRoutine scope{"chk_col", "llcloop"};
  const std::size_t length = std::min(lin168.size(), static_cast<std::size_t>(std::max(width, std::int32_t{0})));
  auto at = [&](std::size_t p) { return p < length ? lin168[p] : ' '; };
  auto reads = [&](std::size_t p, std::string_view label) {
    for (std::size_t k = 0; k < label.size(); ++k) {
      if (at(p + k) != label[k]) return false;
    }
    return true;
  };

  // Every "V_" or "I_" opens the next column, whether or not it is one of
  // the six labels, so that the labels after it keep their places.
  std::int32_t ic = 1;
  for (std::size_t p = 0; p + 1 < length; ++p) {
    if ((at(p) != 'V' && at(p) != 'I') || at(p + 1) != '_') continue;
    ++ic;
    if (reads(p, "V_sw")) ic_vm = ic;
    if (reads(p, "V_bus")) ic_vdhi = ic;
    if (reads(p, "V_load")) ic_vload = ic;
    if (reads(p, "I_hi")) ic_id2 = ic;
    // "I_load" begins with "I_lo"; the load current must not become the
    // low-side current.
    if (reads(p, "I_lo") && !reads(p, "I_load")) ic_id1 = ic;
    if (reads(p, "I_load")) ic_iload = ic;
  }
}

void check_columns(const Columns& columns, const bool& labels_line_found) {
  freefmt::ActiveRoutine scope{"check_columns", "llcloop"};
  struct Label {
    std::string_view name;
    std::int32_t column;
  };
  const std::array<Label, 6> labels{{{"V_sw", columns.ic_vm},
                                     {"V_bus", columns.ic_vdhi},
                                     {"V_load", columns.ic_vload},
                                     {"I_lo", columns.ic_id1},
                                     {"I_hi", columns.ic_id2},
                                     {"I_load", columns.ic_iload}}};

  bool usable = labels_line_found;
  if (!labels_line_found) {
    freefmt::write_free(console_output, {"No labels line found in input.txt after the start time"sv});
  }
  for (const Label& label : labels) {
    std::string line;
    if (label.column == 0) {
      line = "Label " + std::string(label.name) + " not found: add it (exact case) to the labels line of input.txt";
    } else if (label.column > values_per_line) {
      line = "Label " + std::string(label.name) + " is in column " + std::to_string(label.column) +
             ", past column 7: drop extra labels in input.txt";
    } else {
      continue;
    }
    freefmt::write_free(console_output, {std::string_view(line)});
    usable = false;
  }
  if (!usable) freefmt::stop_with_status(1);
}

void infor_print() {
  freefmt::ActiveRoutine scope{"infor_print", "llcloop"};
  for (const InformationRecord& record : information_text) {
    if (record.fixed) {
      freefmt::write_text_line(console_output, record.text);
    } else {
      freefmt::write_free(console_output, {record.text});
    }
  }
}

void take_line(const SignalLine& var, const SignalLine& var0, const double& t1, PointTables& points) {
  store_from_t1(var, var0, t1, points);
}

void take_line(const SignalLine& var, const SignalLine& var0, const double& t1, StreamedAverage& points) {
  store_from_t1(var, var0, t1, points);
}

namespace {

// The tables being filled, for the out-of-memory report.
const PointTables* points_being_kept = nullptr;

std::string points_kept() {
  if (points_being_kept == nullptr) return {};
  return std::to_string(points_being_kept->tim.size()) + " points kept from the table";
}

}  // namespace

void read_table(RunSource& source, const double& t1, PointTables& points, std::int64_t& lines, double& last_time) {
  freefmt::ActiveRoutine scope{"read_table", "llcloop"};
  points_being_kept = &points;
  freefmt::set_memory_diagnosis(points_kept);
  reserve_points(points);
  read_run(source, t1, points, lines, last_time);
  points_being_kept = nullptr;
}

void read_table(RunSource& source, const double& t1, StreamedAverage& points, std::int64_t& lines, double& last_time) {
  freefmt::ActiveRoutine scope{"read_table", "llcloop"};
  read_run(source, t1, points, lines, last_time);
}

void read_table(RunSource& source, const double& t1, const std::optional<double>& end, PointTables& points,
                std::int64_t& lines, double& last_time) {
  freefmt::ActiveRoutine scope{"read_table", "llcloop"};
  points_being_kept = &points;
  freefmt::set_memory_diagnosis(points_kept);
  reserve_points(points);
  read_run(source, t1, points, lines, last_time, end);
  points_being_kept = nullptr;
}

void read_table(RunSource& source, const double& t1, const std::optional<double>& end, WindowSums& points,
                std::int64_t& lines, double& last_time) {
  freefmt::ActiveRoutine scope{"read_table", "llcloop"};
  read_run(source, t1, points, lines, last_time, end);
}

Results average_power(const PointTables& points, const double& t1) {
  freefmt::ActiveRoutine scope{"average_power", "llcloop"};
  const auto npt = static_cast<std::int32_t>(points.size());

  // Ends the run when there are fewer than two points.
  std::int32_t np1 = 0;
  locate(points.tim, npt, t1, np1, locate_source_driver);

  // The high side sees the bus voltage of the last point at every step.
  const double vhi = points.vdhi[static_cast<std::size_t>(npt - 1)];

  // Points np1 and np1+1, which hold t1 in their step: first the partial
  // step from t1, then the whole steps to the last point.
  const SignalLine a = points.point(static_cast<std::size_t>(np1 - 1));
  SignalLine previous = points.point(static_cast<std::size_t>(np1));
  PowerSums sums;
  add_step(sums, values_at(a, previous, t1), previous, vhi, previous[0] - t1);
  for (std::size_t k = static_cast<std::size_t>(np1) + 1; k < points.size(); ++k) {
    const SignalLine next = points.point(k);
    add_step(sums, previous, next, vhi, next[0] - previous[0]);
    previous = next;
  }
  return results_of(sums);
}

namespace {

struct RunAverage {
  std::int64_t lines = 0;          // data lines of the run
  std::size_t points = 0;          // stored from t1 on
  double last_time = 0.0;          // of its last data line, when it has one
  std::optional<Results> results;  // with two points or more
  double last_bus_voltage = 0.0;
};

std::string field_of(const double& x) {
  const auto field = freefmt::real_field(x);
  return {field.data(), field.size()};
}

// A table without steps whose data lines all lie before t1 (milliseconds
// typed as seconds, say): said before the lines of `locate` end the run.
void say_start_after_last_time(const RunAverage& run, const double& t1) {
  if (run.lines == 0 || !(t1 > run.last_time)) return;
  console_line("No report: the start time" + field_of(t1) + " s is after the last time" + field_of(run.last_time) +
               " s of the table");
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// A run read once into point tables (from a source that cannot read it
// again). In a table without steps, fewer than two points end the run in
// `locate`.
RunAverage average_stored(RunSource& source, const double& t1) {
  RunAverage run;
  PointTables points;
  read_table(source, t1, points, run.lines, run.last_time);
  run.points = points.size();
  if (points.size() < 2 && !source.stepped()) say_start_after_last_time(run, t1);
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
  read_table(source, t1, sums, run.lines, run.last_time);
  if (sums.size() >= 2 && !same_bits(sums.last_bus_voltage(), guess)) {
    source.replay_run();
    StreamedAverage again(t1, sums.last_bus_voltage());
    read_table(source, t1, again, run.lines, run.last_time);
    sums = again;
  }
  run.points = sums.size();
  if (sums.size() >= 2) {
    run.results = sums.results();
    run.last_bus_voltage = sums.last_bus_voltage();
  } else if (!source.stepped()) {
    // Said before the lines of `locate`, which the loop over the runs prints.
    say_start_after_last_time(run, t1);
  }
  return run;
}

// What a pass over a run assumes before it has seen the run's points.
struct WindowGuess {
  double vhi = 0.0;         // the bus voltage at the window's end
  double window_end = 0.0;  // s
};

// A run averaged over the window the command line asks for.
struct MeasuredRun {
  std::int64_t lines = 0;
  std::size_t points = 0;            // stored from t1 on
  bool starts_before_first = false;  // the periods reach before point 1
  std::optional<Figures> figures;    // with a report
  double window_start = 0.0;
  double window_end = 0.0;
  bool ends_before_end = false;  // the run ends before the end time
  std::vector<PeriodFigures> periods;
  WindowGuess found;  // what the run proved: the next run's guess
};

WindowPlan plan_of(const double& t1, const Measurements& m, const WindowGuess& guess) {
  WindowPlan plan;
  plan.start_at_t1 = !m.periods;
  plan.start = m.periods ? guess.window_end - m.span() : t1;
  plan.start_tolerance = m.periods ? 1e-9 * m.span() : 0.0;
  plan.end = m.end;
  plan.window_end = guess.window_end;
  plan.vhi = guess.vhi;
  plan.currents = m.currents;
  plan.period_frequency = m.per_period;
  return plan;
}

// What a pass found out: the bus voltage at the window's end (at the end
// time, or the last point's) and the window's end.
WindowGuess proven(const WindowSums& sums) {
  return {sums.reached_end() ? sums.end_bus_voltage() : sums.last_point()[1 + v_bus], sums.window_end()};
}

// Whether the pass assumed what it found: then its sums stand. The window's
// end counts only where the start or the periods hang on it.
bool holds(const WindowGuess& assumed, const WindowGuess& found, const Measurements& m) {
  if (!same_bits(assumed.vhi, found.vhi)) return false;
  return !(m.periods || m.per_period) || same_bits(assumed.window_end, found.window_end);
}

WindowSums pass_over_points(const PointTables& points, const double& t1, const Measurements& m,
                            const WindowGuess& guess) {
  WindowSums sums(plan_of(t1, m, guess));
  for (std::size_t k = 0; k < points.size(); ++k) sums.store(points.point(k));
  return sums;
}

// A guess proven wrong can be wrong again only where the times go back: a
// third pass is the last.
constexpr int passes_at_most = 3;

// Reads the current run and sums it over the window `m` asks for: as it is
// read when the run can be read again (a second pass when the guess proves
// wrong), else from its stored points, which give the guess. The guess of
// the run before is the likeliest for a sweep's runs; a raw file tells the
// run's last point before its lines.
MeasuredRun measure_run(RunSource& source, const double& t1, const Measurements& m, WindowGuess& guess) {
  if (const std::optional<double> time = source.run_end_time()) {
    guess.window_end = (m.end && *time >= *m.end) ? *m.end : *time;
    if (const std::optional<double> bus = source.run_bus_voltage(); bus && !m.end) guess.vhi = *bus;
  }
  MeasuredRun run;
  double last_time = 0.0;
  WindowGuess assumed = guess;
  std::optional<WindowSums> sums;
  if (source.can_replay()) {
    sums.emplace(plan_of(t1, m, assumed));
    read_table(source, t1, m.end, *sums, run.lines, last_time);
    for (int pass = 1; pass < passes_at_most && sums->size() >= 2 && !holds(assumed, proven(*sums), m); ++pass) {
      assumed = proven(*sums);
      source.replay_run();
      sums.emplace(plan_of(t1, m, assumed));
      read_table(source, t1, m.end, *sums, run.lines, last_time);
    }
  } else {
    PointTables points;
    read_table(source, t1, m.end, points, run.lines, last_time);
    if (points.size() > 0) assumed = {points.vdhi[points.size() - 1], points.tim[points.size() - 1]};
    sums = pass_over_points(points, t1, m, assumed);
    for (int pass = 1; pass < passes_at_most && sums->size() >= 2 && !holds(assumed, proven(*sums), m); ++pass) {
      assumed = proven(*sums);
      sums = pass_over_points(points, t1, m, assumed);
    }
  }

  run.points = sums->size();
  if (run.points < 2) {
    if (!source.stepped()) {
      RunAverage read;
      read.lines = run.lines;
      read.last_time = last_time;
      say_start_after_last_time(read, t1);
    }
    return run;
  }
  guess = proven(*sums);
  if (sums->starts_before_first()) {
    run.starts_before_first = true;
    return run;
  }
  run.figures = figures_of(sums->sums());
  run.window_start = sums->window_start();
  run.window_end = sums->window_end();
  run.ends_before_end = m.end && !sums->reached_end();
  for (const PeriodSums& period : sums->periods()) {
    run.periods.push_back({period.start, period.end, figures_of(period.sums)});
  }
  return run;
}

constexpr std::string_view no_report = "No report for this run: fewer than two points from the start time on";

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

// A table read from a pipe may have no folder beside it ("/dev/fd/3").
void write_periods(const std::string& file_name, std::span<const PeriodRow> rows, const Measurements& asked,
                   const bool& refusal_reported) {
  if (write_periods_csv(file_name, rows, asked, refusal_reported)) {
    console_line("Periods written to " + file_name);
  } else {
    console_line("Note: no periods CSV for a table read from a pipe");
  }
}

// What a run's averaging assumes before it has seen the run's points,
// carried from run to run.
struct RunGuess {
  std::optional<double> bus_hint;  // the bus voltage of the table's last line
  double bus = 0.0;                // of the run's last point, without measurements
  WindowGuess window;              // with them
};

// The run averaged as the command line asks: without measurements from t1 to
// the last point, as it always was.
MeasuredRun average_run(RunSource& source, const double& t1, const Measurements& asked, RunGuess& guess) {
  if (asked.any()) return measure_run(source, t1, asked, guess.window);
  if (const std::optional<double> known = source.run_bus_voltage()) guess.bus = *known;
  // A run's points, if kept at all, are let go once it is averaged.
  const RunAverage run = source.can_replay() ? average_streamed(source, t1, guess.bus) : average_stored(source, t1);
  if (!guess.bus_hint && run.results) guess.bus = run.last_bus_voltage;
  MeasuredRun averaged;
  averaged.lines = run.lines;
  averaged.points = run.points;
  if (run.results) averaged.figures = Figures{*run.results, 0.0, {}};
  return averaged;
}

// A number as the report's field shows it, without the field's blanks.
std::string number_text(const double& x) {
  const std::array<char, freefmt::real_field_width> field = freefmt::real_field(x);
  return std::string(freefmt::without_blanks(std::string_view(field.data(), field.size())));
}

void note_time_going_back(const TimeGoingBack& back) {
  console_line("Note: the time goes back at record " + std::to_string(back.record) + " (" + number_text(back.time) +
               " s after " + number_text(back.time_before) + " s); a table of several runs needs its step lines");
}

}  // namespace

bool report_runs(RunSource& source, const double& t1, std::string_view data_file_name, const Measurements& asked) {
  freefmt::ActiveRoutine scope{"report_runs", "llcloop"};
  std::vector<RunRow> rows;
  std::vector<PeriodRow> periods;
  bool every_run_reported = true;
  std::optional<StepLine> step;
  const std::string csv_name = std::string(data_file_name) + ".runs.csv";
  const std::string periods_name = std::string(data_file_name) + ".periods.csv";
  RunGuess guess;
  guess.bus_hint = source.bus_voltage_hint();
  guess.bus = guess.bus_hint.value_or(0.0);
  if (asked.any()) {
    // The window's end, where the start or the periods hang on it, from the
    // table's last line too.
    guess.window = {guess.bus, source.time_hint().value_or(0.0)};
    if (asked.end && guess.window.window_end >= *asked.end) {
      guess.window.window_end = *asked.end;
      // The high side sees the bus voltage at the end time.
      if (const std::optional<double> at_end = source.bus_voltage_at(*asked.end)) guess.window.vhi = *at_end;
    }
  }
  while (source.next_run(step)) {
    const MeasuredRun run = average_run(source, t1, asked, guess);
    if (!source.stepped()) {
      // The whole table, without steps: too few points end in `locate`; a
      // word on a time that goes back (runs written one after another
      // without their step lines are averaged as one).
      if (run.points < 2) {
        std::int32_t np1 = 0;
        locate(PointTable{}, static_cast<std::int32_t>(run.points), t1, np1, locate_source_driver);
      }
      if (const std::optional<TimeGoingBack> back = source.first_time_going_back()) note_time_going_back(*back);
      if (asked.per_period) freefmt::check_whole_file_name(periods_unit, periods_name);
      print_block(run, asked);
      add_periods(periods, run, 1);
      if (asked.per_period) write_periods(periods_name, periods, asked, source.can_replay());
      return run.figures.has_value();
    }
    if (!step && run.lines == 0) continue;  // no rows before the first step line
    // A CSV name that no file can take is refused before the first block.
    if (rows.empty()) {
      freefmt::check_whole_file_name(runs_unit, csv_name);
      if (asked.per_period) freefmt::check_whole_file_name(periods_unit, periods_name);
    }
    if (step) console_line(step->text);
    print_block(run, asked);
    if (!run.figures) every_run_reported = false;
    add_periods(periods, run, rows.size() + 1);
    rows.push_back({step ? std::move(step->parameters) : std::vector<StepParameter>{}, run.figures, run.window_start,
                    run.window_end});
  }
  // A table read from a pipe may have no folder beside it ("/dev/fd/3").
  if (write_runs_csv(csv_name, rows, asked, source.can_replay())) {
    console_line("Runs written to " + csv_name);
  } else {
    console_line("Note: no runs CSV for a table read from a pipe");
  }
  if (asked.per_period) write_periods(periods_name, periods, asked, source.can_replay());
  return every_run_reported;
}

void print_report(const Results& results) { print_report(Figures{results, 0.0, {}}, Measurements{}); }

void print_report(const Figures& figures, const Measurements& asked) {
  freefmt::ActiveRoutine scope{"print_report", "llcloop"};
  const Results& results = figures.results;
  freefmt::write_free(console_output, {"-->> Average Vd*Id power loss:"sv});
  freefmt::write_free(console_output, {"Power loss for low side (W)="sv, results.loss_lo});
  freefmt::write_free(console_output, {"Power loss for hi side (W)="sv, results.loss_hi});
  freefmt::write_free(console_output, {"Average load power (W)="sv, results.load_power});
  freefmt::write_free(console_output, {"Percent power loss="sv, results.percent});
  if (asked.efficiency) freefmt::write_free(console_output, {"Efficiency (%)="sv, figures.efficiency});
  if (asked.currents) {
    constexpr std::array<std::array<std::string_view, 3>, 3> texts{{
        {"Mean current low side (A)="sv, "RMS current low side (A)="sv, "Peak current low side (A)="sv},
        {"Mean current hi side (A)="sv, "RMS current hi side (A)="sv, "Peak current hi side (A)="sv},
        {"Mean load current (A)="sv, "RMS load current (A)="sv, "Peak load current (A)="sv},
    }};
    for (std::size_t c = 0; c < texts.size(); ++c) {
      const CurrentFigures& f = figures.currents[c];
      freefmt::write_free(console_output, {texts[c][0], f.mean});
      freefmt::write_free(console_output, {texts[c][1], f.rms});
      freefmt::write_free(console_output, {texts[c][2], f.peak});
    }
  }
  freefmt::write_free(console_output, {"-->>"sv});
}

void llcloop(const Measurements& asked) {
  freefmt::ActiveRoutine scope{"llcloop", "llcloop"};
  freefmt::write_free(console_output, {"Welcome to Quorvane Half Bridge"sv});
  freefmt::write_free(console_output, {"  Power Loss Calculator "sv});
  freefmt::write_free(console_output, {"  Input control is input.txt"sv});
  freefmt::write_free(console_output, {"Please hit return to run the calculator or"sv});
  freefmt::write_free(console_output, {"enter i for information on the calculator"sv});

  Text68 chinp;
  freefmt::read_text_line(console_input, chinp);
  if (chinp[0] == 'i' || chinp[0] == 'I') {
    infor_print();
    freefmt::plain_stop();
  }

  std::string name_line;
  double t1 = 0.0;
  TraceNames names;
  Columns columns;
  bool labels_line_found = false;
  read_control_file(name_line, t1, names, columns, labels_line_found);
  // Before the data file is opened: a missing label or one beyond the seven
  // values read would otherwise read as 0 at every point.
  if (names.any_named) {
    check_trace_names(names);
  } else {
    check_columns(columns, labels_line_found);
  }
  if (asked.end && !(*asked.end > t1)) {
    console_line("The end time" + report_field(*asked.end) + " s is not after the start time" + report_field(t1) +
                 " s");
    freefmt::stop_with_status(1);
  }

  // The simulator's raw file is read as it stands; anything else is a text
  // export.
  const std::string table_name = data_file_name(name_line);
  freefmt::open_file(data_unit, table_name);
  freefmt::set_created_diagnosis(data_unit,
                                 "the file did not exist and was created empty: check the name on line 1 of input.txt");
  bool every_run_reported = true;
  if (RawRuns::starts_raw(data_unit)) {
    RawSource raw(table_name, names, columns);
    every_run_reported = report_runs(raw, t1, table_name, asked);
  } else {
    TextTable table(names, columns);
    every_run_reported = report_runs(table, t1, table_name, asked);
  }

  freefmt::write_free(console_output, {"  Please enter again to close the program"sv});
  freefmt::read_text_line(console_input, chinp);
  // A run of a stepped table without a report is a failure of the whole.
  if (!every_run_reported) freefmt::stop_with_status(1);
}

}  // namespace hbloss
