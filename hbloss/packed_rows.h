// Rows of a binary raw file as they stand in its read block: whole points,
// each value of a row one variable, all the traces of one width. The
// averaging reads them in place, with no copy of each row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hbloss/signals.h"

namespace hbloss {

struct PackedRows {
  const char* first = nullptr;  // the first row's point
  std::size_t count = 0;
  std::uint64_t stride = 0;  // bytes from a point to the next
  // Where each value of a row stands in its point: the time (8 bytes), then
  // the six signals.
  std::array<std::uint64_t, 1 + signal_count> offsets{};
  // The width of every trace: 4 (float) or 8 (double) bytes.
  std::uint64_t width = 0;

  // Where the rows end: one point past the last.
  const char* end() const { return first + count * stride; }
  // Which row the point at `point` is.
  std::size_t row_of(const char* point) const {
    return stride == 0 ? 0 : static_cast<std::size_t>(point - first) / stride;
  }

  // The time of the row whose point is at `point`, as the file holds it:
  // below zero in compressed data.
  double time(const char* point) const {
    double t;
    std::memcpy(&t, point + offsets[0], sizeof t);
    return t;
  }
  // That row as held, its traces of type Trace (of `width` bytes): the time
  // as time() gives it, then the signals. The reader gives the time's
  // absolute value.
  template <class Trace>
  SignalLine line(const char* point) const {
    SignalLine out;
    out[0] = time(point);
    for (std::size_t i = 1; i < out.size(); ++i) {
      Trace v;
      std::memcpy(&v, point + offsets[i], sizeof v);
      out[i] = static_cast<double>(v);
    }
    return out;
  }
};

}  // namespace hbloss
