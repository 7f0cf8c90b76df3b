// Every basic control on one window, written as a PNG for a person to look
// at. The committed picture is tests/fixtures/platform/controls.png; set
// VORBEL_UPDATE_FIXTURES=1 to rewrite it.
#include "tests/platform/ControlTestSupport.h"
#include "tests/support/Picture.h"

#include <cstdlib>
#include <filesystem>

namespace vorbel::test {
namespace {

using ControlGalleryTest = ControlTest;

// Builds controls as children of the fixture's 480 by 640 parent and uses messages to give several
// of them a state worth drawing. Messages are then pumped so that pending painting is done before
// the screen is compared with the stored picture. A changed position, text or state here therefore
// needs the picture rewritten too.
TEST_F(ControlGalleryTest, EveryControlOnOneWindow) {
  Make(u"STATIC", u"Task name:", SS_LEFT, 10, 10, 200, 24, 1);
  HWND edit = Make(u"EDIT", u"Buy milk", ES_AUTOHSCROLL | WS_BORDER, 10, 36, 300, 32, 2);
  // Selects characters 4 up to but not including 8, the word "milk", so the picture shows selected
  // text.
  SendMessage(edit, EM_SETSEL, 4, 8);
  Make(u"BUTTON", u"Details", BS_GROUPBOX, 10, 76, 460, 150, 3);
  HWND check = Make(u"BUTTON", u"Completed", BS_AUTOCHECKBOX, 20, 100, 200, 30, 4);
  SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
  Make(u"BUTTON", u"Low", BS_AUTORADIOBUTTON | WS_GROUP, 240, 100, 100, 30, 5);
  HWND high = Make(u"BUTTON", u"High", BS_AUTORADIOBUTTON, 350, 100, 100, 30, 6);
  SendMessage(high, BM_SETCHECK, BST_CHECKED, 0);
  // The height of 250 includes the list that drops down, not just the closed field, which is why
  // it may reach over the list box below.
  HWND combo = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST, 20, 140, 200, 250, 7);
  for (auto s : {u"Home", u"Work", u"Errands"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  HWND slider = Make(u"msctls_trackbar32", u"", TBS_AUTOTICKS, 240, 140, 220, 60, 8);
  SendMessage(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  // Ticks every 25 over 0 to 100 put one at 75, where the thumb is set next.
  SendMessage(slider, TBM_SETTICFREQ, 25, 0);
  SendMessage(slider, TBM_SETPOS, TRUE, 75);
  HWND list = Make(u"LISTBOX", u"", WS_BORDER | LBS_NOTIFY, 10, 240, 220, 150, 9);
  for (auto s : {u"Monday", u"Tuesday", u"Wednesday", u"Thursday"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(list, LB_SETCURSEL, 2, 0);
  HWND progress = Make(u"msctls_progress32", u"", WS_BORDER, 240, 240, 230, 30, 10);
  SendMessage(progress, PBM_SETPOS, 60, 0);
  Make(u"BUTTON", u"OK", BS_DEFPUSHBUTTON, 240, 340, 110, 44, 1);
  Make(u"BUTTON", u"Cancel", BS_PUSHBUTTON, 360, 340, 110, 44, 2);
  PumpMessages();
  EXPECT_TRUE(ScreenMatchesPicture("platform/controls.png"));
}

}  // namespace
}  // namespace vorbel::test
