// Where each signal's value comes from in a table's columns or a raw file's
// variables, found by the trace names the labels carry. Both sources of runs
// match names here, so that a name means the same column in either.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "hbloss/labels.h"
#include "hbloss/signals.h"

namespace hbloss {

inline constexpr std::size_t no_column = static_cast<std::size_t>(-1);

// Where a value comes from: a column (a value index from 0, the time being
// value 0), less another for a trace V(a,b) taken as V(a) - V(b), or nowhere
// (no_column).
struct TraceSource {
  std::size_t column = no_column;
  std::size_t minus = no_column;
};

// The source of each signal, in the order of `Signal`.
using SignalSources = std::array<TraceSource, signal_count>;

// The column of each signal's trace name among `names_held`, compared
// without regard to letter case; the first of two equal names counts. A name
// V(a,b) (the voltage between two nodes, as the waveform viewer names it)
// that `names_held` lacks is taken as V(a) - V(b) where both are held.
// no_column where neither is held.
SignalSources sources_by_name(std::span<const std::string> names_held, const TraceNames& names);

// One console line for each trace name not found among `names_held`, which
// `where` names ("the heading line of the table"), listing the names held;
// ends the run with exit status 1 when there is one.
void check_names_held(std::span<const std::string> names_held, std::string_view where, const TraceNames& names,
                      const SignalSources& sources);

}  // namespace hbloss
