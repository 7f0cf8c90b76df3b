// CRecordArena: memory for the records of one large load (a whole to-do
// tree), cut from big blocks. Loading a large file makes a hundred thousand
// records at once; page by page, the first touch of their memory cost more
// than reading the file. So blocks are faulted in with one call, not page
// by page: a small block whole when it is taken, a large one (on huge pages
// where the system has them) 2 MiB at a time as it is cut, so that the
// unused end of the last block is never touched.
//
// While an arena lives, every record (CDataItem), task text (CTodoText) and
// block of a task's rare fields made on its thread is cut from it; on other
// threads, on this one before and after, and for a piece larger than 16 KiB,
// they come from the heap. Either kind of piece is freed through Free, on any
// thread. Blocks grow from 64 KiB to 8 MiB. A block goes back to the system
// when its last piece is freed, so a loaded tree's memory goes when the tree
// goes; a piece freed on its own is not reused (a tree that loses some tasks
// keeps their room until the rest of their block goes).
//
// Thread rules: an arena belongs to the thread that made it and must be
// destroyed there (arenas nest); Allocate and Free may run on any thread.
#pragma once

#include <cstddef>

class CRecordArena {
 public:
  // Makes this the thread's arena until it is destroyed.
  CRecordArena();
  ~CRecordArena();
  CRecordArena(const CRecordArena&) = delete;
  CRecordArena& operator=(const CRecordArena&) = delete;

  // Memory for a piece of `bytes`, aligned for any record: from the thread's
  // arena when it has one, else from the heap. Null when out of memory.
  static void* Allocate(std::size_t bytes) noexcept;
  // Frees a piece from Allocate; null is allowed.
  static void Free(void* piece) noexcept;

 private:
  struct Block;
  void* Cut(std::size_t bytes) noexcept;
  bool StartBlock(std::size_t bytes) noexcept;

  CRecordArena* m_pOuter;
  Block* m_pBlock = nullptr;   // the block being filled (the arena holds one count of it)
  std::size_t m_nUsed = 0;     // bytes of it handed out
  std::size_t m_nNextSize;     // the size of the next block
};
