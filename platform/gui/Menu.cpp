/*
 * Wraps menu handles in CMenu objects whose calls forward to the global menu functions with
 * m_hMenu. Handles enter an owning object through Attach, and its destructor destroys the menu.
 * FromHandle works differently: it keeps one object per handle in a map of the calling thread, and
 * m_hMenu of such an object must be cleared before it is deleted, or the menu would go with it.
 */
#include "platform/gui/Menu.h"

#include "platform/gui/Wnd.h"
#include "platform/rc/Resources.h"

#include <map>
#include <memory>

namespace {
// This thread's temporary objects, one per handle asked for.
thread_local std::map<HMENU, std::unique_ptr<CMenu>> t_tempMenus;
}  // namespace

// If the menu is already gone, the call only returns FALSE, since handle numbers are not reused.
CMenu::~CMenu() {
  if (m_hMenu) ::DestroyMenu(m_hMenu);
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (!hMenu) return nullptr;
  // The sweep starts at 65 entries and drops only those whose menu no longer exists, so the map
  // can still grow past that. A pointer obtained earlier for a destroyed menu ends here.
  if (t_tempMenus.size() > 64) {  // let go of the objects of destroyed menus
    for (auto it = t_tempMenus.begin(); it != t_tempMenus.end();) {
      if (::IsMenu(it->first)) {
        ++it;
      } else {
        it->second->m_hMenu = nullptr;
        it = t_tempMenus.erase(it);
      }
    }
  }
  // Creates an empty slot for a new handle; a known handle gets the same object back.
  auto& slot = t_tempMenus[hMenu];
  if (!slot) {
    slot = std::make_unique<CMenu>();
    slot->m_hMenu = hMenu;
  }
  return slot.get();
}

void CMenu::DeleteTempMap() {
  for (auto& [handle, menu] : t_tempMenus) menu->m_hMenu = nullptr;  // temporary: never destroys
  t_tempMenus.clear();
}

BOOL CMenu::Attach(HMENU hMenu) {
  // Refusing a second handle keeps the first from being lost. A null handle from a failed create
  // or load is no menu either, so those methods return FALSE.
  if (m_hMenu || !::IsMenu(hMenu)) return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT nIDResource) { return Attach(::LoadMenu(AfxGetResourceHandle(), nIDResource)); }
BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
  return Attach(::LoadMenu(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detach clears the member first, so the destructor does not try to destroy the same menu again.
  return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
  return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck);
}
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
  return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // The first call, without a buffer, only measures. A text of 4 units then gets a buffer of 5 for
  // the terminating zero; a missing item measures 0 and gives an empty string.
  int length = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
  std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
  int copied = ::GetMenuString(m_hMenu, nIDItem, buffer.data(), length + 1, nFlags);
  rString = CString(buffer.c_str());
  return copied;
}
BOOL CMenu::GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
  return ::GetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
BOOL CMenu::SetMenuItemInfo(UINT uItem, LPCMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
  return ::SetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
// An item without a sub-menu gives a null handle, which FromHandle passes on as a null pointer.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, lpRect);
}
BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm) {
  return ::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, pWnd ? pWnd->GetSafeHwnd() : nullptr, lptpm);
}
