// CVorbelApp: the main program's application object. InitInstance prepares
// the program and chooses the data file (named on the command line, the
// default or last used one, or a new one in the documents folder);
// ExitInstance removes the notify window. Main thread.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/WinApp.h"
#include "vorbel/ShellHosts.h"

#include <string_view>

class CDocList;
class CDocListDocTemplate;
class CVorbelView;

// The document list's filter: the program's own files, both kinds.
constexpr TCHAR kDataFileFilter[] = u"Quendrix Datafiles|*.vbd;*.vbdx";
constexpr TCHAR kDataFileFolder[] = u"All Folders";

class CVorbelApp : public CWinApp {
 public:
  CVorbelApp();
  ~CVorbelApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The view of the open document, or null.
  CVorbelView* FindMainView();
  // Posts WM_DATA_RELOADED to the to-do list page (a sync changed nothing).
  void NotifyTodoPageReloaded();

  void OnAppAbout();
  void OnFileOpen();
  void OnAppExit();

  // The installation defaults (a registry script) applied at start when the
  // program's keys are missing; the program gives its built-in copy.
  static void SetInstallScript(std::string_view script);
  // Applies the script when one of its keys is missing (app/InstallDefaults.h);
  // S_FALSE when all exist.
  static HRESULT ApplyInstallDefaults();

  // Renames each listed "*.vb" file (not the desktop program's) to "*.vbd"
  // when the user agrees; the number renamed.
  static int RenameOldDataFiles(CDocList* pList);
  // Deletes the "*.delme" files left in the program's folder.
  static void DeleteLeftoverFiles();

 protected:
  // Step by step choice of the data file when none was named.
  void OpenDataFileFromList(CDocListDocTemplate* pTemplate);
  BOOL CreateAndOpenDefaultDataFile(CDocListDocTemplate* pTemplate);
  CDocListDocTemplate* GetDocListTemplate() const;

  HWND m_hNotifyWnd = nullptr;
  BOOL m_bComInitialized = FALSE;
  CShellHosts m_hosts;  // message boxes and the screen size for the storage core

  DECLARE_MESSAGE_MAP()
};

// The one application object; null outside the main program (tests).
CVorbelApp* GetVorbelApp();
