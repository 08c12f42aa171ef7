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
void store_batch(std::span<const SignalLine> batch, const SignalLine& var0, const double& t1, StreamedAverage& points) {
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

// Lines the source stores straight into the sums (none into tables): how
// many. The last of them becomes the line before.
std::size_t store_from_source(RunSource& /*source*/, const double& /*t1*/, PointTables& /*points*/,
                              SignalLine& /*var0*/) {
  return 0;
}

std::size_t store_from_source(RunSource& source, const double& t1, StreamedAverage& points, SignalLine& var0) {
  const std::size_t stored = source.store_lines(points, t1);
  if (stored > 0) var0 = points.last_point();
  return stored;
}

template <class Points>
void read_run(RunSource& source, const double& t1, Points& points, std::int64_t& lines, double& last_time) {
  lines = 0;
  std::array<SignalLine, lines_per_batch> batch;
  SignalLine var0{};  // the line before, across batches
  for (;;) {
    if (points.size() >= 2 && var0[0] >= t1) {
      // Each line at or after t1 is now stored as it comes.
      lines += static_cast<std::int64_t>(store_from_source(source, t1, points, var0));
    }
    const std::size_t count = source.next_lines(batch);
    complete_last_stored(source, std::span<SignalLine>(batch.data(), count), t1);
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
  if (sums.size() >= 2) {
    run.results = sums.results();
    run.last_bus_voltage = sums.last_bus_voltage();
  } else if (!source.stepped()) {
    // The three lines of `locate` for a table too short, as with tables.
    say_start_after_last_time(run, t1);
    std::int32_t np1 = 0;
    locate(PointTable{}, static_cast<std::int32_t>(sums.size()), t1, np1, locate_source_driver);
  }
  return run;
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

bool report_runs(RunSource& source, const double& t1, std::string_view data_file_name) {
  freefmt::ActiveRoutine scope{"report_runs", "llcloop"};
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

void print_report(const Results& results) {
  freefmt::ActiveRoutine scope{"print_report", "llcloop"};
  freefmt::write_free(console_output, {"-->> Average Vd*Id power loss:"sv});
  freefmt::write_free(console_output, {"Power loss for low side (W)="sv, results.loss_lo});
  freefmt::write_free(console_output, {"Power loss for hi side (W)="sv, results.loss_hi});
  freefmt::write_free(console_output, {"Average load power (W)="sv, results.load_power});
  freefmt::write_free(console_output, {"Percent power loss="sv, results.percent});
  freefmt::write_free(console_output, {"-->>"sv});
}

void llcloop() {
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

  // The simulator's raw file is read as it stands; anything else is a text
  // export.
  const std::string table_name = data_file_name(name_line);
  freefmt::open_file(data_unit, table_name);
  freefmt::set_created_diagnosis(data_unit,
                                 "the file did not exist and was created empty: check the name on line 1 of input.txt");
  bool every_run_reported = true;
  if (RawRuns::starts_raw(data_unit)) {
    RawSource raw(table_name, names, columns);
    every_run_reported = report_runs(raw, t1, table_name);
  } else {
    TextTable table(names, columns);
    every_run_reported = report_runs(table, t1, table_name);
  }

  freefmt::write_free(console_output, {"  Please enter again to close the program"sv});
  freefmt::read_text_line(console_input, chinp);
  // A run of a stepped table without a report is a failure of the whole.
  if (!every_run_reported) freefmt::stop_with_status(1);
}

}  // namespace hbloss
