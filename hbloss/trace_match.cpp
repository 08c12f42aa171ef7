/*
 * Matches the signals' trace names against the names a source holds, and ends the run when one has
 * no match. sources_by_name reports nothing itself and leaves no_column; check_names_held turns
 * that into console lines. It must run before the columns are used as indexes, since no_column is
 * the largest std::size_t.
 */
#include "hbloss/trace_match.h"

#include "freefmt/run_end.h"
#include "freefmt/text.h"
#include "hbloss/console_line.h"

namespace hbloss {
SignalSources sources_by_name(std::span<const std::string> names_held, const TraceNames& names) {
  auto column_of = [&](std::string_view name) {
    for (std::size_t k = 0; k < names_held.size(); ++k) {
      if (freefmt::equals_ignoring_case(names_held[k], name)) return k;
    }
    return no_column;
  };
  SignalSources sources;
  for (std::size_t s = 0; s < signal_count; ++s) {
    const std::string_view name = names.name[s];
    sources[s].column = column_of(name);
    // Six characters make the shortest pair, V(a,b). The length test also keeps back() from an
    // empty name.
    if (sources[s].column != no_column || name.size() < 6 || !freefmt::equals_ignoring_case(name.substr(0, 2), "V(") ||
        name.back() != ')') {
      continue;
    }
    const std::string_view nodes = name.substr(2, name.size() - 3);
    const std::size_t comma = nodes.find(',');
    // Exactly one comma with text on both sides passes; V(in,) and V(a,b,c) stay at no_column.
    if (comma == std::string_view::npos || comma == 0 || comma + 1 == nodes.size() ||
        nodes.find(',', comma + 1) != std::string_view::npos) {
      continue;
    }
    const std::size_t a = column_of("V(" + std::string(nodes.substr(0, comma)) + ")");
    const std::size_t b = column_of("V(" + std::string(nodes.substr(comma + 1)) + ")");
    if (a == no_column || b == no_column) continue;
    sources[s] = {a, b};
  }
  return sources;
}

void check_names_held(std::span<const std::string> names_held, std::string_view where, const TraceNames& names,
                      const SignalSources& sources) {
  std::string listed;
  for (const std::string& name : names_held) listed += " " + name;
  bool usable = true;
  for (std::size_t s = 0; s < signal_count; ++s) {
    if (sources[s].column != no_column) continue;
    console_line("Trace " + names.name[s] + " of label " + std::string(signal_labels[s]) + " is not in " +
                 std::string(where) + ":" + listed);
    // The loop goes on, so one run reports every missing trace.
    usable = false;
  }
  if (!usable) freefmt::stop_with_status(1);
}

}  // namespace hbloss
