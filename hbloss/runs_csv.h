// The results of a stepped table's runs as a CSV file, one line per run.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hbloss/results.h"
#include "hbloss/step_line.h"

namespace hbloss {

struct RunRow {
  std::vector<StepParameter> parameters;  // of its step line
  std::optional<Results> results;         // none for a run without a report
};

// A number in std::to_chars' shortest form; any NaN as "nan".
std::string csv_number(double x);

// Writes file 193, `file_name`, whole (freefmt::open_whole_file): the heading
// "run,<parameter names in order of first appearance>,loss_lo_W,loss_hi_W,
// load_W,loss_percent", then per run its number from 1, its parameters'
// values (empty where it lacks one) and its four results (empty without a
// report). Fields holding a comma, a quote, a CR or an LF are quoted (quotes
// doubled); CR LF line ends. A file that cannot be made beside the name ends
// the run with its report when `refusal_reported`, otherwise nothing is
// written and the result is false.
bool write_runs_csv(std::string_view file_name, std::span<const RunRow> runs, const bool& refusal_reported);

}  // namespace hbloss
