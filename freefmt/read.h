// Reading records from the console and from files: the fixed-format text
// read and the free-format (list-directed) read of numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <variant>

namespace freefmt {

enum class ReadStatus { ok, end_of_file };

// Whether the caller handles the end of the file itself. Without an
// end-of-file branch, reaching the end of the file ends the run with report 24.
enum class AtEnd { report, branch };

// One target of a free-format read: an 8-byte real or a 4-byte integer.
using ReadItem = std::variant<double*, std::int32_t*>;

// Takes the next record as text: `field` receives its first field.size()
// characters, blank-padded when the record is shorter. Nothing is interpreted.
ReadStatus read_text_line(int unit, std::span<char> field, AtEnd at_end = AtEnd::report);

// The same read into an 8-byte real that receives raw text (its 8 bytes are
// the record's first 8 characters, blank-padded).
ReadStatus read_text_line(int unit, double& raw, AtEnd at_end = AtEnd::report);

// Passes over one record.
ReadStatus skip_line(int unit, AtEnd at_end = AtEnd::report);

// Reads one value into each item, in order, starting at the next record and
// going on to further records as needed; the rest of the last record used is
// ignored. Null values and a slash leave their items unchanged.
ReadStatus read_free(int unit, std::initializer_list<ReadItem> items, AtEnd at_end = AtEnd::report);
ReadStatus read_free(int unit, std::span<const ReadItem> items, AtEnd at_end = AtEnd::report);

}  // namespace freefmt
