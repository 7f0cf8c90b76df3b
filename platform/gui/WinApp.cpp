/*
 * Holds the one application object and runs its start, settings, command line and documents. The
 * constructor publishes the object in g_app, which AfxGetApp reads, so it must exist before
 * AfxWinInit hands it the start parameters through Init. Each settings call builds its key afresh
 * from the names SetRegistryKey stored and passes the work to the platform's profile functions.
 * Documents are opened through the first template added, while closing goes through them all.
 */
#include "platform/gui/WinApp.h"

#include "platform/gui/DocTemplate.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Wnd.h"
#include "platform/system/Profile.h"

#include <atomic>

namespace {
std::atomic<CWinApp*> g_app{nullptr};
}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  m_bAutoDelete = FALSE;  // a global object, never deleted by its thread
  if (lpszAppName) m_strAppName = lpszAppName;
  // The public pointers look into the CString members, so each is taken again after its string is
  // set. An empty name gives null here, which AfxGetAppName turns back into an empty string.
  m_pszAppName = m_strAppName.IsEmpty() ? nullptr : m_strAppName.GetString();
  g_app.store(this);
  SetAsCurrentThread();
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  // Clears the pointer only if it still names this object, so an application constructed later
  // stays registered. The exchange overwrites its expected value on failure, hence the local copy.
  g_app.compare_exchange_strong(self, nullptr);
}

void CWinApp::Init(HINSTANCE hInstance, LPCTSTR lpCmdLine, int nCmdShow) {
  m_hInstance = hInstance;
  m_strCmdLine = lpCmdLine ? lpCmdLine : u"";
  m_lpCmdLine = m_strCmdLine.GetString();
  m_nCmdShow = nCmdShow;
  // A name set earlier is kept; otherwise the application's name stands in.
  if (m_strExeName.IsEmpty()) m_strExeName = m_strAppName;
  m_pszExeName = m_strExeName.GetString();
  SetAsCurrentThread();
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() {
  // An override of ExitInstance has to call this one, or the documents are not closed here.
  CloseAllDocuments(TRUE);
  return CWinThread::ExitInstance();
}

int CWinApp::Run() { return CWinThread::Run(); }

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) { return CWinThread::PreTranslateMessage(pMsg); }

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : u"";
  m_pszRegistryKey = m_strRegistryKey.GetString();
  // The name is copied at this moment. Settings read or written before this call use a key built
  // from two empty names.
  m_strProfileName = m_strAppName;
  m_pszProfileName = m_strProfileName.GetString();
}

std::u16string CWinApp::SettingsKey() const {
  return platform::ProfileSettingsKey(m_strRegistryKey.GetString(), m_strProfileName.GetString());
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
  return platform::GetProfileInt(SettingsKey(), lpszSection, lpszEntry, nDefault);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  return CString(platform::GetProfileString(SettingsKey(), lpszSection, lpszEntry, lpszDefault).c_str());
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, BYTE** ppData, UINT* pBytes) {
  return platform::GetProfileBinary(SettingsKey(), lpszSection, lpszEntry, ppData, pBytes);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
  return platform::WriteProfileInt(SettingsKey(), lpszSection, lpszEntry, nValue);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  return platform::WriteProfileString(SettingsKey(), lpszSection, lpszEntry, lpszValue);
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, const BYTE* pData, UINT nBytes) {
  return platform::WriteProfileBinary(SettingsKey(), lpszSection, lpszEntry, pData, nBytes);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  std::vector<CString> params = AfxSplitCommandLine(m_lpCmdLine);
  for (std::size_t i = 0; i < params.size(); ++i) {
    LPCTSTR p = params[i].GetString();
    BOOL flag = IsCommandLineSwitch(p);
    // A switch is passed without its leading character. The last argument tells ParseParam that
    // the line is complete; an empty line makes no call at all.
    rCmdInfo.ParseParam(flag ? p + 1 : p, flag, i + 1 == params.size());
  }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
  switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      OnFileNew();
      // OnFileNew returns nothing, so success is judged by whether a main window exists. A program
      // without templates has nothing to open and also succeeds.
      return m_pMainWnd != nullptr || m_templates.empty();
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FileNothing:
      return TRUE;
    default:
      return FALSE;
  }
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  if (pTemplate) m_templates.emplace_back(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
  // A POSITION is the template's index plus one, never a real address, which leaves null free to
  // mean the end.
  return m_templates.empty() ? nullptr : (POSITION)(UINT_PTR)1;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
  // A null position wraps round to a huge index here, which is harmless because pos is tested
  // before the index is used.
  auto index = (std::size_t)(UINT_PTR)pos - 1;
  if (!pos || index >= m_templates.size()) {
    pos = nullptr;
    return nullptr;
  }
  // With two templates the walk starts at 1, returns template 0 and moves to 2, then returns
  // template 1 and sets null.
  pos = index + 1 < m_templates.size() ? (POSITION)(UINT_PTR)(index + 2) : nullptr;
  return m_templates[index].get();
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName) {
  return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile(lpszFileName);
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  for (auto& t : m_templates) t->CloseAllDocuments(bEndSession);
}

void CWinApp::OnFileNew() {
  if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr);
}

CWinApp* AfxGetApp() { return g_app.load(); }

LPCTSTR AfxGetAppName() {
  CWinApp* app = AfxGetApp();
  return app && app->m_pszAppName ? app->m_pszAppName : u"";
}

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  app->Init(hInstance, lpCmdLine, nCmdShow);
  return TRUE;
}
