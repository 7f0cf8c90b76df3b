// The modeless find dialog (find only): FindText shows it owned by a window
// and reports to the owner through the message registered as FINDMSGSTRING,
// lParam the caller's FINDREPLACE with Flags telling what happened
// (FR_FINDNEXT with FR_DOWN / FR_WHOLEWORD / FR_MATCHCASE as ticked, or
// FR_DIALOGTERM when it closes). WM_CLOSE, Cancel and Escape close it.
//
// It spans the screen above the menu bar (above the input panel while that
// is up), laid out for the screen's width, with a bar of its own along its
// bottom that carries the input panel's button; a tap into the text raises
// the panel (DialogInputPanel.h). It opens with the text selected, so that
// what is typed replaces it. After a find it keeps out of the way of what
// was found: the selected row of the tree or list view that then has the
// focus (or that focus window); it changes to the other end of the screen
// when it would cover it.
//
// Controls: the text 0x480, whole word 0xE502, match case 0xE503, up 0x420,
// down 0x421, Find Next IDOK, Cancel IDCANCEL. The FINDREPLACE and its text
// buffer must live as long as the dialog. The owner's message loop passes
// the dialog's messages through IsDialogMessage; Enter sent to the dialog's
// own window (WM_KEYDOWN) is pressed as there too, and answered nonzero.
// Runs on the owner's thread.
#pragma once

#include "platform/gui/WinTypes.h"

#define FINDMSGSTRING u"commdlg_FindReplace"
#define FINDMSGSTRINGW FINDMSGSTRING

constexpr DWORD FR_DOWN = 0x00000001;
constexpr DWORD FR_WHOLEWORD = 0x00000002;
constexpr DWORD FR_MATCHCASE = 0x00000004;
constexpr DWORD FR_FINDNEXT = 0x00000008;
constexpr DWORD FR_REPLACE = 0x00000010;
constexpr DWORD FR_REPLACEALL = 0x00000020;
constexpr DWORD FR_DIALOGTERM = 0x00000040;
constexpr DWORD FR_SHOWHELP = 0x00000080;
constexpr DWORD FR_ENABLEHOOK = 0x00000100;
constexpr DWORD FR_ENABLETEMPLATE = 0x00000200;
constexpr DWORD FR_NOUPDOWN = 0x00000400;
constexpr DWORD FR_NOMATCHCASE = 0x00000800;
constexpr DWORD FR_NOWHOLEWORD = 0x00001000;
constexpr DWORD FR_ENABLETEMPLATEHANDLE = 0x00002000;
constexpr DWORD FR_HIDEUPDOWN = 0x00004000;
constexpr DWORD FR_HIDEMATCHCASE = 0x00008000;
constexpr DWORD FR_HIDEWHOLEWORD = 0x00010000;

constexpr int kFindTextId = 0x480;
constexpr int kFindWholeWordId = 0xE502;
constexpr int kFindMatchCaseId = 0xE503;
constexpr int kFindUpId = 0x420;
constexpr int kFindDownId = 0x421;

using LPFRHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct FINDREPLACE {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  DWORD Flags;
  LPTSTR lpstrFindWhat;  // in and out; wFindWhatLen characters with the terminator
  LPTSTR lpstrReplaceWith;
  WORD wFindWhatLen;
  WORD wReplaceWithLen;
  LPARAM lCustData;
  LPFRHOOKPROC lpfnHook;  // not called: hooks and templates are not ours
  LPCTSTR lpTemplateName;
};
using LPFINDREPLACE = FINDREPLACE*;
using FINDREPLACEW = FINDREPLACE;

// The dialog's window, or null with ERROR_INVALID_PARAMETER (bad record,
// no owner window, no text buffer).
HWND FindText(LPFINDREPLACE fr);
#define FindTextW FindText
