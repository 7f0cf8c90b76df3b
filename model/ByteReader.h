// CByteReader: reads the fields of a byte record (layouts in ByteWriter.h)
// without ever reading past the end of the bytes it was given.
//
// Byte records arrive from other processes, so every count is checked
// against what remains before anything is copied or allocated. A read that
// does not fit fails, and the failure is sticky: every later read fails too
// and yields zero, so a record reader may read all its fields and test
// IsFailed() once before it takes them over.
//
// A null end means the caller vouches for the buffer (the unbounded form of
// FromByteArray); reads are then not limited.
// Not thread-safe; one reader per record being read.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CByteReader {
 public:
  CByteReader(const BYTE* buffer, const BYTE* end);

  bool ReadU32(DWORD* value);
  bool ReadI32(LONG* value);
  bool ReadI64(LONGLONG* value);
  bool ReadDouble(double* value);
  // The text ends at its first zero unit, if it holds one.
  bool ReadString(CString* text);
  bool ReadBytes(std::vector<BYTE>* bytes, size_t count);
  // A count of items that take at least min_item_size bytes each; fails when
  // that many items cannot fit in what remains.
  bool ReadCount(DWORD* count, size_t min_item_size);

  // Hands the rest to a nested record's reader, which returns where it ended
  // (null on failure); this reader continues from there.
  bool SkipTo(const BYTE* pos);

  // The record version word: fails for versions above the newest known one.
  bool ReadVersion(DWORD* version, DWORD newest_known);

  void Fail() { m_failed = true; }
  bool IsFailed() const { return m_failed; }
  const BYTE* GetPos() const { return m_pos; }
  const BYTE* GetEnd() const { return m_end; }  // null when unbounded
  size_t GetRemaining() const { return m_remaining; }

 private:
  bool Take(size_t count, const BYTE** start);

  const BYTE* m_pos;
  const BYTE* m_end;
  size_t m_remaining;
  bool m_failed = false;
};
