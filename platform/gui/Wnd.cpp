// CWnd: creation, routing of messages, commands and notifications, and the
// thin wrappers over the window calls.
#include "platform/gui/Wnd.h"

#include "platform/base/HResult.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/WndCreateHook.h"
#include "platform/gui/gdi/Painting.h"

#include <algorithm>
#include <string>

// Ties C++ objects to windows and carries each window's messages to their handlers. CreateEx arms
// a hook so that the new window leads to this object from its first messages. From then on
// WindowProc asks OnWndMsg, which tries commands, notifications, reflection to the sending control
// and lastly the message map; DefWindowProc gets what remains. Reflection and Default read the
// thread's current message instead of taking it as parameters, so they belong inside a handler.
// Handling WM_NCDESTROY may delete the object, which is why the creation, dispatch and destruction
// paths keep what they still need in locals.
CWnd::CWnd() = default;

// Derived parts are already gone here, so messages sent while the window is destroyed reach CWnd's
// own virtual functions, and the PostNcDestroy that runs is the empty one, not an override that
// deletes the object. An object that is not the window's permanent one leaves the window alone.
CWnd::~CWnd() {
  if (!m_hWnd) return;
  // Copied because WM_NCDESTROY makes the object detach during the call below, while the handle is
  // still needed for the second look at the map.
  HWND h = m_hWnd;
  if (IsPermanentObject(h, this)) {
    // The object goes first: the window goes with it (if this thread may),
    // and in any case stops leading here.
    ::DestroyWindow(h);
    // DestroyWindow fails for a window of another thread, and the map entry then remains. Without
    // this step later messages would be led to freed memory.
    if (IsPermanentObject(h, this)) UnsubclassWindow();
  }
  m_hWnd = nullptr;
}

// An override may change the fields of the structure, since CreateEx passes them on to the system,
// or answer FALSE to call the creation off.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

// WS_CHILD is added whatever the caller's style says, so nID is taken as a control id and not as a
// menu. The context argument is not used.
BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext*) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, nullptr);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // The rectangle holds edges but the system wants sizes: (10, 20, 110, 70) becomes position 10,
  // 20 with width 100 and height 50. The id travels in the menu parameter, which the system reads
  // as an id for child windows.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  // An object leads one window at a time. This refusal does not run PostNcDestroy, so the object
  // and its present window stay as they were.
  if (m_hWnd) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  // The fields stand in the structure's own order, nearly the reverse of CreateWindowEx's
  // parameters. A null class name is replaced by a class registered here.
  CREATESTRUCT cs{lpParam, nullptr, nIDorHMenu, hWndParent, nHeight, nWidth, y, x, (LONG)dwStyle, lpszWindowName,
                  lpszClassName ? lpszClassName : AfxRegisterWndClass(0), dwExStyle};
  if (!PreCreateWindow(cs)) {
    // Classes that delete themselves do it in PostNcDestroy, so they are freed on this path too.
    // Nothing may touch the object after this call, and the caller must not use such an object
    // after FALSE.
    PostNcDestroy();
    return FALSE;
  }
  // Armed only after PreCreateWindow has returned, because the first window made from here on
  // takes the object, and an override might make one of its own.
  platform::gui::HookWindowCreate(this);
  HWND hWnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                               cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // Also needed when creation failed before any window took the object; otherwise the next window
  // made on this thread could pick it up.
  platform::gui::UnhookWindowCreate();
  // The answer comes from the local handle: a WM_CREATE handler that refuses makes the system
  // destroy the window, and the object may have deleted itself by now.
  return hWnd != nullptr;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  // Asked beforehand, because a permanent object may delete itself during the call. After it,
  // members are touched only where the object is known to be still there.
  bool permanent = IsPermanentObject(h, this);
  BOOL result = ::DestroyWindow(h);
  // A window that never led here (attached only) leaves its object behind.
  // One whose parent is being destroyed is still there: it hears its
  // WM_DESTROY and WM_NCDESTROY with the rest, and lets go of its object then.
  if (permanent && result && IsPermanentObject(h, this) && !::IsWindow(h)) Detach();
  if (!permanent && result) m_hWnd = nullptr;
  return result;
}

// Does nothing, so that objects on the stack or inside others outlive their windows. A class made
// with new can override it to delete itself, as the last thing done with the object.
void CWnd::PostNcDestroy() {}

// The result is kept in a local, so a handled message can end the object and still return its
// value. OnWndMsg answering FALSE means the default procedure decides the result.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Passes on the message as it arrived, not the handler's parameters, so changing those has no
// effect here. It needs a message in progress, as the pointer is not checked.
LRESULT CWnd::Default() {
  const MSG* m = GetCurrentMessage();
  return DefWindowProc(m->message, m->wParam, m->lParam);
}

// TRUE means handled and stops the default procedure. Reflected messages also come through here,
// but with shifted numbers, so they skip the first three branches and go straight to the map.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT lResult = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    if (pResult) *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* nmhdr = (NMHDR*)lParam;
    if (!nmhdr || !OnNotify(wParam, lParam, &lResult)) return FALSE;
    if (pResult) *pResult = lResult;
    return TRUE;
  }
  // Scroll and colour requests from a control go to the control first.
  if ((message == WM_HSCROLL || message == WM_VSCROLL ||
       (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)) &&
      lParam && ReflectLastMsg((HWND)lParam, &lResult)) {
    // The control's own answer, such as the brush for a colour request, becomes the parent's
    // result.
    if (pResult) *pResult = lResult;
    return TRUE;
  }
  // Code and id are 0 because ordinary window messages carry neither.
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
  if (!e) return FALSE;
  AFX_MSG_CALL call;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  // Points at the local, so handlers have somewhere to write even if the caller passed no result
  // pointer.
  call.pResult = &lResult;
  BOOL handled = e->pfn(this, call);  // `this` may be gone after WM_NCDESTROY
  // Written even when the handler answered FALSE; WindowProc then replaces it with the default
  // procedure's result.
  if (pResult) *pResult = lResult;
  return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = (HWND)lParam;
  int nCode = HIWORD(wParam);
  if (!hWndCtrl) {
    if (nID == 0) return FALSE;
    // The high word is 1 for an accelerator and 0 for a menu item; one common code lets the same
    // handler serve both.
    nCode = CN_COMMAND;  // a menu item, accelerator or command-bar button
  } else {
    if (ReflectLastMsg(hWndCtrl)) return TRUE;  // the control handled its own notification
    // Checked after reflection, so a control without an id still hears its own notification,
    // though the parent has no id to route it by.
    if (nID == 0) return FALSE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* nmhdr = (NMHDR*)lParam;
  if (!nmhdr) return FALSE;
  // A control that handles its notification ends the matter here, and the parent's handlers do not
  // see it.
  if (nmhdr->hwndFrom && ReflectLastMsg(nmhdr->hwndFrom, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, nmhdr};
  // Code and message share one int: NM_CLICK (-2, low word 0xFFFE) with WM_NOTIFY (0x004E) gives
  // 0x004EFFFE. The high word keeps it apart from WM_COMMAND codes, which fit in 16 bits.
  return OnCmdMsg((UINT)nmhdr->idFrom, (int)MAKELONG((WORD)nmhdr->code, WM_NOTIFY), &notify, nullptr);
}

// FALSE when the child has no permanent object on this thread, so the caller carries on with its
// own handling.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* pWnd = FromHandlePermanent(hWndChild);
  if (!pWnd) return FALSE;
  const MSG* m = GetCurrentMessage();
  return pWnd->OnChildNotify(m->message, m->wParam, m->lParam, pResult);
}

// Runs on the control's object, not the parent's. An override sees the parent's message, with its
// original number, before the control's map does.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT ignored = 0;
  AFX_MSG_CALL call;
  // The shift keeps a message reflected from the parent apart from the same message sent to the
  // control itself.
  call.message = WM_REFLECT_BASE + message;
  call.wParam = wParam;
  call.lParam = lParam;
  call.pResult = pResult ? pResult : &ignored;
  if (message == WM_COMMAND) {
    // Looked up by notification code alone; the id is 0 because the object is the control in
    // question.
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
    // The handler's return value decides whether the parent still gets its turn: FALSE lets the
    // message go on to it.
    return e ? e->pfn(this, call) : FALSE;
  }
  if (message == WM_NOTIFY) {
    auto* nmhdr = (NMHDR*)lParam;
    if (!nmhdr) return FALSE;
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + WM_NOTIFY, (WORD)nmhdr->code, 0);
    return e ? e->pfn(this, call) : FALSE;
  }
  // These have no notification code, so the general lookup serves them. The shifted number no
  // longer matches the scroll and colour test there, which keeps them from being reflected again.
  if (message == WM_HSCROLL || message == WM_VSCROLL || message == WM_DRAWITEM || message == WM_MEASUREITEM ||
      message == WM_COMPAREITEM || message == WM_DELETEITEM ||
      (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC))
    return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
  return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    CWnd* pWnd = FromHandlePermanent(h);
    if (pWnd && pWnd->PreTranslateMessage(pMsg)) return TRUE;
    // Tested after the window was asked, so hWndStop itself takes part. With a null or unrelated
    // hWndStop the walk runs until there is no parent left.
    if (h == hWndStop) break;
  }
  return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) const {
  SendMessageToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

void CWnd::SendMessageToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                    BOOL bOnlyPerm) {
  if (!hWnd) return;
  for (HWND child : platform::gui::ChildWindows(hWnd)) {
    if (!::IsWindow(child)) continue;  // gone while the ones before it were told
    if (bOnlyPerm) {
      if (CWnd* pWnd = FromHandlePermanent(child)) AfxCallWndProc(pWnd, child, message, wParam, lParam);
    } else {
      ::SendMessage(child, message, wParam, lParam);
    }
    // Does not depend on the child having taken the message: with bOnlyPerm a window without an
    // object is passed over, but its children are still visited.
    if (bDeep) SendMessageToDescendants(child, message, wParam, lParam, bDeep, bOnlyPerm);
  }
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessage(::GetDlgItem(m_hWnd, nID), message, wParam, lParam);
}

DWORD CWnd::GetStyle() const { return (DWORD)::GetWindowLong(m_hWnd, GWL_STYLE); }
DWORD CWnd::GetExStyle() const { return (DWORD)::GetWindowLong(m_hWnd, GWL_EXSTYLE); }

namespace {

BOOL Modify(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = (DWORD)::GetWindowLong(hWnd, index);
  // Removal comes first, so a bit named in both masks ends up set. For example 0x6 with 0x2
  // removed and 0x8 added gives 0xC.
  DWORD newStyle = (style & ~dwRemove) | dwAdd;
  // FALSE means that nothing changed; nFlags is then ignored as well.
  if (style == newStyle) return FALSE;
  ::SetWindowLong(hWnd, index, (LONG_PTR)(LONG)newStyle);
  // Frame styles show only after SetWindowPos with SWP_FRAMECHANGED, which the caller passes in
  // nFlags. The fixed flags keep size, position, order and activation as they are.
  if (nFlags)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) { return Modify(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags); }
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return Modify(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
  // The length leaves out the terminator, hence n + 1 in the copy below.
  int n = ::GetWindowTextLength(m_hWnd);
  LPTSTR buffer = rString.GetBuffer(n);
  ::GetWindowText(m_hWnd, buffer, n + 1);
  // Measures the text again, as the system may announce a length larger than what it then copies.
  rString.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetWindowText(::GetDlgItem(m_hWnd, nID), lpszString); }

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  // Emptied first, so a missing control leaves no old text behind.
  rString.Empty();
  HWND h = ::GetDlgItem(m_hWnd, nID);
  if (!h) return 0;
  FromHandle(h)->GetWindowText(rString);
  return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
  // The same bits read two ways: 0xFFFFFFFF is written as -1 when signed and as 4294967295
  // otherwise.
  std::string digits = bSigned ? std::to_string((int)nValue) : std::to_string(nValue);
  std::u16string text(digits.begin(), digits.end());
  SetDlgItemText(nID, text.c_str());
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  // Set to FALSE up front so that each early return reports failure; the returned 0 alone could
  // also be a real value.
  if (lpTrans) *lpTrans = FALSE;
  CString text;
  if (!::GetDlgItem(m_hWnd, nID)) return 0;
  GetDlgItemText(nID, text);
  LPCTSTR p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  bool negative = false;
  // Without bSigned a sign is no digit, so the next test rejects it.
  if (bSigned && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
  if (*p < u'0' || *p > u'9') return 0;
  unsigned long long value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (unsigned)(*p - u'0');
    // The signed limit is one above the largest int, to let -2147483648 through. Testing after
    // each digit also keeps the 64-bit value from overflowing on long input.
    if (value > (bSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;  // out of range: not translated
  }
  while (*p == u' ' || *p == u'\t') ++p;
  // Only blanks may follow the number: "12 " is accepted, "12a" is not.
  if (*p) return 0;
  // Catches 2147483648 without a minus, which the limit in the loop lets pass.
  if (bSigned && !negative && value > 0x7FFFFFFFull) return 0;
  if (lpTrans) *lpTrans = TRUE;
  // Negated in 64 bits, where 2147483648 has a negative; "-5" comes back as 0xFFFFFFFB.
  return negative ? (UINT)(-(long long)value) : (UINT)value;
}

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // A null pWndInsertAfter equals HWND_TOP, so the window moves to the top of the order unless
  // nFlags holds SWP_NOZORDER.
  return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
// Converts the two corners as points, relying on right and bottom lying next to each other in the
// structure.
void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, (LPPOINT)&lpRect->left);
  ::ClientToScreen(m_hWnd, (LPPOINT)&lpRect->right);
}
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, (LPPOINT)&lpRect->left);
  ::ScreenToClient(m_hWnd, (LPPOINT)&lpRect->right);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
  ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
  ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, (LPPOINT)lpRect, 2);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  CRect area;
  bool child = (GetStyle() & WS_CHILD) != 0;
  HWND center = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
  // A child is positioned in its parent's client coordinates, other windows in screen coordinates,
  // so the area is fetched in the matching system. Without a parent or owner the desktop serves.
  if (child && center) {
    ::GetClientRect(center, &area);
  } else if (center) {
    ::GetWindowRect(center, &area);
  } else {
    ::GetWindowRect(::GetDesktopWindow(), &area);
  }
  CRect mine;
  GetWindowRect(&mine);
  // With an area from 100 to 900 and a window 300 wide, x is 100 + (800 - 300) / 2 = 350. A window
  // larger than the area sticks out equally on both sides.
  int x = area.left + (area.Width() - mine.Width()) / 2;
  int y = area.top + (area.Height() - mine.Height()) / 2;
  // The point is relative to the alternate window, but a child is placed relative to its parent.
  // Without an alternate, center already is the parent.
  if (child && center && pAlternateOwner) {
    POINT pt{x, y};
    ::MapWindowPoints(center, ::GetParent(m_hWnd), &pt, 1);
    x = pt.x;
    y = pt.y;
  }
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
CWnd* CWnd::ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
// Turning drawing back on does not repaint by itself; the caller invalidates what changed
// meanwhile.
void CWnd::SetRedraw(BOOL bRedraw) { ::SendMessage(m_hWnd, WM_SETREDRAW, bRedraw, 0); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
  return FromHandle(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr));
}
CWnd* CWnd::GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent(); }
// Keeps the handle and not the object, which may be a temporary one. The system's own notion of
// the owner is not changed.
void CWnd::SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr; }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOTOWNER)); }
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetNextWindow(m_hWnd, nFlag)); }
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }

namespace {

// With bOnlyPerm a direct child that has the id but no permanent object does not end the search;
// it goes on in the levels below. The first match in child order wins, and null means none.
CWnd* FindDescendant(HWND hWnd, int nID, BOOL bOnlyPerm) {
  // Direct children first, then their descendants.
  if (HWND h = ::GetDlgItem(hWnd, nID)) {
    if (!bOnlyPerm) return CWnd::FromHandle(h);
    if (CWnd* p = CWnd::FromHandlePermanent(h)) return p;
  }
  for (HWND child : platform::gui::ChildWindows(hWnd)) {
    if (CWnd* found = FindDescendant(child, nID, bOnlyPerm)) return found;
  }
  return nullptr;
}

}  // namespace

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const { return FindDescendant(m_hWnd, nID, bOnlyPerm); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int nID) { return (int)::SetWindowLong(m_hWnd, GWL_ID, nID); }
BOOL CWnd::IsChild(const CWnd* pWnd) const { return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd); }

// Answers the window that had the focus before, perhaps as a temporary object, so keep its handle
// rather than the pointer.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName) {
  return FromHandle(::FindWindow(lpszClassName, lpszWindowName));
}

// With a null lpfnTimer the ticks arrive as WM_TIMER through the message map; otherwise the
// callback gets them.
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
