/*
 * Writes the runs of a stepped table as CSV in two passes over the rows. The first gathers the
 * parameter names into the columns, the second looks up each run's value by name, so runs may
 * differ in their parameters and every line still has the same number of fields.
 */
#include "hbloss/runs_csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "freefmt/files.h"
#include "freefmt/run_end.h"
#include "freefmt/write.h"
#include "hbloss/file_units.h"

namespace hbloss {
namespace {

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

std::string csv_number(double x) {
  if (std::isnan(x)) return "nan";
  // The shortest form of a double takes at most 24 characters, so the buffer suffices and `ec`
  // needs no check.
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, end);
}

bool write_runs_csv(std::string_view file_name, std::span<const RunRow> runs, const bool& refusal_reported) {
  freefmt::ActiveRoutine scope{"write_runs_csv", "runs_csv"};
  // The heading needs the names of all runs before any line is written. With R=1 in run 1 and C=2
  // in run 2 the columns are R,C, and the lines begin "1,1," and "2,,2".
  std::vector<std::string> names;
  for (const RunRow& run : runs) {
    for (const StepParameter& p : run.parameters) {
      if (std::find(names.begin(), names.end(), p.name) == names.end()) names.push_back(p.name);
    }
  }

  if (refusal_reported) {
    freefmt::open_whole_file(runs_unit, file_name);
  } else if (!freefmt::try_open_whole_file(runs_unit, file_name)) {
    return false;
  }
  std::string line = "run";
  for (const std::string& name : names) {
    line += ',';
    line += csv_field(name);
  }
  line += ",loss_lo_W,loss_hi_W,load_W,loss_percent";
  freefmt::write_text_line(runs_unit, line);

  for (std::size_t k = 0; k < runs.size(); ++k) {
    const RunRow& run = runs[k];
    line = std::to_string(k + 1);
    for (const std::string& name : names) {
      line += ',';
      const auto p = std::find_if(run.parameters.begin(), run.parameters.end(),
                                  [&](const StepParameter& q) { return q.name == name; });
      if (p != run.parameters.end()) line += csv_field(p->value);
    }
    if (run.results) {
      const Results& r = *run.results;
      for (double x : {r.loss_lo, r.loss_hi, r.load_power, r.percent}) {
        line += ',';
        line += csv_number(x);
      }
    } else {
      // Four commas stand for the four empty results, keeping the line as wide as the heading.
      line += ",,,,";
    }
    freefmt::write_text_line(runs_unit, line);
  }
  freefmt::close_file(runs_unit);
  return true;
}

}  // namespace hbloss
