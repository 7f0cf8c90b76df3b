// CListCtrl: the framework's wrapper of a "SysListView32" window, the base
// of the program's list controls. Owner-drawn rows reach DrawItem when the
// parent reflects WM_DRAWITEM to the list. GetCheck/SetCheck read and write
// the check-box state images (1 empty, 2 ticked). Same thread rules as CWnd.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/controls/Edit.h"
#include "platform/gui/controls/HeaderCtrl.h"
#include "platform/gui/gdi/ImageList.h"

#include <string>

// Turns calls into LVM_ messages for the list window, so rows, columns and colours live in the
// control and not in this object. Shorter overloads pack their arguments into a record on the
// stack and pass it to the overload that sends it. The object's own state is two helper wrappers,
// bound again to the window's current label edit or header whenever a caller asks for one. Drawing
// runs the other way, from the parent's reflected message through OnChildNotify to the derived
// class.
class CListCtrl : public CWnd {
 public:
  CListCtrl() = default;
  // The two helper wrappers only borrow their windows.
  ~CListCtrl() override {
    // The body of a destructor runs before its members are destroyed, so both helpers already hold
    // a null handle when their own destructors run and cannot act on windows that belong to the
    // list.
    m_labelEdit.m_hWnd = nullptr;
    m_header.m_hWnd = nullptr;
  }

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    platform::controls::RegisterControlClasses();
    return CWnd::Create(u"SysListView32", nullptr, style, rect, parent, id);
  }

  // Items.
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  int InsertItem(const LVITEM* item) { return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item))); }
  // The mask names the text alone, so the zeros passed for state, image and data are not read as
  // values.
  int InsertItem(int index, LPCTSTR text) { return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0); }
  int InsertItem(int index, LPCTSTR text, int image) { return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0); }
  int InsertItem(UINT mask, int index, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM data) {
    // The third field is the subitem, 0 because a row is inserted through its first column. The
    // cast only satisfies the record's type, which serves reading as well; on insertion the text
    // is input and its buffer size stays 0.
    LVITEM item{mask, index, 0, state, stateMask, const_cast<LPTSTR>(text), 0, image, data, 0};
    return InsertItem(&item);
  }
  BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  BOOL GetItem(LVITEM* item) const { return static_cast<BOOL>(SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(const LVITEM* item) { return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(int index, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM data) {
    LVITEM item{mask, index, subItem, state, stateMask, const_cast<LPTSTR>(text), 0, image, data, 0};
    return SetItem(&item);
  }
  // Reads into a fixed buffer of 1024 units, so text beyond 1023 characters is cut to leave room
  // for the terminator. The buffer starts zeroed, so if the message writes nothing the result is
  // an empty string.
  CString GetItemText(int index, int subItem) const {
    std::u16string buffer(1024, u'\0');
    LVITEM item{};
    item.iSubItem = subItem;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return CString(buffer.c_str());
  }
  // max counts the terminator, so a buffer of 16 units takes at most 15 characters. The row goes
  // in wParam; the record carries only the column and the buffer.
  int GetItemText(int index, int subItem, LPTSTR text, int max) const {
    LVITEM item{};
    item.iSubItem = subItem;
    item.pszText = text;
    item.cchTextMax = max;
    return static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
  }
  BOOL SetItemText(int index, int subItem, LPCTSTR text) {
    LVITEM item{};
    item.iSubItem = subItem;
    item.pszText = const_cast<LPTSTR>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
  }
  // Answers 0 both when the item cannot be read and when its stored value is 0; callers that must
  // tell these apart should use GetItem.
  DWORD_PTR GetItemData(int index) const {
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
  }
  BOOL SetItemData(int index, DWORD_PTR data) {
    // LVIF_PARAM limits the change to the item data, so the null text and zero image do not
    // overwrite what the row has.
    return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data));
  }
  UINT GetItemState(int index, UINT mask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), static_cast<LPARAM>(mask)));
  }
  // Only the bits set in mask change. To clear a bit, name it in mask and leave it out of state:
  // state 0 with mask LVIS_SELECTED deselects the row and keeps its focus.
  BOOL SetItemState(int index, UINT state, UINT mask) {
    LVITEM item{};
    item.state = state;
    item.stateMask = mask;
    return SetItemState(index, &item);
  }
  BOOL SetItemState(int index, LVITEM* item) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL GetCheck(int index) const {
    // The state image index sits in bits 12 to 15 of the item state. A ticked row holds 0x2000,
    // which shifts down to 2; an empty box gives 1 and a row without a state image 0, and both
    // count as unchecked.
    return static_cast<BOOL>(STATEIMAGEMASKTOINDEX(GetItemState(index, LVIS_STATEIMAGEMASK)) == 2);
  }
  BOOL SetCheck(int index, BOOL check = TRUE) {
    // The mask covers just the state image bits, so selection and focus survive a change of the
    // tick.
    return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
  }
  // The search starts after index and leaves that row out, so -1 begins at the top. To walk the
  // selected rows, pass each result back in until -1 is returned. MAKELPARAM keeps only the low 16
  // bits of flags.
  int GetNextItem(int index, int flags) const {
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(index), MAKELPARAM(flags, 0)));
  }
  int FindItem(LVFINDINFO* find, int start = -1) const {
    return static_cast<int>(SendMessage(LVM_FINDITEM, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(find)));
  }
  UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
  int GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
  int SetSelectionMark(int index) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, index)); }
  BOOL EnsureVisible(int index, BOOL partialOk) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk));
  }
  BOOL GetItemRect(int index, LPRECT rect, UINT code) const {
    // The check must come first, since the next line writes through the pointer before any message
    // is sent.
    if (!rect) return FALSE;
    // The rectangle is input as well as output: left carries the code for the wanted part of the
    // row, and the control then overwrites it with the coordinates.
    rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
  }
  BOOL GetSubItemRect(int index, int subItem, int code, CRect& rect) const {
    // Here two fields carry input, the column in top and the part in left, so whatever the caller
    // had in them is lost even if the call fails.
    rect.top = subItem;
    rect.left = code;
    return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)));
  }
  int HitTest(LVHITTESTINFO* info) const { return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  int HitTest(CPoint pt, UINT* flags = nullptr) const {
    // Starts with no flags and item -1, so only the point is input.
    LVHITTESTINFO info{pt, 0, -1, 0};
    int i = HitTest(&info);
    if (flags) *flags = info.flags;
    return i;
  }
  int SubItemHitTest(LVHITTESTINFO* info) {
    return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    // The caller's data goes in wParam and the function in lParam. The function receives the item
    // data of two rows, not their indexes, so rows need distinguishing data set beforehand.
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
  }
  BOOL RedrawItems(int first, int last) { return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last)); }
  BOOL Update(int index) { return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(index))); }

  // Columns.
  int InsertColumn(int index, const LVCOLUMN* column) {
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(column)));
  }
  // A width or subItem of -1 means "not given": its mask bit stays clear and the control uses its
  // default. With width 80 and no subItem the mask is LVCF_TEXT, LVCF_FMT and LVCF_WIDTH.
  int InsertColumn(int index, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1) {
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.fmt = format;
    column.pszText = const_cast<LPTSTR>(heading);
    if (width != -1) {
      column.mask |= LVCF_WIDTH;
      column.cx = width;
    }
    if (subItem != -1) {
      column.mask |= LVCF_SUBITEM;
      column.iSubItem = subItem;
    }
    return InsertColumn(index, &column);
  }
  BOOL DeleteColumn(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(index))); }
  BOOL GetColumn(int index, LVCOLUMN* column) const {
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(column)));
  }
  BOOL SetColumn(int index, const LVCOLUMN* column) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(column)));
  }
  int GetColumnWidth(int index) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index))); }
  BOOL SetColumnWidth(int index, int width) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), width));
  }
  CHeaderCtrl* GetHeaderCtrl() {
    // Asked for on each call, so the wrapper follows the window's present header. The pointer
    // returned is to a member: it must not be deleted or outlive this list.
    m_header.m_hWnd = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    return m_header.m_hWnd ? &m_header : nullptr;
  }

  // Looks.
  CImageList* SetImageList(CImageList* list, int kind) {
    // A null list sends a null handle, which takes the current image list away. The answer is the
    // list that was set before, so a caller can put it back.
    LRESULT old = SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                              reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr));
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(old));
  }
  CImageList* GetImageList(int kind) const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind))));
  }
  // The zero wParam is an empty mask, which makes the message replace the whole set of extended
  // styles. To add one, combine it with GetExtendedStyle() first.
  DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style))); }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
  BOOL SetBkColor(COLORREF color) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(color))); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
  BOOL SetTextColor(COLORREF color) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(color))); }
  COLORREF GetTextBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)); }
  BOOL SetTextBkColor(COLORREF color) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(color))); }
  int GetStringWidth(LPCTSTR text) const { return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(text))); }

  // Scrolling.
  BOOL Scroll(CSize size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy)); }
  int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
  int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }

  // Label editing. The edit answered lives until the edit ends.
  CEdit* EditLabel(int index) {
    // Shares its wrapper with GetEditControl, so a later call to either one rebinds the pointer
    // returned here. A null handle, when no edit was opened, becomes a null pointer.
    m_labelEdit.m_hWnd = reinterpret_cast<HWND>(SendMessage(LVM_EDITLABEL, static_cast<WPARAM>(index)));
    return m_labelEdit.m_hWnd ? &m_labelEdit : nullptr;
  }
  CEdit* GetEditControl() {
    m_labelEdit.m_hWnd = reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL));
    return m_labelEdit.m_hWnd ? &m_labelEdit : nullptr;
  }
  void CancelEditLabel() { SendMessage(LVM_CANCELEDITLABEL); }

  // Owner-drawn rows (LVS_OWNERDRAWFIXED): derived lists draw here.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}

  // Returns TRUE once the row has been handed to DrawItem, which marks the message as handled.
  // Other messages, and draw requests whose control type is not a list view, go on to CWnd.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      if (dis && dis->CtlType == ODT_LISTVIEW) {
        DrawItem(dis);
        // The result pointer is optional, so it is checked before the answer is stored.
        if (result) *result = TRUE;
        return TRUE;
      }
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
  }

 private:
  // Both wrappers are rebound by the getters above and must be cleared in the destructor; a
  // further borrowed wrapper needs the same.
  CEdit m_labelEdit;
  CHeaderCtrl m_header;
};
