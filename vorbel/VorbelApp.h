// CVorbelApp: the main program's application object. InitInstance prepares
// the program and chooses the data file (named on the command line, the
// default or last used one, or a new one in the documents folder);
// ExitInstance writes down the file it had open and removes the notify
// window. Main thread.
//
// The task switches of the command line act on the file they were meant for,
// or are said not to: the file the line names; with switches alone, the file
// that the program it runs in place of had open (GetReplacedInstanceEnd), else
// the existing file the start opens itself, or the one the person then picks
// from the list of the start. Never on a new file the start had to make, nor
// on a file that another command line opened meanwhile.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/WinApp.h"
#include "vorbel/CommandLineArgs.h"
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

  // Where the program keeps, at its orderly end, the data file it had open
  // last (empty: none in that run), for a start that runs in its place.
  static constexpr TCHAR kInstanceSection[] = u"Instance";
  static constexpr TCHAR kOpenAtEndEntry[] = u"OpenFileAtEnd";

  // A file of the list of the start opened: the task switches held for the
  // person's pick act on it when it is that pick, else they are dropped with
  // a word. Nothing once they were used or dropped.
  void OnStartFileOpened(BOOL bPicked);
  // The person left the list of the start without a file, so the program
  // ends: switches held for the pick were not applied. That is said, and the
  // program's exit code is HRESULT_FROM_WIN32(ERROR_CANCELLED).
  void OnStartListLeft();
  // The box text that says why the switches of the command line were not
  // applied (IDS_SWITCHES_...), the line in it.
  static CString SwitchesNotAppliedText(UINT nReasonID, LPCTSTR lpszCmdLine);

 protected:
  // What the step by step choice of the data file came to.
  enum class StartChoice {
    kExisting,  // an existing file was opened (or was tried)
    kNew,       // a new file was made (or was tried)
    kList,      // the list stays for the person's pick
  };
  // Step by step choice of the data file when none was named.
  StartChoice OpenDataFileFromList(CDocListDocTemplate* pTemplate);
  BOOL CreateAndOpenDefaultDataFile(CDocListDocTemplate* pTemplate);
  CDocListDocTemplate* GetDocListTemplate() const;
  // A start with task switches and no file, in place of an instance that
  // ended: the file that instance had open, or the switches dropped (said)
  // when that is not known.
  void ChooseFileOfReplacedInstance(CCommandLineInfo& cmdInfo, CMDLINE_TASK_IDS& ids);
  // Applies the task switches to the file now open (WM_POST_FILE_OPEN).
  void ApplyTaskSwitches(const CMDLINE_TASK_IDS& ids);
  // Says (box and log) that the command line's switches were not applied.
  static void SaySwitchesNotApplied(UINT nReasonID, LPCTSTR lpszLog);

  HWND m_hNotifyWnd = nullptr;
  BOOL m_bComInitialized = FALSE;
  // The switches held for the file the person picks from the list of the start.
  CMDLINE_TASK_IDS m_pickIds;
  CShellHosts m_hosts;  // message boxes and the screen size for the storage core
  HRESULT m_hrEnd = S_OK;  // the exit code of an end that left the command line undone

  DECLARE_MESSAGE_MAP()
};

// The one application object; null outside the main program (tests).
CVorbelApp* GetVorbelApp();
