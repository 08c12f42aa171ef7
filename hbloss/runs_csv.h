// The results of a stepped table's runs as a CSV file, one line per run, and
// the fields the CSV files of results share.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hbloss/measurements.h"
#include "hbloss/results.h"
#include "hbloss/step_line.h"

namespace hbloss {

struct RunRow {
  std::vector<StepParameter> parameters;  // of its step line
  std::optional<Figures> figures;         // none for a run without a report
  double window_start = 0.0;              // s
  double window_end = 0.0;                // s
};

// A number in std::to_chars' shortest form; any NaN as "nan".
std::string csv_number(double x);

// The headings of the figures a CSV line of results holds:
// ",loss_lo_W,loss_hi_W,load_W,loss_percent", then ",efficiency_percent"
// and the nine currents' headings (",i_lo_mean_A,i_lo_rms_A,...") when asked.
std::string figure_headings(const Measurements& asked);
// Those figures, each after a comma; `figures` none gives the empty fields.
std::string figure_fields(const std::optional<Figures>& figures, const Measurements& asked);

// Writes file 193, `file_name`, whole (freefmt::open_whole_file): the heading
// "run,<parameter names in order of first appearance>", the figure headings
// and ",window_start_s,window_end_s" when the window is asked for; then per
// run its number from 1, its parameters' values (empty where it lacks one)
// and its figures (empty without a report). Fields holding a comma, a quote,
// a CR or an LF are quoted (quotes doubled); CR LF line ends. A file that
// cannot be made beside the name ends the run with its report when
// `refusal_reported`, otherwise nothing is written and the result is false.
bool write_runs_csv(std::string_view file_name, std::span<const RunRow> runs, const Measurements& asked,
                    const bool& refusal_reported);

}  // namespace hbloss
