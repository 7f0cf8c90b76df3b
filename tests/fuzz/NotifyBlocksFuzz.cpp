// The notify window's request blocks that carry records or a text, read by
// the program's own block readers: MSG_ADD_TASK (a task record, then an
// optional note and reminder), REM_UPDATE_REMINDER (a sized reminder record)
// and MSG_OPEN_FILE (a command line, then the id of a queued line).
// Input: one byte choosing the request (modulo 3: 0 add task, 1 reminder
// update, 2 open file), then the block.
//
// Properties: the readers stay inside the block; a malformed block is
// refused with E_INVALIDARG (the command line: false) and leaves the request
// as it was; what was read written out again as a block reads back the same.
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

void OpenFile(const std::vector<BYTE>& bytes) {
  const Block block(bytes);
  CString line;
  LONGLONG id = -1;
  if (!ReadOpenFileBlock(block.Reader(), &line, &id)) return;
  FUZZ_CHECK(id >= 0);
  FUZZ_CHECK(std::u16string(line.GetString()).find(u'\0') == std::u16string::npos);
  const size_t text = (static_cast<size_t>(line.GetLength()) + 1) * 2;
  if (id == 0) {
    // No queued line named: the block is the text and its zero, no more.
    FUZZ_CHECK(bytes.size() == text);
    return;
  }
  const std::vector<BYTE> written = OpenFileBlock(line, id);
  FUZZ_CHECK(written == bytes);
  CString reread;
  LONGLONG again = 0;
  const Block writtenBlock(written);
  FUZZ_CHECK(ReadOpenFileBlock(writtenBlock.Reader(), &reread, &again) && reread == line && again == id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::vector<BYTE> block(data + 1, data + size);
  switch (data[0] % 3) {
    case 0: AddTask(block); break;
    case 1: UpdateReminder(block); break;
    default: OpenFile(block); break;
  }
  return 0;
}
