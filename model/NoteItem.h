// CNoteItem: a note (a row of Notes; ID = the NoteID tasks and contexts use).
//
// NoteRecord, 8 + 2n bytes: u32 version = 1, then the note as a string.
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"

class CNoteItem : public CDataItem {
 public:
  CNoteItem() { CNoteItem::Reset(); }
  using CDataItem::FromByteArray;

  void Reset() override;
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override;
  BYTE* ToByteArray(BYTE* buffer) const override;
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) override;

  CString GetNote() const { return m_strNote; }
  // Keeps the text up to its first zero unit; null clears it.
  void SetNote(LPCTSTR note) { m_strNote = note; }
  BOOL IsEmpty() const { return m_strNote.IsEmpty(); }

 private:
  CString m_strNote;
};
