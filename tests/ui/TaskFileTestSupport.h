// Helpers for the tests of Task Properties and its Contexts page: the dialog
// screen of DialogTest with a real SQLite data file behind the application
// context (a store that can be told to fail one of its coming saves), the
// file's task tree and context list in memory, the undo history, and a
// notifier that records what the reminder service would be told. Tasks,
// contexts, notes and reminders are saved to the file as they are added.
#pragma once

#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "model/UndoManager.h"
#include "storage/MessageBoxHost.h"
#include "tests/app/ScenarioFile.h"
#include "tests/ui/DialogTestSupport.h"

namespace vorbel::test {

// Keeps the texts of the storage core's message boxes (CheckResult) and answers OK.
class CRecordingBoxes : public IMessageBoxHost {
 public:
  std::vector<std::u16string> texts;
  int ShowMessageBox(LPCTSTR text, LPCTSTR, UINT) override {
    texts.emplace_back(text != nullptr ? text : u"");
    return IDOK;
  }
};

class TaskFileTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    m_path = PlatformFilePath("Work.vbd");
    {
      CSQLiteDataProvider creator;
      ASSERT_EQ(creator.CreateDatabase(m_path.c_str(), nullptr, nullptr), S_OK);
    }
    ASSERT_EQ(m_store.Open(m_path.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
    UseFile();
  }

  void TearDown() override {
    CAppContext& context = GetAppContext();
    context.SetTodoTree(nullptr);
    context.SetPlaceItems(nullptr);
    DialogTest::TearDown();
    m_tree.reset();
    m_places.reset();
    m_store.Close();
  }

  // After Screen(): the file's store, tree and contexts are the context's again.
  void UseFile() {
    CAppContext& context = GetAppContext();
    context.LendDataProvider(&m_store);
    context.LendTodoTree(m_tree.get());
    context.LendPlaceItems(m_places.get());
  }

  static std::u16string PlatformFilePath(const char* name) {
    std::u16string path = platform::Utf8ToUtf16((TempDir() / name).string());
    for (char16_t& c : path) {
      if (c == u'/') c = u'\\';
    }
    return path;
  }

  CUndoManager* Undo() { return GetAppContext().GetUndoManager(); }

  // A task saved to the file under `parent` (null: top level), last among
  // its siblings, and added to the tree in memory.
  CTodoItem* AddTask(LPCTSTR caption, CTodoItem* parent = nullptr) {
    auto* item = new CTodoItem(parent);
    item->SetCaption(caption);
    item->SetParentItemID(parent != nullptr ? parent->GetID() : -1);
    const int siblings = parent != nullptr ? parent->GetChildCount() : m_tree->GetCount();
    item->SetItemIndex((siblings + 1) * 100);
    const COleDateTime created(2024, 5, 1, 9, 0, 0);
    item->SetCreatedDate(created);
    item->SetLastModified(created);
    EXPECT_EQ(item->CreateUID(), S_OK);
    SaveTask(item);
    if (parent != nullptr) {
      parent->AddChild(std::unique_ptr<CTodoItem>(item));
    } else {
      m_tree->Add(item);
    }
    return item;
  }
  void SaveTask(CTodoItem* item) {
    LONGLONG version = 0;
    ASSERT_EQ(m_store.GetNextVersion(&version), S_OK);
    item->SetVer(version);
    ASSERT_EQ(m_store.SaveTodoItem(item, TRUE), S_OK);
  }
  CReminderItem* AddReminder(CTodoItem* item, DATE when, LONG state = REMINDER_STATE_ACTIVE) {
    auto* reminder = new CReminderItem();
    reminder->SetTodoItemID(item->GetID());
    reminder->SetReminderDateTime(when);
    reminder->SetNextAlertDateTime(when);
    reminder->SetReminderState(state);
    EXPECT_EQ(m_store.SaveReminder(reminder), S_OK);
    item->SetReminder(std::unique_ptr<CReminderItem>(reminder));
    return reminder;
  }
  void AddNote(CTodoItem* item, LPCTSTR text) {
    CNoteItem note;
    note.SetNote(text);
    ASSERT_EQ(m_store.SaveNote(&note), S_OK);
    item->SetNoteID(note.GetID());
    SaveTask(item);
  }
  CPlaceItem* AddContext(LPCTSTR caption) {
    auto* place = new CPlaceItem();
    place->SetCaption(caption);
    EXPECT_EQ(place->GenerateUID(), S_OK);
    EXPECT_EQ(m_store.SavePlace(place), S_OK);
    m_places->Add(place);
    return place;
  }
  void Link(CTodoItem* item, const CPlaceItem* place) {
    auto* link = new CTodoItemPlace();
    link->SetTodoItemID(item->GetID());
    link->SetPlaceID(place->GetID());
    EXPECT_EQ(m_store.SaveTodoItemPlace(link), S_OK);
    item->AddPlace(link);
  }
  void DependOn(CTodoItem* item, const CTodoItem* predecessor) {
    auto* link = new CTodoLink();
    link->SetTodoItemID(item->GetID());
    link->SetLinkedItemID(predecessor->GetID());
    EXPECT_EQ(m_store.SaveTodoPredecessor(link), S_OK);
    item->AddPredecessor(link);
  }

  // What a second store reads from the file now, as Snapshot lines.
  std::string FileSnapshot() {
    CSQLiteDataProvider reader;
    if (reader.Open(m_path.c_str(), nullptr, nullptr, 0, FALSE) != S_OK) return "<cannot open>";
    CTodoTree tree;
    if (reader.GetTodoItemList(&tree) != S_OK) return "<cannot load>";
    return Snapshot(&tree);
  }
  std::u16string FileNote(LONG noteId) {
    CSQLiteDataProvider reader;
    if (reader.Open(m_path.c_str(), nullptr, nullptr, 0, FALSE) != S_OK) return u"<cannot open>";
    CNoteItem note;
    if (reader.GetNote(noteId, &note) != S_OK) return u"<none>";
    return static_cast<LPCTSTR>(note.GetNote());
  }
  // The number of rows of a table of the file.
  LONGLONG FileRows(const char* table) {
    CSQLiteDataProvider reader;
    if (reader.Open(m_path.c_str(), nullptr, nullptr, 0, FALSE) != S_OK) return -1;
    LONGLONG count = -1;
    reader.ExecuteScalar((std::string("select count(*) from ") + table).c_str(), &count);
    return count;
  }
  void ExpectMemoryMatchesFile(const std::string& where) {
    EXPECT_EQ(Snapshot(m_tree.get()), FileSnapshot()) << where;
  }

  std::u16string m_path;
  CFaultyStore m_store;
  std::unique_ptr<CTodoTree> m_tree = std::make_unique<CTodoTree>();
  std::unique_ptr<CPlaceItems> m_places = std::make_unique<CPlaceItems>();
  CRecordingNotifier m_notifier;
  CRecordingBoxes m_boxes;
  CScopedReminderNotifier m_notifierInstalled{&m_notifier};
  CScopedMessageBoxHost m_boxesInstalled{&m_boxes};
};

}  // namespace vorbel::test
