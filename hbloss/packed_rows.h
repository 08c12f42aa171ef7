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

  // The rows read as traces of the type Trace (of `width` bytes).
  template <class Trace>
  class As {
   public:
    explicit As(const PackedRows& rows) : rows_(rows) {}
    std::size_t size() const { return rows_.count; }
    // Row k's time as the file holds it: below zero in compressed data.
    double time(std::size_t k) const {
      double t;
      std::memcpy(&t, rows_.first + k * rows_.stride + rows_.offsets[0], sizeof t);
      return t;
    }
    // Row k as held: the time as time(k) gives it, then the signals. The
    // reader gives the time's absolute value.
    SignalLine line(std::size_t k) const {
      const char* point = rows_.first + k * rows_.stride;
      SignalLine out;
      out[0] = time(k);
      for (std::size_t i = 1; i < out.size(); ++i) {
        Trace v;
        std::memcpy(&v, point + rows_.offsets[i], sizeof v);
        out[i] = static_cast<double>(v);
      }
      return out;
    }

   private:
    const PackedRows& rows_;
  };
};

}  // namespace hbloss
