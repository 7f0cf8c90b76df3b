/*
 * Keeps the process's window classes in one list behind a mutex and hands out shared entries, so
 * an entry already found stays valid for its holder after it leaves the list. Registration
 * compares names and adds the entry under one hold of that mutex, so two threads cannot both add
 * the same name. Removal first looks through this process's windows under the window lock and
 * refuses while one still has the class. A window's class name is looked up in this process first,
 * then among the others.
 */
#include "platform/gui/WindowClass.h"

#include "platform/base/HResult.h"
#include "platform/gui/RemoteWindows.h"
#include "platform/gui/WindowTable.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform::gui {
namespace {

struct ClassTable {
  std::mutex mutex;
  std::vector<std::shared_ptr<WindowClassEntry>> classes;
  ATOM nextAtom = 0xC000;
};

ClassTable& Classes() {
  // Allocated once and never freed, so the table can still be used while static objects are
  // destroyed at exit.
  static ClassTable* table = new ClassTable;
  return *table;
}

}  // namespace

std::shared_ptr<const WindowClassEntry> FindClassEntry(LPCTSTR nameOrAtom) {
  if (!nameOrAtom) return nullptr;
  auto& t = Classes();
  std::lock_guard lock(t.mutex);
  for (auto& c : t.classes) {
    // A value in the resource number range is compared as an atom and never read as text.
    if (IS_INTRESOURCE(nameOrAtom) ? c->atom == (ATOM)(ULONG_PTR)nameOrAtom : EqualsNoCase(c->name, nameOrAtom))
      return c;
  }
  return nullptr;
}

int CopyText(const std::u16string& text, LPTSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  // One place is kept for the ending zero: "Button" with maxCount 4 copies 3 characters and
  // returns 3.
  int n = std::min<int>((int)text.size(), maxCount - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

}  // namespace platform::gui

using namespace platform::gui;

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || IS_INTRESOURCE(wc->lpszClassName) || wc->cbWndExtra < 0 ||
      wc->cbClsExtra < 0 || wc->cbWndExtra > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto entry = std::make_shared<WindowClassEntry>();
  entry->name = wc->lpszClassName;
  entry->wc = *wc;
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    entry->menuName = wc->lpszMenuName;
    // The copied WNDCLASS still points at the caller's strings, so its pointers are turned to the
    // entry's own, which live as long as the entry.
    entry->wc.lpszMenuName = entry->menuName.c_str();
  }
  entry->wc.lpszClassName = entry->name.c_str();
  auto& t = Classes();
  std::lock_guard lock(t.mutex);
  for (auto& c : t.classes) {
    if (EqualsNoCase(c->name, entry->name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  entry->atom = t.nextAtom++;
  t.classes.push_back(entry);
  return entry->atom;
}

BOOL UnregisterClass(LPCTSTR className, HINSTANCE) {
  auto entry = FindClassEntry(className);
  if (!entry) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  {
    std::lock_guard lock(WindowLock());
    for (HWND h : AllWindowHandles()) {
      if (FindWindowObject(h)->cls == entry) {
        SetLastError(1412);  // ERROR_CLASS_HAS_WINDOWS
        return FALSE;
      }
    }
  }
  auto& t = Classes();
  std::lock_guard lock(t.mutex);
  std::erase_if(t.classes, [&](auto& c) { return c == entry; });
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCTSTR className, LPWNDCLASS wc) {
  auto entry = FindClassEntry(className);
  if (!entry || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = entry->wc;
  return TRUE;
}

int GetClassName(HWND hwnd, LPTSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  {
    std::lock_guard lock(WindowLock());
    if (WindowObject* w = FindWindowObject(hwnd)) return CopyText(w->cls->name, buffer, maxCount);
  }
  RemoteWindowInfo info;
  if (FindRemoteWindow(hwnd, &info)) return CopyText(info.className, buffer, maxCount);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}
