// Modal windows as a person meets them on the desktop (a private X server,
// the SDL2 host, xdotool's mouse and keys): a box shown over a dropped list
// takes the click on its OK, and once a dialog is closed the desktop's keys
// reach the window that had the focus before it, a menu opened next too.
#include "platform/gui/MenuApi.h"
#include "tests/platform/ModalTestSupport.h"
// Last: Xlib's macros (None, Always...) would clash with names above.
#include "tests/platform/desktop/DesktopTestSupport.h"

#include <atomic>
#include <string>

namespace vorbel::test {
namespace {

class DesktopModalTest : public DesktopTest {
 protected:
  // A click on the middle of the modal window's OK; should it go astray, the
  // watchdog closes the window, so that the test fails instead of hanging.
  INT_PTR RunClickedModal(ModalKind kind) {
    std::atomic<HWND> shown{nullptr};
    Watchdog watchdog("the modal window answered by a click on OK", [&] {
      if (HWND modal = shown.load()) PostMessage(modal, WM_CLOSE, 0, 0);
    });
    return RunModal(kind, parent_, [&](HWND modal) {
      shown = modal;
      HWND ok = GetDlgItem(modal, IDOK);
      RECT rc{};
      GetClientRect(ok, &rc);
      Click(ok, {rc.right / 2, rc.bottom / 2});
    });
  }
  // The desktop shows the screen before the first click.
  void StartDesktop() {
    ASSERT_EQ(SdlScreen::Start(), S_OK);
    ASSERT_TRUE(PumpUntil("the desktop window showing the screen",
                          [&] { return DifferingPixels(display_.name()) == 0; }, kDesktopPace));
  }
  static bool Dropped(HWND combo) { return SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }
};

// The program drops a list, and a box comes over it.
TEST_F(DesktopModalTest, AModalWindowOverADroppedListTakesTheClickOnItsOk) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  HWND combo = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 200, 150, 120, 1);
  for (const char16_t* item : {u"Home", u"Work", u"Errands"})
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  for (ModalKind kind : kModalKinds) {
    SCOPED_TRACE(ModalKindName(kind));
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(Dropped(combo));
    EXPECT_EQ(RunClickedModal(kind), IDOK);
    EXPECT_FALSE(Dropped(combo));
  }
}

// Task details > ok, then Down; Purge > Cancel, then a menu and Escape.
TEST_F(DesktopModalTest, AfterAModalWindowTheDesktopsKeysReachTheWindowThatHadTheFocus) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  HWND list = Make(u"LISTBOX", u"", WS_TABSTOP | LBS_NOTIFY, 10, 200, 150, 100, 2);
  for (const char16_t* task : {u"Buy milk", u"Call Ann", u"File taxes", u"Plan trip"})
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(task));
  SendMessage(list, LB_SETCURSEL, 0, 0);
  SetFocus(list);
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 1, u"Undo");
  AppendMenu(menu, MF_STRING, 2, u"Cut");
  int selection = 0;
  for (ModalKind kind : kModalKinds) {
    SCOPED_TRACE(ModalKindName(kind));
    EXPECT_EQ(RunClickedModal(kind), IDOK);
    EXPECT_EQ(GetFocus(), list);
    Keys({"Down"});
    ++selection;
    EXPECT_TRUE(PumpUntil("the selection moved by Down",
                          [&] { return SendMessage(list, LB_GETCURSEL, 0, 0) == selection; }, kDesktopPace));

    RunClickedModal(kind);
    // The menu's loop takes the key; should it go nowhere, a tap beside the menu ends it.
    Watchdog watchdog("the menu closed by Escape", [] {
      platform::gui::PostMouseInput(WM_LBUTTONDOWN, POINT{230, 310}, MK_LBUTTON);
      platform::gui::PostMouseInput(WM_LBUTTONUP, POINT{230, 310}, 0);
    });
    platform::gui::ScopedMenuTrackHook hook([&](HWND, HMENU, int level) {
      if (level == 0) Keys({"Escape"});
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 40, 0, parent_, nullptr), 0);
  }
  DestroyMenu(menu);
}

}  // namespace
}  // namespace vorbel::test
