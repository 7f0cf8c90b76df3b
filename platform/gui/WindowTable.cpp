/*
 * Keeps the process's windows in one map keyed by handle, beside a list of top-level windows in
 * z-order and a list of windows changed since the drawing layer last collected them. Insertion and
 * removal keep the map, these lists and the parent and owner links in step, and the activation
 * searches walk the z-order list. Geometry helpers derive the client area from styles and bars. A
 * separate per-thread nesting count, raised by message handling and modal loops, holds calls back
 * until the outermost level ends. Table access relies on WindowLock(), which NextActiveWindow and
 * ProcOf take themselves.
 */
#include "platform/gui/WindowTable.h"

#include "platform/gui/Message.h"
#include "platform/gui/TitleStrip.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/system/ThreadId.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace platform::gui {
namespace {

struct Table {
  std::unordered_map<HWND, std::unique_ptr<WindowObject>> windows;
  std::vector<HWND> topLevel;
  std::uint32_t nextLocal = 0x10000;
  std::vector<HWND> changed;  // MarkWindowChanged, oldest first
  // Holds the same handles as `changed`, to spot duplicates without a search; the two must be
  // filled and emptied together.
  std::unordered_set<HWND> changedSet;
};

Table& TheTable() {
  static Table* table = new Table;  // lives until exit; windows may outlive static destructors
  return *table;
}

// The states of a window that is gone, freed together.
class GoneStates : public WindowState {
 public:
  std::vector<KeptState> states;
};

bool IsTopmost(const WindowObject& w) { return (w.exStyle & WS_EX_TOPMOST) != 0; }

// Where a window of the band goes to be on top of it: the windows that stay
// on top (WS_EX_TOPMOST) come first, the others after them.
std::vector<HWND>::iterator TopOfBand(std::vector<HWND>& order, bool topmost) {
  // In the order T1, T2, A, B with T1 and T2 topmost, a topmost window goes before T1 and an
  // ordinary one before A. With no ordinary window the search gives the end of the list.
  if (topmost) return order.begin();
  return std::find_if(order.begin(), order.end(), [](HWND h) {
    const WindowObject* w = FindWindowObject(h);
    return w == nullptr || !IsTopmost(*w);
  });
}

// Whether `owner` owns `hwnd`, itself or through windows between them.
bool OwnedBy(HWND hwnd, HWND owner) {
  const WindowObject* w = FindWindowObject(hwnd);
  // The depth limit ends the walk even if owner links form a circle.
  for (int depth = 0; w != nullptr && w->owner != nullptr && depth < 32; ++depth) {
    if (w->owner == owner) return true;
    w = FindWindowObject(w->owner);
  }
  return false;
}

}  // namespace

std::recursive_mutex& WindowLock() {
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}

// The process id sits above the local number: id 0x1234 and local 0x10002 make 0x0000123400010002,
// and the shift gives back 0x1234.
DWORD ProcessOfHandle(HWND hwnd) { return (DWORD)(((std::uintptr_t)hwnd) >> 32); }

bool IsLocalHandle(HWND hwnd) { return hwnd && ProcessOfHandle(hwnd) == GetCurrentProcessId(); }

WindowObject* FindWindowObject(HWND hwnd) {
  if (!IsLocalHandle(hwnd)) return nullptr;
  auto& t = TheTable();
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second.get();
}

HWND InsertWindowObject(std::unique_ptr<WindowObject> window) {
  auto& t = TheTable();
  HWND hwnd;
  do {
    t.nextLocal += 2;  // even: the low bit of a handle is a flag for SetForegroundWindow
    // After 0xFFFFFFFE the counter wraps to 0 and restarts at 0x10000; the loop then skips numbers
    // still in use by live windows.
    if (t.nextLocal < 0x10000) t.nextLocal = 0x10000;
    hwnd = (HWND)((((std::uintptr_t)GetCurrentProcessId()) << 32) | t.nextLocal);
  } while (t.windows.count(hwnd));
  window->hwnd = hwnd;
  // Taken before the move empties `window`; the object stays at this address because the map takes
  // over the pointer, not a copy.
  WindowObject* w = window.get();
  t.windows.emplace(hwnd, std::move(window));
  MarkWindowChanged(hwnd);
  if (w->parent) {
    if (WindowObject* p = FindWindowObject(w->parent)) p->children.push_back(hwnd);  // new children go to the bottom
  } else {
    t.topLevel.insert(TopOfBand(t.topLevel, IsTopmost(*w)), hwnd);  // new top-level windows go on top of their band
  }
  return hwnd;
}

std::vector<HWND>& TopLevelWindows() { return TheTable().topLevel; }

// The reference points into the parent or the table, so it must not outlive the lock or the
// parent.
std::vector<HWND>& SiblingsOf(const WindowObject& w) {
  if (w.parent) {
    if (WindowObject* p = FindWindowObject(w.parent)) return p->children;
  }
  return TheTable().topLevel;
}

std::unique_ptr<WindowState> RemoveWindowObject(HWND hwnd) {
  auto& t = TheTable();
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) return nullptr;
  std::unique_ptr<WindowState> state;
  if (!w->states.empty()) {
    auto gone = std::make_unique<GoneStates>();
    gone->states = std::move(w->states);
    // Moved out rather than freed with the window, so that the destructors of the states run in
    // the caller, after the lock is released.
    state = std::move(gone);
  }
  auto& siblings = SiblingsOf(*w);
  std::erase(siblings, hwnd);
  for (HWND child : w->children) {
    if (WindowObject* c = FindWindowObject(child)) c->parent = nullptr;
  }
  // Only top-level windows are owned (a window that becomes a child loses its owner).
  for (HWND h : t.topLevel) {
    if (WindowObject* other = FindWindowObject(h); other && other->owner == hwnd) other->owner = nullptr;
  }
  t.windows.erase(hwnd);
  // The handle no longer resolves by now, so whoever takes the changed list must expect handles
  // without a window.
  MarkWindowChanged(hwnd);
  return state;
}

void RaiseTopLevel(HWND hwnd, bool withOwned) {
  auto& order = TheTable().topLevel;
  if (FindWindowObject(hwnd) == nullptr || std::find(order.begin(), order.end(), hwnd) == order.end()) return;
  // The windows it owns come above it, in the order they have among themselves.
  std::vector<HWND> lift;
  for (HWND h : order) {
    if (withOwned && OwnedBy(h, hwnd)) lift.push_back(h);
  }
  lift.push_back(hwnd);
  for (HWND h : lift) std::erase(order, h);
  // Each to the top of its band, the lifted ones keeping their order.
  for (auto it = lift.rbegin(); it != lift.rend(); ++it) {
    order.insert(TopOfBand(order, IsTopmost(*FindWindowObject(*it))), *it);
    MarkWindowChanged(*it);
  }
}

// The list runs topmost first, so the first match is the answer. Entries are used without a null
// test, which relies on the top-level list holding live windows alone.
HWND OwnedPopupToActivate(HWND owner) {
  for (HWND h : TheTable().topLevel) {
    const WindowObject* w = FindWindowObject(h);
    if ((w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE) && !w->destroying &&
        OwnedBy(h, owner))
      return h;
  }
  return nullptr;
}

HWND NextActiveWindow(HWND leaving, HWND owner, DWORD threadId) {
  std::lock_guard lock(WindowLock());
  if (const WindowObject* o = FindWindowObject(owner)) {
    if ((o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && !o->destroying && !(o->exStyle & WS_EX_NOACTIVATE))
      return owner;
  }
  for (HWND h : TheTable().topLevel) {
    const WindowObject* w = FindWindowObject(h);
    if (h != leaving && w->threadId == threadId && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) &&
        !(w->exStyle & WS_EX_NOACTIVATE) && !w->destroying)
      return h;
  }
  return nullptr;
}

void MarkWindowChanged(HWND hwnd) {
  auto& t = TheTable();
  // A repeated mark keeps its first place: A, B, A is recorded as A, B.
  if (t.changedSet.insert(hwnd).second) t.changed.push_back(hwnd);
}

std::vector<HWND> TakeChangedWindows() {
  auto& t = TheTable();
  std::vector<HWND> out;
  out.swap(t.changed);
  // A handle left in the set would be taken for already queued, and its later changes would be
  // lost.
  t.changedSet.clear();
  return out;
}

std::vector<HWND> AllWindowHandles() {
  std::vector<HWND> out;
  for (auto& [h, w] : TheTable().windows) out.push_back(h);
  return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char16_t c) -> char16_t {
    if (c >= u'A' && c <= u'Z') return c + 32;
    // Capitals of Latin-1 lie 32 below their small letters, as 0xC4 and 0xE4 do; 0xD7 is the
    // multiplication sign and has no case. Characters outside both ranges must match exactly.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
  };
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::u16string ToU16(LPCTSTR text) { return text ? std::u16string(text) : std::u16string(); }

RECT BorderInsets(DWORD style, DWORD exStyle) {
  int b = 0;
  // Besides a plain border or an edge, only a captioned pop-up's title strip
  // takes client space (TitleStrip.h); the main window's caption is the
  // shell's.
  if ((style & WS_CAPTION) == WS_BORDER) b += 1;
  if (exStyle & WS_EX_CLIENTEDGE) b += 2;
  if (exStyle & WS_EX_STATICEDGE) b += 1;
  RECT in{b, b, b, b};
  if (HasTitleStrip(style)) in.top += TitleStripHeight();
  return in;
}

bool ShowsWindowBar(const WindowObject& w, int bar) {
  if (w.cls && (w.cls->wc.style & CS_OWNSCROLLBARS)) return false;
  return (w.style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

RECT ClientInsets(const WindowObject& w) {
  RECT in = BorderInsets(w.style, w.exStyle);
  // Bars widen the right and bottom insets alone, so showing one never moves the client origin.
  if (ShowsWindowBar(w, SB_VERT)) in.right += GetSystemMetrics(SM_CXVSCROLL);
  if (ShowsWindowBar(w, SB_HORZ)) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return in;
}

// Adds up rectangles and insets along the parent chain. A borderless child at (10, 20) in a
// top-level window at (100, 50) with insets of 1 has its origin at (111, 71).
POINT ClientOriginOnScreen(const WindowObject& w) {
  RECT in = ClientInsets(w);
  POINT p{w.rect.left + in.left, w.rect.top + in.top};
  HWND parent = w.parent;
  while (parent) {
    WindowObject* pw = FindWindowObject(parent);
    if (!pw) break;
    RECT pin = ClientInsets(*pw);
    p.x += pw->rect.left + pin.left;
    p.y += pw->rect.top + pin.top;
    parent = pw->parent;
  }
  return p;
}

HWND DesktopHandle() { return (HWND)(std::uintptr_t)0x0000FFF0; }

WNDPROC ProcOf(HWND hwnd) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  return w ? w->proc : nullptr;
}

namespace {

thread_local int t_nesting = 0;
// CallWhenUnnested's calls (PostWhenUnnested's posts among them), oldest first.
thread_local std::vector<std::function<void()>> t_unnestedCalls;
// The modal loops running, innermost last: their windows and levels.
thread_local std::vector<std::pair<HWND, int>> t_modalLoops;

void LeaveNestingLevel() {
  if (--t_nesting != 0 || t_unnestedCalls.empty()) return;
  std::vector<std::function<void()>> calls;
  // Swapped out before running, because a call may handle messages itself, which comes back here
  // when the count returns to zero, or queue further calls.
  calls.swap(t_unnestedCalls);
  for (const auto& call : calls) call();
}

}  // namespace

MessageHandling::MessageHandling() { ++t_nesting; }
MessageHandling::~MessageHandling() { LeaveNestingLevel(); }

// Stores the count after raising it: a loop started while one message is being handled has level
// 2.
ScopedModalLoop::ScopedModalLoop(HWND window) { t_modalLoops.emplace_back(window, ++t_nesting); }
ScopedModalLoop::~ScopedModalLoop() {
  // Popped first, so that the calls released next no longer see this loop as running.
  t_modalLoops.pop_back();
  LeaveNestingLevel();
}

int MessageNesting() { return t_nesting; }

HWND InnermostModalLoop(int* level) {
  if (t_modalLoops.empty()) return nullptr;
  if (level != nullptr) *level = t_modalLoops.back().second;
  return t_modalLoops.back().first;
}

BOOL PostWhenUnnested(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (t_nesting == 0) return PostMessage(hwnd, msg, wParam, lParam);
  // Checked now because the later post has nobody to report failure to; TRUE means queued, not yet
  // posted.
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  CallWhenUnnested([hwnd, msg, wParam, lParam] { PostMessage(hwnd, msg, wParam, lParam); });
  return TRUE;
}

void CallWhenUnnested(std::function<void()> call) {
  if (t_nesting == 0) {
    call();
    return;
  }
  t_unnestedCalls.push_back(std::move(call));
}

LRESULT CallProcOf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // ProcOf releases the lock before returning, so the procedure runs without this function holding
  // it.
  WNDPROC proc = ProcOf(hwnd);
  if (!proc) return 0;
  MessageHandling handling;
  return proc(hwnd, msg, wParam, lParam);
}

void CollectSubtree(HWND hwnd, std::vector<HWND>& out) {
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) return;
  out.push_back(hwnd);
  for (HWND c : w->children) CollectSubtree(c, out);
}

void WindowsChanged() {
  platform::gdi::SyncWindows();
  platform::gdi::OffscreenScreen::NotifyChanged();
}

}  // namespace platform::gui
