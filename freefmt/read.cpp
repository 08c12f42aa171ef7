// Records are taken from large blocks of the file; the free-format read
// splits them into values and converts each as std::from_chars does
// (detail::decimal_from_chars, exact and faster on plain decimals). The common
// spellings go straight to from_chars; the rare ones (a leading '+', D or Q
// exponents, "1.5-3") are first rewritten into its form.
#include "freefmt/read.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "freefmt/decimal_fast.h"
#include "freefmt/failure_report.h"
#include "freefmt/file_table.h"
#include "freefmt/files.h"
#include "freefmt/platform.h"
#include "freefmt/read_ahead.h"
#include "freefmt/text.h"
#include "freefmt/utf16.h"
#include "freefmt/write.h"

namespace freefmt {
namespace {

using detail::OpenFile;

constexpr std::size_t input_block = 1 << 18;

// The longest record taken, far above any real line: a file without line
// ends (a device such as /dev/zero, a damaged table) ends the run with a
// report instead of filling the memory.
constexpr std::size_t max_record_length = std::size_t{1} << 28;

// What a read keeps of a record: a text read needs only its first characters
// and passes over the rest without storing it; a free-format read needs all.
constexpr std::size_t whole_record = std::numeric_limits<std::size_t>::max();

[[noreturn]] void fail_at_record(Report report, const OpenFile& file, std::string_view what) {
  std::string where = "record " + std::to_string(file.records_read) + " of unit " + std::to_string(file.unit);
  detail::fail_report_for(report, file.unit, file.path, where + (what.empty() ? "" : ": ") + std::string(what));
}

[[noreturn]] void fail_at_end(const OpenFile& file) {
  const std::string unit = "unit " + std::to_string(file.unit);
  std::string diagnosis = "end of file after record " + std::to_string(file.records_read) + " of " + unit;
  if (file.records_read == 0) {
    diagnosis = file.created && !file.created_diagnosis.empty() ? file.created_diagnosis
                                                                : "the file of " + unit + " holds no record";
  }
  detail::fail_report_for(end_of_file_during_read, file.unit, file.path, diagnosis);
}

[[noreturn]] void fail_too_long(const OpenFile& file) {
  detail::fail_report_for(syntax_error, file.unit, file.path,
                          "record " + std::to_string(file.records_read + 1) + " of unit " + std::to_string(file.unit) +
                              " is longer than " + std::to_string(max_record_length) + " characters");
}

// Converts the pending bytes of a UTF-16 file into UTF-8 behind the unread
// part of the block (which grows when they need more room), keeping back
// those that wait for more; `last` at the end of the file. Returns whether
// the block has new bytes.
bool add_utf16(OpenFile& file, bool last) {
  thread_local std::string utf8;
  utf8.clear();
  const std::size_t used = append_utf16_as_utf8(file.utf16_pending, file.utf16_order, last, utf8);
  file.utf16_pending.erase(0, used);
  file.in_end_offset += used;
  if (file.in.size() - file.in_end < utf8.size()) file.in.resize(file.in_end + utf8.size());
  std::copy(utf8.begin(), utf8.end(), file.in.begin() + static_cast<std::ptrdiff_t>(file.in_end));
  file.in_end += utf8.size();
  return !utf8.empty();
}

// Reads a UTF-16 file until the block has new bytes; false at the end of the
// file or at a refused read. Two bytes of it become at most three of UTF-8:
// two thirds of the block's room are read at a time.
bool refill_utf16(OpenFile& file) {
  const std::size_t wanted = std::max<std::size_t>((file.in.size() - file.in_end) / 3 * 2, 4);
  for (;;) {
    const std::size_t had = file.utf16_pending.size();
    file.utf16_pending.resize(had + wanted);
    const std::size_t got = std::fread(file.utf16_pending.data() + had, 1, wanted, file.stream);
    file.utf16_pending.resize(had + got);
    if (add_utf16(file, got == 0)) return true;
    if (got == 0) return false;
  }
}

// Takes the bytes of the first block read as UTF-16 when they begin with its
// byte-order mark, which is not part of the first record.
bool starts_utf16(OpenFile& file) {
  const std::string_view first(file.in.data(), file.in_end);
  if (!utf16_byte_order_mark(first, file.utf16_order)) return false;
  file.utf16 = true;
  file.utf16_pending.assign(first.substr(2));
  file.in_end = 0;
  file.in_end_offset = 2;
  return true;
}

// Reads more of the file behind the unread part of the block, growing the
// block when a record fills all of it (up to the longest record and its line
// end).
void refill(OpenFile& file) {
  detail::settle_output();
  file.in_lines_end = 0;
  if (file.in_pos > 0) {
    std::memmove(file.in.data(), file.in.data() + file.in_pos, file.in_end - file.in_pos);
    file.in_end -= file.in_pos;
    file.in_pos = 0;
  }
  if (file.in.size() < input_block) file.in.resize(input_block);
  if (file.in_end == file.in.size()) {
    // Doubled, but the step that would reach the longest record goes
    // straight to its size, so that no larger block is ever held.
    const std::size_t doubled = file.in.size() * 2;
    file.in.resize(doubled >= max_record_length ? max_record_length + 2 : doubled);
  }

  if (file.stream == nullptr) detail::open_when_used(file, false);
  errno = 0;
  if (file.console) {
    // The console is read a line at a time: a block read would wait for more
    // lines than the user has typed.
    int c = 0;
    while (file.in_end < file.in.size() && (c = std::getc(file.stream)) != EOF) {
      file.in[file.in_end++] = static_cast<char>(c);
      if (c == '\n') return;
    }
    if (c != EOF) return;
  } else if (file.utf16) {
    if (refill_utf16(file)) return;
  } else {
    std::size_t got = std::fread(file.in.data() + file.in_end, 1, file.in.size() - file.in_end, file.stream);
    file.in_end += got;
    file.in_end_offset += got;
    if (file.nothing_read_yet) {
      file.nothing_read_yet = false;
      // Editors on Windows often start UTF-8 text with a byte-order mark; it
      // is not part of the first record.
      if (file.in_end >= 3 && std::memcmp(file.in.data(), "\xEF\xBB\xBF", 3) == 0) file.in_pos = 3;
      if (starts_utf16(file)) {
        if (refill_utf16(file)) return;
        got = 0;
      }
    }
    if (got > 0) return;
  }
  if (std::ferror(file.stream)) {
    // The read was taking the record after those already read.
    std::error_code e(errno, std::generic_category());
    detail::fail_report_for(error_during_read, file.unit, file.path,
                            "record " + std::to_string(file.records_read + 1) + " of unit " +
                                std::to_string(file.unit) + ": " + detail::reason_text(e));
  }
  file.in_at_end = true;
}

// The next record without its line end, or false at the end of the file.
// Only its first `keep` characters are kept when it fills a whole block; the
// view then holds those.
bool next_record(OpenFile& file, std::string_view& record, std::size_t keep) {
  std::size_t searched = file.in_pos;
  // A record passed over in parts: its characters so far, and whether the
  // last of them was a CR.
  bool passing_over = false;
  std::size_t passed = 0;
  bool passed_cr = false;
  for (;;) {
    const char* begin = file.in.data() + file.in_pos;
    // Nothing to search in an empty block (none is allocated before the first
    // refill, and memchr must not be given a null pointer).
    const void* lf =
        searched < file.in_end ? std::memchr(file.in.data() + searched, '\n', file.in_end - searched) : nullptr;
    const std::size_t unread = file.in_end - file.in_pos;
    if (lf != nullptr || file.in_at_end) {
      if (lf == nullptr && unread == 0 && !passing_over) return false;
      std::size_t here = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : unread;
      file.in_pos += here + (lf != nullptr ? 1 : 0);
      // A CR before the LF is not part of the record (a last line without LF
      // keeps its CR).
      bool cr = lf != nullptr && (here > 0 ? begin[here - 1] == '\r' : passed_cr);
      std::size_t length = passed + here - (cr ? 1 : 0);
      if (length > max_record_length) fail_too_long(file);
      if (cr && here > 0) --here;
      record = passing_over ? std::string_view(file.long_record_start) : std::string_view(begin, here);
      ++file.records_read;
      return true;
    }
    // Room for a CR after the longest record.
    if (passed + unread > max_record_length + 1) fail_too_long(file);
    if (keep != whole_record && unread > 0 && (passing_over || unread >= input_block)) {
      if (!passing_over) file.long_record_start.assign(begin, std::min(keep, unread));
      passing_over = true;
      passed += unread;
      passed_cr = begin[unread - 1] == '\r';
      file.in_pos = file.in_end;
    }
    std::size_t scanned = file.in_end - file.in_pos;
    refill(file);
    searched = file.in_pos + scanned;
  }
}

// Marks the file as being read for the time of one read operation.
class Reading {
 public:
  explicit Reading(OpenFile& file) { detail::set_file_being_read(&file); }
  ~Reading() { detail::set_file_being_read(nullptr); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
};

bool take_record(OpenFile& file, std::string_view& record, AtEnd at_end, std::size_t keep = whole_record) {
  if (next_record(file, record, keep)) return true;
  if (at_end == AtEnd::report) fail_at_end(file);
  return false;
}

bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Converted {
  Conversion outcome;
  double value;
};

// The spelling of a number: [sign] digits [. digits] [exponent], where the
// exponent is E, D or Q (either case) with an optional sign and digits, or a
// sign and digits directly. Found by one scan; `standard` tells whether
// from_chars can take the text as it stands.
struct Spelling {
  bool valid = false;
  bool standard = true;
  std::size_t mantissa_begin = 0;  // after the sign
  std::size_t mantissa_end = 0;
  std::size_t exponent_begin = 0;  // at the exponent's sign or first digit
  std::size_t first_significant = 0;
  long long leading_magnitude = 0;  // decimal position of the first significant digit
};

Spelling scan_number(std::string_view s) {
  Spelling sp;
  std::size_t i = 0;
  const std::size_t n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '+') sp.standard = false;
    ++i;
  }
  sp.mantissa_begin = i;
  std::size_t digits = 0;
  long long integer_digits = 0;
  long long leading_zeros_after_point = 0;
  bool seen_significant = false;
  while (i < n && is_digit(s[i])) {
    if (s[i] != '0' || seen_significant) {
      seen_significant = true;
      ++integer_digits;
    }
    ++i;
    ++digits;
  }
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) {
      if (!seen_significant) {
        if (s[i] == '0') {
          ++leading_zeros_after_point;
        } else {
          seen_significant = true;
        }
      }
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return sp;
  sp.mantissa_end = i;
  long long exponent = 0;
  if (i < n) {
    char c = s[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
      if (c != 'e' && c != 'E') sp.standard = false;
      ++i;
    } else if (c == '+' || c == '-') {
      sp.standard = false;
    } else {
      return sp;
    }
    sp.exponent_begin = i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      negative = s[i] == '-';
      ++i;
    }
    std::size_t exponent_digits = 0;
    while (i < n && is_digit(s[i])) {
      // Saturates far beyond any double's range; only its size matters then.
      if (exponent < 100'000'000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
      ++exponent_digits;
    }
    if (exponent_digits == 0 || i != n) return sp;
    if (negative) exponent = -exponent;
  }
  sp.valid = true;
  sp.leading_magnitude = (integer_digits > 0 ? integer_digits : -leading_zeros_after_point) + exponent;
  return sp;
}

Converted convert_real(std::string_view s) {
  if (s.empty()) return {Conversion::syntax, 0};
  // The common case first: a plain decimal converted whole and in range,
  // which the scan below would hand to from_chars as it stands. (A sign
  // before a letter may start a word that from_chars takes but this read
  // does not, such as -nan(ind).)
  const std::size_t digits_from = s[0] == '-' ? 1 : 0;
  if (digits_from < s.size() && (is_digit(s[digits_from]) || s[digits_from] == '.')) {
    double value = 0;
    const auto [end, ec] = detail::decimal_from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc() && end == s.data() + s.size()) return {Conversion::ok, value};
  }
  // The words inf, infinity and nan, with an optional sign.
  {
    std::string_view word = s;
    bool negative = false;
    if (word[0] == '+' || word[0] == '-') {
      negative = word[0] == '-';
      word.remove_prefix(1);
    }
    if (!word.empty() && (lower_ascii(word[0]) == 'i' || lower_ascii(word[0]) == 'n')) {
      if (equals_ignoring_case(word, "inf") || equals_ignoring_case(word, "infinity")) {
        return {Conversion::ok,
                negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity()};
      }
      if (equals_ignoring_case(word, "nan")) {
        return {Conversion::ok,
                negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN()};
      }
      return {Conversion::syntax, 0};
    }
  }

  Spelling sp = scan_number(s);
  if (!sp.valid) return {Conversion::syntax, 0};

  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  const char* last = s.data() + s.size();
  thread_local std::string rewritten;
  if (!sp.standard) {
    // [-]mantissa e [sign] digits
    rewritten.clear();
    if (s[0] == '-') rewritten.push_back('-');
    rewritten.append(s.data() + sp.mantissa_begin, sp.mantissa_end - sp.mantissa_begin);
    if (sp.exponent_begin > 0) {
      rewritten.push_back('e');
      rewritten.append(s.data() + sp.exponent_begin, s.size() - sp.exponent_begin);
    }
    first = rewritten.data();
    last = first + rewritten.size();
  }
  double value = 0;
  auto [end, ec] = detail::decimal_from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Too large overflows (an error); too small underflows to zero.
    if (sp.leading_magnitude > 0) return {Conversion::overflow, 0};
    return {Conversion::ok, s[0] == '-' ? -0.0 : 0.0};
  }
  if (ec != std::errc() || end != last) return {Conversion::syntax, 0};
  return {Conversion::ok, value};
}

// A value that starts like a truth value (T, F, .T, .F) is a conversion
// error, not a syntax error.
bool looks_logical(std::string_view s) {
  std::size_t i = (s.size() > 1 && s[0] == '.') ? 1 : 0;
  char c = lower_ascii(s[i]);
  return c == 't' || c == 'f';
}

// The spellings of not-a-number and infinity that older C runtimes print
// and simulators built with them export.
bool simulator_spelling(std::string_view value, double& x) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Spelled {
    std::string_view text;
    double value;
  };
  static constexpr Spelled spellings[] = {{"-1.#IND00e+000", nan}, {"1.#QNAN0e+000", nan},   {"-1.#QNAN0e+000", nan},
                                          {"1.#INF00e+000", inf},  {"-1.#INF00e+000", -inf}, {"-nan(ind)", nan}};
  for (const Spelled& s : spellings) {
    if (value == s.text) {
      x = s.value;
      return true;
    }
  }
  return false;
}

}  // namespace

Conversion convert_value(std::string_view text, double& x, bool simulator_spellings) {
  const Converted c = convert_real(text);
  if (c.outcome == Conversion::ok) {
    x = c.value;
    return Conversion::ok;
  }
  if (simulator_spellings && simulator_spelling(text, x)) return Conversion::ok;
  return c.outcome;
}

namespace {

double to_real_or_fail(const OpenFile& file, std::string_view value, const RowRules* rules) {
  double x = 0;
  const Conversion outcome = convert_value(value, x, rules != nullptr && rules->simulator_spellings);
  if (outcome == Conversion::ok) return x;
  Report report = (outcome == Conversion::overflow || looks_logical(value)) ? input_conversion_error : syntax_error;
  fail_at_record(report, file, "value \"" + shown_excerpt(value) + "\"");
}

std::int32_t truncated_integer(double x) {
  // Out of range (NaN included) reads as the most negative integer.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}

// The targets of a read: typed items (read_free) or plain reals (read_row,
// the hot path of a table's rows).
void store(const ReadItem& item, double x) {
  if (double* const* real = std::get_if<double*>(&item)) {
    **real = x;
  } else {
    *std::get<std::int32_t*>(item) = truncated_integer(x);
  }
}

// Fills `count` items from `first` on with one value.
void store(double& item, double x) { item = x; }

template <class Item>
void assign(const OpenFile& file, std::span<Item> items, std::size_t first, std::size_t count, std::string_view value,
            const RowRules* rules) {
  double x = to_real_or_fail(file, value, rules);
  for (std::size_t k = first; k < first + count && k < items.size(); ++k) store(items[k], x);
}

// "r*v" or "r*": the repeat count r (at least 1) and what follows the star.
bool split_repeat(std::string_view value, std::size_t& repeat, std::string_view& repeated) {
  std::size_t star = value.find('*');
  if (star == std::string_view::npos || star == 0) return false;
  std::size_t r = 0;
  for (std::size_t i = 0; i < star; ++i) {
    if (!is_digit(value[i])) return false;
    r = std::min<std::size_t>(r * 10 + static_cast<std::size_t>(value[i] - '0'), 1'000'000'000);
  }
  if (r == 0) return false;  // "0*" repeats nothing: not a valid count
  repeat = r;
  repeated = value.substr(star + 1);
  return true;
}

bool is_marker(std::string_view record, std::string_view marker) {
  if (marker.empty()) return false;
  std::size_t i = 0;
  while (i < record.size() && is_blank(record[i])) ++i;
  // A data row starts with a digit, a sign or a point: one comparison.
  return i < record.size() && record[i] == marker[0] && record.substr(i, marker.size()) == marker;
}

// The end of the whole records in the unread part of the block (after its
// last LF), found once a block; in_pos when there is none.
std::size_t whole_records_end(OpenFile& file) {
  if (file.in_lines_end <= file.in_pos) {
    const std::string_view unread(file.in.data() + file.in_pos, file.in_end - file.in_pos);
    const std::size_t lf = unread.rfind('\n');
    file.in_lines_end = lf == std::string_view::npos ? 0 : file.in_pos + lf + 1;
  }
  return std::max(file.in_lines_end, file.in_pos);
}

// Where a number that from_chars reads whole to a finite value ends, for
// the spellings a held value may have (see read.h), or null for any other.
// The record's LF stops every scan.
const char* held_number_end(const char* p) {
  const char* const start = p;
  if (*p == '-') ++p;
  const char* const integer = p;
  while (is_digit(*p)) ++p;
  std::ptrdiff_t digits = p - integer;
  if (*p == '.') {
    const char* const fraction = ++p;
    while (is_digit(*p)) ++p;
    digits += p - fraction;
  }
  if (digits == 0) return nullptr;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    // With at most 32 characters and this exponent the value lies far
    // inside the finite doubles: from_chars cannot report it out of range.
    int exponent = 0;
    int exponent_digits = 0;
    for (; is_digit(*p) && exponent_digits < 4; ++p, ++exponent_digits) exponent = exponent * 10 + (*p - '0');
    if (exponent_digits == 0 || exponent_digits > 3 || exponent > 99) return nullptr;
  }
  if (static_cast<std::size_t>(p - start) > HeldValue::capacity) return nullptr;
  return p;
}

// A CR right before the LF ends the record with it; anywhere else it is
// part of a value.
bool at_line_end(const char* c) { return *c == '\n' || (*c == '\r' && c[1] == '\n'); }

// The start of the record after the one from `record` whose row has ended
// at `p` (at the record's end, or before the rest of it, which is passed
// over; the record's LF lies before `limit`), or null when the record is
// longer than the longest taken.
const char* after_record(const char* record, const char* p, const char* limit) {
  if (!at_line_end(p)) {
    p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(limit - p)));
    if (p[-1] == '\r') --p;  // p - 1 is still in the record: at least its last item
  }
  if (static_cast<std::size_t>(p - record) > max_record_length) return nullptr;
  return p + (*p == '\r' ? 2 : 1);
}

// The common row, read in place: whole records of the block holding plain
// numbers separated by blanks. Each number is read as the general loop of
// read_values reads it: from_chars on the same characters (it stops at the
// number's end by itself, and a line end is never part of a number, so the
// record's end need not be known first) with the same checks on the number's
// last character and on what follows it; the rest of the record after the
// last item is passed over, as there. Anything else (a comma, a slash, a
// repeat count, a word, a number out of range, a marker, a record longer
// than the longest taken, a row going on past the block's whole records)
// returns false with the file as it was, and the general loop reads the row
// from its start, storing the same values in the same items before it.
template <class Item>
bool read_plain_row(OpenFile& file, std::span<Item> items, std::string_view marker) {
  const char* const begin = file.in.data() + file.in_pos;
  // The last whole record's LF stops every scan for blanks below.
  const char* const limit = file.in.data() + whole_records_end(file);
  const char* p = begin;
  std::int64_t records = 0;
  std::size_t next = 0;
  while (p < limit) {
    const char* const record = p;
    while (*p == ' ' || *p == '\t') ++p;
    if (!marker.empty() && *p == marker[0]) return false;
    if (*p != '\n' && *p != '\r') {
      for (;;) {
        double x = 0;
        const auto [number_end, ec] = detail::decimal_from_chars(p, limit, x);
        if (ec != std::errc() || !(is_digit(number_end[-1]) || number_end[-1] == '.')) return false;
        p = number_end;
        if (*p == ' ' || *p == '\t') {
          do ++p;
          while (*p == ' ' || *p == '\t');
        } else if (!at_line_end(p)) {
          return false;
        }
        store(items[next], x);
        if (++next == items.size() || *p == '\r' || *p == '\n') break;
      }
    }
    if (!at_line_end(p) && next < items.size()) return false;
    p = after_record(record, p, limit);
    if (p == nullptr) return false;
    ++records;
    if (next == items.size()) {
      file.in_pos += static_cast<std::size_t>(p - begin);
      file.records_read += records;
      return true;
    }
  }
  return false;
}

// A row of read_row with a held column in its most common form: one whole
// record of the block, the values plain numbers separated by blanks, the
// held one in a held value's spelling. The numbers are read and checked as
// read_plain_row reads them, the rest of the record after the last value is
// passed over in the same way, and anything else returns false with the
// file as it was.
bool read_held_row(OpenFile& file, std::span<double> values, std::string_view marker, std::size_t held_column,
                   HeldValue& held) {
  const char* const begin = file.in.data() + file.in_pos;
  const char* const limit = file.in.data() + whole_records_end(file);
  if (begin == limit) return false;
  const char* p = begin;
  while (*p == ' ' || *p == '\t') ++p;
  if (!marker.empty() && *p == marker[0]) return false;
  const std::size_t last = values.size() - 1;
  // What follows value k, which ends at `end`: blanks, after which the
  // record goes on, or after the last value the record's end.
  auto passed_after = [&](const char* end, std::size_t k) {
    p = end;
    if (*p == ' ' || *p == '\t') {
      do ++p;
      while (*p == ' ' || *p == '\t');
      return k == last || (*p != '\n' && *p != '\r');
    }
    return k == last && at_line_end(p);
  };
  // A converted value, stored only once what follows it is checked.
  auto take = [&](std::size_t k) {
    double x = 0;
    const auto [number_end, ec] = detail::decimal_from_chars(p, limit, x);
    if (ec != std::errc() || !(is_digit(number_end[-1]) || number_end[-1] == '.')) return false;
    if (!passed_after(number_end, k)) return false;
    values[k] = x;
    return true;
  };
  for (std::size_t k = 0; k < held_column; ++k) {
    if (!take(k)) return false;
  }
  const char* const held_text = p;
  const char* const held_end = held_number_end(p);
  if (held_end == nullptr || !passed_after(held_end, held_column)) return false;
  for (std::size_t k = held_column + 1; k <= last; ++k) {
    if (!take(k)) return false;
  }
  p = after_record(begin, p, limit);
  if (p == nullptr) return false;

  held.length = static_cast<std::size_t>(held_end - held_text);
  // A copy of fixed size where the block has the room: a few moves, no call.
  if (file.in.data() + file.in.size() - held_text >= static_cast<std::ptrdiff_t>(HeldValue::capacity)) {
    std::memcpy(held.text.data(), held_text, HeldValue::capacity);
  } else {
    std::memcpy(held.text.data(), held_text, held.length);
  }
  file.in_pos += static_cast<std::size_t>(p - begin);
  ++file.records_read;
  return true;
}

// Keeps the last value of a read_free, [value, value_end) in `record`, when a
// comma and a digit follow it at once: the read ends there, and the digits
// after the comma, most likely the value's decimals, are never read.
void note_decimal_comma(OpenFile& file, std::string_view record, const char* value, const char* value_end) {
  const char* const end = record.data() + record.size();
  if (end - value_end < 2 || *value_end != ',' || !is_digit(value_end[1])) return;
  std::string_view whole = record;
  while (!whole.empty() && (whole.back() == ' ' || whole.back() == '\r')) whole.remove_suffix(1);
  file.decimal_comma_value.assign(value, value_end);
  file.decimal_comma_record.assign(whole);
}

// The free-format read of any row, record by record from the row's start;
// `rules` and `marker` only for read_row.
template <class Item>
ReadStatus read_general_row(OpenFile& file, std::span<Item> items, AtEnd at_end, const RowRules* rules,
                            std::string* marker) {
  std::size_t next = 0;
  // A value was taken and the comma that may follow it is its separator,
  // not a null value; record ends count as blanks and do not change that.
  bool after_value = false;
  while (next < items.size()) {
    std::string_view record;
    if (!take_record(file, record, at_end)) return ReadStatus::end_of_file;
    if (rules != nullptr && is_marker(record, rules->marker)) {
      marker->assign(record);
      return ReadStatus::marker;
    }
    const char* p = record.data();
    const char* const end = p + record.size();
    while (next < items.size()) {
      while (p < end && is_blank(*p)) ++p;
      if (p == end) break;
      // The common case first: a plain number that from_chars takes whole,
      // ending where the value ends. (A value ending in a letter or ')' may be
      // one of from_chars' own words, which have their own rules here; a
      // comma or a slash is no number.)
      double x = 0;
      auto [number_end, ec] = detail::decimal_from_chars(p, end, x);
      if (ec == std::errc() && (number_end == end || ends_value(*number_end)) &&
          (is_digit(number_end[-1]) || number_end[-1] == '.')) {
        store(items[next], x);
        ++next;
        if (rules == nullptr && next == items.size()) note_decimal_comma(file, record, p, number_end);
        p = number_end;
        after_value = true;
        continue;
      }
      if (*p == ',') {
        if (!after_value) ++next;  // a null value: the item keeps its value
        after_value = false;
        ++p;
        continue;
      }
      if (*p == '/') return ReadStatus::ok;  // the remaining items keep their values
      after_value = true;

      const char* value_end = p;
      while (value_end < end && !ends_value(*value_end)) ++value_end;
      std::string_view value(p, static_cast<std::size_t>(value_end - p));
      const char* const value_begin = p;
      p = value_end;
      std::size_t repeat = 1;
      std::string_view repeated;
      if (split_repeat(value, repeat, repeated)) {
        if (!repeated.empty()) assign(file, items, next, repeat, repeated, rules);
        next += std::min(repeat, items.size() - next);
      } else {
        assign(file, items, next, 1, value, rules);
        ++next;
        if (rules == nullptr && next == items.size()) note_decimal_comma(file, record, value_begin, value_end);
      }
    }
  }
  return ReadStatus::ok;
}

// The free-format read of read_free and read_row: the common row in place,
// any other by the general loop.
template <class Item>
ReadStatus read_values(OpenFile& file, std::span<Item> items, AtEnd at_end, const RowRules* rules,
                       std::string* marker) {
  Reading reading(file);
  if (rules == nullptr) file.decimal_comma_value.clear();
  if (!items.empty() && read_plain_row(file, items, rules != nullptr ? rules->marker : std::string_view())) {
    return ReadStatus::ok;
  }
  return read_general_row(file, items, at_end, rules, marker);
}

}  // namespace

double HeldValue::value() const {
  if (length == 0) return converted;
  double x = 0.0;
  detail::decimal_from_chars(text.data(), text.data() + length, x);
  return x;
}

namespace detail {

std::string_view buffered_bytes(OpenFile& file, std::uint64_t offset) {
  if (file.in_end == 0 && !file.in_at_end) refill(file);
  if (file.utf16) {
    // The block of a UTF-16 file holds its text converted, not its bytes: a
    // look at the file's first bytes, before any record is taken, sees its
    // text.
    if (offset != 0 || file.records_read != 0) return {};
    return {file.in.data() + file.in_pos, file.in_end - file.in_pos};
  }
  const std::uint64_t block_start = file.in_end_offset - file.in_end;
  if (offset < block_start || offset - block_start >= file.in_end) return {};
  const auto at = static_cast<std::size_t>(offset - block_start);
  return {file.in.data() + at, file.in_end - at};
}

}  // namespace detail

ReadStatus read_text_line(int unit, std::span<char> field, AtEnd at_end) {
  OpenFile& file = detail::file_for(unit);
  Reading reading(file);
  std::string_view record;
  if (!take_record(file, record, at_end, field.size())) return ReadStatus::end_of_file;
  std::size_t n = std::min(record.size(), field.size());
  std::copy_n(record.data(), n, field.data());
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
  return ReadStatus::ok;
}

ReadStatus read_text_line(int unit, double& raw, AtEnd at_end) {
  char bytes[sizeof(double)];
  ReadStatus status = read_text_line(unit, std::span<char>(bytes), at_end);
  if (status == ReadStatus::ok) std::memcpy(&raw, bytes, sizeof raw);
  return status;
}

ReadStatus read_record(int unit, std::string& text, AtEnd at_end) {
  OpenFile& file = detail::file_for(unit);
  Reading reading(file);
  std::string_view record;
  if (!take_record(file, record, at_end)) return ReadStatus::end_of_file;
  text.assign(record);
  return ReadStatus::ok;
}

ReadStatus skip_line(int unit, AtEnd at_end) {
  OpenFile& file = detail::file_for(unit);
  Reading reading(file);
  std::string_view record;
  return take_record(file, record, at_end, 0) ? ReadStatus::ok : ReadStatus::end_of_file;
}

ReadStatus read_free(int unit, std::span<const ReadItem> items, AtEnd at_end) {
  return read_values(detail::file_for(unit), items, at_end, nullptr, nullptr);
}

ReadStatus read_row(int unit, std::span<double> values, const RowRules& rules, std::string& marker) {
  return read_values(detail::file_for(unit), values, AtEnd::branch, &rules, &marker);
}

ReadStatus read_row(int unit, std::span<double> values, const RowRules& rules, std::string& marker,
                    std::size_t held_column, HeldValue& held) {
  OpenFile& file = detail::file_for(unit);
  Reading reading(file);
  if (read_held_row(file, values, rules.marker, held_column, held)) return ReadStatus::ok;
  // Any other row is read whole, into its place, which must hold the value
  // before for a null value or a slash to keep.
  if (held.length > 0) values[held_column] = held.value();
  held.length = 0;
  const ReadStatus status = read_plain_row(file, values, rules.marker)
                                ? ReadStatus::ok
                                : read_general_row(file, values, AtEnd::branch, &rules, &marker);
  held.converted = values[held_column];
  return status;
}

std::optional<DecimalComma> decimal_comma(int unit) {
  const OpenFile& file = detail::file_for(unit);
  if (file.decimal_comma_value.empty()) return std::nullopt;
  return DecimalComma{file.decimal_comma_value, file.decimal_comma_record};
}

void note_decimal_comma(int unit, std::string_view name) {
  const std::optional<DecimalComma> comma = decimal_comma(unit);
  if (!comma) return;
  write_text_line(console_output, " Note: " + std::string(name) + " reads \"" + comma->value + "\" from \"" +
                                      comma->record + "\": a comma ends a value; write the decimal point as .");
}

ReadStatus read_free(int unit, std::initializer_list<ReadItem> items, AtEnd at_end) {
  return read_free(unit, std::span<const ReadItem>(items.begin(), items.size()), at_end);
}

std::optional<ByteOrder> utf16_byte_order(int unit) {
  const OpenFile& file = detail::file_for(unit);
  if (!file.utf16) return std::nullopt;
  return file.utf16_order;
}

bool can_reread(int unit) {
  // A pipe or a device is opened only at its first use: no stream yet.
  const OpenFile& file = detail::file_for(unit);
  return !file.console && file.stream != nullptr && detail::is_regular_file(file.stream);
}

RecordMark mark_record(int unit) {
  const OpenFile& file = detail::file_for(unit);
  const std::string_view unread(file.in.data() + file.in_pos, file.in_end - file.in_pos);
  return {file.in_end_offset - (file.utf16 ? utf16_size_of(unread) : unread.size()), file.records_read};
}

void return_to_mark(int unit, const RecordMark& mark) {
  detail::settle_output();
  OpenFile& file = detail::file_for(unit);
  errno = 0;
  if (!detail::seek_to(file.stream, mark.offset)) {
    fail_at_record(error_during_read, file, detail::reason_text({errno, std::generic_category()}));
  }
  // The block is read again from the mark; a byte-order mark lies before any
  // record, so it is not looked for again.
  file.in_pos = 0;
  file.in_end = 0;
  file.in_lines_end = 0;
  file.in_end_offset = mark.offset;
  file.in_at_end = false;
  file.nothing_read_yet = false;
  file.utf16_pending.clear();
  file.records_read = mark.records_read;
}

}  // namespace freefmt
