// The outline page on the desktop: under a private X server with the SDL2
// host, a person taps a task, opens the More menu and switches to the
// due-date view with the mouse (xdotool). After each step the desktop window
// shows exactly what the offscreen screen holds, and that is the committed
// picture of the same state (OutlinePagePictureTest's file and pictures).
#include "tests/ui/OutlinePageTestSupport.h"

#include "platform/gui/HookGuards.h"
#include "tests/support/Picture.h"
#include "tests/support/Wait.h"
// Last: Xlib's macros (None, Always...) would clash with names above.
#include "tests/platform/desktop/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace vorbel::test {
namespace {

class OutlinePageDesktopTest : public OutlinePageTest {
 protected:
  void SetUp() override {
    if (!display_.name().empty()) {
      ::setenv("DISPLAY", display_.name().c_str(), 1);
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    OutlinePageTest::SetUp();
  }
  void TearDown() override {
    SdlScreen::Stop();
    OutlinePageTest::TearDown();
  }

  // A click of the desktop's mouse at a point of the device screen.
  void ClickAt(POINT screenPoint) {
    SdlScreen::Placement at = SdlScreen::GetPlacement();
    const int x = at.x + static_cast<int>(screenPoint.x * at.scale);
    const int y = at.y + static_cast<int>(screenPoint.y * at.scale);
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}), 0);
  }
  // The desktop window shows the screen as it is, and that is the picture.
  void ExpectDesktopShows(const std::string& picture) {
    ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
    ASSERT_TRUE(WaitWithin("a second frame: everything painted shown", SdlScreen::WaitForFrame));
    EXPECT_EQ(DifferingPixels(display_.name()), 0) << picture;
    EXPECT_TRUE(ScreenMatchesPicture(picture));
  }
  bool HasDisplay() const { return !display_.name().empty(); }

  VirtualDisplay display_;
};

TEST_F(OutlinePageDesktopTest, ATapSelectsAndTheMoreMenuSwitchesToTheDueDateView) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  AddSampleTasks();
  MakePage();
  // A tap before the desktop shows the window is lost, and a busy machine maps it late.
  ASSERT_TRUE(PumpUntil("the desktop window showing the page", [&] { return DifferingPixels(display_.name()) == 0; },
                        kDesktopPace));

  // Tap the task's caption.
  RECT rc{};
  ASSERT_TRUE(page_->GetTree().GetItemRect(RowOf(u"Write the first draft"), &rc, TRUE));
  POINT caption{rc.left + 30, (rc.top + rc.bottom) / 2};
  ::ClientToScreen(page_->GetTree().m_hWnd, &caption);
  ClickAt(caption);
  ASSERT_TRUE(PumpUntil("the tapped task selected", [&] {
    CTodoItem* task = page_->GetSelectedItem();
    return task != nullptr && task->GetCaption() == u"Write the first draft";
  }, kDesktopPace));
  page_->UpdateToolbars();  // as the program's message loop does when it falls idle
  ExpectDesktopShows("ui/outline_all_480x640.png");

  // The More menu as the main view opens it; "Other", then "By due date".
  UINT chosen = 0;
  {
    platform::gui::ScopedMenuTrackHook tapMenu([&](HWND window, HMENU, int level) {
      ExpectDesktopShows(level == 0 ? "ui/outline_more_menu_480x640.png" : "ui/outline_more_menu_other_480x640.png");
      RECT item = platform::gui::MenuWindowItemRect(window, level == 0 ? 5 : 1);
      POINT pt{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
      ::ClientToScreen(window, &pt);
      ClickAt(pt);
    });
    chosen = ::TrackPopupMenu(page_->GetMoreMenu(), TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RETURNCMD, width_ - 5,
                              height_ - 52 - 34, 0, page_->m_hWnd, nullptr);
  }
  EXPECT_EQ(chosen, static_cast<UINT>(ID_OUTLINE_VIEW_DUE_DATE));
  page_->SendMessage(WM_COMMAND, chosen);
  ASSERT_TRUE(PumpUntil("the due-date view", [&] { return page_->GetOutlineViewType() == OUTLINE_VIEW_DUE_DATE; },
                        kDesktopPace));
  Pump();  // the rebuild's posted selection
  ExpectDesktopShows("ui/outline_due_480x640.png");
}

}  // namespace
}  // namespace vorbel::test
