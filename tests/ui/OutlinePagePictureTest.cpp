// How the outline page looks: one file of tasks in each of the ten views,
// zoomed with the additional toolbar, on the normal screen, and with its
// menus open (the menu bar's three menus, the More menu with its Other
// sub-menu, the row menu). The pictures are tests/fixtures/ui/outline_*.png
// (VORBEL_UPDATE_FIXTURES=1 rewrites them); the page sits above its menu
// bar as in the main window, on Wednesday 15 May 2024, 10:00.
#include "tests/ui/OutlinePageTestSupport.h"

#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/shell/CommandBar.h"
#include "tests/platform/PaintTestSupport.h"
#include "tests/support/Picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace vorbel::test {
namespace {

class OutlinePagePictureTest : public OutlinePageTest {
 protected:
  std::string Name(const std::string& what) const {
    return "ui/outline_" + what + "_" + std::to_string(width_) + "x" + std::to_string(height_) + ".png";
  }
  // Shows the menu; at `openSub` (a position) its sub-menu is opened too;
  // the picture is taken of the last menu shown, then everything closes.
  void PictureOfMenu(const std::string& what, int openSub, const std::function<void()>& open) {
    bool taken = false;
    std::optional<platform::gui::ScopedMenuTrackHook> hook(std::in_place, [&](HWND window, HMENU, int level) {
      if (level == 0 && openSub >= 0) {
        RECT rc = platform::gui::MenuWindowItemRect(window, openSub);
        POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ClientToScreen(window, &pt);
        platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
        platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
        return;
      }
      EXPECT_TRUE(ScreenMatchesPicture(Name(what)));
      taken = true;
      for (int i = 0; i <= level; ++i) {
        platform::gui::PostKeyInput(VK_ESCAPE, true);
        platform::gui::PostKeyInput(VK_ESCAPE, false);
      }
    });
    open();
    hook.reset();
    Pump();
    EXPECT_TRUE(taken) << what << ": no menu was shown";
  }
  // Taps the menu bar's button of the menu at `index`.
  void OpenBarMenu(int index) {
    CCeCommandBar& bar = page_->GetCommandBar();
    RECT rc{};
    bar.SendMessage(TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rc));
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(bar.m_hWnd, &pt);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
    Pump();
  }
};

TEST_F(OutlinePagePictureTest, EachView) {
  AddSampleTasks();
  MakePage();
  Select(u"Write the first draft");
  EXPECT_TRUE(ScreenMatchesPicture(Name("all")));
  const struct {
    int view;
    const char* name;
  } views[] = {{OUTLINE_VIEW_GOALS, "goals"},       {OUTLINE_VIEW_PROJECTS, "projects"},
               {OUTLINE_VIEW_START_DATE, "start"},  {OUTLINE_VIEW_DUE_DATE, "due"},
               {OUTLINE_VIEW_COMPLETED_BY_PROJECTS, "completed_by_projects"},
               {OUTLINE_VIEW_CREATED, "created"},   {OUTLINE_VIEW_MODIFIED, "modified"},
               {OUTLINE_VIEW_COMPLETED, "completed"}, {OUTLINE_VIEW_NEXT_ALERT, "alerts"}};
  for (const auto& v : views) {
    page_->SetOutlineViewType(v.view);
    Pump();
    EXPECT_TRUE(ScreenMatchesPicture(Name(v.name))) << v.name;
  }
}

TEST_F(OutlinePagePictureTest, ZoomedWithTheAdditionalToolbar) {
  AddSampleTasks();
  MakePage();
  Select(u"Quarterly report");
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_ZOOM_IN);
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_TOGGLE_EXTRA_BAR);
  FitPage();
  Select(u"Write the first draft");
  EXPECT_TRUE(ScreenMatchesPicture(Name("zoomed")));
}

TEST_F(OutlinePagePictureTest, OnTheNormalScreen) {
  StartScreen(240, 320);
  AddSampleTasks();
  MakePage();
  Select(u"Pay the rent");
  EXPECT_TRUE(ScreenMatchesPicture(Name("all")));
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_TOGGLE_EXTRA_BAR);
  FitPage();
  page_->SetOutlineViewType(OUTLINE_VIEW_DUE_DATE);
  Pump();
  EXPECT_TRUE(ScreenMatchesPicture(Name("due")));
}

TEST_F(OutlinePagePictureTest, TheMenus) {
  AddSampleTasks();
  MakePage();
  Select(u"Write the first draft");
  PictureOfMenu("file_menu", -1, [&] { OpenBarMenu(0); });
  PictureOfMenu("edit_menu", -1, [&] { OpenBarMenu(1); });
  PictureOfMenu("tools_menu", -1, [&] { OpenBarMenu(2); });
  // The More menu as the main view opens it: upward from the lower right.
  auto more = [&] {
    HMENU menu = page_->GetMoreMenu();
    ::TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, width_ - 5, height_ - (height_ >= 640 ? 52 : 26) - 34,
                     0, page_->m_hWnd, nullptr);
  };
  PictureOfMenu("more_menu", -1, more);
  PictureOfMenu("more_menu_other", 5, more);
  // The row menu, at the row held.
  HTREEITEM row = RowOf(u"Write the first draft");
  RECT rc{};
  page_->GetTree().GetItemRect(row, &rc, TRUE);
  POINT pt{rc.left + 20, rc.bottom};
  ::ClientToScreen(page_->GetTree().m_hWnd, &pt);
  PictureOfMenu("row_menu", -1, [&] { page_->OnContextMenuManual(pt.x, pt.y); });
}

// On the landscape screen the menus are taller than the screen: each opens
// on the screen at its first items between scroll arrows, and Up from the
// top brings its last item in (pictures of both ends).
TEST_F(OutlinePagePictureTest, TheMenusOnALandscapeScreenReachEveryItem) {
  StartScreen(320, 240);
  AddSampleTasks();
  MakePage();
  Select(u"Write the first draft");
  struct Menu {
    const char* name;
    std::function<void()> open;
  };
  const Menu menus[] = {
      {"edit_menu", [&] { OpenBarMenu(1); }},
      {"more_menu", [&] {
         ::TrackPopupMenu(page_->GetMoreMenu(), TPM_RIGHTALIGN | TPM_BOTTOMALIGN, width_ - 5, height_ - 26 - 34, 0,
                          page_->m_hWnd, nullptr);
       }},
  };
  for (const Menu& m : menus) {
    SCOPED_TRACE(m.name);
    RECT window{};
    bool scrolls = false;
    // Looks once the keys before it were handled: a message behind them.
    HWND looker = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 1, 1, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
      if (msg != WM_APP) return false;
      EXPECT_TRUE(ScreenMatchesPicture(Name(std::string(m.name) + "_end")));
      platform::gui::PostKeyInput(VK_ESCAPE, true);
      return true;
    });
    std::optional<platform::gui::ScopedMenuTrackHook> hook(std::in_place, [&](HWND menuWindow, HMENU, int) {
      ::GetWindowRect(menuWindow, &window);
      scrolls = platform::gui::MenuWindowScrolls(menuWindow);
      EXPECT_TRUE(ScreenMatchesPicture(Name(m.name)));
      platform::gui::PostKeyInput(VK_UP, true);
      ::PostMessage(looker, WM_APP, 0, 0);
    });
    m.open();
    hook.reset();
    Pump();
    ::DestroyWindow(looker);
    EXPECT_TRUE(scrolls);
    EXPECT_GE(window.top, 0);
    EXPECT_LE(window.bottom, height_);
  }
}

}  // namespace
}  // namespace vorbel::test
