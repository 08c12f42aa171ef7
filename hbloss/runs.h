// The runs of a table, one after another: each run is averaged as a table of
// its own and its report block printed as soon as it ends.
#pragma once

#include <string_view>

#include "hbloss/measurements.h"
#include "hbloss/run_source.h"

namespace hbloss {

// A table without steps gets the report of the whole table (with fewer than
// two points the run ends in `locate`). In a stepped table each run's block
// is its step line (none for the rows before the first step) and its report,
// or a line saying it has none; after the last block the runs are written to
// `<data_file_name>.runs.csv`. With measurements asked, each block carries
// them, the runs' CSV their columns, and the periods, when asked, go to
// `<data_file_name>.periods.csv` after the last block. Returns whether every
// run had a report.
bool report_runs(RunSource& source, const double& t1, std::string_view data_file_name, const Measurements& asked);

}  // namespace hbloss
