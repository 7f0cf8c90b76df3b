// CComboBox: the framework's wrapper of a "COMBOBOX" window (drop-down list
// or drop-down with an edit). Same thread rules as CWnd.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"

#include <string>

// Turns calls into messages to the combo box window, which holds the items, selection and edit
// text; the wrapper adds no state of its own. Failures come back as the control's negative codes,
// cast to the return type, so callers test for CB_ERR. Reading an entry as a CString takes two
// messages, first its length and then its text.
class CComboBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The class must be registered before a window can be created by its name.
    platform::controls::RegisterControlClasses();
    return CWnd::Create(u"COMBOBOX", nullptr, style, rect, parent, id);
  }
  int AddString(LPCTSTR s) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
  int InsertString(int i, LPCTSTR s) {
    return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
  }
  int DeleteString(UINT i) { return static_cast<int>(SendMessage(CB_DELETESTRING, i)); }
  // Also empties the edit field, if there is one.
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  // Sends the parent no CBN_SELCHANGE; code that reacts to a new choice must be called separately.
  int SetCurSel(int i) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i))); }
  int GetLBTextLen(int i) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i))); }
  // No buffer size is passed: text must have room for GetLBTextLen(i) + 1 characters.
  int GetLBText(int i, LPTSTR text) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)));
  }
  void GetLBText(int i, CString& s) const {
    int n = GetLBTextLen(i);
    // A bad index gives CB_ERR, which is negative and must not reach the size computed below.
    if (n < 0) {
      s.Empty();
      return;
    }
    // One more for the terminator: an entry of 5 characters needs 6.
    std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
    GetLBText(i, buf.data());
    s = buf.c_str();
  }
  // Matches the start of an entry, searching from the one after `after`; -1 searches from the top.
  int FindString(int after, LPCTSTR s) const {
    return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
  }
  int FindStringExact(int after, LPCTSTR s) const {
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
  }
  int SelectString(int after, LPCTSTR s) {
    return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s)));
  }
  DWORD_PTR GetItemData(int i) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i))); }
  int SetItemData(int i, DWORD_PTR data) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(data)));
  }
  // On a bad index this is CB_ERR cast to a pointer, not null.
  void* GetItemDataPtr(int i) const { return reinterpret_cast<void*>(GetItemData(i)); }
  // Only the pointer value is stored; the wrapper never frees what it points to.
  int SetItemDataPtr(int i, void* data) { return SetItemData(i, reinterpret_cast<DWORD_PTR>(data)); }
  BOOL LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max))); }
  // The larger of the width set and the box's own client width.
  int GetDroppedWidth() const { return static_cast<int>(SendMessage(CB_GETDROPPEDWIDTH)); }
  int SetDroppedWidth(UINT width) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, width)); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
  // Screen coordinates covering the field and the full drop height, even when a short list opens
  // smaller.
  void GetDroppedControlRect(LPRECT rect) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(rect)); }
  // Index -1 asks for the field's height; other indexes all give the list's single row height.
  int GetItemHeight(int i) const { return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(i))); }
  int SetItemHeight(int i, UINT height) {
    return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(i), static_cast<LPARAM>(height)));
  }
  // Start is in the low word and end in the high word: 2 to 5 reads as 0x00050002.
  DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
  BOOL SetEditSel(int start, int end) {
    // Each end is cut to 16 bits and read back as signed, so -1 survives but positions above 32767
    // do not.
    return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end))));
  }
  BOOL GetComboBoxInfo(PCOMBOBOXINFO info) const {
    return static_cast<BOOL>(SendMessage(CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)));
  }
  // This and the three below act on the edit field; a box without one ignores them.
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
};
