// CWinApp: the application object, one per program, on the main thread.
// The entry sequence is AfxWinInit, InitApplication, InitInstance, Run (the
// thread's message loop with idle refresh of command states) and
// ExitInstance. It keeps the document templates, parses the command line,
// and reads and writes the application's settings under
// HKEY_CURRENT_USER\Software\<registry key>\<profile name> (SetRegistryKey;
// the profile name is the application's name). Commands nobody else handled
// end here.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/CommandLineInfo.h"
#include "platform/gui/WinThread.h"
#include "platform/system/Handle.h"

#include <memory>
#include <vector>

class CDocTemplate;
class CDocument;
using POSITION = struct __POSITION*;

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitApplication();
  BOOL InitInstance() override;
  int ExitInstance() override;
  int Run() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Settings.
  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
  BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, BYTE** ppData, UINT* pBytes);
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
  BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, const BYTE* pData, UINT nBytes);

  // Command line.
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  // Carries it out: FileNew makes a new document, FileOpen opens the named
  // file (FALSE when it cannot), FileNothing does nothing.
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

  // Documents.
  void AddDocTemplate(CDocTemplate* pTemplate);  // the application owns it
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
  void CloseAllDocuments(BOOL bEndSession);
  void OnFileNew();

  // Sets the names, the command line and the main thread; AfxWinInit calls it.
  void Init(HINSTANCE hInstance, LPCTSTR lpCmdLine, int nCmdShow);

  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  LPCTSTR m_pszRegistryKey = nullptr;
  LPCTSTR m_pszProfileName = nullptr;
  LPCTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = 1;
  HINSTANCE m_hInstance = nullptr;

 private:
  std::u16string SettingsKey() const;
  CString m_strAppName, m_strExeName, m_strRegistryKey, m_strProfileName, m_strCmdLine;
  std::vector<std::unique_ptr<CDocTemplate>> m_templates;

  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
LPCTSTR AfxGetAppName();
// Starts the application object: instance, command line and show state.
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
