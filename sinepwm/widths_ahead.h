// The pulse widths of the carrier periods, solved in a second thread ahead of
// the thread that lays out and writes the waveforms, so that the solver's
// time overlaps the writing.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sinepwm/pulse_widths.h"

namespace sinepwm {

// The worker solves period after period with period_widths and solve_half
// into a ring of a few chunks of periods; the writing thread takes them in
// period order. The worker reads only its own copy of the carrier and writes
// only the ring: it touches no file, no console, no routine stack and no
// global, and it allocates nothing. It stops at the first period it cannot
// solve (a carrier half that misses a reference), leaving that period and
// every later one to the writing thread, which solves them through sine_int
// and so stops the run there exactly as a run in one thread does.
class WidthsAhead {
 public:
  // Starts the worker on periods 1 to carrier.num_cut. Where no thread can be
  // started, next() gives no period and the writing thread solves them all.
  // One at a time: the process's exit stops and joins the one alive.
  explicit WidthsAhead(const Carrier& carrier);
  // Stops the worker at its next chunk and joins it.
  ~WidthsAhead();
  WidthsAhead(const WidthsAhead&) = delete;
  WidthsAhead& operator=(const WidthsAhead&) = delete;

  // The widths of the next period, in period order from period 1. False once
  // the worker stopped before that period (it missed a reference there, or
  // never started): the worker has then ended and is joined, and the caller
  // solves that period and the rest itself.
  bool next(PeriodWidths& widths);

  // Periods a chunk holds and chunks in flight: enough that handing a chunk
  // over costs nothing measurable, few enough that memory stays flat.
  static constexpr std::size_t chunk_periods = 256;
  static constexpr std::size_t ring_chunks = 4;

 private:
  struct Chunk {
    std::array<PeriodWidths, chunk_periods> widths;
    std::size_t count;  // the periods solved into it, from the first
  };

  void solve_ahead();
  void join();
  void stop_and_join();
  static void stop_at_exit();  // registered with std::atexit

  const Carrier carrier_;
  std::array<Chunk, ring_chunks> ring_{};

  // Guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable published_one_;  // the worker waits on released_one_
  std::condition_variable released_one_;
  std::uint64_t published_ = 0;  // chunks the worker has filled
  std::uint64_t released_ = 0;   // chunks the writing thread is done with
  bool finished_ = false;        // the worker has published its last chunk
  bool stop_ = false;            // the worker is to end at its next chunk

  // The writing thread's alone.
  std::uint64_t current_ = 0;  // the chunk being taken, as the published_ count before it
  std::size_t taken_ = 0;      // its periods already given
  bool holding_ = false;       // current_ is published and not yet released

  std::thread worker_;  // last: starts once everything above is in place
};

}  // namespace sinepwm
