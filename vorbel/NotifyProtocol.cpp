// The readers of the notify window's request blocks: the fixed sizes, the
// field reader, and the blocks that carry records.
#include "vorbel/NotifyProtocol.h"

#include "model/NoteItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "storage/MainLog.h"

#include <algorithm>
#include <string>

// Turns the raw bytes of a request block into strings and records, refusing whatever would run
// past the block's end. Strings go through one scanner that needs a terminating zero. Record
// readers pass a moving position from one record to the next, and a null position means the record
// did not read. The size returned first is a minimum: the window compares it with the received
// size before it serves a request.
DWORD NotifyBlockSize(ULONG_PTR code) {
  switch (code) {
    // A sync start counts as 528 bytes here, not 536, because the shorter form is valid too.
    case MSG_SYNC_START:
    case MSG_SYNC_END:
    case MSG_FILE_IN_USE:
    case MSG_GET_OPENFILETYPE:
      return FILE_MESSAGE_DATA_SIZE;
    case MSG_FILE_HAS_MODS:
    case MSG_GET_TIMESTAMP:
    case MSG_GET_TIMESTAMP_HI:
    case MSG_SET_TIMESTAMP:
      return FILE_STAMP_MESSAGE_DATA_SIZE;
    case LP_GETPLACES_MESSAGE_DATA: return GETPLACES_MESSAGE_DATA_SIZE;
    case LP_GETROOTITEMS_MESSAGE_DATA: return GETROOTITEMS_MESSAGE_DATA_SIZE;
    case REM_DISMISS_REMINDER: return REM_DISMISS_MESSAGE_DATA_SIZE;
    case LP_REM_GETLIST_MESSAGE_DATA: return REM_GETLIST_MESSAGE_DATA_SIZE;
    case REM_GET_TODO_ITEM: return REM_TODO_MESSAGE_DATA_SIZE;
    default: return 0;
  }
}

bool CNotifyBlock::Units(DWORD offset, DWORD maxUnits, CString* text) const {
  // Must precede the subtraction below, which is unsigned and would wrap for an offset past the
  // end.
  if (!Has(offset, 0)) return false;
  // Whole units only: with 9 bytes from offset 4, 5 remain, so 2 units are scanned and the odd
  // byte is ignored.
  DWORD available = std::min<DWORD>((m_size - offset) / 2, maxUnits);
  std::u16string units;
  for (DWORD i = 0; i < available; ++i) {
    char16_t unit;
    // Copied bytewise because the offset need not be aligned for a char16_t.
    std::memcpy(&unit, m_data + offset + 2 * i, 2);
    if (unit == 0) {
      *text = units.c_str();
      return true;
    }
    units.push_back(unit);
  }
  return false;
}

bool CNotifyBlock::Path(DWORD offset, CString* path) const {
  // All 520 bytes must be present, even if the zero comes early.
  return Has(offset, NOTIFY_PATH_BYTES) && Units(offset, NOTIFY_PATH_CHARS, path);
}

bool CNotifyBlock::Text(DWORD offset, CString* text) const { return Units(offset, 0xFFFFFFFFu, text); }

bool ReadOpenFileBlock(const CNotifyBlock& block, CString* line, LONGLONG* id) {
  *id = 0;
  if (!block.Text(0, line)) return false;
  // For "ab" the trailer starts at (2 + 1) * 2 = 6, so only blocks of 6 or 18 bytes pass.
  const DWORD trailer = static_cast<DWORD>(line->GetLength() + 1) * 2;
  if (block.Size() == trailer) return true;
  DWORD version = 0;
  LONGLONG queued = 0;
  if (block.Size() != trailer + OPEN_FILE_TRAILER_SIZE || !block.U32(trailer, &version) || version != OPEN_FILE_TRAILER_VERSION || !block.I64(trailer + 4, &queued) ||
      queued <= 0)
    return false;
  *id = queued;
  return true;
}

// The id must be above 0, or ReadOpenFileBlock refuses the block. A null line is sent as empty
// text, giving 2 + 12 = 14 bytes.
std::vector<BYTE> OpenFileBlock(LPCTSTR line, LONGLONG id) {
  const std::u16string text(line != nullptr ? line : u"");
  std::vector<BYTE> block((text.size() + 1) * 2 + OPEN_FILE_TRAILER_SIZE);
  std::memcpy(block.data(), text.c_str(), (text.size() + 1) * 2);
  BYTE* trailer = block.data() + (text.size() + 1) * 2;
  const DWORD version = OPEN_FILE_TRAILER_VERSION;
  std::memcpy(trailer, &version, 4);
  std::memcpy(trailer + 4, &id, 8);
  return block;
}

namespace {

// An optional record of the add-task block: the i32 -1 for none, else the
// record itself, bounded by the block's end. False when malformed.
template <typename T>
bool ReadOptionalRecord(const BYTE*& pos, const BYTE* end, std::unique_ptr<T>* record) {
  if (end - pos < 4) return false;
  LONG marker = 0;
  // Only a peek: unless it is -1, these four bytes belong to the record, so pos stays put.
  std::memcpy(&marker, pos, 4);
  if (marker == -1) {
    pos += 4;
    return true;
  }
  auto item = std::make_unique<T>();
  const BYTE* next = item->FromByteArray(pos, end);
  if (next == nullptr) return false;
  pos = next;
  *record = std::move(item);
  return true;
}

}  // namespace

// Defaulted here because the unique_ptr members need the complete item types, which the header
// only forward-declares.
ADDTASK_REQUEST::ADDTASK_REQUEST() = default;
ADDTASK_REQUEST::~ADDTASK_REQUEST() = default;
ADDTASK_REQUEST::ADDTASK_REQUEST(ADDTASK_REQUEST&&) = default;
ADDTASK_REQUEST& ADDTASK_REQUEST::operator=(ADDTASK_REQUEST&&) = default;

HRESULT ReadAddTaskBlock(const CNotifyBlock& block, ADDTASK_REQUEST* request) {
  // Filled locally and moved out at the end, so a failure halfway leaves the caller's request
  // alone.
  ADDTASK_REQUEST read;
  if (!block.U32(NOTIFY_VERSION_OFFSET, &read.version) || !block.I32(ADDTASK_PARENT_OFFSET, &read.parentId) ||
      !block.U32(ADDTASK_INHERIT_OFFSET, &read.inheritPlaces))
    return E_INVALIDARG;
  GetLog()->Write(u"Deserializing the item...");
  const BYTE* pos = block.At(ADDTASK_MESSAGE_DATA_HEADER);
  const BYTE* end = block.At(block.Size());
  read.item = std::make_unique<CTodoItem>();
  pos = read.item->FromByteArray(pos, end);
  bool ok = pos != nullptr;
  // The note must be read before the reminder, since each read starts where the last one stopped.
  if (ok && read.version >= 2) {
    GetLog()->Write(u"Checking if a note is supplied...");
    ok = ReadOptionalRecord(pos, end, &read.note);
    GetLog()->Write(read.note ? u"There is a note, deserializing it..." : u"There is no notes.");
  }
  if (ok && read.version >= 3) {
    GetLog()->Write(u"Checking if a reminder is supplied...");
    ok = ReadOptionalRecord(pos, end, &read.reminder);
    GetLog()->Write(read.reminder ? u"There is a reminder, deserializing it..." : u"There is no reminder.");
  }
  if (!ok) return E_INVALIDARG;
  // A reminder supplied separately wins, and the task's own then stays in the task. Otherwise the
  // clone is taken before the task's pointer is cleared.
  if (!read.reminder && read.item->GetReminder() != nullptr) {
    read.reminder.reset(static_cast<CReminderItem*>(read.item->GetReminder()->Clone()));
    read.item->SetReminder(nullptr);
  }
  *request = std::move(read);
  return S_OK;
}

HRESULT ReadReminderUpdateBlock(const CNotifyBlock& block, CReminderItem* reminder) {
  DWORD recordSize = 0;
  if (!block.U32(REM_UPDATE_LENGTH_OFFSET, &recordSize) || !block.Has(REM_UPDATE_RECORD_OFFSET, recordSize)) return E_INVALIDARG;
  if (recordSize == 0) return S_FALSE;
  const BYTE* start = block.At(REM_UPDATE_RECORD_OFFSET);
  // The limit is the record's stated size, not the block's end. It reads straight into the
  // caller's object, with no local copy to fall back on.
  if (reminder->FromByteArray(start, start + recordSize) == nullptr) return E_INVALIDARG;
  return S_OK;
}
