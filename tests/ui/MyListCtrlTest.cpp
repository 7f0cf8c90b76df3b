// CMyListCtrl: owner-drawn task rows, the Enter long press and short press,
// the double tap, and the no-tap-and-hold switch; and CMyTabCtrl, which
// always answers its gesture notifications itself.
#include "tests/ui/MyCtrlTestSupport.h"

#include "model/TodoItem.h"
#include "model/TodoListRow.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Screen.h"
#include "ui/pages/MyListCtrl.h"
#include "ui/pages/MyTabCtrl.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vorbel::test {
namespace {

// Drives the list and tab controls with keys, taps and notifications, and reads the results from
// two records: FakeShell keeps the taps it was asked about, and the host window keeps the
// notifications and details requests that reach it. Whether a request is posted or sent matters,
// so several tests look at the host both before and after pumping messages.
constexpr UINT kListId = 1227;

// The list has a single column and no header. Its size stays the same in every test, so the number
// of rows decides whether it scrolls.
class MyListCtrlTest : public ControlClassTest {
 protected:
  // Tests that need scrolling ask for 20 rows. The owner-draw test asks for none, because its
  // items need row data that this helper does not supply.
  void Make(DWORD style = 0, int rows = 5) {
    ASSERT_TRUE(list_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                 LVS_NOCOLUMNHEADER | style,
                             {10, 10, 250, 150}, &host_, kListId));
    list_.InsertColumn(0, u"Place", LVCFMT_LEFT, 200);
    for (int i = 0; i < rows; ++i) list_.InsertItem(i, u"row");
  }
  // The selection mark is kept apart from the item state, so both are set to the same row.
  void Select(int row) {
    list_.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list_.SetSelectionMark(row);
  }
  // Both messages are sent without pumping in between, so a long-press timer gets no chance to
  // fire.
  void PressEnter() {
    list_.SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    list_.SendMessage(WM_KEYUP, VK_RETURN, 1);
  }
  CMyListCtrl list_;
};

TEST_F(MyListCtrlTest, HoldingEnterHoldsATapOnTheSelectedRow) {
  Make();
  Select(2);
  list_.SetFocus();
  FakeShell::Get().hold = true;
  ASSERT_TRUE(HoldEnter([&] { return !FakeShell::Get().taps.empty(); }));
  CRect label;
  ASSERT_TRUE(list_.GetItemRect(2, &label, LVIR_LABEL));
  POINT tap = FakeShell::Get().taps[0];
  // The tap is aimed 16 pixels into the label and halfway down it, in client coordinates.
  EXPECT_EQ(tap.x, label.left + 16);
  EXPECT_EQ(tap.y, (label.top + label.bottom) / 2);
  EXPECT_TRUE(list_.IsEmulatingTap());
  // The held key ends in one context-menu gesture for the parent and no details request, which
  // belongs to the short press.
  EXPECT_EQ(std::count(host_.notices.begin(), host_.notices.end(), ui::kContextMenuGesture), 1);
  EXPECT_TRUE(host_.details.empty());
}

TEST_F(MyListCtrlTest, WithoutASelectionMarkTheHeldTapLandsInsideTheClientArea) {
  Make();
  list_.SetFocus();
  ASSERT_TRUE(HoldEnter([&] { return !FakeShell::Get().taps.empty(); }));
  CRect client;
  list_.GetClientRect(&client);
  POINT tap = FakeShell::Get().taps[0];
  // With no row to aim at, the tap goes 20 pixels in from the left and 20 below the middle: y is
  // 70 in a client area 100 high.
  EXPECT_EQ(tap.x, client.left + 20);
  EXPECT_EQ(tap.y, (client.top + client.bottom) / 2 + 20);
}

TEST_F(MyListCtrlTest, SelectedRowScrolledAboveTheViewCountsItsTopAsOne) {
  Make(0, 20);
  Select(1);
  CRect label;
  ASSERT_TRUE(list_.GetItemRect(1, &label, LVIR_LABEL));
  // Three row heights carry row 1 past the top edge. The label is read again below, because its
  // rectangle moves with the scrolling.
  list_.Scroll(CSize(0, 3 * label.Height()));
  ASSERT_GT(list_.GetTopIndex(), 1);
  ASSERT_TRUE(list_.GetItemRect(1, &label, LVIR_LABEL));
  ASSERT_LT(label.top, 0);
  list_.SetFocus();
  ASSERT_TRUE(HoldEnter([&] { return !FakeShell::Get().taps.empty(); }));
  EXPECT_EQ(FakeShell::Get().taps[0].x, label.left + 16);
  // A top above the view is replaced by 1 before halving. With rows 20 high and row 1 first at 20,
  // scrolling by 60 puts it at -40 to -20, and the tap at (1 - 20) / 2 = -9.
  EXPECT_EQ(FakeShell::Get().taps[0].y, (1 + label.bottom) / 2);
}

TEST_F(MyListCtrlTest, ShortEnterPressPostsTheDetailsRequest) {
  Make();
  Select(0);
  list_.SetFocus();
  PressEnter();
  EXPECT_TRUE(host_.details.empty());  // posted, not sent
  PumpMessages();
  ASSERT_EQ(host_.details.size(), 1u);
  EXPECT_EQ(host_.details[0], reinterpret_cast<WPARAM>(list_.m_hWnd));
  EXPECT_TRUE(FakeShell::Get().taps.empty());
}

TEST_F(MyListCtrlTest, WithNoTapAndHoldEnterSendsTheDetailsAtOnce) {
  Make();
  Select(0);
  // Without a long press to tell apart, Enter need not wait for the key-up.
  list_.SetNoTapAndHold(TRUE);
  list_.SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  ASSERT_EQ(host_.details.size(), 1u);  // sent: before any key-up, timer or queued message
  list_.SendMessage(WM_KEYDOWN, VK_RETURN, 2);  // a repeat goes nowhere
  list_.SendMessage(WM_KEYUP, VK_RETURN, 1);
  PumpMessages();
  // Still one: neither the repeat nor the key-up adds a second request.
  EXPECT_EQ(host_.details.size(), 1u);
}

TEST_F(MyListCtrlTest, NoTapAndHoldSwallowsTheGestureNotifications) {
  for (BOOL noTapAndHold : {FALSE, TRUE}) {
    SCOPED_TRACE(noTapAndHold);
    Make();
    list_.SetNoTapAndHold(noTapAndHold);
    // A fresh shell forgets the taps of the previous pass, and its hold setting too, which is why
    // that is set again afterwards.
    FakeShell::Get() = FakeShell{};
    FakeShell::Get().hold = true;
    // Drops whatever creating and filling the list reported, so that the counts below belong to
    // the tap.
    host_.notices.clear();
    CRect label;
    list_.GetItemRect(1, &label, LVIR_LABEL);
    TapAt(list_.m_hWnd, label.CenterPoint());
    // Swallowed: the list's question (-16) never reaches the parent, and the
    // answer 1 keeps the shell out of it.
    EXPECT_EQ(std::count(host_.notices.begin(), host_.notices.end(), ui::kGestureRecognize), noTapAndHold ? 0 : 1);
    EXPECT_EQ(FakeShell::Get().taps.size(), noTapAndHold ? 0u : 1u);
    // The question goes to the parent, as the shell would ask it, so the result tells whether the
    // list answered in its place.
    NMHDR query{list_.m_hWnd, kListId, ui::kGestureQuery};
    LRESULT answer = host_.SendMessage(WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&query));
    EXPECT_EQ(answer, noTapAndHold ? 1 : 0);
    list_.DestroyWindow();
  }
}

// A double tap asks for the details only when both taps went down on the
// same row: two quick taps on the scroll bar's arrow or track scroll, as
// two taps do; a first tap on another row, the bar or below the rows is no
// double tap on the row.
TEST_F(MyListCtrlTest, ADoubleTapOnARowPostsTheDetailsRequestAndOnTheScrollBarScrolls) {
  Make(0, 20);
  CRect client, label, other;
  list_.GetClientRect(&client);
  list_.GetItemRect(3, &label, LVIR_LABEL);
  list_.GetItemRect(1, &other, LVIR_LABEL);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  // Both points lie half a bar's width in from the right edge: this one in the bottom corner, the
  // track point 2 pixels above the arrow.
  const CPoint downArrow(client.right - bar / 2, client.bottom - bar / 2);
  const CPoint track(client.right - bar / 2, client.bottom - bar - 2);
  const CPoint row = label.CenterPoint();
  const int page = list_.GetCountPerPage();
  struct Case {
    const char* what;
    CPoint first, second;
    int scrolled;  // rows
    bool details;
  };
  // Two taps on the track move two pages, but no further than the last full page: with 7 rows to a
  // page, min(14, 13) gives 13. In the last case the first tap scrolls one row, and the second
  // opens nothing because it began elsewhere.
  const Case cases[] = {
      {"both taps on a row", row, row, 0, true},
      {"the scroll bar's down arrow", downArrow, downArrow, 2, false},
      {"the scroll bar's track", track, track, std::min(2 * page, 20 - page), false},
      {"a first tap on another row", other.CenterPoint(), row, 0, false},
      {"a first tap on the scroll bar", downArrow, row, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the top, so that `scrolled` counts from row 0 in each case.
    list_.EnsureVisible(0, FALSE);
    ASSERT_EQ(list_.GetTopIndex(), 0);
    host_.details.clear();
    list_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.first.x, c.first.y));
    list_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.first.x, c.first.y));
    // Windows reports the second press of a double tap as this message instead of another
    // button-down, so the scroll bar has to act on it as well.
    list_.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(c.second.x, c.second.y));
    list_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.second.x, c.second.y));
    EXPECT_TRUE(host_.details.empty());  // posted, not sent
    PumpMessages();
    EXPECT_EQ(list_.GetTopIndex(), c.scrolled);
    ASSERT_EQ(host_.details.size(), c.details ? 1u : 0u);
    if (c.details) EXPECT_EQ(host_.details[0], reinterpret_cast<WPARAM>(list_.m_hWnd));
  }
}

TEST_F(MyListCtrlTest, OwnerDrawnRowsShowTheTaskCaption) {
  Make(LVS_OWNERDRAWFIXED, 0);
  CTodoItem task;
  task.SetCaption(u"Write the report");
  std::vector<std::unique_ptr<CTodoListRow>> rows;
  rows.push_back(std::make_unique<CTodoListRow>(&task, 0, 0, nullptr, 0));
  rows.push_back(std::make_unique<CTodoListRow>(nullptr, 1, 0, u"Context: Home", 0));
  for (int i = 0; i < 2; ++i) {
    // The item text is empty and the item carries a bare pointer to its row, so the caption has to
    // come from the task. `rows` must keep the objects alive while the list draws.
    list_.InsertItem(LVIF_TEXT | LVIF_PARAM, i, u"", 0, 0, 0, reinterpret_cast<LPARAM>(rows[i].get()));
  }
  // Selection and focus come before the drawing, since the first row is expected in the highlight
  // colours.
  Select(0);
  list_.SetFocus();
  list_.Invalidate();
  CRect first, second;
  list_.GetItemRect(0, &first, LVIR_BOUNDS);
  list_.GetItemRect(1, &second, LVIR_BOUNDS);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  int area = first.Width() * first.Height();
  int back = CountColor(list_.m_hWnd, first, highlight);
  EXPECT_GT(back, area / 2);                                       // the selected row's background
  EXPECT_GT(CountColor(list_.m_hWnd, first, highlightText), 0);  // and its caption
  EXPECT_EQ(CountColor(list_.m_hWnd, second, window), second.Width() * second.Height());  // no task: background only
}

TEST_F(MyListCtrlTest, TabControlAlwaysAnswersItsGestureNotifications) {
  CMyTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, {0, 600, 480, 640}, &host_, 1999));
  // NM_CLICK is the counterexample: it gets 0 and reaches the host, while the two gesture codes
  // get 1 and stop at the tab control.
  for (UINT code : {ui::kGestureRecognize, ui::kGestureQuery, UINT(NM_CLICK)}) {
    SCOPED_TRACE(static_cast<int>(code));
    host_.notices.clear();
    NMHDR hdr{tabs.m_hWnd, 1999, code};
    LRESULT answer = host_.SendMessage(WM_NOTIFY, 1999, reinterpret_cast<LPARAM>(&hdr));
    bool gesture = code != UINT(NM_CLICK);
    EXPECT_EQ(answer, gesture ? 1 : 0);
    EXPECT_EQ(host_.notices.size(), gesture ? 0u : 1u);
  }
}

}  // namespace
}  // namespace vorbel::test
