// Block reads at a given offset. The stream's position is put back after each
// read, so the records of the same file (read.cpp reads them from the
// stream's position on) are not disturbed.
#include "freefmt/blocks.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "freefmt/failure_report.h"
#include "freefmt/file_table.h"
#include "freefmt/platform.h"
#include "freefmt/read_ahead.h"

namespace freefmt {
namespace {

[[noreturn]] void refused(const detail::OpenFile& file, std::string_view what) {
  std::error_code e(errno, std::generic_category());
  detail::fail_report_for(error_during_read, file.unit, file.path,
                          std::string(what) + " of unit " + std::to_string(file.unit) + ": " + detail::reason_text(e));
}

}  // namespace

std::uint64_t file_size(int unit) {
  detail::settle_output();
  detail::OpenFile& file = detail::file_for(unit);
  if (file.stream == nullptr) detail::open_when_used(file, false);
  errno = 0;
  std::uint64_t here = 0;
  std::uint64_t size = 0;
  if (!detail::position_of(file.stream, here) || std::fseek(file.stream, 0, SEEK_END) != 0 ||
      !detail::position_of(file.stream, size) || !detail::seek_to(file.stream, here)) {
    refused(file, "size");
  }
  return size;
}

std::size_t read_block(int unit, std::uint64_t offset, std::span<char> into) {
  detail::settle_output();
  detail::OpenFile& file = detail::file_for(unit);
  if (into.empty()) return 0;
  if (file.stream == nullptr) detail::open_when_used(file, false);
  errno = 0;
  std::uint64_t here = 0;
  if (!detail::position_of(file.stream, here) && errno == ESPIPE) {
    // A pipe: what the record block holds of it (its start, before any
    // record is read) is all that can be read at a given byte.
    const std::string_view held = detail::buffered_bytes(file, offset);
    if (!held.empty()) {
      const std::size_t got = std::min(held.size(), into.size());
      std::copy_n(held.data(), got, into.data());
      return got;
    }
    // Past the end of a pipe that has ended there is nothing to read.
    if (file.in_at_end && offset >= file.in_end_offset) return 0;
    errno = ESPIPE;
  }
  if (errno != 0 || !detail::seek_to(file.stream, offset)) refused(file, "seek to byte " + std::to_string(offset));
  std::size_t got = std::fread(into.data(), 1, into.size(), file.stream);
  if (got < into.size() && std::ferror(file.stream)) refused(file, "read at byte " + std::to_string(offset));
  // fread at the end of the file sets its end flag; records read later must
  // not see it.
  std::clearerr(file.stream);
  if (!detail::seek_to(file.stream, here)) refused(file, "seek back to byte " + std::to_string(here));
  return got;
}

}  // namespace freefmt
