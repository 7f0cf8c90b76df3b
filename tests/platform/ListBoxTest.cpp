#include "platform/gui/Input.h"
#include "platform/gui/gdi/Screen.h"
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

// Ten items in three rows: with WS_VSCROLL the list draws a bar beside the
// items; its arrows step a row, its track a page, its thumb follows the pen,
// and no position leaves empty rows below the last item. Without the style
// there is no bar and the items keep the whole width.
TEST_F(ListBoxTest, AListWithAScrollBarScrollsByItsArrowsTrackAndThumb) {
  HWND plain = Make(u"LISTBOX", u"", LBS_NOTIFY, 170, 10, 150, 3 * 26, 24);
  HWND l = Make(u"LISTBOX", u"", LBS_NOTIFY | WS_VSCROLL, 10, 10, 150, 3 * 26, 23);
  for (HWND list : {plain, l}) {
    for (int i = 0; i < 10; ++i) {
      const std::u16string text = u"item " + std::u16string(1, static_cast<char16_t>(u'0' + i));
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  SendMessage(l, LB_SETITEMHEIGHT, 0, 26);
  SendMessage(plain, LB_SETITEMHEIGHT, 0, 26);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  RECT client{};
  GetClientRect(l, &client);
  RECT item{};
  SendMessage(l, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.right, client.right - bar);
  SendMessage(plain, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.right, client.right);
  auto top = [&] { return static_cast<int>(SendMessage(l, LB_GETTOPINDEX, 0, 0)); };
  const int x = client.right - bar / 2;

  Tap(l, x, client.bottom - 2);  // the down arrow
  EXPECT_EQ(top(), 1);
  Tap(l, x, 2);  // the up arrow
  EXPECT_EQ(top(), 0);
  Tap(l, x, client.bottom - bar - 2);  // the track below the thumb
  EXPECT_EQ(top(), 3);
  EXPECT_EQ(Count(WM_COMMAND, LBN_SELCHANGE), 0) << "taps on the bar select nothing";

  // The thumb dragged to the bottom shows the last three items.
  SendMessage(l, LB_SETTOPINDEX, 0, 0);
  const int thumbY = bar + 2;
  SendMessage(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, thumbY));
  SendMessage(l, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, client.bottom + 40));
  SendMessage(l, WM_LBUTTONUP, 0, MAKELPARAM(x, client.bottom + 40));
  EXPECT_EQ(top(), 7);
  EXPECT_EQ(GetCapture(), nullptr);

  // Selecting the last item, or a list made shorter, leaves no empty rows.
  SendMessage(l, LB_SETTOPINDEX, 0, 0);
  SendMessage(l, LB_SETCURSEL, 9, 0);
  EXPECT_EQ(top(), 7);
  SetWindowPos(l, nullptr, 0, 0, 150, 6 * 26, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(top(), 4);
}

// A double tap tells the parent only when both taps went down on one entry
// (the file dialog opens what it names): two quick taps on the bar's arrow
// or track scroll twice, as two taps do, and leave the selection alone; a
// first tap on another entry, or a second below the last, is no double tap.
TEST_F(ListBoxTest, ADoubleTapIsTwoTapsOnOneEntryAndOnTheBarItScrollsTwice) {
  HWND l = Make(u"LISTBOX", u"", LBS_NOTIFY | WS_VSCROLL, 10, 10, 150, 3 * 26, 26);
  for (int i = 0; i < 10; ++i) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
  SendMessage(l, LB_SETITEMHEIGHT, 0, 26);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  RECT client{};
  GetClientRect(l, &client);
  const int x = client.right - bar / 2;
  auto top = [&] { return static_cast<int>(SendMessage(l, LB_GETTOPINDEX, 0, 0)); };
  auto doubleTap = [&](POINT first, POINT second) {
    Tap(l, first.x, first.y);
    SendMessage(l, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(second.x, second.y));
    SendMessage(l, WM_LBUTTONUP, 0, MAKELPARAM(second.x, second.y));
  };
  Tap(l, 5, 13);
  ASSERT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 0);
  notices_.clear();

  doubleTap({x, client.bottom - 2}, {x, client.bottom - 2});  // the down arrow
  EXPECT_EQ(top(), 2);
  doubleTap({x, client.bottom - bar - 2}, {x, client.bottom - bar - 2});  // the track below the thumb
  EXPECT_EQ(top(), 7);
  EXPECT_EQ(Count(WM_COMMAND, LBN_DBLCLK), 0) << "a double tap on the bar";
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 0) << "the bar selects nothing";

  doubleTap({5, 13}, {5, 26 + 13});  // the first tap on another entry
  EXPECT_EQ(Count(WM_COMMAND, LBN_DBLCLK), 0);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 8);
  doubleTap({x, client.bottom - 2}, {5, 13});  // the first tap on the bar
  EXPECT_EQ(Count(WM_COMMAND, LBN_DBLCLK), 0);
  doubleTap({5, 26 + 13}, {5, 26 + 13});
  EXPECT_EQ(Count(WM_COMMAND, LBN_DBLCLK), 1);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 8);
}

// The wheel scrolls the list under the pointer, three rows a notch; over a
// window that does not scroll (a label) it goes on to the parent.
TEST_F(ListBoxTest, TheWheelScrollsTheListUnderThePointerAndALabelPassesItOn) {
  HWND l = Make(u"LISTBOX", u"", LBS_NOTIFY | WS_VSCROLL, 10, 10, 150, 100, 25);
  for (int i = 0; i < 20; ++i) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
  POINT over{20, 30};
  ClientToScreen(l, &over);
  platform::gui::PostWheelInput(over, -WHEEL_DELTA);
  PumpMessages();
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 3);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), -1);  // scrolled, nothing chosen

  int heard = 0;
  HWND panel = MakePaintWindow(parent_, WS_CHILD | WS_VISIBLE, 200, 10, 200, 100, [&](HWND, UINT msg, WPARAM w, LPARAM, LRESULT*) {
    if (msg == WM_MOUSEWHEEL) heard += GET_WHEEL_DELTA_WPARAM(w);
    return msg == WM_MOUSEWHEEL;
  });
  HWND label = CreateWindowEx(0, u"STATIC", u"Label", WS_CHILD | WS_VISIBLE, 5, 5, 100, 30, panel, nullptr, nullptr, nullptr);
  POINT onLabel{10, 10};
  ClientToScreen(label, &onLabel);
  platform::gui::PostWheelInput(onLabel, 2 * WHEEL_DELTA);
  PumpMessages();
  EXPECT_EQ(heard, 2 * WHEEL_DELTA);
}

}  // namespace
}  // namespace vorbel::test
