// CMyTreeCtrl: taps on the icon zones of a row (and the taps it leaves to
// the tree), the double tap on a check box, the long and the short press of
// Enter, the shell's held tap, and drag and drop with the drop menu, the
// refused drop into the dragged task's own subtree and hover-expand.
#include "tests/ui/TaskTreeTestSupport.h"

#include "platform/gui/gdi/ClientDC.h"

#include <tuple>

namespace vorbel::test {
namespace {

class MyTreeCtrlTest : public TaskTreeTest {
 protected:
  // A row of each kind the zones care about.
  void Build() {
    plain_ = tasks_.Add(u"Plain task");
    full_ = tasks_.Add(u"Everything");
    full_->SetNoteID(4);
    TaskBuilder::Remind(full_, REMINDER_STATE_ACTIVE);
    TaskBuilder::Due(full_, kToday + 2);
    full_->SetRecType(0);
    reminderOnly_ = tasks_.Add(u"Reminder only");
    TaskBuilder::Remind(reminderOnly_, REMINDER_STATE_ACTIVE);
    parent_ = tasks_.Add(u"Parent");
    child_ = tasks_.Add(u"Child", parent_);
    grandchild_ = tasks_.Add(u"Grandchild", child_);
  }
  CTaskTreeHost& Show() {
    CTaskTreeHost& window = MakeWindow();
    InsertAll(tasks_);
    PumpMessages();
    return window;
  }
  HTREEITEM Entry(CTodoItem* task) const { return window_->FindEntryByTask(task); }
  // A tap at x pixels left of the row's right edge, in its middle.
  void TapFromRight(CTodoItem* task, int fromRight) {
    RECT row = RowRect(Entry(task));
    TapAt(window_->m_tree.m_hWnd, {row.right - fromRight, (row.top + row.bottom) / 2});
  }
  std::vector<UINT> ZoneMessages() const {
    std::vector<UINT> out;
    for (auto& tap : window_->zoneTaps) out.push_back(tap.first);
    return out;
  }

  TaskBuilder tasks_;
  CTodoItem* plain_ = nullptr;
  CTodoItem* full_ = nullptr;
  CTodoItem* reminderOnly_ = nullptr;
  CTodoItem* parent_ = nullptr;
  CTodoItem* child_ = nullptr;
  CTodoItem* grandchild_ = nullptr;
};

// Where the zones of the row "Everything" lie (star, note, reminder, the
// label "Friday", recurrence) and what a tap there sends.
TEST_F(MyTreeCtrlTest, EachZoneOfARowSendsItsMessageForThatRow) {
  context_->GetSettings().m_nShowRecurSignEnabled = 1;
  context_->GetDatabaseConfig()->SetShowRecurSignEnabled(TRUE);
  Build();
  CTaskTreeHost& window = Show();
  const int icon = window.GetIconSize();
  const std::vector<UINT> noMessage;
  struct Case {
    const char* zone;
    int fromRight;  // in icon sizes, from the right edge, into the middle of the zone
    UINT message;
  };
  // The label's width: the text of the row painter in the small font, plus 4.
  CClientDC dc(&window.m_tree);
  HGDIOBJ old = dc.SelectObject(window.m_tree.GetSmallRowFont());
  CString label = CTodoItemPainter::FormatDateLabel(*full_, context_->GetSettings());
  const int labelWidth = dc.GetTextExtent(label, label.GetLength()).cx + 4;
  dc.SelectObject(old);
  EXPECT_EQ(label, CString(u"Friday"));
  const int star = icon / 2, note = icon + icon / 2, reminder = 2 * icon + icon / 2;
  const int due = 3 * icon + labelWidth / 2, recurrence = 3 * icon + labelWidth + icon / 2;
  for (auto [zone, fromRight, message] : {std::tuple{"star", star, WM_STAR_ICON_TAPPED},
                                          std::tuple{"note", note, WM_NOTE_ICON_TAPPED},
                                          std::tuple{"reminder", reminder, WM_REMINDER_ICON_TAPPED},
                                          std::tuple{"due date", due, WM_DUE_DATE_TAPPED},
                                          std::tuple{"recurrence", recurrence, WM_RECURRENCE_ICON_TAPPED}}) {
    SCOPED_TRACE(zone);
    window.zoneTaps.clear();
    window.m_tree.SelectItem(Entry(plain_));
    TapFromRight(full_, fromRight);
    ASSERT_EQ(window.zoneTaps.size(), 1u);
    EXPECT_EQ(window.zoneTaps[0].first, static_cast<UINT>(message));
    EXPECT_EQ(window.zoneTaps[0].second, Entry(full_));
    // The tap selected the row first, and says so.
    EXPECT_EQ(window.m_tree.GetSelectedItem(), Entry(full_));
    EXPECT_TRUE(window.m_tree.IsSelectionChangedByTap());
  }
  // A second tap on the selected row: the flag says the selection stayed.
  TapFromRight(full_, star);
  EXPECT_FALSE(window.m_tree.IsSelectionChangedByTap());
  // Left of every zone the tap is the tree's.
  window.zoneTaps.clear();
  TapFromRight(full_, recurrence + icon);
  EXPECT_EQ(ZoneMessages(), noMessage);
}

TEST_F(MyTreeCtrlTest, ZonesFollowWhatTheTaskHasUnlessTheLabelsAreFixed) {
  Build();
  CTaskTreeHost& window = Show();
  const int icon = window.GetIconSize();
  const std::vector<UINT> noMessage;
  // Without fixed labels a task without a note has no note zone: just left
  // of the star lies its reminder.
  TapFromRight(reminderOnly_, icon + icon / 2);
  EXPECT_EQ(ZoneMessages(), std::vector<UINT>{WM_REMINDER_ICON_TAPPED});

  // With fixed labels that place is the note zone, which a task without a
  // note leaves to the tree: the row is selected and nothing is sent.
  context_->GetDatabaseConfig()->SetShowFixedLabels(TRUE);
  window.zoneTaps.clear();
  window.m_tree.SelectItem(Entry(plain_));
  TapFromRight(reminderOnly_, icon + icon / 2);
  EXPECT_EQ(ZoneMessages(), noMessage);
  EXPECT_EQ(window.m_tree.GetSelectedItem(), Entry(reminderOnly_));
  // Its reminder is one column further left, and a plain task's due-date and
  // recurrence columns answer nothing.
  TapFromRight(reminderOnly_, 2 * icon + icon / 2);
  TapFromRight(plain_, 3 * icon + 4);
  TapFromRight(plain_, 3 * icon + window.GetDateColumnWidth() + icon / 2);
  EXPECT_EQ(ZoneMessages(), std::vector<UINT>{WM_REMINDER_ICON_TAPPED});

  // A zone switched off takes no room: the note moves to the right edge.
  // With every zone off, taps there are the tree's.
  window.zoneTaps.clear();
  window.m_tree.SetShowStar(FALSE);
  TapFromRight(full_, icon / 2);
  EXPECT_EQ(ZoneMessages(), std::vector<UINT>{WM_NOTE_ICON_TAPPED});
  window.zoneTaps.clear();
  window.m_tree.SetShowNote(FALSE);
  window.m_tree.SetShowReminder(FALSE);
  window.m_tree.SetShowDueDate(FALSE);
  window.m_tree.SetShowRecurrence(FALSE);
  TapFromRight(full_, icon / 2);
  EXPECT_EQ(ZoneMessages(), noMessage);
}

// The zones are as wide as the icons the painter draws, also with a font
// that makes the icons smaller than the screen's default.
TEST_F(MyTreeCtrlTest, ZonesMatchTheDrawnIconsWithASmallFont) {
  Screen(240, 320);
  context_->GetSettings().m_nItemFontSize = -9;
  Build();
  CTaskTreeHost& window = Show();
  ASSERT_EQ(window.GetIconSize(), 8);
  EXPECT_EQ(window.m_tree.GetStarWidth(), 8);
  EXPECT_EQ(window.m_tree.GetNoteWidth(), 8);
  // The note icon is drawn at 8..16 pixels from the right: a tap there opens the note.
  TapFromRight(full_, 12);
  EXPECT_EQ(ZoneMessages(), std::vector<UINT>{WM_NOTE_ICON_TAPPED});
}

TEST_F(MyTreeCtrlTest, ADoubleTapOnACheckBoxIsSwallowed) {
  Build();
  CTaskTreeHost& window = Show();
  RECT box{};
  ASSERT_TRUE(window.m_tree.GetCheckBoxRect(Entry(plain_), &box));
  POINT pt{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  window.m_tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
  EXPECT_NE(window.m_tree.GetSelectedItem(), Entry(plain_));
  RECT text = TextRect(Entry(plain_));
  window.m_tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(text.left + 5, pt.y));
  EXPECT_EQ(window.m_tree.GetSelectedItem(), Entry(plain_));
}

TEST_F(MyTreeCtrlTest, HoldingEnterOpensTheRowMenuAndAShortPressTheDetails) {
  Build();
  CTaskTreeHost& window = Show();
  FakeShell::Get().hold = true;
  window.m_tree.SelectItem(Entry(child_));
  window.m_tree.SetFocus();
  ASSERT_TRUE(HoldEnter([&] { return !window.menuPoints.empty(); }));
  // The menu opens at the caret's text, not where a stylus was.
  RECT text = TextRect(Entry(child_));
  POINT expected{text.left, text.top};
  ClientToScreen(window.m_tree.m_hWnd, &expected);
  ASSERT_EQ(window.menuPoints.size(), 1u);
  EXPECT_EQ(window.menuPoints[0].x, expected.x);
  EXPECT_EQ(window.menuPoints[0].y, expected.y);
  EXPECT_EQ(window.m_tree.GetSelectedItem(), Entry(child_));
  EXPECT_TRUE(window.details.empty());

  // A short press: the details, once, and no menu.
  FakeShell::Get().hold = false;
  platform::gui::PostKeyInput(VK_RETURN, true);
  platform::gui::PostKeyInput(VK_RETURN, false);
  ASSERT_TRUE(PumpUntil("the details sent", [&] { return !window.details.empty(); }));
  EXPECT_EQ(window.details, std::vector<WPARAM>{reinterpret_cast<WPARAM>(window.m_tree.m_hWnd)});
  EXPECT_EQ(window.menuPoints.size(), 1u);
  EXPECT_FALSE(window.m_tree.IsEmulatingTap());
}

TEST_F(MyTreeCtrlTest, AHeldTapSelectsTheRowUnderItAndOpensTheMenuThere) {
  Build();
  CTaskTreeHost& window = Show();
  FakeShell::Get().hold = true;
  RECT text = TextRect(Entry(grandchild_));
  POINT at{text.left + 10, (text.top + text.bottom) / 2};
  TapAt(window.m_tree.m_hWnd, at);
  ClientToScreen(window.m_tree.m_hWnd, &at);
  ASSERT_EQ(window.menuPoints.size(), 1u);
  EXPECT_EQ(window.menuPoints[0].x, at.x);
  EXPECT_EQ(window.menuPoints[0].y, at.y);
  EXPECT_EQ(window.m_tree.GetSelectedItem(), Entry(grandchild_));

  // With no-tap-and-hold the tree answers the shell's question itself.
  window.menuPoints.clear();
  window.m_tree.SetNoTapAndHold(TRUE);
  TapAt(window.m_tree.m_hWnd, {text.left + 10, (text.top + text.bottom) / 2});
  EXPECT_TRUE(window.menuPoints.empty());
}

class MyTreeCtrlDragTest : public MyTreeCtrlTest {
 protected:
  // Presses on `from`'s caption, moves in steps onto `to`'s caption (endX
  // pixels into it) and, with `release`, lets go there.
  void Drag(CTodoItem* from, CTodoItem* to, bool release = true, int endX = 8) {
    HWND tree = window_->m_tree.m_hWnd;
    RECT a = TextRect(Entry(from)), b = TextRect(Entry(to));
    POINT start{a.left + 8, (a.top + a.bottom) / 2};
    POINT end{b.left + endX, (b.top + b.bottom) / 2};
    auto screen = [&](POINT p) {
      ClientToScreen(tree, &p);
      return p;
    };
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, screen(start), MK_LBUTTON);
    PumpMessages();
    for (int i = 1; i <= 4; ++i) {
      POINT p{start.x + (end.x - start.x) * i / 4, start.y + (end.y - start.y) * i / 4};
      platform::gui::PostMouseInput(WM_MOUSEMOVE, screen(p), MK_LBUTTON);
      PumpMessages();
    }
    if (!release) return;
    platform::gui::PostMouseInput(WM_LBUTTONUP, screen(end), 0);
    PumpMessages();
  }
};

TEST_F(MyTreeCtrlDragTest, ChoosingCopyAsChildSendsTheDropRecord) {
  Build();
  CTaskTreeHost& window = Show();
  window.m_tree.SetDragEnabled(TRUE);
  look_.choose = ID_DROP_COPY_AS_CHILD;
  Drag(plain_, child_);
  EXPECT_EQ(look_.shown, 1);
  ASSERT_EQ(window.drops.size(), 1u);
  EXPECT_EQ(window.drops[0].sourceItem, reinterpret_cast<UINT_PTR>(Entry(plain_)));
  EXPECT_EQ(window.drops[0].targetItem, reinterpret_cast<UINT_PTR>(Entry(child_)));
  EXPECT_EQ(window.drops[0].copy, 1u);
  EXPECT_EQ(window.drops[0].asChild, 1u);
  EXPECT_EQ(window.m_tree.GetSelectedItem(), Entry(child_));
  EXPECT_EQ(window.m_tree.GetDropHilightItem(), nullptr);
  EXPECT_FALSE(window.m_tree.IsDragging());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MyTreeCtrlDragTest, EachDropChoiceAndCancel) {
  Build();
  CTaskTreeHost& window = Show();
  window.m_tree.SetDragEnabled(TRUE);
  struct Case {
    UINT command;
    UINT_PTR copy;
    UINT_PTR asChild;
  };
  for (auto [command, copy, asChild] : {Case{ID_DROP_MOVE_AS_CHILD, 0, 1}, Case{ID_DROP_MOVE_AS_SIBLING, 0, 0},
                                        Case{ID_DROP_COPY_AS_SIBLING, 1, 0}}) {
    window.drops.clear();
    look_.choose = command;
    Drag(reminderOnly_, grandchild_);
    ASSERT_EQ(window.drops.size(), 1u) << command;
    EXPECT_EQ(window.drops[0].copy, copy);
    EXPECT_EQ(window.drops[0].asChild, asChild);
  }
  // Cancel, or no choice, sends nothing and selects the dragged row again.
  for (UINT command : {static_cast<UINT>(ID_DROP_CANCEL), 0u}) {
    window.drops.clear();
    look_.choose = command;
    Drag(reminderOnly_, grandchild_);
    EXPECT_TRUE(window.drops.empty());
    EXPECT_EQ(window.m_tree.GetSelectedItem(), Entry(reminderOnly_));
  }
  // Without the drop menu a drop moves the task after the target.
  window.m_tree.SetDropMenuEnabled(FALSE);
  const int menus = look_.shown;
  Drag(reminderOnly_, grandchild_);
  EXPECT_EQ(look_.shown, menus);
  ASSERT_EQ(window.drops.size(), 1u);
  EXPECT_EQ(window.drops[0].copy, 0u);
  EXPECT_EQ(window.drops[0].asChild, 0u);
}

TEST_F(MyTreeCtrlDragTest, ADropIntoTheDraggedTasksOwnSubtreeIsRefused) {
  Build();
  CTaskTreeHost& window = Show();
  window.m_tree.SetDragEnabled(TRUE);
  look_.choose = ID_DROP_MOVE_AS_CHILD;
  Drag(parent_, grandchild_);
  EXPECT_EQ(messages_, std::vector<std::u16string>{u"You cannot copy or move an item to its child item."});
  EXPECT_EQ(look_.shown, 0);
  EXPECT_TRUE(window.drops.empty());
  // Onto itself: nothing at all.
  Drag(parent_, parent_, true, 60);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(window.drops.empty());
  // Without drag enabled the tree does not drag.
  window.m_tree.SetDragEnabled(FALSE);
  Drag(plain_, child_);
  EXPECT_EQ(look_.shown, 0);
  EXPECT_TRUE(window.drops.empty());
}

TEST_F(MyTreeCtrlDragTest, HoveringOverACollapsedRowOpensItAfterFiveTicks) {
  Build();
  CTaskTreeHost& window = Show();
  window.m_tree.SetDragEnabled(TRUE);
  window.m_tree.Expand(Entry(parent_), TVE_COLLAPSE);
  PumpMessages();
  const DWORD started = GetTickCount();
  Drag(plain_, parent_, false);
  ASSERT_TRUE(window.m_tree.IsDragging());
  ASSERT_TRUE(PumpUntil("the parent expanded", [&] {
    return (window.m_tree.GetItemState(Entry(parent_), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  }));
  EXPECT_GE(GetTickCount() - started, 5 * CMyTreeCtrl::kDragTimerMs - 20);
  EXPECT_EQ(window.m_tree.GetDropHilightItem(), Entry(parent_));
  // Capture taken away (a message box, say) ends the drag without a drop.
  ReleaseCapture();
  PumpMessages();
  EXPECT_FALSE(window.m_tree.IsDragging());
  EXPECT_TRUE(window.drops.empty());
  EXPECT_EQ(window.m_tree.GetSelectedItem(), Entry(plain_));
}

}  // namespace
}  // namespace vorbel::test
