#include "tests/platform/ControlTestSupport.h"

namespace vorbel::test {
namespace {

using ListBoxTest = ControlTest;

TEST_F(ListBoxTest, SortedAddAnswersTheIndexAndFindIgnoresCase) {
  HWND l = Make(u"LISTBOX", u"", LBS_NOTIFY | LBS_SORT, 10, 10, 150, 120, 20);
  EXPECT_EQ(SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"pear")), 0);
  EXPECT_EQ(SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Apple")), 0);
  EXPECT_EQ(SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"banana")), 1);
  EXPECT_EQ(SendMessage(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"PEAR")), 2);
  EXPECT_EQ(SendMessage(l, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"ban")), 1);
  EXPECT_EQ(SendMessage(l, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"kiwi")), LB_ERR);
  EXPECT_EQ(SendMessage(l, LB_GETTEXT, 7, 0), LB_ERR);
}

TEST_F(ListBoxTest, TapSelectsAndNotifiesOnceKeysMove) {
  HWND l = Make(u"LISTBOX", u"", LBS_NOTIFY, 10, 10, 150, 120, 21);
  for (auto s : {u"one", u"two", u"three"}) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  int h = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
  Tap(l, 5, h + 2);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
  Tap(l, 5, h + 2);
  EXPECT_EQ(Count(WM_COMMAND, LBN_SELCHANGE), 1);
  Key(l, VK_DOWN);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
  EXPECT_GT(CountColor(l, {0, 2 * h, 150, 3 * h}, GetSysColor(COLOR_HIGHLIGHT)), 50);
}

TEST_F(ListBoxTest, MultipleSelectionToggles) {
  HWND l = Make(u"LISTBOX", u"", LBS_NOTIFY | LBS_MULTIPLESEL, 10, 10, 150, 120, 22);
  for (auto s : {u"a", u"b", u"c"}) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  int h = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
  Tap(l, 5, 1);
  Tap(l, 5, 2 * h + 1);
  EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 2);
  Tap(l, 5, 1);
  int items[3] = {};
  ASSERT_EQ(SendMessage(l, LB_GETSELITEMS, 3, reinterpret_cast<LPARAM>(items)), 1);
  EXPECT_EQ(items[0], 2);
}

}  // namespace
}  // namespace vorbel::test
