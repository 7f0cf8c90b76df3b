#include "platform/shell/FindDialog.h"

#include "platform/base/HResult.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/rc/DialogTemplate.h"

#include <algorithm>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr WORD kNoId = 0xFFFF;

const platform::rc::DialogItemTemplate kItems[] = {
    {u"STATIC", u"Find what:", false, 0, kNoId, kChild | SS_LEFT, 0, 4, 6, 40, 10, 0},
    {u"EDIT", u"", false, 0, kFindTextId, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 46, 4, 110, 12, 0},
    {u"BUTTON", u"Match &whole word only", false, 0, kFindWholeWordId, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 4, 20,
     150, 10, 0},
    {u"BUTTON", u"Match &case", false, 0, kFindMatchCaseId, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 4, 32, 150, 10,
     0},
    {u"BUTTON", u"&Up", false, 0, kFindUpId, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 4, 44, 40, 10, 0},
    {u"BUTTON", u"&Down", false, 0, kFindDownId, kChild | BS_AUTORADIOBUTTON, 0, 46, 44, 40, 10, 0},
    {u"BUTTON", u"&Find Next", false, 0, IDOK, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 4, 58, 70, 14, 0},
    {u"BUTTON", u"Cancel", false, 0, IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 86, 58, 70, 14, 0},
};

const platform::rc::DialogTemplate kTemplate = {
    0, false, WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME, 0, 20, 40, 160, 76, 0, u"Find", 0,
    u"", 8, 0, false, 0, u"Tahoma", kItems, sizeof(kItems) / sizeof(kItems[0])};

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
      return TRUE;
    }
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
