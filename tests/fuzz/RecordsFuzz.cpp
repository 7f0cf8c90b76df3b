// Byte records from other processes: every record's bounded reader.
// Input: one byte choosing the record class, then the record's bytes.
//
// Properties: a read never goes past the end it was given and returns a
// position inside the bytes; a refused record leaves the object as it was;
// a record that was read writes GetByteSize() bytes, which read back into a
// fresh object write the same bytes again; a clone writes the same bytes (a
// to-do item's schedule type aside), and so does a clone of the clone.
// fuzz-link: core
#include "model/BookmarkItem.h"
#include "model/ColorCodingItem.h"
#include "model/FlagItem.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceRelationItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoViewIndexItem.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/RecordChecks.h"

#include <memory>
#include <vector>

namespace {

using Factory = CDataItem* (*)();

template <typename T>
CDataItem* Make() {
  return new T();
}

// The records with a byte record (tombstones and internet-sync rows have none).
const Factory kRecords[] = {
    Make<CTodoItem>, Make<CTodoItemPlace>,     Make<CTodoLink>,     Make<CTodoViewIndexItem>,
    Make<CNoteItem>, Make<CPlaceItem>,         Make<CPlaceRelationItem>, Make<CReminderItem>,
    Make<CFlagItem>, Make<CColorCodingItem>,   Make<CBookmarkItem>,
};

// What a record looks like from outside: its bytes and its base state.
struct Snapshot {
  std::vector<BYTE> bytes;
  LONG id;
  BOOL isNew, deleted, dirty;
  bool operator==(const Snapshot&) const = default;
};

std::vector<BYTE> Write(const CDataItem& record) { return fuzz::RecordBytes(record); }

Snapshot Take(const CDataItem& record) {
  return {Write(record), record.GetID(), record.IsNew(), record.IsDeleted(), record.IsDirty()};
}

// Reads from a heap copy of exactly `size` bytes, so that reading past the
// end is caught; the bytes consumed, or -1 when refused.
long Read(CDataItem* record, const BYTE* data, size_t size) {
  std::unique_ptr<BYTE[]> copy(new BYTE[size]);
  std::copy(data, data + size, copy.get());
  const BYTE* end = record->FromByteArray(copy.get(), copy.get() + size);
  if (end == nullptr) return -1;
  FUZZ_CHECK(end > copy.get() && end <= copy.get() + size);
  return end - copy.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Factory make = kRecords[data[0] % std::size(kRecords)];
  const BYTE* record = data + 1;
  const size_t length = size - 1;

  // A record with what reading gives every record (some make a UID when the
  // record has none), so that a record read into it keeps its own values.
  std::unique_ptr<CDataItem> item(make());
  const std::vector<BYTE> blank = Write(*item);
  FUZZ_CHECK(Read(item.get(), blank.data(), blank.size()) == static_cast<long>(blank.size()));
  item->SetID(42);
  const Snapshot fresh = Take(*item);
  const long used = Read(item.get(), record, length);
  if (used < 0) {
    FUZZ_CHECK(Take(*item) == fresh);
    return 0;
  }

  fuzz::FixCreatedDate(item.get());
  const Snapshot read = Take(*item);
  std::unique_ptr<CDataItem> again(make());
  FUZZ_CHECK(Read(again.get(), read.bytes.data(), read.bytes.size()) == static_cast<long>(read.bytes.size()));
  FUZZ_CHECK_SAME_BYTES(Write(*again), read.bytes);

  // A clone is the record (but for a to-do item's derived schedule type),
  // and a clone of the clone is the clone.
  std::unique_ptr<CDataItem> clone(item->Clone());
  FUZZ_CHECK(clone != nullptr);
  fuzz::TakeScheduleType(again.get(), *clone);
  FUZZ_CHECK_SAME_BYTES(Write(*clone), Write(*again));
  std::unique_ptr<CDataItem> cloneOfClone(clone->Clone());
  FUZZ_CHECK_SAME_BYTES(Write(*cloneOfClone), Write(*clone));

  // The same record cut short is refused and changes nothing.
  const size_t cut = used > 0 ? (size_t)(data[0] / std::size(kRecords)) % (size_t)used : 0;
  if (cut < static_cast<size_t>(used)) {
    FUZZ_CHECK(Read(item.get(), record, cut) < 0);
    FUZZ_CHECK(Take(*item) == read);
  }
  return 0;
}
