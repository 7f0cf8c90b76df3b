/*
 * Sets up a database file with matching objects in memory for scenario tests, and compares the
 * two. SetUp creates the empty file and gives the context a store that can be made to fail; the
 * building helpers then write each object to that store and attach it to the lists in memory.
 * LoadFromFile replaces those lists with what the file holds, so pointers obtained earlier must be
 * looked up again. For the comparison, tasks and starred entries are turned into text, once from
 * memory and once through a separate reader of the file.
 */
#include "tests/app/ScenarioFile.h"

#include "app/AppMessages.h"
#include "model/CompleteTaskHandler.h"
#include "platform/base/Bstr.h"
#include "storage/DataProvider.h"

#include <cstdio>
#include <sstream>

namespace vorbel::test {

namespace {

// Turns a host path into the form the platform calls take: "/tmp/Work.vbd" becomes
// "\tmp\Work.vbd".
std::u16string PlatformPath(const std::filesystem::path& host) {
  std::u16string path = platform::Utf8ToUtf16(host.string());
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

// Exactly two digits for each byte; FirstDifference relies on this when it turns a text position
// into a byte number.
std::string Hex(const std::vector<BYTE>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (BYTE b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// The store keeps these numbers only when they are 1 or more (else NULL,
// which reads back as the field's default); memory may hold 0 or -1 for them.
void AsTheStoreKeepsIt(CTodoItem* item) {
  // Both 0 and -1 become the field's default, while 1 and above stay. Snapshots of memory and of
  // the file both pass through here, so a 0 in memory equals the default read back for NULL.
  // Another field stored this way needs its own line below.
  auto fold = [](LONG value, LONG fallback) { return value < 1 ? fallback : value; };
  CTodoItem defaults;
  item->SetParentItemID(fold(item->GetParentItemID(), defaults.GetParentItemID()));
  item->SetGoalFor(fold(item->GetGoalFor(), defaults.GetGoalFor()));
  item->SetRecOccurrences(fold(item->GetRecOccurrences(), defaults.GetRecOccurrences()));
  item->SetRecInterval(fold(item->GetRecInterval(), defaults.GetRecInterval()));
  item->SetRecInstance(fold(item->GetRecInstance(), defaults.GetRecInstance()));
  item->SetRecDOWMask(fold(item->GetRecDOWMask(), defaults.GetRecDOWMask()));
  item->SetRecDayOfMonth(fold(item->GetRecDayOfMonth(), defaults.GetRecDayOfMonth()));
  item->SetRecMonthOfYear(fold(item->GetRecMonthOfYear(), defaults.GetRecMonthOfYear()));
  item->SetRecGeneratedCount(fold(item->GetRecGeneratedCount(), defaults.GetRecGeneratedCount()));
  item->SetSatisfaction(fold(item->GetSatisfaction(), defaults.GetSatisfaction()));
  item->SetNoteID(fold(item->GetNoteID(), defaults.GetNoteID()));
  item->SetFlagID(fold(item->GetFlagID(), defaults.GetFlagID()));
}

// Writes one line for the task, indented two spaces per level, then its children in their order in
// memory. A deleted task is left out with everything under it. The numbers are folded on a clone,
// so taking a snapshot never changes the live task.
void SnapshotItem(const CTodoItem* item, int depth, std::ostringstream& out) {
  if (item->IsDeleted()) return;
  std::unique_ptr<CTodoItem> stored(item->CloneEx(FALSE, TRUE, TRUE));
  AsTheStoreKeepsIt(stored.get());
  std::vector<BYTE> record(stored->GetByteSize());
  if (!record.empty()) stored->ToByteArray(record.data());
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << item->GetID() << ' '
      << platform::Utf16ToUtf8(static_cast<LPCTSTR>(item->GetCaption())) << ' ' << Hex(record) << '\n';
  for (int i = 0; i < item->GetChildCount(); ++i) SnapshotItem(item->GetChild(i), depth + 1, out);
}

}  // namespace

// Keeps every message, and for a completion also the numbers of the tasks involved. They are read
// during the call, so a test need not follow the pointers in the message later. A missing task or
// copy is noted as 0.
void CTestUi::SendToDescendants(UINT message, WPARAM wParam, LPARAM lParam) {
  messages.push_back({message, wParam, lParam, false});
  if (message == WM_TASK_COMPLETED && wParam != 0) {
    const auto* data = reinterpret_cast<const TASK_COMPLETED_DATA*>(wParam);
    completions.push_back({data->item != nullptr ? data->item->GetID() : 0,
                           data->completedCopy != nullptr ? data->completedCopy->GetID() : 0,
                           static_cast<LONG>(data->subtasksReopened)});
  }
}

// A missing tree gives a text of its own, so it cannot pass for an empty tree, which gives an
// empty text.
std::string Snapshot(CTodoTree* tree) {
  std::ostringstream out;
  if (tree == nullptr) return "<no tree>";
  for (int i = 0; i < tree->GetCount(); ++i) SnapshotItem(tree->GetAt(i), 0, out);
  return out.str();
}

// Lists the live entries of view 1 in list order, for example "12:500 7:1000 ", so a change of
// order shows as well as a change of index.
std::string ViewOrderSnapshot(CTodoViewIndexItems* entries) {
  std::ostringstream out;
  if (entries == nullptr) return "<no list>";
  for (int i = 0; i < entries->GetCount(); ++i) {
    CTodoViewIndexItem* entry = entries->GetAt(i);
    if (entry->GetViewID() != 1 || entry->IsDeleted()) continue;
    out << entry->GetTodoItemID() << ':' << entry->GetItemIndex() << ' ';
  }
  return out.str();
}

void ScenarioTest::SetUp() {
  m_path = PlatformPath(TempDir() / "Work.vbd");
  {
    // The inner scope ends the creator before the store opens the same file.
    CSQLiteDataProvider creator;
    ASSERT_EQ(creator.CreateDatabase(Path(), nullptr, nullptr), S_OK);
  }
  m_context = std::make_unique<CAppContext>();
  m_context->SetUi(&m_ui);
  // The context takes ownership of the store below; m_store remains as a plain pointer for arming
  // failures and must not be deleted.
  m_store = new CFaultyStore();
  ASSERT_EQ(m_store->Open(Path(), nullptr, nullptr, 0, TRUE), S_OK);
  m_context->SetDataProvider(std::unique_ptr<CDataProvider>(m_store));
  m_context->SetTodoTree(std::make_unique<CTodoTree>());
  m_context->SetPlaceItems(std::make_unique<CPlaceItems>());
  m_context->SetViewIndexes(std::make_unique<CTodoViewIndexItems>());
}

void ScenarioTest::TearDown() {
  m_context.reset();
}

// A parent must have been saved already, since its number goes into the child's record. The task
// is saved before it joins the tree, and from then on the parent or the tree owns it.
CTodoItem* ScenarioTest::AddTask(LPCTSTR caption, CTodoItem* parent) {
  auto* item = new CTodoItem(parent);
  item->SetCaption(caption);
  item->SetParentItemID(parent != nullptr ? parent->GetID() : -1);
  int siblings = parent != nullptr ? parent->GetChildCount() : Tree()->GetCount();
  // Counted before the task is added: the first sibling gets 100, the second 200, which leaves
  // room between them.
  item->SetItemIndex((siblings + 1) * 100);
  COleDateTime created(2026, 12, 1, 9, 0, 0);
  item->SetCreatedDate(created);
  item->SetLastModified(created);
  EXPECT_EQ(item->CreateUID(), S_OK);
  SaveTask(item);
  if (parent != nullptr) {
    parent->AddChild(std::unique_ptr<CTodoItem>(item));
  } else {
    Tree()->Add(item);
  }
  return item;
}

// The version is set on the task itself before the save, so memory and file carry the same one.
void ScenarioTest::SaveTask(CTodoItem* item) {
  LONGLONG version = 0;
  ASSERT_EQ(Store().GetNextVersion(&version), S_OK);
  item->SetVer(version);
  ASSERT_EQ(Store().SaveTodoItem(item, TRUE), S_OK);
}

// The task must be saved first, because the reminder refers to it by number. The task then owns
// the reminder; the returned pointer is only for further changes.
CReminderItem* ScenarioTest::AddReminder(CTodoItem* item, DATE when) {
  auto* reminder = new CReminderItem();
  reminder->SetTodoItemID(item->GetID());
  reminder->SetReminderDateTime(when);
  reminder->SetNextAlertDateTime(when);
  reminder->SetReminderState(1);
  EXPECT_EQ(Store().SaveReminder(reminder), S_OK);
  item->SetReminder(std::unique_ptr<CReminderItem>(reminder));
  return reminder;
}

// The note is saved first, since the task needs its number; the second save writes that number
// into the task's row.
void ScenarioTest::AddNote(CTodoItem* item, LPCTSTR text) {
  CNoteItem note;
  note.SetNote(text);
  ASSERT_EQ(Store().SaveNote(&note), S_OK);
  item->SetNoteID(note.GetID());
  SaveTask(item);
}

// Saves the place before the link, which needs its number. Each call makes a new place, even for a
// caption already in use. If a step fails, the function returns early and leaves *id as it was.
void LinkNewContext(CDataProvider& store, CPlaceItems& places, CTodoItem* task, LPCTSTR caption, LONG* id) {
  auto* place = new CPlaceItem();
  place->SetCaption(caption);
  ASSERT_EQ(place->GenerateUID(), S_OK);
  ASSERT_EQ(store.SavePlace(place), S_OK);
  places.Add(place);
  auto* link = new CTodoItemPlace();
  link->SetTodoItemID(task->GetID());
  link->SetPlaceID(place->GetID());
  ASSERT_EQ(store.SaveTodoItemPlace(link), S_OK);
  task->AddPlace(link);
  if (id != nullptr) *id = place->GetID();
}

LONG ScenarioTest::AddContext(CTodoItem* item, LPCTSTR caption) {
  // Stays 0 when LinkNewContext fails on the way.
  LONG id = 0;
  LinkNewContext(Store(), *Context().GetPlaces(), item, caption, &id);
  return id;
}

// A star is both a flag on the task and an entry in view 1. The task is saved first so that the
// entry can copy its new version. The entry goes to the end of the list: after a highest index of
// 500 it gets 1000.
void ScenarioTest::Star(CTodoItem* item) {
  item->SetStarred(TRUE);
  SaveTask(item);
  CTodoViewIndexItem entry;
  entry.SetViewID(1);
  entry.SetTodoItemID(item->GetID());
  entry.SetUID(item->GetUID());
  entry.SetItemIndex(Context().GetViewIndexItems()->GetMaxItemIndex() + 500);
  entry.SetVer(item->GetVer());
  ASSERT_EQ(Store().SaveViewIndex(&entry), S_OK);
  Context().GetViewIndexItems()->Add(entry);
}

// All three lists are read before anything is released, so a failed read leaves the context's data
// in place. The same store is installed again afterwards, and m_store stays valid.
void ScenarioTest::LoadFromFile() {
  auto* tree = new CTodoTree();
  auto* places = new CPlaceItems();
  auto* order = new CTodoViewIndexItems();
  ASSERT_EQ(Store().GetTodoItemList(tree), S_OK);
  ASSERT_EQ(Store().GetPlaceList(places), S_OK);
  ASSERT_EQ(Store().GetViewIndexes(1, order), S_OK);
  Context().ReleaseData(FALSE);
  Context().ReinstallDataProvider();
  Context().SetTodoTree(std::unique_ptr<CTodoTree>(tree));
  Context().SetPlaceItems(std::unique_ptr<CPlaceItems>(places));
  Context().SetViewIndexes(std::unique_ptr<CTodoViewIndexItems>(order));
}

// Returns null when no live task has the caption. The callback captures nothing and reaches the
// caption and the result through the context pointer.
CTodoItem* ScenarioTest::Find(LPCTSTR caption) {
  struct Search {
    LPCTSTR caption;
    CTodoItem* found;
  } search{caption, nullptr};
  Tree()->TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* s = static_cast<Search*>(context);
        if (item->IsDeleted() || item->GetCaption() != s->caption) return 0;
        s->found = item;
        return 1;
      },
      nullptr, &search);
  return search.found;
}

// Opens the file anew at each call, so it shows what was really written and not what the store
// under test holds. The texts returned on failure cannot equal a snapshot, whose lines contain a
// task number.
std::string ScenarioTest::FileSnapshot() {
  CSQLiteDataProvider reader;
  if (reader.Open(Path(), nullptr, nullptr, 0, FALSE) != S_OK) return "<cannot open>";
  CTodoTree tree;
  if (reader.GetTodoItemList(&tree) != S_OK) return "<cannot load>";
  return Snapshot(&tree);
}

std::string ScenarioTest::FileViewOrder() {
  CSQLiteDataProvider reader;
  if (reader.Open(Path(), nullptr, nullptr, 0, FALSE) != S_OK) return "<cannot open>";
  CTodoViewIndexItems entries;
  if (reader.GetViewIndexes(1, &entries) != S_OK) return "<cannot load>";
  return ViewOrderSnapshot(&entries);
}

// The text is copied into the result before the local note goes away.
std::u16string ScenarioTest::FileNote(LONG noteId) {
  CSQLiteDataProvider reader;
  if (reader.Open(Path(), nullptr, nullptr, 0, FALSE) != S_OK) return u"<cannot open>";
  CNoteItem note;
  if (reader.GetNote(noteId, &note) != S_OK) return u"<none>";
  return static_cast<LPCTSTR>(note.GetNote());
}

// Where two snapshots part: the line and the byte of the record.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream ia(a), ib(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    // Both streams move on one line before anything is compared, so a snapshot that simply ends
    // early is reported at its first missing line.
    bool ha = static_cast<bool>(std::getline(ia, la));
    bool hb = static_cast<bool>(std::getline(ib, lb));
    if (!ha && !hb) return "none";
    if (la != lb || ha != hb) {
      // Stops at the end of the shorter line at the latest, so the substr calls from i stay in
      // range.
      size_t i = 0;
      while (i < la.size() && i < lb.size() && la[i] == lb[i]) ++i;
      // The record has no spaces, so for a difference within it the last space before i is the one
      // in front of it. Take "5 Top 0A1B" against "5 Top 0A1C": i is 9, the space is at 5, and (9
      // - 5 - 1) / 2 gives byte 1, counted from 0.
      size_t hexStart = la.rfind(' ', i);
      std::ostringstream out;
      out << "line " << line << ", memory \"" << la.substr(0, 40) << "...\" file \"" << lb.substr(0, 40)
          << "...\", from record byte " << (hexStart == std::string::npos ? 0 : (i - hexStart - 1) / 2) << ": memory "
          << la.substr(i, 24) << " file " << lb.substr(i, 24);
      return out.str();
    }
  }
}

// Compares with EXPECT_TRUE so that a failure prints the first difference instead of two whole
// snapshots. Both checks run even if the first fails.
void ScenarioTest::ExpectMemoryMatchesFile(const std::string& where) {
  std::string memory = Snapshot(Tree());
  std::string file = FileSnapshot();
  EXPECT_TRUE(memory == file) << where << ": memory and file differ at " << FirstDifference(memory, file);
  EXPECT_EQ(ViewOrderSnapshot(Context().GetViewIndexItems()), FileViewOrder()) << where;
}

}  // namespace vorbel::test
