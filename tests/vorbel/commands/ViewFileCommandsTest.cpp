// The main view's whole-file commands run through the main window as the
// pages' menus send them, on the offscreen screen with the real view, pages
// and SQLite files; dialogs and boxes answered by the platform's hook. Each
// command is checked in the files it wrote.
#include "app/AppContext.h"
#include "app/JobScope.h"
#include "inetsync/FormSubmitter.h"
#include "inetsync/ImporterVorbel.h"
#include "inetsync/InetSyncDataFile.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/FlagItem.h"
#include "model/FlagItems.h"
#include "model/InetSyncItem.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/PlaceRelationItem.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/UndoManager.h"
#include "model/UndoStep.h"
#include "platform/base/Utf.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/Message.h"
#include "platform/gui/Timer.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/ControlMessages.h"
#include "resources/include/file_commands.rh"
#include "resources/include/outline_page.rh"
#include "tests/inetsync/server/SyncServer.h"
#include "tests/inetsync/server/TestHttpServer.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/storage/RefusingCommitStore.h"
#include "tests/vorbel/AppTestSupport.h"
#include "tests/vorbel/CloudSyncSupport.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"
#include "tests/vorbel/commands/XmlFiles.h"
#include "vorbel/InetSyncHostImpl.h"
#include "vorbel/MainFrame.h"
#include "ui/pages/DlgPageTodo.h"
#include "vorbel/VorbelView.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

constexpr UINT ID_FILE_REFRESH = 32901;

int Count(const fs::path& file, const char* table) {
  const std::string sql = std::string("select count(*) from ") + table;
  const std::vector<std::string> rows = ReadColumn(file, sql.c_str());
  return rows.empty() ? -1 : std::stoi(rows.front());
}

// The store whose task insert writes and then fails (`failInsert`), or
// whose next commit is refused.
class CFailingImportStore : public CCommitRefusingStore<CSQLiteDataProvider> {
 public:
  bool failInsert = false;
  HRESULT InsertTodoItems(CTodoTree* tree) override {
    const HRESULT hr = CSQLiteDataProvider::InsertTodoItems(tree);
    return FAILED(hr) || !failInsert ? hr : E_FAIL;
  }
};

// A file with a task carrying a note and a flag, a subtask, and two
// contexts, one with a note and including the other; its XML export is what
// the imports read.
void MakeRichFile(const std::u16string& path) {
  CSQLiteDataProvider store;
  ASSERT_EQ(store.CreateDatabase(path.c_str(), u"", u""), S_OK);
  ASSERT_EQ(store.Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
  CNoteItem contextNote;
  contextNote.SetNote(u"Context note");
  ASSERT_EQ(store.SaveNote(&contextNote), S_OK);
  CNoteItem taskNote;
  taskNote.SetNote(u"Task note");
  ASSERT_EQ(store.SaveNote(&taskNote), S_OK);
  CPlaceItem office;
  office.SetCaption(u"Office");
  office.SetNoteID(contextNote.GetID());
  office.GenerateUID();
  ASSERT_EQ(store.SavePlace(&office), S_OK);
  CPlaceItem home;
  home.SetCaption(u"Home");
  home.GenerateUID();
  ASSERT_EQ(store.SavePlace(&home), S_OK);
  CPlaceRelationItem officeHasHome;
  officeHasHome.SetPlaceID(home.GetID());
  officeHasHome.SetParentPlaceID(office.GetID());
  ASSERT_EQ(store.SavePlaceRelation(&officeHasHome), S_OK);
  CFlagItem flag;
  flag.SetCaption(u"Red");
  ASSERT_EQ(store.SaveFlag(&flag), S_OK);
  LONGLONG version = 0;
  store.GetNextVersion(&version);
  CTodoItem task;
  task.SetCaption(u"Imported task");
  task.SetParentItemID(-1);
  task.SetItemIndex(100);
  task.SetNoteID(taskNote.GetID());
  task.SetFlagID(flag.GetID());
  task.CreateUID();
  task.SetVer(version);
  ASSERT_EQ(store.SaveTodoItem(&task, TRUE), S_OK);
  CTodoItem subtask;
  subtask.SetCaption(u"Imported subtask");
  subtask.SetParentItemID(task.GetID());
  subtask.SetItemIndex(100);
  subtask.CreateUID();
  subtask.SetVer(version);
  ASSERT_EQ(store.SaveTodoItem(&subtask, TRUE), S_OK);
}

class ViewFileCommandsTest : public ViewFrameTest {
 protected:
  void SetUp() override {
    ViewFrameTest::SetUp();
    m_work = DocPath("Work.vbd");
    MakeDataFile(m_work, 2, 2);
    OpenFile(m_work);
    MakeFrame();
  }
  void TearDown() override {
    DestroyFrame();
    ViewFrameTest::TearDown();
  }
  // Another file opened in place of the open one.
  void Reopen(const std::u16string& path) {
    DestroyFrame();
    Context().ReleaseData(TRUE);
    OpenFile(path);
    MakeFrame();
  }
  // The command as a page's menu hands it to the main window.
  void Command(UINT id) { m_frame->SendMessage(WM_COMMAND, id, 0); }
  // Whether the main window was asked to reload the file; the reload then
  // runs (the frame has no document of its own to hand it to), which ends
  // the job that asked for it.
  bool TakeReloadRequest() {
    MSG msg;
    bool found = false;
    while (PeekMessage(&msg, m_frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
      found = found || LOWORD(msg.wParam) == ID_FILE_REFRESH;
    }
    if (found) m_doc.OnFileRefresh();
    EXPECT_FALSE(CJobScope::IsAnyOpen()) << "the job lasts beyond its reload";
    return found;
  }
  // What the command's update handler says (false when none answers).
  bool Enabled(UINT id) {
    struct State : CCmdUI {
      bool enabled = false;
      void Enable(BOOL on) override { enabled = on != FALSE; }
    } state;
    state.m_nID = id;
    m_frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
    return state.enabled;
  }
  std::vector<std::u16string> BoxTexts() const {
    std::vector<std::u16string> texts;
    for (const auto& q : m_answers.asked)
      if (q.kind == platform::DialogKind::kMessageBox) texts.push_back(q.text);
    return texts;
  }
  bool BoxStartsWith(size_t index, UINT id) const {
    const std::vector<std::u16string> texts = BoxTexts();
    const std::u16string start(static_cast<LPCTSTR>(Res(id)));
    return index < texts.size() && texts[index].compare(0, start.size(), start) == 0;
  }
  CTodoItem* AppTask(LPCTSTR caption) {
    CTodoTree* tree = Context().GetTodoTree();
    for (int i = 0; i < tree->GetCount(); ++i)
      if (std::u16string(tree->GetAt(i)->GetCaption()) == caption) return tree->GetAt(i);
    return nullptr;
  }
  fs::path Host(const char* name) const { return DocumentsDir() / name; }
  // Whether box `index` says that the data file `name` is in use, naming it
  // as the person finds it, as the open's refusal does.
  bool BoxNamesTheFileInUse(size_t index, const char* name) const {
    CString start;
    start.Format(Res(IDS_COMMAND_FILE_IN_USE), Host(name).u16string().c_str());
    const std::vector<std::u16string> texts = BoxTexts();
    return index < texts.size() && texts[index].rfind(static_cast<LPCTSTR>(start), 0) == 0;
  }
  // Opens the work file again and exports its changes to Changes.txt, the
  // encoding question answered with `button`; the file's bytes.
  std::string ExportWorkChanges(int button) {
    Reopen(m_work);
    fs::remove(Host("Changes.txt"));
    m_answers.saveFile = DocPath("Changes.txt");
    m_answers.buttons = {button};
    Command(ID_FILE_EXPORT_CSV);
    return ReadBytes(Host("Changes.txt"));
  }
  // Opens a new empty Other.vbd with a step to undo and imports Changes.txt
  // into it, the encoding question answered with `button`; checks that the
  // import was refused and left the file, its lists and the undo history as
  // they were. The refusal's text.
  std::u16string RefusedImportIntoANewFile(int button) {
    MakeDataFile(DocPath("Other.vbd"), 0);
    Reopen(DocPath("Other.vbd"));
    CUndoManager* undo = Context().GetUndoManager();
    if (undo == nullptr) {
      ADD_FAILURE() << "no undo manager";
      return {};
    }
    undo->AddStep(new CUndoStep(2, 1));
    const int steps = undo->GetStepCount();
    TakeReloadRequest();
    m_answers.asked.clear();
    m_answers.buttons = {button};
    Command(ID_FILE_IMPORT_CSV);
    EXPECT_TRUE(FileTaskCaptions(DocPath("Other.vbd")).empty());
    EXPECT_EQ(Count(Host("Other.vbd"), "Places"), 0);
    EXPECT_EQ(undo->GetStepCount(), steps);
    EXPECT_FALSE(TakeReloadRequest());
    const std::vector<std::u16string> said = BoxTexts();
    EXPECT_EQ(said.size(), 2u) << "the encoding question and the refusal";
    if (said.size() != 2) return {};
    EXPECT_EQ(said[1].rfind(u"Nothing was read from `", 0), 0u) << platform::Utf16ToUtf8(said[1]);
    return said[1];
  }

  std::u16string m_work;
};

}  // namespace

// --- XML --------------------------------------------------------------------------

// Export from one file, import into another whose contexts already hold one
// of the captions in other letters: no duplicate context, the task keeps its
// note, flag and context, and the outline shows it.
TEST_F(ViewFileCommandsTest, XmlExportedFromOneFileImportsIntoAnother) {
  const std::u16string source = DocPath("Source.vbd");
  MakeRichFile(source);
  Reopen(source);
  const std::u16string xml = DocPath("Out.xml");
  m_answers.saveFile = xml;
  Command(ID_FILE_EXPORT);
  ASSERT_TRUE(fs::exists(Host("Out.xml")));
  EXPECT_EQ(m_answers.CountBoxes(), 0) << "no task was chosen, so nothing is asked";

  Reopen(m_work);
  {
    // The target already has "OFFICE" with a note of its own.
    CPlaceItem* office = Context().GetPlaces()->GetAt(0);
    office->SetCaption(u"OFFICE");
    ASSERT_EQ(Context().GetProvider()->SavePlace(office), S_OK);
  }
  const int contextsBefore = Count(Host("Work.vbd"), "Places");
  Command(ID_FILE_IMPORT);
  EXPECT_EQ(m_answers.CountBoxes(), 0);

  EXPECT_EQ(ReadColumn(Host("Work.vbd"), "select Caption from TodoItems order by Caption"),
            (std::vector<std::string>{"Imported subtask", "Imported task", "Task 1", "Task 2"}));
  EXPECT_EQ(Count(Host("Work.vbd"), "Places"), contextsBefore + 1) << "Office merged, Home added";
  EXPECT_EQ(ReadColumn(Host("Work.vbd"), "select Caption from Places where Caption like 'office'"),
            std::vector<std::string>{"Office"})
      << "the existing context takes the imported values";
  EXPECT_EQ(ReadColumn(Host("Work.vbd"),
                       "select n.Note from TodoItems t join Notes n on n.NoteID = t.NoteID "
                       "where t.Caption = 'Imported task'"),
            std::vector<std::string>{"Task note"});
  EXPECT_EQ(ReadColumn(Host("Work.vbd"),
                       "select n.Note from Places p join Notes n on n.NoteID = p.NoteID where p.Caption = 'Office'"),
            std::vector<std::string>{"Context note"});
  EXPECT_EQ(ReadColumn(Host("Work.vbd"),
                       "select f.Caption from TodoItems t join Flags f on f.FlagID = t.FlagID "
                       "where t.Caption = 'Imported task'"),
            std::vector<std::string>{"Red"});
  EXPECT_EQ(ReadColumn(Host("Work.vbd"),
                       "select c.Caption from PlaceRelations r join Places p on p.PlaceID = r.ParentPlaceID "
                       "join Places c on c.PlaceID = r.PlaceID where p.Caption = 'Office'"),
            std::vector<std::string>{"Home"});
  // The application holds what the file holds.
  ASSERT_NE(AppTask(u"Imported task"), nullptr);
  EXPECT_EQ(AppTask(u"Imported task")->GetChildCount(), 1);
  EXPECT_EQ(Context().GetPlaces()->GetCount(), contextsBefore + 1);
}

// A file that already has notes: the imported notes' numbers and the IDs the
// store gives them overlap, and each record must still get its own note.
TEST_F(ViewFileCommandsTest, ImportedNotesStayWithTheirRecordsWhenTheFileHasNotes) {
  const std::u16string source = DocPath("Source.vbd");
  MakeRichFile(source);
  ExportToXml(source, DocPath("In.xml"));
  for (int i = 0; i < 3; ++i) {
    CNoteItem note;
    note.SetNote(u"Older note");
    ASSERT_EQ(Context().GetProvider()->SaveNote(&note), S_OK);
  }
  m_answers.saveFile = DocPath("In.xml");
  Command(ID_FILE_IMPORT);
  EXPECT_EQ(ReadColumn(Host("Work.vbd"),
                       "select n.Note from TodoItems t join Notes n on n.NoteID = t.NoteID "
                       "where t.Caption = 'Imported task'"),
            std::vector<std::string>{"Task note"});
  EXPECT_EQ(ReadColumn(Host("Work.vbd"),
                       "select n.Note from Places p join Notes n on n.NoteID = p.NoteID where p.Caption = 'Office'"),
            std::vector<std::string>{"Context note"});
}

// Run from the to-do list page, an import's contexts are in that page's
// context selector as soon as the import ends, and its tasks in the list.
TEST_F(ViewFileCommandsTest, AnImportFromTheToDoPageReachesItsContextSelectorAndList) {
  const std::u16string source = DocPath("Source.vbd");
  MakeRichFile(source);
  ExportToXml(source, DocPath("In.xml"));
  m_view->ShowPage(1);
  auto* todo = dynamic_cast<CDlgPageTodo*>(m_view->GetTodoPage());
  ASSERT_NE(todo, nullptr);
  PumpMessages();
  auto listed = [&] {
    std::vector<std::u16string> captions;
    CComboBox* selector = todo->GetContextSelector();
    for (int i = 3; i < selector->GetCount(); ++i) {
      CString text;
      selector->GetLBText(i, text);
      captions.emplace_back(static_cast<LPCTSTR>(text));
    }
    std::sort(captions.begin(), captions.end());
    return captions;
  };
  std::vector<std::u16string> expected = listed();
  ASSERT_EQ(std::count(expected.begin(), expected.end(), u"Home"), 0);
  m_answers.saveFile = DocPath("In.xml");
  Command(ID_FILE_IMPORT);
  PumpMessages();
  EXPECT_EQ(m_answers.CountBoxes(), 0);
  for (const char16_t* imported : {u"Home", u"Office"})
    if (std::count(expected.begin(), expected.end(), imported) == 0) expected.emplace_back(imported);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed(), expected);
  bool taskListed = false;
  todo->WalkTree([&](HTREEITEM entry, int) {
    const CTodoItem* task = todo->GetEntryTask(entry);
    taskListed = taskListed || (task != nullptr && task->GetCaption() == u"Imported subtask");
    return FALSE;
  });
  EXPECT_TRUE(taskListed) << "the imported task is not in the list";
}

// Where the imported top-level tasks go: under the task the page chose, else
// under the zoom item, else at the top.
TEST_F(ViewFileCommandsTest, ImportedTasksGoUnderTheChosenTaskOrTheZoomItem) {
  const std::u16string source = DocPath("Source.vbd");
  MakeRichFile(source);
  ExportToXml(source, DocPath("In.xml"));
  struct Case {
    const char* name;
    LPCTSTR chosen;
    LPCTSTR zoom;
    const char* parent;  // caption of the parent in the file, "" for the top
  };
  const Case cases[] = {
      {"chosen task", u"Task 2", nullptr, "Task 2"},
      {"zoom item", nullptr, u"Task 1", "Task 1"},
      {"chosen before zoom", u"Task 2", u"Task 1", "Task 2"},
      {"neither", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDataFile(DocPath("Target.vbd"), 2);
    Reopen(DocPath("Target.vbd"));
    Context().SetImportExportItem(c.chosen != nullptr ? AppTask(c.chosen) : nullptr);
    Context().SetZoomItem(c.zoom != nullptr ? AppTask(c.zoom) : nullptr);
    m_answers.saveFile = DocPath("In.xml");
    Command(ID_FILE_IMPORT);
    EXPECT_EQ(ReadColumn(Host("Target.vbd"),
                         "select coalesce(p.Caption, '') from TodoItems t left join TodoItems p on p.TodoItemID = "
                         "t.ParentItemID where t.Caption = 'Imported task'"),
              std::vector<std::string>{c.parent});
    CTodoItem* imported = nullptr;
    if (c.chosen == nullptr && c.zoom == nullptr) {
      imported = AppTask(u"Imported task");
    } else {
      CTodoItem* parent = AppTask(c.chosen != nullptr ? c.chosen : c.zoom);
      if (parent != nullptr && parent->GetChildCount() == 1) imported = parent->GetChild(0);
    }
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(std::u16string(imported->GetCaption()), u"Imported task");
    Context().SetImportExportItem(nullptr);
    Context().SetZoomItem(nullptr);
    Reopen(m_work);
    fs::remove(Host("Target.vbd"));
  }
}

// Bad XML: the load message, and the file and the lists as they were.
TEST_F(ViewFileCommandsTest, BadXmlShowsTheLoadMessageAndChangesNothing) {
  struct Case {
    const char* name;
    const char* bytes;
  };
  const Case cases[] = {
      {"not XML", "this is not xml at all"},
      {"cut off", "<?xml version=\"1.0\"?><Quendrix-xml version=\"1.2\"><Task Caption=\"x\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_answers.asked.clear();
    WriteBytes(Host("Bad.xml"), c.bytes);
    const std::vector<std::string> tasks = ReadColumn(Host("Work.vbd"), "select Caption from TodoItems");
    const int places = Count(Host("Work.vbd"), "Places");
    m_answers.saveFile = DocPath("Bad.xml");
    Command(ID_FILE_IMPORT);
    ASSERT_EQ(m_answers.CountBoxes(), 1);
    EXPECT_TRUE(BoxStartsWith(0, IDS_IMPORT_LOAD_FAILED)) << platform::Utf16ToUtf8(BoxTexts()[0]);
    EXPECT_EQ(ReadColumn(Host("Work.vbd"), "select Caption from TodoItems"), tasks);
    EXPECT_EQ(Count(Host("Work.vbd"), "Places"), places);
    EXPECT_EQ(Context().GetTodoTree()->GetCount(), 2);
  }
}

// A name typed without its extension is the XML file of that name when no
// file is named exactly so; a file that is, is read as it is.
TEST_F(ViewFileCommandsTest, ImportTakesANameTypedWithoutItsExtension) {
  const std::u16string source = DocPath("Source.vbd");
  MakeRichFile(source);
  ExportToXml(source, DocPath("Out.xml"));
  struct Case {
    const char* name;
    bool plainFileToo;  // a file "Out" beside "Out.xml"
  } cases[] = {{"only Out.xml", false}, {"Out beside it", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen(m_work);
    m_answers.asked.clear();
    if (c.plainFileToo) WriteBytes(Host("Out"), "this is not xml at all");
    const std::vector<std::string> before =
        ReadColumn(Host("Work.vbd"), "select Caption from TodoItems order by Caption");
    m_answers.saveFile = DocPath("Out");
    Command(ID_FILE_IMPORT);
    if (c.plainFileToo) {
      ASSERT_EQ(m_answers.CountBoxes(), 1);
      EXPECT_TRUE(BoxStartsWith(0, IDS_IMPORT_LOAD_FAILED)) << platform::Utf16ToUtf8(BoxTexts()[0]);
      EXPECT_EQ(ReadColumn(Host("Work.vbd"), "select Caption from TodoItems order by Caption"), before);
    } else {
      EXPECT_EQ(m_answers.CountBoxes(), 0) << platform::Utf16ToUtf8(m_answers.LastBoxText());
      EXPECT_EQ(ReadColumn(Host("Work.vbd"), "select Caption from TodoItems order by Caption"),
                (std::vector<std::string>{"Imported subtask", "Imported task", "Task 1", "Task 2"}));
      EXPECT_NE(AppTask(u"Imported task"), nullptr);
    }
  }
}

// An import into a data file that another program holds locked says that the
// data file is in use, and which, not that the XML could not be read, and
// changes nothing; once the other program lets go, the same XML imports.
TEST_F(ViewFileCommandsTest, AnImportIntoAFileAnotherProgramLockedSaysTheFileIsInUse) {
  const std::u16string source = DocPath("Source.vbd");
  MakeRichFile(source);
  ExportToXml(source, DocPath("In.xml"));
  // A file with a rollback journal, where a writer keeps readers out.
  const std::u16string journal = DocPath("Journal.vbd");
  MakeDataFile(journal, 2, 2);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(Host("Journal.vbd").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "pragma journal_mode = delete", nullptr, nullptr, nullptr), SQLITE_OK);
  Reopen(journal);
  const std::string before = ReadBytes(Host("Journal.vbd"));
  ASSERT_EQ(sqlite3_exec(other, "begin exclusive; update VorbelSys set PropValue = PropValue", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  m_answers.saveFile = DocPath("In.xml");
  Command(ID_FILE_IMPORT);
  ASSERT_EQ(m_answers.CountBoxes(), 1);
  EXPECT_TRUE(BoxNamesTheFileInUse(0, "Journal.vbd")) << platform::Utf16ToUtf8(m_answers.LastBoxText());
  EXPECT_EQ(Context().GetTodoTree()->GetCount(), 2);
  sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(ReadBytes(Host("Journal.vbd")), before);

  m_answers.asked.clear();
  Command(ID_FILE_IMPORT);
  EXPECT_EQ(m_answers.CountBoxes(), 0) << platform::Utf16ToUtf8(m_answers.LastBoxText());
  EXPECT_NE(AppTask(u"Imported task"), nullptr);
}

// Export, backup and restore of a data file that another program holds say
// so, naming the file, and change nothing (the export writes no file that
// lacks what it could not read); once it lets go, they go through.
// A writer with a rollback journal keeps readers out; a reader of a file
// with a write-ahead log keeps the log from being moved into the file, which
// a copy of the file alone would miss.
TEST_F(ViewFileCommandsTest, ExportBackupAndRestoreOfAFileAnotherProgramHoldsNameTheFileInUse) {
  struct Case {
    const char* name;
    UINT command;
    bool writerHolds;
    int boxesBefore;  // the questions the command asks first
  };
  for (const Case c : {Case{"export", ID_FILE_EXPORT, true, 0}, Case{"backup", ID_FILE_BACKUP, false, 1},
                       Case{"restore", ID_FILE_RESTORE, false, 1}}) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("Held ") + c.name;
    const std::string data = name + ".vbd";
    const std::string backupName = name + ".vbbackup";
    const std::u16string held = DocPath(data.c_str());
    MakeDataFile(held, 2, 2);
    fs::remove(Host("Out.xml"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Host(data.c_str()).c_str(), &other), SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> otherProgram(other, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(other, c.writerHolds ? "pragma journal_mode = delete" : "pragma journal_mode = wal",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Reopen(held);
    Command(ID_FILE_BACKUP);  // for the restore; an older one for the backup
    const std::string backup = ReadBytes(Host(backupName.c_str()));
    ASSERT_FALSE(backup.empty());
    // The reader's program wrote first: its change is in the log.
    const char* hold = c.writerHolds ? "begin exclusive; update VorbelSys set PropValue = PropValue"
                                     : "create table Other(x); insert into Other values (1); begin; select * from Other";
    const std::vector<std::u16string> tasks = FileTaskCaptions(held);
    ASSERT_EQ(sqlite3_exec(other, hold, nullptr, nullptr, nullptr), SQLITE_OK);
    m_answers.asked.clear();
    m_answers.buttons = {IDYES};
    m_answers.saveFile = DocPath("Out.xml");
    Command(c.command);
    ASSERT_EQ(m_answers.CountBoxes(), c.boxesBefore + 1) << platform::Utf16ToUtf8(m_answers.LastBoxText());
    EXPECT_TRUE(BoxNamesTheFileInUse(c.boxesBefore, data.c_str())) << platform::Utf16ToUtf8(m_answers.LastBoxText());
    EXPECT_FALSE(TakeReloadRequest());
    EXPECT_EQ(ReadBytes(Host(backupName.c_str())), backup);
    EXPECT_FALSE(fs::exists(Host("Out.xml")));
    sqlite3_exec(other, c.writerHolds ? "rollback" : "commit", nullptr, nullptr, nullptr);
    otherProgram.reset();
    EXPECT_EQ(FileTaskCaptions(held), tasks);
    EXPECT_EQ(Context().GetTodoTree()->GetCount(), 2);

    m_answers.asked.clear();
    m_answers.buttons = {IDYES};
    Command(c.command);
    for (const std::u16string& text : BoxTexts())
      EXPECT_EQ(text.find(u"in use"), std::u16string::npos) << platform::Utf16ToUtf8(text);
    EXPECT_EQ(fs::exists(Host("Out.xml")), c.command == ID_FILE_EXPORT);
    TakeReloadRequest();
  }
}

// A save that fails at the last step, or a commit the file refuses, leaves
// nothing of the import in the file: no note, context, relation, flag or
// task; the lists stay as they were.
TEST_F(ViewFileCommandsTest, AFailedSaveRollsBackTheWholeImport) {
  const std::u16string source = DocPath("Source.vbd");
  MakeRichFile(source);
  ExportToXml(source, DocPath("In.xml"));
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "the commit refused" : "the task insert failed");
    auto* store = new CFailingImportStore();
    ASSERT_EQ(store->Open(m_work.c_str(), u"", u"", -1, TRUE), S_OK);
    Context().SetDataProvider(std::unique_ptr<CDataProvider>(store));  // the old one goes
    store->failInsert = !commit;
    store->failCommit = commit;
    const char* tables[] = {"Notes", "Places", "PlaceRelations", "Flags", "TodoItems", "TodoItemPlaces"};
    std::vector<int> before;
    for (const char* table : tables) before.push_back(Count(Host("Work.vbd"), table));
    CPlaceItems* places = Context().GetPlaces();
    const int placeCount = places->GetCount();
    CPlaceItem* firstPlace = places->GetAt(0);

    m_answers.asked.clear();
    m_answers.saveFile = DocPath("In.xml");
    Command(ID_FILE_IMPORT);
    ASSERT_EQ(m_answers.CountBoxes(), 1);
    EXPECT_TRUE(BoxStartsWith(0, IDS_IMPORT_SAVE_FAILED));
    EXPECT_FALSE(store->failCommit) << "committed";
    EXPECT_EQ(store->strayRollbacks, 0) << "rolled back again after the refused commit";
    for (size_t i = 0; i < std::size(tables); ++i)
      EXPECT_EQ(Count(Host("Work.vbd"), tables[i]), before[i]) << tables[i];
    EXPECT_EQ(Context().GetTodoTree()->GetCount(), 2);
    EXPECT_EQ(places->GetCount(), placeCount);
    EXPECT_EQ(places->GetAt(0), firstPlace) << "the context list was not reloaded";
  }
  // The file still takes changes afterwards.
  EXPECT_GT(AddTaskToFile(m_work, u"After"), 0);
}

// With a task chosen the export asks; only Yes narrows it to the branch.
TEST_F(ViewFileCommandsTest, ExportOfAChosenTaskAsksAndOnlyYesExportsTheBranch) {
  struct Case {
    int answer;
    bool branchOnly;
  };
  for (const Case& c : {Case{IDYES, true}, Case{IDNO, false}, Case{IDCANCEL, false}}) {
    SCOPED_TRACE(c.answer);
    m_answers.asked.clear();
    Context().SetImportExportItem(AppTask(u"Task 2"));
    m_answers.saveFile = DocPath("Out.xml");
    m_answers.buttons = {c.answer};
    fs::remove(Host("Out.xml"));
    Command(ID_FILE_EXPORT);
    ASSERT_EQ(m_answers.CountBoxes(), 1);
    EXPECT_TRUE(BoxStartsWith(0, IDS_EXPORT_SELECTED_ONLY));
    std::ifstream in(Host("Out.xml"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Task 2"), std::string::npos);
    EXPECT_EQ(text.find("Task 1") == std::string::npos, c.branchOnly);
  }
}

// --- backup and restore ---------------------------------------------------------------

TEST_F(ViewFileCommandsTest, BackupChangeRestoreBringsTheBackedUpTasksBack) {
  const fs::path backup = Host("Work.vbbackup");
  ASSERT_FALSE(fs::exists(backup));
  Command(ID_FILE_BACKUP);
  ASSERT_TRUE(fs::exists(backup));
  ASSERT_EQ(m_answers.CountBoxes(), 2);
  EXPECT_NE(BoxTexts()[0].find(u"has been backed up to"), std::u16string::npos);
  EXPECT_NE(BoxTexts()[0].find(platform::Utf8ToUtf16(backup.string())), std::u16string::npos) << "the path is shown";
  EXPECT_TRUE(BoxStartsWith(1, IDS_BACKUP_RESTORE_HINT));

  AddTaskToFile(m_work, u"Added after the backup");
  m_answers.asked.clear();
  m_answers.buttons = {IDYES};
  Command(ID_FILE_RESTORE);
  ASSERT_EQ(m_answers.CountBoxes(), 2);
  EXPECT_TRUE(BoxStartsWith(0, IDS_RESTORE_CONFIRM));
  EXPECT_NE(BoxTexts()[1].find(u"restored from"), std::u16string::npos);
  EXPECT_EQ(FileTaskCaptions(m_work), (std::vector<std::u16string>{u"Task 1", u"Task 2"}));
  EXPECT_TRUE(TakeReloadRequest());
}

TEST_F(ViewFileCommandsTest, BackupOverAnOldBackupAsksAndNoKeepsIt) {
  WriteBytes(Host("Work.vbbackup"), "old backup");
  for (int answer : {IDNO, IDCANCEL}) {
    m_answers.asked.clear();
    m_answers.buttons = {answer};
    Command(ID_FILE_BACKUP);
    ASSERT_EQ(m_answers.CountBoxes(), 1);
    EXPECT_NE(BoxTexts()[0].find(u"already exist. Overwrite?"), std::u16string::npos);
    EXPECT_EQ(ReadBytes(Host("Work.vbbackup")), "old backup");
  }
  m_answers.asked.clear();
  m_answers.buttons = {IDYES};
  Command(ID_FILE_BACKUP);
  EXPECT_EQ(m_answers.CountBoxes(), 3);
  EXPECT_NE(ReadBytes(Host("Work.vbbackup")), "old backup");
}

TEST_F(ViewFileCommandsTest, RestoreWithoutABackupOnlySaysSo) {
  Command(ID_FILE_RESTORE);
  ASSERT_EQ(m_answers.CountBoxes(), 1);
  EXPECT_NE(BoxTexts()[0].find(u"does not exist"), std::u16string::npos);
  EXPECT_NE(BoxTexts()[0].find(platform::Utf8ToUtf16(Host("Work.vbbackup").string())), std::u16string::npos);
  EXPECT_EQ(m_answers.asked[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
  EXPECT_EQ(m_answers.asked[0].caption, u"Quendrix");
  EXPECT_FALSE(TakeReloadRequest());
}

TEST_F(ViewFileCommandsTest, ARestoreAnsweredNoChangesNothing) {
  Command(ID_FILE_BACKUP);
  AddTaskToFile(m_work, u"Kept");
  m_answers.asked.clear();
  m_answers.buttons = {IDNO};
  Command(ID_FILE_RESTORE);
  EXPECT_EQ(m_answers.CountBoxes(), 1);
  EXPECT_EQ(FileTaskCaptions(m_work).size(), 3u);
  EXPECT_FALSE(TakeReloadRequest());
}

// --- CSV datasets and the dump --------------------------------------------------------

TEST_F(ViewFileCommandsTest, CsvExportedFromOneFileImportsIntoAnotherInEitherEncoding) {
  for (int encoding : {IDYES, IDNO}) {
    SCOPED_TRACE(encoding == IDYES ? "UTF-16" : "UTF-8");
    Reopen(m_work);
    fs::remove(Host("Changes.txt"));
    m_answers.asked.clear();
    m_answers.saveFile = DocPath("Changes.txt");
    m_answers.buttons = {encoding};
    Command(ID_FILE_EXPORT_CSV);
    ASSERT_EQ(m_answers.CountBoxes(), 1);
    EXPECT_EQ(m_answers.asked.back().caption, u"Select output encoding");
    const std::string bytes = ReadBytes(Host("Changes.txt"));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("Task 1") != std::string::npos, encoding == IDNO) << "UTF-8 holds the text as bytes";

    MakeDataFile(DocPath("Other.vbd"), 0);
    Reopen(DocPath("Other.vbd"));
    m_answers.asked.clear();
    m_answers.buttons = {encoding};
    Command(ID_FILE_IMPORT_CSV);
    EXPECT_EQ(m_answers.asked.back().caption, u"Select input encoding");
    EXPECT_EQ(FileTaskCaptions(DocPath("Other.vbd")), (std::vector<std::u16string>{u"Task 1", u"Task 2"}));
    EXPECT_EQ(Count(Host("Other.vbd"), "Places"), 2);
    EXPECT_TRUE(TakeReloadRequest());
    Reopen(m_work);
    fs::remove(Host("Other.vbd"));
  }
}

// A dataset read in the other encoding holds nothing readable: the import
// says that nothing was read, and the file, the lists and the undo history
// stay as they were.
TEST_F(ViewFileCommandsTest, ACsvImportInTheWrongEncodingSaysNothingWasRead) {
  struct Case {
    const char* name;
    int written;  // the export's answer: IDYES UTF-16, IDNO UTF-8
    int read;
  } cases[] = {{"UTF-8 read as UTF-16", IDNO, IDYES}, {"UTF-16 read as UTF-8", IDYES, IDNO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(ExportWorkChanges(c.written).empty());

    const std::u16string said = RefusedImportIntoANewFile(c.read);
    EXPECT_NE(said.find(u"Changes.txt"), std::u16string::npos);
    EXPECT_NE(said.find(c.read == IDYES ? u"as UNICODE text" : u"as UTF8 text"), std::u16string::npos);

    // The right encoding reads it.
    m_answers.asked.clear();
    m_answers.buttons = {c.written};
    Command(ID_FILE_IMPORT_CSV);
    EXPECT_EQ(m_answers.CountBoxes(), 1);
    EXPECT_EQ(FileTaskCaptions(DocPath("Other.vbd")), (std::vector<std::u16string>{u"Task 1", u"Task 2"}));
    EXPECT_TRUE(TakeReloadRequest());
    Reopen(m_work);
    fs::remove(Host("Other.vbd"));
  }
}

// A dataset with a line that is not text in the chosen encoding (a Latin-1
// caption in UTF-8, half a surrogate pair in UTF-16) would store U+FFFD in
// its place: the import names the line and changes nothing. The same caption
// written properly imports.
TEST_F(ViewFileCommandsTest, ACsvImportOfTextNotValidInItsEncodingNamesTheLineAndChangesNothing) {
  struct Case {
    const char* name;
    int encoding;         // IDYES UTF-16, IDNO UTF-8
    std::string broken;   // in place of the caption "Task 1"
    std::string written;  // the same caption as text of the encoding
    std::u16string caption;
  } cases[] = {
      {"Latin-1 in UTF-8", IDNO, "Caf\xE9 trip", "Caf\xC3\xA9 trip", u"Caf\u00E9 trip"},
      {"a lone surrogate in UTF-16", IDYES, std::string("T\0a\0s\0k\0 \0\x3D\xD8", 12),
       std::string("T\0a\0s\0k\0 \0\x3D\xD8\x00\xDE", 14), u"Task \U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string exported = ExportWorkChanges(c.encoding);
    const std::string task1 = c.encoding == IDNO ? std::string("Task 1") : std::string("T\0a\0s\0k\0 \0" "1\0", 12);
    const size_t at = exported.find(task1);
    ASSERT_NE(at, std::string::npos);
    const size_t unit = c.encoding == IDNO ? 1 : 2;
    size_t line = 1;
    for (size_t i = 0; i < at; i += unit) line += exported[i] == '\n' ? 1 : 0;
    auto withCaption = [&](const std::string& caption) {
      return exported.substr(0, at) + caption + exported.substr(at + task1.size());
    };
    WriteBytes(Host("Changes.txt"), withCaption(c.broken));

    const std::u16string said = RefusedImportIntoANewFile(c.encoding);
    const std::u16string where = u"line " + platform::Utf8ToUtf16(std::to_string(line)) + u" is not valid " +
                                 (c.encoding == IDNO ? u"UTF8" : u"UNICODE") + u" text";
    EXPECT_NE(said.find(where), std::u16string::npos) << platform::Utf16ToUtf8(said);

    WriteBytes(Host("Changes.txt"), withCaption(c.written));
    m_answers.asked.clear();
    m_answers.buttons = {c.encoding};
    Command(ID_FILE_IMPORT_CSV);
    EXPECT_EQ(m_answers.CountBoxes(), 1);
    EXPECT_EQ(FileTaskCaptions(DocPath("Other.vbd")), (std::vector<std::u16string>{c.caption, u"Task 2"}));
    EXPECT_TRUE(TakeReloadRequest());
    Reopen(m_work);
    fs::remove(Host("Other.vbd"));
  }
}

// A file that holds no dataset in either encoding is said to be so too.
TEST_F(ViewFileCommandsTest, ACsvImportOfAFileWithoutADatasetSaysNothingWasRead) {
  WriteBytes(Host("Notes.txt"), "Buy milk\nCall the plumber\n");
  m_answers.saveFile = DocPath("Notes.txt");
  m_answers.buttons = {IDNO};
  Command(ID_FILE_IMPORT_CSV);
  ASSERT_EQ(m_answers.CountBoxes(), 2);
  EXPECT_EQ(BoxTexts()[1].rfind(u"Nothing was read from `", 0), 0u);
  EXPECT_FALSE(TakeReloadRequest());
  EXPECT_EQ(FileTaskCaptions(m_work), (std::vector<std::u16string>{u"Task 1", u"Task 2"}));
}

// Exporting onto an existing file replaces it; appending would leave two
// datasets in one file.
TEST_F(ViewFileCommandsTest, CsvExportAndDumpReplaceTheChosenFile) {
  for (UINT command : {static_cast<UINT>(ID_FILE_EXPORT_CSV), static_cast<UINT>(ID_FILE_DUMP_DATA)}) {
    SCOPED_TRACE(command);
    WriteBytes(Host("Out.txt"), "old content\n");
    m_answers.saveFile = DocPath("Out.txt");
    // Yes to the dialog's overwrite question, then UTF-8 for the export.
    m_answers.buttons = {IDYES, IDNO};
    Command(command);
    const std::string first = ReadBytes(Host("Out.txt"));
    EXPECT_EQ(first.find("old content"), std::string::npos);
    EXPECT_NE(first.find("Task 2"), std::string::npos);
    m_answers.buttons = {IDYES, IDNO};
    Command(command);
    EXPECT_EQ(ReadBytes(Host("Out.txt")).size(), first.size());
  }
}

TEST_F(ViewFileCommandsTest, DumpWritesEveryTableWithoutAsking) {
  m_answers.saveFile = DocPath("Dump.txt");
  Command(ID_FILE_DUMP_DATA);
  EXPECT_EQ(m_answers.CountBoxes(), 0);
  const std::string dump = ReadBytes(Host("Dump.txt"));
  for (const char* text : {"[Settings]", "Task 1", "Task 2", "Context 1", "Context 2"})
    EXPECT_NE(dump.find(text), std::string::npos) << text;
}

TEST_F(ViewFileCommandsTest, CsvImportCancelledAtTheEncodingKeepsTheUndoHistory) {
  CUndoManager* undo = Context().GetUndoManager();
  ASSERT_NE(undo, nullptr);
  undo->AddStep(new CUndoStep(2, 1));
  const int steps = undo->GetStepCount();
  ASSERT_GT(steps, 0);
  WriteBytes(Host("In.txt"), "[SysVersions]\n");
  m_answers.saveFile = DocPath("In.txt");
  m_answers.buttons = {IDCANCEL};
  Command(ID_FILE_IMPORT_CSV);
  EXPECT_EQ(undo->GetStepCount(), steps);
  EXPECT_FALSE(TakeReloadRequest());
  // Cancelled at the file dialog: nothing asked either.
  m_answers.asked.clear();
  m_answers.saveFile.clear();
  Command(ID_FILE_IMPORT_CSV);
  EXPECT_EQ(m_answers.CountBoxes(), 0);
  EXPECT_EQ(undo->GetStepCount(), steps);
}

// --- cloud sync and the rules -------------------------------------------------------

TEST_F(ViewFileCommandsTest, TheViewEnablesTheCommandsByItsRules) {
  EXPECT_TRUE(Enabled(ID_FILE_IMPORT));
  EXPECT_TRUE(Enabled(ID_FILE_EXPORT));
  EXPECT_TRUE(Enabled(ID_FILE_CLOUD_SYNC));
  m_view->ShowPage(0);
  Context().SetRememberedOutlineItemID(-1);
  EXPECT_TRUE(Enabled(ID_OUTLINE_NEW_TASK));
  EXPECT_FALSE(Enabled(ID_OUTLINE_NEW_SUBTASK));
  EXPECT_FALSE(Enabled(ID_OUTLINE_DELETE_TASK));
  Context().SetRememberedOutlineItemID(AppTask(u"Task 1")->GetID());
  EXPECT_TRUE(Enabled(ID_OUTLINE_NEW_SUBTASK));
  EXPECT_TRUE(Enabled(ID_OUTLINE_DELETE_TASK));
  m_view->ShowPage(2);
  EXPECT_FALSE(Enabled(ID_OUTLINE_NEW_TASK));
  EXPECT_FALSE(Enabled(ID_OUTLINE_DELETE_TASK));

  // Nothing to export without tasks and contexts; nothing at all without a file.
  CTodoTree empty;
  CPlaceItems none;
  std::unique_ptr<CTodoTree> tree = Context().TakeTodoTree();
  std::unique_ptr<CPlaceItems> places = Context().TakePlaceItems();
  Context().LendTodoTree(&empty);
  Context().LendPlaceItems(&none);
  EXPECT_FALSE(Enabled(ID_FILE_EXPORT));
  EXPECT_TRUE(Enabled(ID_FILE_IMPORT));
  Context().SetTodoTree(std::move(tree));
  Context().SetPlaceItems(std::move(places));
}

namespace {

// A page stand-in that keeps the commands it is sent.
class CCommandRecorder : public CWnd {
 public:
  std::vector<WPARAM> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

// Delete goes to the outline page; paging reaches the to-do page only while
// it is shown.
TEST_F(ViewFileCommandsTest, TaskAndPagingCommandsReachTheirPages) {
  CCommandRecorder* pages[3];
  for (int i = 0; i < 3; ++i) {
    pages[i] = new CCommandRecorder();
    ASSERT_TRUE(pages[i]->Create(nullptr, u"page", WS_CHILD, CRect(0, 0, 10, 10), &m_view->GetTabCtrl(), 2000 + i));
    m_view->SetPage(i, pages[i]);
  }
  m_view->ShowPage(0);
  Command(ID_OUTLINE_DELETE_TASK);
  EXPECT_EQ(pages[0]->commands, std::vector<WPARAM>{ID_OUTLINE_DELETE_TASK});
  Command(1371);
  EXPECT_TRUE(pages[1]->commands.empty()) << "the to-do page is not shown";
  m_view->ShowPage(1);
  Command(1371);
  Command(1372);
  EXPECT_EQ(pages[1]->commands, (std::vector<WPARAM>{1371, 1372}));
  EXPECT_EQ(pages[0]->commands.size(), 1u);
}

namespace {

// What the Data File Info dialog showed when it had opened; it is then closed.
struct InfoShown {
  bool seen = false;
  std::u16string name;
  std::u16string size;
} g_infoShown;

void ReadAndCloseInfo(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindow(nullptr, u"Data File Info");
  if (dialog == nullptr) return;
  KillTimer(nullptr, timer);
  TCHAR text[260] = {};
  GetWindowText(GetDlgItem(dialog, 1199), text, 260);
  g_infoShown.name = text;
  GetWindowText(GetDlgItem(dialog, 1201), text, 260);
  g_infoShown.size = text;
  g_infoShown.seen = true;
  PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

TEST_F(ViewFileCommandsTest, DatabaseInfoShowsTheOpenFilesFigures) {
  g_infoShown = InfoShown();
  SetTimer(nullptr, 0, 20, &ReadAndCloseInfo);
  Command(ID_TOOLS_DATABASE_INFO);
  ASSERT_TRUE(g_infoShown.seen);
  EXPECT_NE(g_infoShown.name.find(u"Work.vbd"), std::u16string::npos);
  const std::string size = std::to_string(fs::file_size(Host("Work.vbd")));
  EXPECT_EQ(g_infoShown.size, std::u16string(size.begin(), size.end()));
}

namespace {

// The page the Options dialog showed when it had opened; it is then cancelled.
std::u16string g_optionsPage;

void ReadAndCancelOptions(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindow(nullptr, u"Options");
  if (dialog == nullptr) return;
  KillTimer(nullptr, timer);
  // The page chooser sits in the dialog's command bar.
  HWND chooser = GetDlgItem(GetDlgItem(dialog, 0xE800), 1006);
  const LRESULT chosen = SendMessage(chooser, CB_GETCURSEL, 0, 0);
  TCHAR text[64] = {};
  if (chosen >= 0) SendMessage(chooser, CB_GETLBTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(text));
  g_optionsPage = text;
  PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

// Without a login, or with one but no server file paired with this file, the
// sync only offers its options: Yes opens them on the cloud sync page.
TEST_F(ViewFileCommandsTest, CloudSyncWithoutAProfileOnlyOffersItsOptions) {
  struct Case {
    const char16_t* login;
    int answer;
    const char16_t* page;  // "" when no options dialog opens
  };
  CAppSettings& settings = Context().GetSettings();
  const CString login = settings.m_strUID;
  for (const Case& c : {Case{u"", IDNO, u""}, Case{u"", IDYES, u"VBQ Cloud Sync"},
                        Case{u"ann@example.org", IDYES, u"VBQ Cloud Sync"}}) {
    SCOPED_TRACE(std::string(c.login, c.login + std::char_traits<char16_t>::length(c.login)) + " " +
                 std::to_string(c.answer));
    settings.m_strUID = c.login;
    m_answers.asked.clear();
    m_answers.buttons = {c.answer};
    g_optionsPage.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &ReadAndCancelOptions);
    Command(ID_FILE_CLOUD_SYNC);
    KillTimer(nullptr, timer);
    ASSERT_EQ(m_answers.asked.size(), 1u) << "nothing but the question";
    EXPECT_TRUE(BoxStartsWith(0, IDS_INETSYNC_NOT_CONFIGURED));
    EXPECT_EQ(g_optionsPage, c.page);
  }
  settings.m_strUID = login;
}

// A backup that is not a data file: the failure is shown, nothing is reloaded
// and the open file keeps its tasks.
TEST_F(ViewFileCommandsTest, ARestoreFromABrokenBackupFailsAndKeepsTheFile) {
  WriteBytes(Host("Work.vbbackup"), "this is not a data file");
  m_answers.buttons = {IDYES};
  Command(ID_FILE_RESTORE);
  ASSERT_EQ(m_answers.CountBoxes(), 2);
  EXPECT_TRUE(BoxStartsWith(1, IDS_RESTORE_FAILED)) << platform::Utf16ToUtf8(BoxTexts()[1]);
  EXPECT_FALSE(TakeReloadRequest());
  EXPECT_EQ(FileTaskCaptions(m_work), (std::vector<std::u16string>{u"Task 1", u"Task 2"}));
  EXPECT_GT(AddTaskToFile(m_work, u"Still works"), 0);
}

// A backup that cannot be written (a folder stands at its path): the failure
// is shown and no success is reported.
TEST_F(ViewFileCommandsTest, ABackupThatCannotBeWrittenSaysSo) {
  fs::create_directories(Host("Work.vbbackup") / "inside");
  m_answers.buttons = {IDYES};
  Command(ID_FILE_BACKUP);
  ASSERT_EQ(m_answers.CountBoxes(), 2) << "the overwrite question and the failure";
  EXPECT_TRUE(BoxStartsWith(1, IDS_BACKUP_FAILED)) << platform::Utf16ToUtf8(BoxTexts()[1]);
  EXPECT_TRUE(fs::exists(Host("Work.vbbackup") / "inside"));
}

namespace {


// The test sync server with one account and one file, and the program's
// settings pointing at it.
class ViewCloudSyncTest : public ViewFileCommandsTest {
 protected:
  void SetUp() override {
    ViewFileCommandsTest::SetUp();
    m_sync.AddAccount(kSyncLogin, kSyncPassword);
    m_sync.AddDataFile(kSyncLogin, kServerFileUid, "Work", "The work file");
    m_http.SetHandler(m_sync.Handler());
    m_serverSettings.emplace(Context().GetSettings(), m_http.Port());
    CInetSyncHostImpl::Install();
  }
  void TearDown() override {
    CInetSyncHostImpl::Uninstall();
    m_serverSettings.reset();
    ViewFileCommandsTest::TearDown();
  }
  // One run of a file's own performer with the server file; the file is
  // paired with it afterwards.
  void SyncDirectly(CDataProvider* store) { ASSERT_TRUE(SyncWithServerFile(store)); }

  net_test::NoProxyFromEnvironment m_noProxy;
  syncserver::SyncServer m_sync;
  syncserver::TestHttpServer m_http;
  std::optional<TestServerSettings> m_serverSettings;
};

}  // namespace

// A paired file syncs from the menu: another file's task sent to the server
// before comes down into it, and the main window is asked to reload.
TEST_F(ViewCloudSyncTest, APairedFileSyncsAndReloadsWhenChangesCameDown) {
  SyncDirectly(Context().GetProvider());
  const std::u16string home = DocPath("Home.vbd");
  MakeDataFile(home, 0);
  AddTaskToFile(home, u"From home");
  {
    CSQLiteDataProvider store;
    ASSERT_EQ(store.Open(home.c_str(), u"", u"", -1, TRUE), S_OK);
    SyncDirectly(&store);
  }
  TakeReloadRequest();
  Command(ID_FILE_CLOUD_SYNC);
  EXPECT_EQ(m_answers.CountBoxes(), 0) << platform::Utf16ToUtf8(m_answers.LastBoxText());
  EXPECT_EQ(ReadColumn(Host("Work.vbd"), "select Caption from TodoItems where Caption = 'From home'"),
            std::vector<std::string>{"From home"});
  EXPECT_TRUE(TakeReloadRequest());

  // Nothing new on the server: no reload.
  Command(ID_FILE_CLOUD_SYNC);
  EXPECT_FALSE(TakeReloadRequest());
}

// A server that says it is held back: its text is shown and nothing is sent.
TEST_F(ViewCloudSyncTest, AServerHeldBackShowsItsTextAndSyncsNothing) {
  SyncDirectly(Context().GetProvider());
  m_sync.SetStatusText("The service is down for maintenance until 6 pm.");
  AddTaskToFile(m_work, u"Not sent");
  const size_t requests = m_http.Requests().size();
  Command(ID_FILE_CLOUD_SYNC);
  ASSERT_EQ(m_answers.CountBoxes(), 1);
  EXPECT_NE(m_answers.LastBoxText().find(u"maintenance until 6 pm"), std::u16string::npos);
  EXPECT_EQ(m_http.Requests().size(), requests + 1) << "only the status was asked for";
  EXPECT_FALSE(TakeReloadRequest());
}
