// The free-format reader on arbitrary bytes as a file. The first byte picks
// the mode, the next few bytes the reads to make, and the rest is the file:
//  - text mode: text reads (into texts and into an 8-byte real) and skips,
//    each record checked against an independent split of the bytes;
//  - list mode: free-format reads of reals and integers, with and without an
//    end-of-file branch: every read returns ok, returns end_of_file only with
//    a branch (and for good once the file has ended), or ends the run with
//    report 24, 59 or 64;
//  - first-value mode: one real read, whose value or report is checked
//    against strtod and the rules for words, truth values and bad values.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "freefmt/files.h"
#include "freefmt/read.h"
#include "freefmt/utf16.h"
#include "fuzz/fuzz_support.h"

namespace {

using freefmt::AtEnd;
using freefmt::ReadStatus;
using fuzz::finding;
using fuzz::RunEnded;

constexpr int unit = 192;
constexpr std::size_t max_ops = 8;

// The records the bytes hold: a byte-order mark at the very start is not
// part of them (after a UTF-16 one they are the UTF-8 form of the rest, kept
// in `converted`; one after a UTF-8 mark is text), each ends at LF, one CR
// before the LF is dropped, and a last line without LF is a record too.
std::vector<std::string_view> records_of(std::string_view bytes, std::string& converted) {
  freefmt::ByteOrder order{};
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  } else if (freefmt::utf16_byte_order_mark(bytes, order)) {
    converted.clear();
    freefmt::append_utf16_as_utf8(bytes.substr(2), order, true, converted);
    bytes = converted;
  }
  std::vector<std::string_view> out;
  while (!bytes.empty()) {
    std::size_t lf = bytes.find('\n');
    std::string_view record = bytes.substr(0, lf);
    if (lf == std::string_view::npos) {
      bytes = {};
    } else {
      bytes.remove_prefix(lf + 1);
      if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
    }
    out.push_back(record);
  }
  return out;
}

std::string printable(std::string_view s) {
  std::string out;
  for (char ch : s.substr(0, 60)) {
    const auto c = static_cast<unsigned char>(ch);
    out += (c >= ' ' && c <= '~') ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
  }
  return out;
}

void text_mode(std::span<const std::uint8_t> ops, std::string_view bytes) {
  std::string converted;
  const auto expected = records_of(bytes, converted);
  std::size_t next = 0;
  for (std::uint8_t op : ops) {
    const AtEnd at_end = (op & 0x80) ? AtEnd::branch : AtEnd::report;
    const bool skip = (op & 0x40) != 0;
    const bool into_real = (op & 0x3F) == 0x3F;
    const std::size_t width = into_real ? sizeof(double) : std::size_t{op & 0x3Fu} * 3;
    std::string field(width, '?');
    double raw = 0;
    ReadStatus status;
    try {
      if (skip) {
        status = freefmt::skip_line(unit, at_end);
      } else if (into_real) {
        status = freefmt::read_text_line(unit, raw, at_end);
        if (status == ReadStatus::ok) std::memcpy(field.data(), &raw, sizeof raw);
      } else {
        status = freefmt::read_text_line(unit, field, at_end);
      }
    } catch (const RunEnded& e) {
      if (e.status != 24 || at_end == AtEnd::branch || next < expected.size()) {
        finding("text read ended the run with status " + std::to_string(e.status) + " at record " +
                std::to_string(next + 1) + " of " + std::to_string(expected.size()));
      }
      throw;
    }
    if (next == expected.size()) {
      if (status != ReadStatus::end_of_file) finding("text read past the last record returned ok");
      continue;
    }
    if (status != ReadStatus::ok) finding("text read returned end_of_file at record " + std::to_string(next + 1));
    if (!skip) {
      std::string want(expected[next].substr(0, width));
      want.resize(width, ' ');
      if (field != want) finding("record " + std::to_string(next + 1) + " read as [" + printable(field) + "]");
    }
    ++next;
  }
}

void list_mode(std::span<const std::uint8_t> ops) {
  bool ended = false;
  for (std::uint8_t op : ops) {
    const AtEnd at_end = (op & 0x80) ? AtEnd::branch : AtEnd::report;
    const std::size_t count = op & 7;
    double reals[8];
    std::int32_t ints[8];
    std::vector<freefmt::ReadItem> items;
    for (std::size_t k = 0; k < count; ++k) {
      reals[k] = -7.0;
      ints[k] = -7;
      bool integer = (op & 0x40) ? (k % 2 == 1) : (op & 0x08) != 0;
      if (integer) {
        items.emplace_back(&ints[k]);
      } else {
        items.emplace_back(&reals[k]);
      }
    }
    ReadStatus status;
    try {
      status = freefmt::read_free(unit, items, at_end);
    } catch (const RunEnded& e) {
      bool expected = e.status == 59 || e.status == 64 || (e.status == 24 && at_end == AtEnd::report);
      if (!expected) finding("free-format read ended the run with status " + std::to_string(e.status));
      throw;
    }
    if (status == ReadStatus::end_of_file) {
      if (at_end == AtEnd::report) finding("end_of_file returned to a read without a branch");
      ended = true;
    } else if (ended && count > 0) {
      finding("a read after the end of the file returned ok");
    }
  }
}

// The number spelling of the reader, as an independent check: [sign] digits
// [. digits] or [sign] . digits, then an optional exponent (E, D or Q in
// either case, optional sign, digits; or a sign and digits directly). Gives
// the same number in strtod's spelling.
bool c_spelling(std::string_view s, std::string& out) {
  out.clear();
  std::size_t i = 0;
  auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
  std::size_t digits = 0;
  while (digit(i)) out += s[i++], ++digits;
  if (i < s.size() && s[i] == '.') {
    out += s[i++];
    while (digit(i)) out += s[i++], ++digits;
  }
  if (digits == 0) return false;
  if (i == s.size()) return true;
  if (std::strchr("eEdDqQ", s[i]) != nullptr && s[i] != '\0') {
    ++i;
  } else if (s[i] != '+' && s[i] != '-') {
    return false;
  }
  out += 'e';
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
  std::size_t exponent_digits = 0;
  while (digit(i)) out += s[i++], ++exponent_digits;
  return exponent_digits > 0 && i == s.size();
}

bool word_is(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) return false;
  for (std::size_t k = 0; k < s.size(); ++k) {
    char c = (s[k] >= 'A' && s[k] <= 'Z') ? static_cast<char>(s[k] - 'A' + 'a') : s[k];
    if (c != word[k]) return false;
  }
  return true;
}

bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

void first_value_mode(std::string_view bytes) {
  constexpr double sentinel = 12345.678;
  double x = sentinel;
  int status = -1;  // -1: returned ok, -2: returned end_of_file
  try {
    status = freefmt::read_free(unit, {&x}, AtEnd::branch) == ReadStatus::ok ? -1 : -2;
  } catch (const RunEnded& e) {
    status = e.status;
  }

  // What the rules give: the first value after blanks and blank records.
  int want_status = -2;
  double want = sentinel;
  bool checked = true;
  std::string converted;
  for (std::string_view record : records_of(bytes, converted)) {
    std::size_t i = record.find_first_not_of(" \t");
    if (i == std::string_view::npos) continue;
    want_status = -1;
    if (record[i] == ',' || record[i] == '/') break;  // a null value or the end of the read
    std::string_view token = record.substr(i);
    token = token.substr(0, token.find_first_of(" \t,/"));
    std::string spelled;
    std::string_view word = token.substr(!token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0);
    bool negative = token[0] == '-';
    if (token.find('*') != std::string_view::npos) {
      checked = false;  // repeat counts are the list mode's business
    } else if (c_spelling(token, spelled)) {
      errno = 0;
      want = std::strtod(spelled.c_str(), nullptr);
      if (errno == ERANGE && std::isinf(want)) want_status = 64;
    } else if (word_is(word, "inf") || word_is(word, "infinity")) {
      want = negative ? -HUGE_VAL : HUGE_VAL;
    } else if (word_is(word, "nan")) {
      want = std::nan("");
    } else {
      std::size_t k = (token.size() > 1 && token[0] == '.') ? 1 : 0;
      char c = token[k];
      want_status = (c == 't' || c == 'T' || c == 'f' || c == 'F') ? 64 : 59;
    }
    if (want_status != -1) want = sentinel;  // a failed read leaves the item unchanged
    break;
  }
  if (!checked) {
    if (status != -1 && status != 59 && status != 64) finding("repeat count read ended with " + std::to_string(status));
    return;
  }
  if (status != want_status || (status == -1 && !same(x, want))) {
    char text[160];
    std::snprintf(text, sizeof text, "first value: status %d value %.17g, expected status %d value %.17g", status, x,
                  want_status, want);
    finding(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] % 3;
  std::size_t op_count = mode == 2 ? 0 : 1 + (data[0] >> 2) % max_ops;
  if (size < 1 + op_count) return 0;
  std::span<const std::uint8_t> ops(data + 1, op_count);
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + op_count, size - 1 - op_count);

  fuzz::write_scratch(bytes);
  try {
    freefmt::open_file(unit, fuzz::scratch_path());
    if (mode == 0) text_mode(ops, bytes);
    if (mode == 1) list_mode(ops);
    if (mode == 2) first_value_mode(bytes);
    freefmt::close_file(unit);
  } catch (const RunEnded&) {
    // The run ended through freefmt, which has closed every file.
  }
  return 0;
}
