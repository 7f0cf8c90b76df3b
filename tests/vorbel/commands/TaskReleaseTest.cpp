// Tasks freed while something holds them: each way a task is freed (undo
// and redo from either page, delete from either page, purge, a reload after
// another program changed the file) against each holder (the pages' rows
// and selection, the to-do list while hidden, the zoom, the clipboard's
// source, the find position, a drag in progress, an open Task Properties,
// Note or Context Properties dialog), each followed by what a person does
// next there. The program's frame, view and pages over a real file; the
// sanitizers of the test build catch a freed task that is read.
#include "app/AppContext.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/gui/Activation.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/DateTimeCtrl.h"
#include "resources/include/contexts_page.rh"
#include "resources/include/outline_page.rh"
#include "resources/include/recurrence_dialogs.rh"
#include "resources/include/todo_page.rh"
#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "storage/DatabaseConfig.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/commands/PurgeSteps.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"
#include "ui/dialogs/TaskPropertiesDialogs.h"
#include "ui/pages/DlgPageOutline.h"
#include "ui/pages/DlgPagePlaces.h"
#include "ui/pages/DlgPageTodo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

using namespace vorbel::test;

namespace {

constexpr int kOutline = 0;
constexpr int kTodo = 1;
constexpr int kContexts = 2;
const COleDateTime kLongAgo(2020, 3, 2, 9, 0, 0);

// Alpha (with a note) > Alpha one > Alpha deep; Bravo; Charlie; and the
// context Office.
void MakeFile(const std::u16string& path) {
  CSQLiteDataProvider store;
  ASSERT_EQ(store.CreateDatabase(path.c_str(), u"", u""), S_OK);
  ASSERT_EQ(store.Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
  CNoteItem note;
  note.SetNote(u"Bring the keys");
  ASSERT_EQ(store.SaveNote(&note), S_OK);
  CPlaceItem office;
  office.SetCaption(u"Office");
  office.GenerateUID();
  ASSERT_EQ(store.SavePlace(&office), S_OK);
  LONG index = 0;
  auto save = [&](LPCTSTR caption, LONG parent, LONG noteId = -1) {
    CTodoItem task;
    task.SetCaption(caption);
    task.SetParentItemID(parent);
    task.SetItemIndex(index += 100);
    task.SetNoteID(noteId);
    task.SetIsExpanded(TRUE);
    task.SetCreatedDate(kLongAgo);
    task.SetLastModified(kLongAgo);
    task.CreateUID();
    LONGLONG version = 0;
    EXPECT_EQ(store.GetNextVersion(&version), S_OK);
    task.SetVer(version);
    EXPECT_EQ(store.SaveTodoItem(&task, TRUE), S_OK);
    return task.GetID();
  };
  const LONG alpha = save(u"Alpha", -1, note.GetID());
  save(u"Alpha deep", save(u"Alpha one", alpha));
  save(u"Bravo", -1);
  save(u"Charlie", -1);
}

// Public: the tables' steps below reach it by reference.
class TaskReleaseTest : public ViewFrameTest {
 public:
  void SetUp() override {
    ViewFrameTest::SetUp();
    m_path = DocPath("Work.vbd");
    ASSERT_TRUE(m_steps.CreateEx(0, AfxRegisterWndClass(0), u"Steps", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    Start();
  }
  void TearDown() override {
    Stop();
    m_steps.DestroyWindow();
    ViewFrameTest::TearDown();
  }
  // The program on a new copy of the file, the outline shown.
  void Start() {
    std::filesystem::remove(DocumentsDir() / "Work.vbd");
    MakeFile(m_path);
    OpenFile(m_path);
    MakeFrame();
    // The program's own messages: to the main window's descendants and the
    // pop-ups it owns.
    m_app.m_pMainWnd = m_frame;
    Context().SetUi(nullptr);
    ShowPage(kOutline);
  }
  void Stop() {
    Context().SetUi(&m_ui);
    m_app.m_pMainWnd = nullptr;
    DestroyFrame();
    Context().ReleaseData(TRUE);
  }

  CDlgPageOutline& Outline() { return *dynamic_cast<CDlgPageOutline*>(m_view->GetOutlinePage()); }
  CDlgPageTodo& Todo() { return *dynamic_cast<CDlgPageTodo*>(m_view->GetTodoPage()); }
  CTaskPage& Page(int page) {
    return page == kOutline ? static_cast<CTaskPage&>(Outline()) : static_cast<CTaskPage&>(Todo());
  }
  void ShowPage(int page) {
    m_view->ShowPage(page);
    PumpMessages();
  }
  // A command from the page's menu, the page shown first.
  void Command(int page, UINT id) {
    ShowPage(page);
    Page(page).SendMessage(WM_COMMAND, id, 0);
    PumpMessages();
  }
  // The first task of that caption other than `other`, in the tree.
  CTodoItem* Find(LPCTSTR caption, const CTodoItem* other = nullptr) {
    CTodoTree* tree = Context().GetTodoTree();
    struct Search {
      LPCTSTR caption;
      const CTodoItem* other;
      CTodoItem* found;
    } search{caption, other, nullptr};
    tree->TraversePreOrder(
        [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
          auto* s = static_cast<Search*>(context);
          if (item == s->other || item->GetCaption() != s->caption) return 0;
          s->found = item;
          return 1;
        },
        nullptr, &search);
    return search.found;
  }
  BOOL IsInTree(LONG id) { return Context().GetTodoTree()->FindItem(nullptr, id) != nullptr; }
  // Selects the task's row on the page, shown.
  void Select(int page, const CTodoItem* task) {
    ShowPage(page);
    ASSERT_TRUE(Page(page).SelectTaskById(task->GetID())) << "no row of " << page << " shows the task";
    PumpMessages();
  }
  // A tap on the caption of the page's first row.
  void TapFirstRow(int page) {
    ShowPage(page);
    CMyTreeCtrl& tree = Page(page).GetTree();
    HTREEITEM first = tree.GetRootItem();
    ASSERT_NE(first, nullptr) << "the page shows no row";
    CRect text;
    ASSERT_TRUE(tree.GetItemRect(first, &text, TRUE));
    ui_test::Tap(ui_test::ScreenPoint(tree.m_hWnd, text.left + 4, text.CenterPoint().y));
    PumpMessages();
  }
  // The IDs of the tasks the page's rows show (the tasks must live).
  std::vector<LONG> RowIds(int page) {
    std::vector<LONG> ids;
    Page(page).WalkTree(
        [&](HTREEITEM entry, int) {
          if (const CTodoItem* task = Page(page).GetEntryTask(entry)) ids.push_back(task->GetID());
          return FALSE;
        },
        nullptr, FALSE);
    return ids;
  }
  // Runs `step` once the modal window that `open` brings up runs its loop,
  // then presses OK in that window when it is still up.
  void InModalLoop(const std::function<void()>& open, const std::function<void()>& step) {
    HWND shown = nullptr;
    m_steps.Post([&] {
      shown = ::GetActiveWindow();
      EXPECT_NE(shown, m_frame->m_hWnd) << "no modal window came up";
      step();
      m_steps.Post([&] {
        if (shown != m_frame->m_hWnd && ::IsWindow(shown)) ::SendMessage(shown, WM_COMMAND, IDOK, 0);
      });
    });
    open();
    PumpMessages();
  }
  // The file changed by another program (the task deleted there) and read
  // again, as a sync run or an import ends.
  void ReloadWithout(LONG id) {
    DeleteTaskInFile(m_path, id);
    m_doc.OnFileRefresh();
  }

  // A copy of Bravo pasted after it, in the outline.
  CTodoItem* PastedCopy() {
    Select(kOutline, Find(u"Bravo"));
    Command(kOutline, ID_OUTLINE_COPY_TASK);
    Command(kOutline, ID_OUTLINE_PASTE_SIBLING);
    return Find(u"Bravo", Find(u"Bravo"));
  }
  // Charlie deleted on the to-do page and brought back by undo.
  CTodoItem* DeletedAndUndone() {
    Select(kTodo, Find(u"Charlie"));
    Delete(kTodo);
    Command(kTodo, ID_EDIT_UNDO);
    return Find(u"Charlie");
  }
  // Delete on the page, both questions answered Yes.
  void Delete(int page) {
    m_answers.buttons = {IDYES, IDYES};
    Command(page, page == kOutline ? ID_OUTLINE_DELETE_TASK : ID_TODO_DELETE_TASK);
    m_answers.buttons.clear();
  }
  // Completed long ago, then purged from the whole outline.
  void Purge(CTodoItem* task) {
    task->SetIsComplete(TRUE);
    task->SetCompletionDateTime(kLongAgo);
    ShowPage(kOutline);
    AnswerPurgeOfTheWholeOutline(m_steps);
    Outline().SendMessage(WM_COMMAND, ID_OUTLINE_PURGE, 0);
    PumpMessages();
  }

  CWinApp m_app{u"Quendrix"};
  platform::gui::ScopedClipboard m_clipboard;
  ui_test::CStepWindow m_steps;
  std::u16string m_path;
};

using T = TaskReleaseTest;

// A way a task is freed: `prepare` answers the task it frees (made for it
// where the way needs a task of its own), `free` frees it.
struct Way {
  const char* name;
  std::function<CTodoItem*(T&)> prepare;
  std::function<void(T&, CTodoItem*)> free;
};

const Way kWays[] = {
    {"UndoOfAPasteOnTheOutline", [](T& t) { return t.PastedCopy(); },
     [](T& t, CTodoItem*) { t.Command(kOutline, ID_EDIT_UNDO); }},
    {"UndoOfAPasteOnTheToDoPage", [](T& t) { return t.PastedCopy(); },
     [](T& t, CTodoItem*) { t.Command(kTodo, ID_EDIT_UNDO); }},
    {"RedoOfADeleteOnTheOutline", [](T& t) { return t.DeletedAndUndone(); },
     [](T& t, CTodoItem*) { t.Command(kOutline, ID_EDIT_REDO); }},
    {"RedoOfADeleteOnTheToDoPage", [](T& t) { return t.DeletedAndUndone(); },
     [](T& t, CTodoItem*) { t.Command(kTodo, ID_EDIT_REDO); }},
    {"DeleteOnTheOutline", [](T& t) { return t.Find(u"Alpha one"); },
     [](T& t, CTodoItem* task) {
       t.Select(kOutline, task);
       t.Delete(kOutline);
     }},
    {"DeleteOnTheToDoPage", [](T& t) { return t.Find(u"Bravo"); },
     [](T& t, CTodoItem* task) {
       t.Select(kTodo, task);
       t.Delete(kTodo);
     }},
    {"Purge", [](T& t) { return t.Find(u"Charlie"); }, [](T& t, CTodoItem* task) { t.Purge(task); }},
    {"ReloadAfterAnotherProgramDeletedIt", [](T& t) { return t.Find(u"Bravo"); },
     [](T& t, CTodoItem* task) { t.ReloadWithout(task->GetID()); }},
};

// A holder of a task: `hold` makes it hold the task, `next` is what a
// person does next there once the task went (its ID given), with the checks.
struct Holder {
  const char* name;
  std::function<void(T&, CTodoItem*)> hold;
  std::function<void(T&, LONG)> next;
};

const Holder kHolders[] = {
    {"TheOutlinesRows", [](T& t, CTodoItem* task) { t.Select(kOutline, task); },
     [](T& t, LONG gone) {
       t.TapFirstRow(kOutline);
       for (LONG id : t.RowIds(kOutline)) EXPECT_NE(id, gone);
       EXPECT_FALSE(t.RowIds(kOutline).empty());
     }},
    // The list stays hidden while the ways of the outline free the task.
    {"TheToDoListsRows", [](T& t, CTodoItem* task) { t.Select(kTodo, task); },
     [](T& t, LONG gone) {
       t.TapFirstRow(kTodo);
       for (LONG id : t.RowIds(kTodo)) EXPECT_NE(id, gone);
     }},
    {"TheZoom",
     [](T& t, CTodoItem* task) {
       t.Select(kOutline, task);
       t.Command(kOutline, ID_OUTLINE_ZOOM_IN);
       ASSERT_EQ(GetAppContext().GetZoomItem(), task);
     },
     [](T& t, LONG) {
       EXPECT_EQ(GetAppContext().GetZoomItem(), nullptr) << "the zoom ends with its task";
       t.Command(kOutline, ID_OUTLINE_ZOOM_OUT);
       t.TapFirstRow(kOutline);
       ASSERT_NE(t.Find(u"Alpha"), nullptr);
       EXPECT_EQ(t.RowIds(kOutline).front(), t.Find(u"Alpha")->GetID()) << "the whole outline shows";
     }},
    {"TheClipboardsSource",
     [](T& t, CTodoItem* task) {
       t.Select(kOutline, task);
       t.Command(kOutline, ID_OUTLINE_COPY_TASK);
       ASSERT_EQ(GetAppContext().GetClipboardItem(), task);
     },
     [](T& t, LONG) {
       EXPECT_EQ(GetAppContext().GetClipboardItem(), nullptr) << "nothing to paste";
       t.Select(kOutline, t.Find(u"Alpha"));
       const size_t rows = t.RowIds(kOutline).size();
       t.Command(kOutline, ID_OUTLINE_PASTE_SIBLING);
       EXPECT_EQ(t.RowIds(kOutline).size(), rows);
     }},
    // The next find starts again at the row the caret went to, that row
    // included; without a caret, at the top.
    {"TheFindPosition", [](T& t, CTodoItem* task) { t.Select(kOutline, task); },
     [](T& t, LONG gone) {
       t.ShowPage(kOutline);
       const CTodoItem* caret = t.Outline().GetSelectedItem();
       if (caret == nullptr) caret = t.Find(u"Alpha");
       ASSERT_NE(caret, nullptr);
       EXPECT_NE(caret->GetID(), gone);
       const LONG wanted = caret->GetID();
       EXPECT_TRUE(t.Outline().FindNext(caret->GetCaption(), FALSE, TRUE, TRUE));
       ASSERT_NE(t.Outline().GetSelectedItem(), nullptr);
       EXPECT_EQ(t.Outline().GetSelectedItem()->GetID(), wanted);
     }},
};

class TaskReleaseTableTest : public TaskReleaseTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// Every holder against every way, but the zoom against a delete: neither
// page can delete the task the zoom is on, they show what lies below it.
std::vector<std::tuple<int, int>> Cases() {
  std::vector<std::tuple<int, int>> cases;
  for (int holder = 0; holder < static_cast<int>(std::size(kHolders)); ++holder) {
    for (int way = 0; way < static_cast<int>(std::size(kWays)); ++way) {
      const bool zoomed = std::string(kHolders[holder].name) == "TheZoom";
      if (!(zoomed && std::string(kWays[way].name).rfind("Delete", 0) == 0)) cases.emplace_back(holder, way);
    }
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  return std::string(kHolders[std::get<0>(info.param)].name) + "_" + kWays[std::get<1>(info.param)].name;
}

}  // namespace

// --- the table ---------------------------------------------------------------------

// The holder holds the task the way frees, or the deepest task that goes
// with it.
TEST_P(TaskReleaseTableTest, TheHolderLetsGoAndTheNextStepWorks) {
  const Holder& holder = kHolders[std::get<0>(GetParam())];
  const Way& way = kWays[std::get<1>(GetParam())];
  CTodoItem* task = way.prepare(*this);
  ASSERT_NE(task, nullptr);
  CTodoItem* held = task;
  while (held->GetChildCount() > 0) held = held->GetChild(0);
  const LONG id = held->GetID();
  holder.hold(*this, held);
  if (HasFatalFailure()) return;
  way.free(*this, task);
  ASSERT_FALSE(IsInTree(id)) << "the task was not freed";
  holder.next(*this, id);
}

INSTANTIATE_TEST_SUITE_P(EachWayAgainstEachHolder, TaskReleaseTableTest, ::testing::ValuesIn(Cases()), CaseName);

// --- what a dialog or an edit in progress holds --------------------------------------

namespace {

// A window of the program below `root` with that control ID, or null.
HWND FindControl(HWND root, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  ::EnumChildWindows(
      root,
      [](HWND child, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        if (::GetDlgCtrlID(child) != s->id) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The picker's choice of another day, as its calendar reports it when it closes.
void PickDay(CWnd& page, HWND picker, const COleDateTime& day) {
  SYSTEMTIME st{};
  day.GetAsSystemTime(st);
  ::SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  for (UINT code : {static_cast<UINT>(DTN_DATETIMECHANGE), static_cast<UINT>(DTN_CLOSEUP)}) {
    NMHDR header{picker, static_cast<UINT_PTR>(::GetDlgCtrlID(picker)), code};
    page.SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    PumpMessages();
  }
}

}  // namespace

// Task Properties (and the Dependencies or the recurrence wizard over it), a
// task's Note, the recurrence wizard, Skip Occurrence and Context Properties
// are up when the file is read again without their task (or contexts): each
// ends as cancelled before they go and saves nothing, and its opener touches
// the task no more; OK, had the dialog stayed, would have written to it.
TEST_F(TaskReleaseTest, DialogsUpWhenTheirTaskGoesEndAsCancelled) {
  CTaskPropertiesDialogs dialogs;
  CScopedTaskDialogs installed(&dialogs);
  CAppSettings& settings = Context().GetSettings();
  const int noteAction = settings.m_nTodoNoteClickAction;
  const int recurrenceAction = settings.m_nTodoRecurClickAction;
  settings.m_nTodoNoteClickAction = 1;  // a tap on the note icon opens the note
  settings.m_nTodoRecurClickAction = 2;  // one on the recurrence icon the recurrence wizard
  const LONG alpha = Find(u"Alpha")->GetID();

  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<void()> inLoop;  // besides the reload
  };
  // Task Properties on one of its pages.
  auto properties = [&](int page) {
    Context().GetDatabaseConfig()->SetItemPropsPageIndex(page);
    Outline().SendMessage(WM_COMMAND, ID_OUTLINE_TASK_DETAILS, 0);
  };
  // In Task Properties: the button that opens a dialog over it, the file
  // read again while that one is up.
  auto reloadOver = [&](int button) {
    HWND properties = ::GetActiveWindow();
    HWND control = FindControl(properties, button);
    ASSERT_NE(control, nullptr);
    m_steps.Post([&, properties] {
      EXPECT_NE(::GetActiveWindow(), properties) << "no dialog came up over Task Properties";
      ReloadWithout(alpha);
    });
    ::SendMessage(::GetParent(control), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  };
  auto recurring = [&] {
    CDatabaseConfig* config = Context().GetDatabaseConfig();
    config->SetShowRecurSignEnabled(TRUE);
    config->SetShowRecurSign(TRUE);
    Find(u"Alpha")->SetRecType(1);  // daily
  };
  auto selectedRow = [&] { return reinterpret_cast<WPARAM>(Outline().GetTree().GetSelectedItem()); };
  const Case cases[] = {
      {"Task Properties", [&] { properties(0); }, nullptr},
      {"Dependencies over Task Properties", [&] { properties(1); }, [&] { reloadOver(IDC_PLACES_ADD); }},
      {"the recurrence wizard over Task Properties", [&] { properties(2); },
       [&] { reloadOver(IDC_TIMING_RECURRENCE); }},
      {"the task's Note, changed",
       [&] {
         Context().GetDatabaseConfig()->SetShowNoteSign(TRUE);
         Outline().SendMessage(WM_NOTE_ICON_TAPPED, selectedRow());
       },
       [&] {
         HWND text = FindControl(::GetActiveWindow(), IDC_NOTE_TEXT);
         ASSERT_NE(text, nullptr);
         ::SendMessage(text, WM_CHAR, u'!', 0);
         ReloadWithout(alpha);
       }},
      {"the recurrence wizard from the task's icon",
       [&] {
         recurring();
         Outline().SendMessage(WM_RECURRENCE_ICON_TAPPED, selectedRow());
       },
       nullptr},
      {"Skip Occurrence",
       [&] {
         recurring();
         Outline().SendMessage(WM_COMMAND, ID_OUTLINE_SKIP_OCCURRENCE, 0);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(kOutline, Find(u"Alpha"));
    InModalLoop(c.open, [&] {
      if (c.inLoop) {
        c.inLoop();
      } else {
        ReloadWithout(alpha);
      }
    });
    EXPECT_FALSE(IsInTree(alpha));
    EXPECT_EQ(::GetActiveWindow(), m_frame->m_hWnd) << "a dialog stayed";
    TapFirstRow(kOutline);
    Stop();
    Start();
  }
  settings.m_nTodoNoteClickAction = noteAction;
  settings.m_nTodoRecurClickAction = recurrenceAction;

  // Context Properties: the file read again takes the contexts too.
  ShowPage(kContexts);
  auto* contexts = dynamic_cast<CDlgPagePlaces*>(m_view->GetPlacesPage());
  ASSERT_NE(contexts, nullptr);
  CMyListCtrl& list = contexts->GetList();
  ASSERT_GT(list.GetItemCount(), 0);
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(0);
  InModalLoop([&] { contexts->SendMessage(WM_SHOW_ITEM_DETAILS, reinterpret_cast<WPARAM>(list.m_hWnd)); },
              [&] { ReloadWithout(Find(u"Bravo")->GetID()); });
  EXPECT_EQ(::GetActiveWindow(), m_frame->m_hWnd) << "Context Properties stayed";
  EXPECT_EQ(ReadColumn(DocumentsDir() / "Work.vbd", "select Caption from Places"), std::vector<std::string>{"Office"});
}

// A drag in progress on the outline when the file is read again without its
// task: the drag ends, and the stylus lifted over another row drops nothing.
TEST_F(TaskReleaseTest, ADragWhoseTaskGoesEndsWithoutADrop) {
  // A press that moves is no held tap.
  platform::controls::ScopedHoldRecognizer noHold([](HWND, POINT, DWORD_PTR) -> BOOL { return FALSE; });
  CMyTreeCtrl& tree = Outline().GetTree();
  tree.SetDragEnabled(TRUE);
  tree.SetDropMenuEnabled(FALSE);  // a drop would move at once
  const std::vector<std::string> order = ReadColumn(DocumentsDir() / "Work.vbd", "select Caption from TodoItems order by ParentItemID, ItemIndex");
  auto point = [&](LPCTSTR caption) {
    CRect text;
    EXPECT_TRUE(tree.GetItemRect(Outline().FindEntryById(Find(caption)->GetID()), &text, TRUE));
    return ui_test::ScreenPoint(tree.m_hWnd, text.left + 8, text.CenterPoint().y);
  };
  const POINT from = point(u"Bravo"), to = point(u"Alpha");
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, from, MK_LBUTTON);
  PumpMessages();
  for (int i = 1; i <= 4; ++i) {
    platform::gui::PostMouseInput(WM_MOUSEMOVE, POINT{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4},
                                  MK_LBUTTON);
    PumpMessages();
  }
  ASSERT_TRUE(tree.IsDragging());
  ReloadWithout(Find(u"Bravo")->GetID());
  PumpMessages();
  EXPECT_FALSE(tree.IsDragging());
  platform::gui::PostMouseInput(WM_LBUTTONUP, to, 0);
  PumpMessages();
  std::vector<std::string> expected = order;
  std::erase(expected, "Bravo");
  EXPECT_EQ(ReadColumn(DocumentsDir() / "Work.vbd", "select Caption from TodoItems order by ParentItemID, ItemIndex"), expected);
}

// The in-place due date open over a task's row on either page when the file
// is read again without the task: the picker goes with the row, and the day
// picked afterwards is written to no task.
TEST_F(TaskReleaseTest, AnInPlaceDueDateWhoseTaskGoesWritesNothing) {
  for (int page : {kOutline, kTodo}) {
    SCOPED_TRACE(page == kOutline ? "outline" : "to-do list");
    Select(page, Find(u"Bravo"));
    Command(page, page == kOutline ? ID_OUTLINE_SET_DUE_DATE : ID_TODO_SET_DUE_DATE);
    HWND picker = FindControl(Page(page).m_hWnd, page == kOutline ? IDC_OUTLINE_DUEDATE : IDC_TODO_DUEDATE);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(::IsWindowVisible(picker));
    ReloadWithout(Find(u"Bravo")->GetID());
    EXPECT_FALSE(::IsWindowVisible(picker));
    PickDay(Page(page), picker, COleDateTime(2030, 1, 7, 0, 0, 0));
    EXPECT_EQ(ReadColumn(DocumentsDir() / "Work.vbd", "select Caption from TodoItems where DueDateTime is not null"),
              std::vector<std::string>{});
    Stop();
    Start();
  }
}

// A task of another page goes with its subtree while the outline lists the
// subtree apart from it (the date views): every row of the subtree goes.
TEST_F(TaskReleaseTest, TheOutlineLetsGoOfTheRowsOfTheWholeSubtree) {
  // Alpha's children complete: Alpha is listed on the to-do page, they in the outline's view of completed tasks.
  for (LPCTSTR caption : {u"Alpha deep", u"Alpha one"}) {
    Select(kOutline, Find(caption));
    Command(kOutline, ID_OUTLINE_TOGGLE_TASK);
    ASSERT_TRUE(Find(caption)->GetIsComplete());
  }
  Outline().SetOutlineViewType(OUTLINE_VIEW_COMPLETED);
  PumpMessages();
  const LONG deep = Find(u"Alpha deep")->GetID();
  ASSERT_NE(std::find(RowIds(kOutline).begin(), RowIds(kOutline).end(), deep), RowIds(kOutline).end());
  Select(kTodo, Find(u"Alpha"));
  Delete(kTodo);
  ASSERT_FALSE(IsInTree(deep));
  TapFirstRow(kOutline);
  for (LONG id : RowIds(kOutline)) EXPECT_NE(id, deep);
}

// An undo on the to-do page takes the outline's rows, not its selection: the
// outline, shown again (from the contexts page, which hands it no task),
// selects the task it had selected.
TEST_F(TaskReleaseTest, TheOutlineSelectsItsTaskAgainAfterAnUndoElsewhere) {
  ASSERT_NE(PastedCopy(), nullptr);
  Select(kOutline, Find(u"Charlie"));
  const LONG charlie = Find(u"Charlie")->GetID();
  Command(kTodo, ID_EDIT_UNDO);
  ShowPage(kContexts);
  ShowPage(kOutline);
  ASSERT_NE(Outline().GetSelectedItem(), nullptr);
  EXPECT_EQ(Outline().GetSelectedItem()->GetID(), charlie);
}
