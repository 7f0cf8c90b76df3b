// The notify window's protocol: the WM_COPYDATA request codes that other
// processes of the user send to "VBQ_Notify_Class", the sync modes, and the
// byte layout of every request block, with a reader that checks a block's
// size against its layout before anything is read.
//
// Blocks are little-endian; every file field holds 260 UTF-16 units, a path
// ended by its zero. Layouts (offsets in bytes):
//
//   FILE (528; 124 125 138)       0 u32 version | 4 u32 parameter (sync mode) | 8 file
//   SYNC_START (536; 123)         the FILE layout | 528 u32 process id | 532 u32 sync number: the sync's
//                                 mark, SyncMarkName(process id, sync number); a start of 528 bytes
//                                 (the FILE layout, from an older library) or with a process id of 0
//                                 has none
//   FILE_STAMP (536; 126 127 128 135)
//                                 0 u32 version | 4 file | 524 reserved | 528 i64 stamp
//   GETPLACES (1048; 136)         0 u32 version | 4 file | 524 answer file | 1044 u32 hidden too
//   GETROOTITEMS (1044; 137)      0 u32 version | 4 file | 524 answer file
//   ADDTASK (12 + records; 129)   0 u32 version 1..3 | 4 i32 parent (<1: "<Inbox>") |
//                                 8 u32 parent's contexts | 12 TodoItemRecord,
//                                 [v2+] note record or i32 -1, [v3+] reminder record or i32 -1
//   OPEN_FILE (130)               a command line, UTF-16 with its terminating zero; from a start
//                                 of the program that queued it itself, then
//                                 +0 u32 version 1 | +4 i64 the line's id in the queue
//   REM_DISMISS (532; 250)        0 u32 version | 4 i32 reminder | 8 i32 to-do item | 12 file
//   REM_UPDATE (528 + n; 251)     0 u32 version | 4 file | 524 u32 n | 528 reminder record (n bytes)
//   REM_GETLIST (1056; 252)       0 u32 version | 4 file | 524 answer file | 1044 reserved | 1048 i64 stamp
//   REM_TODO (1048; 253)          0 u32 version | 4 file | 524 i32 to-do item | 528 answer file
//
// A block shorter than its layout, a file field without its zero or a record
// that runs past the block is malformed: the window answers 0 (E_INVALIDARG
// for MSG_ADD_TASK and MSG_OPEN_FILE, whose answers are HRESULTs) and
// changes nothing.
//
// Answers that are HRESULTs:
// - MSG_ADD_TASK: the result of storing the task; S_FALSE when a task of
//   the request's UID is in the file already (live or deleted), which is
//   then not stored again, so that a sender may repeat a request whose
//   answer it did not get; HRESULT_FROM_WIN32(ERROR_CANCELLED) once the
//   program is ending (its notify window going): nothing stored.
// - MSG_OPEN_FILE: S_OK once the line is in the program's queue of command
//   lines (vorbel/CommandLineQueue.h): a start that queued it itself names
//   it, any other sender's line is queued as it comes. It is carried out in
//   the order the starts began, once nothing waits beneath; what became of
//   it the start reads in the queue. S_OK also for a line that asks nothing
//   of a file. OPEN_FILE_E_NOT_TAKEN for task switches alone while the
//   program has no file open; the queue's failure when it cannot be
//   written; HRESULT_FROM_WIN32(ERROR_CANCELLED) once the program is ending
//   (a line queued already waits for the start that runs in its place).
//
// The stamp requests (126, 127, 128, 135) answer words: 1 or 0, a half of
// the stamp. Beside them, refusals that are HRESULTs: NOTIFY_E_JOB_RUNNING
// (ask again) and NOTIFY_E_COUNTER_UNREAD (the file's counter cannot be read:
// stop); how a low half is told from a refusal is said at the latter.
//
// The readers of the blocks that carry records (ReadAddTaskBlock,
// ReadReminderUpdateBlock) need no window and no open file, so the checks
// are the same wherever a block comes from.
//
// Thread rules: constants and readers over a caller's buffer; any thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstring>
#include <memory>
#include <vector>

class CNoteItem;
class CReminderItem;
class CTodoItem;

// Request codes (COPYDATASTRUCT::dwData).
constexpr ULONG_PTR MSG_SYNC_START = 123;
constexpr ULONG_PTR MSG_SYNC_END = 124;
constexpr ULONG_PTR MSG_FILE_IN_USE = 125;
constexpr ULONG_PTR MSG_FILE_HAS_MODS = 126;
constexpr ULONG_PTR MSG_GET_TIMESTAMP = 127;
constexpr ULONG_PTR MSG_GET_TIMESTAMP_HI = 128;
constexpr ULONG_PTR MSG_ADD_TASK = 129;
constexpr ULONG_PTR MSG_OPEN_FILE = 130;
constexpr ULONG_PTR MSG_SET_TIMESTAMP = 135;
constexpr ULONG_PTR LP_GETPLACES_MESSAGE_DATA = 136;
constexpr ULONG_PTR LP_GETROOTITEMS_MESSAGE_DATA = 137;
constexpr ULONG_PTR MSG_GET_OPENFILETYPE = 138;
constexpr ULONG_PTR REM_DISMISS_REMINDER = 250;
constexpr ULONG_PTR REM_UPDATE_REMINDER = 251;
constexpr ULONG_PTR LP_REM_GETLIST_MESSAGE_DATA = 252;
constexpr ULONG_PTR REM_GET_TODO_ITEM = 253;

// What a command line was not carried out for: task switches with no file
// open for them, no open task to complete (ERROR_INVALID_STATE as an HRESULT).
constexpr HRESULT OPEN_FILE_E_NOT_TAKEN = HRESULT_FROM_WIN32(5023);

// The answer to a request that reads or changes the open file, its tasks or
// its store's counters (123, 124, 126 to 129, 135 to 137, 250 to 253) while a
// job runs, from its first step until its results are the program's (also
// before its progress window shows and after it is gone, and when it has
// none): nothing was read or changed; the
// sender keeps what it asked and asks again (ERROR_LOCK_VIOLATION as an
// HRESULT). 129, 136, 137 and 250 to 253 are refused beside a device
// sync's wait window as well; 125 and 138 are answered beside either. The
// same answer refuses 123 and 124 while a command of the program waits
// for the person (a dialog, a box, a menu, a drag or a hold), and 129, 250
// and 251 while it waits in anything but the loop of a dialog of its own
// that hears of a changed task: they would replace the file, read it again
// or change its tasks under that command; the sender asks again.
constexpr HRESULT NOTIFY_E_JOB_RUNNING = HRESULT_FROM_WIN32(33);

// The answer to a stamp request (126, 127, 128, 135) for the open file while
// its version counter cannot be read (a read failed and none has succeeded
// since; the request reads it again first): the stamp in memory may lie
// below one the file has handed out, so it is neither told, compared nor
// replaced; nothing was changed. Unlike NOTIFY_E_JOB_RUNNING it does not end
// by waiting: the sender ends its work on the file and says why
// (ERROR_READ_FAULT as an HRESULT). Either answer is a plain 32-bit word, and
// so is the low half of a stamp (127): a low half may read as either, a high
// half (128) never does (the stamp would be below 0), and the change test's
// answers (126: 1 newer, 0 not) never do; a sender tells a low half from a
// refusal with the change test.
constexpr HRESULT NOTIFY_E_COUNTER_UNREAD = HRESULT_FROM_WIN32(30);

// Sync modes (the parameter of MSG_SYNC_START and MSG_SYNC_END).
constexpr DWORD SYNC_GET = 234;
constexpr DWORD SYNC_APPLY = 235;
constexpr DWORD SYNC_APPLY_NO_RELOAD = 236;
constexpr DWORD SYNC_GET_FORCE_RELOAD = 237;

constexpr int NOTIFY_PATH_CHARS = 260;
constexpr DWORD NOTIFY_PATH_BYTES = NOTIFY_PATH_CHARS * 2;

constexpr DWORD FILE_MESSAGE_DATA_SIZE = 528;
constexpr DWORD SYNC_START_MESSAGE_DATA_SIZE = 536;
constexpr DWORD FILE_STAMP_MESSAGE_DATA_SIZE = 536;
constexpr DWORD GETPLACES_MESSAGE_DATA_SIZE = 1048;
constexpr DWORD GETROOTITEMS_MESSAGE_DATA_SIZE = 1044;
constexpr DWORD ADDTASK_MESSAGE_DATA_HEADER = 12;
constexpr DWORD REM_DISMISS_MESSAGE_DATA_SIZE = 532;
constexpr DWORD REM_UPDATE_MESSAGE_DATA_HEADER = 528;
constexpr DWORD REM_GETLIST_MESSAGE_DATA_SIZE = 1056;
constexpr DWORD REM_TODO_MESSAGE_DATA_SIZE = 1048;

// Field offsets of the layouts above.
constexpr DWORD NOTIFY_VERSION_OFFSET = 0;
constexpr DWORD NOTIFY_FILE_OFFSET = 4;  // the file field right after the version
constexpr DWORD NOTIFY_AFTER_FILE_OFFSET = NOTIFY_FILE_OFFSET + NOTIFY_PATH_BYTES;  // 524

constexpr DWORD FILE_MODE_OFFSET = 4;
constexpr DWORD FILE_FILE_OFFSET = 8;
constexpr DWORD SYNC_START_PROCESS_OFFSET = FILE_MESSAGE_DATA_SIZE;
constexpr DWORD SYNC_START_NUMBER_OFFSET = SYNC_START_PROCESS_OFFSET + 4;
constexpr DWORD FILE_STAMP_OFFSET = NOTIFY_AFTER_FILE_OFFSET + 4;  // after 4 reserved bytes
constexpr DWORD GETPLACES_ANSWER_OFFSET = NOTIFY_AFTER_FILE_OFFSET;
constexpr DWORD GETPLACES_HIDDEN_OFFSET = GETPLACES_ANSWER_OFFSET + NOTIFY_PATH_BYTES;
constexpr DWORD GETROOTITEMS_ANSWER_OFFSET = NOTIFY_AFTER_FILE_OFFSET;
constexpr DWORD ADDTASK_PARENT_OFFSET = 4;
constexpr DWORD ADDTASK_INHERIT_OFFSET = 8;
constexpr DWORD REM_DISMISS_REMINDER_OFFSET = 4;
constexpr DWORD REM_DISMISS_TODO_OFFSET = 8;
constexpr DWORD REM_DISMISS_FILE_OFFSET = 12;
constexpr DWORD REM_UPDATE_LENGTH_OFFSET = NOTIFY_AFTER_FILE_OFFSET;
constexpr DWORD REM_UPDATE_RECORD_OFFSET = REM_UPDATE_LENGTH_OFFSET + 4;
constexpr DWORD REM_GETLIST_ANSWER_OFFSET = NOTIFY_AFTER_FILE_OFFSET;
constexpr DWORD REM_GETLIST_STAMP_OFFSET = REM_GETLIST_ANSWER_OFFSET + NOTIFY_PATH_BYTES + 4;  // after 4 reserved bytes
constexpr DWORD REM_TODO_ITEM_OFFSET = NOTIFY_AFTER_FILE_OFFSET;
constexpr DWORD REM_TODO_ANSWER_OFFSET = REM_TODO_ITEM_OFFSET + 4;

// The offsets and the block sizes that peers send must agree.
static_assert(FILE_FILE_OFFSET + NOTIFY_PATH_BYTES == FILE_MESSAGE_DATA_SIZE);
static_assert(SYNC_START_NUMBER_OFFSET + 4 == SYNC_START_MESSAGE_DATA_SIZE);
static_assert(FILE_STAMP_OFFSET + 8 == FILE_STAMP_MESSAGE_DATA_SIZE);
static_assert(GETPLACES_HIDDEN_OFFSET + 4 == GETPLACES_MESSAGE_DATA_SIZE);
static_assert(GETROOTITEMS_ANSWER_OFFSET + NOTIFY_PATH_BYTES == GETROOTITEMS_MESSAGE_DATA_SIZE);
static_assert(ADDTASK_INHERIT_OFFSET + 4 == ADDTASK_MESSAGE_DATA_HEADER);
static_assert(REM_DISMISS_FILE_OFFSET + NOTIFY_PATH_BYTES == REM_DISMISS_MESSAGE_DATA_SIZE);
static_assert(REM_UPDATE_RECORD_OFFSET == REM_UPDATE_MESSAGE_DATA_HEADER);
static_assert(REM_GETLIST_STAMP_OFFSET + 8 == REM_GETLIST_MESSAGE_DATA_SIZE);
static_assert(REM_TODO_ANSWER_OFFSET + NOTIFY_PATH_BYTES == REM_TODO_MESSAGE_DATA_SIZE);

// The mark of a running device sync: a named mutex that the process that
// started the sync holds from before its start is sent until its end is
// answered, and nobody else holds. Every process that has the sync library
// loaded holds "VBQSYNC_MUTEX" (the device's sync service and its RAPI
// server both load it), so that mutex cannot tell whether the sync's own
// process is still there; its mark goes with that process, however it ends.
inline CString SyncMarkName(DWORD processId, DWORD number) {
  CString name;
  name.Format(u"VBQSYNC_RUNNING_%u_%u", (unsigned)processId, (unsigned)number);
  return name;
}

// The fixed size of a request's block; 0 for the variable ones (129, 130,
// 251 check their own bounds) and for unknown codes.
DWORD NotifyBlockSize(ULONG_PTR code);

// Reads fields of a received block; every read checks the bounds and answers
// false instead of reading past the block.
class CNotifyBlock {
 public:
  CNotifyBlock(const void* data, DWORD size) : m_data(static_cast<const BYTE*>(data)), m_size(data ? size : 0) {}

  DWORD Size() const { return m_size; }
  const BYTE* At(DWORD offset) const { return m_data + offset; }
  bool Has(DWORD offset, DWORD count) const { return offset <= m_size && count <= m_size - offset; }

  bool U32(DWORD offset, DWORD* value) const { return Read(offset, value); }
  bool I32(DWORD offset, LONG* value) const { return Read(offset, value); }
  bool I64(DWORD offset, LONGLONG* value) const { return Read(offset, value); }
  // A 260-unit file field, up to its zero; false without a zero inside the field.
  bool Path(DWORD offset, CString* path) const;
  // UTF-16 text from offset up to its zero; false without a zero in the block.
  bool Text(DWORD offset, CString* text) const;

 private:
  template <typename T>
  bool Read(DWORD offset, T* value) const {
    if (!Has(offset, sizeof(T))) return false;
    std::memcpy(value, m_data + offset, sizeof(T));
    return true;
  }
  bool Units(DWORD offset, DWORD maxUnits, CString* text) const;

  const BYTE* m_data;
  DWORD m_size;
};

// The trailer of an OPEN_FILE block from a start that queued its line.
constexpr DWORD OPEN_FILE_TRAILER_VERSION = 1;
constexpr DWORD OPEN_FILE_TRAILER_SIZE = 12;

// Reads a MSG_OPEN_FILE block: the line, and the id it was queued under (0
// when the block names none). False when malformed: no zero in the block, or
// after it anything but the text's end or a whole trailer of this version.
bool ReadOpenFileBlock(const CNotifyBlock& block, CString* line, LONGLONG* id);
// The block of a start that queued `line` as `id`.
std::vector<BYTE> OpenFileBlock(LPCTSTR line, LONGLONG id);

// An add-task block, read: the header and the records.
struct ADDTASK_REQUEST {
  ADDTASK_REQUEST();
  ~ADDTASK_REQUEST();
  ADDTASK_REQUEST(ADDTASK_REQUEST&&);
  ADDTASK_REQUEST& operator=(ADDTASK_REQUEST&&);

  DWORD version = 0;
  LONG parentId = 0;        // below 1: "<Inbox>"
  DWORD inheritPlaces = 0;  // nonzero: the task takes its parent's contexts
  std::unique_ptr<CTodoItem> item;
  std::unique_ptr<CNoteItem> note;          // version 2 and later, when one is supplied
  // Version 3 and later, when one is supplied; else the reminder inside the
  // task's own record, taken out of the task, so that either way it is saved
  // as the task's separate reminder.
  std::unique_ptr<CReminderItem> reminder;
};

// Reads a MSG_ADD_TASK block; every record is checked against the block's
// end. S_OK, or E_INVALIDARG (and *request as it was) when malformed.
HRESULT ReadAddTaskBlock(const CNotifyBlock& block, ADDTASK_REQUEST* request);

// Reads the reminder record of a REM_UPDATE_REMINDER block into *reminder:
// S_OK; S_FALSE for an empty record (n = 0), *reminder untouched;
// E_INVALIDARG when malformed (the record's size runs past the block, or the
// record does not read within it).
HRESULT ReadReminderUpdateBlock(const CNotifyBlock& block, CReminderItem* reminder);
