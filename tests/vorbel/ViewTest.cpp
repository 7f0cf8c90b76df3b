/*
 * Drives a real main frame and its view, and checks by window rectangles, visibility and focus how
 * the view lays itself out and switches pages. The fixture makes the frame for each test; tests
 * that need pages attach three recorder windows before InitialUpdateFrame, which fills the tab
 * strip and shows the first page. The recorders keep the messages they get, so a switch also shows
 * in WM_SETFOCUS and WM_CANCELMODE. Settings are reached through the shared application context,
 * so what a test changes there has to be put back.
 */
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/gdi/Screen.h"
#include "storage/CommonHelpers.h"
#include "tests/vorbel/AppTestSupport.h"
#include "vorbel/MainFrame.h"
#include "vorbel/VorbelView.h"

#include <gtest/gtest.h>

using namespace vorbel::test;

namespace {

class ViewTest : public ShellScreenTest {
 protected:
  void SetUp() override {
    ShellScreenTest::SetUp();
    CAppSettings& settings = GetAppContext().GetSettings();
    // Read before the first assertion, since TearDown also runs after a failed one and writes
    // these two values back.
    m_showTitle = settings.m_bShowAppTitle;
    m_showText = settings.m_bShowMoreButtonText;
    m_frame = MakeMainFrame();
    ASSERT_NE(m_frame, nullptr);
    m_view = ViewOf(m_frame);
    ASSERT_NE(m_view, nullptr);
  }
  void TearDown() override {
    // The frame is null when SetUp failed to make it.
    if (m_frame != nullptr && IsWindow(m_frame->m_hWnd)) m_frame->DestroyWindow();
    CAppSettings& settings = GetAppContext().GetSettings();
    settings.m_bShowAppTitle = m_showTitle;
    settings.m_bShowMoreButtonText = m_showText;
  }
  // The control's window rectangle in the view's client coordinates, so it compares directly with
  // the view's GetClientRect, whose left and top are 0.
  CRect RectIn(CWnd& control) {
    CRect rc;
    control.GetWindowRect(&rc);
    m_view->ScreenToClient(&rc);
    return rc;
  }

  CMainFrame* m_frame = nullptr;
  CVorbelView* m_view = nullptr;
  BOOL m_showTitle = FALSE;
  BOOL m_showText = FALSE;
};

}  // namespace

TEST_F(ViewTest, WithoutPagesTheGettersAnswerNullAndShowPageOnlyHides) {
  EXPECT_EQ(m_view->GetOutlinePage(), nullptr);
  EXPECT_EQ(m_view->GetTodoPage(), nullptr);
  EXPECT_EQ(m_view->GetPlacesPage(), nullptr);
  m_frame->InitialUpdateFrame(nullptr, TRUE);
  EXPECT_EQ(m_view->GetActivePage(), nullptr);
  EXPECT_EQ(m_view->GetActiveIndex(), -1);
  // Index 0 is out of range here, as no page is attached; the active page must stay null.
  m_view->ShowPage(0);
  EXPECT_EQ(m_view->GetActivePage(), nullptr);
  EXPECT_FALSE(m_view->GetMoreButton().IsWindowVisible());
}

TEST_F(ViewTest, InitialUpdateShowsTheTabsOnceAndTheFirstPage) {
  EXPECT_FALSE(m_view->GetTabCtrl().IsWindowVisible());
  CRecorderWnd* pages[3];
  AttachRecorderPages(m_view, pages);
  m_frame->InitialUpdateFrame(nullptr, TRUE);
  m_frame->InitialUpdateFrame(nullptr, TRUE);  // a second file: no second set of tabs
  CMyTabCtrl& tabs = m_view->GetTabCtrl();
  EXPECT_TRUE(tabs.IsWindowVisible());
  ASSERT_EQ(tabs.GetItemCount(), 3);
  const char16_t* names[] = {u"Outline", u"To-Do", u"Contexts"};
  for (int i = 0; i < 3; ++i) {
    TCHAR text[32] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 32;
    ASSERT_TRUE(tabs.GetItem(i, &item));
    EXPECT_EQ(std::u16string(text), names[i]);
  }
  // No per-file settings: the outline page.
  EXPECT_EQ(m_view->GetActiveIndex(), 0);
  EXPECT_EQ(m_view->GetActivePage(), pages[0]);
  EXPECT_TRUE(pages[0]->IsWindowVisible());
  EXPECT_FALSE(pages[1]->IsWindowVisible());
}

TEST_F(ViewTest, ShowPageSwitchesPagesAndOutOfRangeOnlyHides) {
  CRecorderWnd* pages[3];
  AttachRecorderPages(m_view, pages);
  m_frame->InitialUpdateFrame(nullptr, TRUE);
  for (int index : {1, 2, 0}) {
    SCOPED_TRACE(index);
    CWnd* previous = m_view->GetActivePage();
    auto* before = static_cast<CRecorderWnd*>(previous);
    // Taken is compared as a running count, so the number before the switch is kept and exactly
    // one more WM_CANCELMODE is expected. In the order 1, 2, 0 the pages left are 0, 1 and 2.
    const size_t cancels = before != nullptr ? before->Taken(WM_CANCELMODE).size() : 0;
    m_view->ShowPage(index);
    EXPECT_EQ(m_view->GetActivePage(), pages[index]);
    EXPECT_EQ(m_view->GetTabCtrl().GetCurSel(), index);
    EXPECT_TRUE(pages[index]->IsWindowVisible());
    EXPECT_FALSE(pages[index]->Taken(WM_SETFOCUS).empty());
    if (before != nullptr) {
      EXPECT_FALSE(before->IsWindowVisible());
      EXPECT_EQ(before->Taken(WM_CANCELMODE).size(), cancels + 1);
    }
  }
  for (int index : {-1, 3, 7}) {
    // Puts a visible page back first; otherwise the second and third bad index would start with
    // nothing to hide.
    m_view->ShowPage(0);
    m_view->ShowPage(index);
    EXPECT_EQ(m_view->GetActivePage(), nullptr) << index;
    EXPECT_EQ(m_view->GetActiveIndex(), -1);
    EXPECT_FALSE(pages[0]->IsWindowVisible());
  }
}

TEST_F(ViewTest, PageFitsTheTabControlAboveTheTabStrip) {
  CRecorderWnd* pages[3];
  AttachRecorderPages(m_view, pages);
  m_frame->InitialUpdateFrame(nullptr, TRUE);
  CMyTabCtrl& tabs = m_view->GetTabCtrl();
  CRect client;
  tabs.GetClientRect(&client);
  CRect item;
  tabs.GetItemRect(tabs.GetCurSel(), &item);
  CRect page;
  pages[0]->GetWindowRect(&page);
  tabs.ScreenToClient(&page);
  EXPECT_EQ(page.left, client.left);
  EXPECT_EQ(page.top, client.top);
  EXPECT_EQ(page.Width(), client.Width());
  // The strip lies below the page, so its height and one edge come off the bottom: with a client
  // height of 200, an item height of 20 and an edge of 2, the page is 178 high.
  EXPECT_EQ(page.Height(), client.Height() - item.Height() - GetSystemMetrics(SM_CYEDGE));
}

TEST_F(ViewTest, LayoutFollowsTheTitleAndMoreButtonSettings) {
  CAppSettings& settings = GetAppContext().GetSettings();
  const int scale = IsVGAScreen() ? 2 : 1;
  struct Case {
    BOOL title;
    BOOL text;
    // Widths are for the unscaled screen; with scale 2 a button with text is 90 wide and one
    // without is 32.
    int buttonWidth;
  } cases[] = {{FALSE, TRUE, 45}, {TRUE, TRUE, 45}, {FALSE, FALSE, 16}, {TRUE, FALSE, 16}};
  m_frame->InitialUpdateFrame(nullptr, TRUE);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.title << c.text);
    settings.m_bShowAppTitle = c.title;
    settings.m_bShowMoreButtonText = c.text;
    // The settings are plain fields written directly, so the layout is asked for explicitly before
    // anything is measured.
    m_view->RecalcLayout(TRUE);
    CRect client;
    m_view->GetClientRect(&client);
    const CRect tabs = RectIn(m_view->GetTabCtrl());
    EXPECT_EQ(tabs.left, -3);
    if (c.title) {
      EXPECT_GE(tabs.top, CVorbelView::kTitleHeight * scale);  // the strip, doubled on this screen
    } else {
      EXPECT_EQ(tabs.top, 0);
    }
    // With the left edge at -3, this puts the right edge one pixel past the client: a client 200
    // wide gives a control from -3 to 201, 204 wide.
    EXPECT_EQ(tabs.Width(), client.right + 4);
    EXPECT_EQ(tabs.bottom, client.bottom);
    const CRect button = RectIn(m_view->GetMoreButton());
    EXPECT_EQ(button.Width(), c.buttonWidth * scale);
    EXPECT_EQ(button.Height(), 16 * scale);
    EXPECT_EQ(button.right, client.right - 5);
    if (c.title) {
      EXPECT_EQ(button.top, 5);
      EXPECT_LE(button.bottom, tabs.top);
      EXPECT_TRUE(m_view->GetTitleLabel().IsWindowVisible());
      EXPECT_EQ(RectIn(m_view->GetTitleLabel()).right, button.left);  // it ends where the button begins
      EXPECT_LE(RectIn(m_view->GetTitleLabel()).bottom, tabs.top);
    } else {
      // Without the title the button moves to the bottom, inside the tab control's rectangle: in a
      // client 150 high at scale 1 it spans 132 to 148.
      EXPECT_EQ(button.bottom, client.bottom - 2);
      EXPECT_FALSE(m_view->GetTitleLabel().IsWindowVisible());
    }
  }
}

TEST_F(ViewTest, RecalcLayoutMessageAndResizeLayTheViewOut) {
  m_frame->InitialUpdateFrame(nullptr, TRUE);
  GetAppContext().GetSettings().m_bShowAppTitle = FALSE;
  // Only the resize can apply the title setting changed just above; 200 + 4 gives the 204 expected
  // next.
  m_view->MoveWindow(0, 0, 200, 150);
  EXPECT_EQ(RectIn(m_view->GetTabCtrl()).Width(), 204);
  // Displaces the control without resizing the view, so only the message's own layout can bring
  // its top back to 0.
  m_view->GetTabCtrl().MoveWindow(0, 50, 10, 10);
  EXPECT_EQ(m_view->SendMessage(WM_RECALC_LAYOUT), 0);
  EXPECT_EQ(RectIn(m_view->GetTabCtrl()).top, 0);
}

TEST_F(ViewTest, DownArrowOnTheTabStripMovesTheFocusIntoThePage) {
  CRecorderWnd* pages[3];
  AttachRecorderPages(m_view, pages);
  m_frame->InitialUpdateFrame(nullptr, TRUE);
  m_view->GetTabCtrl().SetFocus();
  // Built by hand and given straight to PreTranslateMessage, as no message loop runs here. TRUE
  // means the key was used up, and the selection must stay on the first tab.
  MSG down{m_view->GetTabCtrl().m_hWnd, WM_KEYDOWN, VK_DOWN, 0, 0, {0, 0}};
  EXPECT_TRUE(m_view->PreTranslateMessage(&down));
  EXPECT_EQ(GetFocus(), pages[0]->m_hWnd);
  EXPECT_EQ(m_view->GetTabCtrl().GetCurSel(), 0);
}

TEST_F(ViewTest, TabSelectionChangeShowsThatPage) {
  CRecorderWnd* pages[3];
  AttachRecorderPages(m_view, pages);
  m_frame->InitialUpdateFrame(nullptr, TRUE);
  m_view->GetTabCtrl().SetCurSel(2);
  // SetCurSel does not send TCN_SELCHANGE itself, so the test sends the notification a click would
  // cause.
  NMHDR hdr{m_view->GetTabCtrl().m_hWnd, CVorbelView::IDC_TABS, TCN_SELCHANGE};
  m_view->SendMessage(WM_NOTIFY, CVorbelView::IDC_TABS, reinterpret_cast<LPARAM>(&hdr));
  EXPECT_EQ(m_view->GetActivePage(), pages[2]);
}

// The view gives the settings its tab font as the size that Reset Defaults
// puts back: a task row made after the reset has the tab's size on this
// screen (within the pixel that halving an odd height costs), not twice it.
TEST_F(ViewTest, ResetFontsHaveTheTabFontsSize) {
  CAppSettings& settings = GetAppContext().GetSettings();
  // The fixture restores only the title and button text settings, so the base font and both sizes
  // that the reset overwrites are kept here.
  const CString baseName = settings.GetBaseFontName();
  const int baseSize = settings.GetBaseFontSize();
  const int itemSize = settings.m_nItemFontSize, noteSize = settings.m_nNoteFontSize;
  settings.ResetDefaults();
  LOGFONT tab{}, item{}, note{};
  // This font handle belongs to the tab control and is not deleted; the two fonts created below
  // are the test's own to delete.
  ASSERT_NE(GetObject(reinterpret_cast<HFONT>(m_view->GetTabCtrl().SendMessage(WM_GETFONT)), sizeof(tab), &tab), 0);
  HFONT itemFont = settings.CreateItemFont(0);
  HFONT noteFont = settings.CreateNoteFont(0);
  ASSERT_NE(GetObject(itemFont, sizeof(item), &item), 0);
  ASSERT_NE(GetObject(noteFont, sizeof(note), &note), 0);
  // A height of 27 halves to 13 and doubles to 26, one pixel off, hence the tolerance of 1.
  EXPECT_NEAR(item.lfHeight, tab.lfHeight, 1);
  EXPECT_NEAR(note.lfHeight, tab.lfHeight, 1);
  DeleteObject(itemFont);
  DeleteObject(noteFont);
  settings.SetBaseFont(baseName, baseSize);
  settings.m_nItemFontSize = itemSize;
  settings.m_nNoteFontSize = noteSize;
}
