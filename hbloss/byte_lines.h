// Lines of a file read in large blocks through freefmt, in 8-bit text (each
// ending at LF) or in UTF-16LE (each ending at the code unit 0x000A), from a
// given byte on. No line is copied unless it runs over the end of a block.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace hbloss {

class ByteLines {
 public:
  enum class Width { bytes8, utf16 };

  // Lines of the file under `unit` from byte `offset` on, up to the end of
  // the file (its size in `end`).
  ByteLines(int unit, std::uint64_t offset, std::uint64_t end, Width width);

  // The next line without its line end and without one CR before it (for
  // UTF-16, the bytes of the code units). False at the end of the file, or
  // for a line longer than `longest_line` (then too_long() is true).
  bool next(std::string_view& line);

  // The byte after the end of the last line taken.
  std::uint64_t offset() const { return block_start_ + pos_; }
  bool too_long() const { return too_long_; }
  // Whether the last line taken ended at a line end; false for a last line
  // that the end of the file cuts.
  bool line_ended() const { return line_ended_; }

  // Starts again at byte `offset`.
  void restart(std::uint64_t offset);

  static constexpr std::size_t block_bytes = std::size_t{1} << 18;
  static constexpr std::size_t longest_line = std::size_t{1} << 24;

 private:
  bool refill();
  const char* find_line_end(std::size_t from) const;

  int unit_;
  std::uint64_t end_;
  Width width_;
  std::vector<char> block_;
  std::uint64_t block_start_ = 0;  // file offset of block_[0]
  std::size_t pos_ = 0;            // start of the next line in block_
  std::size_t filled_ = 0;
  bool too_long_ = false;
  bool line_ended_ = true;
};

}  // namespace hbloss
