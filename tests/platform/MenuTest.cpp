// Menus built in code and from resources, the command-UI update of their
// items, and pop-up menus tracked on the offscreen screen and chosen by taps.
// The committed picture of a tracked pop-up is
// tests/fixtures/platform/popup-menu.png; VORBEL_UPDATE_FIXTURES=1 rewrites it.
#include "platform/base/HResult.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/Menu.h"
#include "platform/gui/MenuCmdUI.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/fixtures/platform/framework_menus.h"
#include "tests/platform/PaintTestSupport.h"
#include "tests/support/Picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vorbel::test;

// The buffer starts zeroed, so the result is a terminated string even if the call writes nothing.
// Text is limited to 63 characters.
std::u16string ItemText(HMENU menu, UINT item, UINT flags) {
  TCHAR buffer[64] = {};
  GetMenuString(menu, item, buffer, 64, flags);
  return buffer;
}

// Takes one menu through its life, by position and by command. A search by command descends into
// sub-menus, whereas a position counts in the given menu alone.
TEST(MenuCalls, BuildInsertRemoveAndRead) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(menu, MF_STRING, 1, u"One"));
  ASSERT_TRUE(AppendMenu(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenu(sub, MF_STRING, 10, u"Ten"));
  ASSERT_TRUE(AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub"));
  ASSERT_TRUE(InsertMenu(menu, 0, MF_BYPOSITION, 2, u"Zero"));
  ASSERT_TRUE(InsertMenu(menu, 10, MF_BYCOMMAND, 9, u"Nine"));  // by command: inside the sub-menu
  ASSERT_TRUE(InsertMenu(menu, 99, MF_BYPOSITION, 3, u"Last"));  // past the end: appended

  // The order is now Zero, One, the separator, Sub, Last. Nine is not counted, having gone in
  // before Ten in the sub-menu.
  ASSERT_EQ(GetMenuItemCount(menu), 5);
  std::vector<UINT> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(GetMenuItemID(menu, i));
  // A separator answers 0, and a pop-up answers -1 because it has no command of its own.
  EXPECT_EQ(ids, (std::vector<UINT>{2, 1, 0, static_cast<UINT>(-1), 3}));
  EXPECT_EQ(GetSubMenu(menu, 3), sub);
  EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
  EXPECT_EQ(GetMenuItemID(sub, 0), 9u);
  EXPECT_EQ(ItemText(menu, 9, MF_BYCOMMAND), u"Nine");
  EXPECT_EQ(ItemText(menu, 3, MF_BYPOSITION), u"Sub");
  // For a pop-up the state carries its number of items above the low byte: Nine and Ten give 2 <<
  // 8, or 0x200, next to MF_POPUP.
  EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), MF_POPUP | (2u << 8));

  // Removing a pop-up keeps it; deleting one destroys it.
  ASSERT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub));
  // The removed sub-menu is still a live handle, so it can go back in and DeleteMenu then has
  // something to destroy.
  ASSERT_TRUE(InsertMenu(menu, 3, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub"));
  ASSERT_TRUE(DeleteMenu(menu, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));
  // Command 1 is One; Zero, the separator and Last remain.
  ASSERT_TRUE(DeleteMenu(menu, 1, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_TRUE(DestroyMenu(menu));
  // A destroyed handle must be recognised and refused, not destroyed twice.
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

// CheckMenuItem and EnableMenuItem return the state from before the call, so each expected value
// is what earlier calls left behind. Checking item 2 twice gives MF_UNCHECKED and then MF_CHECKED.
TEST(MenuCalls, CheckRadioGreyAndText) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  // Ids 1 to 4 sit at positions 0 to 3, so confusing a position with a command hits the wrong
  // item.
  for (UINT id = 1; id <= 4; ++id) menu.AppendMenu(MF_STRING, id, (u"Item " + std::u16string(1, u'0' + id)).c_str());

  EXPECT_EQ(menu.CheckMenuItem(2, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(menu.CheckMenuItem(2, MF_BYCOMMAND | MF_CHECKED), MF_CHECKED);
  EXPECT_EQ(menu.EnableMenuItem(3, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(menu.EnableMenuItem(3, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  // Position 0 is the item with id 1, which the next line reads back by command.
  EXPECT_EQ(menu.EnableMenuItem(0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
  EXPECT_TRUE(menu.GetMenuState(1, MF_BYCOMMAND) & MF_GRAYED);

  // The arguments are the first, the last and the chosen id of the group. Item 2 still has its
  // check mark from above, so it shows that the others are cleared.
  ASSERT_TRUE(menu.CheckMenuRadioItem(1, 4, 4, MF_BYCOMMAND));
  EXPECT_EQ(menu.GetMenuState(4, MF_BYCOMMAND) & (MF_CHECKED | MFT_RADIOCHECK), MF_CHECKED | MFT_RADIOCHECK);
  EXPECT_FALSE(menu.GetMenuState(2, MF_BYCOMMAND) & MF_CHECKED);  // the radio group's others are cleared

  // The id is replaced along with the text, so from here on the item answers to 11 and no longer
  // to 1.
  ASSERT_TRUE(menu.ModifyMenu(1, MF_BYCOMMAND | MF_STRING, 11, u"Renamed"));
  CString text;
  menu.GetMenuString(11, text, MF_BYCOMMAND);
  EXPECT_EQ(text, CString(u"Renamed"));
  MENUITEMINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_TYPE;
  info.dwTypeData = const_cast<LPTSTR>(u"Via info");
  // TRUE makes the 1 a position, which is the item with id 2.
  ASSERT_TRUE(menu.SetMenuItemInfo(1, &info, TRUE));
  TCHAR small[4] = {};
  // The 4 includes the NUL, so three characters of "Via info" fit; the returned count leaves the
  // NUL out.
  EXPECT_EQ(menu.GetMenuString(1, small, 4, MF_BYPOSITION), 3);  // cut to the buffer
  EXPECT_EQ(std::u16string(small), u"Via");

  // Items that do not exist.
  EXPECT_EQ(menu.CheckMenuItem(77, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);
  // Position 9 is past the end of the four items.
  EXPECT_EQ(menu.EnableMenuItem(9, MF_BYPOSITION), static_cast<UINT>(-1));
  EXPECT_EQ(menu.GetMenuItemID(9), static_cast<UINT>(-1));
  EXPECT_FALSE(menu.RemoveMenu(77, MF_BYCOMMAND));
  // The value given for a pop-up has to be a live menu handle.
  EXPECT_FALSE(AppendMenu(menu, MF_POPUP, 12345, u"Not a menu"));
  EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(1)), -1);
}

TEST(MenuCalls, LoadedFromTheResourceScript) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDM_FW_CONTEXT));
  // The loaded menu is only a holder: the context menu itself is the pop-up at position 0, which
  // Track also uses.
  CMenu* row = menu.GetSubMenu(0);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->GetMenuItemCount(), 6);
  EXPECT_EQ(row->GetMenuItemID(0), static_cast<UINT>(ID_FW_OPEN));
  EXPECT_EQ(row->GetMenuItemID(2), 0u);  // separator
  EXPECT_TRUE(row->GetMenuState(2, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(ItemText(*row, ID_FW_RENAME, MF_BYCOMMAND), u"&Rename\tCtrl+R");
  CMenu* view = row->GetSubMenu(4);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetSubMenu(2)->GetMenuItemID(0), static_cast<UINT>(ID_FW_DEEP));
  // By command reaches the deepest item from the top.
  EXPECT_EQ(menu.CheckMenuItem(ID_FW_DEEP, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  // Once detached, the handle is the test's to destroy, and the wrapper no longer holds it.
  HMENU handle = menu.Detach();
  EXPECT_TRUE(IsMenu(handle));
  EXPECT_TRUE(DestroyMenu(handle));
  EXPECT_FALSE(IsMenu(row->m_hMenu));  // pop-ups go with their menu
  EXPECT_EQ(LoadMenu(nullptr, 4242u), nullptr);
}

// A page that owns a context menu and keeps its items in step with its state.
class CMenuPage : public CWnd {
 public:
  // Tests set these three before tracking; the update handlers read them whenever a pop-up is
  // about to open.
  BOOL m_bCanRename = TRUE;
  BOOL m_bFlagged = FALSE;
  BOOL m_bByDate = FALSE;
  // Filled by OnOpen alone, so it shows which commands came through the message map.
  std::vector<UINT> m_commands;
  int m_nInitPopups = 0;

 protected:
  // Brings the items up to date before they are shown. Items without an update handler stay as
  // they are: ID_FW_DEEP has none here and can still be chosen.
  void OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
    ++m_nInitPopups;
    if (!bSysMenu) AfxUpdateMenuCmdUI(pPopupMenu, this, FALSE);
  }
  void OnOpen() { m_commands.push_back(ID_FW_OPEN); }
  void OnUpdateRename(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bCanRename); }
  void OnUpdateFlag(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_bFlagged);
    pCmdUI->SetText(m_bFlagged ? u"Un&flag" : u"&Flag");
  }
  // Both view handlers read the same flag with opposite sense, so exactly one of the pair gets the
  // radio mark.
  void OnUpdateViewA(CCmdUI* pCmdUI) { pCmdUI->SetRadio(!m_bByDate); }
  void OnUpdateViewB(CCmdUI* pCmdUI) { pCmdUI->SetRadio(m_bByDate); }
  DECLARE_MESSAGE_MAP()
};
// Rename, flag and the views have update handlers but no command handler. A test that wants to see
// a command arrive at the page has to choose ID_FW_OPEN.
BEGIN_MESSAGE_MAP(CMenuPage, CWnd)
ON_WM_INITMENUPOPUP()
ON_COMMAND(ID_FW_OPEN, &CMenuPage::OnOpen)
ON_UPDATE_COMMAND_UI(ID_FW_RENAME, &CMenuPage::OnUpdateRename)
ON_UPDATE_COMMAND_UI(ID_FW_FLAG, &CMenuPage::OnUpdateFlag)
ON_UPDATE_COMMAND_UI(ID_FW_VIEW_A, &CMenuPage::OnUpdateViewA)
ON_UPDATE_COMMAND_UI(ID_FW_VIEW_B, &CMenuPage::OnUpdateViewB)
END_MESSAGE_MAP()

// One tap of a script: at menu level `level`, on item `position` (-1: outside
// every menu), or a key when `key` is set.
struct Step {
  // A step is played when the menu of its level opens: 0 is the tracked pop-up, 1 its sub-menu,
  // and so on.
  int level;
  int position;
  // When this is set, the position is not used.
  UINT key = 0;
  bool liftOnly = false;   // the stylus lifted without going down there
  bool pressOnly = false;  // the stylus went down and stays
};

// Tracking does not return until the menu has ended, so a test cannot tap after calling it.
// Instead a hook, called with the window, menu and level of a menu that opens, posts the input
// that the tracking then receives.
class MenuTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    // The page covers the whole 480 by 640 screen whose bounds the alignment test checks.
    ASSERT_TRUE(page_.CreateEx(0, AfxRegisterWndClass(0), u"Page", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr,
                               nullptr));
    ASSERT_TRUE(menu_.LoadMenu(IDM_FW_CONTEXT));
    page_.SetForegroundWindow();
    // Posted keys go to the focus window, so the key steps need the focus on the page.
    page_.SetFocus();
  }
  void TearDown() override {
    // The hook goes first, as its callback may refer to locals of a test body that has already
    // returned.
    menuHook_.reset();
    page_.DestroyWindow();
    // Delivers what is still queued, so that it does not run into the next test.
    PumpMessages();
  }

  // Plays the steps as posted taps (through the capture, as a screen host
  // delivers them) while the menu is tracked.
  void Script(std::vector<Step> steps, std::function<void(HWND, HMENU, int)> look = {}) {
    // The steps and the callback are copied, because the hook runs during tracking, when Script
    // has long returned. Calling Script again replaces the earlier hook.
    menuHook_.emplace([steps, look](HWND window, HMENU menu, int level) {
      if (look) look(window, menu, level);
      for (const Step& s : steps) {
        // A tap on a sub-menu needs that menu's window to find the item. For {{0, 4}, {1, 1}} the
        // first call posts the tap on item 4, which opens the sub-menu, and the call for level 1
        // then posts the tap on its item 1.
        if (s.level != level) continue;
        if (s.key) {  // to the focus window, as a keyboard types
          platform::gui::PostKeyInput(s.key, true);
          platform::gui::PostKeyInput(s.key, false);
          continue;
        }
        // The lower right corner of the screen, which a menu at Track's default place leaves
        // uncovered.
        POINT pt{470, 630};
        if (s.position >= 0) {
          RECT rc = platform::gui::MenuWindowItemRect(window, s.position);
          // The middle of the item, in the menu window's client coordinates; posted input wants
          // screen coordinates, hence the conversion.
          pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
          ClientToScreen(window, &pt);
        }
        // A step with neither flag is a full tap. A pressOnly step on one item followed by a
        // liftOnly step on another makes a single drag between them.
        if (!s.liftOnly) platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
        if (!s.pressOnly) platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
      }
    });
  }

  // With TPM_RETURNCMD the result is the chosen command, or 0 when nothing was chosen; without it
  // the result only tells success.
  UINT Track(UINT flags = TPM_RETURNCMD, int x = 20, int y = 40) {
    return menu_.GetSubMenu(0)->TrackPopupMenu(flags, x, y, &page_);
  }

  CMenuPage page_;
  CMenu menu_;
  // Optional, so that a test can exchange the hook between two trackings and TearDown can drop it
  // before the page goes.
  std::optional<platform::gui::ScopedMenuTrackHook> menuHook_;
};

TEST_F(MenuTrackTest, ReturnCommandModeAnswersTheTappedCommand) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    BOOL canRename;
    UINT expected;
  };
  // Tapping a separator or a greyed item does not close the menu, so those cases need a second tap
  // outside to end it. With the keys, the first Down selects item 0 and the second item 1, which
  // Enter chooses as ID_FW_RENAME. In the drag, the item under the lift counts, not the one under
  // the press.
  const Case cases[] = {
      {"first item", {{0, 0}}, TRUE, ID_FW_OPEN},
      {"item with accelerator", {{0, 1}}, TRUE, ID_FW_RENAME},
      {"sub-menu item", {{0, 4}, {1, 1}}, TRUE, ID_FW_VIEW_B},
      {"two levels down", {{0, 4}, {1, 2}, {2, 0}}, TRUE, ID_FW_DEEP},
      {"separator, then outside", {{0, 2}, {0, -1}}, TRUE, 0},
      {"greyed item, then outside", {{0, 1}, {0, -1}}, FALSE, 0},
      {"escape", {{0, 0, VK_ESCAPE}}, TRUE, 0},
      {"the lift after a tap-and-hold, then outside", {{0, 0, 0, true}, {0, -1}}, TRUE, 0},
      {"pressed on one item, lifted on another", {{0, 0, 0, false, true}, {0, 3, 0, true}}, TRUE, ID_FW_FLAG},
      {"keys down twice and enter", {{0, 0, VK_DOWN}, {0, 0, VK_DOWN}, {0, 0, VK_RETURN}}, TRUE, ID_FW_RENAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page_.m_bCanRename = c.canRename;
    Script(c.steps);
    EXPECT_EQ(Track(), c.expected);
    EXPECT_TRUE(page_.m_commands.empty());  // return-command mode posts nothing
    // However the menu ended, its windows must be gone and the mouse released, or the next case
    // would start from leftovers.
    EXPECT_EQ(FindWindow(u"VorbelPopupMenu", nullptr), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(MenuTrackTest, WithoutReturnCommandTheChoiceArrivesAsACommand) {
  Script({{0, 0}});
  // The command is in the queue when this returns, and OnOpen runs only once the messages are
  // pumped.
  EXPECT_TRUE(Track(0));
  EXPECT_TRUE(page_.m_commands.empty());  // posted, not sent
  PumpMessages();
  EXPECT_EQ(page_.m_commands, std::vector<UINT>{ID_FW_OPEN});
}

TEST_F(MenuTrackTest, InitMenuPopupUpdatesItemsByTheHandlersState) {
  page_.m_bCanRename = FALSE;
  page_.m_bFlagged = TRUE;
  page_.m_bByDate = TRUE;
  UINT renameState = 0, flagState = 0, viewA = 0, viewB = 0;
  CString flagText;
  // The states are read while the menu is open, after the page had its chance to update them. The
  // tap outside then ends the tracking without a choice.
  Script({{0, -1}}, [&](HWND, HMENU menu, int) {
    renameState = GetMenuState(menu, ID_FW_RENAME, MF_BYCOMMAND);
    flagState = GetMenuState(menu, ID_FW_FLAG, MF_BYCOMMAND);
    viewA = GetMenuState(menu, ID_FW_VIEW_A, MF_BYCOMMAND);
    viewB = GetMenuState(menu, ID_FW_VIEW_B, MF_BYCOMMAND);
    CMenu::FromHandle(menu)->GetMenuString(ID_FW_FLAG, flagText, MF_BYCOMMAND);
  });
  EXPECT_EQ(Track(), 0u);
  // Only the top pop-up opened, so there was one message, yet the view items in its sub-menu are
  // expected to be up to date as well.
  EXPECT_EQ(page_.m_nInitPopups, 1);
  EXPECT_TRUE(renameState & MF_GRAYED);
  EXPECT_TRUE(flagState & MF_CHECKED);
  EXPECT_EQ(flagText, CString(u"Un&flag"));
  EXPECT_FALSE(viewA & MF_CHECKED);  // sub-menus are updated with their pop-up
  EXPECT_EQ(viewB & (MF_CHECKED | MFT_RADIOCHECK), MF_CHECKED | MFT_RADIOCHECK);
  // The state follows the page's next change.
  page_.m_bCanRename = TRUE;
  // The same menu is tracked again, so marks left from the first round have to be taken off, not
  // merely not set.
  page_.m_bFlagged = FALSE;
  Script({{0, -1}}, [&](HWND, HMENU menu, int) {
    renameState = GetMenuState(menu, ID_FW_RENAME, MF_BYCOMMAND);
    flagState = GetMenuState(menu, ID_FW_FLAG, MF_BYCOMMAND);
  });
  Track();
  EXPECT_FALSE(renameState & MF_GRAYED);
  EXPECT_FALSE(flagState & MF_CHECKED);
}

TEST_F(MenuTrackTest, AFrameGreysCommandsNobodyHandles) {
  auto* frame = new CFrameWnd;  // deletes itself with its window
  ASSERT_TRUE(frame->Create(nullptr, u"Frame", WS_POPUP));
  CMenu* row = menu_.GetSubMenu(0);
  // Sent directly, as the update needs no menu on the screen. ID_FW_DEEP lies two sub-menus down,
  // so it shows that the greying reaches nested items.
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(row->m_hMenu), 0);
  EXPECT_TRUE(row->GetMenuState(ID_FW_ORPHAN, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(row->GetMenuState(ID_FW_DEEP, MF_BYCOMMAND) & MF_GRAYED);
  frame->DestroyWindow();
}

TEST_F(MenuTrackTest, AlignmentFlagsPlaceTheMenuAndTheScreenKeepsIt) {
  struct Case {
    UINT flags;
    int x, y;
    int expectX, expectY;  // where the flags' corner of the menu lands
  };
  const Case cases[] = {
      {TPM_LEFTALIGN | TPM_TOPALIGN, 100, 100, 100, 100},
      {TPM_RIGHTALIGN | TPM_TOPALIGN, 400, 100, 400, 100},
      {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 400, 500, 400, 500},
      {TPM_CENTERALIGN | TPM_VCENTERALIGN, 240, 320, 240, 320},
      {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 10, 10, -1, -1},  // would leave the screen: pushed back on
      {TPM_LEFTALIGN | TPM_TOPALIGN, 470, 630, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " at " << c.x << "," << c.y);
    RECT rc{};
    // The rectangle is taken in the hook, because the window no longer exists when Track returns.
    Script({{0, -1}}, [&](HWND window, HMENU, int) { GetWindowRect(window, &rc); });
    Track(TPM_RETURNCMD | c.flags, c.x, c.y);
    // Also catches a hook that never ran: an rc left at zero would pass the four bounds checks
    // below.
    EXPECT_GT(rc.right - rc.left, 60);
    EXPECT_GE(rc.left, 0);
    EXPECT_GE(rc.top, 0);
    EXPECT_LE(rc.right, 480);
    EXPECT_LE(rc.bottom, 640);
    // For a menu pushed back onto the screen only the bounds count, since its exact place depends
    // on its size.
    if (c.expectX < 0) continue;
    // TPM_LEFTALIGN and TPM_TOPALIGN are zero and cannot be tested as bits, so they are what
    // remains when no other flag is set. The tolerance of 1 allows for halving an odd width or
    // height.
    int x = (c.flags & TPM_RIGHTALIGN) ? rc.right : (c.flags & TPM_CENTERALIGN) ? (rc.left + rc.right) / 2 : rc.left;
    int y = (c.flags & TPM_BOTTOMALIGN) ? rc.bottom : (c.flags & TPM_VCENTERALIGN) ? (rc.top + rc.bottom) / 2 : rc.top;
    EXPECT_NEAR(x, c.expectX, 1);
    EXPECT_NEAR(y, c.expectY, 1);
  }
}

// The sub-menu appears under the stylus while it is still down, so the lift lands on the new menu.
// That lift must not count as a choice; only the full tap on position 1 does, which gives 22.
TEST_F(MenuTrackTest, TheLiftOfTheTapThatOpensASubMenuUnderTheStylusChoosesNothing) {
  // Too wide to open beside its item on either side, the sub-menu is kept on the
  // screen over the item that was tapped.
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(sub, MF_STRING, 21, u"A first choice with a text as long as the screen is wide"));
  ASSERT_TRUE(AppendMenu(sub, MF_STRING, 22, u"A second choice with a text as long as the screen is wide"));
  HMENU popup = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"A pop-up item as long as the screen is wide"));
  ASSERT_TRUE(AppendMenu(popup, MF_STRING, 23, u"Another item"));
  RECT parentRect{};
  bool overlaps = false;
  Script({{0, 0}, {1, 1}}, [&](HWND window, HMENU, int level) {
    RECT rect{};
    GetWindowRect(window, &rect);
    if (level == 0) parentRect = rect;
    // The hook for level 0 runs first, so the parent's rectangle is known by now. A left edge
    // short of the parent's right one means the sub-menu did not open beside it, which is the
    // situation this test depends on.
    if (level == 1) overlaps = rect.left < parentRect.right;
  });
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 40, 0, page_.GetSafeHwnd(), nullptr), 22);
  EXPECT_TRUE(overlaps);
  // Takes the sub-menu along, so that one is not destroyed separately.
  DestroyMenu(popup);
}

// A menu taller than the screen (a landscape one) shows as much as fits
// between two scroll arrows: presses on the lower arrow bring the last items
// in, where a tap chooses them, and the keys scroll to the item they reach.
TEST_F(MenuTrackTest, AMenuTallerThanTheScreenScrollsToEveryItem) {
  // A setting of the whole screen, which ResetScreen at the end takes back for the tests that
  // follow.
  platform::gdi::SetScreenMode(320, 240);
  HMENU tall = CreatePopupMenu();
  constexpr int kItems = 30;
  for (int i = 0; i < kItems; ++i) {
    // The letters start again after Z, so item 26 is called "Item A" like item 0. The ids 100 to
    // 129 tell them apart.
    std::u16string text = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    AppendMenu(tall, MF_STRING, 100 + i, text.c_str());
  }
  struct Case {
    const char* what;
    bool keys;
  };
  for (const Case c : {Case{"taps on the arrow, then on the last item", false}, Case{"Up from the top, Enter", true}}) {
    SCOPED_TRACE(c.what);
    bool scrolls = false, lastHidden = false;
    RECT window{};
    menuHook_.emplace([&](HWND menuWindow, HMENU, int) {
      GetWindowRect(menuWindow, &window);
      scrolls = platform::gui::MenuWindowScrolls(menuWindow);
      // An empty rectangle is how an item scrolled out of view is reported.
      RECT last = platform::gui::MenuWindowItemRect(menuWindow, kItems - 1);
      lastHidden = IsRectEmpty(&last) != FALSE;
      if (c.keys) {
        // With nothing selected yet, Up wraps round to the last item, which has to be scrolled in
        // before Enter chooses it.
        platform::gui::PostKeyInput(VK_UP, true);
        platform::gui::PostKeyInput(VK_RETURN, true);
        return;
      }
      RECT first = platform::gui::MenuWindowItemRect(menuWindow, 0);
      // Above the first item lie a border of one pixel and the upper arrow, so a first.top of 13
      // would mean an arrow 12 high. The lower arrow is taken to be as high, and the press aims at
      // its middle: the border and half an arrow up from the bottom edge.
      const int arrow = first.top - 1;
      POINT down{(window.left + window.right) / 2, window.bottom - 1 - arrow / 2};
      // One press for each item is more than the hidden ones call for; the surplus must do no harm
      // once the end is reached.
      for (int i = 0; i < kItems; ++i) {
        platform::gui::PostMouseInput(WM_LBUTTONDOWN, down, MK_LBUTTON);
        platform::gui::PostMouseInput(WM_LBUTTONUP, down, 0);
      }
      // Worked out by hand, since the scrolling has only been posted and not yet happened: at the
      // end the last item stands right above the lower arrow, so its middle is half an item height
      // higher.
      POINT lastItem{down.x, window.bottom - 1 - arrow - (first.bottom - first.top) / 2};
      platform::gui::PostMouseInput(WM_LBUTTONDOWN, lastItem, MK_LBUTTON);
      platform::gui::PostMouseInput(WM_LBUTTONUP, lastItem, 0);
    });
    // Both ways must end at the last item, 100 + 30 - 1 = 129.
    EXPECT_EQ(TrackPopupMenu(tall, TPM_RETURNCMD | TPM_BOTTOMALIGN, 10, 214, 0, page_.m_hWnd, nullptr),
              static_cast<BOOL>(100 + kItems - 1));
    EXPECT_TRUE(scrolls);
    EXPECT_TRUE(lastHidden) << "the menu opens at its first items";
    EXPECT_GE(window.top, 0);
    EXPECT_LE(window.bottom, 240);
  }
  DestroyMenu(tall);
  platform::gdi::ResetScreen();
}

// A message that comes while the menu is open shows a box (a bad file handed
// over by a second start): the menu goes away at once and the box takes the
// taps, which the screen host posts through whatever holds the mouse.
TEST_F(MenuTrackTest, AMessageBoxOverAnOpenMenuEndsTheMenuAndTakesTheTaps) {
  int answer = 0;
  // Stands in for the window that receives such a message. The box is opened from its procedure,
  // and so inside the menu's own message loop.
  HWND courier = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 10, 10, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg != WM_APP) return false;
    answer = MessageBox(page_.m_hWnd, u"The file is not a valid data file.", u"Quendrix", MB_OKCANCEL);
    return true;
  });
  // Starts at the failing value, so the test also fails if the question never comes.
  bool menuShown = true;
  HWND capture = nullptr;
  // Called while the box is up, which is the moment to look for the menu and the capture.
  // Returning nullopt gives no answer, so the box has to be ended by the input posted here.
  platform::ScopedDialogAutoAnswer answers([&](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
    menuShown = FindWindow(u"VorbelPopupMenu", nullptr) != nullptr;
    capture = GetCapture();
    RECT ok{};
    GetWindowRect(GetDlgItem(q.window, IDOK), &ok);
    const POINT pt{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
    // Should the taps go astray, the box still ends (with Cancel).
    platform::gui::PostKeyInput(VK_ESCAPE, true);
    platform::gui::PostKeyInput(VK_ESCAPE, false);
    return std::nullopt;
  });
  menuHook_.emplace([&](HWND, HMENU, int level) {
    // Posted and not sent, so that the box comes while the menu is being tracked and not from
    // within the hook.
    if (level == 0) PostMessage(courier, WM_APP, 0, 0);
  });
  EXPECT_EQ(Track(), 0u);
  EXPECT_FALSE(menuShown) << "the menu stayed over the box";
  EXPECT_EQ(capture, nullptr) << "the menu kept the mouse";
  EXPECT_EQ(answer, IDOK) << "the tap on OK did not reach the box";
  DestroyWindow(courier);
}

// A modal window over a window that another owns ends a menu one of its
// controls opened (the control's top window is the owned one, not the owner).
TEST_F(MenuTrackTest, CancelModeOnAnOwnedWindowEndsTheMenuOfItsControl) {
  HWND owned = MakePaintWindow(page_.m_hWnd, WS_POPUP | WS_VISIBLE, 40, 40, 300, 300);
  // The menu's owner is this child, two steps away from the page: its top window is the owned one,
  // whose owner is the page.
  HWND control = MakePaintWindow(owned, WS_CHILD | WS_VISIBLE, 10, 10, 100, 30);
  ASSERT_EQ(GetWindow(owned, GW_OWNER), page_.m_hWnd);
  bool menuShown = true;
  HWND courier = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 10, 10, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg != WM_APP) return false;
    // Sent, so the menu must already be gone when the next line looks for it.
    SendMessage(owned, WM_CANCELMODE, 0, 0);
    menuShown = FindWindow(u"VorbelPopupMenu", nullptr) != nullptr;
    // Should the menu stay, Escape still ends it.
    platform::gui::PostKeyInput(VK_ESCAPE, true);
    platform::gui::PostKeyInput(VK_ESCAPE, false);
    return true;
  });
  menuHook_.emplace([&](HWND, HMENU, int level) {
    if (level == 0) PostMessage(courier, WM_APP, 0, 0);
  });
  // A cancelled menu gives 0, the same as one closed without a choice.
  EXPECT_EQ(::TrackPopupMenu(menu_.GetSubMenu(0)->m_hMenu, TPM_RETURNCMD, 20, 40, 0, control, nullptr), 0);
  EXPECT_FALSE(menuShown) << "the menu stayed open";
  DestroyWindow(courier);
  DestroyWindow(owned);
}

TEST_F(MenuTrackTest, PictureOfATrackedPopup) {
  // A check mark and a greyed item, so that the picture covers both.
  page_.m_bFlagged = TRUE;
  page_.m_bCanRename = FALSE;
  bool pictured = false;
  Script({{0, 4}, {1, 1}}, [&](HWND, HMENU, int level) {
    // At level 1 the pop-up and its sub-menu are both open, and the tap that closes them is posted
    // only after this callback returns.
    if (level != 1) return;
    EXPECT_TRUE(vorbel::test::ScreenMatchesPicture("platform/popup-menu.png"));
    pictured = true;
  });
  EXPECT_EQ(Track(TPM_RETURNCMD, 40, 60), static_cast<UINT>(ID_FW_VIEW_B));
  // Without this the test would pass with no comparison made if the sub-menu never opened.
  EXPECT_TRUE(pictured);
}

}  // namespace
