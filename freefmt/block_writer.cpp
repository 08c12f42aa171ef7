// The writer thread of the output blocks.
#include "freefmt/block_writer.h"

#include <cerrno>
#include <utility>

namespace freefmt::detail {

BlockWriter::~BlockWriter() { finish(); }

void BlockWriter::write(Block& block) {
  errno = 0;
  const bool ok = std::fwrite(block.bytes.data(), 1, block.bytes.size(), block.stream) == block.bytes.size();
  const std::error_code reason(errno, std::generic_category());
  std::lock_guard lock(mutex_);
  if (ok) {
    block.bytes.clear();
    first_ = (first_ + 1) % ring_.size();
    --pending_;
    ++written_;
  } else {
    failure_ = Failure{written_, reason};
  }
}

void BlockWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || (pending_ > 0 && !failure_); });
    // Woken with nothing to write only to stop.
    if (pending_ == 0 || failure_) return;
    Block& block = ring_[first_];
    lock.unlock();
    write(block);
    room_.notify_one();
    lock.lock();
  }
}

bool BlockWriter::hand_over(std::FILE* stream, std::string& bytes) {
  // Without a thread nothing else touches the shared state: the thread is
  // started outside the lock, which a report of no memory for it would want.
  if (!thread_.joinable()) {
    if (failure_) return false;
    try {
      thread_ = std::thread(&BlockWriter::run, this);
    } catch (const std::system_error&) {
      // No thread to be had: the block is written at once, as if the writer
      // had been waiting for it.
      Block& slot = ring_[first_];
      slot.stream = stream;
      slot.bytes.swap(bytes);
      pending_ = 1;
      ++handed_;
      active_ = true;
      write(slot);
      return true;
    }
  }
  active_ = true;
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return pending_ < ring_.size() || failure_; });
  if (failure_) return false;
  Block& slot = ring_[(first_ + pending_) % ring_.size()];
  slot.stream = stream;
  slot.bytes.swap(bytes);
  ++pending_;
  ++handed_;
  lock.unlock();
  work_.notify_one();
  return true;
}

std::optional<BlockWriter::Failure> BlockWriter::wait_until_idle() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return pending_ == 0 || failure_; });
  return failure_;
}

std::vector<Block> BlockWriter::take_unwritten() {
  std::lock_guard lock(mutex_);
  std::vector<Block> unwritten;
  if (!failure_) return unwritten;
  for (std::size_t i = 0; i < pending_; ++i) {
    Block& slot = ring_[(first_ + i) % ring_.size()];
    unwritten.push_back({slot.stream, std::move(slot.bytes)});
    slot = Block{};
  }
  pending_ = 0;
  return unwritten;
}

void BlockWriter::finish() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
  std::lock_guard lock(mutex_);
  for (Block& slot : ring_) {
    slot.stream = nullptr;
    slot.bytes.clear();
  }
  first_ = 0;
  pending_ = 0;
  stopping_ = false;
  failure_.reset();
  written_ = 0;
  handed_ = 0;
  active_ = false;
}

}  // namespace freefmt::detail
