// Record checks shared by the harnesses that read byte records.
#pragma once

#include "model/TodoItem.h"
#include "tests/fuzz/FuzzSupport.h"

#include <vector>

namespace fuzz {

// The bytes a record writes: exactly GetByteSize() of them.
inline std::vector<BYTE> RecordBytes(const CDataItem& record) {
  const DWORD size = record.GetByteSize();
  // Exactly the announced size on the heap: writing more is caught.
  std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
  const BYTE* end = record.ToByteArray(buffer.get());
  FUZZ_CHECK(end == buffer.get() + size);
  return std::vector<BYTE>(buffer.get(), buffer.get() + size);
}

// A to-do item without a creation date (its null test true, which a stored
// value up to 100.0 also is) reads back with the current time, by design;
// a fixed date in its place lets the rest of the record be compared.
inline void FixCreatedDate(CDataItem* record) {
  if (auto* item = dynamic_cast<CTodoItem*>(record); item != nullptr && item->IsCreatedDateNull())
    item->SetCreatedDate(COleDateTime(40000.0));
}

// A to-do item's schedule type is the one field a copy may change: CopyTo
// derives it from the recurrence type and the dates, whatever a record said.
// Gives `target` the schedule type of `source` when both are to-do items.
inline void TakeScheduleType(CDataItem* target, const CDataItem& source) {
  auto* to = dynamic_cast<CTodoItem*>(target);
  auto* from = dynamic_cast<const CTodoItem*>(&source);
  if (to != nullptr && from != nullptr) to->SetScheduleType(from->GetScheduleType());
}

}  // namespace fuzz
