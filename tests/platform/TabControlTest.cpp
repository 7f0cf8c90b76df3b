/*
 * Exercises the tab control through window messages and taps, checking selection, item data,
 * layout and images. MakeTabs gives the tests the same start, three tabs with the values 100 to
 * 102, and the taps aim at rectangles the control itself reports, so no tab size is assumed. What
 * the parent hears piles up in notices_, and notifyAnswer_ is its reply, so a test clears or
 * resets them between steps.
 */
#include "tests/platform/ControlTestSupport.h"

#include "platform/gui/gdi/ImageListApi.h"

namespace vorbel::test {
namespace {

class TabControlTest : public ControlTest {
 protected:
  HWND MakeTabs(DWORD style) {
    HWND t = Make(u"SysTabControl32", u"", style, 10, 10, 400, 200, 60);
    int param = 100;
    for (auto name : {u"Outline", u"To-Do", u"Contexts"}) {
      TCITEM item{};
      item.mask = TCIF_TEXT | TCIF_PARAM;
      // TCITEM also serves for reading text back, so its pointer isn't const; here the text is
      // input.
      item.pszText = const_cast<LPTSTR>(name);
      item.lParam = param++;
      // Index 99 is past the end, so each tab is appended and the order of the names is kept.
      SendMessage(t, TCM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&item));
    }
    return t;
  }
  static RECT ItemRect(HWND t, int i) {
    RECT r{};
    SendMessage(t, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  static void TapTab(HWND t, int i) {
    RECT r = ItemRect(t, i);
    Tap(t, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
};

TEST_F(TabControlTest, ATapOnATabAsksThenSelectsAndTells) {
  HWND t = MakeTabs(0);
  EXPECT_EQ(SendMessage(t, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(t, TCM_GETCURSEL, 0, 0), 0);  // the first tab inserted is selected
  TapTab(t, 2);
  EXPECT_EQ(SendMessage(t, TCM_GETCURSEL, 0, 0), 2);
  // More notices may follow, but the question must come first and the news second.
  ASSERT_GE(notices_.size(), 2u);
  EXPECT_EQ(notices_[0].code, TCN_SELCHANGING);
  EXPECT_EQ(notices_[1].code, TCN_SELCHANGE);
  Key(t, VK_LEFT);
  EXPECT_EQ(SendMessage(t, TCM_GETCURSEL, 0, 0), 1);

  notices_.clear();
  notifyAnswer_ = 1;  // the page refuses to be left
  TapTab(t, 0);
  EXPECT_EQ(SendMessage(t, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Count(WM_NOTIFY, TCN_SELCHANGE), 0);
  notifyAnswer_ = 0;

  notices_.clear();
  // The answer is the tab selected before, here 1 after the arrow key and the refused tap. Index 7
  // doesn't exist and gives -1.
  EXPECT_EQ(SendMessage(t, TCM_SETCURSEL, 0, 0), 1);  // the program's choice is silent
  EXPECT_EQ(SendMessage(t, TCM_SETCURSEL, 7, 0), -1);
  EXPECT_EQ(Count(WM_NOTIFY, TCN_SELCHANGE), 0);
}

TEST_F(TabControlTest, ItemsKeepTheirTextAndValueAsTabsComeAndGo) {
  HWND t = MakeTabs(0);
  SendMessage(t, TCM_SETCURSEL, 1, 0);
  TCITEM first{};
  first.mask = TCIF_TEXT;
  first.pszText = const_cast<LPTSTR>(u"First");
  EXPECT_EQ(SendMessage(t, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&first)), 0);
  EXPECT_EQ(SendMessage(t, TCM_GETCURSEL, 0, 0), 2);  // the selection moved along with its tab

  TCHAR text[4] = {};
  TCITEM got{};
  got.mask = TCIF_TEXT | TCIF_PARAM;
  got.pszText = text;
  // The size includes the terminator, so three characters of "To-Do" fit.
  got.cchTextMax = 4;
  // The insertion at 0 pushed "To-Do" from index 1 to 2, and its value 101 came along.
  ASSERT_TRUE(SendMessage(t, TCM_GETITEM, 2, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(std::u16string(u"To-"), text);  // cut to the buffer
  EXPECT_EQ(got.lParam, 101);
  EXPECT_FALSE(SendMessage(t, TCM_GETITEM, 9, reinterpret_cast<LPARAM>(&got)));

  EXPECT_TRUE(SendMessage(t, TCM_DELETEITEM, 0, 0));
  // The selected tab is still the same one; its index fell from 2 to 1 when the tab before it
  // went.
  EXPECT_EQ(SendMessage(t, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(SendMessage(t, TCM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessage(t, TCM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(t, TCM_GETCURSEL, 0, 0), -1);
}

TEST_F(TabControlTest, TheDisplayAreaLiesBesideTheStripOnEitherSide) {
  for (DWORD style : {DWORD{0}, DWORD{TCS_BOTTOM}}) {
    HWND t = MakeTabs(style);
    RECT client{};
    GetClientRect(t, &client);
    RECT display = client;
    // FALSE turns the control's rectangle into the display area and TRUE does the reverse, so
    // applying both must give the client area back.
    SendMessage(t, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    RECT tab = ItemRect(t, 0);
    if (style & TCS_BOTTOM) {
      EXPECT_LE(display.bottom, tab.top);
      EXPECT_GT(tab.top, client.bottom / 2);
    } else {
      EXPECT_GE(display.top, tab.bottom);
      EXPECT_LT(tab.bottom, client.bottom / 2);
    }
    RECT back = display;
    SendMessage(t, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
    EXPECT_TRUE(EqualRect(&back, &client));
    TCHITTESTINFO hit{{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2}, 0};
    EXPECT_EQ(SendMessage(t, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.flags, TCHT_ONITEM);
    hit.pt = {(display.left + display.right) / 2, (display.top + display.bottom) / 2};
    EXPECT_EQ(SendMessage(t, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    // The next round creates its control at the same place with the same id, so this one has to go
    // first.
    DestroyWindow(t);
  }
}

TEST_F(TabControlTest, ATabWithAnImageMakesRoomForIt) {
  HWND t = MakeTabs(0);
  HIMAGELIST images = ImageList_Create(32, 32, 0, 1, 1);
  // The answer is the previous image list, and there was none.
  EXPECT_EQ(SendMessage(t, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)), 0);
  EXPECT_EQ(SendMessage(t, TCM_GETIMAGELIST, 0, 0), reinterpret_cast<LRESULT>(images));
  // Measured with the list attached but no image on this tab, so the growth checked below comes
  // from the image itself.
  int before = ItemRect(t, 1).right - ItemRect(t, 1).left;
  TCITEM item{};
  item.mask = TCIF_IMAGE;
  item.iImage = 0;
  SendMessage(t, TCM_SETITEM, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_GE(ItemRect(t, 1).right - ItemRect(t, 1).left, before + 32);
  EXPECT_GE(ItemRect(t, 1).bottom - ItemRect(t, 1).top, 32);
  // The answer is the version set before, 0 on a new control.
  EXPECT_EQ(SendMessage(t, CCM_SETVERSION, 0x20C, 0), 0);
  EXPECT_EQ(SendMessage(t, CCM_GETVERSION, 0, 0), 0x20C);
  // The window goes before the list, so the control can't draw from images that are already
  // destroyed.
  DestroyWindow(t);
  ImageList_Destroy(images);
}

}  // namespace
}  // namespace vorbel::test
