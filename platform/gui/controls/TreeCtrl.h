// CTreeCtrl: the framework's wrapper of a "SysTreeView32" window
// (TreeViewControl.h tells how the control behaves). Same thread rules as
// CWnd. The edit control and image lists it hands out are views of the
// tree's own; CreateDragImage's list belongs to the caller.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/controls/Edit.h"
#include "platform/gui/controls/TreeViewMessages.h"
#include "platform/gui/gdi/ImageList.h"

#include <string>

// Wraps the tree window's TVM_ messages in typed calls; items are HTREEITEM handles, and the tree
// itself holds the item data. The overloads that take separate fields build a TVITEM or
// TVINSERTSTRUCT whose mask names the valid fields, then go through the pointer versions of
// InsertItem, GetItem and SetItem. Relations share GetNextItem, and selection calls share Select.
// The one piece of state added here is editView_, which is pointed at the label editor whenever
// EditLabel or GetEditControl is called.
class CTreeCtrl : public CWnd {
 public:
  CTreeCtrl() = default;
  ~CTreeCtrl() override { editView_.m_hWnd = nullptr; }  // the editor is the tree's, not ours

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The window class must be registered before CWnd::Create can make a window from it.
    platform::controls::RegisterControlClasses();
    return CWnd::Create(WC_TREEVIEW, nullptr, style, rect, parent, id);
  }

  // Inserting and deleting.
  HTREEITEM InsertItem(LPTVINSERTSTRUCT insert) { return Handle(SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(insert))); }
  HTREEITEM InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                       LPARAM param, HTREEITEM parent, HTREEITEM after) {
    // The item part starts out empty and is filled on the next line, positionally, so the values
    // must follow the order of the TVITEM fields.
    TVINSERTSTRUCT tvi{parent, after, {}};
    tvi.item = {mask, nullptr, state, stateMask, const_cast<LPTSTR>(text), 0, image, selectedImage, 0, param};
    return InsertItem(&tvi);
  }
  HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) {
    // The zeros are fillers: with TVIF_TEXT alone in the mask, the images, state and param are not
    // marked as given.
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
  }
  HTREEITEM InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
  }
  BOOL DeleteItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item))); }
  // TVI_ROOT stands for the whole tree, so the control removes everything in one call.
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }

  // Relations.
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
    // The relation travels in wParam and the starting item in lParam. Relations that belong to the
    // tree as a whole, such as the caret or the root, pass a null item.
    return Handle(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
  HTREEITEM GetLastVisibleItem() const { return GetNextItem(nullptr, TVGN_LASTVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  // Reports what the control answers for TVIF_CHILDREN, not a count of inserted children. An item
  // whose program declared children says yes even before any child exists, which suits trees
  // filled on demand.
  BOOL ItemHasChildren(HTREEITEM item) const {
    TVITEM tvi{TVIF_CHILDREN, item, 0, 0, nullptr, 0, 0, 0, 0, 0};
    return GetItem(&tvi) && tvi.cChildren > 0;
  }
  UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
  UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }

  // Selection, drop highlight, expansion, scrolling.
  BOOL Select(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item))); }
  BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
  BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
  BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
  BOOL Expand(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item))); }
  BOOL EnsureVisible(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item))); }

  // Item fields.
  BOOL GetItem(TVITEM* item) const { return static_cast<BOOL>(SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(TVITEM* item) { return static_cast<BOOL>(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(item))); }
  // Only fields named in mask are taken, and within the state only the bits in stateMask, so the
  // callers below pass 0 or null for the rest.
  BOOL SetItem(HTREEITEM item, UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
               LPARAM param) {
    TVITEM tvi{mask, item, state, stateMask, const_cast<LPTSTR>(text), 0, image, selectedImage, 0, param};
    return SetItem(&tvi);
  }
  // An unknown item gives an empty string, the same as an item without text.
  CString GetItemText(HTREEITEM item) const {
    // Grows the buffer until the text fits.
    for (int size = 256;; size *= 4) {
      std::u16string buffer(static_cast<size_t>(size), u'\0');
      TVITEM tvi{TVIF_TEXT, item, 0, 0, buffer.data(), size, 0, 0, 0, 0};
      if (!GetItem(&tvi)) return CString();
      int length = static_cast<int>(std::char_traits<char16_t>::length(buffer.c_str()));
      // A text that fills the buffer to its last place may have been cut, so the next round tries
      // again. Text of 255 characters fills the first buffer of 256 and is read again with 1024.
      // The sizes go 256, 1024, 4096, 16384 and 65536, and the last is accepted as it is.
      if (length < size - 1 || size >= (1 << 16)) return CString(buffer.c_str());
    }
  }
  BOOL SetItemText(HTREEITEM item, LPCTSTR text) { return SetItem(item, TVIF_TEXT, text, 0, 0, 0, 0, 0); }
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    TVITEM tvi{TVIF_IMAGE | TVIF_SELECTEDIMAGE, item, 0, 0, nullptr, 0, 0, 0, 0, 0};
    // On failure the caller's two variables stay untouched.
    if (!GetItem(&tvi)) return FALSE;
    image = tvi.iImage;
    selectedImage = tvi.iSelectedImage;
    return TRUE;
  }
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage) {
    return SetItem(item, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, selectedImage, 0, 0, 0);
  }
  // Unlike GetItem, this message takes the item in wParam and the mask in lParam.
  UINT GetItemState(HTREEITEM item, UINT mask) const {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
  }
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask) { return SetItem(item, TVIF_STATE, nullptr, 0, 0, state, mask, 0); }
  DWORD_PTR GetItemData(HTREEITEM item) const {
    TVITEM tvi{TVIF_PARAM, item, 0, 0, nullptr, 0, 0, 0, 0, 0};
    // 0 means either no such item or a stored value of 0; the two cannot be told apart here.
    return GetItem(&tvi) ? static_cast<DWORD_PTR>(tvi.lParam) : 0;
  }
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data) { return SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(data)); }
  // Check boxes are state images 1 (clear) and 2 (ticked).
  BOOL GetCheck(HTREEITEM item) const { return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2; }
  BOOL SetCheck(HTREEITEM item, BOOL check = TRUE) {
    // The mask limits the change to the image bits, so selection and expansion are kept.
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
  }

  // Geometry and hit testing.
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
    // The message has no separate parameter for the item: its handle goes in at the start of the
    // rectangle and is overwritten by the answer. That is why rect must be valid before the call.
    if (!rect) return FALSE;
    *reinterpret_cast<HTREEITEM*>(rect) = item;
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
  }
  HTREEITEM HitTest(POINT pt, UINT* flags = nullptr) const {
    TVHITTESTINFO info{pt, 0, nullptr};
    HTREEITEM item = HitTest(&info);
    if (flags) *flags = info.flags;
    return item;
  }
  HTREEITEM HitTest(TVHITTESTINFO* info) const { return Handle(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  UINT GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
  void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
  SHORT GetItemHeight() const { return static_cast<SHORT>(SendMessage(TVM_GETITEMHEIGHT)); }
  SHORT SetItemHeight(SHORT height) { return static_cast<SHORT>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(height))); }
  COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR)); }
  COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETTEXTCOLOR)); }
  COLORREF SetTextColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c))); }

  // Images.
  CImageList* GetImageList(int kind) const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(kind))));
  }
  // A null list detaches the current one. The former list is returned and is not destroyed by this
  // call.
  CImageList* SetImageList(CImageList* list, int kind) {
    LRESULT old = SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                              reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr));
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(old));
  }
  // A new list the caller deletes, or null.
  CImageList* CreateDragImage(HTREEITEM item) {
    auto h = reinterpret_cast<HIMAGELIST>(SendMessage(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item)));
    if (!h) return nullptr;
    auto* list = new CImageList;
    // The wrapper takes over the handle, so the caller deletes one object for both.
    list->Attach(h);
    return list;
  }

  // Label editing.
  CEdit* EditLabel(HTREEITEM item) { return EditView(reinterpret_cast<HWND>(SendMessage(TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)))); }
  CEdit* GetEditControl() const { return EditView(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL))); }
  BOOL EndEditLabelNow(BOOL cancel) { return static_cast<BOOL>(SendMessage(TVM_ENDEDITLABELNOW, cancel)); }

  // Sorting.
  BOOL SortChildren(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(item))); }
  // The comparison function receives the two items' param values, not their handles.
  BOOL SortChildrenCB(LPTVSORTCB sort) { return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(sort))); }

 private:
  static HTREEITEM Handle(LRESULT r) { return reinterpret_cast<HTREEITEM>(r); }
  CEdit* EditView(HWND edit) const {
    editView_.m_hWnd = edit;
    return edit ? &editView_ : nullptr;
  }
  // Mutable so that GetEditControl can stay const while it redirects the view.
  mutable CEdit editView_;  // points at the tree's editor while one is open
};
