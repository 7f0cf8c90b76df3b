/*
 * Measures and moves a dialog's child windows, and prepares the fonts and texts of its labels. The
 * row functions find a child by its ID, take its rectangle in the parent's client coordinates
 * through ChildRect and set the new place from that. An ID without a child is passed over
 * silently. Nothing is kept between calls, so each one works from the windows as they stand.
 */
#include "ui/dialogs/DialogLayout.h"

#include "platform/gui/Window.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/ShellDialog.h"

#include <algorithm>

namespace dialog_layout {

RECT ChildRect(const CWnd& parent, int id) {
  RECT rc{};
  HWND child = ::GetDlgItem(parent.GetSafeHwnd(), id);
  if (child == nullptr) return rc;
  ::GetWindowRect(child, &rc);
  ::MapWindowPoints(nullptr, parent.GetSafeHwnd(), reinterpret_cast<LPPOINT>(&rc), 2);
  return rc;
}

// A negative width, as on a very narrow screen, becomes 0.
void StretchRow(const CWnd& parent, int id, int left, int width) {
  HWND child = ::GetDlgItem(parent.GetSafeHwnd(), id);
  if (child == nullptr) return;
  RECT rc = ChildRect(parent, id);
  ::SetWindowPos(child, nullptr, left, rc.top, width > 0 ? width : 0, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MoveToX(const CWnd& parent, int id, int left) {
  HWND child = ::GetDlgItem(parent.GetSafeHwnd(), id);
  if (child == nullptr) return;
  RECT rc = ChildRect(parent, id);
  ::SetWindowPos(child, nullptr, left, rc.top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
}

// Adds up text lines, inner margins and frame. With a window 60 high, a client area of 58, a text
// area of 54 and three lines of 13, the result is 39 + 4 + 2 = 45. The field needs its final width
// first, because the line count depends on the wrapping.
int TextFieldHeight(const CWnd& field) {
  HWND hwnd = field.GetSafeHwnd();
  if (hwnd == nullptr) return 0;
  RECT window{}, client{}, area{};
  ::GetWindowRect(hwnd, &window);
  ::GetClientRect(hwnd, &client);
  ::SendMessage(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  TEXTMETRIC tm{};
  HDC dc = ::GetDC(hwnd);
  {
    // The inner scope puts the old font back before the device context is released.
    platform::gui::ScopedSelect font(dc, reinterpret_cast<HFONT>(::SendMessage(hwnd, WM_GETFONT, 0, 0)));
    ::GetTextMetrics(dc, &tm);
  }
  ::ReleaseDC(hwnd, dc);
  const int lines = std::max(1, static_cast<int>(::SendMessage(hwnd, EM_GETLINECOUNT, 0, 0)));
  const int frame = static_cast<int>((window.bottom - window.top) - (client.bottom - client.top));
  const int margins = static_cast<int>((client.bottom - client.top) - (area.bottom - area.top));
  return lines * static_cast<int>(tm.tmHeight) + std::max(margins, 0) + frame;
}

// For a row from 40 to 60 given height 33, shift is 40 + 33 - 60 = 13. A child at 66 moves to 79,
// and a group box from 30 to 100 then ends at 113. Children beside the row stay as they are.
void SetRowHeight(const CWnd& parent, int id, int height) {
  HWND row = ::GetDlgItem(parent.GetSafeHwnd(), id);
  if (row == nullptr) return;
  const RECT old = ChildRect(parent, id);
  const int shift = static_cast<int>(old.top) + height - static_cast<int>(old.bottom);
  if (shift == 0) return;
  constexpr UINT kMove = SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(row, nullptr, 0, 0, old.right - old.left, height, kMove | SWP_NOMOVE);
  for (HWND child = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (child == row) continue;
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, parent.GetSafeHwnd(), reinterpret_cast<LPPOINT>(&rc), 2);
    // The comparison uses the row's old bottom, since the row itself has already been resized.
    if (rc.top >= old.bottom)
      ::SetWindowPos(child, nullptr, rc.left, rc.top + shift, 0, 0, kMove | SWP_NOSIZE);
    else if (rc.top < old.top && rc.bottom > old.bottom)
      ::SetWindowPos(child, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top + shift, kMove | SWP_NOMOVE);
  }
}

int DropHeight(int lowResolutionPixels) { return platform::gdi::ScalePixels(lowResolutionPixels); }

BOOL CreateFontVariant(CFont& target, CFont* source, LONG weight, BOOL underline) {
  // The target's font goes first, so source must be a different object, or there would be nothing
  // left to copy.
  target.DeleteObject();
  LOGFONT font{};
  if (source == nullptr || source->GetSafeHandle() == nullptr || source->GetLogFont(&font) == 0) return FALSE;
  font.lfWeight = weight;
  font.lfUnderline = underline ? 1 : 0;
  return target.CreateFontIndirect(&font);
}

int ChildrenReach(const CWnd& parent) {
  int reach = 0;
  for (HWND child = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // Tests the child's own style bit, so the result is right even while the dialog itself is
    // still hidden.
    if (!(::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE)) continue;
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, parent.GetSafeHwnd(), reinterpret_cast<POINT*>(&rc), 2);
    reach = std::max<int>(reach, rc.bottom);
  }
  return reach;
}

void FillScreen(CWnd& dialog) {
  SHINITDLGINFO info{SHIDIM_FLAGS, dialog.GetSafeHwnd(), SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
  ::SHInitDialog(&info);
}

// The control uses the font without owning it, so the font must outlive that use.
void SetControlFont(CWnd& control, const CFont& font) {
  if (control.GetSafeHwnd() != nullptr) control.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font)), TRUE);
}

// Only the first %s is filled: "%s: 100%% of %s" with "Ann" becomes "Ann: 100% of %s". The result
// replaces the pattern in the label, so filling it again with another argument needs the pattern
// set anew. A null argument counts as empty text.
void FillLabel(CWnd& label, LPCTSTR argument) {
  CString pattern;
  label.GetWindowText(pattern);
  CString text;
  BOOL filled = FALSE;
  for (int i = 0; i < pattern.GetLength(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.GetLength()) {
      if (pattern[i + 1] == u'%') {
        text += u'%';
        ++i;
        continue;
      }
      if (pattern[i + 1] == u's' && !filled) {
        text += argument != nullptr ? argument : u"";
        filled = TRUE;
        ++i;
        continue;
      }
    }
    text += pattern[i];
  }
  label.SetWindowText(text);
}

}  // namespace dialog_layout
