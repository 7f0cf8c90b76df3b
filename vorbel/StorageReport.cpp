// The report of a database failure: the missing-component messages, and the
// support report (codes, system, store, region and storage facts) shown in
// the Info dialog.
#include "vorbel/VorbelDoc.h"

#include "platform/base/Bstr.h"
#include "platform/base/Locale.h"
#include "platform/gui/Activation.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/shell/ShellExecute.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"
#include "platform/system/SpecialFolders.h"
#include "platform/system/StorageCards.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/TempFile.h"
#include "platform/system/Thread.h"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "ui/dialogs/DlgInfo.h"
#include "ui/pages/UiCommon.h"

#include <mutex>
#include <utility>

namespace {

// Win32 error 126 (0x7E, ERROR_MOD_NOT_FOUND) in its HRESULT form.
constexpr HRESULT kModuleNotFound = static_cast<HRESULT>(0x8007007E);
constexpr LPCTSTR kCRLF = u"\r\n";
// The maker's download of the ADO CE 3.1 components.
constexpr LPCTSTR kAdoCeDownload = u"https://www.quendrix.com/download/adoce31";

// Guards the viewer slot. Not recursive, so it must not be held while a viewer runs.
std::mutex g_viewerLock;
// The slot is built at its first use, so it does not depend on the order in which static objects
// start. Callers hold g_viewerLock while they use the reference.
CVorbelDoc::ReportViewer& InstalledViewer() {
  static CVorbelDoc::ReportViewer viewer;
  return viewer;
}

bool HasViewer() {
  std::lock_guard<std::mutex> lock(g_viewerLock);
  return static_cast<bool>(InstalledViewer());
}

// The reading is taken anew through HasViewer at each call, so it follows later exchanges.
const platform::ProcessHookListing kViewerListing{"the report viewer",
                                                  [] { return platform::InstalledReading(HasViewer()); }};

HWND MainHwnd() {
  CWnd* main = AfxGetMainWnd();
  return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

// An installed viewer takes the report in place of the dialog, and then no window is touched here.
void ShowReport(LPCTSTR text) {
  CVorbelDoc::ReportViewer viewer;
  {
    // Only the copy is made under the lock. The viewer runs after its release, so it may itself
    // call ExchangeReportViewer without a deadlock.
    std::lock_guard<std::mutex> lock(g_viewerLock);
    viewer = InstalledViewer();
  }
  if (viewer) {
    viewer(text);
    return;
  }
  HWND foreground = GetForegroundWindow();
  CDlgInfo dialog(CWnd::FromHandle(foreground));
  dialog.SetText(text);
  dialog.DoModal();
  // The window may have been destroyed while the modal dialog ran, so its handle is tested again
  // before the focus goes back.
  if (foreground != nullptr && ::IsWindow(foreground)) SetForegroundWindow(foreground);
}

// The system's short language name, such as ENU for US English; empty when the lookup fails, which
// leaves a bare label in the report.
CString LanguageName(LANGID language) {
  TCHAR name[16] = {};
  if (GetLocaleInfo(MAKELCID(language, 0), LOCALE_SABBREVLANGNAME, name, 16) <= 0) return CString();
  return CString(name);
}

const TCHAR* YesNo(BOOL value) { return value ? u"YES" : u"NO"; }

}  // namespace

// Swaps under the lock and hands back the viewer that was there, so a caller can restore it with a
// second call. An empty viewer brings the dialog back.
CVorbelDoc::ReportViewer CVorbelDoc::ExchangeReportViewer(ReportViewer viewer) {
  std::lock_guard<std::mutex> lock(g_viewerLock);
  std::swap(InstalledViewer(), viewer);
  return viewer;
}

// A missing module ends in a short message for two providers; any other failure, or a missing
// module elsewhere, goes on to the full report. *pbHandled becomes TRUE only on the cdb31 path.
// pProvider, pbHandled and pszFile may be null.
void CVorbelDoc::ReportDataError(CDataProvider* pProvider, HRESULT hr, BOOL* pbHandled, LPCTSTR pszFile) {
  if (pbHandled != nullptr) *pbHandled = FALSE;
  OSVERSIONINFO version = {};
  // GetVersionEx fails unless the structure's size is set first.
  version.dwOSVersionInfoSize = sizeof(version);
  const BOOL versionKnown = GetVersionEx(&version);
  CString name(pProvider != nullptr ? pProvider->GetProviderName() : u"");

  if (hr == kModuleNotFound) {
    // Needs a known major version above 4: 5.1 gets the question, while 4.20 or an unknown version
    // falls through to the report.
    if (name == u"cdb31" && versionKnown && version.dwMajorVersion > 4) {
      if (MessageBox(MainHwnd(), ui_common::LoadText(IDS_ADOCE_MISSING), AfxGetAppName(), MB_YESNO | MB_ICONSTOP) == IDYES) {
        SHELLEXECUTEINFO info = {};
        info.cbSize = sizeof(info);
        info.lpVerb = u"open";
        info.lpFile = kAdoCeDownload;
        info.nShow = SW_SHOWNORMAL;
        HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        ShellExecuteEx(&info);
        // Holds the wait cursor for a second after the launch; this thread handles no messages
        // meanwhile.
        Sleep(1000);
        SetCursor(previous);
      } else {
        MessageBox(MainHwnd(), ui_common::LoadText(IDS_ADOCE_DOWNLOAD), AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
      }
      if (pbHandled != nullptr) *pbHandled = TRUE;
      return;
    }
    if (name == u"mssql") {
      MessageBox(MainHwnd(), ui_common::LoadText(IDS_SQLCE_MISSING), AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }

  CString report;
  report += u"Please include the following information when reporting the problems with the database "
            u"functionality to the support.\r\n\r\n";
  CString line;
  line.Format(u"HRESULT: 0x%.8X\r\n", static_cast<unsigned int>(hr));
  report += line;
  if (versionKnown) {
    report += u"WINDOWS\r\n";
    line.Format(u"%i.%i.%i %s\r\n", static_cast<int>(version.dwMajorVersion), static_cast<int>(version.dwMinorVersion),
                static_cast<int>(version.dwBuildNumber), version.szCSDVersion);
    report += line;
    TCHAR oem[128] = {};
    // The OEM line is left out when the call fails or gives an empty string.
    if (SystemParametersInfo(SPI_GETOEMINFO, 128, oem, 0) && oem[0] != 0) {
      report += oem;
      report += kCRLF;
    }
    report += kCRLF;
  }
  if (pProvider != nullptr) {
    report += name + kCRLF;
    CBstr error = pProvider->GetLastErrorText();
    if (!error.IsEmpty()) {
      // The file as the person knows it, not in the store's own form; a
      // store that failed to open has no path, the caller names the file.
      CString text(error.Get());
      const BSTR stored = pProvider->GetFilePath();
      const LPCTSTR file = stored != nullptr && *stored != 0 ? stored : pszFile;
      // With neither the store's path nor pszFile known, the error text goes in unchanged.
      if (file != nullptr && *file != 0) text.Replace(file, platform::ShownPath(file).c_str());
      report += text + kCRLF;
    }
    report += u"BINARIES\r\n";
    BSTR engine = pProvider->GetEngineVersionInfo();
    // The text is copied into the report before the string is freed below. That free is also right
    // for null, which SysFreeString accepts.
    report += engine != nullptr ? CString(engine) : CString(u"Unable to retrieve the info.");
    report += kCRLF;
    SysFreeString(engine);
    report += kCRLF;
  }
  report += u"REGION\r\n";
  report += u"System: " + LanguageName(GetSystemDefaultLangID()) + kCRLF;
  report += u"User: " + LanguageName(GetUserDefaultLangID()) + kCRLF;
  report += kCRLF;
  report += u"Main Memory:\r\n";
  report += GetStorageReport(u"\\");
  report += kCRLF;
  report += u"Storage cards:\r\n";
  CStorageCardList* cards = GetStorageCards();
  if (cards->empty()) report += u"None.\r\n";
  // The names belong to the list's entries, so the list is deleted only after the last card is
  // reported.
  for (WIN32_FIND_DATA* card : *cards) {
    report += CString(card->cFileName) + u":" + kCRLF;
    report += GetStorageReport(card->cFileName);
  }
  DeleteStorageCards(cards);
  report += kCRLF;
  ShowReport(report);
}

// Tests by really creating a file, so the answer covers rights and read-only media alike. A null
// or empty folder is taken as the root.
BOOL IsFolderWritable(LPCTSTR folder) {
  CString path(folder != nullptr ? folder : u"");
  if (path.IsEmpty() || path[path.GetLength() - 1] != u'\\') path += u"\\";
  TCHAR name[MAX_PATH] = {};
  // With 0 as the number, GetTempFileName picks an unused name and creates the file itself.
  // Success therefore proves the folder writable, and leaves an empty file that must be deleted.
  if (GetTempFileName(path, u"VBQ", 0, name) == 0) return FALSE;
  DeleteFile(name);
  return TRUE;
}

// One volume's block of the report. A lookup that fails becomes a line of words instead of ending
// the block, so the rest still appears.
CString GetStorageReport(LPCTSTR volume) {
  CString report;
  TCHAR documents[MAX_PATH] = {};
  const BOOL found = SHGetDocumentsFolder(volume, documents);
  report += CString(u"\"My Documents\" found: ") + YesNo(found) + kCRLF;
  // The documents buffer is only meaningful when the folder was found, so the write test depends
  // on it.
  if (found) report += CString(u"Is writable: ") + YesNo(IsFolderWritable(documents)) + kCRLF;

  CString root(volume != nullptr ? volume : u"");
  // Adds the separator only where it is missing: "\" stays as it is, "Card" becomes "Card\", and
  // null or empty becomes "\".
  if (root.IsEmpty() || root[root.GetLength() - 1] != u'\\') root += u"\\";
  // Only existence counts: a folder of that name gives YES as well, and a failed lookup of
  // whatever kind gives NO.
  const BOOL ignore = GetFileAttributes(root + u"Ignore_my_docs") != INVALID_FILE_ATTRIBUTES;
  report += CString(u"\"Ignore_my_docs\" exists: ") + YesNo(ignore) + kCRLF;

  ULARGE_INTEGER forCaller = {}, total = {}, totalFree = {};
  // The first figure is what this user may still use; under a disk quota it can be smaller than
  // the total free bytes.
  if (GetDiskFreeSpaceEx(root, &forCaller, &total, &totalFree)) {
    CString line;
    line.Format(u"Free Bytes For Caller: %I64d\r\nTotal Bytes: %I64d\r\nTotal Free Bytes: %I64d\r\n",
                static_cast<LONGLONG>(forCaller.QuadPart), static_cast<LONGLONG>(total.QuadPart),
                static_cast<LONGLONG>(totalFree.QuadPart));
    report += line;
  } else {
    report += u"Unable to determine the storage sizes.\r\n";
  }
  return report;
}
