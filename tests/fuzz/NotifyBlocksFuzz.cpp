// The notify window's request blocks that carry records, read by the
// program's own block readers: MSG_ADD_TASK (a task record, then an optional
// note and reminder) and REM_UPDATE_REMINDER (a sized reminder record).
// Input: one byte choosing the request (even: add task, odd: reminder
// update), then the block.
//
// Properties: the readers stay inside the block; a malformed block is
// refused with E_INVALIDARG and leaves the request as it was; what was read
// written out again as a block reads back to the same records.
// fuzz-link: core
// fuzz-source: vorbel/NotifyProtocol.cpp
#include "model/NoteItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/RecordChecks.h"
#include "vorbel/NotifyProtocol.h"

#include <memory>
#include <vector>

namespace {

std::vector<BYTE> Write(const CDataItem& record) { return fuzz::RecordBytes(record); }

void Append(std::vector<BYTE>& block, const void* data, size_t size) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  block.insert(block.end(), bytes, bytes + size);
}

// An optional record as the block holds it: the record, or the i32 -1.
void AppendOptional(std::vector<BYTE>& block, const CDataItem* record) {
  if (record != nullptr) {
    const std::vector<BYTE> bytes = Write(*record);
    Append(block, bytes.data(), bytes.size());
  } else {
    const LONG none = -1;
    Append(block, &none, 4);
  }
}

// A heap copy of exactly the block, so that reading past it is caught.
struct Block {
  explicit Block(const std::vector<BYTE>& bytes) : data(new BYTE[bytes.size()]), size(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), data.get());
  }
  CNotifyBlock Reader() const { return CNotifyBlock(data.get(), static_cast<DWORD>(size)); }
  std::unique_ptr<BYTE[]> data;
  size_t size;
};

std::vector<BYTE> AddTaskBlockOf(const ADDTASK_REQUEST& request) {
  std::vector<BYTE> block;
  Append(block, &request.version, 4);
  Append(block, &request.parentId, 4);
  Append(block, &request.inheritPlaces, 4);
  const std::vector<BYTE> item = Write(*request.item);
  Append(block, item.data(), item.size());
  if (request.version >= 2) AppendOptional(block, request.note.get());
  if (request.version >= 3) AppendOptional(block, request.reminder.get());
  return block;
}

void AddTask(const std::vector<BYTE>& bytes) {
  const Block block(bytes);
  ADDTASK_REQUEST request;
  request.parentId = 77;
  const HRESULT hr = ReadAddTaskBlock(block.Reader(), &request);
  if (hr != S_OK) {
    FUZZ_CHECK(hr == E_INVALIDARG);
    FUZZ_CHECK(request.parentId == 77 && !request.item && !request.note && !request.reminder);
    return;
  }
  // A reminder inside the task's record is the request's reminder unless the block supplies one.
  FUZZ_CHECK(request.item != nullptr && (request.item->GetReminder() == nullptr || request.reminder != nullptr));
  FUZZ_CHECK(request.version >= 2 || request.note == nullptr);

  fuzz::FixCreatedDate(request.item.get());
  if (request.item->IsUIDEmpty()) request.item->CreateUID();  // as the window does before saving
  // Written out as a block of its own, the request reads back the same.
  const std::vector<BYTE> written = AddTaskBlockOf(request);
  const Block again(written);
  ADDTASK_REQUEST reread;
  FUZZ_CHECK(ReadAddTaskBlock(again.Reader(), &reread) == S_OK);
  FUZZ_CHECK(reread.version == request.version && reread.parentId == request.parentId &&
             reread.inheritPlaces == request.inheritPlaces);
  FUZZ_CHECK_SAME_BYTES(Write(*reread.item), Write(*request.item));
  FUZZ_CHECK((reread.note == nullptr) == (request.note == nullptr));
  if (request.note) FUZZ_CHECK(Write(*reread.note) == Write(*request.note));
  if (request.version >= 3) {
    FUZZ_CHECK((reread.reminder == nullptr) == (request.reminder == nullptr));
    if (request.reminder) FUZZ_CHECK(Write(*reread.reminder) == Write(*request.reminder));
  }
}

void UpdateReminder(const std::vector<BYTE>& bytes) {
  const Block block(bytes);
  CReminderItem reminder;
  reminder.SetID(5);
  const std::vector<BYTE> before = Write(reminder);
  const HRESULT hr = ReadReminderUpdateBlock(block.Reader(), &reminder);
  FUZZ_CHECK(hr == S_OK || hr == S_FALSE || hr == E_INVALIDARG);
  if (hr != S_OK) {
    FUZZ_CHECK(Write(reminder) == before && reminder.GetID() == 5);
    return;
  }
  std::vector<BYTE> written(bytes.begin(), bytes.begin() + REM_UPDATE_MESSAGE_DATA_HEADER - 4);
  const std::vector<BYTE> record = Write(reminder);
  const DWORD size = static_cast<DWORD>(record.size());
  Append(written, &size, 4);
  Append(written, record.data(), record.size());
  const Block again(written);
  CReminderItem reread;
  FUZZ_CHECK(ReadReminderUpdateBlock(again.Reader(), &reread) == S_OK);
  FUZZ_CHECK(Write(reread) == record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::vector<BYTE> block(data + 1, data + size);
  if (data[0] % 2 == 0)
    AddTask(block);
  else
    UpdateReminder(block);
  return 0;
}
