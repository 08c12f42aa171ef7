// Internal to freefmt: one thread that writes the output files' blocks, in
// the order they are handed over, while the caller lays out the next records.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace freefmt::detail {

// Blocks handed over and not written yet, at most: the caller waits for room
// beyond them, so that the memory of a run stays flat. Files written side by
// side fill their blocks in the same few records (sinepwm's twelve waveform
// files, or eighteen with three legs, in the same carrier period): the ring
// takes such a burst whole, and the writer writes it while the next records
// are laid out.
inline constexpr std::size_t blocks_in_flight = 24;

// A block of bytes for one stream.
struct Block {
  std::FILE* stream = nullptr;
  std::string bytes;
};

// Writes each block handed over with one fwrite, in the order handed over,
// in a thread of its own started at the first block. A write that fails
// stops the writer: that block and every one handed over after it stay
// unwritten (the caller gets them back), and hand_over takes no more until
// finish. The writer touches nothing but the blocks and their streams; the
// caller must not use a stream while a block of it is in flight.
class BlockWriter {
 public:
  // The failed write: how many blocks were handed over before its block,
  // and the reason.
  struct Failure {
    std::uint64_t block = 0;
    std::error_code reason;
  };

  BlockWriter() = default;
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Hands `bytes` over to be written to `stream` after every block handed
  // over before, and leaves an empty buffer in `bytes` (one written before,
  // with its room). Waits while blocks_in_flight blocks are not written yet.
  // False, and `bytes` as it was, once a write has failed. Where no thread
  // can be started the block is written here and now.
  bool hand_over(std::FILE* stream, std::string& bytes);

  // Waits until every block handed over is written or the writer has
  // stopped at a failed write; the failure, if one happened.
  std::optional<Failure> wait_until_idle();

  // After a failure (and wait_until_idle): the blocks not written, the
  // failed one first, in the order they were handed over.
  std::vector<Block> take_unwritten();

  // Waits until idle, ends the thread and forgets a failure and the blocks
  // it left: the next hand_over starts afresh.
  void finish();

  // Whether a thread runs or a failure is pending: false before the first
  // block and after finish.
  bool active() const { return active_; }

  // The number of blocks handed over since the last finish.
  std::uint64_t handed_over() const { return handed_; }

 private:
  void run();
  void write(Block& block);

  // Written by the caller's thread only.
  std::thread thread_;
  bool active_ = false;
  std::uint64_t handed_ = 0;

  // Shared, under mutex_: the ring of blocks [first_, first_ + pending_),
  // the one at first_ being written; a slot's buffer is kept when its block
  // is written, for the next hand_over to give back.
  std::mutex mutex_;
  std::condition_variable work_;  // a block or the end for the writer
  std::condition_variable room_;  // room, idleness or a failure for the caller
  std::array<Block, blocks_in_flight> ring_;
  std::size_t first_ = 0;
  std::size_t pending_ = 0;
  bool stopping_ = false;
  std::optional<Failure> failure_;
  std::uint64_t written_ = 0;
};

}  // namespace freefmt::detail
