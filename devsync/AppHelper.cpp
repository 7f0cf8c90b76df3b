#include "devsync/AppHelper.h"
#include "devsync/SyncGlobals.h"
#include "devsync/SyncMark.h"

#include "app/AppMessages.h"
#include "app/ReminderNotifications.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "platform/system/Thread.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "vorbel/NotifyProtocol.h"

#include <cstring>

namespace {

// Copies the path with its zero into a 260-unit field; false when it does not fit.
bool PutPath(BYTE* field, LPCTSTR file) {
  CString path(file ? file : u"");
  if (path.GetLength() >= NOTIFY_PATH_CHARS) return false;
  std::memcpy(field, path.GetString(), (path.GetLength() + 1) * sizeof(TCHAR));
  return true;
}

// The main program's reply; false when none came: no main program runs, or
// the request failed or timed out (the program ended meanwhile, say).
bool AskApp(COPYDATASTRUCT* data, LRESULT* reply) {
  *reply = 0;
  try {
    HWND window = FindWindow(u"VBQ_Notify_Class", nullptr);
    if (window == nullptr) return false;
    DWORD_PTR result = 0;
    if (SendMessageTimeout(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(data), SMTO_NORMAL,
                           CVBQAppHelper::kAppTimeout, &result) == 0) {
      return false;
    }
    *reply = static_cast<LRESULT>(result);
    return true;
  } catch (...) {
    return false;
  }
}

// A FILE_STAMP_MESSAGE_DATA block; false when the path does not fit.
bool PutStampBlock(BYTE (&block)[FILE_STAMP_MESSAGE_DATA_SIZE], LPCTSTR file, LONGLONG stamp) {
  const DWORD version = 1;
  std::memcpy(block + NOTIFY_VERSION_OFFSET, &version, 4);
  if (!PutPath(block + NOTIFY_FILE_OFFSET, file)) return false;
  std::memcpy(block + FILE_STAMP_OFFSET, &stamp, 8);
  return true;
}

bool SendStamp(ULONG_PTR code, LPCTSTR file, LONGLONG stamp, LRESULT* reply) {
  BYTE block[FILE_STAMP_MESSAGE_DATA_SIZE] = {};
  *reply = 0;
  if (!PutStampBlock(block, file, stamp)) return false;
  COPYDATASTRUCT data{code, sizeof(block), block};
  return AskApp(&data, reply);
}

// A FILE_MESSAGE_DATA block at the start of `block` (at least that size);
// false (logged) when the path does not fit.
bool PutFileBlock(BYTE* block, DWORD parameter, LPCTSTR file) {
  const DWORD version = 1;
  std::memcpy(block + NOTIFY_VERSION_OFFSET, &version, 4);
  std::memcpy(block + FILE_MODE_OFFSET, &parameter, 4);
  if (PutPath(block + FILE_FILE_OFFSET, file)) return true;
  GetSyncLog()->Error(u"The path '%s' does not fit a request.", file ? file : u"");
  return false;
}

// Sends the request until the program takes it: while it refuses it beside
// a job of its own, again a second later, until the wait's bound or the
// process's end. The last reply; 0 when no program answered (it ended, say:
// the file is no longer its).
LRESULT AskUntilTaken(COPYDATASTRUCT* data, LPCTSTR what) {
  LRESULT reply = 0;
  if (!AskApp(data, &reply) || !CVBQAppHelper::IsRefused(reply)) return reply;
  CLog* log = GetSyncLog();
  log->Write(u"The main program runs a job of its own; %s is asked again every second.", what);
  for (DWORD waited = 0; waited < CVBQAppHelper::kMaxJobWaitSeconds && !CDataProvider::IsExitRequested();
       ++waited) {
    Sleep(1000);
    if (!AskApp(data, &reply)) return 0;
    if (!CVBQAppHelper::IsRefused(reply)) {
      log->Write(u"The main program took %s.", what);
      return reply;
    }
  }
  log->Error(u"The main program still runs its job; %s is given up.", what);
  return reply;
}

// The stamp's halves are plain 32-bit words, so a low half may read as a
// refusal (either of the two); a high half never does (the stamp would be
// below 0). A low half is asked on either side of the high half, and a round
// that saw a refusal or a moving stamp is asked again, this many times before
// the caller hears that the program is busy.
constexpr int kStampRounds = 3;

LONGLONG JoinHalves(LRESULT high, LRESULT low) {
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | static_cast<DWORD>(low));
}

enum class StampCheck { kSame, kOther, kRefused, kSilent };

// Whether the program's stamp is `stamp`, asked with its change test, whose
// answers (1 newer, 0 not) never read as a refusal: newer than stamp - 1
// and not newer than stamp. Asked in that order, a stamp that only grows is
// `stamp` at both answers. *refusal is the refusal heard (kRefused).
StampCheck CheckStamp(LPCTSTR file, LONGLONG stamp, HRESULT* refusal) {
  LRESULT newerThanBelow = 0;
  LRESULT newerThanIt = 0;
  if (!SendStamp(MSG_FILE_HAS_MODS, file, stamp - 1, &newerThanBelow)) return StampCheck::kSilent;
  if ((*refusal = CVBQAppHelper::RefusalOf(newerThanBelow)) != S_OK) return StampCheck::kRefused;
  if (newerThanBelow != 1) return StampCheck::kOther;
  if (!SendStamp(MSG_FILE_HAS_MODS, file, stamp, &newerThanIt)) return StampCheck::kSilent;
  if ((*refusal = CVBQAppHelper::RefusalOf(newerThanIt)) != S_OK) return StampCheck::kRefused;
  return newerThanIt == 0 ? StampCheck::kSame : StampCheck::kOther;
}

constexpr DWORD kMaxLoadWaitSeconds = 3600;

// A text value of at most 259 characters; a value of another type reads as
// ERROR_INVALID_DATA.
LONG ReadFolderValue(HKEY key, LPCTSTR name, CString* text) {
  TCHAR buffer[MAX_PATH] = {};
  DWORD size = sizeof(buffer) - sizeof(TCHAR);
  DWORD type = 0;
  LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  if (result == ERROR_SUCCESS && type != REG_SZ) result = ERROR_INVALID_DATA;
  if (result == ERROR_SUCCESS) *text = buffer;
  return result;
}

// The program's refusal, said in the log: a counter it cannot read ends the
// work on the file at once, and no wait would mend it.
HRESULT Refused(HRESULT refusal) {
  if (refusal == NOTIFY_E_COUNTER_UNREAD) GetSyncLog()->Error(u"%s", CVBQAppHelper::kCounterUnreadText);
  return refusal;
}

}  // namespace

LRESULT CVBQAppHelper::SendToApp(COPYDATASTRUCT* data) {
  LRESULT reply = 0;
  AskApp(data, &reply);
  return reply;
}

LRESULT CVBQAppHelper::SendFileMessage(ULONG_PTR code, DWORD parameter, LPCTSTR file, BOOL toReminderService) {
  BYTE block[FILE_MESSAGE_DATA_SIZE] = {};
  if (!PutFileBlock(block, parameter, file)) return 0;
  COPYDATASTRUCT data{code, sizeof(block), block};
  LRESULT reply = SendToApp(&data);
  if (toReminderService) SendToReminderService(&data);
  return reply;
}

BOOL CVBQAppHelper::IsRefused(LRESULT reply) {
  return static_cast<LONG>(reply) == static_cast<LONG>(NOTIFY_E_JOB_RUNNING) ? TRUE : FALSE;
}

HRESULT CVBQAppHelper::RefusalOf(LRESULT reply) {
  const LONG word = static_cast<LONG>(reply);
  if (word == static_cast<LONG>(NOTIFY_E_JOB_RUNNING)) return NOTIFY_E_JOB_RUNNING;
  if (word == static_cast<LONG>(NOTIFY_E_COUNTER_UNREAD)) return NOTIFY_E_COUNTER_UNREAD;
  return S_OK;
}

LPCTSTR CVBQAppHelper::RefusalText(HRESULT refusal) {
  return refusal == NOTIFY_E_COUNTER_UNREAD ? kCounterUnreadText : kJobRunningText;
}

LRESULT CVBQAppHelper::NotifySyncStart(DWORD mode, LPCTSTR file, BOOL toReminderService, CVBQSyncMark& mark) {
  BYTE block[SYNC_START_MESSAGE_DATA_SIZE] = {};
  if (!PutFileBlock(block, mode, file)) return 0;
  // The mark is there before the program hears of the sync, so that its
  // wait never looks for a mark not yet made; without one the start has the
  // older layout, and the program watches the library's mutex instead.
  COPYDATASTRUCT data{MSG_SYNC_START, FILE_MESSAGE_DATA_SIZE, block};
  if (mark.Take()) {
    const DWORD processId = mark.ProcessId();
    const DWORD number = mark.Number();
    std::memcpy(block + SYNC_START_PROCESS_OFFSET, &processId, 4);
    std::memcpy(block + SYNC_START_NUMBER_OFFSET, &number, 4);
    data.cbData = SYNC_START_MESSAGE_DATA_SIZE;
  }
  const LRESULT reply = AskUntilTaken(&data, u"the sync's start");
  if (IsRefused(reply)) {
    mark.Drop();
    return reply;  // nothing begins
  }
  // The reminder service reads the file layout.
  COPYDATASTRUCT toService{MSG_SYNC_START, FILE_MESSAGE_DATA_SIZE, block};
  if (toReminderService) SendToReminderService(&toService);
  return reply;
}

LRESULT CVBQAppHelper::NotifySyncEnd(DWORD mode, LPCTSTR file, BOOL toReminderService, CVBQSyncMark& mark) {
  BYTE block[FILE_MESSAGE_DATA_SIZE] = {};
  LRESULT reply = 0;
  if (PutFileBlock(block, mode, file)) {
    COPYDATASTRUCT data{MSG_SYNC_END, sizeof(block), block};
    reply = AskUntilTaken(&data, u"the sync's end");
    if (toReminderService) SendToReminderService(&data);
  }
  mark.Drop();
  return reply;
}

BOOL CVBQAppHelper::IsFileOpenInApp(LPCTSTR file) {
  return SendFileMessage(MSG_FILE_IN_USE, 0, file, FALSE) != 0 ? TRUE : FALSE;
}

int CVBQAppHelper::GetOpenFileType(LPCTSTR file) {
  return static_cast<int>(SendFileMessage(MSG_GET_OPENFILETYPE, 0, file, FALSE));
}

HRESULT CVBQAppHelper::GetFileTimestamp(LPCTSTR file, LONGLONG newerThan, LONGLONG* pStamp) {
  for (int round = 0; round < kStampRounds; ++round) {
    LRESULT low = 0;
    LRESULT high = 0;
    LRESULT lowAgain = 0;
    if (!SendStamp(MSG_GET_TIMESTAMP, file, newerThan, &low) ||
        !SendStamp(MSG_GET_TIMESTAMP_HI, file, newerThan, &high)) {
      return S_FALSE;
    }
    if (const HRESULT refusal = RefusalOf(high); refusal != S_OK) return Refused(refusal);
    if (!SendStamp(MSG_GET_TIMESTAMP, file, newerThan, &lowAgain)) return S_FALSE;
    // Two lows that differ saw a refusal, or a stamp that moved on: the high
    // between them may belong to either.
    if (static_cast<DWORD>(low) != static_cast<DWORD>(lowAgain)) continue;
    const LONGLONG stamp = JoinHalves(high, low);
    if (RefusalOf(low) != S_OK) {
      HRESULT refusal = S_OK;
      const StampCheck check = CheckStamp(file, stamp, &refusal);
      if (check == StampCheck::kRefused) return Refused(refusal);
      if (check == StampCheck::kSilent) return S_FALSE;
      if (check == StampCheck::kOther) continue;
    }
    *pStamp = stamp;
    return S_OK;
  }
  GetSyncLog()->Write(u"The app did not tell one whole timestamp in %i rounds.", kStampRounds);
  return NOTIFY_E_JOB_RUNNING;
}

HRESULT CVBQAppHelper::SetFileTimestamp(LPCTSTR file, LONGLONG stamp) {
  BYTE block[FILE_STAMP_MESSAGE_DATA_SIZE] = {};
  if (!PutStampBlock(block, file, stamp)) {
    GetSyncLog()->Error(u"The path '%s' does not fit a request.", file ? file : u"");
    return E_INVALIDARG;
  }
  COPYDATASTRUCT data{MSG_SET_TIMESTAMP, sizeof(block), block};
  const LRESULT reply = AskUntilTaken(&data, u"the new stamp");
  const HRESULT refusal = RefusalOf(reply);
  if (refusal != S_OK) return Refused(refusal);
  return reply != 0 ? S_OK : S_FALSE;
}

CString CVBQAppHelper::GetInstallFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return CString();
  }
  CLog* log = GetSyncLog();
  CString folder;
  log->Write(u"Reading InstallDir...");
  LONG result = ReadFolderValue(key, u"InstallDir", &folder);
  if (result != ERROR_SUCCESS) {
    log->Write(u"InstallDir returned 0x%.8x, reading InstlDir...", static_cast<DWORD>(result));
    result = ReadFolderValue(key, u"InstlDir", &folder);
    if (result != ERROR_SUCCESS) {
      log->Write(u"InstlDir returned 0x%.8x", static_cast<DWORD>(result));
      RegCloseKey(key);
      return CString();
    }
  }
  log->Write(u"InstallDir = `%s`", folder.GetString());
  RegCloseKey(key);
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\') folder += u"\\";
  return folder;
}

void WaitWhileAppLoads() {
  // Asked to end, the process waits for nothing new.
  if (CDataProvider::IsExitRequested()) return;
  HWND window = FindWindow(u"VBQ_Notify_Class", nullptr);
  if (window == nullptr) return;
  DWORD_PTR loading = 0;
  if (SendMessageTimeout(window, WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, CVBQAppHelper::kAppTimeout, &loading) == 0 ||
      loading == 0) {
    return;
  }
  GetSyncLog()->Write(u"File is being loaded, waiting for the loading to finish");
  for (DWORD waited = 0; loading != 0 && waited < kMaxLoadWaitSeconds && !CDataProvider::IsExitRequested();
       ++waited) {
    Sleep(1000);
    window = FindWindow(u"VBQ_Notify_Class", nullptr);
    if (window == nullptr) break;
    loading = 0;
    SendMessageTimeout(window, WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, CVBQAppHelper::kAppTimeout, &loading);
  }
  GetSyncLog()->Write(u"The wait is over");
}
