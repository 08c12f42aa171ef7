// The loss calculator: its driver and the steps the driver runs in order
// (column identification, reading the simulation table, averaging and the
// report), and the information text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "hbloss/measurements.h"
#include "hbloss/point_table.h"
#include "hbloss/power_sums.h"
#include "hbloss/run_source.h"
#include "hbloss/window_sums.h"

namespace hbloss {

// Fixed-width, blank-filled texts: the console answers and the data file
// name, and a line of the control file.
using Text68 = std::array<char, 68>;
using Text168 = std::array<char, 168>;

inline constexpr int control_unit = 81;   // input.txt (`iui`)
inline constexpr int data_unit = 192;     // the exported simulation table
inline constexpr int runs_unit = 193;     // the results of a stepped table's runs, <data file>.runs.csv
inline constexpr int periods_unit = 195;  // the results period by period, <data file>.periods.csv

// Without trace names, each data line is read as the time and six signals.
inline constexpr std::int32_t values_per_line = 7;
// Points stored without allocating; longer tables grow the point tables.
inline constexpr std::size_t points_reserved = 899'999;

// Column numbers of the six signals in the simulation table (the time is
// column 1); 0 while a label has not been found.
struct Columns {
  std::int32_t ic_vm = 0;     // V_sw, switch node voltage
  std::int32_t ic_vdhi = 0;   // V_bus, bus voltage
  std::int32_t ic_vload = 0;  // V_load, load voltage
  std::int32_t ic_id1 = 0;    // I_lo, low-side switch current
  std::int32_t ic_id2 = 0;    // I_hi, high-side switch current
  std::int32_t ic_iload = 0;  // I_load, load current
};

// The stored points: point k of the run is element k-1 of every table.
struct PointTables {
  PointTable tim;     // time, s
  PointTable vm;      // switch node voltage, V
  PointTable vdhi;    // bus voltage, V
  PointTable aid1;    // low-side switch current, A
  PointTable aid2;    // high-side switch current, A
  PointTable vload;   // load voltage, V
  PointTable aiload;  // load current, A

  std::size_t size() const { return tim.size(); }
  void store(const SignalLine& point);
  // Point i + 1 as a mapped line.
  SignalLine point(std::size_t i) const;
};

// Turns the labels line into column numbers: the k-th "V_" or "I_" in the
// line stands for column k+1, and the labels V_sw, V_bus, V_load, I_hi, I_lo
// and I_load (recognised by their leading characters, case mattering) set
// their column number to it. I_lo does not match where the text reads
// I_load. Only the first `width` characters of the line count; positions
// beyond it, or beyond the end of `lin168`, read as blanks. Labels not found
// leave their column number unchanged.
void chk_col(std::string_view lin168, std::int32_t& ic_vm, std::int32_t& ic_vdhi, std::int32_t& ic_vload,
             std::int32_t& ic_id1, std::int32_t& ic_id2, std::int32_t& ic_iload, const std::int32_t& width);

// Ends the run with exit status 1, after one console line per label that is
// missing or names a column beyond the seven read, when any is.
void check_columns(const Columns& columns, const bool& labels_line_found);

// Prints the 52 records of the information text on the console.
void infor_print();

// Stores the data line `var` when its time is not before t1, first storing
// the previous line `var0` as a point of its own when the time has gone back
// below t1 after two or more points were stored. The points go to tables, or
// straight into the sums of a run averaged as it is read.
void take_line(const SignalLine& var, const SignalLine& var0, const double& t1, PointTables& points);
void take_line(const SignalLine& var, const SignalLine& var0, const double& t1, StreamedAverage& points);

// Reads the current run of the table to its end: stores its points from t1
// on, starting afresh (no points, a previous line of zeros), and counts its
// data lines.
void read_table(RunSource& source, const double& t1, PointTables& points, std::int64_t& lines);
void read_table(RunSource& source, const double& t1, StreamedAverage& points, std::int64_t& lines);
// The same with an end time: the bus voltages of the lines around it, which
// the bus voltage at the end time is made of, are read in full.
void read_table(RunSource& source, const double& t1, const std::optional<double>& end, PointTables& points,
                std::int64_t& lines);
void read_table(RunSource& source, const double& t1, const std::optional<double>& end, WindowSums& points,
                std::int64_t& lines);

// Averages the powers over the window from t1 to the last stored point. With
// fewer than two points the run ends in `locate`.
Results average_power(const PointTables& points, const double& t1);

// The six report lines.
void print_report(const Results& results);
// The report lines with, after the percentage, the efficiency and the nine
// current lines when `asked` says so.
void print_report(const Figures& figures, const Measurements& asked);

// The whole run: banner, answer, control file, table, report, closing pause;
// `asked` holds what the command line asks beyond the report of today.
void llcloop(const Measurements& asked);

}  // namespace hbloss
