#include "vorbel/VorbelApp.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/InstallDefaults.h"
#include "app/ReminderServiceNotifier.h"
#include "platform/base/Bstr.h"
#include "platform/com/ComInit.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/shell/DocListDocTemplate.h"
#include "platform/shell/InputPanel.h"
#include "platform/shell/Toolbar.h"
#include "platform/system/FileFind.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/Profile.h"
#include "platform/system/Registry.h"
#include "platform/system/SpecialFolders.h"
#include "resources/include/framework_commands.rh"
#include "resources/include/shell.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataFileOpen.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "ui/dialogs/TaskPropertiesDialogs.h"
#include "ui/pages/UiCommon.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/DlgAbout.h"
#include "vorbel/InetSyncHostImpl.h"
#include "vorbel/MainFrame.h"
#include "vorbel/NotifyWIndow.h"
#include "vorbel/CommandLineRunner.h"
#include "vorbel/RunApplication.h"
#include "vorbel/SecondStart.h"
#include "vorbel/VorbelDoc.h"
#include "vorbel/VorbelView.h"

#include <string>
#include <utility>

namespace {

constexpr int kSelectTries = 5;
constexpr TCHAR kDefaultDataFileName[] = u"Vorbel.vbd";
constexpr TCHAR kRegistryKey[] = u"VBQ";

std::string g_installScript;

CString SelectedPath(CDocList* pList) {
  TCHAR path[MAX_PATH] = {};
  if (!pList->GetSelectedPathname(path, MAX_PATH)) return CString();
  return CString(path);
}

bool EndsWithNoCase(const CString& text, LPCTSTR ending) {
  const CString end(ending);
  return text.GetLength() >= end.GetLength() && text.Right(end.GetLength()).CompareNoCase(end) == 0;
}

// The test takes over the text it is given.
bool IsDesktopFile(const CString& path) {
  return CDataProvider::IsDesktopVBQFile(SysAllocString(path.GetString())) != FALSE;
}

// The program's template: the application hears of every file it opens, and
// whether the person picked it from the list.
class CVorbelDocTemplate : public CDocListDocTemplate {
 public:
  using CDocListDocTemplate::CDocListDocTemplate;

  CDocument* OpenPickedFile(LPCTSTR lpszPathName) override {
    const BOOL picking = std::exchange(m_bPicking, TRUE);
    CDocument* doc = CDocListDocTemplate::OpenPickedFile(lpszPathName);
    m_bPicking = picking;
    return doc;
  }
  CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override {
    CDocument* doc = CDocListDocTemplate::OpenDocumentFile(lpszPathName, bMakeVisible);
    if (doc != nullptr && GetAppContext().GetProvider() != nullptr)
      if (CVorbelApp* app = GetVorbelApp()) app->OnStartFileOpened(m_bPicking);
    return doc;
  }
  void LeaveDocList() override {
    if (GetFirstDocPosition() == nullptr)
      if (CVorbelApp* app = GetVorbelApp()) app->OnStartListLeft();
    CDocListDocTemplate::LeaveDocList();
  }

 private:
  BOOL m_bPicking = FALSE;
};

// The file this process's command line names, if it names one.
bool NamesFile(const CCommandLineInfo& info) { return info.m_nShellCommand == CCommandLineInfo::FileOpen; }

}  // namespace

BEGIN_MESSAGE_MAP(CVorbelApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, &CVorbelApp::OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, &CVorbelApp::OnFileOpen)
  ON_COMMAND(ID_APP_EXIT, &CVorbelApp::OnAppExit)
END_MESSAGE_MAP()

CVorbelApp::CVorbelApp() : CWinApp(kRegistryKey) {}
CVorbelApp::~CVorbelApp() = default;

void CVorbelApp::SetInstallScript(std::string_view script) { g_installScript.assign(script); }

HRESULT CVorbelApp::ApplyInstallDefaults() { return ::ApplyInstallDefaults(g_installScript); }

void CVorbelApp::DeleteLeftoverFiles() {
  TCHAR path[MAX_PATH] = {};
  GetModuleFileName(nullptr, path, MAX_PATH);
  CString folder(path);
  folder = folder.Left(folder.ReverseFind(u'\\') + 1);
  WIN32_FIND_DATA found{};
  HANDLE find = FindFirstFile(folder + u"*.delme", &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    DeleteFile(folder + found.cFileName);
  } while (FindNextFile(find, &found));
  FindClose(find);
}

int CVorbelApp::RenameOldDataFiles(CDocList* pList) {
  int renamed = 0;
  for (int i = 0; i < pList->GetItemCount(); ++i) {
    if (FAILED(pList->SelectItem(i))) continue;
    const CString path = SelectedPath(pList);
    if (path.GetLength() < 3 || !EndsWithNoCase(path, u".vb") || IsDesktopFile(path)) continue;
    CString question;
    question.Format(ui_common::LoadText(IDS_OLD_FILE_QUESTION), path.GetString());
    if (MessageBox(GetForegroundWindow(), question, ui_common::LoadText(IDS_OLD_FILE_CAPTION), MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
      continue;
    }
    if (MoveFile(path, path + u"d")) ++renamed;
  }
  if (renamed > 0) pList->Refresh();
  return renamed;
}

CDocListDocTemplate* CVorbelApp::GetDocListTemplate() const { return CDocListDocTemplate::OfApp(this); }

void CVorbelApp::SetStartLine(const COMMAND_LINE& line) {
  m_startLine = line;
  m_bStartLineSet = TRUE;
}

CString CVorbelApp::StartLineText() const {
  return m_bStartLineSet ? m_startLine.strLine : CString(m_lpCmdLine != nullptr ? m_lpCmdLine : GetCommandLine());
}

BOOL CVorbelApp::InitInstance() {
  const CString line = StartLineText();
  if (FindWindow(CNotifyWIndow::kClassName, nullptr) != nullptr) {
    // Another program serves the files: this one does not start beside it,
    // and says so.
    GetLog()->Error(u"A notify window exists already: another program serves the data files.");
    if (!line.IsEmpty()) ReportLineNotCarriedOut(HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS), ui_common::LoadText(IDS_LINE_FOREIGN_PROGRAM), line);
    m_hrEnd = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    return FALSE;
  }

  m_bComInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  SetRegistryKey(kRegistryKey);
  // Every box carries the product's name: the application's name served as
  // the settings key's last part, which SetRegistryKey has taken already.
  m_pszAppName = kProductName;
  platform::SetMessageBoxAppName(kProductName);
  m_hosts.Install();
  CInetSyncHostImpl::Install();
  ApplyInstallDefaults();
  CReminderServiceNotifier::Install();
  CTaskPropertiesDialogs::Install();
  platform::shell::RegisterShellClasses();
  platform::shell::ShowSipButton(true);

  CAppSettings& settings = GetAppContext().GetSettings();
  settings.SetProfileKey(platform::ProfileSettingsKey(m_pszRegistryKey, m_pszProfileName));
  settings.Load();

  DeleteLeftoverFiles();

  auto* pTemplate = new CVorbelDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CVorbelDoc), RUNTIME_CLASS(CMainFrame),
                                           RUNTIME_CLASS(CVorbelView), kDataFileFilter, kDataFileFolder);
  // The list shows before there is a main window to hear from it: it has
  // its Tools menu from the template.
  pTemplate->SetDocListMenu(CMainFrame::kDocListMenuId);
  AddDocTemplate(pTemplate);

  CCommandLineInfo cmdInfo;
  cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;
  ParseCommandLineArgs(line, cmdInfo, nullptr);
  CMDLINE_TASK_IDS ids = ReadCommandLine(line).ids;
  // A file named relative to the folder the program was started in.
  if (NamesFile(cmdInfo))
    cmdInfo.m_strFileName = platform::AbsolutePlatformPath(cmdInfo.m_strFileName.GetString()).c_str();

  m_hNotifyWnd = CNotifyWIndow::CreateNotifyWindow();

  // The framework answers TRUE for "nothing to do": only an opened file counts.
  if (NamesFile(cmdInfo) && ProcessShellCommand(cmdInfo)) {
    pTemplate->ShowDocList();
    pTemplate->CloseDocList();
    FinishStartLine(HasTaskSwitches(ids) ? ApplyTaskSwitches(ids) : S_OK);
    CCommandLineRunner::Started();
    return TRUE;
  }
  // An end asked for while the file loaded: no other file is opened or made,
  // the program's loop takes the end (a queued start line waits again).
  if (CDataProvider::IsExitRequested()) {
    FinishStartLine(HRESULT_FROM_WIN32(ERROR_CANCELLED));
    return TRUE;
  }
  if (NamesFile(cmdInfo)) {
    // Its open said why it failed; the switches name tasks of that file.
    GetLog()->Write(u"The file was not opened, the task switches are not applied.");
    m_startWords.strText.Format(ui_common::LoadText(IDS_LINE_OPEN_FAILED),
                                platform::ShownPath(cmdInfo.m_strFileName.GetString()).c_str());
    m_startWords.bSaidThere = TRUE;
    FinishStartLine(HRESULT_FROM_WIN32(ERROR_OPEN_FAILED));
    ids = CMDLINE_TASK_IDS{};
  }
  const StartChoice choice = OpenDataFileFromList(pTemplate);
  if (HasTaskSwitches(ids)) {
    // Switches without a file act on the existing file the program opened
    // itself, or on the one the person picks from the list.
    const BOOL open = GetAppContext().GetProvider() != nullptr;
    if (open && choice == StartChoice::kExisting) {
      FinishStartLine(ApplyTaskSwitches(ids));
    } else if (open && choice == StartChoice::kNew) {
      SaySwitchesNotApplied(IDS_SWITCHES_NEW_FILE, u"A new data file was made: the task switches are not applied.");
    } else if (!open && pTemplate->GetDocList() != nullptr && pTemplate->GetDocList()->IsWindowVisible()) {
      GetLog()->Write(u"The task switches wait for the file picked from the list.");
      m_pickIds = ids;
    } else {
      GetLog()->Write(u"No data file is open, the task switches are not applied.");
    }
  }
  CCommandLineRunner::Started();
  return TRUE;
}

HRESULT CVorbelApp::ApplyTaskSwitches(const CMDLINE_TASK_IDS& ids) {
  CDataProvider* store = GetAppContext().GetProvider();
  const CString file(store != nullptr && store->GetFilePath() != nullptr ? store->GetFilePath() : u"");
  return CCommandLineRunner::ApplyTaskSwitches(ids, file, &m_startWords);
}

void CVorbelApp::FinishStartLine(HRESULT hr) {
  const CCommandLineRunner::WORDS said = std::exchange(m_startWords, CCommandLineRunner::WORDS{});
  if (m_startLine.nID != 0) {
    // Another start's line, carried out in that start's stead.
    CCommandLineRunner::Finish(m_startLine, hr, said);
    m_startLine.nID = 0;
    return;
  }
  SayOwnLineNotCarriedOut(hr, said, StartLineText());
}

void CVorbelApp::SayOwnLineNotCarriedOut(HRESULT hr, const CCommandLineRunner::WORDS& words, LPCTSTR lpszLine) {
  if (SUCCEEDED(hr) || hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return;
  GetLog()->Write(u"The command line was not carried out (0x%.8X): %s", static_cast<unsigned>(hr),
                  words.strText.GetString());
  // A file that did not open said why itself, and the person goes on from
  // the list; switches that were not applied are said here, and are the code
  // of the program's end.
  if (words.bSaidThere) return;
  CWnd* main = AfxGetMainWnd();
  MessageBox(main != nullptr ? main->GetSafeHwnd() : nullptr, LineNotCarriedOutText(hr, words.strText, lpszLine),
             AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
  if (SUCCEEDED(m_hrEnd)) m_hrEnd = hr;
}

void CVorbelApp::OnStartFileOpened(BOOL bPicked) {
  if (!HasTaskSwitches(m_pickIds)) return;
  const CMDLINE_TASK_IDS ids = std::exchange(m_pickIds, CMDLINE_TASK_IDS{});
  if (bPicked) {
    GetLog()->Write(u"The file picked from the list takes the task switches.");
    FinishStartLine(ApplyTaskSwitches(ids));
  } else {
    SaySwitchesNotApplied(IDS_SWITCHES_OTHER_FILE,
                          u"Another command line opened a file before one was picked from the list: the task switches "
                          u"are not applied.");
  }
}

void CVorbelApp::OnStartListLeft() {
  if (!HasTaskSwitches(m_pickIds) || GetAppContext().GetProvider() != nullptr) return;
  m_pickIds = CMDLINE_TASK_IDS{};
  SaySwitchesNotApplied(IDS_SWITCHES_NO_FILE_PICKED,
                        u"The list was left without a file: the program ends, the task switches are not applied.");
  m_hrEnd = HRESULT_FROM_WIN32(ERROR_CANCELLED);
}

void CVorbelApp::SaySwitchesNotApplied(UINT nReasonID, LPCTSTR lpszLog) {
  const CString line = StartLineText();
  GetLog()->Write(u"%s Command line: %s", lpszLog, line.GetString());
  CWnd* main = AfxGetMainWnd();
  MessageBox(main != nullptr ? main->GetSafeHwnd() : nullptr, SwitchesNotAppliedText(nReasonID, line),
             AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
}

CString CVorbelApp::SwitchesNotAppliedText(UINT nReasonID, LPCTSTR lpszCmdLine) {
  CString text;
  text.Format(ui_common::LoadText(nReasonID), lpszCmdLine != nullptr ? lpszCmdLine : u"");
  return text;
}

CVorbelApp::StartChoice CVorbelApp::OpenDataFileFromList(CDocListDocTemplate* pTemplate) {
  CDocList* pList = pTemplate->ShowDocList();
  if (pList == nullptr) {
    OnFileNew();
    return StartChoice::kNew;
  }
  RenameOldDataFiles(pList);

  CAppSettings& settings = GetAppContext().GetSettings();
  const CString preferred = settings.m_bOpenLastUsed ? settings.m_strLastUsedDataFile : settings.m_strDefDataFile;
  BOOL bTryOpen = TRUE;
  if (!preferred.IsEmpty()) {
    bTryOpen = FALSE;
    for (int attempt = 1; attempt <= kSelectTries; ++attempt) {
      const HRESULT hr = pList->SelectItem(preferred);
      if (SUCCEEDED(hr)) {
        bTryOpen = TRUE;
        break;
      }
      GetLog()->Write(u"Unable to select %s: 0x%.8X, %i entries", preferred.GetString(), hr, pList->GetItemCount());
      if (GetFileAttributes(preferred) == INVALID_FILE_ATTRIBUTES) {
        MessageBox(pList->m_hWnd, ui_common::LoadText(settings.m_bOpenLastUsed ? IDS_LAST_FILE_MISSING : IDS_DEFAULT_FILE_MISSING),
                   AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
        pList->SetForegroundWindow();
        break;
      }
      GetLog()->Write(u"The file does exist, but not visible to the control!");
      pList->Refresh();
      if (attempt == kSelectTries) bTryOpen = TRUE;
    }
  }

  const int count = pList->GetItemCount();
  if (count == 0) {
    CreateAndOpenDefaultDataFile(pTemplate);
    return StartChoice::kNew;
  }
  if (count == 1) {
    if (!bTryOpen || FAILED(pList->SelectItem(0))) return StartChoice::kList;
    const CString path = SelectedPath(pList);
    settings.AddKnownDataFile(path);
    pTemplate->CloseDocList();
    pTemplate->OpenDocumentFile(path, TRUE);
    return StartChoice::kExisting;
  }
  for (int i = 0; i < count; ++i) {
    if (SUCCEEDED(pList->SelectItem(i))) settings.AddKnownDataFile(SelectedPath(pList));
  }
  if (preferred.IsEmpty()) {
    if (!bTryOpen) pList->SelectItem(0);
    return StartChoice::kList;
  }
  if (bTryOpen) {
    const HRESULT hr = pList->SelectItem(preferred);
    GetLog()->Write(u"pDL->SelectItem() returned 0x%.8x", hr);
    const CString path = SUCCEEDED(hr) ? SelectedPath(pList) : CString();
    if (!path.IsEmpty() && CVorbelDoc::CheckDataFile(path, FALSE)) {
      pTemplate->CloseDocList();
      pTemplate->OpenDocumentFile(path, TRUE);
      return StartChoice::kExisting;
    }
  }
  pList->SelectItem(0);
  return StartChoice::kList;
}

BOOL CVorbelApp::CreateAndOpenDefaultDataFile(CDocListDocTemplate* pTemplate) {
  TCHAR folder[MAX_PATH] = {};
  SHGetSpecialFolderPath(nullptr, folder, CSIDL_PERSONAL, TRUE);  // made on a fresh machine
  if (!SHGetDocumentsFolder(nullptr, folder)) {
    pTemplate->CloseDocList();
    OnFileNew();
    return FALSE;
  }
  // Other starts' switches alone, waiting for the file this start chose, name tasks of another file.
  CCommandLineRunner::NewFileAtStart();
  const STORE_ENGINE engine = EngineForNewFile();
  CString path(folder);
  path += u"\\";
  path += kDefaultDataFileName;
  if (engine.bSQLCe) path += u"x";
  HRESULT hr = TryWithAdoCeFallback(engine, AdoCeSwitch::kKeep, [&path](const STORE_ENGINE& tried, BOOL) {
    return CVorbelDoc::CreateDefaultDataFile(path, u"", u"", FALSE, tried.bADOCE31, tried.bSQLite, tried.bSQLCe);
  });
  pTemplate->CloseDocList();
  if (FAILED(hr)) {
    OnFileNew();
    return FALSE;
  }
  GetAppContext().GetSettings().AddKnownDataFile(path);
  pTemplate->OpenDocumentFile(path, TRUE);
  return TRUE;
}

int CVorbelApp::ExitInstance() {
  GetLog()->Write(u"App::ExitInstance()");
  // Ended from outside (a signal, the desktop window's close button, its
  // display gone): the open file closes as it does on Exit, writing what is
  // kept for it until then, before the notify window goes.
  CloseAllDocuments(FALSE);
  CNotifyWIndow::DestroyNotifyWindow();
  m_hNotifyWnd = nullptr;
  CTaskPropertiesDialogs::Uninstall();
  CReminderServiceNotifier::Uninstall();
  CInetSyncHostImpl::Uninstall();
  platform::SetMessageBoxAppName(u"");
  m_hosts.Uninstall();
  if (m_bComInitialized) CoUninitialize();
  m_bComInitialized = FALSE;
  const int code = CWinApp::ExitInstance();
  // A start whose command line was left undone ends with a failure.
  return code == 0 && FAILED(m_hrEnd) ? static_cast<int>(m_hrEnd) : code;
}

BOOL CVorbelApp::PreTranslateMessage(MSG* pMsg) {
  if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) && pMsg->wParam == VK_RETURN) {
    HWND active = GetActiveWindow();
    if (active != nullptr && active != pMsg->hwnd) {
      return static_cast<BOOL>(::SendMessage(active, pMsg->message, pMsg->wParam, pMsg->lParam));
    }
  }
  return CWinApp::PreTranslateMessage(pMsg);
}

void CVorbelApp::OnAppAbout() {
  // Over the document list when that is what shows (at start there is no
  // main window behind it): the list waits for the box and is the window
  // the person is on again after it.
  CWnd* pOwner = m_pMainWnd;
  CDocListDocTemplate* pTemplate = GetDocListTemplate();
  CDocList* pList = pTemplate != nullptr ? pTemplate->GetDocList() : nullptr;
  if (pList != nullptr && pList->m_hWnd != nullptr && pList->IsWindowVisible()) pOwner = pList;
  CDlgAbout dlg(pOwner);
  dlg.DoModal();
}

// The framework's Exit: the main window closes, which ends the message loop.
void CVorbelApp::OnAppExit() {
  if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr) m_pMainWnd->PostMessage(WM_CLOSE);
}

void CVorbelApp::OnFileOpen() {
  if (CDocListDocTemplate* pTemplate = GetDocListTemplate()) pTemplate->ShowDocList();
}

CVorbelView* CVorbelApp::FindMainView() {
  POSITION templatePos = GetFirstDocTemplatePosition();
  CDocTemplate* pTemplate = GetNextDocTemplate(templatePos);
  if (pTemplate == nullptr) return nullptr;
  POSITION docPos = pTemplate->GetFirstDocPosition();
  CDocument* pDoc = docPos != nullptr ? pTemplate->GetNextDoc(docPos) : nullptr;
  if (pDoc == nullptr) return nullptr;
  POSITION viewPos = pDoc->GetFirstViewPosition();
  while (viewPos != nullptr) {
    if (auto* pView = dynamic_cast<CVorbelView*>(pDoc->GetNextView(viewPos))) return pView;
  }
  return nullptr;
}

void CVorbelApp::NotifyTodoPageReloaded() {
  CVorbelView* pView = FindMainView();
  CWnd* pPage = pView != nullptr ? pView->GetTodoPage() : nullptr;
  if (pPage != nullptr && pPage->m_hWnd != nullptr) ::PostMessage(pPage->m_hWnd, WM_DATA_RELOADED, 0, 0);
}

CVorbelApp* GetVorbelApp() { return dynamic_cast<CVorbelApp*>(AfxGetApp()); }
