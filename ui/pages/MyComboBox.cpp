/*
 * Filters the text of an editable combo box and sends menu gestures and edit commands to its edit
 * part. Reflected notifications drive it: the first focus sets the height, an edit update attaches
 * m_edit to the inner edit window, and a text change or loss of focus runs Validate. These
 * handlers return FALSE so that the parent still gets the notification, while gestures and edit
 * commands end here.
 */
#include "ui/pages/MyComboBox.h"

#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "ui/pages/ControlGestures.h"

#include <algorithm>
#include <string>

IMPLEMENT_DYNAMIC(CMyComboBox, CWnd)

BEGIN_MESSAGE_MAP(CMyComboBox, CComboBox)
  ON_WM_LBUTTONDOWN()
  ON_NOTIFY_REFLECT_EX(ui::kContextMenuGesture, &CMyComboBox::OnContextMenuGesture)
  ON_CONTROL_REFLECT_EX(CBN_SETFOCUS, &CMyComboBox::OnSetFocusReflect)
  ON_CONTROL_REFLECT_EX(CBN_EDITUPDATE, &CMyComboBox::OnEditUpdateReflect)
  ON_CONTROL_REFLECT_EX(CBN_KILLFOCUS, &CMyComboBox::OnValidateReflect)
  ON_CONTROL_REFLECT_EX(CBN_EDITCHANGE, &CMyComboBox::OnValidateReflect)
  ON_COMMAND_EX(ID_EDIT_CLEAR, &CMyComboBox::OnEditCommand)
  ON_COMMAND_EX(ID_EDIT_COPY, &CMyComboBox::OnEditCommand)
  ON_COMMAND_EX(ID_EDIT_CUT, &CMyComboBox::OnEditCommand)
  ON_COMMAND_EX(ID_EDIT_PASTE, &CMyComboBox::OnEditCommand)
  ON_COMMAND_EX(ID_EDIT_SELECT_ALL, &CMyComboBox::OnEditCommand)
  ON_COMMAND_EX(ID_EDIT_UNDO, &CMyComboBox::OnEditCommand)
  ON_COMMAND_EX(ID_AUTOTEXT_DATE_TIME, &CMyComboBox::OnEditCommand)
  ON_COMMAND_EX(ID_AUTOTEXT_DATE, &CMyComboBox::OnEditCommand)
  ON_COMMAND_EX(ID_AUTOTEXT_TIME, &CMyComboBox::OnEditCommand)
END_MESSAGE_MAP()

CMyComboBox::CMyComboBox() { SetRange(INT_MIN, INT_MAX, 1); }

CMyComboBox::~CMyComboBox() {
  // The edit window belongs to the combo box, not to m_edit, so it is released before m_edit is
  // destroyed.
  if (m_edit.GetSafeHwnd()) m_edit.UnsubclassWindow();
}

void CMyComboBox::SetNumeric(BOOL numeric) {
  m_bNumeric = numeric;
  Validate();
}

void CMyComboBox::SetRange(int minimum, int maximum, int defaultValue) {
  m_nDefault = defaultValue;
  // Bounds given as 10 and 0 are stored as 0 and 10. The default is taken as given, without being
  // fitted between them.
  m_nMin = std::min(minimum, maximum);
  m_nMax = std::max(minimum, maximum);
  Validate();
}

// The whole mask is compared because CBS_DROPDOWNLIST (3) shares bits with CBS_SIMPLE (1) and
// CBS_DROPDOWN (2); a plain nonzero test would match those too.
bool CMyComboBox::IsDropDownList() const { return (GetStyle() & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST; }

HWND CMyComboBox::GetEditWindow() const {
  COMBOBOXINFO info{};
  // GetComboBoxInfo fails unless the size is filled in first.
  info.cbSize = sizeof(info);
  if (!m_hWnd || !GetComboBoxInfo(&info) || info.hwndItem == m_hWnd) return nullptr;
  return info.hwndItem;
}

void CMyComboBox::Validate() {
  // The constructor gets here through SetRange before a window exists, and the window test makes
  // that call harmless.
  if (!m_hWnd || !m_bNumeric || IsDropDownList()) return;
  CString text;
  GetWindowText(text);
  std::u16string kept;
  for (TCHAR c : std::u16string(static_cast<LPCTSTR>(text))) {
    // With a minimum of -5, "-1a2" becomes "-12" and "1-2" becomes "12"; with a minimum of 0, "-3"
    // becomes "3".
    if ((c >= u'0' && c <= u'9') || (c == u'-' && kept.empty() && m_nMin < 0)) kept += c;
  }
  // Characters are only ever dropped, so equal lengths mean equal texts. Rewriting only on a
  // difference leaves the caret alone while valid digits are typed.
  if (static_cast<int>(kept.size()) != text.GetLength()) {
    SetWindowText(kept.c_str());
    SetEditSel(static_cast<int>(kept.size()), static_cast<int>(kept.size()));
  }
  if (kept.empty()) {
    CString number;
    number.Format(u"%d", m_nDefault);
    SetWindowText(number);
    // The default is left selected, so the next digit typed replaces it: with a default of 1,
    // clearing the box and typing 5 gives 5, not 15.
    SetEditSel(0, -1);
  }
}

BOOL CMyComboBox::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The gesture of the edit part comes to us as its parent: ours, not the field's.
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  // Only this gesture is taken; other notifications go on to the base class.
  if (header && header->code == ui::kContextMenuGesture) {
    OpenContextMenu(reinterpret_cast<NMRGINFO*>(header)->ptAction);
    if (pResult) *pResult = 1;
    return TRUE;
  }
  return CComboBox::OnNotify(wParam, lParam, pResult);
}

// Handles the gesture made on the box itself, reflected by its parent; the edit part's gesture
// arrives through OnNotify.
BOOL CMyComboBox::OnContextMenuGesture(NMHDR* header, LRESULT* result) {
  OpenContextMenu(reinterpret_cast<NMRGINFO*>(header)->ptAction);
  *result = 1;
  return TRUE;
}

void CMyComboBox::OpenContextMenu(POINT screenPoint) {
  CMyEdit::TrackContextMenu(GetEditWindow(), m_hWnd, screenPoint);
}

void CMyComboBox::OnLButtonDown(UINT nFlags, CPoint point) {
  // An editable box hands its taps to the shell's tap-and-hold recognition,
  // whose gesture opens the context menu; a plain tap goes on as usual.
  if (IsWindowEnabled() && !IsDropDownList() && CMyEdit::HasContextMenu() &&
      ui::RecognizeTapAndHold(m_hWnd, point)) {
    return;
  }
  CComboBox::OnLButtonDown(nFlags, point);
}

BOOL CMyComboBox::OnSetFocusReflect() {
  if (!m_bHeightSet) {
    // Done once, so a height set after the first focus is not applied.
    m_bHeightSet = TRUE;
    CRect rc;
    GetWindowRect(&rc);
    SetWindowPos(nullptr, 0, 0, rc.Width(), m_nDropDownHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return FALSE;
}

BOOL CMyComboBox::OnEditUpdateReflect() {
  // The edit window is attached once; later updates find m_edit in place.
  if (!m_edit.GetSafeHwnd()) {
    if (HWND edit = GetEditWindow()) m_edit.SubclassWindow(edit);
  }
  return FALSE;
}

BOOL CMyComboBox::OnValidateReflect() {
  Validate();
  return FALSE;
}

BOOL CMyComboBox::OnEditCommand(UINT id) {
  switch (id) {
    case ID_EDIT_CLEAR: Clear(); break;
    case ID_EDIT_COPY: Copy(); break;
    case ID_EDIT_CUT: Cut(); break;
    case ID_EDIT_PASTE: Paste(); break;
    case ID_EDIT_SELECT_ALL: SetEditSel(0, -1); break;
    case ID_EDIT_UNDO:
      // A combo box has no undo message of its own, so the edit window is asked directly.
      if (HWND edit = GetEditWindow()) ::SendMessage(edit, EM_UNDO, 0, 0);
      break;
    default:  // autotext goes into the edit part as in an edit field (then the digits rule applies)
      if (HWND edit = GetEditWindow()) {
        // The text replaces the selection, and the TRUE passed with EM_REPLACESEL lets undo take
        // it back.
        CString text = CMyEdit::AutoText(id);
        ::SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text)));
      }
      break;
  }
  return TRUE;
}
