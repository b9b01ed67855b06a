#include "platform/system/Slabs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/Sanitizers.h"

#include <sanitizer/lsan_interface.h>

namespace {

// Slots of several sizes over many blocks: distinct, aligned, each keeping its own bytes; freed in
// a mixed order, every block but one a class keeps goes back to the system.
TEST(Slabs, SlotsStayApartAndBlocksGoBack) {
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

// Threads making and freeing slots of the same sizes at once never share a slot, and the blocks
// go back when they are done.
TEST(Slabs, ThreadsNeverShareASlot) {
  const size_t before = SlabBlocks();
  constexpr int kThreads = 4, kSlots = 20000;
  std::vector<std::vector<unsigned char*>> held(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &held] {
      auto& mine = held[t];
      for (int k = 0; k < kSlots; ++k) {
        const size_t s = 16 + static_cast<size_t>(k % 3) * 48;
        auto* p = static_cast<unsigned char*>(SlabNew(s));
        std::memset(p, t + 1, s);
        mine.push_back(p);
        if (k % 4 == 3) {  // every fourth slot freed again at once, another thread may take it
          SlabDelete(mine.back(), s);
          mine.back() = nullptr;
        }
      }
    });
  for (auto& t : threads) t.join();
  std::set<unsigned char*> distinct;
  size_t live = 0;
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kSlots; ++k)
      if (unsigned char* p = held[t][k]) {
        ++live;
        distinct.insert(p);
        const size_t s = 16 + static_cast<size_t>(k % 3) * 48;
        for (size_t i = 0; i < s; ++i)
          if (p[i] != t + 1) FAIL() << "thread " << t << " slot " << k << " overwritten at " << i;
      }
  EXPECT_EQ(live, distinct.size());
  threads.clear();
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &held] {
      for (int k = 0; k < kSlots; ++k)
        if (held[t][k]) SlabDelete(held[t][k], 16 + static_cast<size_t>(k % 3) * 48);
    });
  for (auto& t : threads) t.join();
  EXPECT_LE(SlabBlocks(), before + 3);
}

// Under AddressSanitizer a read of a freed slot, of the rest of a slot past its object, of a
// slot never handed out or a slot freed twice is reported as on the heap.
TEST(Slabs, FreedAndUnusedSpaceIsReported) {
  if (!testsupport::kAddressSanitizer) GTEST_SKIP() << "only AddressSanitizer reports a read of poisoned memory";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto read = [](const void* p) { return *static_cast<const volatile unsigned char*>(p); };
  // A slot of 48 bytes with 40 of them handed out, and its neighbours.
  auto* first = static_cast<unsigned char*>(SlabNew(40));
  auto* slot = static_cast<unsigned char*>(SlabNew(40));
  std::memset(first, 1, 40);
  std::memset(slot, 2, 40);
  EXPECT_EQ(2, read(slot + 39));
  EXPECT_DEATH(read(slot + 40), "use-after-poison");
  EXPECT_DEATH(read(slot + 48 + 48 * 100), "use-after-poison");
  SlabDelete(slot, 40);
  EXPECT_EQ(1, read(first + 39));
  for (size_t at : {size_t{0}, size_t{8}, size_t{39}}) EXPECT_DEATH(read(slot + at), "use-after-poison") << at;
  EXPECT_DEATH(SlabDelete(slot, 40), "use-after-poison");
  // Handed out again, the slot is readable.
  auto* again = static_cast<unsigned char*>(SlabNew(40));
  std::memset(again, 3, 40);
  EXPECT_EQ(3, read(again));
  SlabDelete(again, 40);
  SlabDelete(first, 40);
}

// Puts the only pointer to a new heap object into the slot, at a word its next owner never writes.
[[gnu::noinline]] void HideInSlot(void* slot) {
  void* object = ::operator new(4242);
  std::memcpy(static_cast<char*>(slot) + 16, &object, sizeof object);
}

// Runs the leak check and says by the exit code whether it found leaks.
[[noreturn]] void ExitByLeakCheck() {
  int leaks = 0;
  if constexpr (testsupport::kAddressSanitizer) leaks = __lsan_do_recoverable_leak_check();
  std::fflush(stderr);
  std::_Exit(leaks ? 1 : 0);
}

// The leak check takes a pointer in a live slot as a reference to the heap, and an old pointer
// left in a freed slot that is handed out again as none.
TEST(Slabs, LeakCheckSeesThroughSlots) {
  if (!testsupport::kAddressSanitizer) GTEST_SKIP() << "only AddressSanitizer has a leak check";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        void* slot = SlabNew(40);
        HideInSlot(slot);
        ExitByLeakCheck();
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        void* slot = SlabNew(40);
        HideInSlot(slot);
        SlabDelete(slot, 40);
        void* again = SlabNew(40);
        std::memset(again, 0, 8);
        if (again != slot) std::_Exit(2);
        ExitByLeakCheck();
      },
      testing::ExitedWithCode(1), "Direct leak of 4242 byte");
}

}  // namespace
