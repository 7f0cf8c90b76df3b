// The outline page's frame: its command bar in both menu forms, the
// additional toolbar as it is switched, hidden and shown again, the zoom bar
// and its caption, the layout of the tree, and the messages that keep the
// page in step with the other pages.
#include "platform/gui/Message.h"
#include "platform/gui/gdi/ClientDC.h"
#include "platform/shell/CommandBar.h"
#include "storage/DatabaseConfig.h"
#include "tests/ui/OutlinePageTestSupport.h"

#include <gtest/gtest.h>

using namespace vorbel::test;

namespace {

// Drives the outline page through window messages, mostly the commands a user would give, and
// reads the result back from the real controls, the shared context with its settings and database
// config, and the messages recorded in `ui_`. A test usually prepares tasks and settings first,
// then calls `MakePage`, then acts and checks. `SendMessage` returns only after the page has
// handled the message, so a check can follow at once. The helpers turn bars, rectangles and the
// zoom caption into plain values to compare.
class OutlinePageFrameTest : public OutlinePageTest {
 protected:
  CRect TreeRect() const {
    CRect rc;
    page_->GetTree().GetWindowRect(&rc);
    // `GetWindowRect` gives screen coordinates; converting them to the page's own lets the result
    // be compared with `PageClient`.
    page_->ScreenToClient(&rc);
    return rc;
  }
  CRect PageClient() const {
    CRect rc;
    page_->GetClientRect(&rc);
    return rc;
  }
  // The command ids of a bar's buttons (menu buttons and separators left out).
  static std::vector<int> ButtonIds(CWnd& bar) {
    std::vector<int> ids;
    const int count = static_cast<int>(bar.SendMessage(TB_BUTTONCOUNT));
    for (int i = 0; i < count; ++i) {
      TBBUTTON button{};
      // `TB_GETBUTTON` takes a position, while the enabled and checked queries below take a
      // command id.
      bar.SendMessage(TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
      if (!(button.fsStyle & (TBSTYLE_SEP | TBSTYLE_DROPDOWN))) ids.push_back(button.idCommand);
    }
    return ids;
  }
  static bool ButtonEnabled(CWnd& bar, int id) { return bar.SendMessage(TB_ISBUTTONENABLED, id) != 0; }
  static bool ButtonChecked(CWnd& bar, int id) { return bar.SendMessage(TB_ISBUTTONCHECKED, id) != 0; }
  CString ZoomCaption() {
    CString text;
    page_->GetDlgItem(IDC_OUTLINE_ZOOM_CAPTION)->GetWindowText(text);
    return text;
  }
};

}  // namespace

TEST_F(OutlinePageFrameTest, TheClassicBarCarriesThreeMenusAndTheToolbarAlongTheBottom) {
  MakePage();
  CCeCommandBar& bar = page_->GetCommandBar();
  ASSERT_NE(bar.GetSafeHwnd(), nullptr);
  EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(AFX_IDW_TOOLBAR));
  EXPECT_TRUE(bar.IsWindowVisible()) << "the shown page shows its bar";
  HMENU menu = CommandBar_GetMenu(bar.m_hWnd, 0);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  // The vector comparison fixes the order of the buttons as well as their ids.
  EXPECT_EQ(ButtonIds(bar), (std::vector<int>{ID_OUTLINE_ITEM_DETAILS, ID_OUTLINE_TB_EDIT_CAPTION,
                                              ID_OUTLINE_TB_NEW_TASK, ID_OUTLINE_TB_NEW_SUBTASK,
                                              ID_OUTLINE_TB_EXTRA_BAR}));
  CRect rc;
  bar.GetWindowRect(&rc);
  // The bar's rectangle is in screen coordinates, so its bottom edge lies on the bottom of the
  // screen.
  EXPECT_EQ(rc.bottom, height_);
  EXPECT_EQ(rc.Height(), 52);
  // The tips: three empty ones for the menu buttons, then the buttons'.
  TCHAR tip[80] = {};
  // The return value is the length of the text without its terminator: "Item details" has 12
  // characters. Position 3 is the first button after the three menus.
  EXPECT_EQ(bar.SendMessage(TB_GETTOOLTIPTEXT, 3, reinterpret_cast<LPARAM>(tip)), 12);
  EXPECT_EQ(std::u16string(tip), u"Item details");
  EXPECT_EQ(bar.SendMessage(TB_GETTOOLTIPTEXT, 0, reinterpret_cast<LPARAM>(tip)), 0);
}

TEST_F(OutlinePageFrameTest, TheTwoMenuFormHasNoToolbarButtons) {
  // Set before `MakePage`, so that the page is created with the setting already in place.
  context_->GetSettings().m_bWM2005Menus = TRUE;
  MakePage();
  CCeCommandBar& bar = page_->GetCommandBar();
  EXPECT_EQ(GetMenuItemCount(CommandBar_GetMenu(bar.m_hWnd, 0)), 2);
  EXPECT_TRUE(ButtonIds(bar).empty());
}

TEST_F(OutlinePageFrameTest, TheAdditionalToolbarIsSwitchedHiddenWithThePageAndShownAgain) {
  Add(u"Task");
  MakePage();
  CCeCommandBar* extra = page_->GetAdditionalToolbar();
  // The additional toolbar exists from the start; while it is hidden it counts as zero height in
  // the layout.
  ASSERT_NE(extra, nullptr);
  EXPECT_FALSE(page_->IsAdditionalToolbarVisible());
  EXPECT_EQ(page_->GetToolbarHeight(), 0);
  EXPECT_EQ(ButtonIds(*extra).size(), 8u);

  page_->SendMessage(WM_COMMAND, ID_OUTLINE_TOGGLE_EXTRA_BAR);
  EXPECT_TRUE(page_->IsAdditionalToolbarVisible());
  EXPECT_EQ(page_->GetToolbarHeight(), 52);
  EXPECT_TRUE(ButtonChecked(page_->GetCommandBar(), ID_OUTLINE_TB_EXTRA_BAR));
  CRect rc;
  extra->GetWindowRect(&rc);
  // Both bars are 52 high and the menu bar takes the lowest 52, so this one starts 104 above the
  // bottom of the screen.
  EXPECT_EQ(rc.top, height_ - 2 * 52) << "just above the menu bar";
  // The bar sticks out one pixel on each side: from -1, a width of `width_ + 2` ends at `width_ +
  // 1`.
  EXPECT_EQ(rc.left, -1);
  EXPECT_EQ(rc.Width(), width_ + 2);
  // Must stop the test here, because `back()` on an empty list is undefined.
  ASSERT_FALSE(ui_->posted.empty());
  EXPECT_EQ(ui_->posted.back().message, WM_RECALC_LAYOUT) << "the main view makes room";

  // Hidden with the page, back with it, and still switched on.
  page_->SendMessage(WM_CANCELMODE);
  // Being visible and being switched on are separate states. Hiding the page hides the bar and
  // unchecks its button but keeps the switch, which is why the focus message below can bring the
  // bar back.
  EXPECT_FALSE(page_->IsAdditionalToolbarVisible());
  EXPECT_FALSE(page_->GetCommandBar().IsWindowVisible());
  EXPECT_FALSE(ButtonChecked(page_->GetCommandBar(), ID_OUTLINE_TB_EXTRA_BAR));
  page_->SendMessage(WM_SETFOCUS);
  EXPECT_TRUE(page_->IsAdditionalToolbarVisible());
  EXPECT_TRUE(ButtonChecked(page_->GetCommandBar(), ID_OUTLINE_TB_EXTRA_BAR));

  // The toolbar button does the same as the menu command.
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_TB_EXTRA_BAR);
  EXPECT_FALSE(page_->IsAdditionalToolbarVisible());
  page_->SendMessage(WM_SETFOCUS);
  // This time the switch itself is off, so showing the page again must not bring the bar back.
  EXPECT_FALSE(page_->IsAdditionalToolbarVisible());
}

TEST_F(OutlinePageFrameTest, TheToolbarsFollowTheCommandsRules) {
  CTodoItem* parent = Add(u"Parent");
  Add(u"First", parent);
  Add(u"Second", parent);
  MakePage();
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_TOGGLE_EXTRA_BAR);
  CCeCommandBar& bar = page_->GetCommandBar();
  CCeCommandBar& extra = *page_->GetAdditionalToolbar();
  // Nothing has been selected yet, so the refresh is asked for directly.
  page_->UpdateToolbars();
  EXPECT_FALSE(ButtonEnabled(bar, ID_OUTLINE_ITEM_DETAILS)) << "no task selected";
  EXPECT_FALSE(ButtonEnabled(extra, ID_OUTLINE_TB_ZOOM_IN));
  EXPECT_TRUE(ButtonEnabled(extra, ID_OUTLINE_TB_EXPAND_ALL));

  Select(u"Second");  // the selection change refreshes the toolbars
  EXPECT_TRUE(ButtonEnabled(bar, ID_OUTLINE_ITEM_DETAILS));
  EXPECT_TRUE(ButtonEnabled(extra, ID_OUTLINE_TB_ZOOM_IN));
  // The page is not zoomed in, so there is nothing to zoom out of.
  EXPECT_FALSE(ButtonEnabled(extra, ID_OUTLINE_TB_ZOOM_OUT));
  EXPECT_FALSE(ButtonEnabled(extra, ID_OUTLINE_MOVE_DOWN)) << "the last of its siblings";
  EXPECT_TRUE(ButtonEnabled(extra, ID_OUTLINE_MOVE_UP));

  // A message that asks for idle work refreshes the toolbars once the queue is empty.
  Select(u"Parent");
  // Puts the button in a wrong state on purpose: "Parent" is the only top-level task and cannot
  // move up. Only a refresh can disable the button again.
  extra.SendMessage(TB_ENABLEBUTTON, ID_OUTLINE_MOVE_UP, TRUE);
  Pump();  // the button's repaint: nothing waits in the queue now
  // The message is built by hand and passed straight to the page, so it never enters the queue and
  // cannot keep it from being empty.
  MSG msg{page_->m_hWnd, WM_LBUTTONDOWN, 0, 0, 0, {}};
  page_->PreTranslateMessage(&msg);
  page_->PreTranslateMessage(&msg);
  EXPECT_FALSE(ButtonEnabled(extra, ID_OUTLINE_MOVE_UP));
}

TEST_F(OutlinePageFrameTest, TheTreeFillsThePageAndLeavesRoomForTheZoomBar) {
  CTodoItem* task = Add(u"Work");
  Add(u"Report", task);
  context_->GetSettings().m_bUseMargins = FALSE;
  MakePage();
  const CRect client = PageClient();
  // Without margins the tree reaches one pixel past the top and right edges: a client area of 240
  // by 268 gives (0, -1, 241, 268).
  EXPECT_EQ(TreeRect(), CRect(0, -1, client.Width() + 1, client.Height()));
  EXPECT_EQ(page_->GetZoomBarHeight(), 0);

  Select(u"Work");
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_ZOOM_IN);
  const int z = page_->GetZoomBarHeight();
  EXPECT_GT(z, 0);
  // With the zoom bar shown, the tree starts right below it, and the extra pixel moves from the
  // top to the bottom edge.
  EXPECT_EQ(TreeRect(), CRect(0, z, client.Width() + 1, client.Height() + 1));
  EXPECT_TRUE(page_->GetDlgItem(IDC_OUTLINE_ZOOM_HINT)->IsWindowVisible());
  EXPECT_EQ(ZoomCaption(), u"\"Work\".");
  // The count runs over the whole test: one for zooming in here, two after zooming out at the end.
  EXPECT_EQ(ui_->CountSent(WM_ZOOM_CHANGED), 1);

  context_->GetSettings().m_bUseMargins = TRUE;
  // The setting was changed behind the page's back, so the layout has to be run again by hand.
  page_->RecalcLayout();
  // The margin of 5 is measured from the lower edge of the zoom bar: with a bar of 20 the tree
  // starts at 25.
  EXPECT_EQ(TreeRect(), CRect(5, z + 5, client.Width() - 5, client.Height() - 5));

  // A tap on the zoom bar zooms out.
  page_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OUTLINE_ZOOM_LABEL, STN_CLICKED),
                     reinterpret_cast<LPARAM>(page_->GetDlgItem(IDC_OUTLINE_ZOOM_LABEL)->m_hWnd));
  EXPECT_EQ(context_->GetZoomItem(), nullptr);
  EXPECT_EQ(page_->GetZoomBarHeight(), 0);
  EXPECT_FALSE(page_->GetDlgItem(IDC_OUTLINE_ZOOM_HINT)->IsWindowVisible());
  // With no zoomed task the caption is just the pair of quotes, without the full stop that follows
  // a name.
  EXPECT_EQ(ZoomCaption(), u"\"\"");
  EXPECT_EQ(ui_->CountSent(WM_ZOOM_CHANGED), 2);
}

TEST_F(OutlinePageFrameTest, ALongZoomCaptionIsCutToItsBeginningAndThreeFullStops) {
  CTodoItem* task = Add(u"A very long caption of a task that could never fit on the zoom bar of a small screen");
  MakePage();
  // Only the caption is set; the context's zoom item is left alone, since the text and the label's
  // width are all that matter here.
  page_->SetZoomCaption(task);
  const CString text = ZoomCaption();
  EXPECT_EQ(text.Left(3), u"\"A ");
  // The five last characters are the three dots, the closing quote and the full stop: the cut
  // shortens the task's name, not the ending around it.
  EXPECT_EQ(text.Right(5), u"...\".");
  CWnd* label = page_->GetDlgItem(IDC_OUTLINE_ZOOM_CAPTION);
  CClientDC dc(label);
  // A new device context starts with the system font; without the label's own font the measured
  // width would not be that of the text shown.
  dc.SelectObject(reinterpret_cast<HFONT>(label->SendMessage(WM_GETFONT)));
  CRect rc;
  label->GetClientRect(&rc);
  EXPECT_LT(dc.GetTextExtent(text).cx, rc.Width());
  task->SetCaption(u"");
  page_->SetZoomCaption(task);
  EXPECT_EQ(ZoomCaption(), u"\"\"");
}

TEST_F(OutlinePageFrameTest, AZoomOnTheOtherPageShowsTheBarHereAndRebuilds) {
  CTodoItem* work = Add(u"Work");
  Add(u"Report", work);
  Add(u"Home");
  MakePage();
  // The context is changed before the message is sent, as the page takes the zoomed task from
  // there. The last parameter names the sender, and `host_` plays the other page.
  context_->SetZoomItem(work);
  page_->SendMessage(WM_ZOOM_CHANGED, 1, reinterpret_cast<LPARAM>(host_.m_hWnd));
  EXPECT_GT(page_->GetZoomBarHeight(), 0);
  EXPECT_EQ(ZoomCaption(), u"\"Work\".");
  // The zoomed task itself gets no row; only what lies under it is listed.
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Report"}));
  // From this page itself: nothing.
  context_->SetZoomItem(nullptr);
  page_->SendMessage(WM_ZOOM_CHANGED, 0, reinterpret_cast<LPARAM>(page_->m_hWnd));
  // The bar stays although the context no longer has a zoom item: the page ignores a message that
  // carries its own handle. The same message from `host_` then takes effect.
  EXPECT_GT(page_->GetZoomBarHeight(), 0);
  page_->SendMessage(WM_ZOOM_CHANGED, 0, reinterpret_cast<LPARAM>(host_.m_hWnd));
  EXPECT_EQ(page_->GetZoomBarHeight(), 0);
  EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(OutlinePageFrameTest, TheIconSwitchesReachTheTreesTapZones) {
  Add(u"Task");
  MakePage();
  CDatabaseConfig* config = context_->GetDatabaseConfig();
  EXPECT_GT(page_->GetTree().GetStarWidth(), 0);
  // The command toggles the setting, so sending it a second time at the end brings the stars and
  // their width back.
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_SHOW_STARS);
  EXPECT_FALSE(config->GetShowStarSign());
  EXPECT_EQ(ui_->CountSent(WM_SHOW_ICONS_CHANGED), 1);
  EXPECT_EQ(page_->GetTree().GetStarWidth(), 0) << "the page heard the change";
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_SHOW_DUE_DATES);
  EXPECT_FALSE(config->GetShowDueDates());
  EXPECT_EQ(page_->GetTree().GetDueDateWidth(), 0);
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_SHOW_STARS);
  EXPECT_TRUE(config->GetShowStarSign());
  EXPECT_GT(page_->GetTree().GetStarWidth(), 0);
}

TEST_F(OutlinePageFrameTest, TheRecurrenceSignSwitchGivesRecurringTasksTheirBox) {
  CTodoItem* weekly = Add(u"Weekly review");
  weekly->SetRecType(1);
  Add(u"Once");
  // The device allows the recurrence sign (it does not by default).
  context_->GetDatabaseConfig()->SetShowRecurSignEnabled(TRUE);
  context_->GetDatabaseConfig()->SetShowRecurSign(TRUE);
  MakePage();
  // A tree item keeps the index of its state image in bits 12 to 15 of its state, so the masked
  // value is shifted down: 0x2000 becomes 2.
  auto image = [&](LPCTSTR caption) { return page_->GetTree().GetItemState(RowOf(caption), TVIS_STATEIMAGEMASK) >> 12; };
  EXPECT_EQ(image(u"Weekly review"), static_cast<UINT>(CTodoItemPainter::kStateOpen));
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_SHOW_RECURRENCE);  // off: the box shows the recurrence
  EXPECT_EQ(image(u"Weekly review"), static_cast<UINT>(CTodoItemPainter::kStateRecurring));
  // A task without recurrence keeps the ordinary box, so the switch affects recurring tasks only.
  EXPECT_EQ(image(u"Once"), static_cast<UINT>(CTodoItemPainter::kStateOpen));
}

TEST_F(OutlinePageFrameTest, TheSelectionIsRememberedInTheContextAndTheFile) {
  CTodoItem* task = Add(u"Remember me");
  MakePage();
  Select(u"Remember me");
  EXPECT_EQ(context_->GetRememberedOutlineItemID(), task->GetID());
  EXPECT_EQ(context_->GetRememberedOutlineTreeItem(), RowOf(u"Remember me"));
  EXPECT_EQ(context_->GetDatabaseConfig()->GetOutlineSelectedItemID(), task->GetID());
  // Showing the page clears the to-do list's remembered selection.
  context_->SetRememberedTodoItemID(42);
  page_->SendMessage(WM_SETFOCUS);
  EXPECT_EQ(context_->GetRememberedTodoItemID(), -1);
}

TEST_F(OutlinePageFrameTest, AViewFlagRaisedElsewhereRebuildsItsViewWhenThePageIsShown) {
  Add(u"Goal")->SetGoalFor(1);
  MakePage();
  page_->SetOutlineViewType(OUTLINE_VIEW_GOALS);
  // Added without telling the page, so the tree is out of date until something makes it rebuild.
  CTodoItem* later = Add(u"New goal");
  later->SetGoalFor(3);
  page_->SendMessage(WM_SETFOCUS);
  EXPECT_EQ(RowOf(u"New goal"), nullptr) << "no flag raised: the tree stays";
  context_->SetOutlineViewFlag(OUTLINE_FLAG_FIRST_VIEW, TRUE);
  // Two flags are raised, but showing the goals view must use up only the first. The other has to
  // survive, or the reminder view would miss its own rebuild.
  context_->SetOutlineViewFlag(OUTLINE_FLAG_REMINDER_VIEW, TRUE);
  page_->SendMessage(WM_SETFOCUS);
  EXPECT_NE(RowOf(u"New goal"), nullptr);
  EXPECT_FALSE(context_->IsOutlineViewFlagSet(OUTLINE_FLAG_FIRST_VIEW));
  EXPECT_TRUE(context_->IsOutlineViewFlagSet(OUTLINE_FLAG_REMINDER_VIEW)) << "a rebuild leaves the reminder view's flag";
}
