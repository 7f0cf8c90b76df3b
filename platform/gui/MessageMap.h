// The entries of message maps (see CmdTarget.h): put them between
// BEGIN_MESSAGE_MAP and END_MESSAGE_MAP. Members are named with their class,
// as in ON_COMMAND(ID_FILE_OPEN, &CMyApp::OnFileOpen); the ON_WM_* entries
// call the handler of the framework's fixed name (OnSize, OnTimer, ...).
//
// Handler signatures:
//   ON_COMMAND                 void f()
//   ON_COMMAND_EX              BOOL f(UINT id)          FALSE: route on
//   ON_COMMAND_RANGE           void f(UINT id)
//   ON_UPDATE_COMMAND_UI(_RANGE) void f(CCmdUI*)
//   ON_CONTROL / ON_BN_... etc void f()
//   ON_CONTROL_RANGE           void f(UINT id)
//   ON_NOTIFY                  void f(NMHDR*, LRESULT*)
//   ON_NOTIFY_RANGE            void f(UINT id, NMHDR*, LRESULT*)
//   ON_NOTIFY_EX               BOOL f(UINT id, NMHDR*, LRESULT*)
//   ON_NOTIFY_REFLECT          void f(NMHDR*, LRESULT*)  (in the control's own map)
//   ON_NOTIFY_REFLECT_EX       BOOL f(NMHDR*, LRESULT*)  FALSE: the parent sees it too
//   ON_CONTROL_REFLECT         void f()
//   ON_CONTROL_REFLECT_EX      BOOL f()
//   ON_MESSAGE, ON_REGISTERED_MESSAGE   LRESULT f(WPARAM, LPARAM)
//   ON_THREAD_MESSAGE, ON_REGISTERED_THREAD_MESSAGE   void f(WPARAM, LPARAM)
#pragma once

#include "platform/gui/CmdTarget.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/Point.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/gdi/DC.h"

// Wraps a handler call in a lambda with one fixed signature, so entries whose handlers take quite
// different arguments can share one table. The lambda captures nothing: a body can use _p, _c and
// what is known at compile time, such as the member pointer. ThisClass must be a name in scope
// where the entry expands, and _t must really be an object of that class, since static_cast does
// not check. TRUE from the body means handled, FALSE lets routing go on. Commas in a body must
// stand inside parentheses, or the preprocessor splits it into two arguments.
#define AFX_THUNK(body) [](CCmdTarget* _t, AFX_MSG_CALL& _c) -> BOOL { \
  [[maybe_unused]] ThisClass* _p = static_cast<ThisClass*>(_t);          \
  (void)_c;                                                             \
  body                                                                  \
}
// Expands to two arguments with a comma between them, so it belongs inside the parentheses of a
// handler call. It needs pExtra to point to an AFX_NOTIFY; in command UI entries the same field
// holds a CCmdUI instead.
#define AFX_NOTIFY_ARGS ((AFX_NOTIFY*)_c.pExtra)->pNMHDR, ((AFX_NOTIFY*)_c.pExtra)->pResult
// Stores a handler's answer through pResult, which may be null. The cast lets a BOOL, an int, a
// UINT or a brush handle go through the same LRESULT. There is no semicolon at the end: the user
// of the macro writes it.
#define AFX_RESULT(value) \
  if (_c.pResult) *_c.pResult = (LRESULT)(value)

// Commands and command UI.
#define ON_COMMAND(id, f) \
  {WM_COMMAND, (UINT)CN_COMMAND, (UINT)(id), (UINT)(id), AFX_THUNK((_p->*(f))(); return TRUE;), nullptr},
// The handler's own answer becomes the thunk's, so it can look at the id and decline the command;
// ON_COMMAND answers TRUE whatever its handler did.
#define ON_COMMAND_EX(id, f) \
  {WM_COMMAND, (UINT)CN_COMMAND, (UINT)(id), (UINT)(id), AFX_THUNK(return (_p->*(f))(_c.nID);), nullptr},
// The two ids are the first and the last of the range, and the handler gets the actual one from
// _c.nID to tell them apart. It returns nothing, so it cannot pass a command of the range on.
#define ON_COMMAND_RANGE(id, idLast, f) \
  {WM_COMMAND, (UINT)CN_COMMAND, (UINT)(id), (UINT)(idLast), AFX_THUNK((_p->*(f))(_c.nID); return TRUE;), nullptr},
// Shares WM_COMMAND with the command entries; the code CN_UPDATE_COMMAND_UI alone sets it apart,
// so one id can have both a command and an update entry. pExtra must carry the CCmdUI here.
#define ON_UPDATE_COMMAND_UI(id, f)                                      \
  {WM_COMMAND, (UINT)CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id),       \
   AFX_THUNK((_p->*(f))((CCmdUI*)_c.pExtra); return TRUE;), nullptr},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, f)                        \
  {WM_COMMAND, (UINT)CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast),   \
   AFX_THUNK((_p->*(f))((CCmdUI*)_c.pExtra); return TRUE;), nullptr},

// Control notifications (WM_COMMAND with a code).
#define ON_CONTROL(code, id, f) \
  {WM_COMMAND, (UINT)(WORD)(code), (UINT)(id), (UINT)(id), AFX_THUNK((_p->*(f))(); return TRUE;), nullptr},
// The code must match as well as the id, so a range entry covers one kind of event from several
// controls. The handler learns which control it was from the id, which ON_CONTROL does not pass.
#define ON_CONTROL_RANGE(code, id, idLast, f)                            \
  {WM_COMMAND, (UINT)(WORD)(code), (UINT)(id), (UINT)(idLast),           \
   AFX_THUNK((_p->*(f))(_c.nID); return TRUE;), nullptr},
#define ON_BN_CLICKED(id, f) ON_CONTROL(BN_CLICKED, id, f)
#define ON_BN_DOUBLECLICKED(id, f) ON_CONTROL(BN_DOUBLECLICKED, id, f)
#define ON_BN_SETFOCUS(id, f) ON_CONTROL(BN_SETFOCUS, id, f)
#define ON_BN_KILLFOCUS(id, f) ON_CONTROL(BN_KILLFOCUS, id, f)
#define ON_EN_CHANGE(id, f) ON_CONTROL(EN_CHANGE, id, f)
// An edit control sends EN_UPDATE before it shows altered text and EN_CHANGE afterwards, so the
// choice of entry decides whether the handler runs before or after the redraw.
#define ON_EN_UPDATE(id, f) ON_CONTROL(EN_UPDATE, id, f)
#define ON_EN_SETFOCUS(id, f) ON_CONTROL(EN_SETFOCUS, id, f)
#define ON_EN_KILLFOCUS(id, f) ON_CONTROL(EN_KILLFOCUS, id, f)
#define ON_EN_MAXTEXT(id, f) ON_CONTROL(EN_MAXTEXT, id, f)
#define ON_CBN_SELCHANGE(id, f) ON_CONTROL(CBN_SELCHANGE, id, f)
#define ON_CBN_DBLCLK(id, f) ON_CONTROL(CBN_DBLCLK, id, f)
#define ON_CBN_SETFOCUS(id, f) ON_CONTROL(CBN_SETFOCUS, id, f)
#define ON_CBN_KILLFOCUS(id, f) ON_CONTROL(CBN_KILLFOCUS, id, f)
#define ON_CBN_EDITCHANGE(id, f) ON_CONTROL(CBN_EDITCHANGE, id, f)
#define ON_CBN_EDITUPDATE(id, f) ON_CONTROL(CBN_EDITUPDATE, id, f)
#define ON_CBN_DROPDOWN(id, f) ON_CONTROL(CBN_DROPDOWN, id, f)
#define ON_CBN_CLOSEUP(id, f) ON_CONTROL(CBN_CLOSEUP, id, f)
#define ON_CBN_SELENDOK(id, f) ON_CONTROL(CBN_SELENDOK, id, f)
#define ON_CBN_SELENDCANCEL(id, f) ON_CONTROL(CBN_SELENDCANCEL, id, f)
#define ON_LBN_SELCHANGE(id, f) ON_CONTROL(LBN_SELCHANGE, id, f)
#define ON_LBN_DBLCLK(id, f) ON_CONTROL(LBN_DBLCLK, id, f)
#define ON_LBN_SETFOCUS(id, f) ON_CONTROL(LBN_SETFOCUS, id, f)
#define ON_LBN_KILLFOCUS(id, f) ON_CONTROL(LBN_KILLFOCUS, id, f)
#define ON_STN_CLICKED(id, f) ON_CONTROL(STN_CLICKED, id, f)

// WM_NOTIFY by code and id.
#define ON_NOTIFY(code, id, f) \
  {WM_NOTIFY, (UINT)(WORD)(code), (UINT)(id), (UINT)(id), AFX_THUNK((_p->*(f))(AFX_NOTIFY_ARGS); return TRUE;), nullptr},
// The code is cut to 16 bits and then widened without a sign: a code of -2 is stored as 0xFFFE,
// not 0xFFFFFFFE. Whatever is compared with the entry has to be cut the same way, or negative
// codes would not match.
#define ON_NOTIFY_RANGE(code, id, idLast, f)                              \
  {WM_NOTIFY, (UINT)(WORD)(code), (UINT)(id), (UINT)(idLast),             \
   AFX_THUNK((_p->*(f))(_c.nID, AFX_NOTIFY_ARGS); return TRUE;), nullptr},
// FALSE from the handler lets the notification route on, so several entries or targets can look at
// the same one.
#define ON_NOTIFY_EX(code, id, f) \
  {WM_NOTIFY, (UINT)(WORD)(code), (UINT)(id), (UINT)(id), AFX_THUNK(return (_p->*(f))(_c.nID, AFX_NOTIFY_ARGS);), nullptr},

// Notifications reflected to the control that sent them (its own map).
#define ON_NOTIFY_REFLECT(code, f)                                                         \
  {WM_REFLECT_BASE + WM_NOTIFY, (UINT)(WORD)(code), 0, 0xFFFFFFFFu,                        \
   AFX_THUNK((_p->*(f))((NMHDR*)_c.lParam, _c.pResult); return TRUE;), nullptr},
// Reflected entries take every id, 0 to 0xFFFFFFFF, because the map belongs to the control itself
// and need not know the id its parent gave it. The header is read from lParam and the result from
// pResult directly, not through the AFX_NOTIFY in pExtra as ON_NOTIFY does.
#define ON_NOTIFY_REFLECT_EX(code, f)                                                      \
  {WM_REFLECT_BASE + WM_NOTIFY, (UINT)(WORD)(code), 0, 0xFFFFFFFFu,                        \
   AFX_THUNK(return (_p->*(f))((NMHDR*)_c.lParam, _c.pResult);), nullptr},
// Adding WM_REFLECT_BASE keeps a control's own notification apart from a plain WM_COMMAND that its
// children send to it, so one map can hold entries for both.
#define ON_CONTROL_REFLECT(code, f)                                                        \
  {WM_REFLECT_BASE + WM_COMMAND, (UINT)(WORD)(code), 0, 0xFFFFFFFFu,                       \
   AFX_THUNK((_p->*(f))(); return TRUE;), nullptr},
#define ON_CONTROL_REFLECT_EX(code, f)                                                     \
  {WM_REFLECT_BASE + WM_COMMAND, (UINT)(WORD)(code), 0, 0xFFFFFFFFu, AFX_THUNK(return (_p->*(f))();), nullptr},

// Any message by number.
#define ON_MESSAGE(message, f) \
  {(UINT)(message), 0, 0, 0, AFX_THUNK(AFX_RESULT((_p->*(f))(_c.wParam, _c.lParam)); return TRUE;), nullptr},
// A registered message gets its number at run time, so the entry holds 0 and the address of the
// variable that will hold the number. The variable must therefore be an lvalue that lives as long
// as the map, and must be set before the message can be matched.
#define ON_REGISTERED_MESSAGE(messageVariable, f) \
  {0, 0, 0, 0, AFX_THUNK(AFX_RESULT((_p->*(f))(_c.wParam, _c.lParam)); return TRUE;), &(messageVariable)},
#define ON_THREAD_MESSAGE(message, f) \
  {(UINT)(message), 0, 0, 0, AFX_THUNK((_p->*(f))(_c.wParam, _c.lParam); return TRUE;), nullptr},
// Like ON_REGISTERED_MESSAGE, but the handler returns nothing and pResult is left alone: a message
// posted to a thread has no sender waiting for an answer.
#define ON_REGISTERED_THREAD_MESSAGE(messageVariable, f) \
  {0, 0, 0, 0, AFX_THUNK((_p->*(f))(_c.wParam, _c.lParam); return TRUE;), &(messageVariable)},

// Window messages with the framework's handler names.
#define AFX_WM(message, call) {(UINT)(message), 0, 0, 0, AFX_THUNK(call return TRUE;), nullptr},
// AFX_WM pastes "return TRUE;" straight after its second argument, so that argument must end with
// its own semicolon. OnCreate's answer has to be passed back because -1 from WM_CREATE stops the
// creation of the window.
#define ON_WM_CREATE() AFX_WM(WM_CREATE, AFX_RESULT(_p->OnCreate((LPCREATESTRUCT)_c.lParam));)
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, _p->OnDestroy();)
#define ON_WM_NCDESTROY() AFX_WM(WM_NCDESTROY, _p->OnNcDestroy();)
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, _p->OnClose();)
#define ON_WM_SIZE() AFX_WM(WM_SIZE, _p->OnSize((UINT)_c.wParam, GET_X_LPARAM(_c.lParam), GET_Y_LPARAM(_c.lParam));)
// The coordinates are read as signed 16-bit halves, since a window can lie left of or above the
// origin: lParam 0x0014FFF6 gives x = -10 and y = 20. LOWORD would give 65526 for x.
#define ON_WM_MOVE() AFX_WM(WM_MOVE, _p->OnMove(GET_X_LPARAM(_c.lParam), GET_Y_LPARAM(_c.lParam));)
#define ON_WM_TIMER() AFX_WM(WM_TIMER, _p->OnTimer((UINT_PTR)_c.wParam);)
#define ON_WM_ACTIVATE()                                                                       \
  AFX_WM(WM_ACTIVATE, _p->OnActivate(LOWORD(_c.wParam), CWnd::FromHandle((HWND)_c.lParam), \
                                     HIWORD(_c.wParam));)
#define ON_WM_SETFOCUS() AFX_WM(WM_SETFOCUS, _p->OnSetFocus(CWnd::FromHandle((HWND)_c.wParam));)
#define ON_WM_KILLFOCUS() AFX_WM(WM_KILLFOCUS, _p->OnKillFocus(CWnd::FromHandle((HWND)_c.wParam));)
#define ON_WM_SHOWWINDOW() AFX_WM(WM_SHOWWINDOW, _p->OnShowWindow((BOOL)_c.wParam, (UINT)_c.lParam);)
#define ON_WM_ENABLE() AFX_WM(WM_ENABLE, _p->OnEnable((BOOL)_c.wParam);)
#define ON_WM_PAINT() AFX_WM(WM_PAINT, _p->OnPaint();)
#define ON_WM_CANCELMODE() AFX_WM(WM_CANCELMODE, _p->OnCancelMode();)
#define ON_WM_SETTINGCHANGE() AFX_WM(WM_SETTINGCHANGE, _p->OnSettingChange((UINT)_c.wParam, (LPCTSTR)_c.lParam);)
#define ON_WM_WINDOWPOSCHANGED() AFX_WM(WM_WINDOWPOSCHANGED, _p->OnWindowPosChanged((WINDOWPOS*)_c.lParam);)
// wParam is unsigned but carries a negative index, GWL_STYLE (-16) or GWL_EXSTYLE (-20); going
// through LONG_PTR makes it signed before it is narrowed to int.
#define ON_WM_STYLECHANGED() AFX_WM(WM_STYLECHANGED, _p->OnStyleChanged((int)(LONG_PTR)_c.wParam, (LPSTYLESTRUCT)_c.lParam);)
#define ON_WM_CAPTURECHANGED() AFX_WM(WM_CAPTURECHANGED, _p->OnCaptureChanged(CWnd::FromHandle((HWND)_c.lParam));)
#define ON_WM_GETDLGCODE() AFX_WM(WM_GETDLGCODE, AFX_RESULT(_p->OnGetDlgCode());)
// The structure and the data it points to are valid only while the message is handled, so a
// handler that needs them later must copy them.
#define ON_WM_COPYDATA() \
  AFX_WM(WM_COPYDATA, AFX_RESULT(_p->OnCopyData(CWnd::FromHandle((HWND)_c.wParam), (COPYDATASTRUCT*)_c.lParam));)
// The point is in screen coordinates. A menu asked for from the keyboard comes with lParam -1,
// which is the point (-1, -1) and not a place to open the menu at.
#define ON_WM_CONTEXTMENU() \
  AFX_WM(WM_CONTEXTMENU, _p->OnContextMenu(CWnd::FromHandle((HWND)_c.wParam), CPoint(_c.lParam));)
// Takes a bare handler name, not a member pointer, and pastes it after _p->, so ThisClass must
// have or inherit a member of exactly that name. wParam holds the MK_* key and button flags.
#define AFX_WM_MOUSE(message, name) AFX_WM(message, _p->name((UINT)_c.wParam, CPoint(_c.lParam));)
#define ON_WM_LBUTTONDOWN() AFX_WM_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_WM_MOUSE(WM_MOUSEMOVE, OnMouseMove)
// Splits lParam into the repeat count and the flags word: 0xC01C0001, the release of Enter, gives
// a count of 1 and flags of 0xC01C, whose low byte is the scan code 0x1C.
#define AFX_WM_KEY(message, name) \
  AFX_WM(message, _p->name((UINT)_c.wParam, LOWORD(_c.lParam), HIWORD(_c.lParam));)
#define ON_WM_KEYDOWN() AFX_WM_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_WM_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_WM_KEY(WM_CHAR, OnChar)
// The sender may be a slider or spin with a wrapper of its own: the pointer is
// only a CScrollBar by name (compare it, do not call through it).
#define ON_WM_HSCROLL()                                                                                 \
  AFX_WM(WM_HSCROLL, _p->OnHScroll(LOWORD(_c.wParam), HIWORD(_c.wParam), reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)_c.lParam)));)
// HIWORD gives the thumb position as 0 to 65535, and it means something only for the SB_THUMB*
// codes. A handler with a longer range has to ask the scroll bar for the position.
#define ON_WM_VSCROLL()                                                                                 \
  AFX_WM(WM_VSCROLL, _p->OnVScroll(LOWORD(_c.wParam), HIWORD(_c.wParam), reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)_c.lParam)));)

// Drawing and menus. OnCtlColor gets the CTLCOLOR_* kind (message -
// WM_CTLCOLORMSGBOX) and answers the brush; a control's own map can take its
// colour request with ON_WM_CTLCOLOR_REFLECT (HBRUSH CtlColor(CDC*, UINT)).
// The draw-item and menu handlers take the types of the controls and menus.
#define ON_WM_ERASEBKGND() AFX_WM(WM_ERASEBKGND, AFX_RESULT(_p->OnEraseBkgnd(CDC::FromHandle((HDC)_c.wParam)));)
// The WM_CTLCOLOR* numbers follow each other in the order of the CTLCOLOR_* kinds, so a
// subtraction gives the kind: WM_CTLCOLORSTATIC, 0x138, less 0x132 is 6, CTLCOLOR_STATIC.
#define AFX_WM_CTLCOLOR(message)                                                                      \
  AFX_WM(message, AFX_RESULT(_p->OnCtlColor(CDC::FromHandle((HDC)_c.wParam),                         \
                                            CWnd::FromHandle((HWND)_c.lParam), (message) - WM_CTLCOLORMSGBOX));)
// One line in a map becomes seven entries, one for each message, all calling the same OnCtlColor.
// They can stand side by side because each entry ends with its own comma.
#define ON_WM_CTLCOLOR()                                                                                     \
  AFX_WM_CTLCOLOR(WM_CTLCOLORMSGBOX) AFX_WM_CTLCOLOR(WM_CTLCOLOREDIT) AFX_WM_CTLCOLOR(WM_CTLCOLORLISTBOX) \
  AFX_WM_CTLCOLOR(WM_CTLCOLORBTN) AFX_WM_CTLCOLOR(WM_CTLCOLORDLG) AFX_WM_CTLCOLOR(WM_CTLCOLORSCROLLBAR)   \
  AFX_WM_CTLCOLOR(WM_CTLCOLORSTATIC)
// A null brush means that the control does not want to choose: the thunk returns FALSE before it
// stores a result, so the request is not taken as handled here. Only a real brush is stored as the
// answer.
#define AFX_WM_CTLCOLOR_REFLECT(message)                                                               \
  AFX_WM(WM_REFLECT_BASE + (message),                                                                  \
         HBRUSH _b = _p->CtlColor(CDC::FromHandle((HDC)_c.wParam), (message) - WM_CTLCOLORMSGBOX);     \
         if (!_b) return FALSE; AFX_RESULT(_b);)
// Message boxes and dialogs have no entry here, as they are not controls that a parent would
// reflect a request to.
#define ON_WM_CTLCOLOR_REFLECT()                                                                        \
  AFX_WM_CTLCOLOR_REFLECT(WM_CTLCOLOREDIT) AFX_WM_CTLCOLOR_REFLECT(WM_CTLCOLORLISTBOX)                 \
  AFX_WM_CTLCOLOR_REFLECT(WM_CTLCOLORBTN) AFX_WM_CTLCOLOR_REFLECT(WM_CTLCOLORSCROLLBAR)                \
  AFX_WM_CTLCOLOR_REFLECT(WM_CTLCOLORSTATIC)
// OnDrawItem returns nothing, so TRUE is stored as the message's result after it has run. The
// measure and delete entries do the same.
#define ON_WM_DRAWITEM() AFX_WM(WM_DRAWITEM, _p->OnDrawItem((int)_c.wParam, (LPDRAWITEMSTRUCT)_c.lParam); AFX_RESULT(TRUE);)
#define ON_WM_MEASUREITEM() \
  AFX_WM(WM_MEASUREITEM, _p->OnMeasureItem((int)_c.wParam, (LPMEASUREITEMSTRUCT)_c.lParam); AFX_RESULT(TRUE);)
// Here the handler's answer is the result itself, because the sender sorts by it: negative, zero
// or positive for the order of the two items.
#define ON_WM_COMPAREITEM() \
  AFX_WM(WM_COMPAREITEM, AFX_RESULT(_p->OnCompareItem((int)_c.wParam, (LPCOMPAREITEMSTRUCT)_c.lParam));)
#define ON_WM_DELETEITEM() \
  AFX_WM(WM_DELETEITEM, _p->OnDeleteItem((int)_c.wParam, (LPDELETEITEMSTRUCT)_c.lParam); AFX_RESULT(TRUE);)
// The low word of lParam is the position of the popup in its parent menu, and a nonzero high word
// says that it is the window's system menu.
#define ON_WM_INITMENUPOPUP()                                                                       \
  AFX_WM(WM_INITMENUPOPUP, _p->OnInitMenuPopup(CMenu::FromHandle((HMENU)_c.wParam), LOWORD(_c.lParam), \
                                               (BOOL)HIWORD(_c.lParam));)
