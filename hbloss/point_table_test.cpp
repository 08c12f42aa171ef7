/*
 * Checks that a point table which outgrows its reserve still gives back every value at its index.
 */
#include "hbloss/point_table.h"

#include <gtest/gtest.h>

namespace hbloss {
namespace {

TEST(PointTable, KeepsEveryPointInOrderAcrossBlocksAndBeyondItsReserve) {
  PointTable table;
  table.reserve(100'000);
  // The reserve makes two blocks of 65,536; this count needs five.
  const std::size_t count = 300'001;  // several blocks past the reserve
  for (std::size_t i = 0; i < count; ++i) table.push_back(0.5 * static_cast<double>(i));
  ASSERT_EQ(table.size(), count);
  for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(table[i], 0.5 * static_cast<double>(i)) << i;
}

}  // namespace
}  // namespace hbloss
