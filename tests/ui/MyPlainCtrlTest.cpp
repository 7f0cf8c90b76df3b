// The wrappers without behaviour of their own: each subclasses its control,
// knows its class, and leaves taps to the control.
#include "tests/ui/MyCtrlTestSupport.h"

#include "ui/pages/MyButton.h"
#include "ui/pages/MyDateTimeCtrl.h"
#include "ui/pages/MyProgressCtrl.h"
#include "ui/pages/MySliderCtrl.h"
#include "ui/pages/MySpinButtonCtrl.h"
#include "ui/pages/MyStatic.h"

namespace vorbel::test {
namespace {

using MyPlainCtrlTest = ControlClassTest;

// Attaches each wrapper class to an existing control and checks that the window then belongs to
// that wrapper and that it reports its own class name. A second test creates a button through its
// wrapper and taps it with the shell ready to report a hold. A failed ASSERT in the helper ends
// just that control's check, and the remaining ones still run.
template <class Wrapper>
void ExpectWrapped(HWND control, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_NE(control, nullptr);
  Wrapper wrapper;
  ASSERT_TRUE(wrapper.SubclassWindow(control));
  EXPECT_TRUE(wrapper.IsKindOf(RUNTIME_CLASS(CWnd)));
  // The permanent map finds this very object, not a temporary one made for the handle.
  EXPECT_EQ(CWnd::FromHandlePermanent(control), &wrapper);
  EXPECT_STREQ(wrapper.GetRuntimeClass()->m_lpszClassName, name);
  // The control outlives `wrapper`, so it must be detached before the object goes out of scope.
  wrapper.UnsubclassWindow();
}

TEST_F(MyPlainCtrlTest, EachWrapsItsControl) {
  ExpectWrapped<CMyButton>(Make(u"BUTTON", u"OK", BS_PUSHBUTTON, 10, 10, 80, 30, 1), "CMyButton");
  ExpectWrapped<CMyStatic>(Make(u"STATIC", u"label", SS_NOTIFY, 10, 50, 80, 20, 2), "CMyStatic");
  ExpectWrapped<CMyDateTimeCtrl>(Make(u"SysDateTimePick32", u"", 0, 10, 80, 150, 25, 3), "CMyDateTimeCtrl");
  ExpectWrapped<CMyProgressCtrl>(Make(u"msctls_progress32", u"", 0, 10, 110, 150, 20, 4), "CMyProgressCtrl");
  ExpectWrapped<CMySliderCtrl>(Make(u"msctls_trackbar32", u"", 0, 10, 140, 150, 30, 5), "CMySliderCtrl");
  ExpectWrapped<CMySpinButtonCtrl>(Make(u"msctls_updown32", u"", 0, 170, 140, 20, 30, 6), "CMySpinButtonCtrl");
}

TEST_F(MyPlainCtrlTest, TapsReachTheControl) {
  CMyButton button;
  ASSERT_TRUE(button.Create(u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, {10, 10, 90, 40}, &host_, 7));
  FakeShell::Get().hold = true;  // the wrappers ask no gesture
  TapAt(button.m_hWnd, {20, 10});
  // One click arrives although holding is on, so no gesture came between the tap and the button.
  EXPECT_EQ(std::count(host_.commands.begin(), host_.commands.end(), UINT(BN_CLICKED)), 1);
  EXPECT_TRUE(FakeShell::Get().taps.empty());
}

}  // namespace
}  // namespace vorbel::test
