// Creation, destruction, procedures, window data and relations.
#include "platform/gui/Window.h"

#include "platform/base/HResult.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/RemoteWindows.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/gui/TitleStrip.h"
#include "platform/gui/WindowScrollBars.h"
#include "platform/gui/WindowTable.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/system/ThreadId.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace platform::gui;

namespace {

constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_INVALID_INDEX = 1413;

thread_local CreateHook t_createHook = nullptr;

// Climbs the parent links to the top-level window. The caller holds WindowLock. An unknown handle
// gives null; if a parent is no longer in the table, the last window found is the answer.
HWND RootOf(HWND hwnd) {
  WindowObject* w = FindWindowObject(hwnd);
  while (w && w->parent) {
    WindowObject* p = FindWindowObject(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->hwnd : nullptr;
}

// The window rectangle less its insets: 100 wide with 3 on each side gives 94. Insets larger than
// the window give 0, not a negative size.
SIZE ClientSizeOf(const WindowObject& w) {
  RECT in = ClientInsets(w);
  LONG cx = std::max<LONG>(0, w.rect.right - w.rect.left - in.left - in.right);
  LONG cy = std::max<LONG>(0, w.rect.bottom - w.rect.top - in.top - in.bottom);
  return SIZE{cx, cy};
}

// Parents hear WM_DESTROY before their children. The child list is read after the message, because
// the handler may have added or destroyed children, and it is copied so that no lock is held while
// handlers run.
void SendDestroyDown(HWND hwnd) {
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard lock(WindowLock());
    if (WindowObject* w = FindWindowObject(hwnd)) children = w->children;
  }
  for (HWND c : children) SendDestroyDown(c);
}

// Works from the leaves up, so a parent's object still exists while its children handle
// WM_NCDESTROY. The thread id is read beforehand because the queue cleanup needs it after the
// handler has run.
void SendNcDestroyUp(HWND hwnd) {
  std::vector<HWND> children;
  DWORD tid = 0;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    if (!w) return;
    children = w->children;
    tid = w->threadId;
  }
  for (HWND c : children) SendNcDestroyUp(c);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  ForgetWindowInQueue(tid, hwnd);
  std::unique_ptr<WindowState> state;  // freed once the lock is let go
  // Must stay below state: locals are destroyed in reverse order, so the lock is released before
  // the state's destructor runs.
  std::lock_guard lock(WindowLock());
  state = RemoveWindowObject(hwnd);
}

// A null pattern matches everything, which makes both criteria of FindWindow optional.
bool MatchesName(const std::u16string& have, LPCTSTR want) { return !want || EqualsNoCase(have, want); }

}  // namespace

namespace platform::gui {

// The hook belongs to the calling thread and runs for each window it creates until replaced; null
// turns it off.
void SetThreadCreateHook(CreateHook hook) { t_createHook = hook; }

}  // namespace platform::gui

// Checks the class and parent, puts the object in the table, then runs the hook, WM_CREATE,
// WM_SIZE, WM_MOVE and the first show. Any of these handlers may destroy the window, so it is
// looked up again by handle after them, and the result is null if it is gone.
HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto cls = FindClassEntry(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // Both values become "no parent", so the window is top-level without an owner; combined with
  // WS_CHILD the call fails just below.
  if (parent == HWND_MESSAGE || parent == DesktopHandle()) parent = nullptr;
  auto w = std::make_unique<WindowObject>();
  {
    std::lock_guard lock(WindowLock());
    // For a child, parent is the container and menu carries the control id. Otherwise parent names
    // an owner, which is raised to its top-level window: passing a button inside dialog D makes D
    // the owner.
    if (style & WS_CHILD) {
      if (!parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
      }
      if (!FindWindowObject(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      w->parent = parent;
      w->id = (UINT_PTR)menu;
    } else if (parent) {
      if (!FindWindowObject(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      w->owner = RootOf(parent);
    }
  }
  // A default x discards y as well, and a default width discards height. The default size is the
  // whole screen for a top-level window and 0 by 0 for a child, which its parent is left to size.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    RECT screen = ScreenRect();
    width = w->parent ? 0 : screen.right - screen.left;
    height = w->parent ? 0 : screen.bottom - screen.top;
  }
  width = std::max(width, 0);
  height = std::max(height, 0);
  auto queue = CurrentQueue();
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  // The window stays hidden through WM_CREATE, WM_SIZE and WM_MOVE; ShowWindow at the end makes it
  // visible. The CREATESTRUCT still carries the style as requested.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->text = ToU16(windowName);
  w->rect = RECT{x, y, x + width, y + height};
  // The creating thread owns the window from here on, and DestroyWindow refuses calls from any
  // other.
  w->threadId = queue->threadId;
  w->instance = instance;
  w->extra.assign((size_t)cls->wc.cbWndExtra, 0);
  // Read now, because the object is moved into the table below and w is null afterwards.
  bool topLevel = !w->parent;
  HWND hwnd;
  {
    std::lock_guard lock(WindowLock());
    hwnd = InsertWindowObject(std::move(w));
  }
  if (topLevel) EnsureWindowListener();
  CREATESTRUCT cs{param, instance, menu, parent, height, width, y, x, (LONG)style, windowName, className, exStyle};
  // Runs when the handle already works but before WM_CREATE, so whatever the hook attaches to the
  // window is in place for that message.
  if (t_createHook) t_createHook(hwnd, &cs);
  // A handler vetoes the creation by returning -1. The error is set after DestroyWindow, so the
  // handlers that run during the teardown cannot overwrite it.
  if (CallProcOf(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  SIZE client{};
  POINT origin{};
  {
    std::lock_guard lock(WindowLock());
    WindowObject* created = FindWindowObject(hwnd);
    if (!created) {
      SetLastError(ERROR_CANCELLED);
      return nullptr;
    }
    client = ClientSizeOf(*created);
    // Records the size that the WM_SIZE below announces.
    created->reportedClient = client;
    RECT in = ClientInsets(*created);
    origin = POINT{created->rect.left + in.left, created->rect.top + in.top};
  }
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.cx, client.cy));
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if ((style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateWindow(LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

// Only the creating thread may destroy a window. The order is: owned windows, removal of other
// threads' children, marking the subtree, clearing the queue's references, WM_DESTROY from the top
// down, WM_NCDESTROY from the bottom up, and last the choice of a new active window. Locks are
// released before each step that runs handlers.
BOOL DestroyWindow(HWND hwnd) {
  HWND owner = nullptr;
  DWORD tid = 0;
  std::vector<HWND> owned;
  std::vector<HWND> subtree;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->destroying) return TRUE;  // already on its way out (DestroyWindow from WM_DESTROY)
    owner = w->owner;
    tid = w->threadId;
    // Owners are stored as top-level windows, so a child skips the scan. Windows owned by this one
    // but made by another thread are left out, since DestroyWindow would refuse them here.
    if (!w->parent) {
      for (HWND h : AllWindowHandles()) {
        WindowObject* o = FindWindowObject(h);
        if (o->owner == hwnd && o->threadId == tid) owned.push_back(h);
      }
    }
  }
  for (HWND h : owned) DestroyWindow(h);
  std::vector<HWND> foreign;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    // Handlers of the owned windows may have destroyed this one in the meantime, which counts as
    // success.
    if (!w) return TRUE;
    w->style &= ~WS_VISIBLE;
    MarkWindowChanged(hwnd);
    // A child that another thread made (a worker's wait placed in one of our
    // windows) is that thread's to end: this one would free it under a
    // handler running there. It leaves the subtree, hidden, and is asked to close.
    CollectSubtree(hwnd, subtree);
    for (HWND h : subtree) {
      WindowObject* o = FindWindowObject(h);
      // Picks only the top of each foreign branch. With A on thread 1 holding B on thread 2, which
      // holds C on thread 2, B is listed and C moves along with it.
      if (o->threadId != tid && o->parent && FindWindowObject(o->parent)->threadId == tid) foreign.push_back(h);
    }
    for (HWND h : foreign) {
      WindowObject* o = FindWindowObject(h);
      // SiblingsOf chooses the list by the current parent, so the window must leave the old list
      // before parent changes and join the new one after.
      std::erase(SiblingsOf(*o), h);
      o->parent = nullptr;
      o->style &= ~WS_VISIBLE;
      SiblingsOf(*o).push_back(h);
      MarkWindowChanged(h);
    }
    // Collected again so that the branches just detached are not marked as destroying or sent
    // WM_DESTROY.
    subtree.clear();
    CollectSubtree(hwnd, subtree);
    for (HWND h : subtree) FindWindowObject(h)->destroying = true;
  }
  // Posted rather than sent, so this thread does not wait. The other thread's loop takes the
  // message, and the default WM_CLOSE handling then calls DestroyWindow on the thread that is
  // allowed to.
  for (HWND h : foreign) PostMessage(h, WM_CLOSE, 0, 0);
  auto q = CurrentQueue();
  bool wasActive = false;
  {
    // Focus, capture and activation are dropped before WM_DESTROY goes out, so handlers do not
    // find them on a dying window. The queue's mutex is taken after WindowLock has been released.
    std::lock_guard lock(q->mutex);
    for (HWND h : subtree) {
      if (q->focus == h) q->focus = nullptr;
      if (q->capture == h) q->capture = nullptr;
      if (q->active == h) {
        q->active = nullptr;
        wasActive = true;
      }
    }
  }
  SendDestroyDown(hwnd);
  SendNcDestroyUp(hwnd);
  WindowsChanged();
  if (wasActive) {
    // By now hwnd is out of the table and serves only as a value for the search.
    if (HWND next = NextActiveWindow(hwnd, owner, tid)) SetActiveWindow(next);
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  if (hwnd == DesktopHandle()) return TRUE;
  {
    std::lock_guard lock(WindowLock());
    if (FindWindowObject(hwnd)) return TRUE;
  }
  if (IsRemoteHandle(hwnd)) return FindRemoteWindow(hwnd, nullptr) ? TRUE : FALSE;
  return FALSE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT: {
      bool strip = false;
      {
        std::lock_guard lock(WindowLock());
        WindowObject* w = FindWindowObject(hwnd);
        if (!w) return FALSE;
        w->text = ToU16((LPCTSTR)lParam);
        strip = HasTitleStrip(w->style);
      }
      // The style was read under the lock, but the painting happens after its release.
      if (strip) {  // the strip shows the new title
        if (HDC dc = GetWindowDC(hwnd)) {
          PaintTitleStrip(hwnd, dc);
          ReleaseDC(hwnd, dc);
        }
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      std::lock_guard lock(WindowLock());
      WindowObject* w = FindWindowObject(hwnd);
      return w ? CopyText(w->text, (LPTSTR)lParam, (int)wParam) : 0;
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard lock(WindowLock());
      WindowObject* w = FindWindowObject(hwnd);
      return w ? (LRESULT)w->text.size() : 0;
    }
    // Closing means destroying unless the window's own procedure handles WM_CLOSE first, for
    // instance to ask the user.
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_CANCELMODE:
      platform::gui::EndMenuOf(hwnd);
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_ACTIVATE:
      // The low word holds the activation state. Focus already on this window or inside it is
      // kept; otherwise it goes back to the window remembered for hwnd, or to hwnd itself.
      if (LOWORD(wParam) != WA_INACTIVE) {
        HWND focus = GetFocus();
        if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) {
          HWND last = platform::gui::FocusToRestore(hwnd);
          SetFocus(last != nullptr ? last : hwnd);
        }
      }
      return 0;
    case WM_MOUSEWHEEL: {
      // A window with the window manager's vertical bar scrolls three lines a
      // notch; any other passes the wheel to its parent.
      bool bar = false;
      HWND parent = nullptr;
      {
        std::lock_guard lock(WindowLock());
        WindowObject* w = FindWindowObject(hwnd);
        if (!w) return 0;
        bar = ShowsWindowBar(*w, SB_VERT);
        if (w->style & WS_CHILD) parent = w->parent;
      }
      if (bar) {
        // The sign gives the direction and the size the number of steps: -3 sends SB_LINEUP three
        // times and then one SB_ENDSCROLL. With 0 nothing is sent, yet the wheel message still
        // counts as handled.
        const int lines = WheelLines(wParam);
        const WPARAM code = lines < 0 ? SB_LINEUP : SB_LINEDOWN;
        for (int i = 0; i < std::abs(lines); ++i) SendMessage(hwnd, WM_VSCROLL, code, 0);
        if (lines != 0) SendMessage(hwnd, WM_VSCROLL, SB_ENDSCROLL, 0);
        return 0;
      }
      return parent ? SendMessage(parent, msg, wParam, lParam) : 0;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEACTIVATE: {
      // A child passes these up to its parent.
      HWND parent = nullptr;
      {
        std::lock_guard lock(WindowLock());
        WindowObject* w = FindWindowObject(hwnd);
        if (w && (w->style & WS_CHILD)) parent = w->parent;
      }
      // For WM_MOUSEACTIVATE the parent receives the top-level window in wParam, while
      // WM_CONTEXTMENU keeps its original value. The message climbs one level at a time, as each
      // parent's default handling passes it on.
      if (parent) return SendMessage(parent, msg, msg == WM_MOUSEACTIVATE ? (WPARAM)GetAncestor(hwnd, GA_ROOT) : wParam, lParam);
      return msg == WM_MOUSEACTIVATE ? MA_ACTIVATE : 0;
    }
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      return platform::gdi::DefPaintProc(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_NCLBUTTONDOWN:
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONUP:
      // The title strip gets the first chance at button messages. Moves, and clicks it does not
      // take, go to the scroll bars.
      if (msg != WM_NCMOUSEMOVE && TrackTitleStripMouse(hwnd, msg, wParam)) return 0;
      return TrackScrollBarMouse(hwnd, msg, wParam, lParam);
    case WM_NOTIFYFORMAT:
      return 2;  // NFR_UNICODE
    default:
      return 0;
  }
}

namespace platform::gui {

WindowState* GetWindowState(HWND hwnd) { return GetWindowState(hwnd, nullptr); }

BOOL SetWindowState(HWND hwnd, std::unique_ptr<WindowState> state) {
  return SetWindowState(hwnd, nullptr, std::move(state));
}

std::unique_ptr<WindowState> TakeWindowState(HWND hwnd) { return TakeWindowState(hwnd, nullptr); }

// The window keeps ownership, so the pointer lasts only until the state is replaced, taken or
// removed with the window. Keys are compared as addresses; the forms without a key use the null
// one.
WindowState* GetWindowState(HWND hwnd, const void* key) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) return nullptr;
  for (const KeptState& kept : w->states) {
    if (kept.key == key) return kept.state.get();
  }
  return nullptr;
}

// Stores, replaces or, with a null state, removes the entry for the key. The caller gives up the
// state even on failure, when it is freed with the call.
BOOL SetWindowState(HWND hwnd, const void* key, std::unique_ptr<WindowState> state) {
  std::unique_ptr<WindowState> old;  // freed once the lock is let go
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    old = std::move(state);
    return FALSE;
  }
  auto kept = std::find_if(w->states.begin(), w->states.end(), [key](const KeptState& k) { return k.key == key; });
  if (kept == w->states.end()) {
    if (state) w->states.push_back(KeptState{key, std::move(state)});
  } else {
    old = std::exchange(kept->state, std::move(state));
    if (!kept->state) w->states.erase(kept);
  }
  return TRUE;
}

// Hands ownership to the caller and removes the entry, so a later GetWindowState with the same key
// returns null.
std::unique_ptr<WindowState> TakeWindowState(HWND hwnd, const void* key) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) return nullptr;
  auto kept = std::find_if(w->states.begin(), w->states.end(), [key](const KeptState& k) { return k.key == key; });
  if (kept == w->states.end()) return nullptr;
  std::unique_ptr<WindowState> state = std::move(kept->state);
  w->states.erase(kept);
  return state;
}

}  // namespace platform::gui

LONG_PTR GetWindowLong(HWND hwnd, int index) {
  {
    std::lock_guard lock(WindowLock());
    if (WindowObject* w = FindWindowObject(hwnd)) {
      switch (index) {
        case GWL_WNDPROC: return (LONG_PTR)w->proc;
        // Going through LONG extends the sign, so a style with its top bit set, such as WS_POPUP,
        // comes back as a negative number.
        case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
        case GWL_EXSTYLE: return (LONG_PTR)(LONG)w->exStyle;
        case GWL_ID: return (LONG_PTR)w->id;
        case GWL_USERDATA: return w->userData;
        case GWL_HINSTANCE: return (LONG_PTR)w->instance;
        case GWL_HWNDPARENT: return (LONG_PTR)(w->parent ? w->parent : w->owner);
        default: break;
      }
      // Reads a full LONG_PTR where it fits and a LONG otherwise. With 12 extra bytes and sizes of
      // 8 and 4, index 4 reads 8 bytes, index 8 reads 4, and index 10 fails. memcpy is used
      // because the offset need not be aligned.
      if (index >= 0 && (size_t)index + sizeof(LONG) <= w->extra.size()) {
        if ((size_t)index + sizeof(LONG_PTR) <= w->extra.size()) {
          LONG_PTR v;
          std::memcpy(&v, w->extra.data() + index, sizeof v);
          return v;
        }
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
  }
  RemoteWindowInfo info;
  // A window of another process offers only its styles and owner; other indexes are refused.
  if (IsRemoteHandle(hwnd) && FindRemoteWindow(hwnd, &info)) {
    switch (index) {
      case GWL_STYLE: return (LONG_PTR)(LONG)info.style;
      case GWL_EXSTYLE: return (LONG_PTR)(LONG)info.exStyle;
      case GWL_HWNDPARENT: return (LONG_PTR)info.owner;
      default: SetLastError(ERROR_ACCESS_DENIED); return 0;
    }
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT ss{};
    {
      std::lock_guard lock(WindowLock());
      WindowObject* w = FindWindowObject(hwnd);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    }
    ss.styleNew = (DWORD)value;
    // Sent without the lock. The handler may edit ss.styleNew, which is why that field, and not
    // value, is stored afterwards.
    SendMessage(hwnd, WM_STYLECHANGING, (WPARAM)(LONG_PTR)index, (LPARAM)&ss);
    {
      std::lock_guard lock(WindowLock());
      WindowObject* w = FindWindowObject(hwnd);
      // The WM_STYLECHANGING handler may have destroyed the window.
      if (!w) return 0;
      (index == GWL_STYLE ? w->style : w->exStyle) = ss.styleNew;
      MarkWindowChanged(hwnd);  // shown or hidden, or a frame that moves the client area
    }
    SendMessage(hwnd, WM_STYLECHANGED, (WPARAM)(LONG_PTR)index, (LPARAM)&ss);
    return (LONG_PTR)(LONG)ss.styleOld;
  }
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWL_WNDPROC:
      // A null procedure is refused and the old one stays in place.
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = (LONG_PTR)w->proc;
      w->proc = (WNDPROC)value;
      return old;
    case GWL_ID:
      old = (LONG_PTR)w->id;
      w->id = (UINT_PTR)value;
      return old;
    case GWL_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWL_HINSTANCE:
      old = (LONG_PTR)w->instance;
      w->instance = (HINSTANCE)value;
      return old;
    case GWL_HWNDPARENT:
      // A window with a parent cannot be given an owner; it drops to the index check below and
      // fails as an invalid index.
      if (w->parent) break;
      old = (LONG_PTR)w->owner;
      // The new owner is raised to its top-level window, as in CreateWindowEx. Null or an unknown
      // handle clears the owner.
      w->owner = FindWindowObject((HWND)value) ? RootOf((HWND)value) : nullptr;
      return old;
    default:
      break;
  }
  // Chooses the width by the same rule as GetWindowLong, so a value is read back at the size it
  // was written.
  if (index >= 0 && (size_t)index + sizeof(LONG) <= w->extra.size()) {
    if ((size_t)index + sizeof(LONG_PTR) <= w->extra.size()) {
      std::memcpy(&old, w->extra.data() + index, sizeof old);
      std::memcpy(w->extra.data() + index, &value, sizeof value);
    } else {
      LONG o, v = (LONG)value;
      std::memcpy(&o, w->extra.data() + index, sizeof o);
      std::memcpy(w->extra.data() + index, &v, sizeof v);
      old = o;
    }
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

HWND GetParent(HWND hwnd) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The style decides, not the links: an owned window with neither WS_CHILD nor WS_POPUP does not
  // report its owner here, though GetWindow with GW_OWNER does.
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return w->parent;
}

HWND SetParent(HWND child, HWND newParent) {
  if (newParent == DesktopHandle()) newParent = nullptr;
  HWND old;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(child);
    if (!w || (newParent && !FindWindowObject(newParent))) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    std::vector<HWND> subtree;
    CollectSubtree(child, subtree);
    // The subtree includes child itself, so making a window its own parent is refused too. Without
    // this check the parent links could form a loop and RootOf would never end.
    if (newParent && std::find(subtree.begin(), subtree.end(), newParent) != subtree.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);  // a window cannot move under its own descendant
      return nullptr;
    }
    // A top-level window reports the desktop as its old parent, because null means failure.
    old = w->parent ? w->parent : DesktopHandle();
    std::erase(SiblingsOf(*w), child);
    w->parent = newParent;
    // A window with a parent has no owner. The style bits are left alone, so GetParent goes on
    // answering by the old WS_CHILD setting.
    if (newParent) w->owner = nullptr;
    // Goes to the front of the new list, so GetTopWindow on the new parent returns it.
    SiblingsOf(*w).insert(SiblingsOf(*w).begin(), child);
    MarkWindowChanged(child);
  }
  WindowsChanged();
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->parent ? w->parent : DesktopHandle();
    case GA_ROOT:
      return RootOf(hwnd);
    case GA_ROOTOWNER: {
      HWND h = RootOf(hwnd);
      // Follows owners after reaching the root: for a button in dialog D owned by window M, RootOf
      // gives D and the loop goes on to M.
      for (WindowObject* r = FindWindowObject(h); r && r->owner; r = FindWindowObject(r->owner)) h = r->owner;
      return h;
    }
    default:
      return nullptr;
  }
}

// True at any depth below parent, but a window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto& siblings = SiblingsOf(*w);
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    // Running off either end of the list gives null without setting an error.
    case GW_HWNDNEXT: return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == siblings.end() || it == siblings.begin()) ? nullptr : *(it - 1);
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

namespace platform::gui {

std::vector<HWND> ChildWindows(HWND parent) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(parent);
  return w != nullptr ? w->children : std::vector<HWND>{};
}

}  // namespace platform::gui

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd || hwnd == DesktopHandle()) {
    std::lock_guard lock(WindowLock());
    return TopLevelWindows().empty() ? nullptr : TopLevelWindows().front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT relation) { return GetWindow(hwnd, relation); }

HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(dialog);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (HWND c : w->children) {
    // Only direct children are searched. The id is sign-extended, so -1 matches a control created
    // with an id of all one bits.
    if (FindWindowObject(c)->id == (UINT_PTR)(LONG_PTR)id) return c;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  return w ? (int)w->id : 0;
}

HWND GetDesktopWindow() { return DesktopHandle(); }

BOOL SetWindowText(HWND hwnd, LPCTSTR text) {
  if (!IsWindow(hwnd) || IsRemoteHandle(hwnd)) {
    // A window of another process is refused even if it exists, since its text cannot be set from
    // here.
    SetLastError(IsRemoteHandle(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessage(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPTSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  // Cleared first, so a failed call still leaves an empty string in the buffer.
  buffer[0] = 0;
  bool local;
  {
    std::lock_guard lock(WindowLock());
    local = FindWindowObject(hwnd) != nullptr;
  }
  // Asks the window's procedure, so a control can supply its own text. For another process the
  // text comes from the window's listed information and no message is sent.
  if (local) return (int)SendMessage(hwnd, WM_GETTEXT, (WPARAM)maxCount, (LPARAM)buffer);
  RemoteWindowInfo info;
  if (IsRemoteHandle(hwnd) && FindRemoteWindow(hwnd, &info)) return CopyText(info.text, buffer, maxCount);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

int GetWindowTextLength(HWND hwnd) {
  bool local;
  {
    std::lock_guard lock(WindowLock());
    local = FindWindowObject(hwnd) != nullptr;
  }
  if (local) return (int)SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
  RemoteWindowInfo info;
  // Counts UTF-16 units without the terminator, so a buffer for GetWindowText needs one more.
  if (IsRemoteHandle(hwnd) && FindRemoteWindow(hwnd, &info)) return (int)info.text.size();
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> local;
  {
    std::lock_guard lock(WindowLock());
    // Works on a copy, so the callback runs without the lock and may create or destroy windows;
    // those gone by their turn are skipped. Windows of other processes follow the local ones, and
    // a FALSE from the callback ends everything.
    local = TopLevelWindows();
  }
  for (HWND h : local) {
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  }
  for (auto& info : ListRemoteTopLevelWindows()) {
    if (!proc(info.hwnd, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!parent || parent == DesktopHandle()) return EnumWindows(proc, lParam);
  if (!proc) return FALSE;
  std::vector<HWND> subtree;
  {
    std::lock_guard lock(WindowLock());
    CollectSubtree(parent, subtree);
  }
  // Starts at 1 because entry 0 is the parent itself.
  for (size_t i = 1; i < subtree.size(); ++i) {
    if (IsWindow(subtree[i]) && !proc(subtree[i], lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> mine;
  {
    std::lock_guard lock(WindowLock());
    // Looks only at this process's table, so a thread of another process yields no windows.
    for (HWND h : TopLevelWindows()) {
      if (FindWindowObject(h)->threadId == threadId) mine.push_back(h);
    }
  }
  for (HWND h : mine) {
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

HWND FindWindow(LPCTSTR className, LPCTSTR windowName) {
  // An atom is turned into the class name first, because the comparisons below work on text.
  if (className && IS_INTRESOURCE(className)) {
    auto cls = FindClassEntry(className);
    if (!cls) return nullptr;
    className = cls->name.c_str();  // classes live until exit
  }
  {
    std::lock_guard lock(WindowLock());
    for (HWND h : TopLevelWindows()) {
      WindowObject* w = FindWindowObject(h);
      // Windows being destroyed are passed over. With both names null, the first remaining
      // top-level window matches.
      if (!w->destroying && MatchesName(w->cls->name, className) && MatchesName(w->text, windowName)) return h;
    }
  }
  for (auto& info : ListRemoteTopLevelWindows()) {
    if (MatchesName(info.className, className) && MatchesName(info.text, windowName)) return info.hwnd;
  }
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  {
    std::lock_guard lock(WindowLock());
    if (WindowObject* w = FindWindowObject(hwnd)) {
      if (processId) *processId = GetCurrentProcessId();
      return w->threadId;
    }
  }
  RemoteWindowInfo info;
  if (IsRemoteHandle(hwnd) && FindRemoteWindow(hwnd, &info)) {
    if (processId) *processId = info.processId;
    return info.threadId;
  }
  // The process id is zeroed on failure, so the caller does not read a stale value.
  if (processId) *processId = 0;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}
