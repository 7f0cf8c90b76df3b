// What the tests of the document list's bar share: taps on the screen, where
// a bar's buttons lie, and a look from inside a modal loop for the About box
// that the bar's Tools menu opens.
#pragma once

#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/Wnd.h"
#include "platform/shell/CommandBar.h"
#include "resources/include/framework_commands.rh"

#include <gtest/gtest.h>

#include <string>

namespace vorbel::test {

// A tap at a point of the screen, taken by the window under it as a screen
// host delivers it.
inline void TapScreen(POINT pt) {
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
}

// Where a button of a bar lies on the screen (its middle).
inline POINT BarButtonPoint(HWND bar, int index) {
  RECT rc{};
  ::SendMessage(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc));
  POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ::ClientToScreen(bar, &pt);
  return pt;
}

// Looks, from inside the modal loop of whatever opens, for the About box;
// notes it and whether it is in front, and closes it. Asks again until it is
// there.
class CAboutCloser : public CWnd {
 public:
  static constexpr UINT kLook = WM_APP + 7;
  BOOL Make() { return CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr); }
  bool m_bSeen = false;
  bool m_bInFront = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kLook) return CWnd::WindowProc(message, wParam, lParam);
    HWND about = ::FindWindow(nullptr, u"About Quendrix");
    if (about == nullptr || !::IsWindowVisible(about)) {
      if (++m_nLooks < 100000) PostMessage(kLook);
      return 0;
    }
    m_bSeen = true;
    m_bInFront = ::GetForegroundWindow() == about;
    ::PostMessage(about, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }

 private:
  int m_nLooks = 0;
};

// The bar's menu bar is Tools with its one item "About Quendrix...".
inline void ExpectToolsMenuWithAbout(HWND bar) {
  HMENU menu = CommandBar_GetMenu(bar, 0);
  ASSERT_NE(menu, nullptr) << "no menu on the bar";
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  TCHAR text[64] = {};
  GetMenuString(menu, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"Tools");
  HMENU tools = GetSubMenu(menu, 0);
  ASSERT_EQ(GetMenuItemCount(tools), 1);
  EXPECT_EQ(GetMenuItemID(tools, 0), static_cast<UINT>(ID_APP_ABOUT));
  GetMenuString(tools, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"&About Quendrix...");
}

// Taps the bar's first menu, then the menu's first item, as a person does;
// `pump` handles what the taps queued. The closer notes the About box that
// opens.
template <typename Pump>
void TapFirstMenuItem(HWND bar, CAboutCloser& closer, Pump pump) {
  platform::gui::ScopedMenuTrackHook pick([&](HWND window, HMENU, int level) {
    if (level != 0) return;
    RECT rc = platform::gui::MenuWindowItemRect(window, 0);
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(window, &pt);
    TapScreen(pt);
    closer.PostMessage(CAboutCloser::kLook);
  });
  pump();
  TapScreen(BarButtonPoint(bar, 0));
  pump();
}

// Taps Tools > About on the bar: the About box opens in front of the window
// the bar is on, and is closed.
template <typename Pump>
void ExpectAboutOpensInFront(HWND bar, Pump pump) {
  CAboutCloser closer;
  ASSERT_TRUE(closer.Make());
  TapFirstMenuItem(bar, closer, pump);
  EXPECT_TRUE(closer.m_bSeen) << "the About box opened";
  EXPECT_TRUE(closer.m_bInFront) << "in front of the list";
  closer.DestroyWindow();
}

}  // namespace vorbel::test
