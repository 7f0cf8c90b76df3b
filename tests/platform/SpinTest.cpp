#include "tests/platform/ControlTestSupport.h"

#include "platform/base/Locale.h"

namespace vorbel::test {
namespace {

class SpinTest : public ControlTest {
 protected:
  // A number field with a spin after it that takes it as its buddy.
  HWND MakePair(DWORD spinStyle) {
    edit_ = Make(u"EDIT", u"", WS_BORDER, 10, 10, 120, 30, 50);
    return Make(u"msctls_updown32", u"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | spinStyle, 200, 10, 20, 30, 51);
  }
  HWND edit_ = nullptr;
  platform::ScopedTestLocale locale_{LCID_EN_US};
};

TEST_F(SpinTest, TheUpArrowStepsTheBuddyAndTellsTheParentUntilTheEnd) {
  HWND spin = MakePair(UDS_ALIGNRIGHT);
  RECT e{}, s{};
  GetWindowRect(edit_, &e);
  GetWindowRect(spin, &s);
  EXPECT_EQ(e.right, s.left);  // the spin sits inside the field's old right edge
  EXPECT_EQ(100, e.right - e.left);  // and the field gave up the spin's width
  EXPECT_EQ(s.bottom - s.top, e.bottom - e.top);
  EXPECT_EQ(reinterpret_cast<LRESULT>(edit_), SendMessage(spin, UDM_GETBUDDY, 0, 0));

  SendMessage(spin, UDM_SETRANGE, 0, MAKELPARAM(999, 1));
  SendMessage(spin, UDM_SETPOS, 0, MAKELPARAM(998, 0));
  EXPECT_EQ(u"998", TextOf(edit_));
  notices_.clear();
  Tap(spin, 10, 3);
  EXPECT_EQ(u"999", TextOf(edit_));
  std::erase_if(notices_, [](const Notice& n) { return n.message == WM_COMMAND; });  // the field's own
  ASSERT_EQ(notices_.size(), 3u);
  EXPECT_EQ(notices_[0].code, UDN_DELTAPOS);
  EXPECT_EQ(notices_[1].message, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(notices_[1].code, static_cast<UINT>(SB_THUMBPOSITION));
  EXPECT_EQ(notices_[1].pos, 999);
  EXPECT_EQ(notices_[2].code, static_cast<UINT>(SB_ENDSCROLL));
  notices_.clear();
  Tap(spin, 10, 3);  // at the top: stays, nothing scrolled
  EXPECT_EQ(LOWORD(SendMessage(spin, UDM_GETPOS, 0, 0)), 999);
  EXPECT_EQ(Count(WM_VSCROLL, SB_THUMBPOSITION), 0);
  Tap(spin, 10, 27);
  EXPECT_EQ(u"998", TextOf(edit_));
}

TEST_F(SpinTest, WrapRefusalAndAnInvertedRange) {
  HWND spin = MakePair(UDS_WRAP);
  SendMessage(spin, UDM_SETRANGE32, 1, 5);
  SendMessage(spin, UDM_SETPOS32, 0, 5);
  Tap(spin, 10, 3);
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 1);  // wrapped to the other end

  notifyAnswer_ = 1;  // the parent refuses the step
  Tap(spin, 10, 3);
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 1);
  notifyAnswer_ = 0;

  HWND other = Make(u"msctls_updown32", u"", 0, 240, 10, 20, 30, 52);
  int lower = 0, upper = 0;
  SendMessage(other, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  EXPECT_EQ(100, lower);  // the platform's default runs from 100 up to 0
  EXPECT_EQ(0, upper);
  SendMessage(other, UDM_SETPOS, 0, 50);
  Tap(other, 10, 3);
  EXPECT_EQ(LOWORD(SendMessage(other, UDM_GETPOS, 0, 0)), 49);  // up goes towards 0
}

TEST_F(SpinTest, TheBuddysTextIsReadBackWithThousandsAndErrors) {
  HWND spin = MakePair(UDS_ARROWKEYS);
  SendMessage(spin, UDM_SETRANGE32, 0, 5000);
  SendMessage(spin, UDM_SETPOS32, 0, 1234);
  EXPECT_EQ(u"1,234", TextOf(edit_));
  SetWindowText(edit_, u"42");
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS, 0, 0), MAKELONG(42, 0));
  for (auto bad : {u"abc", u"", u"9999"}) {
    SetWindowText(edit_, bad);
    EXPECT_NE(HIWORD(SendMessage(spin, UDM_GETPOS, 0, 0)), 0);
    BOOL error = FALSE;
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 42);
    EXPECT_TRUE(error);
  }
  SetWindowText(edit_, u"2,000");
  Key(edit_, VK_UP);  // arrow keys typed into the buddy step the spin
  EXPECT_EQ(u"2,001", TextOf(edit_));
  DestroyWindow(spin);
  Key(edit_, VK_UP);  // the buddy is its own again
  EXPECT_EQ(u"2,001", TextOf(edit_));
}

}  // namespace
}  // namespace vorbel::test
