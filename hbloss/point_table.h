// A table of stored points that grows in blocks of fixed size: a point once
// stored never moves, so a table longer than its reserve grows without a
// copy of what it holds.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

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

}  // namespace hbloss
