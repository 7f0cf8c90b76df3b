// Memory for large blocks that are filled right away: a loaded tree's record
// blocks and the big temporary arrays of a load (the sort order of a hundred
// thousand rows). Such a block is mapped on its own, aligned to 2 MiB and
// advised onto huge pages where the system has them, and its pages are
// faulted in with one call: taken page by page from the heap, the first
// touch of each page costs more than reading the row that fills it.
// Sanitizer builds take the heap, where the checkers see every block.
//
// Thread rules: any thread.
#pragma once

#include <cstddef>
#include <new>

namespace large_blocks {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Faults a range in at once (where the system can; else its pages fault in
// when touched).
void Populate(void* start, std::size_t bytes) noexcept;

// `size` bytes (a multiple of kHugePage) mapped on their own and aligned to
// it, not yet faulted in; null when the system gives none. Freed by Unmap.
void* MapHuge(std::size_t size) noexcept;
void Unmap(void* block, std::size_t size) noexcept;

// A block of `bytes`, faulted in: mapped when large, else from the heap.
// Null when out of memory. Freed by Free with the same size.
void* Allocate(std::size_t bytes) noexcept;
void Free(void* block, std::size_t bytes) noexcept;

// Room for one more element in a vector that grows large, the new room
// faulted in with one call instead of page by page as it fills.
template <class Vector>
void ReserveOneMore(Vector& vector) {
  if (vector.size() < vector.capacity()) return;
  vector.reserve(vector.capacity() > 512 ? vector.capacity() * 2 : 1024);
  Populate(vector.data() + vector.size(), (vector.capacity() - vector.size()) * sizeof(*vector.data()));
}

}  // namespace large_blocks

// An allocator for a large array that is filled at once (reserve it first):
// a std::vector<T, CLargeBlockAllocator<T>>.
template <class T>
class CLargeBlockAllocator {
 public:
  using value_type = T;

  CLargeBlockAllocator() = default;
  template <class U>
  CLargeBlockAllocator(const CLargeBlockAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    void* block = large_blocks::Allocate(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t n) noexcept { large_blocks::Free(block, n * sizeof(T)); }

  template <class U>
  bool operator==(const CLargeBlockAllocator<U>&) const noexcept {
    return true;
  }
};
