// Which CWnd belongs to which window: the permanent objects (one table, each
// object found only by the thread that attached it), the temporary ones (per
// thread), the window procedure that leads to them, and the hook that
// attaches an object to its window before WM_CREATE.
#include "platform/base/HResult.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/WndCreateHook.h"
#include "platform/system/ThreadId.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// The framework was written for a map per thread, in which another thread's
// window has no object: a walk over a window's children calls the object of
// each child it finds, and another thread may free that object meanwhile.
// One table keeps the objects, each with the thread that attached it (the
// window's own thread for a window the object made), and answers only that
// thread; any other reaches the window through its handle.
struct PermanentEntry {
  CWnd* pWnd;
  DWORD threadId;
};

struct PermanentMap {
  std::mutex mutex;
  std::unordered_map<HWND, PermanentEntry> map;
};

PermanentMap& Permanent() {
  static PermanentMap* map = new PermanentMap;
  return *map;
}

// Temporary objects of this thread; freed at idle time or when the thread ends.
struct TempMap {
  std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
  ~TempMap() {
    for (auto& [h, w] : map) w->m_hWnd = nullptr;
  }
};
thread_local TempMap t_temp;

thread_local MSG t_lastMsg{};
thread_local CWnd* t_wndInit = nullptr;

}  // namespace

void AfxAttachCreatedWindow(HWND hWnd, const CREATESTRUCT*) {
  CWnd* pWnd = t_wndInit;
  if (!pWnd) return;
  t_wndInit = nullptr;  // one object for one window: children made in WM_CREATE are not it
  pWnd->Attach(hWnd);
  WNDPROC old = (WNDPROC)::SetWindowLong(hWnd, GWL_WNDPROC, (LONG_PTR)AfxWndProc);
  if (old != AfxWndProc) pWnd->m_pfnSuper = old;
}

namespace platform::gui {

void HookWindowCreate(CWnd* pWnd) {
  t_wndInit = pWnd;
  SetThreadCreateHook(AfxAttachCreatedWindow);
}

void UnhookWindowCreate() { t_wndInit = nullptr; }

}  // namespace platform::gui

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  if (!hWnd) return nullptr;
  const DWORD me = GetCurrentThreadId();
  auto& p = Permanent();
  std::lock_guard lock(p.mutex);
  auto it = p.map.find(hWnd);
  return it == p.map.end() || it->second.threadId != me ? nullptr : it->second.pWnd;
}

bool CWnd::IsPermanentObject(HWND hWnd, const CWnd* pWnd) {
  if (!hWnd) return false;
  auto& p = Permanent();
  std::lock_guard lock(p.mutex);
  auto it = p.map.find(hWnd);
  return it != p.map.end() && it->second.pWnd == pWnd;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* pWnd = FromHandlePermanent(hWnd)) return pWnd;
  auto& slot = t_temp.map[hWnd];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hWnd;
  }
  return slot.get();
}

void CWnd::DeleteTempMap() {
  TempMap doomed;
  doomed.map.swap(t_temp.map);
}

BOOL CWnd::Attach(HWND hWndNew) {
  if (!hWndNew || m_hWnd) return FALSE;
  {
    auto& p = Permanent();
    std::lock_guard lock(p.mutex);
    if (p.map.count(hWndNew)) return FALSE;
    p.map[hWndNew] = PermanentEntry{this, GetCurrentThreadId()};
  }
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    auto& p = Permanent();
    std::lock_guard lock(p.mutex);
    auto it = p.map.find(h);
    if (it != p.map.end() && it->second.pWnd == this) p.map.erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!::IsWindow(hWnd)) return FALSE;
  // The window's procedure runs on its own thread, which would lead to an
  // object that thread never finds (and must not use).
  if (::GetWindowThreadProcessId(hWnd, nullptr) != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!Attach(hWnd)) return FALSE;
  WNDPROC old = (WNDPROC)::SetWindowLong(hWnd, GWL_WNDPROC, (LONG_PTR)AfxWndProc);
  if (old != AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND hCtl = pParent ? ::GetDlgItem(pParent->m_hWnd, (int)nID) : nullptr;
  return hCtl ? SubclassWindow(hCtl) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  if (m_pfnSuper) ::SetWindowLong(m_hWnd, GWL_WNDPROC, (LONG_PTR)m_pfnSuper);
  m_pfnSuper = nullptr;
  return Detach();
}

const MSG* CWnd::GetCurrentMessage() { return &t_lastMsg; }

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  MSG saved = t_lastMsg;
  t_lastMsg = MSG{hWnd, nMsg, wParam, lParam, 0, {}};
  // The object may delete itself while handling (WM_NCDESTROY): nothing of it
  // is touched after WindowProc returns.
  LRESULT result = pWnd->WindowProc(nMsg, wParam, lParam);
  t_lastMsg = saved;
  return result;
}

LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (!pWnd) return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex mutex;
  static std::list<std::u16string> names;  // stable addresses for the callers
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "Afx:%x:%p:%p:%p", nClassStyle, (void*)hCursor, (void*)hbrBackground,
                (void*)hIcon);
  std::u16string name(buffer, buffer + std::strlen(buffer));
  std::lock_guard lock(mutex);
  for (auto& n : names) {
    if (n == name) return n.c_str();
  }
  WNDCLASS wc{};
  wc.style = nClassStyle;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.hIcon = hIcon;
  wc.lpszClassName = name.c_str();
  if (!RegisterClass(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  names.push_back(name);
  return names.back().c_str();
}
