// The loss calculator: its driver and the steps the driver runs in order
// (column identification, reading a run of the table, averaging, the report
// and the loop over the table's runs), and the information text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "hbloss/columns.h"
#include "hbloss/file_units.h"
#include "hbloss/measurements.h"
#include "hbloss/point_table.h"
#include "hbloss/power_sums.h"
#include "hbloss/run_source.h"
#include "hbloss/window_sums.h"

namespace hbloss {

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
// on, starting afresh (no points, a previous line of zeros), counts its data
// lines and gives the time of the last of them (unchanged without one).
void read_table(RunSource& source, const double& t1, PointTables& points, std::int64_t& lines, double& last_time);
void read_table(RunSource& source, const double& t1, StreamedAverage& points, std::int64_t& lines, double& last_time);
// The same with an end time: the bus voltages of the lines around it, which
// the bus voltage at the end time is made of, are read in full.
void read_table(RunSource& source, const double& t1, const std::optional<double>& end, PointTables& points,
                std::int64_t& lines, double& last_time);
void read_table(RunSource& source, const double& t1, const std::optional<double>& end, WindowSums& points,
                std::int64_t& lines, double& last_time);

// Averages the powers over the window from t1 to the last stored point. With
// fewer than two points the run ends in `locate`.
Results average_power(const PointTables& points, const double& t1);

// A table without steps gets the report of the whole table (with fewer than
// two points the run ends in `locate`). In a stepped table each run's block
// is its step line (none for the rows before the first step) and its report,
// or a line saying it has none; after the last block the runs are written to
// `<data_file_name>.runs.csv`. With measurements asked, each block carries
// them, the runs' CSV their columns, and the periods, when asked, go to
// `<data_file_name>.periods.csv` after the last block. Returns whether every
// run had a report.
bool report_runs(RunSource& source, const double& t1, std::string_view data_file_name, const Measurements& asked);

// The six report lines.
void print_report(const Results& results);
// The report lines with, after the percentage, the efficiency and the nine
// current lines when `asked` says so.
void print_report(const Figures& figures, const Measurements& asked);

// The whole run: banner, answer, control file, table, report, closing pause;
// `asked` holds what the command line asks beyond the report of today.
void llcloop(const Measurements& asked);

}  // namespace hbloss
