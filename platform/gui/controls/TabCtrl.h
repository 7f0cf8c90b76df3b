// CTabCtrl: the framework's wrapper of a "SysTabControl32" window.
// Same thread rules as CWnd.
#pragma once

#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/gdi/ImageList.h"

// Turns member calls into TCM_ messages for the tab window and casts the answers back, so the
// class keeps no tab state of its own. Create registers the control classes first, because the
// window class must be known before a window can be made from it. The text overloads of InsertItem
// meet in the one that takes a mask, which fills a TCITEM and passes it to the overload that sends
// the message.
class CTabCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    platform::controls::RegisterControlClasses();
    return CWnd::Create(u"SysTabControl32", nullptr, style, rect, parent, id);
  }
  // Each InsertItem answers the new tab's index, or -1.
  LONG InsertItem(int item, TCITEM* tab) {
    return static_cast<LONG>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(tab)));
  }
  LONG InsertItem(int item, LPCTSTR text) { return InsertItem(TCIF_TEXT, item, text, 0, 0); }
  LONG InsertItem(int item, LPCTSTR text, int image) { return InsertItem(TCIF_TEXT | TCIF_IMAGE, item, text, image, 0); }
  // The mask decides which fields count: the text-only overload passes 0 for image and param, and
  // neither is marked as given. The const_cast is needed because TCITEM has one pszText for both
  // setting and getting.
  LONG InsertItem(UINT mask, int item, LPCTSTR text, int image, LPARAM param) {
    TCITEM tab{};
    tab.mask = mask;
    tab.pszText = const_cast<LPTSTR>(text);
    tab.iImage = image;
    tab.lParam = param;
    return InsertItem(item, &tab);
  }
  BOOL GetItem(int item, TCITEM* tab) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEM, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(tab)));
  }
  BOOL SetItem(int item, TCITEM* tab) {
    return static_cast<BOOL>(SendMessage(TCM_SETITEM, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(tab)));
  }
  BOOL DeleteItem(int item) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(item))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  // The previously selected tab, or -1; no notification is sent.
  int SetCurSel(int item) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(item))); }
  BOOL GetItemRect(int item, LPRECT rect) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
  }
  // rect is both the input and the answer: it is rewritten in place, in the direction that larger
  // picks.
  void AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(rect)); }
  int HitTest(TCHITTESTINFO* info) const { return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  // Null images takes the list away. The former list is handed back and not destroyed here.
  CImageList* SetImageList(CImageList* images) {
    auto old = reinterpret_cast<HIMAGELIST>(
        SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images ? images->m_hImageList : nullptr)));
    return old ? CImageList::FromHandle(old) : nullptr;
  }
  CImageList* GetImageList() const {
    auto list = reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST));
    return list ? CImageList::FromHandle(list) : nullptr;
  }
};
