#include "platform/shell/FindDialog.h"

#include "platform/base/HResult.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/rc/DialogTemplate.h"
#include "platform/shell/CeCommandBar.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/DialogInputPanel.h"
#include "platform/shell/InputPanel.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr WORD kNoId = 0xFFFF;
constexpr int kLabelId = kNoId;

// The controls; where they go is worked out for the screen (LayOut).
const platform::rc::DialogItemTemplate kItems[] = {
    {u"STATIC", u"Find what:", false, 0, kNoId, kChild | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 40, 10, 0},
    {u"EDIT", u"", false, 0, kFindTextId, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 0, 100, 12, 0},
    {u"BUTTON", u"Match &whole word only", false, 0, kFindWholeWordId, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0,
     100, 10, 0},
    {u"BUTTON", u"Match &case", false, 0, kFindMatchCaseId, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0, 60, 10, 0},
    {u"BUTTON", u"&Up", false, 0, kFindUpId, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 0, 0, 30, 10, 0},
    {u"BUTTON", u"&Down", false, 0, kFindDownId, kChild | BS_AUTORADIOBUTTON, 0, 0, 0, 30, 10, 0},
    {u"BUTTON", u"&Find Next", false, 0, IDOK, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 0, 0, 50, 14, 0},
    {u"BUTTON", u"Cancel", false, 0, IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 50, 14, 0},
};

const platform::rc::DialogTemplate kTemplate = {
    0, false, WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME, 0, 0, 0, 160, 60, 0, u"Find", 0,
    u"", 8, 0, false, 0, u"Tahoma", kItems, sizeof(kItems) / sizeof(kItems[0])};

// --- layout ------------------------------------------------------------------
//
// The dialog spans the screen above the menu bar (and above the input panel
// while that is up): "Find what:" and the text on the first row, the check
// boxes and direction after it, flowing onto more rows as the width asks,
// the two buttons at the right of the last row, and the bar with the input
// panel's button below them. It moves to the top of the screen when it
// would cover what was found, and back when it would cover that there.

int DialogX(HWND dialog, int units) {
  RECT rc{0, 0, units, 0};
  MapDialogRect(dialog, &rc);
  return rc.right;
}
int DialogY(HWND dialog, int units) {
  RECT rc{0, 0, 0, units};
  MapDialogRect(dialog, &rc);
  return rc.bottom;
}

int TextWidth(HWND dialog, HWND control) {
  TCHAR text[64] = {};
  const int length = GetWindowText(control, text, 64);
  std::u16string shown;
  for (int i = 0; i < length; ++i) {
    if (text[i] != u'&') shown += text[i];
  }
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return size.cx;
}

void Put(HWND control, int x, int y, int cx, int cy) {
  SetWindowPos(control, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Places the controls for a client area `width` wide; the height they take.
int PlaceControls(HWND dialog, int width) {
  const int margin = DialogX(dialog, 3), gap = DialogY(dialog, 3);
  const int editHeight = DialogY(dialog, 12), checkHeight = DialogY(dialog, 10), buttonHeight = DialogY(dialog, 14);
  const int box = DialogX(dialog, 14);  // a check box's square and the room beside it
  int y = gap;
  HWND label = GetDlgItem(dialog, kLabelId);
  const int labelWidth = TextWidth(dialog, label) + DialogX(dialog, 2);
  Put(label, margin, y + (editHeight - checkHeight) / 2, labelWidth, checkHeight);
  const int editLeft = margin + labelWidth + margin;
  Put(GetDlgItem(dialog, kFindTextId), editLeft, y, std::max(width - margin - editLeft, DialogX(dialog, 20)),
      editHeight);
  y += editHeight + gap;

  // The shown choices flow from the left; the buttons close the last row.
  int x = margin;
  int rowHeight = 0;
  for (int id : {kFindWholeWordId, kFindMatchCaseId, kFindUpId, kFindDownId}) {
    HWND control = GetDlgItem(dialog, id);
    if (!(GetWindowLong(control, GWL_STYLE) & WS_VISIBLE)) continue;  // hidden by the flags (the dialog may not show yet)
    const int cx = TextWidth(dialog, control) + box;
    if (x > margin && x + cx > width - margin) {
      x = margin;
      y += rowHeight + gap;
      rowHeight = 0;
    }
    Put(control, x, y + (buttonHeight - checkHeight) / 2, std::min(cx, width - 2 * margin), checkHeight);
    x += cx + margin;
    rowHeight = buttonHeight;
  }
  int buttonWidth = DialogX(dialog, 40);
  for (int id : {IDOK, IDCANCEL}) {
    buttonWidth = std::max(buttonWidth, TextWidth(dialog, GetDlgItem(dialog, id)) + DialogX(dialog, 10));
  }
  const int buttonsWidth = 2 * buttonWidth + margin;
  if (x > margin && x + buttonsWidth > width - margin) {
    y += rowHeight + gap;
  }
  int left = std::max(margin, width - margin - buttonsWidth);
  Put(GetDlgItem(dialog, IDOK), left, y, buttonWidth, buttonHeight);
  Put(GetDlgItem(dialog, IDCANCEL), left + buttonWidth + margin, y, buttonWidth, buttonHeight);
  return y + buttonHeight + gap;
}

// Where the dialog may go: the screen less the input panel and the menu bar under it.
RECT FreeArea() {
  RECT area = platform::shell::WorkArea();
  if (!platform::shell::IsSipShown()) area.bottom -= GetSystemMetrics(SM_CYMENU);
  return area;
}

void LayOut(HWND dialog, bool atTop) {
  const RECT area = FreeArea();
  RECT window{}, client{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  const int frameWidth = (window.right - window.left) - client.right;
  const int frameHeight = (window.bottom - window.top) - client.bottom;
  const int width = area.right - area.left;
  // The bar with the input panel's button goes below the controls.
  HWND bar = GetDlgItem(dialog, AFX_IDW_TOOLBAR);
  const int barHeight = bar ? CommandBar_Height(bar) : 0;
  const int height =
      std::min<int>(PlaceControls(dialog, width - frameWidth) + barHeight + frameHeight, area.bottom - area.top);
  SetWindowPos(dialog, nullptr, area.left, atTop ? area.top : area.bottom - height, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (bar) SendMessage(bar, TB_AUTOSIZE, 0, 0);
}

// At the top it starts where the free area does, whatever the panel did to
// the area's bottom since.
bool IsAtTop(HWND dialog) {
  RECT window{};
  GetWindowRect(dialog, &window);
  return window.top <= FreeArea().top;
}

// What the owner showed as found, on the screen: the selected row of the
// tree or list that has the focus, or that window; empty when the focus is
// in the dialog.
RECT FoundRect(HWND dialog) {
  RECT found{};
  HWND focus = GetFocus();
  if (focus == nullptr || focus == dialog || IsChild(dialog, focus)) return found;
  TCHAR cls[32] = {};
  GetClassName(focus, cls, 32);
  const std::u16string kind(cls);
  if (kind == WC_TREEVIEW) {
    auto item = reinterpret_cast<HTREEITEM>(SendMessage(focus, TVM_GETNEXTITEM, TVGN_CARET, 0));
    std::memcpy(&found, &item, sizeof(item));  // the message takes the row in the rectangle's place
    if (item == nullptr || !SendMessage(focus, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&found))) return RECT{};
  } else if (kind == u"SysListView32") {
    const auto index = static_cast<int>(SendMessage(focus, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    found.left = LVIR_BOUNDS;
    if (index < 0 || !SendMessage(focus, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&found)))
      return RECT{};
  } else {
    GetClientRect(focus, &found);
  }
  MapWindowPoints(focus, nullptr, reinterpret_cast<POINT*>(&found), 2);
  return found;
}

// After a find: the dialog goes to the other end of the screen when it covers what was found.
void KeepClearOf(HWND dialog, const RECT& found) {
  RECT window{}, overlap{};
  GetWindowRect(dialog, &window);
  if (IsRectEmpty(&found) || !IntersectRect(&overlap, &window, &found)) return;
  LayOut(dialog, !IsAtTop(dialog));
}

UINT FindMessage() {
  static const UINT message = RegisterWindowMessage(FINDMSGSTRING);
  return message;
}

LPFINDREPLACE RecordOf(HWND dialog) { return reinterpret_cast<LPFINDREPLACE>(GetWindowLong(dialog, DWL_USER)); }

bool Checked(HWND dialog, int id) {
  HWND box = GetDlgItem(dialog, id);
  return box && SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void Check(HWND dialog, int id, bool on) {
  if (HWND box = GetDlgItem(dialog, id)) SendMessage(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
// A control hidden (FR_HIDE*) or greyed (FR_NO*).
void Limit(HWND dialog, int id, DWORD flags, DWORD hide, DWORD grey) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  if (flags & hide) ShowWindow(control, SW_HIDE);
  if (flags & grey) EnableWindow(control, FALSE);
}

void Report(HWND dialog, DWORD what) {
  LPFINDREPLACE fr = RecordOf(dialog);
  if (!fr) return;
  DWORD flags = fr->Flags & ~(FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM);
  if (what == FR_FINDNEXT) {
    flags &= ~(FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE);
    if (Checked(dialog, kFindWholeWordId)) flags |= FR_WHOLEWORD;
    if (Checked(dialog, kFindMatchCaseId)) flags |= FR_MATCHCASE;
    if (!Checked(dialog, kFindUpId)) flags |= FR_DOWN;
    GetWindowText(GetDlgItem(dialog, kFindTextId), fr->lpstrFindWhat, fr->wFindWhatLen);
  }
  fr->Flags = flags | what;
  SendMessage(fr->hwndOwner, FindMessage(), 0, reinterpret_cast<LPARAM>(fr));
  if (what == FR_FINDNEXT && IsWindow(dialog)) KeepClearOf(dialog, FoundRect(dialog));
}

void Close(HWND dialog) {
  Report(dialog, FR_DIALOGTERM);
  SetWindowLong(dialog, DWL_USER, 0);
  DestroyWindow(dialog);
}

INT_PTR FindProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* fr = reinterpret_cast<LPFINDREPLACE>(lParam);
      SetWindowLong(dialog, DWL_USER, lParam);
      SetWindowText(GetDlgItem(dialog, kFindTextId), fr->lpstrFindWhat);
      Check(dialog, kFindWholeWordId, fr->Flags & FR_WHOLEWORD);
      Check(dialog, kFindMatchCaseId, fr->Flags & FR_MATCHCASE);
      Check(dialog, kFindDownId, fr->Flags & FR_DOWN);
      Check(dialog, kFindUpId, !(fr->Flags & FR_DOWN));
      Limit(dialog, kFindWholeWordId, fr->Flags, FR_HIDEWHOLEWORD, FR_NOWHOLEWORD);
      Limit(dialog, kFindMatchCaseId, fr->Flags, FR_HIDEMATCHCASE, FR_NOMATCHCASE);
      Limit(dialog, kFindUpId, fr->Flags, FR_HIDEUPDOWN, FR_NOUPDOWN);
      Limit(dialog, kFindDownId, fr->Flags, FR_HIDEUPDOWN, FR_NOUPDOWN);
      platform::shell::GiveDialogInputPanel(dialog);
      LayOut(dialog, false);
      return TRUE;
    }
    case WM_KEYDOWN:
      // Enter sent to the dialog itself (a program hands its active window
      // the Enter key): pressed as the dialog's keyboard would press it.
      if (wParam == VK_RETURN) {
        HWND focus = GetFocus();
        MSG key{IsChild(dialog, focus) ? focus : dialog, WM_KEYDOWN, wParam, lParam, 0, {0, 0}};
        IsDialogMessage(dialog, &key);
        SetWindowLong(dialog, DWL_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_SETTINGCHANGE:  // the screen turned, or the input panel came or went
      LayOut(dialog, IsAtTop(dialog));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (GetWindowTextLength(GetDlgItem(dialog, kFindTextId)) > 0) Report(dialog, FR_FINDNEXT);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        Close(dialog);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      Close(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

HWND FindText(LPFINDREPLACE fr) {
  if (!fr || fr->lStructSize < sizeof(FINDREPLACE) || !IsWindow(fr->hwndOwner) || !fr->lpstrFindWhat ||
      fr->wFindWhatLen == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  FindMessage();
  return CreateDialogIndirectParam(fr->hInstance, &kTemplate, fr->hwndOwner, FindProc, reinterpret_cast<LPARAM>(fr));
}
