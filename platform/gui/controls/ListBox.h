// CListBox: the framework's wrapper of a "LISTBOX" window. Same thread rules as CWnd.
#pragma once

#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"

// Sends each call as an LB_ message to the list window and narrows the LRESULT to the caller's
// type. Strings, item data and selection live in ListBoxControl, which answers a bad index or a
// call that does not suit the selection style with LB_ERR.
class CListBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    platform::controls::RegisterControlClasses();
    return CWnd::Create(u"LISTBOX", nullptr, style, rect, parent, id);
  }
  int AddString(LPCTSTR s) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
  // An index of -1 appends. The text goes exactly where it is told, even in a list with LBS_SORT;
  // only AddString sorts.
  int InsertString(int i, LPCTSTR s) { return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s))); }
  int DeleteString(UINT i) { return static_cast<int>(SendMessage(LB_DELETESTRING, i)); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
  // With multiple selection this is the caret row, which need not be selected.
  int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
  int SetCurSel(int i) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(i))); }
  int GetSel(int i) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(i))); }
  // The flag travels in wParam and the index in lParam, the reverse of the other calls. An index
  // of -1 sets every entry; a single-selection list answers LB_ERR.
  int SetSel(int i, BOOL select = TRUE) { return static_cast<int>(SendMessage(LB_SETSEL, select, i)); }
  int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
  int GetSelItems(int max, int* items) const { return static_cast<int>(SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(items))); }
  // LB_ERR for a bad index cannot be told from stored data with the same bits.
  DWORD_PTR GetItemData(int i) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i))); }
  int SetItemData(int i, DWORD_PTR data) { return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(data))); }
  int GetTextLen(int i) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(i))); }
  void GetText(int i, CString& s) const {
    int n = GetTextLen(i);
    // A bad index gives a negative length; leaving here keeps it out of the buffer size below.
    if (n < 0) { s.Empty(); return; }
    // The control copies the terminator too, hence the extra unit: "abc" has length 3 and needs 4.
    std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
    SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    s = buf.c_str();
  }
  // The search begins at the entry after this index and wraps round, so -1 starts at the first.
  int FindString(int after, LPCTSTR s) const { return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s))); }
  int FindStringExact(int after, LPCTSTR s) const { return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s))); }
  int SelectString(int after, LPCTSTR s) { return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s))); }
  int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
  int SetTopIndex(int i) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(i))); }
  int GetItemHeight(int i) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(i))); }
  int SetItemHeight(int i, UINT h) { return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(i), h)); }
};
