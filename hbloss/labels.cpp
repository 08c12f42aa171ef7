/*
 * Scans the labels line once, left to right, and records in a TraceNames which signals carry a
 * trace name. The caller runs the check only when any_named is set; a line of bare labels is read
 * by column position instead, so the check would reject it.
 */
#include "hbloss/labels.h"

#include <string>

#include "freefmt/run_end.h"
#include "freefmt/text.h"
#include "hbloss/console_line.h"

namespace hbloss {

TraceNames find_trace_names(std::string_view line) {
  TraceNames names;
  std::size_t p = 0;
  while (p < line.size()) {
    // To the start of the next word.
    while (p < line.size() && freefmt::is_blank(line[p])) ++p;
    const std::size_t word = p;
    std::size_t label = signal_count;
    for (std::size_t s = 0; s < signal_count; ++s) {
      const std::string_view l = signal_labels[s];
      const std::size_t after = word + l.size();
      // The test of the next character keeps "I_lo" from matching the start of "I_load".
      if (line.substr(word, l.size()) == l &&
          (after == line.size() || freefmt::is_blank(line[after]) || line[after] == '=')) {
        label = s;
        break;
      }
    }
    if (label == signal_count) {
      while (p < line.size() && !freefmt::is_blank(line[p])) ++p;  // passed over
      continue;
    }
    p = word + signal_labels[label].size();
    std::size_t q = p;
    while (q < line.size() && freefmt::is_blank(line[q])) ++q;
    // p stays just past the bare label, so the word after it is still scanned as a possible label.
    if (q == line.size() || line[q] != '=') {
      names.named[label] = false;  // no name; the scan goes on after the label
      names.name[label].clear();
      continue;
    }
    ++q;
    while (q < line.size() && freefmt::is_blank(line[q])) ++q;
    const std::size_t name_begin = q;
    while (q < line.size() && !freefmt::is_blank(line[q])) ++q;
    // For "V_sw = V(nsw)", name_begin is 7 and q stops at 13, giving "V(nsw)".
    names.name[label] = std::string(line.substr(name_begin, q - name_begin));
    names.named[label] = q > name_begin;
    // Stays true even when a later bare occurrence clears the name.
    names.any_named = names.any_named || names.named[label];
    p = q;
  }
  return names;
}

void check_trace_names(const TraceNames& names) {
  freefmt::ActiveRoutine scope{"check_trace_names", "labels"};
  bool usable = true;
  for (std::size_t s = 0; s < signal_count; ++s) {
    if (names.named[s]) continue;
    const std::string label(signal_labels[s]);
    console_line("Label " + label + " has no trace name: write it as " + label +
                 "=<trace name>, like the other labels in input.txt");
    usable = false;
  }
  // Stops only after the loop, so one run reports every unnamed label.
  if (!usable) freefmt::stop_with_status(1);
}

}  // namespace hbloss
