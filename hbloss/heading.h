// The table's heading line as a list of trace names, and the columns the
// labels' trace names select in it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hbloss/labels.h"

namespace hbloss {

// The column of each signal in a data record: value index from 0, the time
// being value 0; in the order of `Signal`.
using SignalColumns = std::array<std::size_t, signal_count>;

inline constexpr std::size_t no_column = static_cast<std::size_t>(-1);

// The names of the heading's columns: split at TABs when it holds one (each
// name without the blanks around it; empty ones are no names), otherwise at
// runs of blanks.
std::vector<std::string> split_heading(std::string_view heading);

// The column of each signal's trace name among `heading_names`, compared
// without regard to letter case; the first of two equal names counts.
// no_column where the heading lacks the name.
SignalColumns columns_by_name(std::span<const std::string> heading_names, const TraceNames& names);

// For each signal whose trace name the heading lacks: a name V(a,b) (the
// voltage between two nodes, as the waveform viewer names it) is taken as
// V(a) - V(b) where the heading holds both. Sets the signal's column to that
// of V(a) and returns the column to subtract, V(b)'s; no_column for every
// other signal.
SignalColumns subtracted_columns(std::span<const std::string> heading_names, const TraceNames& names,
                                 SignalColumns& columns);

// Ends the run with exit status 1 after one console line per fault: a
// heading of fewer than two names, or else each trace name it does not hold
// (naming it and listing the heading's names).
void check_heading(std::span<const std::string> heading_names, const TraceNames& names, const SignalColumns& columns);

// The console line of check_heading for each trace name not found among
// `names_held`, which `where` names ("the heading line of the table"); ends
// the run with exit status 1 when there is one.
void check_names_held(std::span<const std::string> names_held, std::string_view where, const TraceNames& names,
                      const SignalColumns& columns);

}  // namespace hbloss
