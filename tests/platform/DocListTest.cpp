// The document list: which files it shows, selecting and reading entries,
// refreshing, a tap that opens a file through its template or is taken by
// the main window's handler, and its pictures.
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/View.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/DocListDocTemplate.h"
#include "platform/system/Path.h"
#include "tests/fixtures/platform/framework_menus.h"
#include "tests/platform/FileTestSupport.h"
#include "tests/platform/TapSupport.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vorbel::test;

std::vector<std::u16string> g_opened;

// Files whose open fails.
std::vector<std::u16string> g_refused;

class CListDoc : public CDocument {
  DECLARE_DYNCREATE(CListDoc)
 public:
  BOOL OnOpenDocument(LPCTSTR path) override {
    g_opened.push_back(path);
    return std::find(g_refused.begin(), g_refused.end(), path) == g_refused.end();
  }
};
IMPLEMENT_DYNCREATE(CListDoc, CDocument)

class CListView : public CView {
  DECLARE_DYNCREATE(CListView)
};
IMPLEMENT_DYNCREATE(CListView, CView)

class CListFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CListFrame)
 public:
  LRESULT m_answer = 0;
  std::vector<std::u16string> m_notified;

 protected:
  void OnDocListNotify(NMHDR* pNMHDR, LRESULT* pResult) {
    m_notified.push_back(reinterpret_cast<NMDOCLIST*>(pNMHDR)->pszPath);
    *pResult = m_answer;
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CListFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CListFrame, CFrameWnd)
ON_NOTIFY(DLN_ITEMACTIVATED, AFX_IDW_DOCLIST, &CListFrame::OnDocListNotify)
END_MESSAGE_MAP()

std::u16string Doc(const char* relative) {
  return platform::PlatformPath(DocumentsDir() / relative);
}

class DocListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    g_opened.clear();
    g_refused.clear();
    for (const char* f : {"Work.vbd", "Home.vbdx", "old.vb", "notes.txt", ".hidden.vbd", "Archive/Old.vbd",
                          "Archive/Deep/Deeper.vbd"}) {
      Touch(DocumentsDir() / f);
    }
    docTemplate_ = new CDocListDocTemplate(128, RUNTIME_CLASS(CListDoc), RUNTIME_CLASS(CListFrame),
                                           RUNTIME_CLASS(CListView), u"Quendrix Datafiles|*.vbd;*.vbdx",
                                           u"All Folders");
    app_.AddDocTemplate(docTemplate_);
  }
  void TearDown() override { app_.CloseAllDocuments(TRUE); }

  std::vector<std::u16string> Paths(CDocList* list) {
    std::vector<std::u16string> out;
    for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemPath(i).GetString());
    return out;
  }
  void TapRow(CDocList* list, int index) {
    CRect rc = list->GetItemRect(index);
    ASSERT_FALSE(rc.IsRectEmpty());
    TapAt(list->m_hWnd, rc);
  }

  CWinApp app_{u"Lists"};
  CDocListDocTemplate* docTemplate_ = nullptr;
};

TEST_F(DocListTest, ShowsTheDataFilesOfTheDocumentsFolderAndOneLevelBelow) {
  CDocList* list = docTemplate_->ShowDocList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->IsWindowVisible());
  EXPECT_EQ(Paths(list), (std::vector<std::u16string>{Doc("Home.vbdx"), Doc("Archive/Old.vbd"), Doc("Work.vbd")}));
  EXPECT_EQ(list->GetSelectedItem(), -1);
  TCHAR path[MAX_PATH] = {};
  EXPECT_FALSE(list->GetSelectedPathname(path, MAX_PATH));
  docTemplate_->CloseDocList();
  EXPECT_FALSE(list->IsWindowVisible());
}

TEST_F(DocListTest, SelectByIndexOrPathAndReadThePath) {
  CDocList* list = docTemplate_->ShowDocList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->SelectItem(2), S_OK);
  TCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(list->GetSelectedPathname(path, MAX_PATH));
  EXPECT_EQ(std::u16string(path), Doc("Work.vbd"));
  TCHAR small[8] = {};
  EXPECT_FALSE(list->GetSelectedPathname(small, 8));
  EXPECT_EQ(list->SelectItem(3), E_INVALIDARG);
  EXPECT_EQ(list->SelectItem(-1), E_INVALIDARG);
  std::u16string upper = Doc("ARCHIVE/old.VBD");
  EXPECT_EQ(list->SelectItem(upper.c_str()), S_OK);  // without regard to case
  EXPECT_EQ(list->GetSelectedItem(), 1);
  EXPECT_EQ(list->SelectItem(Doc("old.vb").c_str()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));  // exists, not listed
  EXPECT_EQ(list->GetSelectedItem(), 1);
}

TEST_F(DocListTest, RefreshSeesRenamedFilesAndKeepsTheSelection) {
  CDocList* list = docTemplate_->ShowDocList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->SelectItem(Doc("Work.vbd").c_str()), S_OK);
  std::filesystem::rename(DocumentsDir() / "old.vb", DocumentsDir() / "old.vbd");
  list->Refresh();
  EXPECT_EQ(list->GetItemCount(), 4);
  EXPECT_EQ(list->GetItemPath(list->GetSelectedItem()), CString(Doc("Work.vbd").c_str()));
  EXPECT_EQ(list->SelectItem(Doc("old.vbd").c_str()), S_OK);
}

TEST_F(DocListTest, ATapOpensTheFileUnlessTheMainWindowTakesTheNotification) {
  // No main window yet: the template opens the file and makes the frame.
  CDocList* list = docTemplate_->ShowDocList();
  ASSERT_NE(list, nullptr);
  TapRow(list, 2);
  EXPECT_EQ(g_opened, std::vector<std::u16string>{Doc("Work.vbd")});
  EXPECT_FALSE(list->IsWindowVisible());
  auto* frame = DYNAMIC_DOWNCAST(CListFrame, app_.m_pMainWnd);
  ASSERT_NE(frame, nullptr);

  // The main window hears the tap first; answering 0 lets the file open.
  list = docTemplate_->ShowDocList();
  TapRow(list, 0);
  EXPECT_EQ(frame->m_notified, std::vector<std::u16string>{Doc("Home.vbdx")});
  EXPECT_EQ(g_opened.back(), Doc("Home.vbdx"));

  // Nonzero: the main window took care of it.
  frame->m_answer = 1;
  list = docTemplate_->ShowDocList();
  TapRow(list, 1);
  EXPECT_EQ(frame->m_notified.back(), Doc("Archive/Old.vbd"));
  EXPECT_EQ(g_opened.size(), 2u);
  EXPECT_TRUE(list->IsWindowVisible());
}

TEST_F(DocListTest, AFailedOpenBringsTheListBackWhileNoFileIsOpen) {
  g_refused = {Doc("Home.vbdx")};
  CDocList* list = docTemplate_->ShowDocList();
  ASSERT_NE(list, nullptr);
  TapRow(list, 0);
  EXPECT_EQ(g_opened.back(), Doc("Home.vbdx"));
  EXPECT_TRUE(list->IsWindowVisible());  // back for another choice
  EXPECT_EQ(docTemplate_->GetFirstDocPosition(), nullptr);

  // Once a file is open, a failed open keeps it and the list stays closed.
  ASSERT_NE(docTemplate_->OpenDocumentFile(Doc("Work.vbd").c_str()), nullptr);
  docTemplate_->CloseDocList();
  EXPECT_EQ(docTemplate_->OpenDocumentFile(Doc("Home.vbdx").c_str()), nullptr);
  EXPECT_FALSE(list->IsWindowVisible());
}

// Handles what is queued; true when a WM_QUIT came.
bool PumpSeeingQuit() {
  bool quit = false;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) quit = true;
    else DispatchMessage(&msg);
  }
  return quit;
}

// The ways out of the list: the Escape key, and the Cancel button a person taps.
struct WayOut {
  const char* name;
  void (*leave)(CDocList* list);
};

void PressEscape(CDocList* list) { PostMessage(list->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0); }

void TapCancel(CDocList* list) {
  CWnd* cancel = list->GetCancelButton();
  ASSERT_NE(cancel, nullptr);
  ASSERT_TRUE(cancel->IsWindowVisible());
  CRect rc;
  cancel->GetClientRect(&rc);
  POINT pt = rc.CenterPoint();
  cancel->ClientToScreen(&pt);
  // Taken from the window under the point, as a screen host delivers it.
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
}

class DocListWayOutTest : public DocListTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(DocListWayOutTest, TheListMarksTheOpenFileAndLeavingItEndsTheProgramOnlyWithNothingOpen) {
  PumpSeeingQuit();  // what earlier tests' frames left
  ASSERT_NE(docTemplate_->OpenDocumentFile(Doc("Work.vbd").c_str()), nullptr);
  CDocList* list = docTemplate_->ShowDocList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemPath(list->GetSelectedItem()), CString(Doc("Work.vbd").c_str()));
  GetParam().leave(list);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(PumpSeeingQuit());  // a file is open: the program goes on
  EXPECT_FALSE(list->IsWindowVisible());
  EXPECT_EQ(g_opened, std::vector<std::u16string>{Doc("Work.vbd")});  // nothing else opened

  // With nothing open, leaving the list ends the program.
  app_.CloseAllDocuments(TRUE);
  PumpSeeingQuit();
  list = docTemplate_->ShowDocList();
  GetParam().leave(list);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(PumpSeeingQuit());
  EXPECT_FALSE(list->IsWindowVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, DocListWayOutTest,
                         ::testing::Values(WayOut{"Escape", &PressEscape}, WayOut{"CancelTapped", &TapCancel}),
                         [](const auto& info) { return std::string(info.param.name); });

// The menu bar the application names for the list: the bar of every list
// the template makes carries it in front of Cancel from its first showing,
// a list made again after its window went included, and one that is there
// already gets it at once; never twice.
TEST_F(DocListTest, EveryListTheTemplateMakesCarriesTheNamedMenuBar) {
  constexpr UINT kMenu = IDM_FW_CONTEXT;  // one menu, "<Row>"
  CDocList* list = docTemplate_->ShowDocList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(CommandBar_GetMenu(list->GetCommandBar(), 0), nullptr) << "none named";
  docTemplate_->SetDocListMenu(kMenu);
  HMENU menu = CommandBar_GetMenu(list->GetCommandBar(), 0);
  ASSERT_NE(menu, nullptr) << "the list that is there";
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  docTemplate_->SetDocListMenu(kMenu);
  list = docTemplate_->ShowDocList();
  EXPECT_EQ(CommandBar_GetMenu(list->GetCommandBar(), 0), menu) << "the same menu, not another one";
  EXPECT_EQ(::SendMessage(list->GetCommandBar(), TB_BUTTONCOUNT, 0, 0), 1);
  EXPECT_TRUE(list->GetCancelButton()->IsWindowVisible());

  list->DestroyWindow();
  list = docTemplate_->ShowDocList();
  ASSERT_NE(list, nullptr);
  menu = CommandBar_GetMenu(list->GetCommandBar(), 0);
  ASSERT_NE(menu, nullptr) << "a list made again";
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  TCHAR text[32] = {};
  GetMenuString(menu, 0, text, 32, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"<Row>");
  RECT cancel{}, tools{};
  ::GetWindowRect(list->GetCancelButton()->m_hWnd, &cancel);
  ::SendMessage(list->GetCommandBar(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tools));
  ::MapWindowPoints(list->GetCommandBar(), nullptr, reinterpret_cast<POINT*>(&tools), 2);
  EXPECT_LE(tools.right, cancel.left) << "the menu in front of Cancel";
}

// Rows never run under the bar: with more files than fit, the last row shown
// ends above it, and selecting the last file scrolls it into view there.
TEST_F(DocListTest, RowsStayAboveTheBar) {
  for (int i = 0; i < 40; ++i) Touch(DocumentsDir() / ("Many" + std::to_string(100 + i) + ".vbd"));
  CDocList* list = docTemplate_->ShowDocList();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->GetCommandBar(), nullptr);
  CRect bar;
  ::GetWindowRect(list->GetCommandBar(), &bar);
  list->ScreenToClient(&bar);
  int shown = 0;
  for (int i = 0; i < list->GetItemCount(); ++i) {
    const CRect row = list->GetItemRect(i);
    if (row.IsRectEmpty()) continue;
    ++shown;
    EXPECT_LE(row.bottom, bar.top) << i;
  }
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, list->GetItemCount());
  const int last = list->GetItemCount() - 1;
  ASSERT_EQ(list->SelectItem(last), S_OK);
  const CRect row = list->GetItemRect(last);
  ASSERT_FALSE(row.IsRectEmpty());
  EXPECT_LE(row.bottom, bar.top);
}

}  // namespace

// The date of each file fits its column as the locale writes it, and the
// Cancel button sits whole in the bar at the bottom, also behind a menu the
// owner puts in front of it, on the screens the program runs on.
TEST_F(DocListTest, PicturesShowWholeDates) {
  using namespace std::chrono;
  const sys_seconds noon{sys_days{year{2026} / December / 13} + hours{12}};
  const auto written = time_point_cast<std::filesystem::file_time_type::duration>(file_clock::from_sys(noon));
  for (const char* f : {"Work.vbd", "Home.vbdx", "Archive/Old.vbd"})
    std::filesystem::last_write_time(DocumentsDir() / f, written);
  std::vector<ScreenSize> screens(std::begin(kPictureScreens), std::end(kPictureScreens));
  screens.push_back({320, 240});
  for (const ScreenSize& screen : screens) {
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    SCOPED_TRACE(size);
    ::setenv("VORBEL_SCREEN_SIZE", size.c_str(), 1);
    platform::gdi::ResetScreen();
    platform::gdi::OffscreenScreen::Start();
    CDocList* list = docTemplate_->ShowDocList();
    ASSERT_NE(list, nullptr);
    list->SelectItem(2);
    EXPECT_TRUE(ScreenMatchesPicture("platform/doclist_" + size + ".png"));
    HMENU menu = CreateMenu();
    HMENU tools = CreatePopupMenu();
    AppendMenu(tools, MF_STRING, 57664, u"&About Quendrix...");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), u"Tools");
    ASSERT_TRUE(CommandBar_InsertMenubarEx(list->GetCommandBar(), nullptr, reinterpret_cast<LPTSTR>(menu), 0));
    EXPECT_TRUE(ScreenMatchesPicture("platform/doclist_menu_" + size + ".png"));
    list->DestroyWindow();  // made again for the next screen
    DestroyMenu(menu);
  }
  ::unsetenv("VORBEL_SCREEN_SIZE");
  platform::gdi::ResetScreen();
  platform::gdi::OffscreenScreen::Start();
}
