// CDataItem: the base of every record the data file stores (to-do item,
// links, view index entry, bookmark, note, context, relation, reminder, flag,
// colour coding, deleted-item tombstone).
//
// It holds the record's ID and its in-memory state flags and fixes the
// operations every record class implements, above all the byte record pair
// ToByteArray / FromByteArray that carries records between processes and
// holds undo states. Byte records are little-endian and unpadded
// (ByteWriter.h draws the field kinds).
//
// FromByteArray comes in two forms. FromByteArray(buffer, end) reads at most
// up to end and is the one to use for bytes from another process: a short or
// malformed record (a count that does not fit, a version newer than this
// program knows) returns null and leaves the object as it was.
// FromByteArray(buffer) is for bytes this process wrote itself: it reads with
// no bound. Both return the position after the record, and a version word of
// 0 is an empty record (four bytes, nothing changed).
//
// Records are allocated through CRecordArena: from the arena of a large load
// while one is active on the thread, else from the heap.
//
// Thread rules: records are not locked; one thread uses a record at a time.
#pragma once

#include "model/RecordArena.h"
#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <new>

class CDataItem {
 public:
  CDataItem() = default;
  CDataItem(const CDataItem&) = delete;
  CDataItem& operator=(const CDataItem&) = delete;

  // The operations of every record class, in this order.
  virtual ~CDataItem() = default;
  virtual void ResetState();  // ID 0, new, not deleted
  virtual void SetDeleted(BOOL deleted);
  virtual void Reset();  // every field to its default; the base part as ResetState
  virtual CDataItem* Clone() const = 0;  // null when out of memory
  // Resets the target, then copies the ID (so the new flag follows it), the
  // deleted mark when this record has it, and every field of the record.
  virtual void CopyTo(CDataItem* target) const;
  virtual DWORD GetByteSize() const = 0;
  // Writes the byte record; returns the position after it (null for null).
  virtual BYTE* ToByteArray(BYTE* buffer) const = 0;
  // Reads a byte record no further than end (null end: unbounded); returns
  // the position after it, or null for a null buffer or a bad record.
  virtual const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) = 0;

  const BYTE* FromByteArray(const BYTE* buffer) { return FromByteArray(buffer, nullptr); }

  static void* operator new(std::size_t bytes);
  static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return CRecordArena::Allocate(bytes); }
  static void operator delete(void* record) noexcept { CRecordArena::Free(record); }
  static void operator delete(void* record, const std::nothrow_t&) noexcept { CRecordArena::Free(record); }

  LONG GetID() const { return m_nID; }
  void SetID(LONG id) {
    m_nID = id;
    m_bNew = id < 1;
  }
  BOOL IsNew() const { return m_bNew ? TRUE : FALSE; }
  BOOL IsDeleted() const { return m_bDeleted ? TRUE : FALSE; }
  BOOL IsDirty() const { return m_bDirty ? TRUE : FALSE; }
  void SetDirty(BOOL dirty = TRUE) { m_bDirty = dirty != FALSE; }

  // Left alone by the records: the database updater hangs a text on a record
  // here (a C-runtime allocated wide string that the updater frees).
  void* m_pSpare = nullptr;

 private:
  // Bytes, not BOOLs: a loaded tree holds a hundred thousand records.
  LONG m_nID = 0;
  bool m_bDirty = false;
  bool m_bNew = true;
  bool m_bDeleted = false;
};
