// CMyDialog: the base of every dialog and of the panels that do not scroll.
// A top-level dialog of the program (not the main window) is entered in the
// list of open popup windows while it exists, so that the program can bring
// the right window forward or close all popups; when the device setting
// "DisableSIP" is on, it asks the shell to keep the input panel down.
//
// The popup list belongs to the notify window; dialogs reach it through the
// hook installed with SetPopupHook, so a dialog works (and is tested) without
// a notify window: with no hook installed nothing is registered. The input
// panel is put down through SHSipPreference unless a test installs another
// call with SetInputPanelHook.
//
// A modal dialog that shows tasks of the open file, or the file's lists,
// says so (HoldTasks): when a notice says they go (app/TaskRelease.h), it
// lets go of them (LetGoOfTasks) while they still live and ends as
// cancelled, so that its opener finds the dialog cancelled.
//
// Thread rules: a dialog is used on the thread that made it. The hooks are
// process-wide; install them before dialogs open.
#pragma once

#include "platform/gui/Dialog.h"

// What the popup list offers the dialogs (the notify window implements it).
class IPopupRegistry {
 public:
  virtual ~IPopupRegistry() = default;
  virtual void RegisterPopup(HWND hWnd) = 0;
  // Also drops entries of windows that no longer exist.
  virtual void UnregisterPopup(HWND hWnd) = 0;
};

// Asks the shell to keep the input panel down for a dialog.
using InputPanelDownHook = void (*)(HWND hWnd);

class CMyDialog : public CDialog {
 public:
  CMyDialog(UINT nIDTemplate, CWnd* pParentWnd);
  ~CMyDialog() override;

  BOOL OnInitDialog() override;
  BOOL DestroyWindow() override;

  // Null: dialogs register nowhere. Returns the previous hook.
  static IPopupRegistry* SetPopupHook(IPopupRegistry* registry);
  static InputPanelDownHook SetInputPanelHook(InputPanelDownHook hook);

 protected:
  // What the dialog shows: tasks (any notice takes them) or only the file's
  // lists, the task tree or the contexts (the file's close takes them).
  enum class Holds { kNothing, kTasks, kFileLists };
  void HoldTasks(Holds holds) { m_holds = holds; }
  // Called before they go; the dialog forgets them here.
  virtual void LetGoOfTasks() {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

  DECLARE_MESSAGE_MAP()

 private:
  // Top-level, and not the program's main window.
  BOOL IsPopupWindow() const;

  Holds m_holds = Holds::kNothing;
};
