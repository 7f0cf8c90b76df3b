// CVorbelApp: the main program's application object. InitInstance prepares
// the program and chooses the data file to open: the one its start line
// names, the default or last used one, or a new one in the documents folder;
// ExitInstance closes the file and removes the notify window. Main thread.
//
// The start line is this start's own command line, or, when it runs in the
// place of a program that ended with command lines waiting, the first of
// them (RunApplication.h), whose end it records in the queue. The task
// switches of its own line act on the file they were meant for, or are said
// not to: the file the line names; with switches alone, the existing file
// the start opens itself, or the one the person then picks from the list of
// the start. Never on a new file the start had to make, nor on a file that
// another command line opened meanwhile.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/WinApp.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/CommandLineQueue.h"
#include "vorbel/CommandLineRunner.h"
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

  // The command line InitInstance carries out (RunApplication sets it;
  // without it, the process's own).
  void SetStartLine(const COMMAND_LINE& line);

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
  // Applies the task switches to the file now open (WM_POST_FILE_OPEN):
  // what they came to (why not, in m_startWords).
  HRESULT ApplyTaskSwitches(const CMDLINE_TASK_IDS& ids);
  // The start line's end, with m_startWords: recorded in the queue for a
  // line queued there, said (and kept as the exit code) for this start's own.
  void FinishStartLine(HRESULT hr);

 public:
  // This process's own command line `lpszLine` was not carried out: said in
  // a box, unless the program said why already, and kept as the code of the
  // program's end.
  void SayOwnLineNotCarriedOut(HRESULT hr, const CCommandLineRunner::WORDS& words, LPCTSTR lpszLine);

 protected:
  // Says (box and log) that the command line's switches were not applied.
  void SaySwitchesNotApplied(UINT nReasonID, LPCTSTR lpszLog);
  // The line InitInstance carries out.
  CString StartLineText() const;

  HWND m_hNotifyWnd = nullptr;
  BOOL m_bComInitialized = FALSE;
  // The switches held for the file the person picks from the list of the start.
  CMDLINE_TASK_IDS m_pickIds;
  CShellHosts m_hosts;  // message boxes and the screen size for the storage core
  HRESULT m_hrEnd = S_OK;  // the exit code of an end that left the command line undone
  COMMAND_LINE m_startLine;
  BOOL m_bStartLineSet = FALSE;
  CCommandLineRunner::WORDS m_startWords;  // why the start line's switches were not applied

  DECLARE_MESSAGE_MAP()
};

// The one application object; null outside the main program (tests).
CVorbelApp* GetVorbelApp();
