// The WM_COPYDATA requests of the notify window: the block is checked against
// its layout, then the request is served for the open file as its row says.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "platform/shell/DocListDocTemplate.h"
#include "platform/system/Path.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/CommandLineQueue.h"
#include "vorbel/CommandLineRunner.h"
#include "vorbel/NotifyShared.h"
#include "vorbel/NotifyWIndow.h"

using namespace notify;

// --- dispatch ---

namespace {

LPCTSTR RequestName(ULONG_PTR code) {
  switch (code) {
    case MSG_SYNC_START: return u"MSG_SYNC_START";
    case MSG_SYNC_END: return u"MSG_SYNC_END";
    case MSG_FILE_IN_USE: return u"MSG_FILE_IN_USE";
    case MSG_FILE_HAS_MODS: return u"MSG_FILE_HAS_MODS";
    case MSG_GET_TIMESTAMP: return u"MSG_GET_TIMESTAMP";
    case MSG_GET_TIMESTAMP_HI: return u"MSG_GET_TIMESTAMP_HI";
    case MSG_ADD_TASK: return u"MSG_ADD_TASK";
    case MSG_OPEN_FILE: return u"MSG_OPEN_FILE";
    case MSG_SET_TIMESTAMP: return u"MSG_SET_TIMESTAMP";
    case LP_GETPLACES_MESSAGE_DATA: return u"LP_GETPLACES_MESSAGE_DATA";
    case LP_GETROOTITEMS_MESSAGE_DATA: return u"LP_GETROOTITEMS_MESSAGE_DATA";
    case MSG_GET_OPENFILETYPE: return u"MSG_GET_OPENFILETYPE";
    case REM_DISMISS_REMINDER: return u"REM_DISMISS_REMINDER";
    case REM_UPDATE_REMINDER: return u"REM_UPDATE_REMINDER";
    case LP_REM_GETLIST_MESSAGE_DATA: return u"LP_REM_GETLIST_MESSAGE_DATA";
    case REM_GET_TODO_ITEM: return u"REM_GET_TODO_ITEM";
    default: return nullptr;
  }
}

// Where the block names the data file (the requests that name one).
DWORD FileFieldOffset(ULONG_PTR code) {
  switch (code) {
    case MSG_SYNC_START:
    case MSG_SYNC_END:
    case MSG_FILE_IN_USE:
    case MSG_GET_OPENFILETYPE:
      return FILE_FILE_OFFSET;
    case REM_DISMISS_REMINDER:
      return REM_DISMISS_FILE_OFFSET;
    default:
      return NOTIFY_FILE_OFFSET;
  }
}

LRESULT Reply(HRESULT hr) { return SUCCEEDED(hr) ? 1 : 0; }

// The counters of the open file could not be read again: a stamp answered
// now could be below one the file has handed out. The sender hears that with
// an answer of its own: asking again would not make them readable.
LRESULT CountersUnread(HRESULT hr) {
  GetLog()->Error(u"The counters of the open file cannot be read (0x%.8x): the request is refused.",
                  static_cast<unsigned>(hr));
  return (LRESULT)(LONG)NOTIFY_E_COUNTER_UNREAD;
}

}  // namespace

LRESULT CNotifyWIndow::OnCopyData(const COPYDATASTRUCT* pData) {
  if (pData == nullptr) {
    GetLog()->Write(u"CNotifyWIndow::DlgProc() - WM_COPY_DATA (dwData = %i) = %i.", -1, 0);
    return 0;
  }
  const ULONG_PTR code = pData->dwData;
  CNotifyBlock block(pData->lpData, pData->cbData);
  LRESULT result = 0;
  if (RequestName(code) == nullptr) {
    GetLog()->Error(u"Unknown dwData!");
  } else {
    bool malformed = block.Size() == 0 || block.Size() < NotifyBlockSize(code);
    if (!malformed) result = ServeRequest(code, block, &malformed);
    if (malformed) {
      GetLog()->Error(u"%s: the request's block (%u bytes) does not match its layout, ignored.", RequestName(code),
                      (unsigned)block.Size());
      result = code == MSG_ADD_TASK || code == MSG_OPEN_FILE ? (LRESULT)(LONG)E_INVALIDARG : 0;
    }
  }
  GetLog()->Write(u"CNotifyWIndow::DlgProc() - WM_COPY_DATA (dwData = %i) = %i.", (int)code, (int)result);
  return result;
}

// `malformed` is set (and nothing changed) when a field of the block is bad.
LRESULT CNotifyWIndow::ServeRequest(ULONG_PTR code, const CNotifyBlock& block, bool* malformed) {
  CAppContext& context = GetAppContext();
  CString file;
  if (code != MSG_ADD_TASK && code != MSG_OPEN_FILE && !block.Path(FileFieldOffset(code), &file)) {
    *malformed = true;
    return 0;
  }
  CString answer;
  const DWORD answerOffset = code == REM_GET_TODO_ITEM ? REM_TODO_ANSWER_OFFSET : NOTIFY_AFTER_FILE_OFFSET;
  if ((code == LP_GETPLACES_MESSAGE_DATA || code == LP_GETROOTITEMS_MESSAGE_DATA ||
       code == LP_REM_GETLIST_MESSAGE_DATA || code == REM_GET_TODO_ITEM) &&
      !block.Path(answerOffset, &answer)) {
    *malformed = true;
    return 0;
  }
  const BOOL open = context.IsCurrentFile(file);
  const BOOL treeLoaded = context.GetTodoTree() != nullptr;
  switch (code) {
    case MSG_SYNC_START:
      return OnSyncStart(block);
    case MSG_SYNC_END:
      return OnSyncEnd(block);
    case MSG_FILE_IN_USE:
      GetLog()->Write(u"MSG_FILE_IN_USE, file: %s.", file.GetString());
      return open ? 1 : 0;
    case MSG_FILE_HAS_MODS:
    case MSG_GET_TIMESTAMP:
    case MSG_GET_TIMESTAMP_HI:
      return OnStampCheck(code, block);
    case MSG_ADD_TASK: {
      HRESULT hr = SafeAddTask(block);
      if (hr == E_INVALIDARG) *malformed = true;
      return (LRESULT)(LONG)hr;
    }
    case MSG_OPEN_FILE:
      return OnOpenFile(block, malformed);
    case MSG_SET_TIMESTAMP: {
      LONGLONG stamp = 0;
      block.I64(FILE_STAMP_OFFSET, &stamp);
      GetLog()->Write(u"MSG_SET_TIMESTAMP, file: %s, new stamp: %I64i.", file.GetString(), stamp);
      CDataProvider* provider = context.GetProvider();
      // After a failed read the stamp in memory tells nothing of the file:
      // the counters are read again even when it is the one sent.
      if (open && !IsSyncInProgress() && provider != nullptr &&
          (provider->GetCurrentVersion() != stamp || provider->IsVersionCounterUnread())) {
        // The stamp is not taken in while the counters cannot be read: the
        // sender hears that.
        const HRESULT hr = provider->InitCounters();
        if (FAILED(hr)) return CountersUnread(hr);
      }
      return 1;
    }
    case LP_GETPLACES_MESSAGE_DATA:
      GetLog()->Write(u"LP_GETPLACES_MESSAGE_DATA, file: %s.", file.GetString());
      if (!open || context.GetPlaces() == nullptr || context.IsDataBeingLoaded()) return 0;
      return Reply(WritePlaces(block));
    case LP_GETROOTITEMS_MESSAGE_DATA:
      GetLog()->Write(u"LP_GETROOTITEMS_MESSAGE_DATA, file: %s.", file.GetString());
      if (!open || !treeLoaded || context.IsDataBeingLoaded()) return 0;
      return Reply(WriteRootItems(block));
    case MSG_GET_OPENFILETYPE:
      GetLog()->Write(u"MSG_GET_OPENFILETYPE, file: %s.", file.GetString());
      return context.GetProviderType();
    case REM_DISMISS_REMINDER: {
      LONG reminderId = 0, todoId = 0;
      block.I32(REM_DISMISS_REMINDER_OFFSET, &reminderId);
      block.I32(REM_DISMISS_TODO_OFFSET, &todoId);
      GetLog()->Write(u"REM_DISMISS_REMINDER() reminder id: %i, to-do id: %i, file: %s.", reminderId, todoId,
                      file.GetString());
      if (!open || !treeLoaded) return 0;
      return Reply(DismissReminder(reminderId, todoId));
    }
    case REM_UPDATE_REMINDER: {
      DWORD recordSize = 0;
      if (!block.U32(REM_UPDATE_LENGTH_OFFSET, &recordSize) || !block.Has(REM_UPDATE_RECORD_OFFSET, recordSize)) {
        *malformed = true;
        return 0;
      }
      GetLog()->Write(u"REM_UPDATE_REMINDER() record size: %u, file: %s.", (unsigned)recordSize, file.GetString());
      if (!open || !treeLoaded) return 0;
      HRESULT hr = UpdateReminder(block);
      if (hr == E_INVALIDARG) *malformed = true;
      return Reply(hr);
    }
    case LP_REM_GETLIST_MESSAGE_DATA: {
      LONGLONG stamp = 0;
      block.I64(REM_GETLIST_STAMP_OFFSET, &stamp);
      GetLog()->Write(u"LP_REM_GETLIST_MESSAGE_DATA() pRemData: 0x%.8x, file: %s, newer than %I64i.",
                      (unsigned)(UINT_PTR)block.At(0), file.GetString(), stamp);
      CDataProvider* provider = context.GetProvider();
      if (!open || !treeLoaded || context.IsDataBeingLoaded() || provider == nullptr) return 0;
      // "No modifications" is not told from a stamp in memory that the file
      // may have passed: not written, the service keeps its list and asks again.
      if (provider->IsVersionCounterUnread()) {
        const HRESULT hr = provider->InitCounters();
        if (FAILED(hr)) {
          GetLog()->Error(u"The counters of the open file cannot be read (0x%.8x): no list is written.",
                          static_cast<unsigned>(hr));
          return 0;
        }
      }
      if (provider->GetCurrentVersion() > stamp) return Reply(WriteReminderList(block));
      GetLog()->Write(u"There are no modifications");
      return -1;
    }
    case REM_GET_TODO_ITEM: {
      LONG todoId = 0;
      block.I32(REM_TODO_ITEM_OFFSET, &todoId);
      GetLog()->Write(u"REM_GET_TODO_ITEM() to-do id: %i, file: %s.", todoId, file.GetString());
      if (!open || !treeLoaded) return 0;
      return Reply(WriteTodoItem(block));
    }
    default:
      return 0;
  }
}

LRESULT CNotifyWIndow::OnStampCheck(ULONG_PTR code, const CNotifyBlock& block) {
  CString file;
  LONGLONG stamp = 0;
  block.Path(NOTIFY_FILE_OFFSET, &file);
  block.I64(FILE_STAMP_OFFSET, &stamp);
  GetLog()->Write(u"%s, file: %s, newer than: %I64i.", RequestName(code), file.GetString(), stamp);
  CAppContext& context = GetAppContext();
  CDataProvider* provider = context.GetProvider();
  if (!context.IsCurrentFile(file) || provider == nullptr) return 0;
  LONGLONG current = provider->GetCurrentVersion();
  GetLog()->Write(u"Current stamp: %I64i.", current);
  const bool behind = current < stamp;
  if (behind) GetLog()->Write(u"The current stamp is less than the requested by the VBQSync, reload data");
  // After a failed read the stamp in memory may lie below the file's: it
  // answers nothing until the counters are read.
  if (behind || provider->IsVersionCounterUnread()) {
    const HRESULT hr = provider->InitCounters();
    if (FAILED(hr)) return CountersUnread(hr);
    current = provider->GetCurrentVersion();
    GetLog()->Write(u"Updated current stamp: %I64i.", current);
  }
  switch (code) {
    case MSG_FILE_HAS_MODS: return stamp < current ? 1 : 0;
    case MSG_GET_TIMESTAMP: return (LRESULT)(LONG)(DWORD)((ULONGLONG)current & 0xFFFFFFFFu);
    default: return (LRESULT)(LONG)(DWORD)((ULONGLONG)current >> 32);
  }
}

// A second start's command line goes into the queue of command lines and
// is carried out from there in order, once nothing waits beneath
// (CCommandLineRunner): never here, beneath whatever this request came in.
LRESULT CNotifyWIndow::OnOpenFile(const CNotifyBlock& block, bool* malformed) {
  CString line;
  LONGLONG id = 0;
  if (!ReadOpenFileBlock(block, &line, &id)) {
    *malformed = true;
    return 0;
  }
  GetLog()->Write(u"MSG_OPEN_FILE, command line: %s (queued as %I64d).", line.GetString(), id);
  // A menu, a drag or a hold that the person gave no answer to would hold
  // the line back for nothing: it ends.
  if (IsCommandWaiting()) EndWaitingLoops(MSG_OPEN_FILE);
  CCommandLineQueue* queue = CCommandLineRunner::GetQueue();
  if (queue == nullptr) {
    GetLog()->Error(u"This program has no queue of command lines; the line is not taken.");
    return (LRESULT)(LONG)HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
  }
  HRESULT hr = S_OK;
  // A line from another sender, queued as it comes; nobody waits for its end.
  if (id == 0) hr = queue->Add(AbsoluteCommandLine(line), CCommandLineQueue::Now(), u"", nullptr);
  if (SUCCEEDED(hr)) {
    CCommandLineRunner::Wake();
    hr = S_OK;
  }
  return (LRESULT)(LONG)hr;
}
