/*
 * Answers the service manager's calls for one object type and runs a timer thread that prompts the
 * main program. A single store, made on first request, owns the folder that does the object work;
 * InitObjType initializes the folder and starts the timer, and a call with a null type stops it.
 * SyncData divides requests into commands, one of which creates a data file, and queries answered
 * as bytes. The timer reads the session count, the folder configuration and the mappings flag,
 * which the object handlers change from other threads.
 */
#include "devsync/SyncStore.h"

#include "app/AppMessages.h"
#include "app/ReminderNotifications.h"
#include "devsync/AppHelper.h"
#include "devsync/FolderConfig.h"
#include "devsync/SyncFolder.h"
#include "devsync/SyncGlobals.h"
#include "devsync/SyncObjHandler.h"
#include "devsync/UtilFiles.h"
#include "exchange/SyncDataProvider.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/system/Event.h"
#include "platform/system/Interlocked.h"
#include "platform/system/Module.h"
#include "platform/system/Mutex.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "storage/DataFileOpen.h"
#include "storage/FileVersionInfo.h"
#include "storage/MainLog.h"
#include "vorbel/NotifyProtocol.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Carries the timer's values to its thread, which copies and deletes them at once. The thread so
// has no need to touch the store object.
struct TimerArgs {
  HANDLE stopEvent;
  DWORD period;
};

DWORD VBQTimerProc(LPVOID parameter) {
  if (parameter == nullptr) return 0;
  auto* args = static_cast<TimerArgs*>(parameter);
  const HANDLE stop = args->stopEvent;
  const DWORD period = args->period;
  delete args;
  // The wait is both the pause and the stop signal: a timeout means that another period has
  // passed, while a set event or a failed wait ends the loop.
  while (WaitForSingleObject(stop, period) == WAIT_TIMEOUT) {
    CLog* log = GetSyncLog();
    // Read as it is changed, interlocked: the sessions count on other threads.
    const LONG sessions = InterlockedCompareExchange(&g_nActiveSessions, 0, 0);
    log->Write(u"VBQTimerProc() - %i active session(s).", sessions);
    if (sessions != 0) {
      log->Write(u"VBQTimerProc() - WM_ACTIVESYNC_TIMER NOT sent due to active sync sessions");
      continue;
    }
    HWND window = FindWindow(u"VBQ_Notify_Class", nullptr);
    if (window == nullptr) {
      log->Write(u"VBQTimerProc() - WM_ACTIVESYNC_TIMER NOT sent because no VBQ app is running");
      continue;
    }
    if (g_pFolderConfig == nullptr) {
      log->Write(u"VBQTimerProc() - WM_ACTIVESYNC_TIMER NOT sent because global config is undefined");
      continue;
    }
    if (!g_bMappingsRead) {
      log->Write(u"VBQTimerProc() - WM_ACTIVESYNC_TIMER NOT sent because the global config was not read");
      continue;
    }
    // The program is asked about the files from a copy, so an upload may replace the mappings in
    // the meantime without disturbing the loop.
    CFolderConfig copy;
    g_pFolderConfig->CopyTo(&copy);
    bool open = false;
    // One open file is enough to send the message, so the loop stops at the first.
    for (int i = 0; i < copy.GetCount() && !open; ++i) {
      CFolderConfigItem* item = copy.GetAt(i);
      if (item == nullptr) {
        log->Write(u"WARN: pCfgItem == NULL");
      } else if (item->m_strDeviceFile.IsEmpty()) {
        log->Write(u"WARN: wszFileName == NULL");
      } else {
        open = CVBQAppHelper::IsFileOpenInApp(item->m_strDeviceFile) != FALSE;
      }
    }
    if (open) {
      PostMessage(window, WM_ACTIVESYNC_TIMER, 0, 0);
      log->Write(u"VBQTimerProc() - WM_ACTIVESYNC_TIMER sent");
    } else {
      log->Write(u"VBQTimerProc() - WM_ACTIVESYNC_TIMER NOT sent because no cofigured file is open by VBQ");
    }
  }
  return 0;
}

// Guards the pointer, not the use of the store: GetSyncStore returns it after the lock is
// released, so ReleaseSyncStore may run only when no caller still works with it.
std::mutex g_storeLock;
CVBQSyncStore* g_pStore = nullptr;

}  // namespace

CVBQSyncStore* GetSyncStore() {
  std::lock_guard<std::mutex> guard(g_storeLock);
  if (g_pStore == nullptr) g_pStore = new CVBQSyncStore;
  return g_pStore;
}

void ReleaseSyncStore() {
  std::lock_guard<std::mutex> guard(g_storeLock);
  delete g_pStore;
  g_pStore = nullptr;
}

void GetModuleVersionBytes(LPCTSTR path, BYTE out[4]) {
  std::memset(out, 0, 4);
  std::u16string file = platform::FindModuleFile(path ? path : u"");
  if (file.empty()) return;
  CFileVersionInfo info(file.c_str());
  const WORD* parts = info.GetVersionParts();
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(parts[i] & 0xFF);
}

// Replaces the file name behind the last backslash: "\Apps\sync.dll" with "vbq.exe" gives
// "\Apps\vbq.exe". The result is empty if the path has no backslash or no such file is found.
CString GetSiblingModule(const CString& libraryPath, LPCTSTR name) {
  int slash = libraryPath.ReverseFind(u'\\');
  if (slash < 0) return CString();
  CString sibling = libraryPath.Left(slash + 1) + name;
  return platform::FindModuleFile(sibling.GetString()).empty() ? CString() : sibling;
}

CVBQSyncStore::CVBQSyncStore() {
  GetSyncLog()->Write(u"CVBQSyncStore::CVBQSyncStore()");
  m_pFolder = std::make_unique<CVBQSyncFolder>();
  // Created without being owned; other processes can tell from the name alone that it exists.
  g_hSyncMutex = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");
}

CVBQSyncStore::~CVBQSyncStore() {
  CDataProvider::ExitRequested();
  if (g_hSyncMutex != nullptr) {
    CloseHandle(g_hSyncMutex);
    g_hSyncMutex = nullptr;
  }
  // The timer thread runs library code: it must be gone before the library is.
  StopTimer(INFINITE);
  m_pFolder.reset();
  if (g_bRapiUsed) ReleaseLog();
}

// Sets the event, waits for the thread and only then closes the event, which the thread itself
// waits on. With INFINITE the thread has ended on return; a shorter wait gives no such promise.
// Without a timer it does nothing, so repeated calls are harmless.
void CVBQSyncStore::StopTimer(DWORD waitMs) {
  if (m_hStopEvent != nullptr) {
    SetEvent(m_hStopEvent);
  }
  if (m_hTimerThread != nullptr) {
    WaitForSingleObject(m_hTimerThread, waitMs);
    CloseHandle(m_hTimerThread);
    m_hTimerThread = nullptr;
  }
  if (m_hStopEvent != nullptr) {
    CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
  }
}

// The store keeps ownership of the folder it returns; null means an unknown type or a missing
// folder.
CVBQSyncFolder* CVBQSyncStore::FindFolder(LPCTSTR objType) {
  if (objType == nullptr || m_pFolder == nullptr) return nullptr;
  return CString(m_pFolder->GetObjTypeName()) == objType ? m_pFolder.get() : nullptr;
}

// A null type is the request to shut down: the timer gets at most a second to end, and the
// folder's own shutdown decides the result. With a type, the timer starts only after the folder
// has been initialized, so a failed call leaves an earlier timer as it was.
BOOL CVBQSyncStore::InitObjType(LPCTSTR objType, IReplObjHandler** handler, UINT partnerBit) {
  CLog* log = GetSyncLog();
  m_uPartnerBit = partnerBit;
  InterlockedExchange(&g_nActiveSessions, 0);  // the timer of an earlier call still reads it
  if (objType == nullptr) {
    log->Write(u"InitObjType() - going down");
    StopTimer(1000);
    return m_pFolder != nullptr && m_pFolder->Shutdown() ? TRUE : FALSE;
  }
  log->Write(u"InitObjType('%s')", objType);
  // Cleared before the type is looked up, so that an unknown type does not leave the caller with a
  // stale pointer.
  if (handler != nullptr) *handler = nullptr;
  CVBQSyncFolder* folder = FindFolder(objType);
  if (folder == nullptr) return FALSE;
  if (!folder->Initialize(handler, partnerBit)) return FALSE;
  // A second InitObjType replaces the timer instead of leaving one behind.
  StopTimer(INFINITE);
  // Manual reset: once set it stays set, so a thread that is busy at that moment still finds it at
  // its next wait.
  m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_hTimerThread = CreateThread(nullptr, 0, VBQTimerProc, new TimerArgs{m_hStopEvent, m_nTimerPeriod}, 0, nullptr);
  return TRUE;
}

BOOL CVBQSyncStore::ObjectNotify(OBJNOTIFY* notify) {
  if (notify == nullptr) return FALSE;
  CString type(std::u16string_view(notify->szObjType, std::char_traits<char16_t>::length(notify->szObjType) < 100
                                                          ? std::char_traits<char16_t>::length(notify->szObjType)
                                                          : 100));
  CVBQSyncFolder* folder = m_pFolder.get();
  if (folder == nullptr || type.CompareNoCase(folder->GetObjTypeName()) != 0) {
    GetSyncLog()->Error(u"CVBQSyncStore::ObjectNotify() object type '%s' not found.", type.GetString());
    return FALSE;
  }
  return folder->ObjectNotify(notify);
}

BOOL CVBQSyncStore::GetObjTypeInfo(OBJTYPEINFO* info) {
  if (info == nullptr) return FALSE;
  // Ends the caller's text inside its field, so that the comparison in FindFolder cannot run past
  // it.
  info->szObjType[99] = 0;
  CVBQSyncFolder* folder = FindFolder(info->szObjType);
  return folder != nullptr ? folder->GetObjTypeInfo(info) : FALSE;
}

BOOL CVBQSyncStore::ReportStatus(LPCTSTR objType, UINT code, UINT param) {
  GetSyncLog()->Write(u"CVBQSyncStore::ReportStatus('%s', %i, 0x%.8x)", objType ? objType : u"", code, param);
  return TRUE;
}

HRESULT CVBQSyncStore::SyncData(SDREQUEST* request) {
  CLog* log = GetSyncLog();
  if (request == nullptr) return E_INVALIDARG;
  request->szObjType[99] = 0;
  log->Write(u"Object type: %s", request->szObjType);
  log->Write(u"Set data: %i", request->fSet);
  log->Write(u"Code: %i", request->uCode);
  log->Write(u"Data len: %i (buffer: 0x%p)", request->cbData, request->lpData);
  HRESULT hr = request->fSet ? SetData(request) : GetData(request);
  log->Write(u"CVBQSyncStore::SyncData() = 0x%.8X", hr);
  return hr;
}

HRESULT CVBQSyncStore::SetData(SDREQUEST* request) {
  CLog* log = GetSyncLog();
  switch (request->uCode) {
    case SYNCDATA_DESKTOP_FAILED:
      log->Write(u"The sync has failed on the desktop side.");
      // The next read setup of an object handler clears this again.
      g_bDesktopFailed = TRUE;
      return S_OK;
    case SYNCDATA_MAPPINGS_CHANGED:
      log->Write(u"the mappings were changed on the device, re-read them.");
      // Cleared before the mappings are read again, which keeps the timer silent while they are
      // out of date.
      g_bMappingsRead = FALSE;
      CVBQSyncObjHandler::ReadFileMappingsFromRegistry(g_uPartnerBit);
      return S_OK;
    case SYNCDATA_CREATE_FILE: {
      // The path must end inside the data: at most cbData bytes are read. A
      // path with a control character is refused, as the remote functions do.
      CString path;
      if (request->lpData != nullptr && request->cbData >= 2) {
        // Counts whole 16-bit units, so 7 bytes give 3 units and the odd byte is ignored. The
        // bytes are copied because the buffer need not be aligned for characters. If none of the
        // units is zero, the path stays empty and is refused below.
        const UINT units = request->cbData / 2;
        std::u16string text(units, u'\0');
        std::memcpy(text.data(), request->lpData, units * 2);
        size_t zero = text.find(u'\0');
        if (zero != std::u16string::npos) path = CString(std::u16string_view(text.data(), zero));
      }
      // MAX_PATH includes the closing zero, so the longest path accepted has MAX_PATH - 1
      // characters.
      if (path.IsEmpty() || path.GetLength() >= MAX_PATH || HasControlCharacter(path)) {
        // Kept as well as returned, so that a later SYNCDATA_CREATE_RESULT query reports a refusal
        // too.
        m_hrLastCreate = E_INVALIDARG;
        return m_hrLastCreate;
      }
      log->Write(u"Create the '%s' file.", path.GetString());
      m_hrLastCreate = DoCreateDatabase(path, nullptr);
      return m_hrLastCreate;
    }
    default:
      return E_INVALIDARG;
  }
}

HRESULT CVBQSyncStore::GetData(SDREQUEST* request) {
  CLog* log = GetSyncLog();
  UINT needed;
  switch (request->uCode) {
    case SYNCDATA_PARTNER_BIT: needed = 1; break;
    case SYNCDATA_CREATE_RESULT: needed = 4; break;
    case SYNCDATA_VERSIONS: needed = 8; break;
    default: return E_INVALIDARG;
  }
  // A caller first asks with no buffer to learn the size; a buffer smaller
  // than the answer gets nothing written into it.
  const bool write = request->lpData != nullptr && request->cbData >= needed;
  // The size needed is reported in every case, and S_OK is returned even when the buffer was too
  // small. The caller has to compare this value with its own buffer size to know whether data was
  // written.
  request->cbData = needed;
  if (!write) return S_OK;
  BYTE* data = request->lpData;
  switch (request->uCode) {
    case SYNCDATA_PARTNER_BIT:
      log->Write(u"Setting the partner bit to %i.", m_uPartnerBit);
      data[0] = static_cast<BYTE>(m_uPartnerBit & 0xFF);
      break;
    case SYNCDATA_CREATE_RESULT: {
      log->Write(u"Setting the last file create result to 0x%.8X.", m_hrLastCreate);
      auto value = static_cast<DWORD>(m_hrLastCreate);
      // Written with the highest byte first, whatever the processor's own order: 0x80070057
      // becomes 80 07 00 57.
      for (int i = 0; i < 4; ++i) data[i] = static_cast<BYTE>(value >> (24 - 8 * i));
      break;
    }
    case SYNCDATA_VERSIONS: {
      // Bytes 0 to 3 take the version of the sync module and bytes 4 to 7 that of the main
      // program; a part whose file is not found stays 0.
      std::memset(data, 0, 8);
      CString path = GetSyncModulePath();
      if (path.IsEmpty()) break;
      GetModuleVersionBytes(path, data);
      log->Write(u"Module: %s, version: %i.%i.%i.%i.", path.GetString(), data[0], data[1], data[2], data[3]);
      CString program = GetSiblingModule(path, u"vbq.exe");
      if (program.IsEmpty()) program = GetSiblingModule(path, u"vorbel.exe");
      if (program.IsEmpty()) {
        log->Write(u"The VBQ executable cannot be found.");
      } else {
        GetModuleVersionBytes(program, data + 4);
      }
      break;
    }
  }
  return S_OK;
}

HRESULT CVBQSyncStore::CreateDatabase(LPCTSTR path, LPCTSTR login, LPCTSTR password, BOOL b31, BOOL bSQLite,
                                      BOOL bSQLCe, CString* createdName) {
  CLog* log = GetSyncLog();
  std::unique_ptr<CSyncDataProvider> provider(CSyncDataProvider::CreateSyncDataProvider(b31, bSQLite, bSQLCe));
  HRESULT hr = provider != nullptr ? S_OK : StoreNotMade();
  log->Write(u"CreateSyncDataProvider() = 0x%.8x", hr);
  CString file(path);
  // File names for this engine end in x: "a.vbd" becomes "a.vbdx". Setting bit 0x20 turns X into
  // x, so "a.VBDX" is left as it is.
  if (bSQLCe && !file.IsEmpty() && (file[file.GetLength() - 1] | 0x20) != u'x') file += u"x";
  // Set before the provider is tested, so the caller learns the name even when no provider could
  // be made.
  if (createdName != nullptr) *createdName = file;
  if (provider == nullptr) return hr;
  log->Write(u"Creating database `%s` using provider...", file.GetString());
  hr = provider->CreateDatabase(file, login, password);
  log->Write(u"Create db using provider = 0x%.8x", hr);
  log->Write(u"Closing data provider...");
  provider->Close();
  log->Write(u"Releasing data provider...");
  provider.reset();
  return hr;
}

// Puts the creation between a start and an end notice. Whatever the creation throws is caught and
// turned into E_FAIL, so the end notice still goes out and the caller gets a result code.
HRESULT CVBQSyncStore::DoCreateDatabase(LPCTSTR path, CString* createdName) {
  CLog* log = GetSyncLog();
  log->Write(u"Notifying main application (start)...");
  NotifyReminderServiceCreateStart(path);
  HRESULT hr = E_FAIL;
  try {
    log->Write(u"Going to create db...");
    const STORE_ENGINE engine = EngineForNewFile();
    // The lambda takes the engine as a parameter because a fallback may run it again with another
    // one; createdName then holds the name of the last attempt.
    hr = TryWithAdoCeFallback(engine, AdoCeSwitch::kKeep, [&](const STORE_ENGINE& tried, BOOL) {
      HRESULT created = CreateDatabase(path, u"", u"", tried.bADOCE31, tried.bSQLite, tried.bSQLCe, createdName);
      log->Write(u"Create DB = 0x%.8x", created);
      return created;
    });
  } catch (...) {
    log->Error(u"Unhandled error creating a database.");
    hr = E_FAIL;
  }
  log->Write(u"Notifying main application (end)...");
  NotifyReminderServiceCreateEnd(path);
  return hr;
}
