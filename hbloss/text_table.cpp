#include "hbloss/text_table.h"

#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "freefmt/blocks.h"
#include "freefmt/files.h"
#include "freefmt/read.h"
#include "freefmt/run_end.h"
#include "freefmt/text.h"
#include "freefmt/utf16.h"
#include "hbloss/console_line.h"
#include "hbloss/file_units.h"

namespace hbloss {
namespace {

SignalSources from_column_numbers(const Columns& c) {
  auto at = [](std::int32_t column) { return TraceSource{static_cast<std::size_t>(column - 1)}; };
  return {at(c.ic_vm), at(c.ic_vdhi), at(c.ic_vload), at(c.ic_id1), at(c.ic_id2), at(c.ic_iload)};
}

// The names of the heading's columns: split at TABs when it holds one (each
// name without the blanks around it; empty ones are no names), otherwise at
// runs of blanks.
std::vector<std::string> split_heading(std::string_view heading) {
  std::vector<std::string> names;
  const char separator = heading.find('\t') != std::string_view::npos ? '\t' : ' ';
  std::size_t p = 0;
  while (p <= heading.size()) {
    std::size_t end = heading.find(separator, p);
    if (end == std::string_view::npos) end = heading.size();
    const std::string_view name = freefmt::without_blanks(heading.substr(p, end - p));
    if (!name.empty()) names.emplace_back(name);
    p = end + 1;
  }
  return names;
}

// Ends the run with exit status 1 after one console line per fault: a
// heading of fewer than two names, or else each trace name it does not hold
// (naming it and listing the heading's names).
void check_heading(std::span<const std::string> heading_names, const TraceNames& names, const SignalSources& sources) {
  freefmt::ActiveRoutine scope{"check_heading", "text_table"};
  if (heading_names.size() < 2) {
    console_line("The heading line of the table holds fewer than two names: no trace can be found by name");
    freefmt::stop_with_status(1);
  }
  check_names_held(heading_names, "the heading line of the table", names, sources);
}

// Value `column` (from 0) of a line, when the line holds it as a plain number.
std::optional<double> value_in_column(std::string_view line, std::size_t column) {
  auto separates = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; };
  std::size_t p = 0;
  for (std::size_t k = 0;; ++k) {
    while (p < line.size() && separates(line[p])) ++p;
    if (p == line.size()) return std::nullopt;
    const std::size_t begin = p;
    while (p < line.size() && !separates(line[p])) ++p;
    if (k < column) continue;
    double x = 0.0;
    const auto [end, ec] = std::from_chars(line.data() + begin, line.data() + p, x);
    if (ec != std::errc() || end != line.data() + p) return std::nullopt;
    return x;
  }
}

// Whether the bus voltage's column is used for nothing else (not the time,
// no other signal, no V(a,b)), so that its values may be held unconverted.
bool gives_only_bus_voltage(const SignalSources& sources) {
  const std::size_t bus = sources[v_bus].column;
  if (sources[v_bus].minus != no_column || bus == 0) return false;
  for (std::size_t s = 0; s < signal_count; ++s) {
    if ((s != v_bus && sources[s].column == bus) || sources[s].minus == bus) return false;
  }
  return true;
}

}  // namespace

TextTable::TextTable(const TraceNames& names, const Columns& columns) {
  freefmt::ActiveRoutine scope{"TextTable", "text_table"};
  std::size_t count = values_per_line;
  if (names.any_named) {
    std::string heading;
    freefmt::read_record(data_unit, heading);
    const std::vector<std::string> heading_names = split_heading(heading);
    sources_ = sources_by_name(heading_names, names);
    check_heading(heading_names, names, sources_);
    count = heading_names.size();
  } else {
    freefmt::skip_line(data_unit);  // the simulator's heading line
    sources_ = from_column_numbers(columns);
  }
  values_.assign(count, 0.0);
  holds_bus_ = gives_only_bus_voltage(sources_);
  can_replay_ = freefmt::can_reread(data_unit);
}

bool TextTable::next_run(std::optional<StepLine>& step) {
  if (!started_) {
    started_ = true;
    step.reset();
  } else if (at_end_) {
    freefmt::close_file(data_unit);
    return false;
  } else {
    step = parse_step_line(step_record_);
    run_ended_ = false;
    // Each run starts afresh, after a line of zeros: a null value or a slash
    // in its first row keeps 0, not the value of the run before.
    values_.assign(values_.size(), 0.0);
    bus_ = freefmt::HeldValue{};
  }
  time_before_.reset();
  if (can_replay_) {
    run_start_ = freefmt::mark_record(data_unit);
    run_start_values_ = values_;
    run_start_bus_ = bus_;
  }
  return true;
}

bool TextTable::next_line(SignalLine& line) {
  freefmt::ActiveRoutine scope{"next_line", "text_table"};
  if (!read_line(line)) return false;
  if (holds_bus_) line[1 + v_bus] = bus_.value();
  return true;
}

std::size_t TextTable::next_lines(std::span<SignalLine> lines) {
  // One routine scope for the batch, and no virtual call per row.
  freefmt::ActiveRoutine scope{"next_line", "text_table"};
  if (holds_bus_ && batch_bus_.size() < lines.size()) batch_bus_.resize(lines.size());
  std::size_t count = 0;
  while (count < lines.size() && read_line(lines[count])) {
    if (holds_bus_) batch_bus_[count] = bus_;
    ++count;
  }
  return count;
}

void TextTable::complete_bus_voltage(SignalLine& line, std::size_t k) {
  if (holds_bus_) line[1 + v_bus] = batch_bus_[k].value();
}

bool TextTable::read_line(SignalLine& line) {
  if (run_ended_) return false;
  const freefmt::ReadStatus status =
      holds_bus_ ? freefmt::read_row(data_unit, values_, rules_, step_record_, sources_[v_bus].column, bus_)
                 : freefmt::read_row(data_unit, values_, rules_, step_record_);
  switch (status) {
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
  if (time_before_ && line[0] < *time_before_ && !time_going_back_) {
    time_going_back_ = TimeGoingBack{freefmt::mark_record(data_unit).records_read, line[0], *time_before_};
  }
  time_before_ = line[0];
  for (std::size_t s = 0; s < signal_count; ++s) {
    // A trace V(a,b) that the heading lacks: V(a) - V(b).
    const TraceSource& source = sources_[s];
    line[1 + s] = source.minus == no_column ? values_[source.column] : values_[source.column] - values_[source.minus];
  }
  // A held bus voltage is NaN until complete_bus_voltage.
  if (holds_bus_ && bus_.length > 0) line[1 + v_bus] = std::numeric_limits<double>::quiet_NaN();
  return true;
}

void TextTable::replay_run() {
  freefmt::return_to_mark(data_unit, run_start_);
  values_ = run_start_values_;
  bus_ = run_start_bus_;
  run_ended_ = false;
  at_end_ = false;
  time_before_.reset();
}

std::optional<std::string> TextTable::last_line() {
  if (!can_replay_) return std::nullopt;
  // Enough for the last line of any table the simulator writes.
  std::string tail(std::size_t{1} << 16, '\0');
  const std::uint64_t size = freefmt::file_size(data_unit);
  std::uint64_t from = size > tail.size() ? size - tail.size() : 0;
  // A table in UTF-16 (its code units begin at even bytes) is read as UTF-8.
  const std::optional<freefmt::ByteOrder> utf16 = freefmt::utf16_byte_order(data_unit);
  if (utf16) from -= from % 2;
  tail.resize(freefmt::read_block(data_unit, from, tail));
  if (utf16) {
    std::string converted;
    freefmt::append_utf16_as_utf8(tail, *utf16, true, converted);
    tail = std::move(converted);
  }
  std::string_view rest(tail);
  while (!rest.empty()) {
    const std::size_t lf = rest.rfind('\n');
    const std::string_view line = lf == std::string_view::npos ? rest : rest.substr(lf + 1);
    rest = rest.substr(0, lf == std::string_view::npos ? 0 : lf);
    if (line.find_first_not_of(" \t\r") != std::string_view::npos) return std::string(line);
  }
  return std::nullopt;
}

std::optional<double> TextTable::bus_voltage_of(std::string_view line) const {
  const std::optional<double> bus = value_in_column(line, sources_[v_bus].column);
  if (!bus || sources_[v_bus].minus == no_column) return bus;
  // A bus voltage V(a,b) from the two nodes, as next_line makes it.
  const std::optional<double> minus = value_in_column(line, sources_[v_bus].minus);
  if (!minus) return std::nullopt;
  return *bus - *minus;
}

std::optional<double> TextTable::bus_voltage_hint() {
  const std::optional<std::string> line = last_line();
  if (!line) return std::nullopt;
  return bus_voltage_of(*line);
}

std::optional<double> TextTable::time_hint() {
  const std::optional<std::string> line = last_line();
  if (!line) return std::nullopt;
  return value_in_column(*line, 0);
}

std::optional<double> TextTable::bus_voltage_at(const double& time) {
  if (!can_replay_) return std::nullopt;
  // Far more than a line of any table the simulator writes.
  std::vector<char> buffer(std::size_t{1} << 14);
  const std::uint64_t first = freefmt::mark_record(data_unit).offset;
  const std::uint64_t size = freefmt::file_size(data_unit);
  struct Line {
    std::uint64_t start;
    std::uint64_t next;  // where the line after it starts
    std::string text;
    double time;
  };
  // The first line that starts at or after `offset`, when it is whole and
  // its first value a plain number.
  auto line_from = [&](const std::uint64_t& offset) -> std::optional<Line> {
    const std::uint64_t from = offset > first ? offset - 1 : first;
    const std::string_view bytes(buffer.data(), freefmt::read_block(data_unit, from, buffer));
    std::size_t begin = 0;
    if (offset > first) {
      begin = bytes.find('\n');
      if (begin == std::string_view::npos) return std::nullopt;
      ++begin;
    }
    const std::size_t end = bytes.find('\n', begin);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view text = bytes.substr(begin, end - begin);
    const std::optional<double> t = value_in_column(text, 0);
    if (!t) return std::nullopt;
    return Line{from + begin, from + end + 1, std::string(text), *t};
  };

  // Bisection on the lines' times down to a few lines, then line by line to
  // the first at or after `time` and the line before it.
  std::uint64_t low = first;
  std::uint64_t high = size;
  while (high - low > buffer.size() / 4) {
    const std::uint64_t middle = low + (high - low) / 2;
    const std::optional<Line> line = line_from(middle);
    if (!line) return std::nullopt;
    (line->time < time ? low : high) = middle;
  }
  std::optional<Line> before;
  std::optional<Line> line = line_from(low);
  while (line) {
    if (line->time >= time) {
      const std::optional<double> q = bus_voltage_of(line->text);
      if (line->time == time || !q) return q;
      if (!before) return std::nullopt;
      const std::optional<double> p = bus_voltage_of(before->text);
      if (!p) return std::nullopt;
      // As the averaging puts a value on the line through two points.
      const double tfr = (line->time == before->time) ? 0.0 : (time - before->time) / (line->time - before->time);
      return *p + tfr * (*q - *p);
    }
    const std::uint64_t next = line->next;
    if (next >= size) return std::nullopt;
    before = std::move(line);
    line = line_from(next);
  }
  return std::nullopt;
}

}  // namespace hbloss
