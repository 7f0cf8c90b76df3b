// CVorbelApp: the main program's application object. InitInstance prepares
// the program and chooses the data file (named on the command line, the
// default or last used one, or a new one in the documents folder);
// ExitInstance removes the notify window. Main thread.
#pragma once

#include "platform/gui/WinApp.h"

class CVorbelView;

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

 protected:
  HWND m_hNotifyWnd = nullptr;

  DECLARE_MESSAGE_MAP()
};

// The one application object; null outside the main program (tests).
CVorbelApp* GetVorbelApp();
