/*
 * Splits a step line into its shown text and its name=value parameters. The text is trimmed and
 * brought to UTF-8 first, and the parameters are cut from that converted text, so both share one
 * encoding.
 */
#include "hbloss/step_line.h"

#include <algorithm>

#include "freefmt/text.h"
#include "hbloss/text_encoding.h"

namespace hbloss {

StepLine parse_step_line(std::string_view record) {
  StepLine step;
  std::size_t first = 0;
  while (first < record.size() && freefmt::is_blank(record[first])) ++first;
  std::size_t last = record.size();
  while (last > first && freefmt::is_blank(record[last - 1])) --last;
  const std::string_view text = record.substr(first, last - first);
  // UTF-8 where it is, else the simulator's 8-bit code page, as in its logs.
  if (is_utf8(text)) {
    step.text = std::string(text);
  } else {
    append_cp1252_as_utf8(text, step.text);
  }

  // The marker's length is skipped without comparing it; the min keeps substr from throwing on a
  // text shorter than the marker.
  std::string_view words = std::string_view(step.text).substr(std::min(step_marker.size(), step.text.size()));
  words = words.substr(0, words.find('('));
  std::size_t p = 0;
  while (p < words.size()) {
    while (p < words.size() && freefmt::is_blank(words[p])) ++p;
    const std::size_t begin = p;
    while (p < words.size() && !freefmt::is_blank(words[p])) ++p;
    const std::string_view word = words.substr(begin, p - begin);
    const std::size_t equals = word.find('=');
    // Words without a name are passed over, as is the empty word left by blanks at the end.
    if (equals == std::string_view::npos || equals == 0) continue;
    const std::string_view name = word.substr(0, equals);
    const bool known = std::any_of(step.parameters.begin(), step.parameters.end(),
                                   [&](const StepParameter& q) { return q.name == name; });
    // The first value of a repeated name stands. Only the first '=' divides, so "a=b=c" gives a
    // the value "b=c".
    if (!known) step.parameters.push_back({std::string(name), std::string(word.substr(equals + 1))});
  }
  return step;
}

}  // namespace hbloss
