// The framework's command bar object: menu bar, buttons with tips, an
// inserted combo box whose commands reach the bar's parent, height and
// showing, and the bar styles kept for the frame.
#include "platform/gui/DialogCodes.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/controls/ComboBox.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/shell/CeCommandBar.h"
#include "tests/fixtures/platform/framework_menus.h"
#include "tests/fixtures/platform/test_templates.h"
#include "tests/platform/TapSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vorbel::test;

// Drives a command bar through its own methods and through window messages, on an offscreen
// screen. The fixture creates the host window first and the bar inside it, and the host keeps the
// wParam of the commands that reach it. The first test builds the bar up step by step, so its
// later button positions depend on what was inserted before. The second looks at a bar without
// buttons and at a second bar under the same host.
constexpr UINT kCombo = 1005;

class CCommandHost : public CWnd {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // Recorded before the base class sees it, so the command is kept whatever the base makes of
    // it.
    commands.push_back(wParam);
    return CWnd::OnCommand(wParam, lParam);
  }
  std::vector<WPARAM> commands;
};

class CeCommandBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr));
    ASSERT_TRUE(bar_.CreateEx(&host_));
  }
  // Destroying the host takes its child windows with it, the bar included, while both wrapper
  // objects still exist.
  void TearDown() override { host_.DestroyWindow(); }
  RECT ButtonRect(int index) {
    RECT rc{};
    // Takes a position, not a command id; the rectangle stays all zero if the bar does not fill
    // it.
    bar_.SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc));
    return rc;
  }

  CCommandHost host_;
  CCeCommandBar bar_;
};

TEST_F(CeCommandBarTest, MenuBarButtonsTipsAndComboBoxRouteToTheParent) {
  EXPECT_EQ(bar_.GetDlgCtrlID(), static_cast<int>(AFX_IDW_TOOLBAR));
  EXPECT_EQ(CWnd::FromHandlePermanent(bar_.m_hWnd), &bar_);
  CMenu* menu = bar_.InsertMenuBar(IDM_FW_CONTEXT);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu->GetSafeHmenu()), 1);
  EXPECT_EQ(bar_.GetMenuBarMenu()->GetSafeHmenu(), menu->GetSafeHmenu());

  bar_.SetSizes(CSize(46, 44), CSize(32, 30));
  ASSERT_TRUE(bar_.LoadToolBar(IDR_TOOLBAR));  // ID_TASK_NEW, a separator, IDOK
  EXPECT_EQ(bar_.SendMessage(TB_BUTTONCOUNT), 4);  // the menu button and three
  EXPECT_GE(bar_.AddBitmap(IDR_TOOLBAR, 1), 0);
  TCHAR first[] = u"", tip1[] = u"New task", tip2[] = u"Edit caption";
  LPTSTR tips[] = {first, tip1, tip2};
  // Tips go by position: slot 0 belongs to the menu button, so position 1, ID_TASK_NEW, gives the
  // second string.
  ASSERT_TRUE(bar_.AddToolTips(3, tips));
  TCHAR text[80] = {};
  bar_.SendMessage(TB_GETTOOLTIPTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"New task");

  // Position 3 is IDOK: the menu button is 0, ID_TASK_NEW 1 and the separator 2.
  TapAt(bar_.m_hWnd, ButtonRect(3));
  ASSERT_FALSE(host_.commands.empty());
  EXPECT_EQ(LOWORD(host_.commands.back()), IDOK);

  CComboBox* combo = bar_.InsertComboBox(150, CBS_DROPDOWNLIST | WS_VSCROLL, kCombo, 4);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(::GetParent(combo->m_hWnd), bar_.m_hWnd);
  combo->AddString(u"Home");
  // Selecting from code sends no CBN_SELCHANGE, so the notification is sent by hand below, to the
  // bar as the box's parent.
  combo->SetCurSel(0);
  ::SendMessage(bar_.m_hWnd, WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->m_hWnd));
  EXPECT_EQ(host_.commands.back(), MAKEWPARAM(kCombo, CBN_SELCHANGE));
}

TEST_F(CeCommandBarTest, HeightShowingAndBarStyles) {
  EXPECT_GT(bar_.GetHeight(), 0);
  EXPECT_TRUE(bar_.IsVisible());
  bar_.Show(FALSE);
  EXPECT_FALSE(bar_.IsVisible());
  EXPECT_TRUE(bar_.AddAdornments());
  bar_.SetBarStyle(bar_.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_FIXED);
  // The flags are 0x10, 0x20 and 0x02; equality also shows that the style held no other bits
  // before.
  EXPECT_EQ(bar_.GetBarStyle(), 0x32u);
  // A second bar made hidden.
  CCeCommandBar hidden;
  ASSERT_TRUE(hidden.CreateEx(&host_, WS_CHILD, 0xE801));
  EXPECT_FALSE(hidden.IsVisible());
  EXPECT_FALSE(hidden.CreateEx(&host_));  // one window per object
}

}  // namespace
