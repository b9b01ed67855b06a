#pragma once
// Memory for many small objects of a few sizes (list rows, their cells and records): slots of one
// size in blocks of 2 MiB that the kernel may back with huge pages, so a million rows cost a few
// hundred page faults instead of a few hundred thousand. A block goes back to the system when its
// last slot is freed. Thread-safe. Sizes above kSlabLargest come from the ordinary heap.
#include <cstddef>

inline constexpr size_t kSlabLargest = 1024;

void* SlabNew(size_t bytes);
void SlabDelete(void* p, size_t bytes) noexcept;
// Blocks held now (for tests and benchmarks).
size_t SlabBlocks();

// Asks the kernel for huge pages under the whole 2 MiB pieces of a large block not touched yet
// (a vector's room after reserve), so that filling it faults once a piece, not once a page.
void AdviseHugePages(const void* p, size_t bytes) noexcept;
