// CMyEdit: the edit field of every dialog and page. Adds the context menu of
// edit commands and "Insert Autotext" (date and time), opened by a tap held
// down or by holding the Enter key. The menu is popup 6 of menu resource 144,
// loaded on first use and kept for the program's life. UI thread only.
#pragma once

#include "platform/gui/Wnd.h"
#include "platform/gui/controls/Edit.h"
#include "resources/include/control_commands.rh"
#include "resources/include/framework_commands.rh"

class CMyEdit : public CEdit {
  DECLARE_DYNAMIC(CMyEdit)

 public:
  // The menu: the standard edit commands (framework_commands.rh) and the
  // three autotext entries (control_commands.rh).
  static constexpr UINT kMenuResource = 144;
  static constexpr int kMenuPosition = 6;

  CMyEdit() = default;
  ~CMyEdit() override;

  // The edit context menu prepared for `edit` (see the table of the .cpp);
  // with a null window the six edit commands are greyed. Null when the window
  // is disabled or the menu cannot be loaded. The menu stays owned here.
  static HMENU GetContextMenu(HWND edit);

  // Whether the edit context menu could be loaded (tried again while it fails).
  static bool HasContextMenu();

  // Opens the context menu prepared for `edit` at a screen point, owned by
  // `owner`, which receives the chosen command. False when there is none.
  static bool TrackContextMenu(HWND edit, HWND owner, POINT screenPoint);

  // Whether the clipboard can be opened (for `owner`) and holds Unicode or plain text.
  static bool ClipboardHasText(HWND owner);

  // The autotext of a command (date and time, date, time; user's locale).
  static CString AutoText(UINT command);

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg BOOL OnContextMenuGesture(NMHDR* header, LRESULT* result);
  afx_msg BOOL OnEditCommand(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  UINT_PTR m_nTimer = 0;
};
