// CNotifyWIndow: the main program's hidden top-level window "VBQ_Notify_Class",
// through which other processes of the same user reach it (WM_COPYDATA
// requests for the open file, plain messages), and the list of the program's
// open dialogs (popups). One object per process, made by CreateNotifyWindow.
// The window procedure runs on the main thread; the sync monitor on its own.
#pragma once

#include "platform/gui/WinTypes.h"
#include "ui/pages/MyDialog.h"

class CNotifyWIndow : public IPopupRegistry {
 public:
  ~CNotifyWIndow() override;

  static HWND CreateNotifyWindow();
  static void DestroyNotifyWindow();
  static CNotifyWIndow* Get();  // null before CreateNotifyWindow
  HWND GetWindowHandle() const { return m_hWnd; }

  void RegisterPopup(HWND hWnd) override;
  void UnregisterPopup(HWND hWnd) override;
  static void ClosePopups();
  static BOOL IsSyncInProgress();

  static LRESULT DlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  CNotifyWIndow();

  HWND m_hWnd = nullptr;
};

BOOL IsSyncLibraryLoaded();
