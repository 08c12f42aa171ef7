// The worker that solves the carrier periods ahead, and the hand-over of its
// chunks to the writing thread.
//
// How each end of a run leaves the worker: at the normal end the writing
// thread has taken every period, so the worker has ended, and the destructor
// joins it before the files are closed. At a miss, next() has joined the
// ended worker before the writing thread reaches the stop. An end raised by
// the writing thread while the worker runs (a failed write, no memory) closes
// the files and calls std::exit from inside freefmt, without unwinding the
// stack: the handler this module registers with std::atexit then stops and
// joins the worker, before the objects made before the first WidthsAhead
// are destroyed (and the worker uses none of them: it touches only this
// object, which lives on, and its own stack). Where the stack is unwound
// instead (an exit hook that throws), the destructor stops and joins it.
#include "sinepwm/widths_ahead.h"

#include <cstdlib>
#include <system_error>

namespace sinepwm {
namespace {

// The WidthsAhead alive, if any, for the handler of the process's exit; the
// writing thread's alone.
WidthsAhead* alive = nullptr;

}  // namespace

WidthsAhead::WidthsAhead(const Carrier& carrier) : carrier_(carrier) {
  [[maybe_unused]] static const int registered = std::atexit(&WidthsAhead::stop_at_exit);
  alive = this;
  try {
    worker_ = std::thread(&WidthsAhead::solve_ahead, this);
  } catch (const std::system_error&) {
    finished_ = true;  // no thread: every period is the writing thread's
  }
}

WidthsAhead::~WidthsAhead() {
  stop_and_join();
  alive = nullptr;
}

void WidthsAhead::stop_at_exit() {
  if (alive != nullptr) alive->stop_and_join();
}

void WidthsAhead::stop_and_join() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  released_one_.notify_one();
  join();
}

void WidthsAhead::join() {
  if (worker_.joinable()) worker_.join();
}

void WidthsAhead::solve_ahead() {
  // A 64-bit counter: it may step past the largest num_cut.
  std::int64_t icut = 1;
  const std::int64_t last = carrier_.num_cut;
  for (std::uint64_t filling = 0;; ++filling) {
    {
      std::unique_lock lock(mutex_);
      released_one_.wait(lock, [&] { return stop_ || published_ - released_ < ring_chunks; });
      if (stop_) return;
    }
    // The writing thread reads this chunk only once it is published, and
    // hands it back only once it has read it.
    Chunk& chunk = ring_[filling % ring_chunks];
    chunk.count = 0;
    bool missed = false;
    while (chunk.count < chunk_periods && icut <= last) {
      if (!period_widths(static_cast<std::int32_t>(icut), carrier_, solve_half, chunk.widths[chunk.count])) {
        missed = true;
        break;
      }
      ++chunk.count;
      ++icut;
    }
    const bool done = missed || icut > last;
    {
      const std::lock_guard lock(mutex_);
      ++published_;
      finished_ = done;
    }
    published_one_.notify_one();
    if (done) return;
  }
}

bool WidthsAhead::next(PeriodWidths& widths) {
  for (;;) {
    if (holding_) {
      const Chunk& chunk = ring_[current_ % ring_chunks];
      if (taken_ < chunk.count) {
        widths = chunk.widths[taken_++];
        return true;
      }
      {
        const std::lock_guard lock(mutex_);
        ++released_;
      }
      released_one_.notify_one();
      holding_ = false;
      ++current_;
    }
    std::unique_lock lock(mutex_);
    published_one_.wait(lock, [&] { return published_ > current_ || finished_; });
    if (published_ == current_) {
      lock.unlock();
      join();
      return false;
    }
    holding_ = true;
    taken_ = 0;
  }
}

}  // namespace sinepwm
