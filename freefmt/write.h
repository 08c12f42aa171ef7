// Writing records: the free-format write of texts and numbers and the
// fixed-format text write. Every record ends with CR LF.
#pragma once

#include <array>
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

namespace detail {
struct OpenFile;
}

// An open file, found once by its unit, for writes that need no look-up of
// the unit: a file written record after record for the whole run. Valid
// until the unit is closed. A unit that is not open ends the run with report
// 30 when the handle is made.
class RecordFile {
 public:
  explicit RecordFile(int unit);
  // Records of two E21.12E3 fields each, in order, as write_fixed_e on the
  // unit writes them one by one.
  void write_fixed_e(std::span<const std::array<double, 2>> records) const;

 private:
  detail::OpenFile* file_;
};

}  // namespace freefmt
