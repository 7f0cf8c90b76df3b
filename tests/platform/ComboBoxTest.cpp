#include "tests/platform/ControlTestSupport.h"

namespace vorbel::test {
namespace {

using ComboBoxTest = ControlTest;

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

}  // namespace
}  // namespace vorbel::test
