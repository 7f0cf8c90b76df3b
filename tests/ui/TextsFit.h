// The check that what a dialog or page shows has room: texts not cut, boxes
// not shrunk. Used on every dialog's and panel's pictures and on the pages'
// bars.
#pragma once

#include "platform/gui/Window.h"
#include "platform/gui/controls/ComboBox.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/controls/DateTimeCtrl.h"
#include "platform/gui/controls/ListViewMessages.h"
#include "platform/gui/controls/TreeViewMessages.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/ImageListApi.h"
#include "platform/gui/gdi/Screen.h"

#include <gtest/gtest.h>

#include <string>

namespace ui_test {

// Every label, button, check box and radio button shown inside `window` (at
// any depth) has room for its text: one line across for buttons, all its
// wrapped lines for a label or a multi-line button; a date/time picker is as
// wide as the widest value of its format asks; a drop-down list shows its
// chosen entry whole; the check boxes of a list or tree (its state images)
// are no smaller than a check box button's box.
inline void ExpectTextsFit(HWND window) {
  const int checkBox = platform::gdi::ScalePixels(13);
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    ExpectTextsFit(child);
    TCHAR cls[64] = {};
    ::GetClassName(child, cls, 64);
    const CString name = cls;
    const int id = ::GetDlgCtrlID(child);
    if (name == u"SysDateTimePick32") {
      SIZE ideal{};
      RECT client{};
      ::GetClientRect(child, &client);
      EXPECT_TRUE(::SendMessage(child, DTM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
      EXPECT_GE(client.right, ideal.cx) << "the widest value of picker " << id << " is cut";
      continue;
    }
    if (name == u"SysListView32" || name == WC_TREEVIEW) {
      const auto states = reinterpret_cast<HIMAGELIST>(
          ::SendMessage(child, name == WC_TREEVIEW ? TVM_GETIMAGELIST : LVM_GETIMAGELIST,
                        name == WC_TREEVIEW ? TVSIL_STATE : LVSIL_STATE, 0));
      int cx = 0, cy = 0;
      if (states != nullptr && ImageList_GetIconSize(states, &cx, &cy)) {
        EXPECT_GE(cx, checkBox) << "the check boxes of list " << id << " are smaller than the program's others";
      }
      continue;
    }
    TCHAR buffer[1024] = {};
    ::GetWindowText(child, buffer, 1024);
    const std::u16string text = buffer;
    const DWORD style = static_cast<DWORD>(::GetWindowLong(child, GWL_STYLE));
    HDC dc = ::GetDC(child);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessage(child, WM_GETFONT, 0, 0)));
    SIZE extent{};
    ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    RECT client{};
    ::GetClientRect(child, &client);
    const bool label = name.CompareNoCase(u"STATIC") == 0 && (style & 0x1F) <= SS_RIGHT;  // not pictures, frames
    const bool button = name.CompareNoCase(u"BUTTON") == 0;
    const DWORD type = style & 0x0F;
    int room = client.right;
    if (button && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_OWNERDRAW) {
      room -= platform::gdi::ScalePixels(13 + 4);  // the box and the gap before the text
      if (type == BS_GROUPBOX) room = client.right - 2 * platform::gdi::ScalePixels(8);
    }
    if (text.empty()) {
      // nothing to fit
    } else if (name.CompareNoCase(u"COMBOBOX") == 0 && (style & 0x3) == CBS_DROPDOWNLIST) {
      // The chosen entry is drawn a little in from its field's left edge.
      COMBOBOXINFO info{};
      info.cbSize = sizeof(info);
      EXPECT_TRUE(::GetComboBoxInfo(child, &info));
      EXPECT_LE(extent.cx, info.rcItem.right - info.rcItem.left - 2)
          << "the chosen entry of combo box " << id << " is cut";
    } else if (label) {
      RECT need{0, 0, room, 0};
      ::DrawText(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
      EXPECT_LE(need.bottom, client.bottom) << "the text of control " << id << " needs more lines than it has room for";
      // A single word must not be wider than the label.
      size_t start = 0;
      while (start < text.size()) {
        size_t end = text.find(u' ', start);
        if (end == std::u16string::npos) end = text.size();
        SIZE word{};
        ::GetTextExtentPoint32(dc, text.c_str() + start, static_cast<int>(end - start), &word);
        EXPECT_LE(word.cx, room) << "a word of control " << id << " is wider than it";
        start = end + 1;
      }
    } else if (button && (style & BS_MULTILINE) != 0 && type != BS_GROUPBOX) {
      RECT lines{0, 0, room, 0};
      ::DrawText(dc, text.c_str(), -1, &lines, DT_CALCRECT | DT_WORDBREAK);
      EXPECT_LE(lines.bottom, client.bottom) << "the text of button " << id << " needs more lines than it has room for";
    } else if (button) {
      EXPECT_LE(extent.cx, room) << "the text of button " << id << " is cut";
      EXPECT_LE(extent.cy, client.bottom) << "button " << id << " is too low for its text";
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(child, dc);
  }
}

}  // namespace ui_test
