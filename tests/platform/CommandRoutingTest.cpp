/*
 * Checks how a command travels through frame, view, document and application, and how a document
 * template builds and tears down those objects. Each class handles a few command ids in its
 * message map and writes a line to a shared log, so the log's content and order show who took a
 * command. The fixture registers one template; a test must open a document before it uses the
 * frame or document. Further cases cover the idle-time update of bar buttons and the lookup of
 * runtime classes by name.
 */
#include "platform/gui/DocTemplate.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "tests/platform/FrameworkTestControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vorbel::test;

constexpr UINT ID_BOTH = 32001;      // handled by view and document: the view wins
constexpr UINT ID_DOC_ONLY = 32002;  // the document
constexpr UINT ID_APP_ONLY = 32003;  // the application
constexpr UINT ID_FRAME_ONLY = 32004;
// Stands in no message map: sending it must log nothing, and a button carrying it must end up
// disabled.
constexpr UINT ID_NO_HANDLER = 32005;
constexpr UINT ID_TOGGLE = 32006;  // state from the document's update handler

// The handlers have no access to the fixture, so they reach its log through this pointer. It is
// null outside a fixture test, and Log then does nothing.
std::vector<std::string>* g_log = nullptr;
void Log(const char* what) {
  if (g_log) g_log->push_back(what);
}

class CRouteDoc : public CDocument {
  DECLARE_DYNCREATE(CRouteDoc)
 public:
  BOOL m_bCanToggle = FALSE;
  // Lets a test choose the outcome by the path: Find returns -1 when "missing" isn't in it, and
  // the open succeeds without reading a file.
  BOOL OnOpenDocument(LPCTSTR path) override { return CString(path).Find(u"missing") < 0; }

 protected:
  void OnBoth() { Log("doc both"); }
  void OnDocOnly() { Log("doc only"); }
  void OnToggle() { Log("doc toggle"); }
  // One flag drives both the enabled state and the check mark, so a single change in the document
  // must show up twice on the button.
  void OnUpdateToggle(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bCanToggle);
    pCmdUI->SetCheck(m_bCanToggle ? 1 : 0);
  }
  DECLARE_MESSAGE_MAP()
};
// Makes the class creatable through its runtime class, which the template relies on, and findable
// under its name.
IMPLEMENT_DYNCREATE(CRouteDoc, CDocument)
BEGIN_MESSAGE_MAP(CRouteDoc, CDocument)
ON_COMMAND(ID_BOTH, &CRouteDoc::OnBoth)
ON_COMMAND(ID_DOC_ONLY, &CRouteDoc::OnDocOnly)
ON_COMMAND(ID_TOGGLE, &CRouteDoc::OnToggle)
ON_UPDATE_COMMAND_UI(ID_TOGGLE, &CRouteDoc::OnUpdateToggle)
END_MESSAGE_MAP()

class CRouteView : public CView {
  DECLARE_DYNCREATE(CRouteView)
 public:
  int m_nInitialUpdates = 0;
  void OnInitialUpdate() override {
    ++m_nInitialUpdates;
    CView::OnInitialUpdate();
  }

 protected:
  void OnBoth() { Log("view both"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRouteView, CView)
BEGIN_MESSAGE_MAP(CRouteView, CView)
ON_COMMAND(ID_BOTH, &CRouteView::OnBoth)
END_MESSAGE_MAP()

class CRouteFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CRouteFrame)
 protected:
  void OnFrameOnly() { Log("frame only"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRouteFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CRouteFrame, CFrameWnd)
ON_COMMAND(ID_FRAME_ONLY, &CRouteFrame::OnFrameOnly)
END_MESSAGE_MAP()

class CRouteApp : public CWinApp {
 public:
  CRouteApp() : CWinApp(u"Route") {}

 protected:
  void OnAppOnly() { Log("app only"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRouteApp, CWinApp)
ON_COMMAND(ID_APP_ONLY, &CRouteApp::OnAppOnly)
END_MESSAGE_MAP()

struct RoutingFixture : ::testing::Test {
  // Declared before app, so it is destroyed after it.
  std::vector<std::string> log;
  CRouteApp app;
  void SetUp() override {
    g_log = &log;
    RegisterFrameworkTestControls();
    app.AddDocTemplate(new CSingleDocTemplate(1, RUNTIME_CLASS(CRouteDoc), RUNTIME_CLASS(CRouteFrame),
                                              RUNTIME_CLASS(CRouteView)));
  }
  // The documents are closed while g_log still points to the live log; only then is the pointer
  // cleared, so it can't dangle into the next test.
  void TearDown() override {
    app.CloseAllDocuments(TRUE);
    g_log = nullptr;
  }
  // Null until a document has been opened and again after it is closed. Doc() dereferences this
  // result, so it may be called only in between.
  CFrameWnd* Frame() { return static_cast<CFrameWnd*>(app.m_pMainWnd); }
  CRouteDoc* Doc() { return static_cast<CRouteDoc*>(Frame()->GetActiveDocument()); }
};

TEST_F(RoutingFixture, ANewDocumentGetsItsFrameAndViewFromTheTemplate) {
  // A freshly made info asks for a new document, so no parsing is needed here.
  CCommandLineInfo info;
  ASSERT_TRUE(app.ProcessShellCommand(info));
  CFrameWnd* frame = Frame();
  ASSERT_NE(nullptr, frame);
  EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CRouteFrame)));
  EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(frame->IsKindOf(RUNTIME_CLASS(CView)));
  auto* view = DYNAMIC_DOWNCAST(CRouteView, frame->GetActiveView());
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(1, view->m_nInitialUpdates);
  EXPECT_EQ(AFX_IDW_PANE_FIRST, (UINT)view->GetDlgCtrlID());
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(frame, AfxGetMainWnd());
  // GetNextView moves pos on; null afterwards proves that the document has exactly one view.
  POSITION pos = Doc()->GetFirstViewPosition();
  EXPECT_EQ(view, Doc()->GetNextView(pos));
  EXPECT_EQ(nullptr, pos);
  POSITION tpos = app.GetFirstDocTemplatePosition();
  CDocTemplate* t = app.GetNextDocTemplate(tpos);
  POSITION dpos = t->GetFirstDocPosition();
  EXPECT_EQ(Doc(), t->GetNextDoc(dpos));
}

// Five commands give four log lines. ID_BOTH logs only "view both", since the view's handler ends
// the route before the document is asked, and ID_NO_HANDLER adds nothing.
TEST_F(RoutingFixture, CommandsGoFrameViewDocumentApplication) {
  ASSERT_NE(nullptr, app.OpenDocumentFile(u"\\My Documents\\Work.vbd"));
  EXPECT_EQ(CString(u"Work.vbd"), Doc()->GetTitle());
  for (UINT id : {ID_BOTH, ID_DOC_ONLY, ID_APP_ONLY, ID_FRAME_ONLY, ID_NO_HANDLER})
    Frame()->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
  std::vector<std::string> expected = {"view both", "doc only", "app only", "frame only"};
  EXPECT_EQ(expected, log);
  // A page re-posts to the main window: the loop delivers it the same way.
  log.clear();
  // The bare id serves as WPARAM: its high word is zero, just as MAKEWPARAM(id, 0) would give.
  Frame()->PostMessage(WM_COMMAND, ID_DOC_ONLY, 0);
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  EXPECT_EQ(std::vector<std::string>{"doc only"}, log);
}

TEST_F(RoutingFixture, IdleTimeEnablesAndChecksBarButtonsByTheirHandlers) {
  ASSERT_NE(nullptr, app.OpenDocumentFile(nullptr));
  // The bar is a child of the frame with a control bar id, and each button's control id is the
  // command it stands for; the idle update is checked through these ids.
  HWND bar = ::CreateWindowEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, Frame()->m_hWnd,
                              (HMENU)(UINT_PTR)AFX_IDW_CONTROLBAR_FIRST, nullptr, nullptr);
  auto button = [&](UINT id) {
    return ::CreateWindowEx(0, u"FwTestButton", u"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, bar, (HMENU)(UINT_PTR)id,
                            nullptr, nullptr);
  };
  HWND toggle = button(ID_TOGGLE), docOnly = button(ID_DOC_ONLY), none = button(ID_NO_HANDLER);
  app.OnIdle(0);
  EXPECT_FALSE(::IsWindowEnabled(toggle));
  EXPECT_EQ(0, ::SendMessage(toggle, kBmGetCheck, 0, 0));
  EXPECT_TRUE(::IsWindowEnabled(docOnly));  // a command handler and no update handler
  EXPECT_FALSE(::IsWindowEnabled(none));
  // Only the document changes here. The button must follow on the next idle pass, when the update
  // handler is asked again.
  Doc()->m_bCanToggle = TRUE;
  app.OnIdle(0);
  EXPECT_TRUE(::IsWindowEnabled(toggle));
  EXPECT_EQ(1, ::SendMessage(toggle, kBmGetCheck, 0, 0));
  EXPECT_FALSE(::IsWindowEnabled(none));
}

// The path makes OnOpenDocument fail after the template has begun its work. Neither a main window
// nor a document in the template's list may remain.
TEST_F(RoutingFixture, AFileThatDoesNotOpenIsReportedAndLeavesNothingBehind) {
  CCommandLineInfo info;
  info.ParseParam(u"\\missing.vbd", FALSE, TRUE);
  EXPECT_FALSE(app.ProcessShellCommand(info));
  EXPECT_EQ(nullptr, app.m_pMainWnd);
  POSITION tpos = app.GetFirstDocTemplatePosition();
  EXPECT_EQ(nullptr, app.GetNextDocTemplate(tpos)->GetFirstDocPosition());
}

TEST_F(RoutingFixture, ClosingTheDocumentTakesItsFrameAndViewsAlong) {
  ASSERT_NE(nullptr, app.OpenDocumentFile(nullptr));
  // The handle is kept beforehand because Frame() returns null once the document is closed.
  HWND frame = Frame()->m_hWnd;
  Doc()->OnCloseDocument();
  EXPECT_FALSE(::IsWindow(frame));
  EXPECT_EQ(nullptr, app.m_pMainWnd);
  // Empties the thread's queue, or the leftover WM_QUIT would turn up in the message loop of a
  // later test.
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }  // the main window's end posted WM_QUIT
}

// FromName must return the very object that RUNTIME_CLASS names, hence the pointer comparison.
// CreateObject returns a heap object that the caller deletes.
TEST(RuntimeClassTest, ClassesAreKnownAndCreatableByName) {
  EXPECT_EQ(RUNTIME_CLASS(CRouteView), CRuntimeClass::FromName(u"CRouteView"));
  EXPECT_EQ(nullptr, CRuntimeClass::FromName(u"CNoSuchClass"));
  EXPECT_EQ(nullptr, CRuntimeClass::FromName(u"CDocument"));  // not DYNCREATE
  CObject* doc = CRuntimeClass::CreateObject(u"CRouteDoc");
  ASSERT_NE(nullptr, doc);
  EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CDocument)));
  EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_FALSE(doc->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(RUNTIME_CLASS(CRouteFrame)->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd)));
  delete doc;
}

}  // namespace
