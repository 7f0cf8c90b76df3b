#include "tools/util/VBQUtil.h"

#include "app/InstallDefaults.h"
#include "app/ReminderSvcController.h"
#include "devsync/UtilFiles.h"
#include "platform/com/ComInit.h"
#include "platform/system/Event.h"
#include "platform/system/FileFind.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "platform/system/SpecialFolders.h"
#include "platform/system/TempFile.h"
#include "platform/system/Thread.h"
#include "storage/Log.h"
#include "storage/MainLog.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The installation defaults built into the program (vorbel_install_script).
extern const char kInstallScript[];

namespace {

CLog* g_pLog = nullptr;

// The end request, and the loaded library's own (its storage code, lock
// waits included, is a copy of its own) while a worker may run. Both change
// together under the lock, so that the worker knows, as it is done, whether
// an end may have called into the library: the end calls it outside the lock
// (the worker never waits for the library's handling of an end), so such a
// library stays loaded until the process, asked to end, is gone.
std::mutex g_endLock;
bool g_endRequested = false;
void (*g_libraryExitRequested)() = nullptr;

std::function<void(UtilStep)> g_stepHook;

void ReachStep(UtilStep step) {
  if (g_stepHook) g_stepHook(step);
}

const platform::ProcessHookListing kEndRequestListing{"vbqutil's end request", [] {
  std::lock_guard<std::mutex> guard(g_endLock);
  return platform::NumberReading(g_endRequested ? 1 : 0);
}};
const platform::ProcessHookListing kStepHookListing{
    "vbqutil's step hook", [] { return platform::InstalledReading(static_cast<bool>(g_stepHook)); }};

// Lets an end reach the library from now on; false (and it does not) when
// one came before: the work is not to begin.
bool PublishLibraryExit(void (*libraryExitRequested)()) {
  std::lock_guard<std::mutex> guard(g_endLock);
  if (g_endRequested) return false;
  g_libraryExitRequested = libraryExitRequested;
  return true;
}

// No end reaches the library from now on; false when one may have (it may
// still run there): the library must stay loaded.
bool WithdrawLibraryExit() {
  std::lock_guard<std::mutex> guard(g_endLock);
  const bool reached = g_endRequested && g_libraryExitRequested != nullptr;
  g_libraryExitRequested = nullptr;
  return !reached;
}

CLog* GetUtilLog() {
  if (g_pLog != nullptr) return g_pLog;
  TCHAR folder[MAX_PATH + 1] = {};
  GetTempPath(MAX_PATH, folder);
  CString path = CString(folder) + u"VBQUtil.log";
  g_pLog = new CLog(path, FALSE, u"VBQUtil.exe");
  g_pLog->SetMaxSize(64000);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueEx(key, u"VBQUtilLogEnabled", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        value != 0) {
      g_pLog->SetEnabled(TRUE);
    }
    RegCloseKey(key);
  }
  SetMainLog(g_pLog);
  return g_pLog;
}

void ReleaseUtilLog() {
  SetMainLog(nullptr);
  delete g_pLog;
  g_pLog = nullptr;
}

HRESULT FromWin32(DWORD error) {
  return static_cast<LONG>(error) > 0 ? HRESULT_FROM_WIN32(error) : static_cast<HRESULT>(error);
}

// The install folder with a trailing backslash, or empty.
CString GetInstallDir() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return CString();
  }
  CString folder;
  for (LPCTSTR name : {u"InstallDir", u"InstlDir"}) {
    TCHAR buffer[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH * sizeof(TCHAR);
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
      folder = buffer;
      break;
    }
  }
  RegCloseKey(key);
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\') folder += u"\\";
  return folder;
}

// TRUE when `path` names a file right inside `folder`: no sub-folder, no "."
// or ".."; either separator counts, and letter case as the caller says.
bool IsFileIn(CString folder, CString path, bool ignoreCase) {
  folder.Replace(u'/', u'\\');
  path.Replace(u'/', u'\\');
  if (folder.IsEmpty()) return false;
  if (folder[folder.GetLength() - 1] != u'\\') folder += u"\\";
  if (path.GetLength() <= folder.GetLength()) return false;
  CString head = path.Left(folder.GetLength());
  if (ignoreCase ? head.CompareNoCase(folder) != 0 : head != folder) return false;
  CString name = path.Mid(folder.GetLength());
  return name.Find(u'\\') < 0 && name != u"." && name != u"..";
}

// The library a request names is loaded only from the install folder: the
// request file is outside input, and a library it names runs in this process.
bool IsInInstallFolder(const CString& library) { return IsFileIn(GetInstallDir(), library, true); }

// Request and response files lie in the temporary folder, where the library
// makes them: a request is outside input, and the response is written to the
// path it names.
bool IsInTempFolder(const CString& path) {
  TCHAR folder[MAX_PATH + 1] = {};
  DWORD length = GetTempPath(MAX_PATH, folder);
  return length > 0 && length <= MAX_PATH && IsFileIn(folder, path, false);
}

// A file-verb worker: reads the request, calls the library's export, writes
// the response over the request file.
struct Request {
  std::vector<CString> lines;
  const CString* Line(size_t index) const { return index < lines.size() ? &lines[index] : nullptr; }
  LONGLONG Stamp(size_t index) const {
    LONGLONG value = 0;
    if (const CString* line = Line(index)) ParseUtilNumber(*line, &value);
    return value;
  }
  BOOL Utf8(size_t index) const {
    const CString* line = Line(index);
    return line != nullptr && !line->IsEmpty() && (*line)[0] == u'1';
  }
};

constexpr size_t kStampLine = 3;
constexpr size_t kDatasetLine = 4;
constexpr size_t kEncodingLine = 5;

// What a file verb reads and what it says on the way.
struct WorkerSteps {
  LPCSTR exportName = nullptr;
  // Logged before each request line after the first three (every verb's), in order.
  std::vector<LPCTSTR> moreLines{};
  bool needsDataset = false;
  bool logsEncoding = false;
  LPCTSTR missingParams = u"One of the required input params is NULL";
  LPCTSTR noFunction = u"Unable to obtain function address, hr = 0x%.8x";
  LPCTSTR calling = u"Querying...";
};

// Reads the request's lines in order, saying before each which one it
// reads, up to the first one that cannot be read.
void ReadRequest(const CString& requestFile, const WorkerSteps& steps, Request* request, CLog* log) {
  CUtilLineReader reader(requestFile);
  HRESULT openError = S_OK;
  if (!reader.IsOpen(&openError)) {
    log->Error(u"Error opening input file, hr = 0x%.8x", openError);
    return;
  }
  std::vector<LPCTSTR> names = {u"Reading VBD name...", u"Reading DLL name...", u"Reading out name..."};
  names.insert(names.end(), steps.moreLines.begin(), steps.moreLines.end());
  for (LPCTSTR name : names) {
    log->Write(name);
    CString line;
    if (!reader.ReadLine(&line)) return;
    request->lines.push_back(line);
  }
  log->Write(u"All config params are read successfully");
}

void LogEncoding(const Request& request, CLog* log) {
  const CString* encoding = request.Line(kEncodingLine);
  const auto address = reinterpret_cast<std::uintptr_t>(encoding != nullptr ? encoding->GetString() : nullptr);
  log->Write(u"Encoding ptr is 0x%.8x", static_cast<DWORD>(address));
  if (encoding == nullptr) {
    log->Write(u"Encoding is not specified");
  } else if (!encoding->IsEmpty()) {
    log->Write(u"Encoding: `%s`", encoding->GetString());
    log->Write(u"bIsUTF8: %i", request.Utf8(kEncodingLine));
  }
}

using Call = std::function<HRESULT(FARPROC, const Request&, std::vector<CString>* response)>;

HRESULT RunWorker(const CString& requestFile, const WorkerSteps& steps, const Call& call) {
  CLog* log = GetUtilLog();
  if (!IsInTempFolder(requestFile)) {
    log->Error(u"The request file '%s' is not in the temporary folder.", requestFile.GetString());
    return E_ACCESSDENIED;
  }
  Request request;
  ReadRequest(requestFile, steps, &request, log);
  if (steps.logsEncoding) LogEncoding(request, log);
  std::vector<size_t> required = {0, 1, 2};
  if (steps.needsDataset) required.push_back(kDatasetLine);
  for (size_t index : required) {
    if (request.Line(index) == nullptr || request.Line(index)->IsEmpty()) {
      log->Error(steps.missingParams);
      return E_INVALIDARG;
    }
  }
  if (!IsInTempFolder(request.lines[2])) {
    log->Error(u"The response file '%s' is not in the temporary folder.", request.lines[2].GetString());
    return E_ACCESSDENIED;
  }
  const CString& library = request.lines[1];
  if (!IsInInstallFolder(library)) {
    log->Error(u"The library '%s' is not in the install folder.", library.GetString());
    return E_ACCESSDENIED;
  }
  log->Write(u"Loading the lib...");
  HMODULE module = LoadLibrary(library);
  if (module == nullptr) {
    HRESULT hr = FromWin32(GetLastError());
    log->Error(u"Unable to load the dll, hr = 0x%.8x", hr);
    return hr;
  }
  log->Write(u"Locating the func...");
  FARPROC function = GetProcAddress(module, steps.exportName);
  if (function == nullptr) {
    HRESULT hr = FromWin32(GetLastError());
    log->Error(steps.noFunction, hr);
    FreeLibrary(module);
    return hr;
  }
  // From here an end request reaches the library as well; one that came
  // before is answered now: the work is not begun.
  ReachStep(UtilStep::kBeforeWork);
  if (!PublishLibraryExit(reinterpret_cast<void (*)()>(GetProcAddress(module, "Util_ExitRequested")))) {
    log->Error(u"Asked to end before the work began, nothing is done.");
    FreeLibrary(module);
    return HRESULT_FROM_WIN32(ERROR_CANCELLED);
  }
  log->Write(steps.calling);
  std::vector<CString> response;
  HRESULT hr = call(function, request, &response);
  SetLastError(0);
  HRESULT written = WriteUtilLines(request.lines[2], response);
  if (FAILED(written)) {
    log->Error(u"Unable to create a response file, hr = 0x%.8x", written);
    hr = written;
  }
  ReachStep(UtilStep::kBeforeUnload);
  if (WithdrawLibraryExit()) {
    FreeLibrary(module);
  } else {
    log->Write(u"Asked to end while the library was loaded: it stays loaded.");
  }
  return hr;
}

CString Number(LONGLONG value, bool wide) {
  CString text;
  if (wide) {
    text.Format(u"%I64i", value);
  } else {
    text.Format(u"%i", static_cast<int>(value));
  }
  return text;
}

// Takes a heap text of the library and frees it.
CString TakeText(LPTSTR text) {
  CString value = OneLine(text);
  std::free(text);
  return value;
}

HRESULT CreateVBDFile(const CString& requestFile) {
  const WorkerSteps steps{.exportName = "Util_CreateVBDFile"};
  return RunWorker(requestFile, steps, [](FARPROC function, const Request& request, std::vector<CString>* response) {
    auto worker = reinterpret_cast<HRESULT (*)(LPCWSTR, LPWSTR*, LPWSTR*)>(function);
    LPWSTR error = nullptr;
    LPWSTR created = nullptr;
    HRESULT hr = worker(request.lines[0], &error, &created);
    *response = {Number(hr, false), TakeText(error), TakeText(created)};
    CLog* log = GetUtilLog();
    log->Write(u"Result: %s", (*response)[0].GetString());
    log->Write(u"Error text: `%s`", (*response)[1].GetString());
    log->Write(u"Created file: `%s`", (*response)[2].GetString());
    return hr;
  });
}

HRESULT CheckHasModifications(const CString& requestFile) {
  const WorkerSteps steps{.exportName = "Util_GetHasModifications", .moreLines = {u"Reading newer than..."}};
  return RunWorker(requestFile, steps, [](FARPROC function, const Request& request, std::vector<CString>* response) {
    auto worker = reinterpret_cast<HRESULT (*)(LPCWSTR, LONGLONG, BOOL*, LONGLONG*, LPWSTR*)>(function);
    BOOL changed = FALSE;
    LONGLONG current = 0;
    LPWSTR error = nullptr;
    HRESULT hr = worker(request.lines[0], request.Stamp(kStampLine), &changed, &current, &error);
    *response = {changed ? u"1" : u"0", Number(current, true), Number(hr, false), TakeText(error)};
    return hr;
  });
}

HRESULT GetModifications(const CString& requestFile) {
  const WorkerSteps steps{
      .exportName = "Util_GetModifications",
      .moreLines = {u"Reading newer than...", u"Reading CSV name...", u"Reading requested encoding..."},
      .needsDataset = true,
      .logsEncoding = true,
      .noFunction = u"Unable to obtain a function address, hr = 0x%.8x"};
  return RunWorker(requestFile, steps, [](FARPROC function, const Request& request, std::vector<CString>* response) {
    auto worker = reinterpret_cast<HRESULT (*)(LPCWSTR, LPCWSTR, LONGLONG, LONGLONG*, LPWSTR*, BOOL)>(function);
    LONGLONG stamp = 0;
    LPWSTR error = nullptr;
    HRESULT hr = worker(request.lines[0], request.lines[kDatasetLine], request.Stamp(kStampLine), &stamp, &error,
                        request.Utf8(kEncodingLine));
    *response = {Number(stamp, true), Number(hr, false), TakeText(error)};
    return hr;
  });
}

HRESULT ApplyModifications(const CString& requestFile) {
  const WorkerSteps steps{
      .exportName = "Util_ApplyModifications",
      .moreLines = {u"Reading last sync stamp...", u"Reading CSV name...", u"Reading file encoding..."},
      .needsDataset = true,
      .missingParams = u"One of the required params is NULL",
      .noFunction = u"Unable to obtain function entry point, hr = 0x%.8x",
      .calling = u"Applying..."};
  return RunWorker(requestFile, steps, [](FARPROC function, const Request& request, std::vector<CString>* response) {
    auto worker = reinterpret_cast<HRESULT (*)(LPCWSTR, LPCWSTR, LONGLONG, LPWSTR*, BOOL)>(function);
    LPWSTR error = nullptr;
    HRESULT hr = worker(request.lines[0], request.lines[kDatasetLine], request.Stamp(kStampLine), &error,
                        request.Utf8(kEncodingLine));
    *response = {Number(hr, false), TakeText(error)};
    return hr;
  });
}

// Registers the New-menu library from the install folder (never from the
// library search path, where another file of that name could stand).
bool RegisterComServer(LPCTSTR fileName) {
  CString folder = GetInstallDir();
  if (folder.IsEmpty()) return false;
  HMODULE module = LoadLibrary(folder + fileName);
  if (module == nullptr) return false;
  auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
  HRESULT hr = registerServer != nullptr ? registerServer() : E_FAIL;
  FreeLibrary(module);
  return SUCCEEDED(hr);
}

void DeleteLeftoverFiles() {
  CString folder = GetInstallDir();
  if (!folder.IsEmpty()) {
    WIN32_FIND_DATA found{};
    HANDLE find = FindFirstFile(folder + u"*.delme", &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        CString file = folder + found.cFileName;
        SetFileAttributes(file, FILE_ATTRIBUTE_NORMAL);
        DeleteFile(file);
      } while (FindNextFile(find, &found));
      FindClose(find);
    }
  }
  // A replaced reminder service library left behind in the Windows folder.
  TCHAR windows[MAX_PATH + 1] = {};
  if (SHGetSpecialFolderPath(nullptr, windows, CSIDL_WINDOWS, FALSE)) {
    CString leftover = CString(windows) + u"\\VBQRemindSvc.dll.delme";
    SetFileAttributes(leftover, FILE_ATTRIBUTE_NORMAL);
    DeleteFile(leftover);
  }
}

}  // namespace

CString RemoveVerb(const CString& commandLine, LPCTSTR verb) {
  int at = commandLine.Find(verb);
  if (at < 0) return commandLine;
  return commandLine.Left(at) + commandLine.Mid(at + static_cast<int>(std::char_traits<char16_t>::length(verb)));
}

CString TrimWhitespace(const CString& text) {
  CString trimmed(text);
  trimmed.Trim(u" \n\r\t");
  return trimmed;
}

CString StripQuotes(const CString& text) {
  int length = text.GetLength();
  if (length >= 3 && text[0] == u'"' && text[length - 1] == u'"') return text.Mid(1, length - 2);
  return text;
}

void VBQUtilEndRequested() {
  void (*libraryExitRequested)() = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_endLock);
    g_endRequested = true;
    libraryExitRequested = g_libraryExitRequested;
  }
  if (libraryExitRequested != nullptr) libraryExitRequested();
}

bool ExchangeUtilEndRequested(bool requested) {
  std::lock_guard<std::mutex> guard(g_endLock);
  return std::exchange(g_endRequested, requested);
}

std::function<void(UtilStep)> ExchangeUtilStepHook(std::function<void(UtilStep)> hook) {
  return std::exchange(g_stepHook, std::move(hook));
}

int VBQUtilMain(LPCTSTR commandLine) {
  CLog* log = GetUtilLog();
  CString line(commandLine != nullptr ? commandLine : u"");
  log->Enter(u"WinMain('%s')", line.GetString());
  HRESULT result = S_OK;
  try {
    if (!line.IsEmpty()) {
      if (line.Find(u"wakeup") >= 0) {
        HANDLE event = CreateEvent(nullptr, FALSE, FALSE, u"VBQREMNOTIFY");
        if (event != nullptr) {
          SetEvent(event);
          Sleep(1000);
          CloseHandle(event);
        }
      }
      if (line.Find(u"startservice") >= 0) {
        // Setting the installation up: first what its installer writes into
        // the registry, the install folder being this program's.
        ApplyInstallDefaults(kInstallScript, true);
        DWORD keep = 1;
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, KEY_READ, &key) == ERROR_SUCCESS) {
          DWORD value = 0;
          DWORD size = sizeof(value);
          if (RegQueryValueEx(key, u"Keep", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
              ERROR_SUCCESS) {
            keep = value;
          }
          RegCloseKey(key);
        }
        if (keep != 0) {
          if (CReminderSvcController::Start(FALSE) != 0) {
            CReminderSvcController::Install();
            CReminderSvcController::Start(FALSE);
          }
        } else {
          log->Write(u"The reminders service is not enabled, skipping service start");
        }
        CoInitializeEx(nullptr, 0);
        RegisterComServer(u"VBQNewMenu.dll");
        CoUninitialize();
        DeleteLeftoverFiles();
      }
      struct Verb {
        LPCTSTR name;
        HRESULT (*worker)(const CString&);
        LPCTSTR failure;
      };
      static const Verb kVerbs[] = {
          {u"checkfilehasmodifications", CheckHasModifications, u"Unhandled exception in CheckHasModifications()"},
          {u"getfilemodifications", GetModifications, u"Unhandled exception in GetModifications()"},
          {u"applyfilemodifications", ApplyModifications, u"Unhandled exception in ApplyModifications()"},
          {u"createdatabase", CreateVBDFile, u"Unhandled exception in CreateVBDFile()"},
      };
      for (const Verb& verb : kVerbs) {
        if (line.Find(verb.name) < 0) continue;
        CString requestFile = StripQuotes(TrimWhitespace(RemoveVerb(line, verb.name)));
        log->Write(u"Request file: '%s'", requestFile.GetString());
        try {
          result = verb.worker(requestFile);
        } catch (...) {
          log->Error(verb.failure);
          result = E_FAIL;
        }
        break;
      }
    }
  } catch (...) {
    log->Error(u"Unhandled exception in VBQUtil");
  }
  log->Leave(u"WinMain() = 0x%.8x", result);
  ReleaseUtilLog();
  return static_cast<int>(result);
}
