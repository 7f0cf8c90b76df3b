// Large blocks keep what is written into them, small and large alike, and a
// vector grown one element at a time with its room faulted in ahead keeps
// its elements.
#include "model/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

TEST(LargeBlocksTest, BlocksOfEverySizeHoldWhatIsWrittenIntoThem) {
  for (std::size_t bytes : {std::size_t{0}, std::size_t{24}, std::size_t{70} << 10, (std::size_t{1} << 20) - 8,
                            std::size_t{1} << 20, (std::size_t{5} << 20) + 12}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<std::uint8_t*>(large_blocks::Allocate(bytes));
    ASSERT_NE(block, nullptr);
    for (std::size_t i = 0; i < bytes; ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < bytes; i += 4093) EXPECT_EQ(block[i], static_cast<std::uint8_t>(i * 7));
    large_blocks::Free(block, bytes);
  }
  large_blocks::Free(nullptr, 0);
}

TEST(LargeBlocksTest, AVectorOnLargeBlocksGrowsAndKeepsItsElements) {
  std::vector<std::uint64_t, CLargeBlockAllocator<std::uint64_t>> values;
  for (std::uint64_t i = 0; i < 400000; ++i) values.push_back(i * 3);
  for (std::uint64_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], i * 3);
  values.shrink_to_fit();
  EXPECT_EQ(values.back(), 399999u * 3);
}

TEST(LargeBlocksTest, RoomReservedAheadKeepsTheElementsBeforeIt) {
  std::vector<int> values{1, 2, 3};
  for (int i = 4; i <= 100000; ++i) {
    large_blocks::ReserveOneMore(values);
    ASSERT_LT(values.size(), values.capacity());
    values.push_back(i);
  }
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(values[static_cast<std::size_t>(i)], i + 1);
}

}  // namespace
