#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/DocList.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/ScreenTurn.h"
#include "tests/support/TestEnvironment.h"
#include "resources/include/framework_commands.rh"
#include "tests/vorbel/AppTestSupport.h"
#include "tests/vorbel/DocListTapSupport.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/MainFrame.h"
#include "vorbel/VorbelApp.h"
#include "vorbel/VorbelView.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace vorbel::test;

namespace {

class MainFrameTest : public ShellScreenTest {
 protected:
  void SetUp() override {
    ShellScreenTest::SetUp();
    m_frame = MakeMainFrame();
    ASSERT_NE(m_frame, nullptr);
    m_view = ViewOf(m_frame);
    ASSERT_NE(m_view, nullptr);
  }
  void TearDown() override {
    if (m_frame != nullptr && IsWindow(m_hFrame())) m_frame->DestroyWindow();
    GetAppContext().ReleaseData(TRUE);
  }
  HWND m_hFrame() const { return m_frame->m_hWnd; }

  CMainFrame* m_frame = nullptr;
  CVorbelView* m_view = nullptr;
};

// A store whose purge only records the cut-off date and answers as told.
class CPurgeStore : public CSQLiteDataProvider {
 public:
  HRESULT PurgeDeletedItems(DATE date) override {
    purges.push_back(date);
    return result;
  }
  std::vector<DATE> purges;
  HRESULT result = S_OK;
};

CPurgeStore* OpenPurgeStore() {
  const std::u16string path = platform::PlatformPath(TempDir() / "Purge.vbd");
  {
    CSQLiteDataProvider creator;
    if (creator.CreateDatabase(path.c_str(), nullptr, nullptr) != S_OK) return nullptr;
  }
  auto* store = new CPurgeStore();
  if (store->Open(path.c_str(), nullptr, nullptr, 0, TRUE) != S_OK) {
    delete store;
    return nullptr;
  }
  GetAppContext().SetDataProvider(std::unique_ptr<CDataProvider>(store));
  return store;
}

// The screen's pixels in a rectangle, row by row.
std::vector<COLORREF> ScreenPixels(const RECT& area) {
  HBITMAP shot = platform::gdi::OffscreenScreen::Capture();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  std::vector<COLORREF> pixels;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  return pixels;
}

}  // namespace

TEST_F(MainFrameTest, CommandBarCarriesTheMainMenuWithItsBarStyles) {
  HWND bar = m_frame->GetCommandBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetDlgCtrlID(bar), static_cast<int>(CMainFrame::kCommandBarId));
  EXPECT_EQ(GetParent(bar), m_hFrame());
  EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 2);  // File, Tools
  HMENU menu = CommandBar_GetMenu(bar, 0);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(m_frame->GetBarStyle() & CMainFrame::kCommandBarStyle, CMainFrame::kCommandBarStyle);
  // The bar runs along the bottom, as the device's menu bar does; the view
  // fills the room above it.
  CRect viewRect, barRect, client;
  m_view->GetWindowRect(&viewRect);
  m_frame->ScreenToClient(&viewRect);
  GetWindowRect(bar, &barRect);
  m_frame->ScreenToClient(&barRect);
  m_frame->GetClientRect(&client);
  EXPECT_EQ(barRect.bottom, client.bottom);
  EXPECT_EQ(viewRect.top, 0);
  EXPECT_EQ(viewRect.bottom, client.bottom - CommandBar_Height(bar));
}

TEST_F(MainFrameTest, PurgeTimerStartsOnceAndStopsWithThePurge) {
  EXPECT_FALSE(CMainFrame::IsPurgeTimerRunning());
  m_frame->SetPurgeTimer(TRUE);
  EXPECT_TRUE(CMainFrame::IsPurgeTimerRunning());
  m_frame->SetPurgeTimer(TRUE);  // already running: nothing
  EXPECT_TRUE(CMainFrame::IsPurgeTimerRunning());
  m_frame->PurgeDeletedItems();  // without a store: only stops the timer
  EXPECT_FALSE(CMainFrame::IsPurgeTimerRunning());
  m_frame->SetPurgeTimer(FALSE);
  EXPECT_FALSE(CMainFrame::IsPurgeTimerRunning());
  m_frame->SetPurgeTimer(TRUE);
  m_frame->DestroyWindow();  // the frame takes its timer with it
  m_frame = nullptr;
  EXPECT_FALSE(CMainFrame::IsPurgeTimerRunning());
}

TEST_F(MainFrameTest, PurgeRunsOnlyWhenTheLastOneIsMoreThanADayAgo) {
  CPurgeStore* store = OpenPurgeStore();
  ASSERT_NE(store, nullptr);
  const DATE now = COleDateTime::GetCurrentTime();
  struct Case {
    double lastPurgeDaysAgo;
    HRESULT result;
    bool purges;
    bool advances;
  } cases[] = {
      {0.5, S_OK, false, false},
      {1.5, S_OK, true, true},
      {30.0, E_FAIL, true, false},  // a failed purge is tried again at the next open
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastPurgeDaysAgo);
    store->purges.clear();
    store->result = c.result;
    ASSERT_EQ(store->SetLastPurgeDate(now - c.lastPurgeDaysAgo), S_OK);
    m_frame->SetPurgeTimer(TRUE);
    m_frame->PurgeDeletedItems();
    EXPECT_FALSE(CMainFrame::IsPurgeTimerRunning());
    ASSERT_EQ(store->purges.size(), c.purges ? 1u : 0u);
    if (c.purges) {
      EXPECT_NEAR(store->purges[0], now - CAppSettings::kDefaultDeletedItemsTTL, 0.01);
    }
    const double last = static_cast<DATE>(store->GetLastPurgeDate());
    if (c.advances) {
      EXPECT_NEAR(last, now, 0.01);
    } else {
      EXPECT_NEAR(last, now - c.lastPurgeDaysAgo, 0.01);
    }
  }
}

// The frame shows the outline and hands it the task: to complete (the page
// selects and completes it, with its undo step) or to select. The page has
// it before the frame's answer, nothing of it left queued: the sender of a
// command line hears once it is carried out.
TEST_F(MainFrameTest, PostFileOpenHandsTheTaskToTheOutline) {
  auto* tree = new CTodoTree();
  GetAppContext().SetTodoTree(std::unique_ptr<CTodoTree>(tree));
  CRecorderWnd* pages[3];
  AttachRecorderPages(m_view, pages);
  struct Case {
    LONG select;
    LONG complete;
    WPARAM selected;   // 0: not selected
    WPARAM completed;  // 0: not completed
  } cases[] = {
      {1, 0, 1, 0},
      {0, 2, 0, 2},
      {1, 2, 0, 2},  // completing wins; the page selects the task it completes
      {0, 0, 0, 0},
      {-1, -7, 0, 0},
      {0, 9, 0, 9},  // no such task: the page finds nothing to complete
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.select << "/" << c.complete);
    m_view->ShowPage(1);
    pages[0]->messages.clear();
    CMDLINE_TASK_IDS ids;
    ids.nGotoTaskID = c.select;
    ids.nCompleteTaskID = c.complete;
    EXPECT_EQ(SendMessage(m_hFrame(), WM_POST_FILE_OPEN, reinterpret_cast<WPARAM>(&ids), 0), 0);
    // Read before anything queued is handled.
    const auto selects = pages[0]->Taken(WM_SELECT_ITEM);
    const auto completes = pages[0]->Taken(WM_COMPLETE_ITEM);
    PumpMessages();
    EXPECT_EQ(pages[0]->Taken(WM_SELECT_ITEM).size(), selects.size()) << "a selection came after the answer";
    EXPECT_EQ(pages[0]->Taken(WM_COMPLETE_ITEM).size(), completes.size()) << "a completion came after the answer";
    if (c.selected == 0 && c.completed == 0) {
      EXPECT_TRUE(selects.empty());
      EXPECT_TRUE(completes.empty());
      EXPECT_EQ(m_view->GetActiveIndex(), 1);  // the page stays
      continue;
    }
    EXPECT_EQ(m_view->GetActiveIndex(), 0);  // the outline is shown
    if (c.completed != 0) {
      EXPECT_TRUE(selects.empty());
      ASSERT_EQ(completes.size(), 1u);
      EXPECT_EQ(completes[0].wParam, c.completed);
    } else {
      EXPECT_TRUE(completes.empty());
      ASSERT_EQ(selects.size(), 1u);
      EXPECT_EQ(selects[0].wParam, c.selected);
      EXPECT_EQ(selects[0].lParam, 1);
    }
  }
  // No ids at all: nothing happens.
  EXPECT_EQ(SendMessage(m_hFrame(), WM_POST_FILE_OPEN, 0, 0), 0);
}

// The mark counts the frame only as the program's main window: a frame
// brought forward before it is that (by a second start, while the first file
// loads) does not have the notify window end the program once it is gone.
TEST_F(MainFrameTest, ActivationKeepsTheActiveFlagAndMarksOnlyTheMainWindowOnce) {
  SendMessage(m_hFrame(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(m_frame->IsActive());
  EXPECT_FALSE(CMainFrame::IsMainWindowActivated()) << "a frame that is not the main window marked the program";
  CWinApp app(u"Quendrix");
  app.m_pMainWnd = m_frame;
  SendMessage(m_hFrame(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(CMainFrame::IsMainWindowActivated());
  struct Case {
    UINT state;
    BOOL active;
  } cases[] = {{WA_INACTIVE, FALSE}, {WA_CLICKACTIVE, TRUE}, {WA_INACTIVE, FALSE}, {WA_ACTIVE, TRUE}};
  for (const Case& c : cases) {
    SendMessage(m_hFrame(), WM_ACTIVATE, c.state, 0);
    EXPECT_EQ(m_frame->IsActive(), c.active) << c.state;
    EXPECT_TRUE(CMainFrame::IsMainWindowActivated()) << "the mark is never cleared";
  }
  app.m_pMainWnd = nullptr;
}

TEST_F(MainFrameTest, RecalcLayoutReachesTheDirectChildrenOnly) {
  auto* child = new CRecorderWnd();
  ASSERT_TRUE(child->CreateChild(m_frame, 3001));
  auto* grandchild = new CRecorderWnd();
  ASSERT_TRUE(grandchild->CreateChild(child, 3002));
  EXPECT_EQ(SendMessage(m_hFrame(), WM_RECALC_LAYOUT, 0, 0), 0);
  EXPECT_EQ(child->Taken(WM_RECALC_LAYOUT).size(), 1u);
  EXPECT_TRUE(grandchild->Taken(WM_RECALC_LAYOUT).empty());
  grandchild->DestroyWindow();
  child->DestroyWindow();
  delete grandchild;
  delete child;
}

TEST_F(MainFrameTest, SyncStartCancelsTheShownPageModeWhileTheFrameIsActive) {
  CRecorderWnd* pages[3];
  AttachRecorderPages(m_view, pages);
  m_view->ShowPage(1);
  SendMessage(m_hFrame(), WM_SYNC_IN_PROGRESS, 0, 0);  // a known starting state
  SendMessage(m_hFrame(), WM_ACTIVATE, WA_ACTIVE, 0);
  pages[1]->messages.clear();
  SendMessage(m_hFrame(), WM_SYNC_IN_PROGRESS, 1, 0);
  EXPECT_EQ(pages[1]->Taken(WM_CANCELMODE).size(), 1u);
  SendMessage(m_hFrame(), WM_SYNC_IN_PROGRESS, 1, 0);  // unchanged: nothing
  EXPECT_EQ(pages[1]->Taken(WM_CANCELMODE).size(), 1u);
  SendMessage(m_hFrame(), WM_SYNC_IN_PROGRESS, 0, 0);
  SendMessage(m_hFrame(), WM_ACTIVATE, WA_INACTIVE, 0);
  SendMessage(m_hFrame(), WM_SYNC_IN_PROGRESS, 1, 0);  // inactive frame: nothing
  EXPECT_EQ(pages[1]->Taken(WM_CANCELMODE).size(), 1u);
  SendMessage(m_hFrame(), WM_SYNC_IN_PROGRESS, 0, 0);
}

TEST_F(MainFrameTest, FocusOnTheFrameReachesTheShownPage) {
  CRecorderWnd* pages[3];
  AttachRecorderPages(m_view, pages);
  m_frame->InitialUpdateFrame(nullptr, TRUE);  // shows the frame and the tabs
  m_view->ShowPage(2);
  for (CRecorderWnd* page : pages) page->messages.clear();
  SendMessage(m_hFrame(), WM_SETFOCUS, 0, 0);
  EXPECT_EQ(pages[2]->Taken(WM_SETFOCUS).size(), 1u);
  EXPECT_TRUE(pages[0]->Taken(WM_SETFOCUS).empty());
  EXPECT_EQ(GetForegroundWindow(), m_hFrame());
  m_view->HidePage();  // no shown page: nothing to tell
  pages[2]->messages.clear();
  SendMessage(m_hFrame(), WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(pages[2]->Taken(WM_SETFOCUS).empty());
}

TEST_F(MainFrameTest, SilentFileOpenWithoutAPathOrTemplateDoesNothing) {
  EXPECT_EQ(SendMessage(m_hFrame(), WM_OPEN_FILE, 0, 0), 0);
  EXPECT_EQ(SendMessage(m_hFrame(), WM_OPEN_FILE, reinterpret_cast<WPARAM>(u""), 0), 0);
  EXPECT_EQ(SendMessage(m_hFrame(), WM_OPEN_FILE, reinterpret_cast<WPARAM>(u"\\nowhere\\x.vbd"), 0), 0);
  EXPECT_TRUE(IsWindow(m_hFrame()));
}

// A page's menu bar shown over the frame's own stays what the strip shows,
// also when the frame's bar paints after it: painted in that order, and
// after the screen turns to landscape (the frame sizes every bar).
TEST_F(MainFrameTest, APageMenuBarShownOverTheFramesOwnStaysOnTopWhicheverPaintsLast) {
  m_frame->ShowWindow(SW_SHOWNA);
  HWND frameBar = m_frame->GetCommandBar();
  HWND pageBar = CommandBar_Create(AfxGetResourceHandle(), m_hFrame(), 1);
  ASSERT_NE(pageBar, nullptr);
  ASSERT_TRUE(CommandBar_InsertMenubar(pageBar, AfxGetResourceHandle(), CMainFrame::kDocListMenuId, 0));
  ::SetWindowLong(pageBar, GWL_STYLE, ::GetWindowLong(pageBar, GWL_STYLE) | CCS_BOTTOM);
  ::SendMessage(pageBar, TB_AUTOSIZE, 0, 0);
  ::SetWindowPos(pageBar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  CommandBar_Show(pageBar, TRUE);
  // What the strip shows is the page's bar as it paints itself alone.
  auto pageBarPicture = [&] {
    RECT strip{};
    ::GetWindowRect(pageBar, &strip);
    PumpMessages();
    std::vector<COLORREF> shown = ScreenPixels(strip);
    ::InvalidateRect(pageBar, nullptr, TRUE);
    ::UpdateWindow(pageBar);
    return std::pair(shown, ScreenPixels(strip));
  };
  RECT strip{};
  ::GetWindowRect(pageBar, &strip);
  RECT frameStrip{};
  ::GetWindowRect(frameBar, &frameStrip);
  ASSERT_TRUE(EqualRect(&strip, &frameStrip));
  {
    auto [shown, own] = pageBarPicture();
    ASSERT_EQ(shown, own);
  }

  ::InvalidateRect(pageBar, nullptr, TRUE);
  ::InvalidateRect(frameBar, nullptr, TRUE);
  ::UpdateWindow(pageBar);
  ::UpdateWindow(frameBar);
  {
    auto [shown, own] = pageBarPicture();
    EXPECT_EQ(shown, own) << "painted last";
  }

  ASSERT_EQ(TurnScreen(DMDO_90), DISP_CHANGE_SUCCESSFUL);
  PumpMessages();
  {
    auto [shown, own] = pageBarPicture();
    EXPECT_EQ(shown, own) << "landscape";
  }
  ::DestroyWindow(pageBar);
}

namespace {

void TapRow(CDocList& list, int index) {
  CRect rc = list.GetItemRect(index);
  POINT pt = rc.CenterPoint();
  list.ClientToScreen(&pt);
  TapScreen(pt);
  PumpMessages();
}

}  // namespace

// The document list's bar carries its Cancel; when a row is tapped, the main
// window gives the bar menu 108 in front of it (kept for the list's next
// showing), and its "About Quendrix..." opens the About box.
TEST_F(MainFrameTest, TheDocumentListsBarGetsTheAboutMenuWhoseAboutOpensTheAboutBox) {
  std::ofstream(DocumentsDir() / "Work.vbd") << "x";
  CVorbelApp app;
  app.m_pMainWnd = m_frame;
  CDocList list;  // without a template: a tapped row goes no further than the main window
  ASSERT_TRUE(list.Create(m_frame, kDataFileFilter, kDataFileFolder));
  list.ShowWindow(SW_SHOW);
  HWND bar = list.GetCommandBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(::IsChild(bar, list.GetCancelButton()->m_hWnd));
  EXPECT_EQ(CommandBar_GetMenu(bar, 0), nullptr) << "no menu before the notification";

  TapRow(list, 0);
  HMENU menu = CommandBar_GetMenu(bar, 0);
  ASSERT_NE(menu, nullptr) << "the main window gave the bar its menu";
  ExpectToolsMenuWithAbout(bar);
  TapRow(list, 0);
  EXPECT_EQ(CommandBar_GetMenu(bar, 0), menu) << "the same menu, not another one";
  EXPECT_TRUE(list.GetCancelButton()->IsWindowVisible()) << "Cancel stays beside the menu";

  ASSERT_NO_FATAL_FAILURE(ExpectAboutOpensInFront(bar, [] { PumpMessages(); }));
  list.DestroyWindow();
  app.m_pMainWnd = nullptr;
}
