#include "hbloss/byte_lines.h"

#include <cstring>

#include "freefmt/blocks.h"

namespace hbloss {

ByteLines::ByteLines(int unit, std::uint64_t offset, std::uint64_t end, Width width)
    : unit_(unit), end_(end), width_(width), block_start_(offset) {}

void ByteLines::restart(std::uint64_t offset) {
  block_start_ = offset;
  pos_ = 0;
  filled_ = 0;
  too_long_ = false;
  line_ended_ = true;
}

const char* ByteLines::find_line_end(std::size_t from) const {
  const char* base = block_.data();
  if (width_ == Width::bytes8) {
    if (from >= filled_) return nullptr;
    return static_cast<const char*>(std::memchr(base + from, '\n', filled_ - from));
  }
  // A code unit 0A 00 that starts at an even distance from the line's start.
  for (std::size_t i = from; i + 1 < filled_; i += 2) {
    if (base[i] == '\n' && base[i + 1] == '\0') return base + i;
  }
  return nullptr;
}

// Moves the unread part to the front of the block and reads behind it; the
// block grows when a single line fills it. It is never larger than what is
// left of the file. False when nothing more came.
bool ByteLines::refill() {
  if (pos_ > 0) {
    std::memmove(block_.data(), block_.data() + pos_, filled_ - pos_);
    filled_ -= pos_;
    block_start_ += pos_;
    pos_ = 0;
  }
  const std::uint64_t at = block_start_ + filled_;
  if (at >= end_) return false;
  const std::uint64_t wanted = filled_ + (end_ - at);  // the rest of the file from the block's start
  const std::size_t room = wanted < block_bytes ? static_cast<std::size_t>(wanted) : block_bytes;
  if (block_.size() < room) block_.resize(room);
  if (filled_ == block_.size()) {
    if (block_.size() >= longest_line) {
      too_long_ = true;
      return false;
    }
    const std::size_t doubled = block_.size() * 2;
    block_.resize(wanted < doubled ? static_cast<std::size_t>(wanted) : doubled);
  }
  const std::size_t got =
      freefmt::read_block(unit_, at, std::span<char>(block_.data() + filled_, block_.size() - filled_));
  filled_ += got;
  return got > 0;
}

bool ByteLines::next(std::string_view& line) {
  const std::size_t step = width_ == Width::bytes8 ? 1 : 2;
  std::size_t searched = pos_;
  for (;;) {
    if (const char* lf = find_line_end(searched)) {
      const char* begin = block_.data() + pos_;
      std::size_t length = static_cast<std::size_t>(lf - begin);
      pos_ += length + step;
      if (length >= step && begin[length - step] == '\r' && (step == 1 || begin[length - 1] == '\0')) length -= step;
      line = {begin, length};
      return true;
    }
    const std::size_t scanned = (filled_ - pos_) / step * step;
    if (!refill()) {
      if (too_long_ || pos_ == filled_) return false;
      line = {block_.data() + pos_, filled_ - pos_};  // a last line without a line end
      pos_ = filled_;
      line_ended_ = false;  // no line follows it (until a restart)
      return true;
    }
    searched = pos_ + scanned;
  }
}

}  // namespace hbloss
