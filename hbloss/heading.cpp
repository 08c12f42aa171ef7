/*
 * Finds the table columns of the wanted traces from the heading line. The heading is split into
 * names, columns_by_name looks for exact traces, and subtracted_columns then fills gaps with pairs
 * of node voltages. The check comes last, since before that step it would end the run over a
 * difference that two columns can supply.
 */
#include "hbloss/heading.h"

#include "freefmt/run_end.h"
#include "hbloss/console_line.h"

namespace hbloss {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view without_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> split_heading(std::string_view heading) {
  std::vector<std::string> names;
  // One TAB anywhere makes TAB the only separator, so a name with blanks inside stays whole:
  // "time", TAB, "V(a) x" gives two names, not three.
  const char separator = heading.find('\t') != std::string_view::npos ? '\t' : ' ';
  std::size_t p = 0;
  while (p <= heading.size()) {
    std::size_t end = heading.find(separator, p);
    if (end == std::string_view::npos) end = heading.size();
    const std::string_view name = without_blanks(heading.substr(p, end - p));
    // Runs of separators and one at the line's end leave empty pieces, which are dropped.
    if (!name.empty()) names.emplace_back(name);
    p = end + 1;
  }
  return names;
}

SignalColumns columns_by_name(std::span<const std::string> heading_names, const TraceNames& names) {
  SignalColumns columns;
  columns.fill(no_column);
  for (std::size_t s = 0; s < signal_count; ++s) {
    for (std::size_t k = 0; k < heading_names.size(); ++k) {
      if (same_name(heading_names[k], names.name[s])) {
        // Columns count from 0, and the first of several equal names wins.
        columns[s] = k;
        break;
      }
    }
  }
  return columns;
}

// Changes `columns` only for signals still without one; in the result, no_column means nothing is
// subtracted.
SignalColumns subtracted_columns(std::span<const std::string> heading_names, const TraceNames& names,
                                 SignalColumns& columns) {
  SignalColumns minus;
  minus.fill(no_column);
  auto column_of = [&](std::string_view name) {
    for (std::size_t k = 0; k < heading_names.size(); ++k) {
      if (same_name(heading_names[k], name)) return k;
    }
    return no_column;
  };
  for (std::size_t s = 0; s < signal_count; ++s) {
    const std::string_view name = names.name[s];
    // Six characters is the shortest difference, as in "V(a,b)".
    if (columns[s] != no_column || name.size() < 6 || !same_name(name.substr(0, 2), "V(") || name.back() != ')') {
      continue;
    }
    // "V(sw,gnd)" has 9 characters, so the 6 from index 2 are "sw,gnd", looked up as "V(sw)" and
    // "V(gnd)".
    const std::string_view nodes = name.substr(2, name.size() - 3);
    const std::size_t comma = nodes.find(',');
    if (comma == std::string_view::npos || comma == 0 || comma + 1 == nodes.size() ||
        nodes.find(',', comma + 1) != std::string_view::npos) {
      continue;
    }
    const std::size_t a = column_of("V(" + std::string(nodes.substr(0, comma)) + ")");
    const std::size_t b = column_of("V(" + std::string(nodes.substr(comma + 1)) + ")");
    // With only one node found the signal stays unset, so that check_names_held reports it.
    if (a == no_column || b == no_column) continue;
    columns[s] = a;
    minus[s] = b;
  }
  return minus;
}

void check_heading(std::span<const std::string> heading_names, const TraceNames& names, const SignalColumns& columns) {
  freefmt::ActiveRoutine scope{"check_heading", "heading"};
  if (heading_names.size() < 2) {
    console_line("The heading line of the table holds fewer than two names: no trace can be found by name");
    freefmt::stop_with_status(1);
  }
  check_names_held(heading_names, "the heading line of the table", names, columns);
}

void check_names_held(std::span<const std::string> names_held, std::string_view where, const TraceNames& names,
                      const SignalColumns& columns) {
  std::string listed;
  for (const std::string& name : names_held) listed += " " + name;
  bool usable = true;
  for (std::size_t s = 0; s < signal_count; ++s) {
    // The run ends only after the loop, so one run names every missing trace.
    if (columns[s] != no_column) continue;
    console_line("Trace " + names.name[s] + " of label " + std::string(signal_labels[s]) + " is not in " +
                 std::string(where) + ":" + listed);
    usable = false;
  }
  if (!usable) freefmt::stop_with_status(1);
}

}  // namespace hbloss
