// Reading records from the console and from files: the fixed-format text
// read and the free-format (list-directed) read of numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "freefmt/utf16.h"

namespace freefmt {

// `marker`: only from read_row, which stops at a marker record.
enum class ReadStatus { ok, end_of_file, marker };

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

// Takes the next record whole as text, without its line end.
ReadStatus read_record(int unit, std::string& text, AtEnd at_end = AtEnd::report);

// Passes over one record.
ReadStatus skip_line(int unit, AtEnd at_end = AtEnd::report);

// Reads one value into each item, in order, starting at the next record and
// going on to further records as needed; the rest of the last record used is
// ignored. Null values and a slash leave their items unchanged.
ReadStatus read_free(int unit, std::initializer_list<ReadItem> items, AtEnd at_end = AtEnd::report);
ReadStatus read_free(int unit, std::span<const ReadItem> items, AtEnd at_end = AtEnd::report);

// The last value of a read that a comma and a digit follow at once, as in
// "0,15e-3": most likely written with a decimal comma, and read as the text
// before it.
struct DecimalComma {
  std::string value;   // the value's text, before the comma
  std::string record;  // its record, without blanks and CRs at its end
};

// That value of the last read_free of `unit`, if it had one.
std::optional<DecimalComma> decimal_comma(int unit);

// When the last read_free of `unit` had such a value, says so on the console
// in one record, naming the value `name`:
//  Note: t1 reads "0" from "0,15e-3": a comma ends a value; write the decimal point as .
void note_decimal_comma(int unit, std::string_view name);

// How the rows of a simulation table are read, beyond the free-format rules.
struct RowRules {
  // A record whose first characters other than blanks and TABs are this text
  // (when it is not empty) separates parts of the table: it is never read as
  // values.
  std::string_view marker;
  // The simulator's own spellings of not-a-number and infinity (see
  // convert_value).
  bool simulator_spellings = false;
};

// How the text of one value converts.
enum class Conversion { ok, syntax, overflow };

// Converts the text of one whole value as the free-format read does:
// [sign] digits [. digits] [exponent], the exponent being E, D or Q (either
// case) with an optional sign and digits, or a sign and digits alone; the
// words inf, infinity and nan in any case, with an optional sign. Too small a
// number reads as zero, too large is `overflow`. With `simulator_spellings`,
// also the spellings of not-a-number and infinity that older C runtimes
// print and the simulator exports: exactly -1.#IND00e+000, 1.#QNAN0e+000,
// -1.#QNAN0e+000 and -nan(ind) (NaN), 1.#INF00e+000 and -1.#INF00e+000
// (+-infinity). `x` is set only on `ok`.
Conversion convert_value(std::string_view text, double& x, bool simulator_spellings);

// One row of reals: read_free into `values` with an end-of-file branch and
// the rules above. A marker record met before the last value is filled ends
// the read: it is taken (the next read starts after it), its text without the
// line end goes to `marker`, and ReadStatus::marker is returned; the values
// keep whatever the records before it gave them.
ReadStatus read_row(int unit, std::span<double> values, const RowRules& rules, std::string& marker);

// One value of a row kept as its characters instead of converted (see the
// read_row below), for a column whose value the caller needs on few rows:
// converting it costs more than all the rest of reading it.
struct HeldValue {
  static constexpr std::size_t capacity = 32;
  std::array<char, capacity> text{};
  std::size_t length = 0;  // of `text`; 0 when the value was converted, into `converted`
  double converted = 0.0;

  // The value the read would have stored.
  double value() const;
};

// read_row, with the value of column `held_column` (less than values.size())
// held as its characters in `held` when it is a plain number that from_chars
// reads whole to a finite value ([-] digits [. digits] or [-] . digits, then
// e or E, an optional sign and at most three digits making at most 99; at
// most HeldValue::capacity characters), and converted otherwise. A held
// value is checked as the read checks it but not converted, and
// values[held_column] is then left as it was; a converted one is stored
// there too. `held` carries the column from row to row, as the value that a
// null value or a slash keeps: pass the same one for every row.
ReadStatus read_row(int unit, std::span<double> values, const RowRules& rules, std::string& marker,
                    std::size_t held_column, HeldValue& held);

// The byte order of `unit`'s file when its records are read as UTF-16 (the
// file began with a byte-order mark, seen at its first read), or none.
std::optional<ByteOrder> utf16_byte_order(int unit);

// A record of a regular file to come back to: where it starts and how many
// records were read before it.
struct RecordMark {
  std::uint64_t offset = 0;
  std::int64_t records_read = 0;
};

// Whether `unit` is a regular file, whose records can be read again (a pipe
// or the console cannot).
bool can_reread(int unit);

// The mark of the record that the next read of `unit` takes.
RecordMark mark_record(int unit);

// Makes the record of `mark` (from the same unit, which can_reread) the next
// one read, and the count of records read, which failure reports show, what
// it was at the mark. A refused seek ends the run with report 39.
void return_to_mark(int unit, const RecordMark& mark);

}  // namespace freefmt
