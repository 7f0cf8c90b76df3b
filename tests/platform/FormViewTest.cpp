// A form view made from a dialog template inside a frame: its controls,
// the exchange with the document, command routing and the dialog keys.
#include "platform/gui/DocTemplate.h"
#include "platform/gui/FormView.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/controls/ControlMessages.h"
#include "tests/fixtures/platform/framework_menus.h"
#include "tests/platform/FrameworkTestControls.h"

#include <gtest/gtest.h>

namespace {

using namespace vorbel::test;

// Only the document's message map has an entry for this command; the view's map has none, which is
// what makes the routing test meaningful.
constexpr UINT ID_FORM_DOC_COMMAND = 32190;

class CFormDoc : public CDocument {
  DECLARE_DYNCREATE(CFormDoc)
 public:
  CString m_strName = u"Milk";
  int m_nDocCommands = 0;

 protected:
  void OnDocCommand() { ++m_nDocCommands; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CFormDoc, CDocument)
BEGIN_MESSAGE_MAP(CFormDoc, CDocument)
ON_COMMAND(ID_FORM_DOC_COMMAND, &CFormDoc::OnDocCommand)
END_MESSAGE_MAP()

class CTaskForm : public CFormView {
  DECLARE_DYNCREATE(CTaskForm)
 public:
  // The same template, IDD_FW_FORM, also serves as the document template's resource id in SetUp,
  // so one id names both the form's controls and the document type.
  CTaskForm() : CFormView(IDD_FW_FORM) {}
  CString m_strName;
  // Counts the calls so that a test can tell a single initialisation from a repeated one.
  int m_nInitDialogs = 0;

  CFormDoc* Doc() const { return static_cast<CFormDoc*>(GetDocument()); }

 protected:
  BOOL OnInitDialog() override {
    ++m_nInitDialogs;
    return CFormView::OnInitDialog();
  }
  // The name must be copied from the document before the base call, because the base's initial
  // update runs the exchange that writes m_strName into the edit. In the other order the edit
  // would open empty instead of showing "Milk".
  void OnInitialUpdate() override {
    m_strName = Doc()->m_strName;
    CFormView::OnInitialUpdate();
  }
  // One line serves both directions: UpdateData(TRUE) brings the edit's text into m_strName, and
  // UpdateData(FALSE) writes m_strName to the edit.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_FW_FORM_NAME, m_strName); }
  // The document takes the name only when the exchange succeeds; a failed one leaves the
  // document's old name in place.
  void OnGo() {
    if (UpdateData(TRUE)) Doc()->m_strName = m_strName;
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTaskForm, CFormView)
BEGIN_MESSAGE_MAP(CTaskForm, CFormView)
ON_BN_CLICKED(IDC_FW_FORM_GO, &CTaskForm::OnGo)
END_MESSAGE_MAP()

class CFormFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CFormFrame)
};
IMPLEMENT_DYNCREATE(CFormFrame, CFrameWnd)

struct FormViewTest : ::testing::Test {
  // A fixture member, so each test gets a fresh application with its own template, document and
  // main window.
  CWinApp app{u"Forms"};
  void SetUp() override {
    RegisterFrameworkTestControls();
    app.AddDocTemplate(new CSingleDocTemplate(IDD_FW_FORM, RUNTIME_CLASS(CFormDoc), RUNTIME_CLASS(CFormFrame),
                                              RUNTIME_CLASS(CTaskForm)));
    // A default CCommandLineInfo asks for a new file, so ProcessShellCommand builds the document,
    // the frame and the view from the template just added. The controls' window classes have to be
    // registered before that, as the form's controls are created here.
    CCommandLineInfo info;
    ASSERT_TRUE(app.ProcessShellCommand(info));
  }
  void TearDown() override { app.CloseAllDocuments(TRUE); }
  // Gives null when the active view is not a CTaskForm, so every test asserts on the result before
  // using it.
  CTaskForm* Form() {
    return DYNAMIC_DOWNCAST(CTaskForm, static_cast<CFrameWnd*>(app.m_pMainWnd)->GetActiveView());
  }
};

TEST_F(FormViewTest, TheTemplatesControlsLiveInTheViewInsideTheFrame) {
  CTaskForm* form = Form();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->m_nInitDialogs, 1);
  EXPECT_EQ(static_cast<UINT>(form->GetDlgCtrlID()), AFX_IDW_PANE_FIRST);
  EXPECT_EQ(form->GetParent(), app.m_pMainWnd);
  EXPECT_TRUE(form->GetStyle() & WS_CHILD);
  EXPECT_TRUE(form->IsWindowVisible());
  ASSERT_NE(form->GetDlgItem(IDC_FW_FORM_NAME), nullptr);
  ASSERT_NE(form->GetDlgItem(IDC_FW_FORM_GO), nullptr);
  CString text;
  form->GetDlgItemText(IDC_FW_FORM_NAME, text);
  EXPECT_EQ(text, CString(u"Milk"));  // filled by the initial update
  // The view fills the frame's client area.
  CRect frameClient, view;
  app.m_pMainWnd->GetClientRect(&frameClient);
  form->GetWindowRect(&view);
  EXPECT_EQ(view.Width(), frameClient.Width());
  EXPECT_EQ(view.Height(), frameClient.Height());
}

TEST_F(FormViewTest, ControlsExchangeWithTheDocumentAndCommandsRouteOn) {
  CTaskForm* form = Form();
  ASSERT_NE(form, nullptr);
  HWND edit = form->GetDlgItem(IDC_FW_FORM_NAME)->m_hWnd;
  ::SetWindowText(edit, u"");
  // The characters go straight to the edit, without focus or a message loop. Nothing reaches the
  // document until the button's click runs OnGo.
  for (char16_t c : std::u16string(u"Bread")) ::SendMessage(edit, WM_CHAR, c, 1);
  HWND go = form->GetDlgItem(IDC_FW_FORM_GO)->m_hWnd;
  ::SendMessage(go, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  ::SendMessage(go, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(form->Doc()->m_strName, CString(u"Bread"));
  // A command the view leaves goes on to its document.
  form->SendMessage(WM_COMMAND, ID_FORM_DOC_COMMAND, 0);
  EXPECT_EQ(form->Doc()->m_nDocCommands, 1);
}

TEST_F(FormViewTest, TabMovesTheFocusAsInADialog) {
  CTaskForm* form = Form();
  ASSERT_NE(form, nullptr);
  HWND edit = form->GetDlgItem(IDC_FW_FORM_NAME)->m_hWnd;
  ::SetFocus(edit);
  // No message loop runs here, so the Tab key is handed to PreTranslateMessage by hand. TRUE means
  // that the form used the key up as dialog navigation and it must not be dispatched to the edit.
  MSG msg{edit, WM_KEYDOWN, VK_TAB, 1, 0, {}};
  EXPECT_TRUE(form->PreTranslateMessage(&msg));
  EXPECT_EQ(::GetFocus(), form->GetDlgItem(IDC_FW_FORM_GO)->m_hWnd);
}

TEST_F(FormViewTest, AFrameSmallerThanTheFormScrollsOverIt) {
  CTaskForm* form = Form();
  ASSERT_NE(form, nullptr);
  CSize total = form->GetTotalSize();
  EXPECT_GT(total.cx, 0);
  EXPECT_GT(total.cy, 0);
  // The full width would fit, but the vertical bar takes some of it, so a horizontal bar is called
  // for too and takes height in turn. That is why the client height below is less than half the
  // form's height and not equal to it.
  form->MoveWindow(0, 0, total.cx, total.cy / 2);
  // Its scroll bars take their room from the client area.
  EXPECT_TRUE(form->GetStyle() & WS_VSCROLL);
  CRect client;
  form->GetClientRect(&client);
  EXPECT_LT(client.Height(), total.cy / 2);
  // The scroll range is the part of the form that cannot be seen at once: a form 200 high in a
  // client area 84 high scrolls by at most 116.
  EXPECT_EQ(form->GetScrollLimit().cy, total.cy - client.Height());
  form->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(form->GetScrollPosition().y, total.cy - client.Height());
  // The view's own position and the window's scroll bar are kept separately, so both are checked.
  EXPECT_EQ(::GetScrollPos(form->m_hWnd, SB_VERT), total.cy - client.Height());
}

}  // namespace
