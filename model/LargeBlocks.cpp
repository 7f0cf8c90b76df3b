#include "model/LargeBlocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define LARGE_BLOCKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARGE_BLOCKS_ASAN 1
#endif
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace large_blocks {
namespace {

// From this size on a block is mapped; below it, rounding up to a huge page
// would waste more than the page faults it saves.
[[maybe_unused]] constexpr std::size_t kMapFrom = std::size_t{1} << 20;

// Smaller heap blocks are mostly made of pages the heap already touched.
constexpr std::size_t kPopulateFrom = std::size_t{64} << 10;

constexpr std::uintptr_t RoundUp(std::uintptr_t bytes, std::uintptr_t to) { return (bytes + to - 1) / to * to; }

// Whether the system populates a range in one call (Linux 5.14 and later).
std::atomic<bool> g_canPopulate{true};

}  // namespace

void Populate(void* start, std::size_t bytes) noexcept {
  if (!g_canPopulate.load(std::memory_order_relaxed)) return;
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = RoundUp(reinterpret_cast<std::uintptr_t>(start), page);
  const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) / page * page;
  if (end <= begin) return;
  if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
    g_canPopulate.store(false, std::memory_order_relaxed);
  }
}

void* MapHuge(std::size_t size) noexcept {
  // Mapped with a huge page to spare, then trimmed to the aligned part.
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<std::uintptr_t>(raw);
  const auto aligned = RoundUp(at, kHugePage);
  if (aligned > at) munmap(raw, aligned - at);
  munmap(reinterpret_cast<void*>(aligned + size), at + kHugePage - aligned);  // never empty: aligned < at + kHugePage
  auto* block = reinterpret_cast<void*>(aligned);
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void Unmap(void* block, std::size_t size) noexcept { munmap(block, size); }

void* Allocate(std::size_t bytes) noexcept {
#ifndef LARGE_BLOCKS_ASAN
  if (bytes >= kMapFrom) {
    const std::size_t size = RoundUp(bytes, kHugePage);
    void* block = MapHuge(size);
    if (block != nullptr) Populate(block, bytes);
    return block;
  }
#endif
  void* block = std::malloc(bytes > 0 ? bytes : 1);
  // A heap block this large is mapped afresh by the heap too.
  if (block != nullptr && bytes >= kPopulateFrom) Populate(block, bytes);
  return block;
}

void Free(void* block, [[maybe_unused]] std::size_t bytes) noexcept {
  if (block == nullptr) return;
#ifndef LARGE_BLOCKS_ASAN
  if (bytes >= kMapFrom) {
    Unmap(block, RoundUp(bytes, kHugePage));
    return;
  }
#endif
  std::free(block);
}

}  // namespace large_blocks
