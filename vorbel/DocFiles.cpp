// CVorbelDoc and the files themselves: what a path names before any store
// opens it, what the person is told when an open fails or a file is
// read-only, and making new data files so that they appear whole or not at
// all.
#include "vorbel/VorbelDoc.h"

#include "platform/base/Bstr.h"
#include "platform/gui/Activation.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "ui/pages/UiCommon.h"

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// No data file of any engine is shorter: the Windows CE volume header the
// file check reads is 12 bytes, the SQLite one 100.
constexpr std::uintmax_t kShortestDataFile = 12;

// The text with the file's name filled in: the host's form of the path, as
// the person typed or sees it on the desktop.
CString WithFile(UINT id, LPCTSTR path) {
  CString text;
  text.Format(ui_common::LoadText(id), platform::ShownPath(path).c_str());
  return text;
}

int ShowStop(const CString& text, UINT caption) {
  return MessageBox(GetForegroundWindow(), text, ui_common::LoadText(caption), MB_OK | MB_ICONSTOP);
}

// The SQLite result behind a store's HRESULT, or -1 for another code.
int SQLiteCode(HRESULT hr) {
  const auto code = static_cast<unsigned int>(hr);
  return (code & 0xFFFF0000u) == 0x802D0000u ? static_cast<int>(code & 0xFFu) : -1;
}

void RemoveWithJournal(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix, ec);
}

}  // namespace

BOOL CVorbelDoc::CheckFileExists(LPCTSTR path, BOOL bShowMessage) {
  std::error_code ec;
  const fs::path file = platform::HostPath(path != nullptr ? path : u"");
  if (!file.empty() && fs::is_regular_file(file, ec)) return TRUE;
  if (bShowMessage) ShowStop(WithFile(IDS_FILE_MISSING, path), IDS_OPEN_ERROR_CAPTION);
  return FALSE;
}

BOOL CVorbelDoc::IsTooShortForData(LPCTSTR path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(platform::HostPath(path != nullptr ? path : u""), ec);
  return !ec && size < kShortestDataFile ? TRUE : FALSE;
}

BOOL CVorbelDoc::IsReadOnlyFile(LPCTSTR path) {
  const DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? TRUE : FALSE;
}

void CVorbelDoc::ShowReadOnlyNotice(LPCTSTR path) {
  MessageBox(GetForegroundWindow(), WithFile(IDS_FILE_READ_ONLY, path), AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
}

BOOL CVorbelDoc::AskToWaitForLock(LPCTSTR path) {
  return MessageBox(GetForegroundWindow(), WithFile(IDS_FILE_IN_USE_RETRY, path), ui_common::LoadText(IDS_OPEN_ERROR_CAPTION),
                    MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY
             ? TRUE
             : FALSE;
}

BOOL CVorbelDoc::IsFileInUse(HRESULT hr) {
  const int sqlite = SQLiteCode(hr);
  const bool inUse =
      hr == HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION) || sqlite == 5 /* SQLITE_BUSY */ || sqlite == 6 /* SQLITE_LOCKED */;
  return inUse ? TRUE : FALSE;
}

void CVorbelDoc::ReportOpenFailure(LPCTSTR path, HRESULT hr, CDataProvider* pProvider) {
  // The causes a person can act on get words of their own; the rest the
  // store's own text, with the file as the person knows it.
  UINT text = 0;
  if (IsFileInUse(hr)) {
    text = IDS_FILE_IN_USE;
  } else {
    switch (SQLiteCode(hr)) {
      case 11:  // SQLITE_CORRUPT
      case 26:  // SQLITE_NOTADB
        text = IDS_FILE_DAMAGED;
        break;
      case 1:   // SQLITE_ERROR: a database that lacks what the structure check needs
        text = IDS_FILE_NO_TABLES;
        break;
      case 13:  // SQLITE_FULL
        text = IDS_FILE_DISK_FULL;
        break;
      case 3:   // SQLITE_PERM
      case 14:  // SQLITE_CANTOPEN
        text = IDS_FILE_UNREADABLE;
        break;
      default:
        break;
    }
  }
  if (text != 0) {
    ShowStop(WithFile(text, path), IDS_OPEN_ERROR_CAPTION);
    return;
  }
  CString error = LastErrorText(pProvider);
  if (path != nullptr && *path != 0) error.Replace(path, platform::ShownPath(path).c_str());
  CheckResult(hr, error, nullptr);
}

CString CVorbelDoc::CreationPath(LPCTSTR path) {
  const fs::path file = platform::HostPath(path);
  // Hidden from the document list, and with the final extension, which the
  // engines read as part of the file's kind.
  std::string name = ".";
  name += file.stem().string();
  name += ".creating";
  name += file.extension().string();
  const fs::path temp = file.parent_path() / name;
  return CString(platform::PlatformPath(temp).c_str());
}

HRESULT CVorbelDoc::CreateDataFile(CDataProvider* pProvider, LPCTSTR path, LPCTSTR login, LPCTSTR password) {
  // Made whole under a name of its own in the same folder, then renamed into
  // place: a process that dies meanwhile leaves no data file behind, not a
  // file without its tables or without its first task.
  const CString temp = CreationPath(path);
  const fs::path hostTemp = platform::HostPath(temp.GetString());
  RemoveWithJournal(hostTemp);  // what a start that died left
  HRESULT hr = pProvider->CreateDatabase(temp, login, password);
  if (SUCCEEDED(hr)) {
    hr = pProvider->Open(temp, login, password, -1, TRUE);
    if (hr == S_OK) hr = CreateFirstTask(pProvider);
    pProvider->Close();
  }
  if (SUCCEEDED(hr)) hr = PutInPlace(temp, path);
  if (FAILED(hr)) RemoveWithJournal(hostTemp);
  return hr;
}

HRESULT CVorbelDoc::PutInPlace(LPCTSTR temp, LPCTSTR path) {
  std::error_code ec;
  fs::rename(platform::HostPath(temp), platform::HostPath(path), ec);
  if (!ec) return S_OK;
  return HRESULT_FROM_WIN32(ec.value() == EACCES || ec.value() == EPERM ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT);
}

void CVorbelDoc::DiscardCreation(LPCTSTR path) { RemoveWithJournal(platform::HostPath(CreationPath(path).GetString())); }
