/*
 * Gives an edit field a popup of edit commands, opened by a held tap or a held Enter. The two ways
 * meet in OnLButtonDown, because a held Enter makes the timer send the field a button-down of its
 * own. A reflected gesture notification then opens the popup at the gesture's point. The popup is
 * one menu shared by the fields, so its entries are enabled or greyed for the field at hand just
 * before it shows. The chosen command comes back to the field and OnEditCommand carries it out.
 */
#include "ui/pages/MyEdit.h"

#include "platform/base/Locale.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/Window.h"
#include "platform/rc/Resources.h"
#include "ui/pages/ControlGestures.h"

#include <string>

namespace {

// The popup, once its menu loaded; retried while loading fails.
HMENU EditMenu() {
  // One handle serves every field, so the states set for one field stay in the menu until
  // GetContextMenu sets them for the next.
  static HMENU popup = nullptr;
  if (!popup) {
    if (HMENU menu = LoadMenu(AfxGetResourceHandle(), CMyEdit::kMenuResource)) {
      popup = GetSubMenu(menu, CMyEdit::kMenuPosition);
      // The popup belongs to the loaded menu, which is therefore kept on success. Without a popup
      // at that position the menu is destroyed, or each retry would leave another one behind.
      if (!popup) DestroyMenu(menu);
    }
  }
  return popup;
}

void Enable(HMENU menu, UINT command, bool enabled) {
  EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

}  // namespace

IMPLEMENT_DYNAMIC(CMyEdit, CWnd)

bool CMyEdit::ClipboardHasText(HWND owner) {
  // Opening fails while another window holds the clipboard; the answer is then false, and Paste is
  // greyed even if there is text.
  if (!OpenClipboard(owner)) return false;
  bool text = IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
  CloseClipboard();
  return text;
}

BEGIN_MESSAGE_MAP(CMyEdit, CEdit)
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_TIMER()
  ON_NOTIFY_REFLECT_EX(ui::kContextMenuGesture, &CMyEdit::OnContextMenuGesture)
  ON_COMMAND_EX(ID_EDIT_CLEAR, &CMyEdit::OnEditCommand)
  ON_COMMAND_EX(ID_EDIT_COPY, &CMyEdit::OnEditCommand)
  ON_COMMAND_EX(ID_EDIT_CUT, &CMyEdit::OnEditCommand)
  ON_COMMAND_EX(ID_EDIT_PASTE, &CMyEdit::OnEditCommand)
  ON_COMMAND_EX(ID_EDIT_SELECT_ALL, &CMyEdit::OnEditCommand)
  ON_COMMAND_EX(ID_EDIT_UNDO, &CMyEdit::OnEditCommand)
  ON_COMMAND_EX(ID_AUTOTEXT_DATE_TIME, &CMyEdit::OnEditCommand)
  ON_COMMAND_EX(ID_AUTOTEXT_DATE, &CMyEdit::OnEditCommand)
  ON_COMMAND_EX(ID_AUTOTEXT_TIME, &CMyEdit::OnEditCommand)
END_MESSAGE_MAP()

CMyEdit::~CMyEdit() { ui::StopLongPressTimer(*this, m_nTimer); }

bool CMyEdit::HasContextMenu() { return EditMenu() != nullptr; }

HMENU CMyEdit::GetContextMenu(HWND edit) {
  HMENU menu = EditMenu();
  if (!menu) return nullptr;
  if (!edit) {
    for (UINT command : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_EDIT_SELECT_ALL}) Enable(menu, command, false);
    return menu;
  }
  if (!::IsWindowEnabled(edit)) return nullptr;
  const bool readOnly = (GetWindowLong(edit, GWL_STYLE) & ES_READONLY) != 0;
  const bool hasText = ::GetWindowTextLength(edit) > 0;
  // Equal ends mean a bare caret: 5 and 5 grey Cut and Copy, while 5 and 8 mean three selected
  // characters.
  DWORD start = 0, end = 0;
  ::SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool hasSelection = start != end;
  // Clear depends on text rather than on a selection, because OnEditCommand empties the whole
  // field for it.
  Enable(menu, ID_EDIT_CLEAR, !readOnly && hasText);
  Enable(menu, ID_EDIT_COPY, hasSelection);
  Enable(menu, ID_EDIT_CUT, !readOnly && hasSelection);
  for (UINT command : {ID_AUTOTEXT_DATE_TIME, ID_AUTOTEXT_DATE, ID_AUTOTEXT_TIME}) Enable(menu, command, !readOnly);
  Enable(menu, ID_EDIT_PASTE, !readOnly && ClipboardHasText(edit));
  Enable(menu, ID_EDIT_SELECT_ALL, hasText);
  Enable(menu, ID_EDIT_UNDO, !readOnly && ::SendMessage(edit, EM_CANUNDO, 0, 0) != 0);
  return menu;
}

bool CMyEdit::TrackContextMenu(HWND edit, HWND owner, POINT screenPoint) {
  HMENU menu = GetContextMenu(edit);
  if (!menu) return false;
  // Without TPM_RETURNCMD the choice goes to the owner as a command message, so the result true
  // means that a menu was there, not that something was chosen.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, screenPoint.x, screenPoint.y, 0, owner, nullptr);
  return true;
}

CString CMyEdit::AutoText(UINT command) {
  // The buffers start zeroed, so a part that cannot be formatted comes out as an empty string.
  TCHAR date[128] = {};
  TCHAR time[128] = {};
  if (command != ID_AUTOTEXT_TIME) GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 128);
  if (command != ID_AUTOTEXT_DATE) GetTimeFormat(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, 128);
  if (command == ID_AUTOTEXT_DATE) return CString(date);
  if (command == ID_AUTOTEXT_TIME) return CString(time);
  return CString(date) + u" " + time;
}

void CMyEdit::OnLButtonDown(UINT nFlags, CPoint point) {
  // A stylus held on the field's scroll bar scrolls it; only the text has the menu.
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  // WM_NCHITTEST takes screen coordinates, hence the conversion above.
  const bool onBar = SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTVSCROLL;
  // A recognised hold uses up the button-down, so the base class does not also place the caret. A
  // disabled field or one without a menu skips the recogniser and acts as a plain edit field.
  if (!onBar && IsWindowEnabled() && HasContextMenu() && ui::RecognizeTapAndHold(m_hWnd, point)) return;
  CEdit::OnLButtonDown(nFlags, point);
}

BOOL CMyEdit::OnContextMenuGesture(NMHDR* header, LRESULT* result) {
  auto* gesture = reinterpret_cast<NMRGINFO*>(header);
  SetFocus();
  TrackContextMenu(m_hWnd, m_hWnd, gesture->ptAction);
  *result = 1;
  // TRUE ends the reflected notification here, so the parent does not handle it as well.
  return TRUE;
}

void CMyEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // When the menu cannot be loaded, Enter falls through and reaches the base class like other
  // keys.
  if (nChar == VK_RETURN && HasContextMenu()) {
    // Only the first key-down starts the long press; the repeats of a held key go nowhere.
    if (nRepCnt == 1 && !m_nTimer) m_nTimer = SetTimer(ui::kLongPressTimer, ui::kLongPressMs);
    return;
  }
  // Another key ends a pending long press, or the menu would open in the middle of typing.
  ui::StopLongPressTimer(*this, m_nTimer);
  // A negative GetKeyState has the high bit set, which means the key is down.
  if (nChar == 'A' && GetKeyState(VK_CONTROL) < 0) {
    SetSel(0, -1);  // scrolls the caret into view
    return;
  }
  CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CMyEdit::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_RETURN && HasContextMenu()) {
    if (m_nTimer) {  // a short press
      ui::StopLongPressTimer(*this, m_nTimer);
      SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    }
    return;
  }
  ui::StopLongPressTimer(*this, m_nTimer);
  CEdit::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CMyEdit::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != ui::kLongPressTimer) {
    CEdit::OnTimer(nIDEvent);
    return;
  }
  // A window timer repeats until it is killed, so it is stopped first and one hold gives one tap.
  ui::StopLongPressTimer(*this, m_nTimer);
  if (!ui::IsEnterHeld()) return;
  CRect client;
  GetClientRect(&client);
  // The tap lands 16 pixels from the left at half height: (16, 10) in a field 20 high. It is sent
  // through OnLButtonDown, which starts the gesture recognition.
  SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(16, client.Height() / 2));
}

BOOL CMyEdit::OnEditCommand(UINT id) {
  switch (id) {
    case ID_EDIT_CUT: Cut(); break;
    case ID_EDIT_COPY: Copy(); break;
    case ID_EDIT_PASTE: Paste(); break;
    case ID_EDIT_CLEAR: SetWindowText(u""); break;
    case ID_EDIT_SELECT_ALL: SetSel(0, -1); break;
    case ID_EDIT_UNDO: SendMessage(EM_UNDO); break;
    // The message map lets through only the ids listed there, so what is left here are the three
    // autotext commands. The text replaces the selection or goes in at the caret, and TRUE makes
    // it undoable.
    default: ReplaceSel(AutoText(id), TRUE); break;
  }
  return TRUE;
}
