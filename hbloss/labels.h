// The labels line in its named form: each of the six labels carries the name
// of its trace as the table's heading writes it, e.g.
// "time V_sw=V(nsw) V_bus=V(nbus) V_load=V(nout) I_lo=Ix(U2:D) ...".
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "hbloss/signals.h"

namespace hbloss {

// What the labels line says about each signal's trace name.
struct TraceNames {
  std::array<std::string, signal_count> name;  // the name the label carries
  std::array<bool, signal_count> named{};      // its last occurrence carries a name
  bool any_named = false;                      // some occurrence of a label carries a name
};

// Reads the labels line whole. A label is one of the six, standing as a whole
// word (after the line's start, a blank or a TAB; before a blank, a TAB, '='
// or the end); it carries a name when '=' follows it, after blanks or TABs if
// any. The name starts after the '=' and any blanks or TABs, and runs to the
// next blank or TAB; an empty one is no name. Other words are passed over. A
// label given twice: its last occurrence stands.
TraceNames find_trace_names(std::string_view labels_line);

// Ends the run with exit status 1, after one console line per label without
// a name, when some labels carry names and others do not.
void check_trace_names(const TraceNames& names);

}  // namespace hbloss
