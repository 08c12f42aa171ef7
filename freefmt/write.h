// Writing records: the free-format write of texts and numbers and the
// fixed-format text write. Every record ends with CR LF.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <variant>

namespace freefmt {

// One item of a free-format write: a text of its declared length (all its
// characters are written, trailing blanks included), an 8-byte real (24
// characters) or a 4-byte integer (12 characters).
using WriteItem = std::variant<std::string_view, double, std::int32_t>;

// One free-format write: starts a new record with one leading blank and lays
// the items out in records of at most 80 characters.
void write_free(int unit, std::initializer_list<WriteItem> items);
void write_free(int unit, std::span<const WriteItem> items);

// One record that holds exactly `text`, with no leading blank.
void write_text_line(int unit, std::string_view text);

// One record of two E21.12E3 fields.
void write_fixed_e(int unit, double first, double second);

}  // namespace freefmt
