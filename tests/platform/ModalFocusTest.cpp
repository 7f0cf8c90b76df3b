// A modal window that closes gives the focus back to the window that had it
// before (a message box, a dialog box, a CDialog; answered by a tap or by
// Escape): the keys go on reaching it, and a menu opened next takes them.
#include "platform/gui/MenuApi.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/platform/ModalTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace vorbel::test {
namespace {

class ModalFocusTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    edit_ = Make(u"EDIT", u"", WS_TABSTOP | WS_BORDER, 10, 10, 200, 30, 1);
    list_ = Make(u"LISTBOX", u"", WS_TABSTOP | LBS_NOTIFY, 10, 400, 200, 120, 2);
    for (const char16_t* task : {u"Buy milk", u"Call Ann", u"File taxes"})
      SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(task));
    SendMessage(list_, LB_SETCURSEL, 0, 0);
    SetFocus(list_);
    ASSERT_EQ(GetFocus(), list_);
  }

  // Down as the keyboard types it, to whatever has the focus.
  void PressDown() {
    platform::gui::PostKeyInput(VK_DOWN, true);
    platform::gui::PostKeyInput(VK_DOWN, false);
    PumpMessages();
  }
  LRESULT Selection() const { return SendMessage(list_, LB_GETCURSEL, 0, 0); }

  HWND edit_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(ModalFocusTest, AClosedModalWindowGivesTheFocusBackAndDownMovesTheSelection) {
  for (ModalKind kind : kModalKinds) {
    for (bool byTap : {true, false}) {
      SCOPED_TRACE(std::string(ModalKindName(kind)) + (byTap ? ", OK tapped" : ", Escape"));
      SendMessage(list_, LB_SETCURSEL, 0, 0);
      const INT_PTR answer = RunModal(kind, parent_, [&](HWND modal) {
        if (byTap) return PostTapOnOk(modal);
        platform::gui::PostKeyInput(VK_ESCAPE, true);
        platform::gui::PostKeyInput(VK_ESCAPE, false);
      });
      EXPECT_EQ(answer, byTap ? IDOK : IDCANCEL);
      EXPECT_EQ(GetActiveWindow(), parent_);
      EXPECT_EQ(GetFocus(), list_) << "the focus did not come back to the list";
      PressDown();
      EXPECT_EQ(Selection(), 1) << "Down did not reach the list";
    }
  }
}

// Tools > Purge > Cancel, then a menu: Escape closes it, for the keys reach
// the focus window again and the menu takes them from there.
TEST_F(ModalFocusTest, AMenuOpenedAfterAModalWindowClosedTakesTheKeys) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 1, u"Undo");
  AppendMenu(menu, MF_STRING, 2, u"Cut");
  for (ModalKind kind : kModalKinds) {
    SCOPED_TRACE(ModalKindName(kind));
    RunModal(kind, parent_, [](HWND) {
      platform::gui::PostKeyInput(VK_ESCAPE, true);
      platform::gui::PostKeyInput(VK_ESCAPE, false);
    });
    HWND keyTarget = nullptr;
    platform::gui::ScopedMenuTrackHook hook([&](HWND, HMENU, int level) {
      if (level != 0) return;
      keyTarget = platform::gui::PostKeyInput(VK_ESCAPE, true);
      platform::gui::PostKeyInput(VK_ESCAPE, false);
      // Should the key go nowhere, a tap beside the menu still ends it.
      platform::gui::PostMouseInput(WM_LBUTTONDOWN, POINT{470, 630}, MK_LBUTTON);
      platform::gui::PostMouseInput(WM_LBUTTONUP, POINT{470, 630}, 0);
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 200, 0, parent_, nullptr), 0);
    EXPECT_EQ(keyTarget, list_) << "Escape went elsewhere than to the focus window";
  }
  DestroyMenu(menu);
}

// A window that had the focus but cannot take it any more when the modal
// window closes leaves it to its top window.
TEST_F(ModalFocusTest, AFocusWindowGoneHiddenOrDisabledLeavesTheFocusToItsTopWindow) {
  struct Case {
    const char* what;
    void (*change)(HWND);
  };
  const Case cases[] = {
      {"destroyed", [](HWND h) { DestroyWindow(h); }},
      {"hidden", [](HWND h) { ShowWindow(h, SW_HIDE); }},
      {"disabled", [](HWND h) { EnableWindow(h, FALSE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND doomed = Make(u"EDIT", u"", WS_TABSTOP | WS_BORDER, 10, 100, 200, 30, 3);
    SetFocus(doomed);
    RunModal(ModalKind::kDoModal, parent_, [&](HWND modal) {
      c.change(doomed);
      PostTapOnOk(modal);
    });
    EXPECT_EQ(GetFocus(), parent_);
    if (IsWindow(doomed)) DestroyWindow(doomed);
  }
}

}  // namespace
}  // namespace vorbel::test
