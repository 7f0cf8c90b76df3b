// CDialogCommandBar: the command bar of the editing dialogs that end with
// "Cancel the changes" and OK (the note, custom date and context filter
// dialogs): toolbar 234, or 285 with its larger pictures and 46 x 44 buttons
// on a high-resolution screen, with the tool tip of its Cancel button. The
// property dialogs give it their own pair of toolbars and tool tips. It
// sits along the bottom of the dialog, where the device's menu bar is, and
// the dialog lays its controls out above it (ContentRect). Like the device's
// menu bar it carries the input panel's button at its right end.
//
// Its buttons send WM_COMMAND to the dialog; UpdateButtons runs the
// dialog's update handlers for them (buttons without a handler are greyed),
// as the framework does for a toolbar on its idle pass.
//
// Thread rules: the dialog's thread.
#pragma once

#include "platform/shell/CeCommandBar.h"

#include <initializer_list>
#include <vector>

class CDialogCommandBar {
 public:
  CDialogCommandBar();
  ~CDialogCommandBar();

  // Destroys a bar the dialog has already and builds this one. FALSE when the
  // toolbar cannot be made (the dialog then works without it).
  BOOL Create(CWnd* dialog);
  // The same with another toolbar (and its high-resolution form) and the
  // tool tips of its buttons, in button order (separators left out).
  BOOL Create(CWnd* dialog, UINT toolbar, UINT toolbarVga, std::initializer_list<UINT> tipIds);
  // Back along the dialog's bottom after the dialog changed size.
  void Place();
  // The dialog's client area above the bar.
  RECT ContentRect() const;
  void UpdateButtons();
  HWND GetSafeHwnd() const { return m_bar.GetSafeHwnd(); }

 private:
  CWnd* m_pDialog = nullptr;
  CCeCommandBar m_bar;
  std::vector<CString> m_tips;
};
