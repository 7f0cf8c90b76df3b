#include "model/RecordArena.h"

#include "model/LargeBlocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define RECORD_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RECORD_ARENA_ASAN 1
#endif
#endif

#ifdef RECORD_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#else
#define POISON(address, bytes) ((void)(address), (void)(bytes))
#define UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace {

using large_blocks::kHugePage;
using large_blocks::Populate;

// Records and texts hold nothing aligned beyond 8 bytes.
constexpr std::size_t kAlign = 8;
constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestBlock = std::size_t{8} << 20;
// A piece larger than this comes from the heap, so that a block never ends
// in a large unused tail.
constexpr std::size_t kLargestPiece = kFirstBlock / 4;
// A block's room is faulted in by this much at a time as it is cut, so that
// the unused end of the last block is never touched.
constexpr std::size_t kPopulateStep = std::size_t{2} << 20;

constexpr std::size_t RoundUp(std::size_t bytes, std::size_t to) { return (bytes + to - 1) / to * to; }

thread_local CRecordArena* t_current = nullptr;

// Memory for a block of `size` bytes; `mapped` tells how to hand it back.
// Sanitizer builds take every block from the heap, where the leak checker
// sees it.
void* TakeBlockMemory(std::size_t size, bool* mapped) {
  *mapped = false;
#ifndef RECORD_ARENA_ASAN
  // From a huge page on, a block is mapped on its own, aligned to it, so that
  // the system can back it with huge pages.
  if (size >= kHugePage && size % kHugePage == 0) {
    if (void* block = large_blocks::MapHuge(size)) {
      *mapped = true;  // populated as it is cut
      return block;
    }
  }
#endif
  void* block = std::malloc(size);
  if (block != nullptr) Populate(block, size);
  return block;
}

void GiveBlockMemory(void* block, std::size_t size, bool mapped) {
  if (mapped) {
    large_blocks::Unmap(block, size);
  } else {
    std::free(block);
  }
}

}  // namespace

// The head of a block; its pieces follow it. `pieces` counts the live pieces,
// plus one while an arena fills the block.
struct alignas(kAlign) CRecordArena::Block {
  std::atomic<std::size_t> pieces{1};
  std::size_t size = 0;  // of the whole block, head included
  std::size_t populated = 0;  // bytes of the room faulted in
  bool mapped = false;

  std::size_t RoomBytes() const { return size - sizeof(Block); }
  std::byte* Room() { return reinterpret_cast<std::byte*>(this + 1); }
  void Release() noexcept {
    if (pieces.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const std::size_t bytes = size;
    const bool wasMapped = mapped;
    UNPOISON(this, bytes);
    this->~Block();
    GiveBlockMemory(this, bytes, wasMapped);
  }
};

namespace {

// Every piece starts with its owner: the block it was cut from, or null
// when it came from the heap. The sanitizer build also keeps the size, to
// poison a freed piece.
struct alignas(kAlign) PieceHead {
  void* owner;
#ifdef RECORD_ARENA_ASAN
  std::size_t bytes;
#endif
};

// Writes the head at `at`; the piece follows it.
void* NewPiece(void* at, void* owner, [[maybe_unused]] std::size_t bytes) {
#ifdef RECORD_ARENA_ASAN
  auto* head = new (at) PieceHead{owner, bytes};
#else
  auto* head = new (at) PieceHead{owner};
#endif
  return head + 1;
}

}  // namespace

CRecordArena::CRecordArena() : m_pOuter(t_current), m_nNextSize(kFirstBlock) { t_current = this; }

CRecordArena::~CRecordArena() {
  t_current = m_pOuter;
  if (m_pBlock != nullptr) m_pBlock->Release();
}

bool CRecordArena::StartBlock(std::size_t bytes) noexcept {
  std::size_t size = m_nNextSize;
  while (size < sizeof(Block) + bytes) size *= 2;
  bool mapped = false;
  void* memory = TakeBlockMemory(size, &mapped);
  if (memory == nullptr) return false;
  auto* block = new (memory) Block();
  block->size = size;
  block->mapped = mapped;
  POISON(block->Room(), block->RoomBytes());
  if (m_pBlock != nullptr) m_pBlock->Release();
  m_pBlock = block;
  m_nUsed = 0;
  block->populated = mapped ? 0 : block->RoomBytes();
  if (m_nNextSize < kLargestBlock) m_nNextSize *= 2;
  return true;
}

void* CRecordArena::Cut(std::size_t bytes) noexcept {
  const std::size_t need = sizeof(PieceHead) + RoundUp(bytes, kAlign);
  if ((m_pBlock == nullptr || m_nUsed + need > m_pBlock->RoomBytes()) && !StartBlock(need)) return nullptr;
  std::byte* at = m_pBlock->Room() + m_nUsed;
  m_nUsed += need;
  if (m_nUsed > m_pBlock->populated) {
    // Up to the next step boundary of the address, where a huge page ends.
    const auto room = reinterpret_cast<std::uintptr_t>(m_pBlock->Room());
    const std::size_t upTo = std::min(RoundUp(room + m_nUsed, kPopulateStep) - room, m_pBlock->RoomBytes());
    Populate(m_pBlock->Room() + m_pBlock->populated, upTo - m_pBlock->populated);
    m_pBlock->populated = upTo;
  }
  m_pBlock->pieces.fetch_add(1, std::memory_order_relaxed);
  UNPOISON(at, need);
  return NewPiece(at, m_pBlock, bytes);
}

void* CRecordArena::Allocate(std::size_t bytes) noexcept {
  if (t_current != nullptr && bytes <= kLargestPiece) {
    if (void* piece = t_current->Cut(bytes)) return piece;
  }
  void* memory = std::malloc(sizeof(PieceHead) + bytes);
  if (memory == nullptr) return nullptr;
  return NewPiece(memory, nullptr, bytes);
}

void CRecordArena::Free(void* piece) noexcept {
  if (piece == nullptr) return;
  PieceHead* head = static_cast<PieceHead*>(piece) - 1;
  auto* owner = static_cast<Block*>(head->owner);
  if (owner == nullptr) {
    std::free(head);
    return;
  }
#ifdef RECORD_ARENA_ASAN
  POISON(head, sizeof(PieceHead) + RoundUp(head->bytes, kAlign));
#endif
  owner->Release();
}
