// CWnd objects attached to windows made elsewhere, and CenterWindow.
#include "platform/gui/Wnd.h"
#include "platform/gui/gdi/OffscreenScreen.h"

#include <gtest/gtest.h>

namespace {

TEST(WndAttach, AttachAndDetachLeaveTheWindowAlone) {
  HWND h = ::CreateWindowEx(0, AfxRegisterWndClass(0), u"Made elsewhere", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  {
    // The inner block ends while wnd holds no window, so its destructor has nothing to destroy and
    // the IsWindow check after the block can expect h to be alive.
    CWnd wnd;
    ASSERT_TRUE(wnd.Attach(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &wnd);
    CString title;
    wnd.GetWindowText(title);
    EXPECT_EQ(title, CString(u"Made elsewhere"));
    CWnd other;
    EXPECT_FALSE(other.Attach(h));  // one permanent object a window
    EXPECT_FALSE(wnd.Attach(h));    // and one window an object
    // Detach gives the handle back and clears both directions of the link: the map entry for h and
    // the object's own m_hWnd.
    EXPECT_EQ(wnd.Detach(), h);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
  }
  EXPECT_TRUE(::IsWindow(h));  // a detached object's end leaves the window
  {
    CWnd owner;
    ASSERT_TRUE(owner.Attach(h));
  }
  EXPECT_FALSE(::IsWindow(h));  // an attached object takes its window along
}

TEST(WndAttach, CenterWindowCentresOnTheOwnerOrTheParent) {
  platform::gdi::OffscreenScreen::Start();
  CWnd owner, popup, child;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 40, 40, 400, 500, nullptr, nullptr));
  ASSERT_TRUE(popup.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 200, 100, owner.m_hWnd, nullptr));
  ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD, 0, 0, 100, 50, owner.m_hWnd,
                             reinterpret_cast<HMENU>(1)));
  popup.CenterWindow();
  CRect rc;
  popup.GetWindowRect(&rc);
  // The spare room is (400 - 200) / 2 = 100 across and (500 - 100) / 2 = 200 down, added to the
  // owner's corner at 40, 40 to give 140, 240.
  EXPECT_EQ(rc.TopLeft(), CPoint(40 + 100, 40 + 200));
  child.CenterWindow();
  child.GetWindowRect(&rc);
  // GetWindowRect answers in screen coordinates, but a child is centred within its parent's client
  // area, so the rectangle is converted before the two are compared.
  owner.ScreenToClient(&rc);
  CRect client;
  owner.GetClientRect(&client);
  EXPECT_EQ(rc.TopLeft(), CPoint((client.Width() - 100) / 2, (client.Height() - 50) / 2));
  child.DestroyWindow();
  popup.DestroyWindow();
  owner.DestroyWindow();
}

}  // namespace
