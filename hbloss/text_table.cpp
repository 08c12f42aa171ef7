#include "hbloss/text_table.h"

#include "freefmt/files.h"
#include "freefmt/run_end.h"

namespace hbloss {
namespace {

SignalColumns from_column_numbers(const Columns& c) {
  auto index = [](std::int32_t column) { return static_cast<std::size_t>(column - 1); };
  return {index(c.ic_vm), index(c.ic_vdhi), index(c.ic_vload), index(c.ic_id1), index(c.ic_id2), index(c.ic_iload)};
}

}  // namespace

TextTable::TextTable(const TraceNames& names, const Columns& columns) {
  freefmt::ActiveRoutine scope{"TextTable", "text_table"};
  std::size_t count = values_per_line;
  if (names.any_named) {
    std::string heading;
    freefmt::read_record(data_unit, heading);
    const std::vector<std::string> heading_names = split_heading(heading);
    columns_ = columns_by_name(heading_names, names);
    minus_ = subtracted_columns(heading_names, names, columns_);
    check_heading(heading_names, names, columns_);
    count = heading_names.size();
  } else {
    freefmt::skip_line(data_unit);  // the simulator's heading line
    columns_ = from_column_numbers(columns);
    minus_.fill(no_column);
  }
  values_.assign(count, 0.0);
  for (double& v : values_) items_.emplace_back(&v);
}

bool TextTable::next_run(std::optional<StepLine>& step) {
  if (!started_) {
    started_ = true;
    step.reset();
    return true;
  }
  if (at_end_) {
    freefmt::close_file(data_unit);
    return false;
  }
  step = parse_step_line(step_record_);
  run_ended_ = false;
  return true;
}

bool TextTable::next_line(SignalLine& line) {
  if (run_ended_) return false;
  freefmt::ActiveRoutine scope{"next_line", "text_table"};
  switch (freefmt::read_row(data_unit, items_, rules_, step_record_)) {
    case freefmt::ReadStatus::ok:
      break;
    case freefmt::ReadStatus::marker:
      // A record left incomplete by the step line is dropped.
      stepped_ = true;
      run_ended_ = true;
      return false;
    case freefmt::ReadStatus::end_of_file:
      // So is one left incomplete by the end of the file.
      at_end_ = true;
      run_ended_ = true;
      return false;
  }
  line[0] = values_[0];
  for (std::size_t s = 0; s < signal_count; ++s) {
    // A trace V(a,b) that the heading lacks: V(a) - V(b).
    line[1 + s] = minus_[s] == no_column ? values_[columns_[s]] : values_[columns_[s]] - values_[minus_[s]];
  }
  return true;
}

}  // namespace hbloss
