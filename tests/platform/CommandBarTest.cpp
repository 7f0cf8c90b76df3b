// The command bar on the offscreen screen: menu buttons drop their menus,
// toolbar buttons and an inserted combo box route their commands to the
// owner, and the toolbar messages the pages use.
#include "platform/gui/MenuApi.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/InputPanel.h"
#include "platform/shell/ShellDialog.h"
#include "platform/gui/DialogBox.h"
#include "platform/shell/ToolTipWindow.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/platform/TapSupport.h"
#include "tests/support/Picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

using namespace vorbel::test;

constexpr int kDetails = 32837, kCaption = 32888, kToggle = 32851, kGrey = 32849;
constexpr UINT kNew = 101, kOpen = 102, kCopy = 201, kPaste = 202;

class CommandBarTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    platform::shell::RegisterShellClasses();
  }
  void TearDown() override {
    menuHook_.reset();
    if (strip_) DeleteObject(strip_);
    ControlTest::TearDown();
  }

  // "File" (New, Open) and "Edit" (Copy, Paste).
  static HMENU MakeMenuBar() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kNew, u"&New");
    AppendMenu(file, MF_STRING, kOpen, u"&Open");
    HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING, kCopy, u"&Copy");
    AppendMenu(edit, MF_STRING, kPaste, u"&Paste");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), u"&Edit");
    return bar;
  }
  // Three 16 x 15 pictures in red, green and blue on the grey that shows the face.
  HBITMAP MakeStrip() {
    strip_ = CreateBitmap(48, 15, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, strip_);
    RECT all{0, 0, 48, 15};
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    COLORREF colors[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};
    for (int i = 0; i < 3; ++i) {
      RECT r{i * 16 + 3, 3, i * 16 + 13, 12};
      HBRUSH b = CreateSolidBrush(colors[i]);
      FillRect(dc, &r, b);
      DeleteObject(b);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return strip_;
  }
  // The outline's classic bar: File and Edit menus, then buttons.
  HWND MakeBar() {
    HWND bar = CommandBar_Create(nullptr, parent_, 0xE800);
    EXPECT_NE(bar, nullptr);
    EXPECT_TRUE(CommandBar_InsertMenubarEx(bar, nullptr, reinterpret_cast<LPTSTR>(MakeMenuBar()), 0));
    SendMessage(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(bar, TB_SETBUTTONSIZE, 0, MAKELONG(46, 44));
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(MakeStrip())};
    EXPECT_EQ(SendMessage(bar, TB_ADDBITMAP, 3, reinterpret_cast<LPARAM>(&add)), 0);
    TBBUTTON buttons[] = {
        {0, 0, 0, TBSTYLE_SEP, {}, 0, 0},
        {0, kDetails, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {1, kCaption, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {2, kToggle, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, 0},
        {0, kGrey, 0, TBSTYLE_BUTTON, {}, 0, 0},
    };
    EXPECT_TRUE(CommandBar_AddButtons(bar, 5, buttons));
    return bar;
  }
  static RECT ItemRect(HWND bar, int index) {
    RECT rc{};
    SendMessage(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rc));
    return rc;
  }
  // Taps the menu button at `index` and, while its menu shows, item `item`.
  void DropAndChoose(HWND bar, int index, int item, std::function<void()> look = {}) {
    menuHook_.emplace([item, look](HWND window, HMENU, int level) {
      if (level != 0) return;
      if (look) look();
      RECT rc = platform::gui::MenuWindowItemRect(window, item);
      POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
      ClientToScreen(window, &pt);
      platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
      platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
    });
    PumpMessages();  // the screen is painted before the user taps
    RECT rc = ItemRect(bar, index);
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ClientToScreen(bar, &pt);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
    PumpMessages();
    platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
    PumpMessages();
  }
  bool Commanded(int id) const {
    for (const Notice& n : notices_) {
      if (n.message == WM_COMMAND && n.id == id) return true;
    }
    return false;
  }

  HBITMAP strip_ = nullptr;
  std::optional<platform::gui::ScopedMenuTrackHook> menuHook_;
};

TEST_F(CommandBarTest, ButtonsRouteTheirCommandsToTheOwner) {
  HWND bar = MakeBar();
  EXPECT_EQ(GetDlgCtrlID(bar), 0xE800);
  EXPECT_EQ(CommandBar_Height(bar), 52);  // 26, doubled on this screen
  TapAt(bar, ItemRect(bar, 3));  // the menus come first: File, Edit, separator, details...
  TapAt(bar, ItemRect(bar, 4));
  EXPECT_TRUE(Commanded(kDetails));
  EXPECT_TRUE(Commanded(kCaption));

  EXPECT_FALSE(SendMessage(bar, TB_ISBUTTONCHECKED, kToggle, 0));
  TapAt(bar, ItemRect(bar, 5));
  EXPECT_TRUE(Commanded(kToggle));
  EXPECT_TRUE(SendMessage(bar, TB_ISBUTTONCHECKED, kToggle, 0));
  SendMessage(bar, TB_CHECKBUTTON, kToggle, FALSE);
  EXPECT_FALSE(SendMessage(bar, TB_ISBUTTONCHECKED, kToggle, 0));

  TapAt(bar, ItemRect(bar, 6));
  EXPECT_FALSE(Commanded(kGrey));  // disabled
  SendMessage(bar, TB_ENABLEBUTTON, kGrey, TRUE);
  TapAt(bar, ItemRect(bar, 6));
  EXPECT_TRUE(Commanded(kGrey));
}

// The SIP button at the right end of a bar, an empty bar's too: it keeps to
// the right end as the bar's width changes, a tap on it raises the panel and
// the next lowers it, and it sends no command to the owner.
TEST_F(CommandBarTest, TheSipButtonSitsAtTheRightEndAndTogglesThePanel) {
  HWND bar = CommandBar_Create(nullptr, parent_, 0xE800);
  ASSERT_NE(bar, nullptr);
  SetWindowLong(bar, GWL_STYLE, GetWindowLong(bar, GWL_STYLE) | CCS_BOTTOM);
  EXPECT_EQ(platform::shell::BarSipButton(bar), nullptr);
  ASSERT_TRUE(platform::shell::ShowBarSipButton(bar, true));
  HWND button = platform::shell::BarSipButton(bar);
  ASSERT_NE(button, nullptr);
  const auto place = [&] {
    RECT rc{};
    GetWindowRect(button, &rc);
    MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
  };
  EXPECT_EQ(place().right, 480);
  EXPECT_EQ(place().bottom, 640) << "an empty bar along the bottom carries it";
  EXPECT_EQ(place().right - place().left, 90);  // 45, doubled on this screen
  RECT client{};
  GetClientRect(button, &client);
  TapAt(button, client);
  EXPECT_TRUE(platform::shell::IsSipShown());
  TapAt(button, client);
  EXPECT_FALSE(platform::shell::IsSipShown());
  EXPECT_TRUE(notices_.empty());

  SetWindowPos(parent_, nullptr, 0, 0, 300, 500, SWP_NOZORDER | SWP_NOMOVE);
  SendMessage(bar, TB_AUTOSIZE, 0, 0);
  EXPECT_EQ(place().right, 300);
  EXPECT_EQ(place().bottom, 500);
  ASSERT_TRUE(platform::shell::ShowBarSipButton(bar, false));
  EXPECT_FALSE(IsWindowVisible(button));
  platform::shell::ResetInputPanel();
}

// A disabled button shows its picture's shape grey and engraved, none of its
// colour; enabled again it shows the picture as it is.
TEST_F(CommandBarTest, ADisabledButtonShowsItsPictureGreyed) {
  HWND bar = MakeBar();
  const RECT grey = ItemRect(bar, 6);  // kGrey, drawn with the red picture
  const COLORREF red = RGB(200, 0, 0);
  auto count = [&](COLORREF color) { return CountColor(bar, grey, color); };
  EXPECT_EQ(count(red), 0);
  const int shadow = count(GetSysColor(COLOR_BTNSHADOW));
  EXPECT_GE(shadow, 10 * 9);  // the picture's square
  EXPECT_GE(count(GetSysColor(COLOR_BTNHIGHLIGHT)), 10 + 9 - 1);  // its edge, one pixel down and right
  SendMessage(bar, TB_ENABLEBUTTON, kGrey, TRUE);
  EXPECT_GE(count(red), 10 * 9);
  EXPECT_LE(count(GetSysColor(COLOR_BTNSHADOW)), shadow - 10 * 9);
}

TEST_F(CommandBarTest, AMenuButtonDropsItsMenuAndTheChosenCommandReachesTheOwner) {
  HWND bar = MakeBar();
  bool pictured = false;
  DropAndChoose(bar, 1, 1, [&] {
    EXPECT_TRUE(ScreenMatchesPicture("platform/commandbar.png"));
    pictured = true;
  });
  EXPECT_TRUE(Commanded(kPaste));
  EXPECT_TRUE(pictured);
}

TEST_F(CommandBarTest, TheMenusBehindTheBarAreReachable) {
  HWND bar = MakeBar();
  HMENU menu = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(CommandBar_GetMenu(bar, 0), menu);
  HMENU edit = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETSUBMENU, 0, 1));
  EXPECT_EQ(edit, GetSubMenu(menu, 1));
  // Tracked in return-command mode, the tapped command comes back.
  menuHook_.emplace([](HWND window, HMENU, int) {
    RECT rc = platform::gui::MenuWindowItemRect(window, 0);
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ClientToScreen(window, &pt);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
  });
  EXPECT_EQ(TrackPopupMenu(edit, TPM_RETURNCMD, 100, 100, 0, parent_, nullptr), static_cast<BOOL>(kCopy));
  PumpMessages();
  EXPECT_FALSE(Commanded(kCopy));  // returned, not sent
}

TEST_F(CommandBarTest, AnInsertedComboSitsInTheRowAndRoutesItsCommands) {
  HWND bar = MakeBar();
  RECT before = ItemRect(bar, 4);
  HWND combo = CommandBar_InsertComboBox(bar, nullptr, 150, CBS_DROPDOWNLIST | WS_VSCROLL, 1005, 4);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(GetParent(combo), bar);
  RECT rc{};
  GetWindowRect(combo, &rc);
  POINT origin{rc.left, rc.top};
  ScreenToClient(bar, &origin);
  EXPECT_EQ(origin.x, before.left);
  EXPECT_EQ(rc.right - rc.left, 150);
  EXPECT_EQ(ItemRect(bar, 5).left, before.left + 150);  // the buttons after it moved along
  SetFocus(combo);
  PumpMessages();
  bool focusNotice = false;
  for (const Notice& n : notices_) focusNotice |= n.message == WM_COMMAND && n.id == 1005 && n.code == CBN_SETFOCUS;
  EXPECT_TRUE(focusNotice);
}

TEST_F(CommandBarTest, ToolTipsShowAndHide) {
  HWND bar = MakeBar();
  LPTSTR tips[] = {const_cast<LPTSTR>(u""), const_cast<LPTSTR>(u""), const_cast<LPTSTR>(u"Item details"),
                   const_cast<LPTSTR>(u"Edit caption")};
  ASSERT_TRUE(CommandBar_AddToolTips(bar, 4, tips));
  TCHAR text[80] = {};
  EXPECT_EQ(SendMessage(bar, TB_GETTOOLTIPTEXT, 4, reinterpret_cast<LPARAM>(text)), 12);
  EXPECT_EQ(std::u16string(text), u"Edit caption");
  EXPECT_EQ(SendMessage(bar, TB_GETTOOLTIPTEXT, 0, reinterpret_cast<LPARAM>(text)), 0);
  EXPECT_EQ(SendMessage(bar, TB_GETTOOLTIPTEXT, 2, reinterpret_cast<LPARAM>(text)), -1);  // a separator

  EXPECT_TRUE(CommandBar_IsVisible(bar));
  CommandBar_Show(bar, FALSE);
  EXPECT_FALSE(CommandBar_IsVisible(bar));
  CommandBar_Show(bar, TRUE);
  EXPECT_TRUE(CommandBar_IsVisible(bar));
  EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 7);
  CommandBar_Destroy(bar);
  EXPECT_FALSE(IsWindow(bar));
}

TEST_F(CommandBarTest, AHeldButtonShowsItsTipInABubbleUntilLetGo) {
  HWND bar = MakeBar();
  LPTSTR tips[] = {const_cast<LPTSTR>(u""), const_cast<LPTSTR>(u""), const_cast<LPTSTR>(u"Item details"),
                   const_cast<LPTSTR>(u"Edit caption")};
  ASSERT_TRUE(CommandBar_AddToolTips(bar, 4, tips));
  PumpMessages();
  HWND active = GetActiveWindow();
  auto press = [&](int index) {
    RECT rc = ItemRect(bar, index);
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ClientToScreen(bar, &pt);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
    PumpMessages();
    SendMessage(bar, WM_TIMER, kToolTipTimer, 0);  // held long enough
    PumpMessages();
    return pt;
  };
  POINT pt = press(4);
  HWND bubble = FindWindow(platform::shell::kToolTipClass, nullptr);
  ASSERT_NE(bubble, nullptr);
  EXPECT_TRUE(IsWindowVisible(bubble));
  TCHAR text[80] = {};
  GetWindowText(bubble, text, 80);
  EXPECT_EQ(std::u16string(text), u"Edit caption");
  RECT br{}, barRect{};
  GetWindowRect(bubble, &br);
  GetWindowRect(bar, &barRect);
  EXPECT_GE(br.top, barRect.bottom);  // below the bar at the top of the screen
  EXPECT_EQ(GetActiveWindow(), active);  // the bubble takes no activation
  EXPECT_EQ(ScreenPixel(bubble, {3, 3}), GetSysColor(COLOR_INFOBK));
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
  PumpMessages();
  EXPECT_FALSE(IsWindow(bubble));
  EXPECT_TRUE(Commanded(kCaption));  // let go on the button: it still acts

  // A button without a tip shows no bubble.
  pt = press(5);
  EXPECT_EQ(FindWindow(platform::shell::kToolTipClass, nullptr), nullptr);
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
  PumpMessages();
}

TEST_F(CommandBarTest, TheShellsMenuBarSitsAtTheBottomAndRoutesToItsOwner) {
  ASSERT_TRUE(CommandBar_AddAdornments(CommandBar_Create(nullptr, parent_, 1), 0, 0));
  SHMENUBARINFO info{};
  info.cbSize = sizeof(info);
  info.hwndParent = parent_;
  info.dwFlags = SHCMBF_EMPTYBAR;
  ASSERT_TRUE(SHCreateMenuBar(&info));
  HWND bar = info.hwndMB;
  ASSERT_NE(bar, nullptr);
  TCHAR cls[32] = {};
  GetClassName(bar, cls, 32);
  EXPECT_EQ(std::u16string(cls), u"menu_worker");
  EXPECT_EQ(GetParent(bar), parent_);
  RECT rc{};
  GetWindowRect(bar, &rc);
  EXPECT_EQ(rc.bottom, 640);
  EXPECT_EQ(rc.right - rc.left, 480);
  ASSERT_TRUE(CommandBar_InsertMenubarEx(bar, nullptr, reinterpret_cast<LPTSTR>(MakeMenuBar()), 0));
  DropAndChoose(bar, 0, 0);
  EXPECT_TRUE(Commanded(kNew));

  info.cbSize = 4;
  EXPECT_FALSE(SHCreateMenuBar(&info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The shell's menu bar carries the SIP button at its right end, an empty
// bar too (unless asked not to); a full-screen dialog of its own fills the
// screen above it, and above the panel while the panel is up.
TEST_F(CommandBarTest, TheShellsMenuBarCarriesTheSipButtonAndItsDialogFillsTheScreenAboveIt) {
  static const platform::rc::DialogTemplate kFull = {
      0, false, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 100, 100, 0, u"Full", 0, u"", 0, 0, false, 0, u"", nullptr,
      0};
  HWND dialog = CreateDialogIndirectParam(nullptr, &kFull, parent_, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  SHMENUBARINFO info{sizeof(SHMENUBARINFO), dialog, SHCMBF_EMPTYBAR, 0, nullptr, 0, 0, nullptr, 0};
  ASSERT_TRUE(SHCreateMenuBar(&info));
  HWND button = platform::shell::BarSipButton(info.hwndMB);
  ASSERT_NE(button, nullptr);
  RECT rc{};
  GetWindowRect(button, &rc);
  EXPECT_EQ(rc.right, 480);
  EXPECT_EQ(rc.bottom, 640);
  SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN};
  ASSERT_TRUE(SHInitDialog(&init));
  GetWindowRect(dialog, &rc);
  EXPECT_EQ(rc.bottom, 640 - 52) << "above the menu bar";
  TapAt(button, RECT{0, 0, 90, 52});
  ASSERT_TRUE(platform::shell::IsSipShown());
  SIPINFO sip{};
  sip.cbSize = sizeof(sip);
  ASSERT_TRUE(SipGetInfo(&sip));
  GetWindowRect(dialog, &rc);
  EXPECT_EQ(rc.bottom, sip.rcSipRect.top) << "above the panel";
  TapAt(button, RECT{0, 0, 90, 52});
  EXPECT_FALSE(platform::shell::IsSipShown());
  GetWindowRect(dialog, &rc);
  EXPECT_EQ(rc.bottom, 640 - 52) << "above the menu bar again";
  DestroyWindow(info.hwndMB);
  DestroyWindow(dialog);

  SHMENUBARINFO hidden{sizeof(SHMENUBARINFO), parent_, SHCMBF_EMPTYBAR | SHCMBF_HIDESIPBUTTON, 0, nullptr, 0, 0,
                       nullptr, 0};
  ASSERT_TRUE(SHCreateMenuBar(&hidden));
  EXPECT_EQ(platform::shell::BarSipButton(hidden.hwndMB), nullptr);
  platform::shell::ResetInputPanel();
}

TEST_F(CommandBarTest, APlainToolbarSpansItsParentAndAnswersForItsButtons) {
  HWND toolbar = CreateWindowEx(0, TOOLBARCLASSNAME, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent_, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(toolbar, nullptr);
  TBBUTTON buttons[] = {
      {0, kDetails, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 7, 0},
      {10, 0, 0, TBSTYLE_SEP, {}, 0, 0},
      {1, kCaption, TBSTATE_ENABLED | TBSTATE_HIDDEN, TBSTYLE_BUTTON, {}, 0, 0},
      {2, kToggle, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
  };
  SendMessage(toolbar, TB_ADDBUTTONS, 4, reinterpret_cast<LPARAM>(buttons));
  RECT rc{};
  GetWindowRect(toolbar, &rc);
  EXPECT_EQ(rc.right - rc.left, 480);
  TBBUTTON b{};
  ASSERT_TRUE(SendMessage(toolbar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&b)));
  EXPECT_EQ(b.fsStyle, TBSTYLE_SEP);
  EXPECT_EQ(b.iBitmap, 10);
  EXPECT_EQ(SendMessage(toolbar, TB_COMMANDTOINDEX, kToggle, 0), 3);
  EXPECT_EQ(ItemRect(toolbar, 3).left, 24 + 10);  // the hidden button takes no room
  EXPECT_TRUE(SendMessage(toolbar, TB_ISBUTTONHIDDEN, kCaption, 0));
  EXPECT_EQ(SendMessage(toolbar, TB_GETSTATE, 4242, 0), -1);
  EXPECT_TRUE(SendMessage(toolbar, TB_DELETEBUTTON, 0, 0));
  EXPECT_EQ(SendMessage(toolbar, TB_BUTTONCOUNT, 0, 0), 3);
}

TEST_F(CommandBarTest, MissingResourcesAreRefused) {
  HWND bar = CommandBar_Create(nullptr, parent_, 0xE800);
  EXPECT_EQ(CommandBar_AddBitmap(bar, nullptr, 4242, 1, 16, 15), -1);
  EXPECT_FALSE(CommandBar_InsertMenubar(bar, nullptr, 4242, 0));
  EXPECT_FALSE(platform::shell::LoadToolbarResource(bar, nullptr, 4242));
  EXPECT_EQ(CommandBar_AddBitmap(nullptr, nullptr, 1, 1, 16, 15), -1);
}

}  // namespace

// While a menu of the bar shows, a message its loop takes in destroys the
// bar; the person then taps an item, and the bar that went is not touched
// again (the sanitizers watch).
TEST_F(CommandBarTest, ABarDestroyedWhileItsMenuShowsIsNotTouchedAgain) {
  HWND bar = MakeBar();
  bool shown = false;
  DropAndChoose(bar, 0, 0, [&] {
    shown = true;
    PostMessage(bar, WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(shown);
  EXPECT_FALSE(IsWindow(bar));
}
