// What the tests of a page that keeps its place share: the rows a list or
// a tree shows from the first on screen to the bottom edge, with the top of
// each, and what must show after rows left.
#pragma once

#include "model/TodoItem.h"
#include "platform/shell/InputPanel.h"
#include "tests/ui/TaskTreeTestSupport.h"
#include "ui/pages/MyListCtrl.h"
#include "ui/pages/MyTreeCtrl.h"
#include "ui/pages/TodoItemPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {

// One row as it shows: its text and the top of its text in the control.
struct ShownRow {
  std::u16string text;
  int top = 0;
  bool operator==(const ShownRow&) const = default;
};

inline void PrintTo(const ShownRow& row, std::ostream* out) {
  *out << std::string(row.text.begin(), row.text.end()) << " @" << row.top;
}

// The input panel shown or hidden, every window in `host` told of it as
// the main window tells them.
inline void ShowInputPanel(CWnd& host, bool show) {
  SipShowIM(show ? SIPF_ON : SIPF_OFF);
  host.SendMessageToDescendants(WM_SETTINGCHANGE, SPI_SETSIPINFO, 0, TRUE, TRUE);
  PumpMessages();
}

// The input panel back as the test found it (down, without its button) when
// the test ends, however it ends.
struct InputPanelReset {
  ~InputPanelReset() { platform::shell::ResetInputPanel(); }
};

// The screens the pages are checked at.
constexpr std::pair<int, int> kPlaceScreenSizes[] = {{480, 640}, {240, 320}, {320, 240}};

// A tree's rows: a task's caption, else the row's text.
inline std::vector<ShownRow> ShownTreeRows(const CTodoItemPainter& painter, CMyTreeCtrl& tree) {
  CRect client;
  tree.GetClientRect(&client);
  std::vector<ShownRow> rows;
  for (HTREEITEM entry = tree.GetFirstVisibleItem(); entry != nullptr; entry = tree.GetNextVisibleItem(entry)) {
    CRect text;
    if (!tree.GetItemRect(entry, &text, TRUE) || text.top >= client.bottom) break;
    const CTodoItem* task = painter.GetEntryTask(entry);
    rows.push_back({task != nullptr ? std::u16string(task->GetCaption()) : std::u16string(tree.GetItemText(entry)),
                    static_cast<int>(text.top)});
  }
  return rows;
}

// The tree's shown row at `index`, counted from the first on screen.
inline HTREEITEM ShownTreeRow(CMyTreeCtrl& tree, size_t index) {
  HTREEITEM entry = tree.GetFirstVisibleItem();
  for (size_t i = 0; i < index && entry != nullptr; ++i) entry = tree.GetNextVisibleItem(entry);
  return entry;
}

// A long tree scrolled to its middle, the second shown row selected. With
// `cut` the page is made shorter so that the tree's bottom edge cuts a row
// (CutLastRowInHalf), which the tree brought up to its edge as it was
// selected first: the top row is cut.
inline void ScrollToTheMiddleAndSelect(CWnd& page, CMyTreeCtrl& tree, bool cut) {
  CRect text;
  if (cut) ASSERT_NE(CutLastRowInHalf(page, tree, &text), nullptr);
  int rows = 0;
  for (HTREEITEM entry = tree.GetRootItem(); entry != nullptr; entry = tree.GetNextVisibleItem(entry)) ++rows;
  tree.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, rows / 2));
  PumpMessages();
  ASSERT_NE(tree.GetFirstVisibleItem(), tree.GetRootItem()) << "not scrolled";
  if (cut) {
    CRect client, last;
    tree.GetClientRect(&client);
    HTREEITEM entry = tree.GetFirstVisibleItem();
    while (entry != nullptr && (!tree.GetItemRect(entry, &last, FALSE) || last.bottom <= client.bottom))
      entry = tree.GetNextVisibleItem(entry);
    ASSERT_NE(entry, nullptr) << "no row cut at the bottom edge";
    tree.SelectItem(entry);
    PumpMessages();
    CRect top;
    ASSERT_TRUE(tree.GetItemRect(tree.GetFirstVisibleItem(), &top, FALSE));
    ASSERT_LT(top.top, 0) << "the tree did not bring the row up to its edge";
  }
  tree.SelectItem(ShownTreeRow(tree, 1));
  PumpMessages();
}

// The tree shows its rows from the top, scrolled only as far as its
// selection (if any) needs to show whole.
inline ::testing::AssertionResult ShowsFromTheTop(CMyTreeCtrl& tree) {
  int selected = -1, place = 0;
  for (HTREEITEM entry = tree.GetRootItem(); entry != nullptr; entry = tree.GetNextVisibleItem(entry), ++place)
    if (entry == tree.GetSelectedItem()) selected = place;
  CRect client;
  tree.GetClientRect(&client);
  const int page = static_cast<int>(client.Height()) / std::max(1, static_cast<int>(tree.GetItemHeight()));
  HTREEITEM first = tree.GetRootItem();
  for (int i = 0; i < selected - page + 1 && first != nullptr; ++i) first = tree.GetNextVisibleItem(first);
  if (tree.GetFirstVisibleItem() == first) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not shown from the top (the selection is row " << selected << " of "
                                       << place << ", " << page << " shown)";
}

// A tap on the star zone at the right edge of the selected row: its task's
// star turns.
inline void TapTheSelectedStar(const CTodoItemPainter& painter, CMyTreeCtrl& tree) {
  CTodoItem* task = painter.GetEntryTask(tree.GetSelectedItem());
  ASSERT_NE(task, nullptr);
  const BOOL starred = task->GetStarred();
  CRect row;
  ASSERT_TRUE(tree.GetItemRect(tree.GetSelectedItem(), &row, FALSE));
  ui_test::Tap(ui_test::ScreenPoint(tree.m_hWnd, row.right - tree.GetStarWidth() / 2, row.CenterPoint().y));
  PumpMessages();
  ASSERT_NE(task->GetStarred(), starred) << "the tap missed the star";
}

// The tree (ScrollToTheMiddleAndSelect) built again by `build`: every row
// shows the task it showed, the same task selected on the same screen row.
inline void ExpectRowsInPlaceAfter(const CTodoItemPainter& painter, CMyTreeCtrl& tree,
                                   const std::function<void()>& build) {
  const std::vector<ShownRow> before = ShownTreeRows(painter, tree);
  ASSERT_GE(before.size(), 3u);
  const CTodoItem* task = painter.GetEntryTask(tree.GetSelectedItem());
  ASSERT_NE(task, nullptr);
  const std::u16string selected(task->GetCaption());
  ASSERT_EQ(before[1].text, selected);
  ASSERT_NO_FATAL_FAILURE(build());
  EXPECT_EQ(ShownTreeRows(painter, tree), before);
  task = painter.GetEntryTask(tree.GetSelectedItem());
  ASSERT_NE(task, nullptr) << "nothing selected";
  EXPECT_EQ(std::u16string(task->GetCaption()), selected);
  EXPECT_EQ(tree.GetSelectedItem(), ShownTreeRow(tree, 1)) << "the selection moved on the screen";
}

inline std::vector<ShownRow> ShownListRows(CMyListCtrl& list) {
  CRect client;
  list.GetClientRect(&client);
  std::vector<ShownRow> rows;
  for (int row = list.GetTopIndex(); row >= 0 && row < list.GetItemCount(); ++row) {
    CRect bounds;
    if (!list.GetItemRect(row, &bounds, LVIR_BOUNDS) || bounds.top >= client.bottom) break;
    rows.push_back({std::u16string(list.GetItemText(row, 0)), static_cast<int>(bounds.top)});
  }
  return rows;
}

// What shows after the rows `gone` (places in `before`) left a list that did
// not reach its end: the rows above them where they were, each below one up
// by as many as left above it (the rows that come in at the bottom are not
// compared).
inline std::vector<ShownRow> WithoutRows(const std::vector<ShownRow>& before, const std::set<size_t>& gone) {
  std::vector<ShownRow> after;
  for (size_t i = 0; i < before.size(); ++i)
    if (gone.count(i) == 0) after.push_back({before[i].text, before[after.size()].top});
  return after;
}

// `after` begins with `expected`.
inline ::testing::AssertionResult BeginsWith(const std::vector<ShownRow>& after,
                                             const std::vector<ShownRow>& expected) {
  if (after.size() >= expected.size() &&
      std::vector<ShownRow>(after.begin(), after.begin() + static_cast<long>(expected.size())) == expected)
    return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "shown:";
  for (const ShownRow& row : after) failure << "\n  " << ::testing::PrintToString(row);
  failure << "\nexpected first:";
  for (const ShownRow& row : expected) failure << "\n  " << ::testing::PrintToString(row);
  return failure;
}

}  // namespace vorbel::test
