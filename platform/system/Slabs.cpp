#include "platform/system/Slabs.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>

namespace {

// Under AddressSanitizer free slots, the rest of a slot past its object and a block's space never
// handed out are poisoned, so that a read there is reported as it is on the heap, and the leak
// check looks into the blocks for pointers to the heap. Elsewhere the macros are empty and the
// calls fall away.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoisoned = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoisoned = true;
#else
constexpr bool kPoisoned = false;
#endif
#else
constexpr bool kPoisoned = false;
#endif

constexpr size_t kBlock = size_t{2} << 20;
constexpr size_t kGrain = 16;
constexpr size_t kClasses = kSlabLargest / kGrain;

struct Block {
  Block* prev;  // in its class's list of blocks with room
  Block* next;
  void* free;   // freed slots, linked through their first bytes
  size_t slot;  // slot size
  size_t used;  // slots handed out and not freed
  size_t fresh; // offset of the first slot never handed out
  bool listed;
};

constexpr size_t kFirst = (sizeof(Block) + 63) / 64 * 64;

std::mutex mutex;
Block* withRoom[kClasses];
size_t blocks = 0;

Block* NewBlock(size_t slot) {
  // Twice the size, so that an aligned block lies inside; the rest goes back.
  void* raw = mmap(nullptr, 2 * kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kBlock - 1) & ~(kBlock - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (aligned + kBlock < start + 2 * kBlock) munmap(reinterpret_cast<void*>(aligned + kBlock), start + kBlock - aligned);
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, kBlock, MADV_HUGEPAGE);  // a hint: without huge pages the block works as well
  auto* b = new (p) Block{nullptr, nullptr, nullptr, slot, 0, kFirst, false};
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(p) + kFirst, kBlock - kFirst);
  if constexpr (kPoisoned) __lsan_register_root_region(p, kBlock);
  ++blocks;
  return b;
}

void Link(Block* b, size_t cls) {
  b->prev = nullptr;
  b->next = withRoom[cls];
  if (b->next) b->next->prev = b;
  withRoom[cls] = b;
  b->listed = true;
}

void Unlink(Block* b, size_t cls) {
  if (b->prev) b->prev->next = b->next;
  else withRoom[cls] = b->next;
  if (b->next) b->next->prev = b->prev;
  b->prev = b->next = nullptr;
  b->listed = false;
}

bool Full(const Block* b) { return !b->free && b->fresh + b->slot > kBlock; }

}  // namespace

void* SlabNew(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > kSlabLargest) return ::operator new(bytes);
  const size_t cls = (bytes - 1) / kGrain;
  const size_t slot = (cls + 1) * kGrain;
  std::lock_guard<std::mutex> lock(mutex);
  Block* b = withRoom[cls];
  if (!b) {
    b = NewBlock(slot);
    Link(b, cls);
  }
  void* p;
  if (b->free) {
    p = b->free;
    ASAN_UNPOISON_MEMORY_REGION(p, sizeof(void*));
    b->free = *static_cast<void**>(p);
    ASAN_POISON_MEMORY_REGION(p, sizeof(void*));
  } else {
    p = reinterpret_cast<char*>(b) + b->fresh;
    b->fresh += slot;
  }
  ++b->used;
  if (Full(b)) Unlink(b, cls);
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
  return p;
}

void SlabDelete(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes == 0) bytes = 1;
  if (bytes > kSlabLargest) {
    ::operator delete(p);
    return;
  }
  const size_t cls = (bytes - 1) / kGrain;
  auto* b = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~(kBlock - 1));
  // A slot freed twice is poisoned already, and this read reports it.
  if constexpr (kPoisoned) (void)*static_cast<volatile const char*>(p);
  if constexpr (kPoisoned) {
    // Cleared, so that an old pointer here does not hide a leak once the slot is handed out again.
    ASAN_UNPOISON_MEMORY_REGION(p, b->slot);
    std::memset(p, 0, b->slot);
  }
  std::lock_guard<std::mutex> lock(mutex);
  ASAN_POISON_MEMORY_REGION(p, b->slot);
  ASAN_UNPOISON_MEMORY_REGION(p, sizeof(void*));
  *static_cast<void**>(p) = b->free;
  ASAN_POISON_MEMORY_REGION(p, sizeof(void*));
  b->free = p;
  --b->used;
  if (!b->listed) Link(b, cls);
  if (b->used > 0) return;
  // An empty block goes back unless it is its class's only one with room, kept for the next
  // object so that one made and freed in turn does not map a block each time.
  if (withRoom[cls] == b && !b->next) {
    b->free = nullptr;
    b->fresh = kFirst;
    return;
  }
  Unlink(b, cls);
  // Memory mapped later at this place starts unpoisoned.
  ASAN_UNPOISON_MEMORY_REGION(b, kBlock);
  if constexpr (kPoisoned) __lsan_unregister_root_region(b, kBlock);
  munmap(b, kBlock);
  --blocks;
}

void AdviseHugePages(const void* p, size_t bytes) noexcept {
  const uintptr_t start = (reinterpret_cast<uintptr_t>(p) + kBlock - 1) & ~(kBlock - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kBlock - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

size_t SlabBlocks() {
  std::lock_guard<std::mutex> lock(mutex);
  return blocks;
}
