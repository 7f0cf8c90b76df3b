// The outline's rows after an XML import: each task shows once, as the file
// holds it, whatever the outline did while the import ran. The import runs
// through the main window as a page's menu sends it, on the offscreen screen
// with the real view, pages and progress windows, over a SQLite file. The
// save's worker is held at its task writes until its progress window shows;
// there the outline is refilled, or, once the worker has put the tasks into
// the tree, refilled or walked (as a search does) when the main window is
// enabled again at the window's end.
#include "app/AppContext.h"
#include "inetsync/ImporterVorbel.h"
#include "model/FlagItems.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/Utf.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/Window.h"
#include "resources/include/file_commands.rh"
#include "resources/include/outline_page.rh"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"
#include "ui/dialogs/DlgProgress.h"
#include "ui/pages/DlgPageOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

using Paths = std::vector<std::u16string>;

// The store of the open file: the save's worker stops at its task writes
// for the test's step, and the writes can be refused after they were made.
class CHeldStore : public CSQLiteDataProvider {
 public:
  static constexpr HRESULT kRefused = static_cast<HRESULT>(0x8007001D);  // a write fault

  std::function<void()> atTaskWrites;  // run on the worker
  std::atomic<bool> refuseTasks{false};
  std::atomic<bool> committed{false};

  HRESULT InsertTodoItems(CTodoTree* tree) override {
    if (atTaskWrites) atTaskWrites();
    const HRESULT hr = CSQLiteDataProvider::InsertTodoItems(tree);
    return FAILED(hr) || !refuseTasks ? hr : kRefused;
  }
  HRESULT CommitTransaction() override {
    const HRESULT hr = CSQLiteDataProvider::CommitTransaction();
    if (SUCCEEDED(hr)) committed = true;
    return hr;
  }
};

LONG SaveTask(CSQLiteDataProvider& store, LPCTSTR caption, LONG parent, LONG index,
              const std::function<void(CTodoItem&)>& more = nullptr) {
  LONGLONG version = 0;
  EXPECT_EQ(store.GetNextVersion(&version), S_OK);
  CTodoItem task;
  task.SetCaption(caption);
  task.SetParentItemID(parent);
  task.SetItemIndex(index);
  task.SetIsExpanded(TRUE);
  if (more) more(task);
  task.CreateUID();
  task.SetVer(version);
  EXPECT_EQ(store.SaveTodoItem(&task, TRUE), S_OK);
  return task.GetID();
}

// The task and each task below it as the captions from the top down to it.
void AddPaths(const CTodoItem& task, const std::u16string& above, Paths* paths) {
  const std::u16string path = above + static_cast<LPCTSTR>(task.GetCaption());
  paths->push_back(path);
  for (int i = 0; i < task.GetChildCount(); ++i) AddPaths(*task.GetChild(i), path + u" / ", paths);
}

Paths TreePaths(const CTodoTree& tree) {
  Paths paths;
  for (int i = 0; i < tree.GetCount(); ++i) AddPaths(*tree.GetAt(i), u"", &paths);
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A window procedure over the main window's: runs the test's steps on the
// user-interface thread, sent from the worker or when the window is enabled.
constexpr UINT kRunStep = WM_APP + 0x5A;
WNDPROC g_frameProc = nullptr;
std::function<void()> g_sentStep;
std::function<void()> g_onEnable;

LRESULT StepsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunStep) {
    if (g_sentStep) g_sentStep();
    return 0;
  }
  if (message == WM_ENABLE && wParam != FALSE && g_onEnable) g_onEnable();
  return CallWindowProc(g_frameProc, hwnd, message, wParam, lParam);
}

class ViewImportRowsTest : public ViewFrameTest {
 protected:
  enum class Step { kNone, kRefill, kWalk };
  enum class When { kNever, kWhileWriting, kInTheTree };

  void SetUp() override {
    ViewFrameTest::SetUp();
    m_xml = DocPath("In.xml");
    WriteImportFile();
  }
  void TearDown() override {
    Unhook();
    m_app.m_pMainWnd = nullptr;
    DestroyFrame();
    ViewFrameTest::TearDown();
  }

  // Twelve tasks to import: a goal, a project, one due with a subtask, and
  // plain ones.
  void WriteImportFile() {
    const std::u16string source = DocPath("Source.vbd");
    CSQLiteDataProvider store;
    ASSERT_EQ(store.CreateDatabase(source.c_str(), u"", u""), S_OK);
    ASSERT_EQ(store.Open(source.c_str(), u"", u"", -1, TRUE), S_OK);
    for (int i = 1; i <= 12; ++i) {
      const std::u16string caption = (i < 10 ? u"Imported 0" : u"Imported 1") + std::u16string(1, u'0' + i % 10);
      const LONG id = SaveTask(store, caption.c_str(), -1, i * 100, [i](CTodoItem& task) {
        if (i == 1) task.SetGoalFor(1);
        if (i == 2) task.SetIsProject(TRUE);
        if (i == 3) {
          task.SetScheduleType(1);
          task.SetDueDateTime(COleDateTime::GetCurrentTime() + COleDateTimeSpan(2, 0, 0, 0));
        }
      });
      if (i == 3) SaveTask(store, u"Packing list", id, 100);
    }
    CTodoTree tree;
    CPlaceItems places;
    CFlagItems flags;
    ASSERT_EQ(store.GetTodoItemList(&tree), S_OK);
    CImporterVorbel importer;
    ASSERT_EQ(importer.ExportToFile(m_xml.c_str(), &store, &tree, nullptr, &places, &flags), S_OK);
  }

  // A new file: Home > Inbox > Old 1..6, and Other; opened with the frame
  // showing the outline in `view`.
  void OpenTarget(BOOL homeOpen, BOOL inboxOpen, int view = OUTLINE_VIEW_ALL) {
    Unhook();
    m_app.m_pMainWnd = nullptr;
    DestroyFrame();
    Context().ReleaseData(TRUE);
    m_target = DocPath(("Target" + std::to_string(++m_files) + ".vbd").c_str());
    {
      CSQLiteDataProvider store;
      ASSERT_EQ(store.CreateDatabase(m_target.c_str(), u"", u""), S_OK);
      ASSERT_EQ(store.Open(m_target.c_str(), u"", u"", -1, TRUE), S_OK);
      const LONG home = SaveTask(store, u"Home", -1, 100, [&](CTodoItem& t) { t.SetIsExpanded(homeOpen); });
      const LONG inbox = SaveTask(store, u"Inbox", home, 100, [&](CTodoItem& t) { t.SetIsExpanded(inboxOpen); });
      for (int i = 1; i <= 6; ++i) SaveTask(store, (u"Old " + std::u16string(1, u'0' + i)).c_str(), inbox, i * 100);
      SaveTask(store, u"Other", -1, 200);
    }
    OpenFile(m_target);
    m_answers.asked.clear();
    m_store = new CHeldStore();
    ASSERT_EQ(m_store->Open(m_target.c_str(), u"", u"", -1, TRUE), S_OK);
    Context().SetDataProvider(std::unique_ptr<CDataProvider>(m_store));
    MakeFrame();
    ASSERT_FALSE(HasFatalFailure());
    m_app.m_pMainWnd = m_frame;  // as in the program: the progress windows stand over it
    ::SetForegroundWindow(m_frame->m_hWnd);
    m_view->ShowPage(0);
    PumpMessages();
    Outline()->SetOutlineViewType(view);
    PumpMessages();
    g_frameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(m_frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StepsProc)));
  }
  void Unhook() {
    if (m_frame != nullptr && g_frameProc != nullptr)
      SetWindowLongPtr(m_frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
    g_frameProc = nullptr;
    g_sentStep = nullptr;
    g_onEnable = nullptr;
  }

  CDlgPageOutline* Outline() const { return dynamic_cast<CDlgPageOutline*>(m_view->GetOutlinePage()); }
  CTodoItem* AppTask(LPCTSTR caption) {
    std::function<CTodoItem*(CTodoItem*)> find = [&](CTodoItem* task) -> CTodoItem* {
      if (task->GetCaption() == caption) return task;
      for (int i = 0; i < task->GetChildCount(); ++i)
        if (CTodoItem* found = find(task->GetChild(i))) return found;
      return nullptr;
    };
    CTodoTree* tree = Context().GetTodoTree();
    for (int i = 0; i < tree->GetCount(); ++i)
      if (CTodoItem* found = find(tree->GetAt(i))) return found;
    return nullptr;
  }

  // What the outline does on the user-interface thread.
  void Do(Step step) {
    if (step == Step::kRefill) Outline()->RebindOutline();
    if (step == Step::kWalk) Outline()->WalkTree([](HTREEITEM, int) { return FALSE; });
  }

  // Imports the file under `parent` (the top level when null) with `step`
  // done `when`; TRUE when the step was done.
  bool Import(CTodoItem* parent, When when = When::kNever, Step step = Step::kNone) {
    std::atomic<bool> done{false};
    const HWND frame = m_frame->m_hWnd;
    m_store->committed = false;
    m_store->atTaskWrites = [&, frame] {
      EXPECT_TRUE(WaitUntil("the save's progress window shown", [] {
        const HWND window = CDlgProgress::GetActiveHwnd();
        return window != nullptr && ::IsWindowVisible(window) != FALSE;
      }));
      if (when == When::kWhileWriting) ::SendMessage(frame, kRunStep, 0, 0);
    };
    g_sentStep = [&] {
      Do(step);
      done = true;
    };
    g_onEnable = [&] {
      if (when != When::kInTheTree || !m_store->committed || done) return;
      Do(step);
      done = true;
    };
    Context().SetImportExportItem(parent);
    m_answers.saveFile = m_xml;
    m_frame->SendMessage(WM_COMMAND, ID_FILE_IMPORT, 0);
    PumpMessages();
    Context().SetImportExportItem(nullptr);
    m_store->atTaskWrites = nullptr;
    g_sentStep = nullptr;
    g_onEnable = nullptr;
    return done;
  }

  // Every row as the captions from the top down to it (a header is "#"),
  // with the rows a closed row enters once opened: its task's subtree (no
  // file here has a completed task below a closed row). The rows stay as
  // they are.
  Paths RowPaths() const {
    CDlgPageOutline* page = Outline();
    CMyTreeCtrl& tree = page->GetTree();
    Paths paths;
    page->WalkTree(
        [&](HTREEITEM row, int) {
          std::u16string path;
          for (HTREEITEM r = row; r != nullptr; r = tree.GetParentItem(r)) {
            const CTodoItem* task = page->GetEntryTask(r);
            path = std::u16string(task != nullptr ? static_cast<LPCTSTR>(task->GetCaption()) : u"#") +
                   (path.empty() ? u"" : u" / ") + path;
          }
          paths.push_back(path);
          if (const CTodoItem* task = page->GetEntryTask(row); task != nullptr && tree.HasPendingChildren(row)) {
            for (int i = 0; i < task->GetChildCount(); ++i) AddPaths(*task->GetChild(i), path + u" / ", &paths);
          }
          return FALSE;
        },
        nullptr, FALSE);
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  Paths FilePaths() const {
    CSQLiteDataProvider reader;
    EXPECT_EQ(reader.Open(m_target.c_str(), u"", u"", -1, FALSE), S_OK);
    CTodoTree tree;
    EXPECT_EQ(reader.GetTodoItemList(&tree), S_OK);
    return TreePaths(tree);
  }
  // The rows drawn more than once, for the failure's message.
  static std::string Twice(const Paths& rows) {
    std::map<std::u16string, int> count;
    for (const std::u16string& row : rows) ++count[row];
    std::string twice;
    for (const auto& [row, n] : count)
      if (n > 1) twice += "\n  " + platform::Utf16ToUtf8(row) + " (" + std::to_string(n) + " rows)";
    return twice.empty() ? "" : "drawn more than once:" + twice;
  }
  // The tree holds what the file holds, and the rows show it, each task once.
  void ExpectRowsAsTheFileHolds(size_t imported) {
    const Paths file = FilePaths();
    EXPECT_EQ(file.size(), 9u + imported);
    EXPECT_EQ(TreePaths(*Context().GetTodoTree()), file) << "the tree in memory";
    const Paths rows = RowPaths();
    EXPECT_EQ(rows, file) << Twice(rows);
  }
  // The rows are those a fill of the view from the tree gives.
  void ExpectRowsAsAFillGivesThem() {
    const Paths rows = RowPaths();
    Outline()->RebindOutline();
    EXPECT_EQ(rows, RowPaths()) << Twice(rows);
  }

  CWinApp m_app{u"Quendrix"};
  std::u16string m_xml;
  std::u16string m_target;
  int m_files = 0;
  CHeldStore* m_store = nullptr;  // the context's
};

// 12 tasks and a subtask under Inbox, or at the top, while the outline
// refills or walks its rows: before the worker wrote the tasks, or after it
// put them into the tree and before the page gave them rows.
TEST_F(ViewImportRowsTest, EachImportedTaskHasOneRowWhateverTheOutlineDidMeanwhile) {
  struct Parent {
    const char* name;
    BOOL homeOpen;
    BOOL inboxOpen;
    LPCTSTR under;  // null: the top level
  };
  const Parent parents[] = {
      {"under a closed task never opened", TRUE, FALSE, u"Inbox"},
      {"under an open task", TRUE, TRUE, u"Inbox"},
      {"under an open task in a closed one never opened", FALSE, TRUE, u"Inbox"},
      {"at the top level", TRUE, TRUE, nullptr},
  };
  struct Meanwhile {
    const char* name;
    When when;
    Step step;
  };
  const Meanwhile meanwhile[] = {
      {"undisturbed", When::kNever, Step::kNone},
      {"refilled while the tasks are written", When::kWhileWriting, Step::kRefill},
      {"refilled once they are in the tree", When::kInTheTree, Step::kRefill},
      {"walked once they are in the tree", When::kInTheTree, Step::kWalk},
  };
  for (const Parent& p : parents) {
    for (const Meanwhile& m : meanwhile) {
      SCOPED_TRACE(std::string(p.name) + ", " + m.name);
      OpenTarget(p.homeOpen, p.inboxOpen);
      ASSERT_FALSE(HasFatalFailure());
      const bool done = Import(p.under != nullptr ? AppTask(p.under) : nullptr, m.when, m.step);
      EXPECT_EQ(done, m.when != When::kNever) << "the step was not done";
      EXPECT_EQ(m_answers.CountBoxes(), 0);
      ExpectRowsAsTheFileHolds(13);
    }
  }
}

// A save refused after its task writes keeps nothing, in the file or the
// rows; tried again, and then once more, each import adds its tasks once.
TEST_F(ViewImportRowsTest, AFailedImportAndItsRetriesLeaveTheRowsAsTheFileHoldsThem) {
  OpenTarget(TRUE, FALSE);
  ASSERT_FALSE(HasFatalFailure());
  m_store->refuseTasks = true;
  Import(AppTask(u"Inbox"));
  EXPECT_EQ(m_answers.CountBoxes(), 1) << "the save's failure is shown";
  ExpectRowsAsTheFileHolds(0);
  m_store->refuseTasks = false;
  Import(AppTask(u"Inbox"));
  ExpectRowsAsTheFileHolds(13);
  Import(AppTask(u"Inbox"));
  ExpectRowsAsTheFileHolds(26);
}

// In the other views a task is listed where the view files it (a goal under
// its period, a project under its status, a due task under its date), and
// under a task the filter hides it is hidden with it: the rows after an
// import are those the view's fill gives.
TEST_F(ViewImportRowsTest, TheOtherViewsAndAHiddenParentShowWhatAFillShows) {
  struct Case {
    const char* name;
    int view;
    bool hideInbox;
  };
  const Case cases[] = {
      {"goals", OUTLINE_VIEW_GOALS, false},
      {"projects", OUTLINE_VIEW_PROJECTS, false},
      {"due dates", OUTLINE_VIEW_DUE_DATE, false},
      {"created", OUTLINE_VIEW_CREATED, false},
      {"a completed parent hidden", OUTLINE_VIEW_ALL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenTarget(TRUE, TRUE, c.view);
    ASSERT_FALSE(HasFatalFailure());
    if (c.hideInbox) {
      CTodoItem* inbox = AppTask(u"Inbox");
      inbox->SetCompletionDateTime(COleDateTime::GetCurrentTime() - COleDateTimeSpan(1, 0, 0, 0));
      inbox->SetIsComplete(TRUE);
      LONGLONG version = 0;
      ASSERT_EQ(m_store->GetNextVersion(&version), S_OK);
      inbox->SetVer(version);
      ASSERT_EQ(m_store->SaveTodoItem(inbox, TRUE), S_OK);
      Outline()->SendMessage(WM_COMMAND, ID_OUTLINE_HIDE_ALL, 0);
      PumpMessages();
      ASSERT_TRUE(Outline()->GetHideCompleted());
    }
    Import(AppTask(u"Inbox"));
    EXPECT_EQ(m_answers.CountBoxes(), 0);
    EXPECT_EQ(FilePaths().size(), 9u + 13u);
    ExpectRowsAsAFillGivesThem();
  }
}

}  // namespace
