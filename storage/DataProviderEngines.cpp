// CDataProvider's static part: which engine a new or existing file gets, the
// provider factory with its registration table, and the file-type tests.
//
// The SQLite store lives beside this code; the stores of the other engines
// are built higher up and register a constructor per store kind at start.
// Until one is registered, its engine answers "not available".
#include "platform/base/Bstr.h"
#include "platform/base/ProcessHook.h"
#include "platform/system/File.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemInfo.h"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "storage/SQLiteDataProvider.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// The three registry paths are opened under different roots: this one under HKEY_LOCAL_MACHINE,
// the settings under HKEY_CURRENT_USER, the provider under HKEY_CLASSES_ROOT.
const TCHAR kInstallKey[] = u"SOFTWARE\\Apps\\Quendrix PocketPC Edition";
const TCHAR kSettingsKey[] = u"Software\\VBQ\\VBQ";
const TCHAR kProviderKey[] = u"CLSID\\{F49C559D-E9E5-467C-8C18-3326AAE4EBCC}\\InprocServer32";
const TCHAR* const kSQLCeLibraries[] = {u"sqlcecompact35.dll", u"sqlceer35EN.dll", u"sqlceme35.dll",
                                        u"sqlceoledb35.dll",   u"sqlceqp35.dll",   u"sqlcese35.dll"};

std::atomic<LONG> g_sqlCeSupport{1};
std::atomic<LONG> g_sqliteSupport{1};
std::atomic<LONG> g_useADOCE31{1};

const platform::ProcessHookListing kAdoceSwitchListing{"the ADO CE 3.1 switch",
                                            [] { return platform::NumberReading(g_useADOCE31.load()); }};

// Guards both the constructor table and g_volumeMounter. It is held just long enough to copy a
// pointer out or change an entry, never while a registered function runs, so such a function may
// itself register something without a deadlock.
std::mutex g_registryMutex;
// The table is a local static, built on first use, so a registration made during another file's
// static initialisation finds it ready. Callers hold g_registryMutex.
std::map<std::u16string, CDataProvider::StoreConstructor>& Constructors() {
  static std::map<std::u16string, CDataProvider::StoreConstructor> table;
  return table;
}
CDataProvider::VolumeMounter g_volumeMounter = nullptr;

// A DWORD value of HKEY_CURRENT_USER\Software\VBQ\VBQ; false when unreadable.
bool ReadSettingsDword(LPCTSTR name, DWORD* value) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = sizeof(DWORD);
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(DWORD);
}

// A text value; false when missing or not a text.
bool ReadText(HKEY key, LPCTSTR name, TCHAR* buffer, DWORD units) {
  DWORD type = 0;
  DWORD size = units * sizeof(TCHAR);
  std::memset(buffer, 0, size);
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  // The registry may hold a text without its terminating zero; this and the clearing above keep
  // the buffer terminated in that case too.
  buffer[units - 1] = 0;
  return rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
}

// True for a folder as well as for a file.
bool PathExists(LPCTSTR path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// Builds a store registered for the kind, or answers "not available".
CDataProvider* Construct(LPCTSTR kind) {
  CDataProvider::StoreConstructor constructor = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto it = Constructors().find(kind);
    if (it != Constructors().end()) constructor = it->second;
  }
  if (constructor == nullptr) {
    GetLog()->Error(u"The \"%s\" data store is not available in this build.", kind);
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return constructor();
}

// The logged frame of the four file tests.
template <class Test>
BOOL LoggedTest(LPCTSTR name, BSTR path, Test test) {
  CBstr given(path);  // the test takes the text over
  CLog* log = GetLog();
  LPCTSTR text = given.Text();
  log->Enter(u"CDataProvider::%s(`%s`)", name, text);
  BOOL result = test(text);
  log->Leave(u"CDataProvider::%s() = %i", name, result);
  return result;
}

}  // namespace

// The result ends in a backslash, so a file name can be appended directly. The caller frees it
// with delete[]; nullptr means that the key, both values or the memory was missing.
LPTSTR CDataProvider::GetInstallDir() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  // One unit more than the value may fill, for the backslash.
  LPTSTR buffer = new (std::nothrow) TCHAR[MAX_PATH + 1];
  if (buffer == nullptr) {
    RegCloseKey(key);
    return nullptr;
  }
  // The second spelling is tried only when the first can't be read. ReadText clears the buffer
  // each time, so nothing of the first attempt is left in it.
  if (!ReadText(key, u"InstallDir", buffer, MAX_PATH) && !ReadText(key, u"InstlDir", buffer, MAX_PATH)) {
    delete[] buffer;
    RegCloseKey(key);
    return nullptr;
  }
  size_t length = std::char_traits<char16_t>::length(buffer);
  // ReadText leaves at most MAX_PATH - 1 = 259 characters, so the backslash lands at index 259 at
  // the latest and the zero at 260, the last unit. Testing for length 0 first avoids an index of
  // -1; an empty value becomes a lone backslash.
  if (length == 0 || buffer[length - 1] != u'\\') {
    buffer[length] = u'\\';
    buffer[length + 1] = 0;
  }
  RegCloseKey(key);
  return buffer;
}

// Detection needs system version 4.1 or later plus either the full set of libraries or a
// registered provider whose file exists. A readable EnableSQLCe setting then overrides the outcome
// in both directions.
BOOL CDataProvider::IsSQLCeAvailable() {
  bool usable = false;
  OSVERSIONINFO version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  if (GetVersionEx(&version) &&
      (version.dwMajorVersion > 4 || (version.dwMajorVersion == 4 && version.dwMinorVersion >= 1))) {
    bool libraries = false;
    LPTSTR folder = GetInstallDir();
    if (folder != nullptr) {
      // Assumes the set is complete until one file is missing; a single gap rejects the folder.
      libraries = true;
      for (LPCTSTR name : kSQLCeLibraries) {
        std::u16string path = std::u16string(folder) + name;
        if (!PathExists(path.c_str())) {
          libraries = false;
          break;
        }
      }
      delete[] folder;
    }
    bool registered = false;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kProviderKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      TCHAR path[MAX_PATH + 1];
      // A null value name reads the key's default value.
      if (ReadText(key, nullptr, path, MAX_PATH + 1) && path[0] != 0) registered = PathExists(path);
      RegCloseKey(key);
    }
    usable = libraries || registered;
  }
  DWORD enabled = 0;
  if (ReadSettingsDword(u"EnableSQLCe", &enabled)) return enabled != 0 ? TRUE : FALSE;
  return usable ? TRUE : FALSE;
}

// A missing setting means off here, whereas IsSQLCeAvailable falls back to detection.
BOOL CDataProvider::IsSQLiteEnabled() {
  DWORD enabled = 0;
  return ReadSettingsDword(u"EnableSQLite", &enabled) && enabled != 0 ? TRUE : FALSE;
}

LONG CDataProvider::GetSQLCeSupport() { return g_sqlCeSupport.load(); }
LONG CDataProvider::GetSQLiteSupport() { return g_sqliteSupport.load(); }
LONG CDataProvider::GetUseADOCE31() { return g_useADOCE31.load(); }
void CDataProvider::SetUseADOCE31(LONG value) { g_useADOCE31.store(value); }

// Registering a kind again replaces its constructor, and a null constructor removes the kind. The
// table keeps its own copy of the name.
void CDataProvider::RegisterStoreConstructor(LPCTSTR storeKind, StoreConstructor constructor) {
  if (storeKind == nullptr) return;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  if (constructor == nullptr) {
    Constructors().erase(storeKind);
  } else {
    Constructors()[storeKind] = constructor;
  }
}

void CDataProvider::RegisterVolumeMounter(VolumeMounter mounter) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  g_volumeMounter = mounter;
}

// bSQLite wins over bSQLCe, and bADOCE31 matters only when both are false. A nullptr result can
// mean no memory or no registered constructor; both of those set the last error.
CDataProvider* CDataProvider::CreateDataProvider(BOOL bADOCE31, BOOL bSQLite, BOOL bSQLCe) {
  if (bSQLite) {
    auto* store = new (std::nothrow) CSQLiteDataProvider();
    if (store == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return store;
  }
  if (bSQLCe) return Construct(u"mssql");
  CDataProvider* store = Construct(bADOCE31 ? u"cdb31" : u"cdb30");
  if (store != nullptr) store->RegisterEngineComponents();  // its result does not matter here
  return store;
}

// Reads bytesToRead bytes from the start of the file and compares the part beginning at `offset`.
// whenUnreadable is the answer when the file can't be opened or is shorter than bytesToRead.
BOOL CDataProvider::CheckFileSignature(LPCTSTR path, const BYTE* expected, DWORD bytesToRead, DWORD offset,
                                       DWORD bytesToCompare, BOOL whenUnreadable) {
  // Sharing for both reading and writing lets the test open a file that another handle already has
  // open for writing.
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    GetLog()->Error(u"Unable to open file, error = %i", GetLastError());
    return whenUnreadable;
  }
  std::vector<BYTE> bytes(bytesToRead, 0);
  DWORD read = 0;
  BOOL ok = ReadFile(file, bytes.data(), bytesToRead, &read, nullptr);
  BOOL result = whenUnreadable;
  // A short file is no read error, so it is logged with error 0.
  if (!ok || read < bytesToRead) {
    GetLog()->Error(u"Unable to read data from file, error = %i", ok ? 0 : GetLastError());
  } else if (offset + bytesToCompare <= bytesToRead) {
    result = std::memcmp(bytes.data() + offset, expected, bytesToCompare) == 0 ? TRUE : FALSE;
  } else {
    // A window reaching past the bytes read is a mismatch, whatever whenUnreadable says.
    result = FALSE;
  }
  CloseHandle(file);
  return result;
}

// Judges by the name alone and never opens the file.
BOOL CDataProvider::IsValidSQLCeFile(BSTR path) {
  return LoggedTest(u"IsValidSQLCeFile", path, [](LPCTSTR text) -> BOOL {
    size_t length = std::char_traits<char16_t>::length(text);
    // The suffix has five characters, so a shorter text would put the start before the text.
    // "a.vbdx" has length 6 and is cut at index 1.
    if (length <= 4) return FALSE;
    std::u16string suffix(text + length - 5);
    for (char16_t& c : suffix) {
      // Folds A to Z only, so the result does not depend on the locale.
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return suffix == u".vbdx" ? TRUE : FALSE;
  });
}

BOOL CDataProvider::IsValidSQLiteFile(BSTR path) {
  return LoggedTest(u"IsValidSQLiteFile", path, [](LPCTSTR text) {
    static const BYTE kSignature[] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't'};
    // Compares the 13 characters and ignores what follows them in the file. An unreadable file is
    // not accepted.
    return CheckFileSignature(text, kSignature, 13, 0, 13, FALSE);
  });
}

BOOL CDataProvider::IsDesktopVBQFile(BSTR path) {
  return LoggedTest(u"IsDesktopVBQFile", path, [](LPCTSTR text) {
    static const BYTE kSignature[] = {'V', 'o', 'r', 'b', 'e', 'l', 'D', 'a', 't', 'a', 'F', 'i', 'l', 'e'};
    return CheckFileSignature(text, kSignature, 14, 0, 14, FALSE);
  });
}

BOOL CDataProvider::IsValidCDBFile(BSTR path) {
  return LoggedTest(u"IsValidCDBFile", path, [](LPCTSTR text) {
    static const BYTE kSignature[] = {0, 0, 0, 0, 0, 0, 0x45, 0x4B, 0x49, 0x4D};
    // Reads 12 bytes and compares bytes 2 to 11; the first two may hold anything. Unlike the other
    // signature tests, a file that can't be opened or is too short counts as valid.
    return CheckFileSignature(text, kSignature, 12, 2, 10, TRUE);
  });
}

BOOL CDataProvider::TestMountVolume(LPCTSTR path) {
  VolumeMounter mounter = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    mounter = g_volumeMounter;
  }
  if (mounter != nullptr && mounter(path)) return TRUE;
  // The mounter's error is fetched before CheckResult runs, since later calls could overwrite it.
  DWORD error = mounter != nullptr ? GetLastError() : static_cast<DWORD>(ERROR_NOT_SUPPORTED);
  CheckResult(HRESULT_FROM_WIN32(error), u"Unable to mount the database volume", nullptr);
  return FALSE;
}
