/*
 * Turns the header lines of one plot into a RawPlot and recognises the first bytes of such a file.
 * Each line goes through take(), which first looks for the marker, then treats the line as a
 * variable if the list has begun, and otherwise matches it against the known keys. The keys may
 * come in varying order, so whatever depends on several of them waits for finish(), which take()
 * calls at the marker. A fault is returned as a value, with its diagnosis.
 */
#include "hbloss/raw_header.h"

#include <charconv>

#include "freefmt/text.h"
#include "hbloss/text_encoding.h"

namespace hbloss {
namespace {

using namespace std::string_view_literals;

// substr cuts at the end of the line, so a line shorter than the key simply compares unequal.
bool starts_with(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }

using freefmt::without_blanks_or_tabs;

// A count: digits, with blanks on either side.
std::optional<std::int64_t> count_of(std::string_view text) {
  text = without_blanks_or_tabs(text);
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars reads a minus sign but no plus sign, hence the separate test for '-'. "1 2" stops
  // before the end of the text, and a number too large for 64 bits sets ec; both give no count.
  if (text.empty() || text[0] == '-' || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  // The sum stays on the left because text.size() - word.size() would wrap round for a word longer
  // than the text.
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (freefmt::equals_ignoring_case(text.substr(i, word.size()), word)) return true;
  }
  return false;
}

// What a diagnosis shows of a line: printable ASCII, at most 60 characters.
std::string shown(std::string_view line) {
  std::string out;
  // The cut counts bytes of the line, before a tab grows to five characters. A UTF-8 character of
  // several bytes shows as one '?' for each byte.
  for (char ch : line.substr(0, 60)) {
    if (ch == '\t') {
      out += "<TAB>";
    } else {
      out += (ch >= ' ' && ch <= '~') ? ch : '?';
    }
  }
  if (line.size() > 60) out += "...";
  return out;
}

}  // namespace

std::uint64_t RawPlot::value_bytes(std::size_t k) const {
  // Complex comes first because it widens every variable, the axis included. The 4-byte case
  // leaves out variable 0: the axis keeps 8 bytes even where the traces are floats.
  if (complex) return 16;
  if (ltspice && !double_values && k > 0) return 4;
  return 8;
}

std::optional<RawFault> RawHeaderParser::bad_line(std::int64_t number, std::string_view wanted,
                                                  std::string_view line) const {
  return RawFault{freefmt::syntax_error, "header line " + std::to_string(number) + " of " + where_ + ": wants " +
                                             std::string(wanted) + ", read \"" + shown(line) + "\""};
}

RawFault RawHeaderParser::ended_early() const {
  return {freefmt::end_of_file_during_read, "header of " + where_ + ": ends without a \"Binary:\" or \"Values:\" line"};
}

std::optional<RawFault> RawHeaderParser::take(std::string_view line, std::int64_t number, bool& done) {
  done = false;
  const std::string_view bare = without_blanks_or_tabs(line);
  // Tested before the variable list, since the marker is what ends that list; a marker line would
  // otherwise be refused as a badly formed variable.
  if (bare == "Binary:" || bare == "Values:") {
    plot_.ascii = bare == "Values:";
    done = true;
    return finish();
  }
  // Once the list has begun, no key is recognised any more: each line up to the marker must be a
  // variable.
  if (in_variables_) {
    // TAB, index, TAB, name, and optionally TAB and the type (with anything
    // after it: ngspice may add further TAB fields).
    std::string_view rest = line;
    if (rest.empty() || rest[0] != '\t') return bad_line(number, "\"<TAB><index><TAB><name>[<TAB><type>]\"", line);
    rest.remove_prefix(1);
    std::size_t tab = rest.find('\t');
    // count_of allows blanks around the digits, so the second comparison is what refuses "<TAB>
    // 0<TAB>time". The index only has to be a count; a variable's number is its place in `names`.
    if (tab == std::string_view::npos || !count_of(rest.substr(0, tab)) ||
        rest.substr(0, tab) != without_blanks_or_tabs(rest.substr(0, tab))) {
      return bad_line(number, "\"<TAB><index><TAB><name>[<TAB><type>]\"", line);
    }
    rest.remove_prefix(tab + 1);
    // Without a further tab, find gives npos and the name runs to the end of the line.
    std::string_view name = rest.substr(0, rest.find('\t'));
    if (name.empty()) return bad_line(number, "\"<TAB><index><TAB><name>[<TAB><type>]\"", line);
    plot_.names.emplace_back(name);
    return std::nullopt;
  }
  if (starts_with(line, "Plotname:")) {
    plot_.transient = without_blanks_or_tabs(line.substr(9)) == "Transient Analysis";
  } else if (starts_with(line, "Flags:")) {
    std::string_view words = line.substr(6);
    // Each round strips the blanks and takes one word off the front. When only blanks are left,
    // the strip empties `words` and the loop ends.
    while (!words.empty()) {
      words = without_blanks_or_tabs(words);
      std::string_view word = words.substr(0, words.find_first_of(" \t"));
      words.remove_prefix(word.size());
      if (word == "complex") plot_.complex = true;
      if (word == "double") plot_.double_values = true;
      if (word == "fastaccess") plot_.fastaccess = true;
      if (word == "stepped") plot_.stepped = true;
      if (word == "nocompression") plot_.nocompression = true;
    }
  } else if (starts_with(line, "No. Variables:")) {
    variable_count_ = count_of(line.substr(14));
    if (!variable_count_) return bad_line(number, "a count after \"No. Variables:\"", line);
  } else if (starts_with(line, "No. Points:")) {
    point_count_ = count_of(line.substr(11));
    if (!point_count_) return bad_line(number, "a count after \"No. Points:\"", line);
  } else if (starts_with(line, "Command:")) {
    plot_.ltspice = contains_ignoring_case(line.substr(8), "ltspice");
  } else if (bare == "Variables:") {
    in_variables_ = true;
  }
  // Every other line (Title:, Date:, Offset:, Backannotation:, ...) is passed over.
  return std::nullopt;
}

std::optional<RawFault> RawHeaderParser::finish() {
  const std::string& unit = where_;
  if (!variable_count_) return RawFault{freefmt::syntax_error, "header of " + unit + ": no \"No. Variables:\" line"};
  if (!point_count_) return RawFault{freefmt::syntax_error, "header of " + unit + ": no \"No. Points:\" line"};
  // The cast loses nothing, as count_of lets no negative number through.
  if (static_cast<std::uint64_t>(*variable_count_) != plot_.names.size()) {
    return RawFault{freefmt::syntax_error, "header of " + unit + ": \"No. Variables:\" gives " +
                                               std::to_string(*variable_count_) + ", \"Variables:\" lists " +
                                               std::to_string(plot_.names.size())};
  }
  // Decided here because "Flags:" may come before "Command:".
  if (!plot_.ltspice) {
    // Fast access and steps are LTspice's: another simulator's file is read
    // point after point, one run per plot, whatever its flags say.
    plot_.fastaccess = false;
    plot_.stepped = false;
  }
  plot_.points = *point_count_;
  plot_.point_size = 0;
  // value_bytes needs the final flags. Three LTspice variables without "double" give 8 + 4 + 4 =
  // 16 bytes.
  for (std::size_t k = 0; k < plot_.names.size(); ++k) plot_.point_size += plot_.value_bytes(k);
  return std::nullopt;
}

bool begins_raw_header(std::string_view first_bytes, bool& utf16, std::size_t& skip) {
  // The sv suffix keeps the zero bytes; made from a plain literal, the view would end after "T".
  // These 12 bytes and a 2-byte mark make the 14 of raw_sniff_bytes.
  constexpr std::string_view title16 = "T\0i\0t\0l\0e\0:\0"sv;
  skip = 0;
  utf16 = false;
  if (starts_with(first_bytes, "Title:")) return true;
  if (starts_with(first_bytes, "\xFF\xFE"sv)) skip = 2;
  if (starts_with(first_bytes.substr(skip), title16)) {
    utf16 = true;
    return true;
  }
  // A mark with no title after it does not count, so its two bytes are not reported.
  skip = 0;
  return false;
}

}  // namespace hbloss
