// The outline page's menus: the menu bar as the device settings trim it,
// the marks of the More menu, the row menu, and the rule of each command
// (greyed or not) as the menus and toolbars show it.
#include "platform/gui/MenuApi.h"
#include "platform/shell/CommandBar.h"
#include "storage/DatabaseConfig.h"
#include "tests/ui/OutlinePageTestSupport.h"

#include <gtest/gtest.h>

using namespace vorbel::test;

namespace {

// Builds the outline page over settings and tasks that each test prepares, then reads back the
// menus it produced and the availability of its commands. Most tests follow one order: change the
// settings, the data file's configuration or the tasks, call MakePage, fetch a menu handle, and
// compare its item states. The menu bar comes from the page's command bar and the More menu from
// the page itself, while the rule behind a command is asked directly through Enabled. The last
// test joins the two by sending the message of an opening menu and checking that the greyed items
// follow the selection.
constexpr double kMinute = 60.0 / 86400.0;
// Intervals are fractions of a day, so a minute is 1/1440 and a plain 1.0 in the tables below
// means one whole day.
constexpr double kSecond = 1.0 / 86400.0;

// The helpers only read menus. They take the handle as an argument, so a test decides whether it
// looks at a fresh menu or at one it already holds.
class OutlinePageMenusTest : public OutlinePageTest {
 protected:
  // Asks the current page each time, so it needs a page made first, and a handle from it should be
  // fetched again after another MakePage.
  HMENU MenuBar() { return CommandBar_GetMenu(page_->GetCommandBar().m_hWnd, 0); }
  // GetMenuState answers -1 for an id the menu does not hold; the cast gives that value the
  // unsigned type of the result.
  static bool HasCommand(HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1); }
  // For a missing id the -1 has every bit set and so counts as checked; use HasCommand where
  // absence and a mark must be told apart.
  static bool Checked(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
  static bool Greyed(HMENU menu, UINT id) {
    // Either flag is enough to count as greyed. A missing id counts as greyed too, for the same
    // reason as in Checked.
    return (GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) != 0;
  }
  // The commands of a menu that carry a mark.
  static std::vector<UINT> Marked(HMENU menu, std::initializer_list<UINT> ids) {
    // The result keeps the order of `ids`, not the order of the menu, so an expected list must be
    // written in the order the ids are passed.
    std::vector<UINT> marked;
    for (UINT id : ids)
      if (Checked(menu, id)) marked.push_back(id);
    return marked;
  }
  // A pop-up's position under the menu holding it, by its text.
  static HMENU SubMenu(HMENU menu, const std::u16string& text) {
    // Goes by position because a pop-up is found here by its text, not by a command id. Only this
    // one level is searched, so a nested pop-up takes one call per level, as with Tools and then
    // Reminders Service.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      TCHAR buffer[64] = {};
      // The limit of 64 includes the closing null, so at most 63 characters are compared, and the
      // whole text must match.
      GetMenuString(menu, static_cast<UINT>(i), buffer, 64, MF_BYPOSITION);
      // GetSubMenu gives null for an item that opens no pop-up, so a plain item with the same text
      // ends in nullptr as well.
      if (text == buffer) return GetSubMenu(menu, i);
    }
    return nullptr;
  }
};

}  // namespace

TEST_F(OutlinePageMenusTest, TheFileMenuLosesTheSwitchedOffItemsAndTheServiceOffersStartAndStop) {
  // The two switches are tried both off, both on and each alone, so an item tied to the wrong
  // switch shows up in one of the last two cases.
  struct Case {
    BOOL csv;
    BOOL dump;
    BOOL wm2005;
  } cases[] = {{FALSE, FALSE, FALSE}, {TRUE, TRUE, FALSE}, {FALSE, TRUE, TRUE}, {TRUE, FALSE, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "csv " << c.csv << ", dump " << c.dump << ", two menus " << c.wm2005);
    // The settings are changed before MakePage in every round, so that the menus are built with
    // this case's values.
    CAppSettings& settings = context_->GetSettings();
    settings.m_bEnableCSVImportExport = c.csv;
    settings.m_bEnableDumpData = c.dump;
    settings.m_bWM2005Menus = c.wm2005;
    MakePage();
    HMENU file = GetSubMenu(MenuBar(), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(HasCommand(file, ID_FILE_EXPORT_CSV), c.csv != FALSE);
    EXPECT_EQ(HasCommand(file, ID_FILE_IMPORT_CSV), c.csv != FALSE);
    EXPECT_EQ(HasCommand(file, ID_FILE_DUMP_DATA), c.dump != FALSE);
    // In the two-menu form Tools is a pop-up inside the first menu; otherwise it is the third
    // entry of the bar, at position 2.
    HMENU tools = c.wm2005 ? SubMenu(file, u"Tools") : GetSubMenu(MenuBar(), 2);
    ASSERT_NE(tools, nullptr);
    HMENU service = SubMenu(tools, u"Reminders Service");
    ASSERT_NE(service, nullptr);
    // Checked with an assertion first, since the two lines after it read positions 0 and 1 and fix
    // the order as start, then stop.
    ASSERT_EQ(GetMenuItemCount(service), 2);
    EXPECT_EQ(GetMenuItemID(service, 0), static_cast<UINT>(ID_REMINDERS_START));
    EXPECT_EQ(GetMenuItemID(service, 1), static_cast<UINT>(ID_REMINDERS_STOP));
    // The moves are in the Edit menu of the two-menu form only.
    HMENU edit = GetSubMenu(MenuBar(), 1);
    EXPECT_EQ(SubMenu(edit, u"Move Task") != nullptr, c.wm2005 != FALSE);
  }
}

// A mark stands for a fixed interval with a small tolerance: 600.5 seconds still marks ten
// minutes, while 602 seconds falls to the custom item. Zero and negative intervals mark the "all"
// item, and with hiding off nothing is marked whatever the interval is.
TEST_F(OutlinePageMenusTest, TheHideCompletedMarksMatchTheIntervalWithinASecond) {
  struct Case {
    BOOL hide;
    double interval;
    UINT marked;  // 0: none
  } cases[] = {
      {FALSE, 10 * kMinute, 0},
      {TRUE, 0.0, ID_OUTLINE_HIDE_ALL},
      {TRUE, -1.0, ID_OUTLINE_HIDE_ALL},
      {TRUE, 10 * kMinute + 0.5 * kSecond, ID_OUTLINE_HIDE_10_MIN},
      {TRUE, 10 * kMinute + 2 * kSecond, ID_OUTLINE_HIDE_CUSTOM},
      {TRUE, 30 * kMinute, ID_OUTLINE_HIDE_30_MIN},
      {TRUE, 60 * kMinute, ID_OUTLINE_HIDE_1_HOUR},
      {TRUE, 8 * 60 * kMinute, ID_OUTLINE_HIDE_8_HOURS},
      {TRUE, 1.0, ID_OUTLINE_HIDE_1_DAY},
      {TRUE, 5.0, ID_OUTLINE_HIDE_5_DAYS},
      {TRUE, 7.0, ID_OUTLINE_HIDE_7_DAYS},
      {TRUE, 30.0, ID_OUTLINE_HIDE_30_DAYS},
      {TRUE, 2.5, ID_OUTLINE_HIDE_CUSTOM},
  };
  // Holds every interval item, so the comparison below also fails when a second item is marked
  // beside the expected one. An interval item added to the menu belongs here too.
  const std::initializer_list<UINT> all = {ID_OUTLINE_HIDE_ALL,    ID_OUTLINE_HIDE_10_MIN, ID_OUTLINE_HIDE_30_MIN,
                                           ID_OUTLINE_HIDE_1_HOUR, ID_OUTLINE_HIDE_8_HOURS, ID_OUTLINE_HIDE_1_DAY,
                                           ID_OUTLINE_HIDE_5_DAYS, ID_OUTLINE_HIDE_7_DAYS, ID_OUTLINE_HIDE_30_DAYS,
                                           ID_OUTLINE_HIDE_CUSTOM};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hide " << c.hide << ", interval " << c.interval);
    context_->GetDatabaseConfig()->SetHideCompleted(c.hide);
    context_->GetDatabaseConfig()->SetHideCompletedInterval(c.interval);
    MakePage();
    HMENU more = page_->GetMoreMenu();
    ASSERT_NE(more, nullptr);
    // The 0 of the table becomes an empty list; any other id becomes a list of exactly one.
    EXPECT_EQ(Marked(more, all), c.marked != 0 ? std::vector<UINT>{c.marked} : std::vector<UINT>{});
  }
}

TEST_F(OutlinePageMenusTest, ViewMarksAreRadioMarksInTheirOwnGroup) {
  MakePage();
  // The ten views are split into two groups, and choosing a view in one group must clear the mark
  // in the other.
  const std::initializer_list<UINT> main = {ID_OUTLINE_VIEW_ALL, ID_OUTLINE_VIEW_GOALS, ID_OUTLINE_VIEW_PROJECTS};
  const std::initializer_list<UINT> other = {ID_OUTLINE_VIEW_START_DATE, ID_OUTLINE_VIEW_DUE_DATE,
                                             ID_OUTLINE_VIEW_COMPLETED_BY_PROJECTS, ID_OUTLINE_VIEW_CREATED,
                                             ID_OUTLINE_VIEW_MODIFIED, ID_OUTLINE_VIEW_COMPLETED,
                                             ID_OUTLINE_VIEW_NEXT_ALERT};
  // Indexed by view type, so the order must follow the OUTLINE_VIEW_ values: the loop sends
  // commands[view] and expects the page to report that same number.
  const UINT commands[OUTLINE_VIEW_COUNT] = {ID_OUTLINE_VIEW_ALL,      ID_OUTLINE_VIEW_GOALS,
                                             ID_OUTLINE_VIEW_PROJECTS, ID_OUTLINE_VIEW_START_DATE,
                                             ID_OUTLINE_VIEW_DUE_DATE, ID_OUTLINE_VIEW_COMPLETED_BY_PROJECTS,
                                             ID_OUTLINE_VIEW_CREATED,  ID_OUTLINE_VIEW_MODIFIED,
                                             ID_OUTLINE_VIEW_COMPLETED, ID_OUTLINE_VIEW_NEXT_ALERT};
  for (int view = 0; view < OUTLINE_VIEW_COUNT; ++view) {
    SCOPED_TRACE(view);
    page_->SendMessage(WM_COMMAND, commands[view]);
    EXPECT_EQ(page_->GetOutlineViewType(), view);
    // Fetched again after each command, so the marks read are those for the view just chosen.
    HMENU more = page_->GetMoreMenu();
    const std::vector<UINT> expected{commands[view]};
    // Views 0 to 2 are the main group. For view 4, due date, the main list must be empty and the
    // other list must hold that one command.
    EXPECT_EQ(Marked(more, main), view <= 2 ? expected : std::vector<UINT>{});
    EXPECT_EQ(Marked(more, other), view > 2 ? expected : std::vector<UINT>{});
    EXPECT_NE(GetMenuState(more, commands[view], MF_BYCOMMAND) & MFT_RADIOCHECK, 0u);
  }
}

TEST_F(OutlinePageMenusTest, ShowSwitchesAreCheckedAsTheFileHasThem) {
  CDatabaseConfig* config = context_->GetDatabaseConfig();
  // The switches are set to a mixture of on and off, so marks that were all set or all clear would
  // fail.
  config->SetShowDueDates(FALSE);
  config->SetShowNoteSign(TRUE);
  config->SetShowReminderSign(FALSE);
  config->SetShowStarSign(TRUE);
  config->SetShowRecurSignEnabled(TRUE);  // the device allows the sign (not by default)
  config->SetShowRecurSign(TRUE);
  MakePage();
  HMENU more = page_->GetMoreMenu();
  EXPECT_EQ(Marked(more, {ID_OUTLINE_SHOW_DUE_DATES, ID_OUTLINE_SHOW_NOTES, ID_OUTLINE_SHOW_RECURRENCE,
                          ID_OUTLINE_SHOW_REMINDERS, ID_OUTLINE_SHOW_STARS}),
            (std::vector<UINT>{ID_OUTLINE_SHOW_NOTES, ID_OUTLINE_SHOW_RECURRENCE, ID_OUTLINE_SHOW_STARS}));
  // With the recurrence sign not allowed on the device the item stays but is not checked.
  config->SetShowRecurSignEnabled(FALSE);
  // The file's own recurrence switch is still TRUE here, so the mark needs both it and the
  // device's permission. The menu is fetched again without making a new page.
  more = page_->GetMoreMenu();
  EXPECT_TRUE(HasCommand(more, ID_OUTLINE_SHOW_RECURRENCE));
  EXPECT_FALSE(Checked(more, ID_OUTLINE_SHOW_RECURRENCE));
}

TEST_F(OutlinePageMenusTest, EachCommandIsAvailableAsItsRuleSays) {
  // Parent holds First and Second, and Folder stands beside Parent at the top level; the sibling,
  // parent and subtree rules below all rest on this shape.
  CTodoItem* parent = Add(u"Parent");
  CTodoItem* first = Add(u"First", parent);
  Add(u"Second", parent);
  CTodoItem* folder = Add(u"Folder");
  folder->SetHideInToDoThisTask(TRUE);
  MakePage();

  // Nothing selected.
  for (UINT id : {ID_OUTLINE_NEW_TASK, ID_OUTLINE_TB_NEW_TASK, ID_OUTLINE_EXPAND_ALL, ID_OUTLINE_COLLAPSE_ALL,
                  ID_OUTLINE_TB_EXPAND_ALL, ID_OUTLINE_TB_COLLAPSE_ALL, ID_OUTLINE_PURGE})
    EXPECT_TRUE(Enabled(id)) << id;
  for (UINT id : {ID_OUTLINE_NEW_SUBTASK, ID_OUTLINE_TB_NEW_SUBTASK, ID_OUTLINE_NEW_SUBTASK_POPUP,
                  ID_OUTLINE_DELETE_TASK, ID_OUTLINE_COPY_TASK, ID_OUTLINE_CUT_TASK, ID_OUTLINE_ZOOM_IN,
                  ID_OUTLINE_ZOOM_OUT, ID_OUTLINE_COMPLETE_TREE, ID_OUTLINE_TASK_DETAILS, ID_OUTLINE_ITEM_DETAILS,
                  ID_OUTLINE_TB_EDIT_CAPTION, ID_OUTLINE_TOGGLE_TASK, ID_OUTLINE_OUTDENT, ID_OUTLINE_MOVE_UP,
                  ID_OUTLINE_EXPAND_SUBTASKS, ID_OUTLINE_PASTE_SIBLING})
    EXPECT_FALSE(Enabled(id)) << id;

  // The first child: it has a parent and a next sibling but no previous one.
  Select(u"First");
  for (UINT id : {ID_OUTLINE_NEW_SUBTASK, ID_OUTLINE_DELETE_TASK, ID_OUTLINE_COPY_TASK, ID_OUTLINE_ZOOM_IN,
                  ID_OUTLINE_TASK_DETAILS, ID_OUTLINE_TOGGLE_TASK, ID_OUTLINE_OUTDENT, ID_OUTLINE_MOVE_DOWN})
    EXPECT_TRUE(Enabled(id)) << id;
  // First has no sibling before it to go under or past, no subtasks to expand, and nothing is
  // zoomed yet.
  for (UINT id : {ID_OUTLINE_INDENT, ID_OUTLINE_MOVE_UP, ID_OUTLINE_EXPAND_SUBTASKS, ID_OUTLINE_ZOOM_OUT})
    EXPECT_FALSE(Enabled(id)) << id;
  Select(u"Parent");
  EXPECT_TRUE(Enabled(ID_OUTLINE_EXPAND_SUBTASKS));
  EXPECT_TRUE(Enabled(ID_OUTLINE_COLLAPSE_SUBTASKS));
  EXPECT_FALSE(Enabled(ID_OUTLINE_OUTDENT));
  Select(u"Folder");
  EXPECT_FALSE(Enabled(ID_OUTLINE_TOGGLE_TASK)) << "a folder has no check box";

  // Paste needs a clipboard task, and a cut one not into its own subtree.
  Select(u"First");
  EXPECT_FALSE(Enabled(ID_OUTLINE_PASTE_CHILD));
  // The second argument tells a cut from a copy. Parent may be copied under its own child First,
  // but once it is cut both pastes are refused there, because First would move along with it.
  context_->SetClipboardItem(parent, FALSE);
  EXPECT_TRUE(Enabled(ID_OUTLINE_PASTE_CHILD));
  context_->SetClipboardItem(parent, TRUE);
  EXPECT_FALSE(Enabled(ID_OUTLINE_PASTE_CHILD));
  EXPECT_FALSE(Enabled(ID_OUTLINE_PASTE_SIBLING));
  Select(u"Folder");
  // Folder lies outside Parent's subtree, so the same cut task can be pasted beside it.
  EXPECT_TRUE(Enabled(ID_OUTLINE_PASTE_SIBLING));
  context_->SetClipboardItem(nullptr, FALSE);

  // Outside the all-tasks view the tree's edits are off; zoom and details stay.
  page_->SetOutlineViewType(OUTLINE_VIEW_GOALS);
  page_->SetOutlineViewType(OUTLINE_VIEW_ALL);
  Select(u"First");
  page_->SetOutlineViewType(OUTLINE_VIEW_PROJECTS);
  // Selects First by its task id, so that the commands below are off because of the view and not
  // for want of a selection.
  page_->SendMessage(WM_SELECT_ITEM, first->GetID(), 0);
  for (UINT id : {ID_OUTLINE_NEW_TASK, ID_OUTLINE_DELETE_TASK, ID_OUTLINE_COPY_TASK, ID_OUTLINE_OUTDENT})
    EXPECT_FALSE(Enabled(id)) << id;
  context_->SetZoomItem(parent);
  EXPECT_TRUE(Enabled(ID_OUTLINE_ZOOM_OUT));
  EXPECT_TRUE(Enabled(ID_OUTLINE_TB_ZOOM_OUT));
}

TEST_F(OutlinePageMenusTest, WholeTreeCommandsNeedMoreThanOneRow) {
  Add(u"Only");
  MakePage();
  EXPECT_FALSE(Enabled(ID_OUTLINE_EXPAND_ALL));
  EXPECT_FALSE(Enabled(ID_OUTLINE_COLLAPSE_ALL));
  // The second task is added while the page exists, so the outline is bound again before the rule
  // is asked; two rows are enough to turn the command on.
  Add(u"Second");
  page_->RebindOutline();
  EXPECT_TRUE(Enabled(ID_OUTLINE_EXPAND_ALL));
}

TEST_F(OutlinePageMenusTest, AnOpeningMenuGreysItsItemsAndTheRowMenuSendsTheChosenCommand) {
  Add(u"Work");
  MakePage();
  HMENU edit = GetSubMenu(MenuBar(), 1);
  // Sent by hand in place of a real opening: the first parameter is the menu, the second its
  // position in the bar.
  page_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), 1);
  EXPECT_TRUE(Greyed(edit, ID_OUTLINE_TASK_DETAILS));
  EXPECT_TRUE(Greyed(edit, ID_EDIT_UNDO)) << "nothing to undo";
  // Found by position, so adding or removing Edit items above it means changing the 7. Only the
  // Edit menu gets the message, yet this pop-up's items must be updated with it.
  HMENU operations = GetSubMenu(edit, 7);
  EXPECT_TRUE(Greyed(operations, ID_OUTLINE_ZOOM_IN)) << "sub-menus are updated too";

  Select(u"Work");
  // The message is sent again because the greying is worked out when a menu opens; the same two
  // handles are then read for the new state.
  page_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), 1);
  EXPECT_FALSE(Greyed(edit, ID_OUTLINE_TASK_DETAILS));
  EXPECT_FALSE(Greyed(operations, ID_OUTLINE_ZOOM_IN));

  // The held tap's menu: the chosen command reaches the page.
  look_.choose = ID_OUTLINE_ZOOM_IN;
  page_->OnContextMenuManual(50, 50);
  Pump();
  EXPECT_EQ(look_.enabled[ID_OUTLINE_ZOOM_IN], true);
  EXPECT_EQ(look_.enabled[ID_OUTLINE_ZOOM_OUT], false);
  // The zoomed task is the proof that the command arrived, and it must exist before its caption is
  // read.
  ASSERT_NE(context_->GetZoomItem(), nullptr);
  EXPECT_EQ(context_->GetZoomItem()->GetCaption(), u"Work");
}
