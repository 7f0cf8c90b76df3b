// The More menu of each page with the real view and pages on a data file:
// a row tapped, a command chosen from the More menu its button opens, then the
// arrow keys move the page's selection as they did before the menu, on
// every screen the program runs on.
#include "app/AppContext.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/ListViewMessages.h"
#include "platform/gui/controls/TreeViewMessages.h"
#include "resources/include/contexts_page.rh"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"
#include "tests/vorbel/commands/ViewFrameSupport.h"
#include "ui/pages/DlgPage.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorbel::test;

namespace {

class ViewMoreMenuTest : public ScreenViewFrameTest {
 protected:
  void SetUp() override {
    ScreenViewFrameTest::SetUp();
    MakeDataFile(DocPath("Work.vbd"), 3, 3);
    OpenFile(DocPath("Work.vbd"));
  }

  static void TapAt(POINT screen) {
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, screen, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, screen, 0);
    PumpMessages();
  }
  static void Key(UINT vk, bool handled = true) {
    platform::gui::PostKeyInput(vk, true);
    platform::gui::PostKeyInput(vk, false);
    if (handled) PumpMessages();
  }
  // Taps the More button and chooses `command` in the menu it opens (by the
  // keys: on a small screen the item may lie beyond the menu's scroll arrow).
  void ChooseFromMore(UINT command) {
    bool chosen = false;
    {
      platform::gui::ScopedMenuTrackHook choose([&](HWND, HMENU menu, int level) {
        int downs = 0;
        for (int i = 0; level == 0 && !chosen && i < GetMenuItemCount(menu); ++i) {
          UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
          if (state & MF_POPUP) state &= 0xFF;  // the high byte counts the sub-menu's items
          if (!(state & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) ++downs;
          chosen = GetMenuItemID(menu, i) == command;
        }
        for (int i = 0; chosen && i < downs; ++i) Key(VK_DOWN, false);
        Key(chosen ? VK_RETURN : VK_ESCAPE, false);  // the menu closes all the same
      });
      CMyButton& more = m_view->GetMoreButton();
      CRect rc;
      more.GetClientRect(&rc);
      POINT pt = rc.CenterPoint();
      more.ClientToScreen(&pt);
      TapAt(pt);
    }
    PumpMessages();
    EXPECT_TRUE(chosen) << "the More menu did not offer command " << command;
  }
};

// The selected row of a page's list (a tree or a list view) by its place
// among the rows shown: 0 the first, -1 none.
int SelectedRow(HWND list) {
  if (SendMessage(list, TVM_GETCOUNT, 0, 0) > 0) {
    auto caret = reinterpret_cast<HTREEITEM>(SendMessage(list, TVM_GETNEXTITEM, TVGN_CARET, 0));
    int row = 0;
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessage(list, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item != nullptr;
         item = reinterpret_cast<HTREEITEM>(
             SendMessage(list, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item))), ++row) {
      if (item == caret) return row;
    }
    return -1;
  }
  return static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Where the first row of a page's list is, in screen coordinates.
POINT FirstRow(HWND list) {
  RECT rc{};
  if (auto first = reinterpret_cast<HTREEITEM>(SendMessage(list, TVM_GETNEXTITEM, TVGN_ROOT, 0))) {
    *reinterpret_cast<HTREEITEM*>(&rc) = first;
    SendMessage(list, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc));
  } else {
    rc.left = LVIR_LABEL;
    SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc));
  }
  POINT pt{rc.left + 5, (rc.top + rc.bottom) / 2};  // into the caption, past its margin
  ClientToScreen(list, &pt);
  return pt;
}

}  // namespace

// A tap selects the first row; a switch from the More menu (the page's
// "Show ..." entries) leaves the focus in the list, so Down moves the
// selection to the second row and Up back (the More button kept the focus:
// the selection turned grey and the keys did nothing until the list was
// tapped again).
TEST_P(ViewMoreMenuTest, AfterACommandFromTheMoreMenuTheKeysMoveTheListsSelection) {
  MakeFrame();
  ASSERT_FALSE(HasFatalFailure());
  PumpMessages();
  const struct {
    int page;
    UINT command;
  } cases[] = {{0, ID_OUTLINE_SHOW_STARS}, {1, ID_TODO_SHOW_STARS}, {2, ID_CONTEXTS_SHOW_NOTES}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    m_view->ShowPage(c.page);
    PumpMessages();
    auto* page = dynamic_cast<CDlgPage*>(m_view->GetActivePage());
    ASSERT_NE(page, nullptr);
    CWnd* list = page->GetMainControl();
    ASSERT_NE(list, nullptr);
    // The to-do list shows the outline's task selected already: a tap there would edit it.
    if (SelectedRow(list->m_hWnd) != 0) TapAt(FirstRow(list->m_hWnd));
    ASSERT_EQ(SelectedRow(list->m_hWnd), 0) << "the tap did not select the first row";
    const auto checked = [&] { return (GetMenuState(page->GetMoreMenu(), c.command, MF_BYCOMMAND) & MF_CHECKED) != 0; };
    const bool before = checked();
    ChooseFromMore(c.command);
    EXPECT_NE(checked(), before) << "the switch was not turned";
    EXPECT_EQ(::GetFocus(), list->m_hWnd) << "the list lost the keys";
    Key(VK_DOWN);
    EXPECT_EQ(SelectedRow(list->m_hWnd), 1) << "Down did not move the selection";
    Key(VK_UP);
    EXPECT_EQ(SelectedRow(list->m_hWnd), 0) << "Up did not move the selection";
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ViewMoreMenuTest, ProgramScreens(), ScreenName);
