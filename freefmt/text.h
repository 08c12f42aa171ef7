// Small helpers on the texts both programs read: blanks, ASCII letter case,
// and the excerpt or the spelled-out form of a text that a console line or a
// failure report shows.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace freefmt {

// A blank or a TAB: what separates words, names and values in a line.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Whether the line holds nothing but blanks and TABs (or nothing at all).
inline bool blank_line(std::string_view line) { return std::all_of(line.begin(), line.end(), is_blank); }

// The text without the blanks (not TABs) before and after it.
inline std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The text without the blanks and TABs before and after it.
inline std::string_view without_blanks_or_tabs(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// ASCII letters in lower case; every other byte as it is.
inline char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the two are equal but for the case of ASCII letters.
inline bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

// At most the first 40 characters of a value, each not printable ASCII as
// '?', with "..." when it is longer: safe to show on the console.
inline std::string shown_excerpt(std::string_view text) {
  constexpr std::size_t shown = 40;
  std::string out;
  for (char ch : text.substr(0, shown)) out += (ch >= ' ' && ch <= '~') ? ch : '?';
  if (text.size() > shown) out += "...";
  return out;
}

// `text` with its control bytes spelled out (\0, \t, \r, \n, and \xhh with
// lower-case hex digits for the others and DEL), so that text from a file
// stays on its line of a terminal and cannot steer it.
inline std::string spelled_out(std::string_view text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
    } else if (c == '\0') {
      shown += "\\0";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += "\\x";
      shown += hex_digits[byte >> 4];
      shown += hex_digits[byte & 0xf];
    }
  }
  return shown;
}

}  // namespace freefmt
