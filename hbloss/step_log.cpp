#include "hbloss/step_log.h"

#include <utility>

#include "freefmt/blocks.h"
#include "freefmt/files.h"
#include "freefmt/run_end.h"
#include "hbloss/byte_lines.h"
#include "hbloss/text_encoding.h"

namespace hbloss {
namespace {

constexpr std::string_view step_prefix = ".step ";

// Without the blanks, TABs and CRs at its end: a log converted twice to CR
// LF line ends has lines ending in CR CR LF.
std::string_view without_trailing_blanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string log_name_for(std::string_view raw_name) {
  const std::size_t folder_end = raw_name.find_last_of("/\\");
  const std::size_t dot = raw_name.find_last_of('.');
  const bool has_extension =
      dot != std::string_view::npos && (folder_end == std::string_view::npos || dot > folder_end);
  return std::string(has_extension ? raw_name.substr(0, dot) : raw_name) + ".log";
}

std::vector<std::string> read_step_lines(std::string_view log_name) {
  freefmt::ActiveRoutine scope{"read_step_lines", "step_log"};
  std::vector<std::string> steps;
  if (!freefmt::open_existing(log_unit, log_name)) return steps;
  const std::uint64_t size = freefmt::file_size(log_unit);

  // UTF-16LE with or without its byte-order mark (the log starts with an
  // ASCII letter, so its second byte is 0), else 8-bit: UTF-8 when every
  // line is, otherwise Windows-1252.
  char first[3] = {};
  const std::size_t got = freefmt::read_block(log_unit, 0, first);
  const std::string_view start(first, got);
  std::uint64_t skip = 0;
  bool utf16 = false;
  if (start.substr(0, 2) == "\xFF\xFE") {
    utf16 = true, skip = 2;
  } else if (start.size() >= 2 && start[1] == '\0') {
    utf16 = true;
  } else if (start == "\xEF\xBB\xBF") {
    skip = 3;
  }

  ByteLines lines(log_unit, skip, size, utf16 ? ByteLines::Width::utf16 : ByteLines::Width::bytes8);
  bool utf8 = true;
  std::string_view line;
  std::string decoded;
  while (lines.next(line)) {
    if (utf16) {
      decoded.clear();
      append_utf16le_as_utf8(line, decoded);
      line = decoded;
    } else if (utf8 && !is_utf8(line)) {
      utf8 = false;
    }
    if (line.substr(0, step_prefix.size()) == step_prefix) {
      steps.emplace_back(without_trailing_blanks(line.substr(step_prefix.size())));
    }
  }
  freefmt::close_file(log_unit);
  if (!utf16 && !utf8) {
    for (std::string& s : steps) {
      std::string converted;
      append_cp1252_as_utf8(s, converted);
      s = std::move(converted);
    }
  }
  return steps;
}

std::string step_text(const std::vector<std::string>& log_steps, std::size_t run, std::size_t runs) {
  const std::string counter = "(Run: " + std::to_string(run) + "/" + std::to_string(runs) + ")";
  if (log_steps.size() != runs || run == 0 || log_steps[run - 1].empty()) return "Step Information: " + counter;
  return "Step Information: " + log_steps[run - 1] + "  " + counter;
}

}  // namespace hbloss
