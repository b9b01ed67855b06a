#include "platform/system/Slabs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlabsOn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlabsOn = false;
#else
constexpr bool kSlabsOn = true;
#endif
#else
constexpr bool kSlabsOn = true;
#endif

// Slots of several sizes over many blocks: distinct, aligned, each keeping its own bytes; freed in
// a mixed order, every block but one a class keeps goes back to the system.
TEST(Slabs, SlotsStayApartAndBlocksGoBack) {
  if (!kSlabsOn) GTEST_SKIP() << "the heap's own checks run instead";
  const size_t before = SlabBlocks();
  const size_t sizes[] = {1, 24, 184, 256, kSlabLargest};
  std::vector<std::pair<unsigned char*, size_t>> slots;
  for (int round = 0; round < 30000; ++round)
    for (size_t s : sizes) {
      auto* p = static_cast<unsigned char*>(SlabNew(s));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
      std::memset(p, static_cast<int>(slots.size() & 0xff), s);
      slots.emplace_back(p, s);
    }
  EXPECT_GT(SlabBlocks(), before + 10);  // 30,000 slots of 1 KiB fill more than ten blocks
  std::set<unsigned char*> distinct;
  for (auto& [p, s] : slots) distinct.insert(p);
  EXPECT_EQ(distinct.size(), slots.size());
  for (size_t k = 0; k < slots.size(); ++k) {
    const auto& [p, s] = slots[k];
    for (size_t i = 0; i < s; ++i)
      if (p[i] != static_cast<unsigned char>(k & 0xff)) FAIL() << "slot " << k << " overwritten at " << i;
  }
  // Every other slot first, then the rest: blocks empty out only at the end.
  for (size_t k = 0; k < slots.size(); k += 2) SlabDelete(slots[k].first, slots[k].second);
  for (size_t k = 1; k < slots.size(); k += 2) SlabDelete(slots[k].first, slots[k].second);
  EXPECT_LE(SlabBlocks(), before + std::size(sizes));
  // One slot made and freed in turn maps no new block each time.
  const size_t settled = SlabBlocks();
  for (int k = 0; k < 1000; ++k) SlabDelete(SlabNew(100), 100);
  EXPECT_LE(SlabBlocks(), settled + 1);
}

TEST(Slabs, LargerSizesComeFromTheHeap) {
  const size_t before = SlabBlocks();
  void* p = SlabNew(kSlabLargest + 1);
  std::memset(p, 1, kSlabLargest + 1);
  EXPECT_EQ(SlabBlocks(), before);
  SlabDelete(p, kSlabLargest + 1);
}

}  // namespace
