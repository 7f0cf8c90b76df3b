#include "platform/gui/Input.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/support/Picture.h"

#include <algorithm>

namespace vorbel::test {
namespace {

using ComboBoxTest = ControlTest;

// Twenty entries, "file a" to "file t": more than a dropped list shows.
void AddTwentyFiles(HWND combo) {
  for (int i = 0; i < 20; ++i) {
    const std::u16string text = u"file " + std::u16string(1, static_cast<char16_t>(u'a' + i));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

TEST_F(ComboBoxTest, TheCreatedHeightIsTheDropHeightAndTheFieldStaysSmall) {
  HWND c = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 250, 30);
  RECT rc{};
  GetWindowRect(c, &rc);
  EXPECT_LT(rc.bottom - rc.top, 60);
  RECT dropped{};
  SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_EQ(dropped.bottom - dropped.top, 250);
  MoveWindow(c, 10, 10, 150, 100, TRUE);  // moving taller sets a new drop height
  SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_EQ(dropped.bottom - dropped.top, 100);
}

TEST_F(ComboBoxTest, PickingAnItemFromTheDroppedListSelectsAndNotifies) {
  HWND c = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | CBS_SORT, 10, 10, 150, 200, 31);
  for (auto s : {u"Weekly", u"Daily", u"Monthly"}) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(c, CB_SETITEMDATA, 2, 77);
  Tap(c, 5, 5);
  ASSERT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Count(WM_COMMAND, CBN_DROPDOWN), 1);
  HWND list = nullptr;
  RECT dropped{};
  SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  RECT field{};
  GetWindowRect(c, &field);
  list = WindowFromPoint({field.left + 5, field.bottom + 5});
  ASSERT_NE(list, nullptr);
  TCHAR cls[32] = {};
  GetClassName(list, cls, 32);
  ASSERT_EQ(std::u16string(cls), u"LISTBOX");
  int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  Tap(list, 5, 2 * h + 2);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 2, 0), 77);
  EXPECT_EQ(TextOf(c), u"Weekly");
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Count(WM_COMMAND, CBN_SELCHANGE), 1);
  EXPECT_EQ(Count(WM_COMMAND, CBN_CLOSEUP), 1);
}

TEST_F(ComboBoxTest, EditableComboReportsEditChangesAndFindsExactText) {
  HWND c = Make(u"COMBOBOX", u"", CBS_DROPDOWN, 10, 10, 150, 200, 32);
  SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Home"));
  HWND edit = GetDlgItem(c, 1001);
  ASSERT_NE(edit, nullptr);
  Type(edit, u"Wo");
  EXPECT_EQ(TextOf(c), u"Wo");
  EXPECT_EQ(Count(WM_COMMAND, CBN_EDITCHANGE), 2);
  EXPECT_EQ(SendMessage(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"home")), 0);
  SendMessage(c, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(TextOf(c), u"Home");
}

// A list wider than the room right of its field, or taller than the room
// below it, is moved back onto the screen (480 x 640 here): a field as wide
// as the screen less 20 on the right, a field at the bottom, both at once.
TEST_F(ComboBoxTest, TheDroppedListStaysOnTheScreen) {
  struct Case {
    int x, y, width, droppedWidth, dropHeight;
    int left, right;  // where the list lies
    bool above;       // opens above the field
  };
  const Case cases[] = {
      {300, 10, 150, 460, 200, 20, 480, false},
      {10, 560, 150, 0, 200, 10, 160, true},
      {400, 560, 70, 200, 150, 280, 480, true},
      {20, 40, 150, 0, 200, 20, 170, false},  // fits: under the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 1000 + c.y);
    HWND combo = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, c.x, c.y, c.width, c.dropHeight, 33);
    for (int i = 0; i < 30; ++i) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Home"));
    if (c.droppedWidth) SendMessage(combo, CB_SETDROPPEDWIDTH, c.droppedWidth, 0);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    RECT field{};
    GetWindowRect(combo, &field);
    const POINT inside{(c.left + c.right) / 2, c.above ? field.top - 5 : field.bottom + 5};
    HWND list = WindowFromPoint(inside);
    ASSERT_NE(list, nullptr);
    TCHAR cls[32] = {};
    GetClassName(list, cls, 32);
    ASSERT_EQ(std::u16string(cls), u"LISTBOX");
    RECT rc{};
    GetWindowRect(list, &rc);
    EXPECT_EQ(rc.left, c.left);
    EXPECT_EQ(rc.right, c.right);
    if (c.above) {
      EXPECT_EQ(rc.bottom, field.top);
    } else {
      EXPECT_EQ(rc.top, field.bottom);
    }
    EXPECT_EQ(rc.bottom - rc.top, c.dropHeight - (field.bottom - field.top));
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(combo);
  }
}

// A long dropped list of a combo box with WS_VSCROLL has a bar: the pen
// scrolls it without choosing, so the list stays open, and an item
// scrolled into view can then be chosen.
TEST_F(ComboBoxTest, ALongDroppedListScrollsByItsBarAndStaysOpen) {
  HWND combo = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, 20, 40, 150, 200, 35);
  AddTwentyFiles(combo);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  RECT field{};
  GetWindowRect(combo, &field);
  HWND list = WindowFromPoint({field.left + 5, field.bottom + 5});
  ASSERT_NE(list, nullptr);
  RECT client{};
  GetClientRect(list, &client);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  Tap(list, client.right - bar / 2, client.bottom - bar - 2);  // a page down
  EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  const int first = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
  Tap(list, 5, 2);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), first);
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  DestroyWindow(combo);
}

// Fewer items than the drop height holds: the list is only as tall as its
// items and border; an empty list still shows one row.
TEST_F(ComboBoxTest, AShortListOpensAsTallAsItsItems) {
  for (int items : {0, 1, 3}) {
    SCOPED_TRACE(items);
    HWND combo = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, 20, 40, 150, 300, 34);
    for (int i = 0; i < items; ++i) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Home"));
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    RECT field{};
    GetWindowRect(combo, &field);
    HWND list = WindowFromPoint({field.left + 5, field.bottom + 5});
    ASSERT_NE(list, nullptr);
    const int rowHeight = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    RECT rc{};
    GetWindowRect(list, &rc);
    EXPECT_EQ(rc.top, field.bottom);
    EXPECT_EQ(rc.bottom - rc.top, std::max(items, 1) * rowHeight + 2);
    RECT dropped{};
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 300);  // the room given stays what it was
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(combo);
  }
}

// The dropped list, once open, as a person ends it: a tap on the entry
// already chosen closes it (no change told), a tap elsewhere closes it
// without choosing and reaches nothing else, so a second combo box is not
// opened by the same tap; the mouse is free again afterwards.
TEST_F(ComboBoxTest, ATapOnTheChosenEntryOrElsewhereClosesTheListAndOpensNoOther) {
  HWND first = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 200, 41);
  HWND second = Make(u"COMBOBOX", u"", CBS_DROPDOWN | WS_VSCROLL, 200, 10, 150, 200, 42);
  for (HWND c : {first, second}) {
    for (auto s : {u"Home", u"Office", u"Phone"}) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessage(c, CB_SETCURSEL, 1, 0);
  }
  auto listOf = [](HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(combo, &info);
    return info.hwndList;
  };
  auto tapScreen = [](HWND window, int x, int y) {
    POINT pt{x, y};
    ClientToScreen(window, &pt);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
    PumpMessages();
  };
  // The chosen entry, tapped: closed, the choice confirmed and not changed.
  tapScreen(first, 5, 5);
  ASSERT_TRUE(SendMessage(first, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(GetCapture(), listOf(first));
  const int row = static_cast<int>(SendMessage(listOf(first), LB_GETITEMHEIGHT, 0, 0));
  tapScreen(listOf(first), 5, row + row / 2);
  EXPECT_FALSE(SendMessage(first, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Count(WM_COMMAND, CBN_SELENDOK), 1);
  EXPECT_EQ(Count(WM_COMMAND, CBN_SELCHANGE), 0);
  EXPECT_EQ(GetFocus(), first);
  EXPECT_EQ(GetCapture(), nullptr);

  // Open again; a tap on the other box only closes this list.
  tapScreen(first, 5, 5);
  ASSERT_TRUE(SendMessage(first, CB_GETDROPPEDSTATE, 0, 0));
  RECT button{};
  GetClientRect(second, &button);
  tapScreen(second, button.right - 5, 5);
  EXPECT_FALSE(SendMessage(first, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(SendMessage(second, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Count(WM_COMMAND, CBN_SELENDCANCEL), 1);
  EXPECT_EQ(SendMessage(first, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(GetCapture(), nullptr);
  // The next tap there opens it, and opening one closes the other.
  tapScreen(second, button.right - 5, 5);
  EXPECT_TRUE(SendMessage(second, CB_GETDROPPEDSTATE, 0, 0));
  SendMessage(first, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_FALSE(SendMessage(second, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(SendMessage(first, CB_GETDROPPEDSTATE, 0, 0));
  // A press on an entry let go outside the list chooses nothing.
  POINT press{5, 2 * row + 2}, away{-20, 2 * row + 2};
  ClientToScreen(listOf(first), &press);
  ClientToScreen(listOf(first), &away);
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, press, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_MOUSEMOVE, away, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, away, 0);
  PumpMessages();
  EXPECT_FALSE(SendMessage(first, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(first, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Count(WM_COMMAND, CBN_SELCHANGE), 0);
}

// Escape and Enter close a dropped list, from the box or from its edit
// field, and a dialog leaves them to it while the list is open.
TEST_F(ComboBoxTest, EscapeAndEnterCloseTheDroppedListBeforeTheDialogSeesThem) {
  for (DWORD kind : {static_cast<DWORD>(CBS_DROPDOWNLIST), static_cast<DWORD>(CBS_DROPDOWN)}) {
    for (UINT vk : {VK_ESCAPE, VK_RETURN}) {
      SCOPED_TRACE(kind * 100 + vk);
      HWND c = Make(u"COMBOBOX", u"", kind | WS_VSCROLL, 10, 10, 150, 200, 43);
      SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Home"));
      HWND focus = kind == CBS_DROPDOWN ? GetDlgItem(c, 1001) : c;
      SetFocus(c);
      ASSERT_EQ(GetFocus(), focus);
      MSG key{focus, WM_KEYDOWN, vk, 1, 0, {}};
      EXPECT_FALSE(SendMessage(focus, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(&key)) & DLGC_WANTMESSAGE);
      SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
      EXPECT_TRUE(SendMessage(focus, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(&key)) & DLGC_WANTMESSAGE);
      Key(focus, vk);
      EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
      DestroyWindow(c);
    }
  }
}

// A quick second tap (a double click on the desktop) opens the list again,
// and one on an entry of the open list picks it.
TEST_F(ComboBoxTest, AQuickSecondTapOpensTheListAgainAndPicks) {
  HWND c = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 200, 47);
  for (auto s : {u"Home", u"Office"}) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  Tap(c, 5, 5);
  Key(c, VK_ESCAPE);
  ASSERT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  SendMessage(c, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessage(c, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  GetComboBoxInfo(c, &info);
  const int row = static_cast<int>(SendMessage(info.hwndList, LB_GETITEMHEIGHT, 0, 0));
  SendMessage(info.hwndList, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, row + 2));
  SendMessage(info.hwndList, WM_LBUTTONUP, 0, MAKELPARAM(5, row + 2));
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
}

// A new font gives the field its own height at once: a later move that
// keeps the window's height (as a bar placing the box does) is no new drop
// height, and the list still opens as tall as before.
TEST_F(ComboBoxTest, ANewFontFitsTheFieldAndKeepsTheDropHeight) {
  HWND c = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 300, 44);
  HFONT small = CreateFont(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
  HFONT large = CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
  for (HFONT font : {small, large, small}) {
    SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    RECT rc{};
    GetWindowRect(c, &rc);
    EXPECT_EQ(rc.bottom - rc.top, SendMessage(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    MoveWindow(c, 20, 10, 150, rc.bottom - rc.top, TRUE);
    RECT dropped{};
    SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 300);
  }
  DestroyWindow(c);
  DeleteObject(small);
  DeleteObject(large);
}

// The dropped list shows its entries whole: at least as wide as the widest
// (with the bar when it scrolls), and never wider than the screen.
TEST_F(ComboBoxTest, TheDroppedListIsAsWideAsItsWidestEntryUpToTheScreen) {
  HWND c = Make(u"COMBOBOX", u"", CBS_DROPDOWN | WS_VSCROLL, 10, 10, 80, 120, 45);
  const std::u16string longest = u"1 hour 15 minutes";
  for (auto s : {u"<off>", u"5 minutes", longest.c_str(), u"2 hours", u"3 hours", u"4 hours", u"5 hours", u"6 hours"})
    SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = nullptr;
  {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(c, &info);
    list = info.hwndList;
  }
  RECT rc{};
  GetWindowRect(list, &rc);
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));  // the box's font: none was set
  SIZE text{};
  GetTextExtentPoint32(dc, longest.c_str(), static_cast<int>(longest.size()), &text);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  EXPECT_GE(rc.right - rc.left, text.cx + GetSystemMetrics(SM_CXVSCROLL));
  SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
  SendMessage(c, CB_SETDROPPEDWIDTH, 2000, 0);
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  GetWindowRect(list, &rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXSCREEN));
  DestroyWindow(c);
}

// The wheel scrolls the dropped list under the pointer, three rows a notch,
// without choosing or closing; opened again, the list shows the choice.
TEST_F(ComboBoxTest, TheWheelScrollsTheDroppedList) {
  HWND c = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, 20, 40, 150, 200, 46);
  AddTwentyFiles(c);
  SendMessage(c, CB_SETCURSEL, 1, 0);
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  RECT field{};
  GetWindowRect(c, &field);
  HWND list = WindowFromPoint({field.left + 5, field.bottom + 5});
  platform::gui::PostWheelInput({field.left + 5, field.bottom + 20}, -2 * WHEEL_DELTA);
  PumpMessages();
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 6);
  platform::gui::PostWheelInput({field.left + 5, field.bottom + 20}, WHEEL_DELTA);
  PumpMessages();
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 3);
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
  SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  DestroyWindow(c);
}

}  // namespace
}  // namespace vorbel::test

namespace vorbel::test {
namespace {

// A disabled drop-down list and a disabled editable box look like the
// disabled edit field beside them: grey text on the field colour of disabled
// fields, never black on white.
TEST_F(ComboBoxTest, ADisabledComboBoxDrawsLikeADisabledEditField) {
  HWND edit = Make(u"EDIT", u"Errands", WS_BORDER | WS_DISABLED, 10, 10, 200, 40, 40);
  HWND list = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 60, 200, 200, 41);
  HWND editable = Make(u"COMBOBOX", u"", CBS_DROPDOWN | WS_VSCROLL, 10, 110, 200, 200, 42);
  for (HWND combo : {list, editable}) {
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Errands"));
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    EnableWindow(combo, FALSE);
  }
  const COLORREF field = Pixel(edit, 3, 3);
  EXPECT_EQ(field, GetSysColor(COLOR_STATIC));
  for (HWND combo : {list, editable}) {
    SCOPED_TRACE(combo == list ? "drop-down list" : "editable");
    EXPECT_EQ(Pixel(combo, 4, 4), field) << "the field keeps the colour of an enabled one";
    RECT text{};  // inside the edge, left of the button
    GetClientRect(combo, &text);
    text = {4, 4, text.right / 2, text.bottom - 4};
    EXPECT_EQ(CountColor(combo, text, GetSysColor(COLOR_WINDOWTEXT)), 0) << "black text";
    EXPECT_GT(CountColor(combo, text, GetSysColor(COLOR_GRAYTEXT)), 0) << "no grey text";
  }
  EXPECT_TRUE(ScreenMatchesPicture("platform/combo-disabled.png"));
  // Enabled again, the field is white with black text.
  EnableWindow(list, TRUE);
  EXPECT_EQ(Pixel(list, 4, 4), GetSysColor(COLOR_WINDOW));
}

}  // namespace
}  // namespace vorbel::test
