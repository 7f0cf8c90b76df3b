// The menu table and the calls that build, change and read menus.
#include "platform/gui/MenuApi.h"

#include "platform/base/HResult.h"
#include "platform/gui/MenuTable.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowTable.h"
#include "platform/rc/MenuTemplate.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform::gui::menus {
namespace {

// A menu holds its items in order. Sub-menus are named in Item::sub by handle, not by pointer, so
// each use looks them up again and can find them gone.
struct Menu {
  bool popup = true;
  std::vector<Item> items;
};

// Guards the three variables below. It is not recursive: helpers such as Find, NewMenu, Destroy,
// Locate, MakeItem, Build and Apply expect it to be held, and must not call the public functions
// that lock it.
std::mutex g_mutex;
// Handles are numbers of ours, never addresses, so a stale one is only ever "invalid".
std::unordered_map<UINT_PTR, std::unique_ptr<Menu>> g_menus;
// Only ever counts up, which is what keeps an old handle from naming a later menu. Zero is never
// given out, so a null handle is simply not found.
UINT_PTR g_next = 0x10000;
// The menu bar of each window. DestroyMenu removes the entries of a destroyed menu, and GetMenu
// removes that of a dead window when asked for it.
std::map<HWND, HMENU> g_bars;

// The pointer is good only while the lock is held and the menu exists. A miss sets the last error,
// so callers can just return their failure value.
Menu* Find(HMENU menu) {
  auto it = g_menus.find(reinterpret_cast<UINT_PTR>(menu));
  if (it == g_menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

HMENU NewMenu(bool popup) {
  UINT_PTR key = g_next++;
  auto menu = std::make_unique<Menu>();
  menu->popup = popup;
  g_menus.emplace(key, std::move(menu));
  return reinterpret_cast<HMENU>(key);
}

void Destroy(HMENU handle) {
  auto it = g_menus.find(reinterpret_cast<UINT_PTR>(handle));
  if (it == g_menus.end()) return;
  std::unique_ptr<Menu> menu = std::move(it->second);
  // The entry leaves the table before the sub-menus are visited. A menu reached a second time,
  // through a shared handle or one that leads back to it, is then not found and the recursion
  // ends.
  g_menus.erase(it);
  for (Item& item : menu->items) {
    if (item.sub) Destroy(item.sub);
  }
}

// The item named by (position, flags): by position in this menu, or by
// command anywhere below it. `owner` gets the menu holding the item.
Item* Locate(Menu* menu, UINT position, UINT flags, Menu** owner, size_t* index) {
  if (flags & MF_BYPOSITION) {
    if (position >= menu->items.size()) return nullptr;
    *owner = menu;
    *index = position;
    return &menu->items[position];
  }
  // Depth first, and the first match wins: a command 100 inside the first pop-up is found before a
  // 100 that stands later at the top level. An item with a sub-menu never matches by its own id;
  // only its contents are searched.
  for (size_t i = 0; i < menu->items.size(); ++i) {
    Item& item = menu->items[i];
    if (item.sub) {
      if (Menu* sub = Find(item.sub)) {
        if (Item* found = Locate(sub, position, flags, owner, index)) return found;
      }
    } else if (item.id == position && !(item.type & MFT_SEPARATOR)) {
      *owner = menu;
      *index = i;
      return &item;
    }
  }
  return nullptr;
}

// Locate with the error set for the caller: an invalid menu handle is reported by Find, a missing
// item here. The owner and index are written only on success.
Item* LocateOrFail(HMENU handle, UINT position, UINT flags, Menu** owner = nullptr, size_t* index = nullptr) {
  Menu* menu = Find(handle);
  if (!menu) return nullptr;
  Menu* o = nullptr;
  size_t i = 0;
  Item* item = Locate(menu, position, flags, &o, &i);
  if (!item) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return nullptr;
  }
  if (owner) *owner = o;
  if (index) *index = i;
  return item;
}

// An item from the old-style MF_* flags of AppendMenu and friends.
bool MakeItem(UINT flags, UINT_PTR what, LPCTSTR text, Item* item) {
  // The flags mix type bits, state bits and others such as MF_POPUP and MF_BYPOSITION in one
  // number; the two masks keep only what belongs in each field.
  item->type = flags & (MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW | MFT_SEPARATOR | MFT_RIGHTJUSTIFY |
                        MFT_BITMAP);
  item->state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  // With MF_OWNERDRAW or MF_BITMAP the text argument is not a string and must not be read as one.
  // For owner-draw, the next line stores it as the item's data instead.
  item->text = (text && !(flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR))) ? text : u"";
  if (flags & MF_OWNERDRAW) item->data = reinterpret_cast<ULONG_PTR>(text);
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(what);
    // With MF_POPUP, `what` is a menu handle rather than a command id; an unknown one fails here,
    // with the error set by Find.
    if (!Find(sub)) return false;
    item->sub = sub;
    item->id = static_cast<UINT>(what);
  } else {
    item->id = static_cast<UINT>(what);
  }
  return true;
}

void Build(Menu* menu, const platform::rc::MenuItemTemplate* items, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const auto& t = items[i];
    Item item;
    item.id = t.id;
    item.type = t.type;
    item.state = t.state;
    item.text = t.text ? t.text : u"";
    if (t.popup) {
      item.sub = NewMenu(true);
      // `menu` stays valid although NewMenu adds to g_menus: the table holds pointers, so growing
      // it does not move the menus themselves.
      Build(Find(item.sub), t.children, t.child_count);
    }
    menu->items.push_back(std::move(item));
  }
}

bool HasInfo(const void* info) {
  if (!info) SetLastError(ERROR_INVALID_PARAMETER);
  return info != nullptr;
}

}  // namespace

// Returns a copy, so the caller can go through the items without the lock. An empty vector is a
// menu without items; nullopt is a bad handle.
std::optional<std::vector<Item>> Items(HMENU handle) {
  std::lock_guard lock(g_mutex);
  Menu* menu = Find(handle);
  if (!menu) return std::nullopt;
  return menu->items;
}

}  // namespace platform::gui::menus

using namespace platform::gui::menus;

HMENU CreateMenu() {
  std::lock_guard lock(g_mutex);
  return NewMenu(false);
}

HMENU CreatePopupMenu() {
  std::lock_guard lock(g_mutex);
  return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard lock(g_mutex);
  // Destroy says nothing about an unknown handle, so the check that gives FALSE and the error is
  // made here.
  if (!Find(menu)) return FALSE;
  Destroy(menu);
  // Goes through all entries, because several windows may have been given the same menu.
  for (auto it = g_bars.begin(); it != g_bars.end();) {
    it = it->second == menu ? g_bars.erase(it) : std::next(it);
  }
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard lock(g_mutex);
  return g_menus.count(reinterpret_cast<UINT_PTR>(menu)) != 0;
}

HMENU LoadMenu(HINSTANCE module, UINT id) {
  // Looked up before locking; a missing template returns null without creating a menu.
  const platform::rc::MenuTemplate* t = platform::rc::FindMenuTemplate(module, id);
  if (!t) return nullptr;
  std::lock_guard lock(g_mutex);
  HMENU menu = NewMenu(false);
  Build(Find(menu), t->items, t->item_count);
  return menu;
}

HMENU LoadMenu(HINSTANCE module, LPCTSTR name) {
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The pointer carries a number, not a string: MAKEINTRESOURCE(101) arrives as id 101.
  return LoadMenu(module, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR what, LPCTSTR text) {
  std::lock_guard lock(g_mutex);
  Menu* m = Find(menu);
  Item item;
  // The item is built apart from the menu, so a failure leaves the menu unchanged.
  if (!m || !MakeItem(flags, what, text, &item)) return FALSE;
  m->items.push_back(std::move(item));
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR what, LPCTSTR text) {
  std::lock_guard lock(g_mutex);
  Menu* m = Find(menu);
  Item item;
  if (!m || !MakeItem(flags, what, text, &item)) return FALSE;
  if (flags & MF_BYPOSITION) {
    // A position past the end appends, as on the platform.
    size_t at = std::min<size_t>(position, m->items.size());
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
  }
  Menu* owner = nullptr;
  size_t index = 0;
  // By command, the new item goes in front of the one found and into the menu that holds it, which
  // may be a sub-menu of the one passed in.
  if (!Locate(m, position, flags, &owner, &index)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR what, LPCTSTR text) {
  std::lock_guard lock(g_mutex);
  Item* item = LocateOrFail(menu, position, flags);
  Item changed;
  if (!item || !MakeItem(flags, what, text, &changed)) return FALSE;
  // A pop-up replaced by something else is destroyed, as the platform does.
  if (item->sub && item->sub != changed.sub) Destroy(item->sub);
  // Without MF_OWNERDRAW the call brings no new data, so the old value is carried over before the
  // whole item is replaced.
  changed.data = (flags & MF_OWNERDRAW) ? changed.data : item->data;
  *item = std::move(changed);
  return TRUE;
}

namespace {
// Shared by RemoveMenu, which leaves a sub-menu alive for the caller to use by its handle, and
// DeleteMenu, which destroys it with its contents.
BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy) {
  std::lock_guard lock(g_mutex);
  Menu* owner = nullptr;
  size_t index = 0;
  Item* item = LocateOrFail(menu, position, flags, &owner, &index);
  if (!item) return FALSE;
  // Read before the erase, after which `item` no longer points at this item.
  HMENU sub = item->sub;
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (destroy && sub) Destroy(sub);
  return TRUE;
}
}  // namespace

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

DWORD CheckMenuItem(HMENU menu, UINT position, UINT flags) {
  std::lock_guard lock(g_mutex);
  Item* item = LocateOrFail(menu, position, flags);
  // Distinct from 0, which means that the item was found and had no check mark.
  if (!item) return static_cast<DWORD>(-1);
  DWORD old = item->state & MF_CHECKED;
  item->state = (item->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT position, UINT flags) {
  std::lock_guard lock(g_mutex);
  Item* item = LocateOrFail(menu, position, flags);
  if (!item) return -1;
  BOOL old = static_cast<BOOL>(item->state & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together, so flags with neither of them enable the item. A grayed item
  // (1) enabled this way returns 1 and ends with 0.
  item->state = (item->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard lock(g_mutex);
  Menu* m = Find(menu);
  if (!m) return FALSE;
  bool found = false;
  if (flags & MF_BYPOSITION) {
    // With items 0 to 2 and `check` 1, item 1 gets the mark and 0 and 2 lose theirs. The size test
    // also ends the loop when `last` lies past the end.
    for (UINT p = first; p <= last && p < m->items.size(); ++p) {
      Item& item = m->items[p];
      if (p == check) {
        item.type |= MFT_RADIOCHECK;
        item.state |= MF_CHECKED;
        found = true;
      } else {
        // The item keeps its MFT_RADIOCHECK type; MF_CHECKED alone tells which one is chosen.
        item.state &= ~MF_CHECKED;
      }
    }
  } else {
    // By command: the items of the menu that holds `check` whose ids lie in first..last.
    Menu* owner = nullptr;
    size_t index = 0;
    if (Locate(m, check, MF_BYCOMMAND, &owner, &index)) {
      found = true;
      for (Item& item : owner->items) {
        // Pop-ups and separators are passed over even when their ids fall within the range.
        if (item.sub || (item.type & MFT_SEPARATOR) || item.id < first || item.id > last) continue;
        if (item.id == check) {
          item.type |= MFT_RADIOCHECK;
          item.state |= MF_CHECKED;
        } else {
          item.state &= ~MF_CHECKED;
        }
      }
    }
  }
  if (!found) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return found;
}

UINT GetMenuState(HMENU menu, UINT position, UINT flags) {
  std::lock_guard lock(g_mutex);
  Item* item = LocateOrFail(menu, position, flags);
  if (!item) return static_cast<UINT>(-1);
  UINT state = item->type | item->state;
  if (item->sub) {
    Menu* sub = Find(item->sub);
    // The item count goes in the second byte, hence the limit of 255. A sub-menu of 3 items adds
    // 0x300 to MF_POPUP (0x10), giving 0x310 besides the type and state bits.
    state |= MF_POPUP | (static_cast<UINT>(sub ? std::min<size_t>(sub->items.size(), 255) : 0) << 8);
  }
  return state;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard lock(g_mutex);
  Menu* m = Find(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard lock(g_mutex);
  Menu* m = Find(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const Item& item = m->items[static_cast<size_t>(position)];
  // A pop-up has no command to report, so it answers -1 just as a bad position does; a separator
  // answers 0 whatever id it was given.
  if (item.sub) return static_cast<UINT>(-1);
  return (item.type & MFT_SEPARATOR) ? 0 : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard lock(g_mutex);
  Menu* m = Find(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(position)].sub;
}

int GetMenuString(HMENU menu, UINT position, LPTSTR buffer, int maxCount, UINT flags) {
  std::lock_guard lock(g_mutex);
  Item* item = LocateOrFail(menu, position, flags);
  if (!item) {
    // Leaves an empty string, so a caller that ignores the result does not read an unset buffer.
    if (buffer && maxCount > 0) buffer[0] = 0;
    return 0;
  }
  // Without room to copy, this answers the length without the terminating zero: 4 for "Open".
  // CMenu::GetMenuString sizes its buffer this way.
  if (!buffer || maxCount <= 0) return static_cast<int>(item->text.size());
  return CopyText(item->text, buffer, maxCount);
}

BOOL GetMenuItemInfo(HMENU menu, UINT position, BOOL byPosition, LPMENUITEMINFO info) {
  if (!HasInfo(info)) return FALSE;
  std::lock_guard lock(g_mutex);
  Item* item = LocateOrFail(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!item) return FALSE;
  if (info->fMask & MIIM_STATE) info->fState = item->state;
  if (info->fMask & MIIM_ID) info->wID = item->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = item->sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = item->data;
  if (info->fMask & MIIM_CHECKMARKS) info->hbmpChecked = info->hbmpUnchecked = nullptr;
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = item->type;
  bool hasText = !(item->type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW));
  // MIIM_STRING asks for the text outright, while the older MIIM_TYPE gives it only for items that
  // are plain text.
  if ((info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && hasText)) {
    // On entry `cch` is the room in the buffer; it is limited to INT_MAX because a larger value
    // would turn negative in the cast. Afterwards it becomes the full length, so a caller with
    // room for 3 learns that "Open" needs 4 and the zero.
    CopyText(item->text, info->dwTypeData, static_cast<int>(std::min<UINT>(info->cch, INT_MAX)));
    info->cch = static_cast<UINT>(item->text.size());
  }
  return TRUE;
}

namespace {
// Applies the masked fields of `info` to `item`.
bool Apply(const MENUITEMINFO& info, Item* item) {
  if (info.fMask & MIIM_SUBMENU) {
    // This is the only step that can fail and it comes first, so a bad handle leaves the item as
    // it was. A null handle is accepted and takes the sub-menu off the item.
    if (info.hSubMenu && !Find(info.hSubMenu)) return false;
    item->sub = info.hSubMenu;
  }
  if (info.fMask & (MIIM_TYPE | MIIM_FTYPE)) item->type = info.fType;
  if (info.fMask & MIIM_TYPE) {
    item->text = (!(info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) && info.dwTypeData) ? info.dwTypeData
                                                                                                     : u"";
  }
  // Comes after MIIM_TYPE, so when both are asked for, the string is stored whatever the type.
  if (info.fMask & MIIM_STRING) item->text = info.dwTypeData ? info.dwTypeData : u"";
  if (info.fMask & MIIM_STATE) item->state = info.fState;
  if (info.fMask & MIIM_ID) item->id = info.wID;
  if (info.fMask & MIIM_DATA) item->data = info.dwItemData;
  return true;
}
}  // namespace

BOOL SetMenuItemInfo(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFO info) {
  if (!HasInfo(info)) return FALSE;
  std::lock_guard lock(g_mutex);
  Item* item = LocateOrFail(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!item) return FALSE;
  Item changed = *item;
  if (!Apply(*info, &changed)) return FALSE;
  *item = std::move(changed);
  return TRUE;
}

BOOL InsertMenuItem(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFO info) {
  if (!HasInfo(info)) return FALSE;
  std::lock_guard lock(g_mutex);
  Menu* m = Find(menu);
  Item item;
  if (!m || !Apply(*info, &item)) return FALSE;
  Menu* owner = m;
  // The starting values stand for the end of this menu. By position the index is limited to that
  // end, so 7 in a menu of 3 items becomes 3; by command, Locate replaces both owner and index.
  size_t index = m->items.size();
  if (byPosition) {
    index = std::min<size_t>(position, m->items.size());
  } else if (!Locate(m, position, MF_BYCOMMAND, &owner, &index)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  return TRUE;
}

BOOL SetMenu(HWND window, HMENU menu) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(g_mutex);
  if (menu && !Find(menu)) return FALSE;
  if (menu) {
    // Only the link changes: the menu shown before is not destroyed, and neither is it when a null
    // menu removes the bar.
    g_bars[window] = menu;
  } else {
    g_bars.erase(window);
  }
  return TRUE;
}

HMENU GetMenu(HWND window) {
  std::lock_guard lock(g_mutex);
  auto it = g_bars.find(window);
  if (it == g_bars.end()) return nullptr;
  // Nothing here is told when a window goes away, so its entry is dropped at the first question
  // after that.
  if (!IsWindow(window)) {
    g_bars.erase(it);
    return nullptr;
  }
  return it->second;
}

BOOL DrawMenuBar(HWND window) { return IsWindow(window); }
