// The keys and the page's command bar after a second start's command line,
// with the real template, document, frame, view, pages and notify window:
// the line is queued and the program told from another thread as a second
// start does, the program carries it out from its loop, and the box it
// raises is answered with Enter or a tap on OK. Afterwards
// the page in front has the keys (Down moves its selection) and its whole
// command bar (a tap on its Edit menu opens that menu).
#include "app/AppContext.h"
#include "platform/gui/Activation.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/ListViewMessages.h"
#include "platform/gui/controls/TreeViewMessages.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/DocListDocTemplate.h"
#include "platform/shell/Toolbar.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/CommandLinesSupport.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"
#include "ui/pages/DlgPage.h"
#include "vorbel/MainFrame.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/NotifyWIndow.h"
#include "vorbel/VorbelApp.h"
#include "vorbel/VorbelDoc.h"
#include "vorbel/VorbelView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace vorbel::test;

namespace {

enum class Line { kMissingFile, kNotADataFile };
enum class Answer { kEnter, kTapOk };

struct RequestCase {
  const char* name;
  int page;  // 0 the outline, 1 the to-do list, 2 the contexts
  Line line;
  Answer answer;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

// The selected row of the page's main control (a tree or a list): its place
// among the rows shown, -1 for none.
int SelectedRow(HWND control, bool list) {
  if (!list) return SelectedTreeRow(control);
  return static_cast<int>(SendMessage(control, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void SelectRow(HWND control, bool list, int row) {
  if (!list) {
    SendMessage(control, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(TreeRowItem(control, row)));
    return;
  }
  LVITEM item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(control, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

class ViewKeysAfterRequestBoxTest : public DocTest, public ::testing::WithParamInterface<RequestCase> {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    Context().SetUi(nullptr);  // the program's own: the pages hear of a file's change
    m_work = DocPath("Work.vbd");
    MakeDataFile(m_work, 6, 4);
    WriteBytes(DocumentsDir() / "Notes.vbd", "not a data file, only a few words");
    // The program's own template opens the file and makes the frame and view.
    m_template = new CDocListDocTemplate(128, RUNTIME_CLASS(CVorbelDoc), RUNTIME_CLASS(CMainFrame),
                                         RUNTIME_CLASS(CVorbelView), kDataFileFilter, kDataFileFolder);
    m_app.AddDocTemplate(m_template);
    ASSERT_NE(m_template->OpenDocumentFile(m_work.c_str(), TRUE), nullptr);
    m_frame = dynamic_cast<CMainFrame*>(m_app.m_pMainWnd);
    ASSERT_NE(m_frame, nullptr);
    m_view = dynamic_cast<CVorbelView*>(m_frame->GetActiveView());
    ASSERT_NE(m_view, nullptr);
    ASSERT_NE(CNotifyWIndow::CreateNotifyWindow(), nullptr);
    m_lines.emplace(m_work.c_str());
    ::SetForegroundWindow(m_frame->m_hWnd);
    PumpMessages();
  }
  void TearDown() override {
    m_lines.reset();
    CNotifyWIndow::DestroyNotifyWindow();
    if (m_frame != nullptr && IsWindow(m_frame->m_hWnd)) {
      const HWND frame = m_frame->m_hWnd;
      m_frame->SetPurgeTimer(FALSE);  // the open file's
      m_app.CloseAllDocuments(FALSE);  // the document, then its frame
      PumpMessages();
      EXPECT_FALSE(IsWindow(frame));
    }
    m_app.m_pMainWnd = nullptr;
    DocTest::TearDown();
  }

  CDlgPage* Page() { return dynamic_cast<CDlgPage*>(m_view->GetActivePage()); }
  HWND Control() {
    CWnd* control = Page() != nullptr ? Page()->GetMainControl() : nullptr;
    return control != nullptr ? control->m_hWnd : nullptr;
  }

  std::u16string LineOf(Line line) {
    switch (line) {
      case Line::kMissingFile: return u"\"" + DocPath("Missing.vbd") + u"\"";
      case Line::kNotADataFile: return u"\"" + DocPath("Notes.vbd") + u"\"";
    }
    return {};
  }

  // The line queued as a second start queues it, and the program told from
  // another thread; this thread carries it out from its loop. The boxes it
  // raises are answered as `answer` says, by a key or a tap. Answers what
  // the line came to.
  HRESULT HandOver(const std::u16string& line, Answer answer) {
    platform::ScopedDialogAutoAnswer answers([&](const platform::DialogQuestion& q) {
      m_boxes.push_back(q.text);
      if (answer == Answer::kEnter) {
        platform::gui::PostKeyInput(VK_RETURN, true);
        platform::gui::PostKeyInput(VK_RETURN, false);
      } else {
        HWND ok = GetDlgItem(q.window, IDOK);
        RECT rc{};
        GetWindowRect(ok, &rc);
        const POINT middle{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        platform::gui::PostMouseInput(WM_LBUTTONDOWN, middle, MK_LBUTTON);
        platform::gui::PostMouseInput(WM_LBUTTONUP, middle, 0);
      }
      return std::optional<platform::DialogAnswer>();  // the box runs and takes the input
    });
    const CString queued = AbsoluteCommandLine(line.c_str());
    LONGLONG id = 0;
    // Queued for no start of this process's: the program keeps its end to be read.
    EXPECT_EQ(m_lines->Queue().Add(queued, CCommandLineQueue::Now(), u"", &id), S_OK);
    const HWND notify = CNotifyWIndow::Get()->GetWindowHandle();
    std::thread second([&] {
      std::vector<BYTE> block = OpenFileBlock(queued, id);
      COPYDATASTRUCT cds{MSG_OPEN_FILE, static_cast<DWORD>(block.size()), block.data()};
      DWORD_PTR answered = 0;
      SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 10000, &answered);
    });
    COMMAND_LINE end;
    const bool over = PumpUntil("the line carried out", [&] {
      return m_lines->Queue().Read(id, &end) == S_OK &&
             (end.state == LineState::kDone || end.state == LineState::kFailed);
    });
    second.join();
    EXPECT_TRUE(over);
    PumpMessages();
    return end.hrResult;
  }

  void TapTab(int index) {
    RECT tab{};
    ASSERT_TRUE(m_view->GetTabCtrl().GetItemRect(index, &tab));
    POINT middle{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    ClientToScreen(m_view->GetTabCtrl().m_hWnd, &middle);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, middle, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, middle, 0);
    PumpMessages();
  }

  CWinApp m_app{u"Quendrix"};
  CDocListDocTemplate* m_template = nullptr;
  CMainFrame* m_frame = nullptr;
  CVorbelView* m_view = nullptr;
  std::u16string m_work;
  std::vector<std::u16string> m_boxes;
  std::optional<CTestCommandLines> m_lines;
};

TEST_P(ViewKeysAfterRequestBoxTest, ThePageInFrontHasTheKeysAndItsWholeCommandBarAfterTheBox) {
  const RequestCase& c = GetParam();
  const bool list = c.page == 2;
  if (c.page != 0) TapTab(c.page);  // the file keeps the page shown
  ASSERT_EQ(m_view->GetActiveIndex(), c.page);
  const HWND control = Control();
  ASSERT_NE(control, nullptr);
  SelectRow(control, list, 1);
  ::SetFocus(control);
  PumpMessages();
  ASSERT_EQ(SelectedRow(control, list), 1);
  PressKey(VK_DOWN);
  ASSERT_EQ(SelectedRow(control, list), 2) << "Down did not move the selection before the request";
  ASSERT_TRUE(Page()->GetCommandBar().IsWindowVisible());

  const HRESULT hr = HandOver(LineOf(c.line), c.answer);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_OPEN_FAILED)) << "the file opened";
  EXPECT_EQ(m_boxes.size(), 1u);
  ASSERT_EQ(m_view->GetActiveIndex(), c.page) << "another page is in front";

  const HWND after = Control();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(::GetFocus(), after) << "the page's list lost the keys";
  EXPECT_TRUE(Page()->GetCommandBar().IsWindowVisible()) << "the page's command bar is gone";
  const int row = SelectedRow(after, list);
  ASSERT_GE(row, 0) << "no row is selected";
  PressKey(VK_DOWN);
  EXPECT_EQ(SelectedRow(after, list), row + 1) << "Down did not move the selection";
  HMENU bar = CommandBar_GetMenu(Page()->GetCommandBar().m_hWnd, 0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(TapEditMenu(Page()), GetSubMenu(bar, 1)) << "a tap on Edit did not open the page's Edit menu";
}

const RequestCase kCases[] = {
    {"OutlineMissingFileEnter", 0, Line::kMissingFile, Answer::kEnter},
    {"OutlineMissingFileOk", 0, Line::kMissingFile, Answer::kTapOk},
    {"OutlineNotADataFileEnter", 0, Line::kNotADataFile, Answer::kEnter},
    {"TodoMissingFileEnter", 1, Line::kMissingFile, Answer::kEnter},
    {"TodoMissingFileOk", 1, Line::kMissingFile, Answer::kTapOk},
    {"TodoNotADataFileOk", 1, Line::kNotADataFile, Answer::kTapOk},
    {"ContextsMissingFileEnter", 2, Line::kMissingFile, Answer::kEnter},
    {"ContextsMissingFileOk", 2, Line::kMissingFile, Answer::kTapOk},
    {"ContextsNotADataFileEnter", 2, Line::kNotADataFile, Answer::kEnter},
};

INSTANTIATE_TEST_SUITE_P(Requests, ViewKeysAfterRequestBoxTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RequestCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
