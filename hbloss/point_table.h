// The stored points of a run: tables that grow in blocks of fixed size (a
// point once stored never moves, so a table longer than its reserve grows
// without a copy of what it holds), one per signal and one for the time.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "hbloss/signals.h"

namespace hbloss {

class PointTable {
 public:
  // Room for `count` points from the start, allocated at once.
  void reserve(std::size_t count) {
    while (blocks_.size() * block_size < count) add_block();
  }

  void push_back(double x) {
    if (size_ == blocks_.size() * block_size) add_block();
    blocks_[size_ >> block_bits][size_ & block_mask] = x;
    ++size_;
  }

  // Point i + 1 of the run; i < size().
  double operator[](std::size_t i) const { return blocks_[i >> block_bits][i & block_mask]; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  static constexpr std::size_t block_bits = 16;
  static constexpr std::size_t block_size = std::size_t{1} << block_bits;
  static constexpr std::size_t block_mask = block_size - 1;

  void add_block() { blocks_.push_back(std::make_unique_for_overwrite<double[]>(block_size)); }

  std::vector<std::unique_ptr<double[]>> blocks_;
  std::size_t size_ = 0;
};

// Points stored without allocating; longer tables grow the point tables.
inline constexpr std::size_t points_reserved = 899'999;

// The stored points: point k of the run is element k-1 of every table.
struct PointTables {
  PointTable tim;     // time, s
  PointTable vm;      // switch node voltage, V
  PointTable vdhi;    // bus voltage, V
  PointTable aid1;    // low-side switch current, A
  PointTable aid2;    // high-side switch current, A
  PointTable vload;   // load voltage, V
  PointTable aiload;  // load current, A

  std::size_t size() const { return tim.size(); }

  void store(const SignalLine& point) {
    tim.push_back(point[0]);
    vm.push_back(point[1 + v_sw]);
    vdhi.push_back(point[1 + v_bus]);
    aid1.push_back(point[1 + i_lo]);
    aid2.push_back(point[1 + i_hi]);
    vload.push_back(point[1 + v_load]);
    aiload.push_back(point[1 + i_load]);
  }

  // Point i + 1 as a mapped line.
  SignalLine point(std::size_t i) const {
    SignalLine p{};
    p[0] = tim[i];
    p[1 + v_sw] = vm[i];
    p[1 + v_bus] = vdhi[i];
    p[1 + v_load] = vload[i];
    p[1 + i_lo] = aid1[i];
    p[1 + i_hi] = aid2[i];
    p[1 + i_load] = aiload[i];
    return p;
  }
};

}  // namespace hbloss
