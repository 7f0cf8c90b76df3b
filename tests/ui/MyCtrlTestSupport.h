// Helpers for the tests of the program's control classes: a framework parent
// window on the offscreen screen that reflects its controls' notifications
// and records what reaches it, the edit context menu of menu resource 144, a
// stand-in for the shell's tap-and-hold recogniser, and a look at each
// tracked menu (its item states, then a tap on one item or a dismissal).
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/rc/ResourceRegistry.h"
#include "platform/system/TickCount.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/support/Wait.h"
#include "ui/pages/ControlGestures.h"
#include "ui/pages/MyEdit.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vorbel::test {

// Menu 144 as far as the control classes use it: popup 6 "<CEdit>".
inline const platform::rc::ResourceScript* EditMenuScript() {
  using platform::rc::MenuItemTemplate;
  static const MenuItemTemplate autotext[] = {
      {u"&Date && Time", ID_AUTOTEXT_DATE_TIME, 0, 0, 0, false, nullptr, 0},
      {u"D&ate", ID_AUTOTEXT_DATE, 0, 0, 0, false, nullptr, 0},
      {u"&Time", ID_AUTOTEXT_TIME, 0, 0, 0, false, nullptr, 0},
  };
  static const MenuItemTemplate edit[] = {
      {u"&Undo", ID_EDIT_UNDO, 0, 0, 0, false, nullptr, 0},
      {u"", 0, MFT_SEPARATOR, 0, 0, false, nullptr, 0},
      {u"Cu&t", ID_EDIT_CUT, 0, 0, 0, false, nullptr, 0},
      {u"&Copy", ID_EDIT_COPY, 0, 0, 0, false, nullptr, 0},
      {u"&Paste", ID_EDIT_PASTE, 0, 0, 0, false, nullptr, 0},
      {u"C&lear", ID_EDIT_CLEAR, 0, 0, 0, false, nullptr, 0},
      {u"", 0, MFT_SEPARATOR, 0, 0, false, nullptr, 0},
      {u"&Select All", ID_EDIT_SELECT_ALL, 0, 0, 0, false, nullptr, 0},
      {u"", 0, MFT_SEPARATOR, 0, 0, false, nullptr, 0},
      {u"Insert Autotext", 0, 0, 0, 0, true, autotext, 3},
  };
  static const MenuItemTemplate placeholder[] = {{u"-", 1, 0, 0, 0, false, nullptr, 0}};
  static const MenuItemTemplate popups[] = {
      {u"<Outline - More>", 0, 0, 0, 0, true, placeholder, 1}, {u"<Outline - Tree>", 0, 0, 0, 0, true, placeholder, 1},
      {u"<Contexts - List>", 0, 0, 0, 0, true, placeholder, 1}, {u"<Todo - More>", 0, 0, 0, 0, true, placeholder, 1},
      {u"<Contexts - More>", 0, 0, 0, 0, true, placeholder, 1}, {u"<Todo - List>", 0, 0, 0, 0, true, placeholder, 1},
      {u"<CEdit>", 0, 0, 0, 0, true, edit, 10},                {u"<Drop>", 0, 0, 0, 0, true, placeholder, 1},
  };
  static const platform::rc::MenuTemplate menus[] = {{CMyEdit::kMenuResource, false, popups, 8}};
  static const platform::rc::ResourceScript script{"control classes test", nullptr, 0, nullptr, 0, nullptr, 0,
                                                   menus, 1};
  return &script;
}

// The parent of the controls under test: it reflects notifications and
// owner-draw requests to its controls and records what they leave to it.
class CHostWnd : public CWnd {
 public:
  std::vector<UINT> notices;          // WM_NOTIFY codes no control kept for itself
  std::vector<UINT> commands;         // WM_COMMAND notification codes
  std::vector<WPARAM> details;        // WM_SHOW_ITEM_DETAILS, by wParam

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (CWnd::OnNotify(wParam, lParam, pResult)) return TRUE;
    notices.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
    *pResult = 0;
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (lParam) commands.push_back(HIWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
  LRESULT OnShowItemDetails(WPARAM wParam, LPARAM) {
    details.push_back(wParam);
    return 0;
  }
  LRESULT OnDrawItemMessage(WPARAM, LPARAM lParam) {
    LRESULT result = FALSE;
    ReflectLastMsg(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem, &result);
    return result;
  }
  DECLARE_MESSAGE_MAP()
};

// What the stand-in recogniser saw and does: with `hold` set every tap is
// held, and the control's parent gets the context-menu gesture.
struct FakeShell {
  static FakeShell& Get() {
    static FakeShell shell;
    return shell;
  }
  bool hold = false;
  std::vector<POINT> taps;  // client points of the taps it was asked about
  std::vector<HWND> controls;

  static BOOL Recognize(HWND control, POINT screenPoint) {
    FakeShell& s = Get();
    POINT client = screenPoint;
    ScreenToClient(control, &client);
    s.taps.push_back(client);
    s.controls.push_back(control);
    if (!s.hold) return FALSE;
    NMRGINFO gesture{};
    gesture.hdr.hwndFrom = control;
    gesture.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    gesture.hdr.code = ui::kContextMenuGesture;
    gesture.ptAction = screenPoint;
    SendMessage(GetParent(control), WM_NOTIFY, gesture.hdr.idFrom, reinterpret_cast<LPARAM>(&gesture));
    return TRUE;
  }
  static BOOL ControlHook(HWND control, POINT screenPoint, DWORD_PTR) { return Recognize(control, screenPoint); }
};

// One look at a tracked menu: the enabled commands of its top level, then
// what the test does with it.
struct MenuLook {
  int shown = 0;
  HWND owner = nullptr;
  std::map<UINT, bool> enabled;  // command -> enabled
  UINT choose = 0;               // command to tap at level 0 (0: dismiss)
  int chooseSub = -1;            // with `choose` 0 and this set: open item 9, tap this position
};

class ControlClassTest : public ControlTest {
 protected:
  void SetUp() override {
    static platform::rc::ScriptRegistration menus(EditMenuScript());
    ControlTest::SetUp();
    FakeShell::Get() = FakeShell{};
    holdHook_.emplace(&FakeShell::ControlHook);
    menuHook_.emplace([this](HWND window, HMENU menu, int level) { OnMenu(window, menu, level); });
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr,
                               nullptr));
    host_.SetForegroundWindow();
  }
  void TearDown() override {
    menuHook_.reset();
    holdHook_.reset();
    host_.DestroyWindow();
    ControlTest::TearDown();
    for (UINT vk : {VK_RETURN, VK_CONTROL}) platform::gui::SetKeyDown(vk, false);
  }

  void OnMenu(HWND window, HMENU menu, int level) {
    if (level == 0) {
      ++look_.shown;
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        UINT id = GetMenuItemID(menu, i);
        if (id != 0 && id != static_cast<UINT>(-1))
          look_.enabled[id] = !(GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
      }
    }
    int position = -1;
    if (level == 0 && look_.choose) {
      for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (GetMenuItemID(menu, i) == look_.choose) position = i;
    } else if (level == 0 && look_.chooseSub >= 0) {
      position = 9;
    } else if (level == 1) {
      position = look_.chooseSub;
    }
    if (position < 0) {
      platform::gui::PostKeyInput(VK_ESCAPE, true);
      platform::gui::PostKeyInput(VK_ESCAPE, false);
      return;
    }
    RECT rc = platform::gui::MenuWindowItemRect(window, position);
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ClientToScreen(window, &pt);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
  }

  // A tap as the screen host delivers it, at a client point of `window`.
  static void TapAt(HWND window, POINT pt) {
    ClientToScreen(window, &pt);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
    PumpMessages();
  }

  // Holds Enter on the focus window, the loop running (timers included),
  // until the long press has acted (`done`), then lets it go.
  ::testing::AssertionResult HoldEnter(const std::function<bool()>& done) {
    platform::gui::PostKeyInput(VK_RETURN, true);
    ::testing::AssertionResult acted = PumpUntil("the long press of Enter to act", done);
    platform::gui::PostKeyInput(VK_RETURN, false);
    PumpMessages();
    return acted;
  }

  CHostWnd host_;
  MenuLook look_;
  std::optional<platform::controls::ScopedHoldRecognizer> holdHook_;
  std::optional<platform::gui::ScopedMenuTrackHook> menuHook_;
};

}  // namespace vorbel::test
