// One suite of store behaviour, run over every store: what the model, the
// pages and the exchange rely on of a data file, whatever engine keeps it.
// Where a store differs on purpose, tests/stores/StoreKinds.h says so.
#include "model/BookmarkList.h"
#include "model/ColorCodingItem.h"
#include "model/DeletedItem.h"
#include "model/FlagItems.h"
#include "model/InetSyncItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/PlaceRelationItem.h"
#include "model/ReminderItem.h"
#include "model/TodoFields.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"
#include "stores/ADOCE31DataProvider.h"
#include "stores/CDBDataProvider.h"
#include "stores/MSSQLDataProvider.h"
#include "tests/storage/CommitRefusal.h"
#include "tests/stores/CeStoreTest.h"
#include "tests/stores/StoreFileTest.h"
#include "tests/stores/StoreKinds.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorbel::test::DocumentsDir;
using vorbel::test::FullTask;
using vorbel::test::kStores;
using vorbel::test::StoreKind;
using vorbel::test::TempDir;
using vorbel::test::Text;

// The fields that differ between two tasks, by name. An ID of a note or a
// flag below 1 is none, whichever such value a store reads back.
std::vector<std::string> DifferentFields(const CTodoItem& a, const CTodoItem& b,
                                         const std::vector<std::string>& lost = {}) {
  std::vector<std::string> names;
  for (int f = 0; f < kTodoFieldCount; ++f) {
    auto field = static_cast<TodoField>(f);
    TodoValue x = GetTodoFieldValue(a, field);
    TodoValue y = GetTodoFieldValue(b, field);
    // Two IDs such as 0 and -1 count as equal, but 0 against 7 goes on to the comparison below and
    // is reported.
    if ((field == TodoField::NoteID || field == TodoField::FlagID) && x.AsInt() < 1 && y.AsInt() < 1) continue;
    // The caller passes the names of fields a store is known not to keep. A name in that list
    // hides every difference in its field, so each entry there takes the field out of the tests
    // that pass the list.
    bool kept = std::find(lost.begin(), lost.end(), GetTodoFieldName(field)) == lost.end();
    // The type counts as well as the value: a field that comes back with another type is reported
    // even if its number is the same. Reals are compared exactly, with no tolerance, so a date has
    // to survive the store without rounding.
    if (kept && (x.type != y.type || x.number != y.number || x.real != y.real || x.text != y.text)) {
      names.push_back(GetTodoFieldName(field));
    }
  }
  return names;
}

// Each test runs once for each store kind, and GetParam() is the kind at hand. Where stores may
// rightly answer differently, the expected value is read from it (lost, captionsByCase,
// relationAgain, emptyTombstone, bookmarks, syncTable) instead of being written into the test, so
// a new difference belongs there and not in a branch on the store's name.
class StoreConformanceTest : public vorbel::test::StoreFileTest {
 protected:
  // Saves a context and answers the ID that the store wrote into the record. The UID is built from
  // the caption, "Home" giving "{P-Home}", so two contexts of one test need different captions to
  // have different UIDs. A failed save is reported but does not stop the test.
  LONG SavePlace(const char16_t* caption) {
    auto place = std::make_unique<CPlaceItem>();
    place->SetCaption(caption);
    place->SetUID((std::u16string(u"{P-") + caption + u"}").c_str());
    place->SetVer(NextVersion());
    EXPECT_EQ(m_store->SavePlace(place.get()), S_OK);
    return place->GetID();
  }
};

// The rows are saved in the order in which they refer to each other: the context and the note
// first, then the parent, its children, and last the rows that hang on a child. Each one needs an
// ID that an earlier save handed out.
TEST_P(StoreConformanceTest, ATaskTreeComesBackWithEveryFieldAndItsRows) {
  LONG home = SavePlace(u"Home");
  auto parent = FullTask(u"Parent", NextVersion());
  auto note = std::make_unique<CNoteItem>();
  note->SetNote(u"first line\r\nsecond line");
  ASSERT_EQ(m_store->SaveNote(note.get()), S_OK);
  // The task holds the note's ID, not the note, so the note has to be saved before this line can
  // read a real ID from it.
  parent->SetNoteID(note->GetID());
  LONG parentID = SaveTask(parent.get());
  auto child = FullTask(u"Child", NextVersion());
  child->SetParentItemID(parentID);
  // The indexes 4 and 5 fix the order of the siblings: the checks below expect Child as
  // GetChild(0) and Second as GetChild(1).
  child->SetItemIndex(4);
  LONG childID = SaveTask(child.get());
  auto second = FullTask(u"Second", NextVersion());
  second->SetParentItemID(parentID);
  second->SetItemIndex(5);
  LONG secondID = SaveTask(second.get());

  auto place = std::make_unique<CTodoItemPlace>();
  place->SetTodoItemID(childID);
  place->SetPlaceID(home);
  ASSERT_EQ(m_store->SaveTodoItemPlace(place.get()), S_OK);
  auto link = std::make_unique<CTodoLink>();
  // The link belongs to the task that waits: Second holds it and Child is its predecessor. That is
  // why the check further down looks for it on Second.
  link->SetTodoItemID(secondID);
  link->SetLinkedItemID(childID);
  ASSERT_EQ(m_store->SaveTodoPredecessor(link.get()), S_OK);
  auto reminder = std::make_unique<CReminderItem>();
  reminder->SetTodoItemID(childID);
  reminder->SetReminderDateTime(40620.5);
  reminder->SetEmail(u"ann@example.org");
  reminder->SetIsAutoAlertEnabled(TRUE);
  ASSERT_EQ(m_store->SaveReminder(reminder.get()), S_OK);
  auto colour = std::make_unique<CColorCodingItem>();
  colour->SetTodoItemID(childID);
  colour->SetFont(u"Tahoma");
  colour->SetFontColor(0x0000FF);
  ASSERT_EQ(m_store->SaveColorCoding(colour.get()), S_OK);

  // Loading through a reopened store shows that the values come out of the file, not out of
  // something the earlier connection still held.
  Reopen();
  auto tree = Load();
  // Three tasks were saved, but just one is at the top: the other two have to be hung below it by
  // their parent ID.
  ASSERT_EQ(tree->GetCount(), 1);
  CTodoItem* loaded = tree->GetAt(0);
  EXPECT_EQ(DifferentFields(*loaded, *parent, GetParam().lost), std::vector<std::string>{});
  ASSERT_EQ(loaded->GetChildCount(), 2);
  CTodoItem* loadedChild = loaded->GetChild(0);
  EXPECT_EQ(DifferentFields(*loadedChild, *child, GetParam().lost), std::vector<std::string>{});
  EXPECT_EQ(loadedChild->GetParent(), loaded);
  ASSERT_EQ(loadedChild->GetPlaceCount(), 1);
  EXPECT_EQ(loadedChild->GetPlace(0)->GetPlaceID(), home);
  ASSERT_NE(loadedChild->GetReminder(), nullptr);
  EXPECT_EQ(std::u16string(loadedChild->GetReminder()->GetEmail().GetString()), u"ann@example.org");
  EXPECT_TRUE(loadedChild->GetReminder()->GetIsAutoAlertEnabled());
  ASSERT_NE(loadedChild->GetColorCoding(), nullptr);
  EXPECT_EQ(loadedChild->GetColorCoding()->GetFontColor(), 0x0000FF);
  EXPECT_EQ(loadedChild->GetColorCoding()->GetSize(), -1);  // not set: inherited
  CTodoItem* loadedSecond = loaded->GetChild(1);
  ASSERT_EQ(loadedSecond->GetPredecessorCount(), 1);
  EXPECT_EQ(loadedSecond->GetPredecessor(0)->GetLinkedItemID(), childID);
  CNoteItem readNote;
  ASSERT_EQ(m_store->GetNote(loaded->GetNoteID(), &readNote), S_OK);
  EXPECT_EQ(std::u16string(readNote.GetNote().GetString()), u"first line\r\nsecond line");
}

TEST_P(StoreConformanceTest, ASavedTaskIsRewrittenInPlaceAndLookedUp) {
  auto task = FullTask(u"Inbox", NextVersion());
  LONG id = SaveTask(task.get());
  task->SetCaption(u"<Inbox>");
  task->SetItemIndex(9);
  // The record already has its ID, so this save has to update the row. A store that inserted
  // instead would answer a second ID here, and the list of top-level tasks below would hold two.
  ASSERT_EQ(SaveTask(task.get()), id);
  auto other = FullTask(u"Other", NextVersion());
  other->SetParentItemID(id);
  other->SetItemIndex(3);
  SaveTask(other.get());

  CTodoItem found;
  ASSERT_EQ(m_store->FindTodoItemByCaption(u"<Inbox>", -1, &found, TRUE), S_OK);
  EXPECT_EQ(found.GetID(), id);
  CTodoItem sameCase;
  // The caption differs from the stored one in case alone. A store that compares by case finds
  // nothing and answers S_FALSE; the others answer S_OK.
  EXPECT_EQ(m_store->FindTodoItemByCaption(u"<INBOX>", -1, &sameCase, FALSE), GetParam().captionsByCase ? S_FALSE : S_OK);
  EXPECT_EQ(m_store->FindTodoItemByCaption(u"Other", -1, &sameCase, FALSE), S_FALSE);  // not at the top level
  EXPECT_EQ(m_store->FindTodoItemByCaption(u"Other", id, &sameCase, FALSE), S_OK);
  CTodoItem byID;
  ASSERT_EQ(m_store->GetTodoItem(id, &byID, TRUE, TRUE, TRUE, TRUE), S_OK);
  EXPECT_EQ(std::u16string(byID.GetCaption().GetString()), u"<Inbox>");
  // An ID that no task has is an ordinary answer, S_FALSE, and not a failure code. Callers that
  // test with SUCCEEDED alone would take it for a hit.
  EXPECT_EQ(m_store->GetTodoItem(id + 100, &byID, TRUE, TRUE, TRUE, TRUE), S_FALSE);
  LONG index = -1;
  // The highest index is asked for per parent. Parent 0 stands for the top level, where the
  // rewritten task has 9; under that task the answer is 3, from its one child. If the parent were
  // ignored, both calls would give 9.
  ASSERT_EQ(m_store->GetMaxItemIndex(0, &index), S_OK);
  EXPECT_EQ(index, 9);  // top-level items are stored without a parent
  ASSERT_EQ(m_store->GetMaxItemIndex(id, &index), S_OK);
  EXPECT_EQ(index, 3);
  CTodoItemList roots;
  ASSERT_EQ(m_store->GetRootTodoItems(&roots), S_OK);
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots.front()->GetID(), id);
  // The list holds plain pointers and the tasks in it are the caller's to free.
  for (CTodoItem* root : roots) delete root;
  ASSERT_EQ(m_store->SaveIsExpanded(id, FALSE), S_OK);
  ASSERT_EQ(m_store->GetTodoItem(id, &byID, FALSE, FALSE, FALSE, FALSE), S_OK);
  EXPECT_FALSE(byID.GetIsExpanded());
}

// Deletion is a save of a record marked deleted. The test marks only P and expects C to go with
// it, O to stay, and both of the deleted tasks to leave a tombstone under their UIDs.
TEST_P(StoreConformanceTest, DeletingATaskTakesItsSubtreeAndLeavesTombstones) {
  auto parent = FullTask(u"P", NextVersion());
  SaveTask(parent.get());
  auto child = FullTask(u"C", NextVersion());
  child->SetParentItemID(parent->GetID());
  SaveTask(child.get());
  auto other = FullTask(u"O", NextVersion());
  SaveTask(other.get());
  // The link runs from a task that stays to one that goes only as part of the subtree. It catches
  // a store that clears the links of the marked task but forgets those of its descendants.
  auto dependency = std::make_unique<CTodoLink>();
  dependency->SetTodoItemID(other->GetID());
  dependency->SetLinkedItemID(child->GetID());
  ASSERT_EQ(m_store->SaveTodoPredecessor(dependency.get()), S_OK);

  auto tree = Load();
  CTodoItem* loaded = tree->FindItem(nullptr, parent->GetID());
  ASSERT_NE(loaded, nullptr);
  loaded->SetDeleted(TRUE);
  ASSERT_TRUE(SUCCEEDED(m_store->SaveTodoItem(loaded, TRUE)));
  // The variable loaded points into the tree that is replaced here, so it must not be used from
  // this line on.
  tree = Load();
  ASSERT_EQ(tree->GetCount(), 1);
  EXPECT_EQ(tree->GetAt(0)->GetID(), other->GetID());
  EXPECT_EQ(tree->GetAt(0)->GetPredecessorCount(), 0);  // links to a deleted item go too
  // The UIDs follow from the captions given to FullTask above, "P" giving "{UID-P}"; renaming a
  // task there means changing this list as well.
  for (const char16_t* uid : {u"{UID-P}", u"{UID-C}"}) {
    CDeletedItem tombstone;
    ASSERT_EQ(m_store->GetDeletedItem(uid, &tombstone), S_OK) << platform::Utf16ToUtf8(uid);
    EXPECT_EQ(tombstone.GetObjectType(), 1);
  }
  EXPECT_EQ(m_store->SaveDeletedItem(SysAllocString(u""), 1, 40000.0, 1), GetParam().emptyTombstone);
}

// What an undo of a deletion does: a record whose row went is saved again as
// it was. It is written back, under its ID or a new one; an update of no row
// that reports success would lose it.
std::string Plain(const CString& text) { return platform::Utf16ToUtf8(static_cast<LPCTSTR>(text)); }

template <class Record>
std::string SavedAgain(Record* record, const std::function<HRESULT(Record*)>& save,
                       const std::function<std::string(LONG id)>& read) {
  if (save(record) != S_OK) return "<not saved>";
  record->SetDeleted(TRUE);
  if (FAILED(save(record))) return "<not deleted>";
  if (read(record->GetID()) != "<none>") return "<still there>";
  record->SetDeleted(FALSE);
  if (save(record) != S_OK) return "<not saved again>";
  return read(record->GetID());
}

TEST_P(StoreConformanceTest, ARecordSavedAgainAfterItsRowWentIsWrittenBack) {
  CDataProvider& store = *m_store;
  auto owner = FullTask(u"Owner", NextVersion());
  // The reminder and the colour coding below each belong to a task, so one is saved for them to
  // refer to.
  const LONG ownerID = SaveTask(owner.get());
  const LONGLONG version = NextVersion();
  // Each entry builds its record inside its own function, so nothing is saved until the loop at
  // the end calls it. All of them work on the same open file, one after the other.
  const struct {
    const char* what;
    std::function<std::string()> run;
    std::string expected;
  } records[] = {
      {"task",
       [&] {
         auto task = FullTask(u"Task", version);
         return SavedAgain<CTodoItem>(
             task.get(), [&](CTodoItem* record) { return store.SaveTodoItem(record, FALSE); },
             [&](LONG id) {
               CTodoItem read;
               const HRESULT hr = store.GetTodoItem(id, &read, FALSE, FALSE, FALSE, FALSE);
               return hr == S_OK ? Plain(read.GetCaption()) : "<none>";
             });
       },
       "Task"},
      {"note",
       [&] {
         CNoteItem note;
         note.SetNote(u"Note");
         return SavedAgain<CNoteItem>(
             &note, [&](CNoteItem* record) { return store.SaveNote(record); },
             [&](LONG id) {
               CNoteItem read;
               return store.GetNote(id, &read) == S_OK ? Plain(read.GetNote()) : "<none>";
             });
       },
       "Note"},
      {"context",
       [&] {
         CPlaceItem place;
         place.SetCaption(u"Context");
         place.SetVer(version);
         return SavedAgain<CPlaceItem>(
             &place, [&](CPlaceItem* record) { return store.SavePlace(record); },
             [&](LONG id) {
               // Contexts are read as a whole list here and then searched by ID. The record found
               // belongs to that list, so its caption is turned into a string before the list goes
               // out of scope.
               CPlaceItems places;
               const CPlaceItem* read = store.GetPlaceList(&places) == S_OK ? places.FindByID(id) : nullptr;
               return read ? Plain(read->GetCaption()) : "<none>";
             });
       },
       "Context"},
      {"reminder",
       [&] {
         CReminderItem reminder;
         reminder.SetTodoItemID(ownerID);
         reminder.SetEmail(u"ann@example.org");
         return SavedAgain<CReminderItem>(
             &reminder, [&](CReminderItem* record) { return store.SaveReminder(record); },
             [&](LONG id) {
               CReminderItem read;
               return store.GetReminder(id, &read) == S_OK ? Plain(read.GetEmail()) : "<none>";
             });
       },
       "ann@example.org"},
      {"colour coding",
       [&] {
         CColorCodingItem colour;
         colour.SetTodoItemID(ownerID);
         colour.SetFont(u"Tahoma");
         return SavedAgain<CColorCodingItem>(
             &colour, [&](CColorCodingItem* record) { return store.SaveColorCoding(record); },
             [&](LONG id) {
               CColorCodingItem read;
               return store.GetColorCoding(id, &read) == S_OK ? Plain(read.GetFont()) : "<none>";
             });
       },
       "Tahoma"},
      {"flag",
       [&] {
         CFlagItem flag;
         flag.SetCaption(u"Flag");
         flag.SetVer(version);
         return SavedAgain<CFlagItem>(
             &flag, [&](CFlagItem* record) { return store.SaveFlag(record); },
             [&](LONG id) {
               // Flags are looked up in the same way as contexts. FALSE leaves the icons out,
               // which this check does not need.
               CFlagItems flags;
               const CFlagItem* read = store.GetFlagList(&flags, FALSE) == S_OK ? flags.FindByID(id) : nullptr;
               return read ? Plain(read->GetCaption()) : "<none>";
             });
       },
       "Flag"},
  };
  // The loop uses EXPECT_EQ, so a kind of record that fails does not keep the later ones from
  // being tried.
  for (const auto& record : records) EXPECT_EQ(record.run(), record.expected) << record.what;
}

// An undo puts a deleted task back by saving it again with its ID: it comes
// back under that ID (the first, a middle and the last one handed out), and
// a new task after it still gets an ID of its own.
TEST_P(StoreConformanceTest, ATaskSavedAgainAfterItsRowWentKeepsItsID) {
  // Counted before anything is saved, so that the check at the end depends only on what the test
  // adds and not on the file having been empty.
  CTodoTree before;
  ASSERT_EQ(m_store->GetTodoItemList(&before), S_OK);
  std::vector<std::unique_ptr<CTodoItem>> tasks;
  for (const char16_t* caption : {u"First", u"Middle", u"Last"}) {
    tasks.push_back(FullTask(caption, NextVersion()));
    SaveTask(tasks.back().get());
  }
  // Only one row is missing at a time: First is back before Middle is deleted, and so on. Deleting
  // Last removes the highest of the three IDs if the store counts upwards, the case in which an ID
  // is most easily lost or given twice.
  for (auto& task : tasks) {
    SCOPED_TRACE(Plain(task->GetCaption()));
    const LONG id = task->GetID();
    task->SetDeleted(TRUE);
    ASSERT_EQ(m_store->SaveTodoItem(task.get(), TRUE), S_OK) << Text(m_store->GetLastErrorText());
    task->SetDeleted(FALSE);
    task->SetVer(NextVersion());
    ASSERT_EQ(m_store->SaveTodoItem(task.get(), TRUE), S_OK) << Text(m_store->GetLastErrorText());
    EXPECT_EQ(task->GetID(), id);
    CTodoItem read;
    ASSERT_EQ(m_store->GetTodoItem(id, &read, FALSE, FALSE, FALSE, FALSE), S_OK);
    EXPECT_EQ(Plain(read.GetCaption()), Plain(task->GetCaption()));
  }
  auto fresh = FullTask(u"Fresh", NextVersion());
  const LONG freshID = SaveTask(fresh.get());
  // Putting a row back under an old ID must not upset the way the store chooses the next one. If
  // it did, Fresh could be given the ID of a task that has just returned.
  for (auto& task : tasks) EXPECT_NE(freshID, task->GetID());
  CTodoTree tree;
  ASSERT_EQ(m_store->GetTodoItemList(&tree), S_OK);
  // Three tasks put back and Fresh make four. A larger count would mean that a task was written
  // back beside its old row, a smaller one that it was lost.
  EXPECT_EQ(tree.GetItemCount(nullptr), before.GetItemCount(nullptr) + 4);
}

TEST_P(StoreConformanceTest, InsertedTreesTakeNewIDsAndKeepTheirShape) {
  auto existing = FullTask(u"Existing", NextVersion());
  SaveTask(existing.get());
  CTodoTree insert;
  LONGLONG version = NextVersion();
  CTodoItem* top = FullTask(u"Top", version).release();
  // The negative IDs -3 and -4 are placeholders that the insert has to replace, both in the tasks
  // themselves and in whatever refers to them.
  top->SetID(-3);
  CTodoItem* leaf = FullTask(u"Leaf", version).release();
  leaf->SetID(-4);
  leaf->SetParent(top);
  // The child is handed over to its parent, and the tree is given the top task. The plain pointers
  // top and leaf stay usable because the tree called insert lives until the end of the test.
  top->AddChild(std::unique_ptr<CTodoItem>(leaf));
  auto* reminder = new CReminderItem();
  // No task ID is set on the reminder. The store has to fill in the leaf's new one, or the
  // reminder would not be found on the leaf after the reopen.
  reminder->SetReminderDateTime(40700.0);
  leaf->SetReminder(std::unique_ptr<CReminderItem>(reminder));
  insert.Add(top);
  ASSERT_EQ(m_store->InsertTodoItems(&insert), S_OK) << Text(m_store->GetLastErrorText());
  EXPECT_GT(top->GetID(), existing->GetID());
  // The parent ID has to follow the parent's new ID. Had it stayed at -3, the leaf would have no
  // parent in the file.
  EXPECT_EQ(leaf->GetParentItemID(), top->GetID());
  Reopen();
  auto tree = Load();
  ASSERT_EQ(tree->GetCount(), 2);
  CTodoItem* loaded = tree->FindItem(nullptr, leaf->GetID());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetParent()->GetID(), top->GetID());
  ASSERT_NE(loaded->GetReminder(), nullptr);
  EXPECT_DOUBLE_EQ(loaded->GetReminder()->GetReminderDateTime(), 40700.0);
}

TEST_P(StoreConformanceTest, ARollbackTakesBackEveryChangeSinceTheBegin) {
  auto kept = FullTask(u"Kept", NextVersion());
  SaveTask(kept.get());
  ASSERT_EQ(m_store->BeginTransaction(), S_OK);
  // The transaction changes an existing row and adds a new one, so the rollback is tested against
  // both an update and an insert.
  kept->SetCaption(u"Renamed");
  SaveTask(kept.get());
  auto added = FullTask(u"Added", NextVersion());
  SaveTask(added.get());
  LONG addedID = added->GetID();
  ASSERT_TRUE(SUCCEEDED(m_store->RollbackTransaction()));
  auto tree = Load();
  // A count of 2 would mean that the insert survived, and the caption "Renamed" that the update
  // did. The record kept still says "Renamed" in memory, since a rollback touches only the file.
  ASSERT_EQ(tree->GetCount(), 1);
  EXPECT_EQ(std::u16string(tree->GetAt(0)->GetCaption().GetString()), u"Kept");
  // The ID of the rolled-back item is handed out again.
  auto next = FullTask(u"Next", NextVersion());
  EXPECT_EQ(SaveTask(next.get()), addedID);
  ASSERT_EQ(m_store->BeginTransaction(), S_OK);
  next->SetCaption(u"Committed");
  SaveTask(next.get());
  ASSERT_EQ(m_store->CommitTransaction(), S_OK);
  Reopen();
  CTodoItem read;
  // Next was given the ID of the rolled-back task, so addedID now finds Next, with the caption
  // from the committed transaction.
  ASSERT_EQ(m_store->GetTodoItem(addedID, &read, FALSE, FALSE, FALSE, FALSE), S_OK);
  EXPECT_EQ(std::u16string(read.GetCaption().GetString()), u"Committed");
}

TEST_P(StoreConformanceTest, ContextsRelationsAndNotes) {
  auto home = std::make_unique<CPlaceItem>();
  home->SetCaption(u"Home");
  home->SetLatitude(48.5);
  home->SetLongitude(-120.25);
  home->SetRadius(300);
  home->SetHideFromTodo(TRUE);
  BYTE hours[OPEN_HOURS_BYTES];
  // Neighbouring bytes get different values, 0, 3, 6 and so on, so hours that come back shifted or
  // cut short do not match.
  for (int i = 0; i < OPEN_HOURS_BYTES; ++i) hours[i] = static_cast<BYTE>(i * 3);
  home->SetOpenHours(hours);
  home->SetVer(NextVersion());
  ASSERT_EQ(m_store->SavePlace(home.get()), S_OK);
  LONG town = SavePlace(u"Town");
  auto relation = std::make_unique<CPlaceRelationItem>();
  relation->SetPlaceID(town);
  relation->SetParentPlaceID(home->GetID());
  ASSERT_EQ(m_store->SavePlaceRelation(relation.get()), S_OK);
  // What a second save of the same relation answers differs by store, but either way only one row
  // may exist; the relation count after the reopen checks that.
  ASSERT_EQ(m_store->SavePlaceRelation(relation.get()), GetParam().relationAgain);  // once only

  Reopen();
  CPlaceItems places;
  ASSERT_EQ(m_store->GetPlaceList(&places), S_OK);
  ASSERT_EQ(places.GetCount(), 2);
  // The order of the list is not part of what is promised, so the context is picked by its ID.
  CPlaceItem* loaded = places.GetAt(0)->GetID() == home->GetID() ? places.GetAt(0) : places.GetAt(1);
  EXPECT_DOUBLE_EQ(loaded->GetLatitude(), 48.5);
  EXPECT_DOUBLE_EQ(loaded->GetLongitude(), -120.25);
  EXPECT_EQ(loaded->GetRadius(), 300);
  EXPECT_TRUE(loaded->GetHideFromTodo());
  ASSERT_TRUE(loaded->HasOpenHours());
  EXPECT_EQ(std::vector<BYTE>(loaded->GetOpenHours(), loaded->GetOpenHours() + OPEN_HOURS_BYTES),
            std::vector<BYTE>(hours, hours + OPEN_HOURS_BYTES));
  // The relation shows up on the parent, Home, and names the other context, Town.
  ASSERT_EQ(loaded->GetRelationCount(), 1);
  EXPECT_EQ(loaded->GetRelationAt(0)->GetPlaceID(), town);

  // A note longer than one row of the CE engine, changed, emptied.
  auto note = std::make_unique<CNoteItem>();
  std::u16string longText(70000, u'x');
  // One character outside ASCII, deep inside the text, takes more than one byte in UTF-8. A store
  // that confuses bytes with characters, or splits the text badly, would damage it or whatever
  // follows it.
  longText[40000] = u'\u00e9';
  note->SetNote(longText.c_str());
  ASSERT_EQ(m_store->SaveNote(note.get()), S_OK);
  CNoteItem read;
  ASSERT_EQ(m_store->GetNote(note->GetID(), &read), S_OK);
  EXPECT_EQ(std::u16string(read.GetNote().GetString()), longText);
  // The short text has to replace the long one entirely: any piece left over from the 70000
  // characters would show up behind "short".
  note->SetNote(u"short");
  ASSERT_EQ(m_store->SaveNote(note.get()), S_OK);
  ASSERT_EQ(m_store->GetNote(note->GetID(), &read), S_OK);
  EXPECT_EQ(std::u16string(read.GetNote().GetString()), u"short");
  CNoteItemList batch;
  for (int i = 0; i < 3; ++i) {
    auto* item = new CNoteItem();
    item->SetNote((u"note " + std::u16string(1, static_cast<char16_t>(u'a' + i))).c_str());
    batch.push_back(item);
  }
  ASSERT_EQ(m_store->InsertNote(&batch), S_OK);
  // The batch insert has to write the new ID into each record, as a single save does; reading the
  // last note by its ID checks that the IDs and the texts were not mixed up.
  ASSERT_EQ(m_store->GetNote(batch.back()->GetID(), &read), S_OK);
  EXPECT_EQ(std::u16string(read.GetNote().GetString()), u"note c");
  // The insert leaves the notes with the caller, who frees them.
  for (CNoteItem* item : batch) delete item;

  // Deleting a context takes its relations and assignments.
  loaded->SetDeleted(TRUE);
  ASSERT_EQ(m_store->SavePlace(loaded), S_OK);
  // Reading into a list that already has entries replaces them, as the count of 1 below requires.
  // The pointer loaded came from the old entries and is not to be used after this.
  ASSERT_EQ(m_store->GetPlaceList(&places), S_OK);
  ASSERT_EQ(places.GetCount(), 1);
  EXPECT_EQ(places.GetAt(0)->GetRelationCount(), 0);
}

// Covers the smaller record kinds one after another in one file. The reminder and the colour
// coding name task 4, which the test does not save: a store has to keep and return such rows by
// their own ID.
TEST_P(StoreConformanceTest, RemindersColourCodingsFlagsAndViewIndexes) {
  auto reminder = std::make_unique<CReminderItem>();
  reminder->SetTodoItemID(4);
  reminder->SetAlertAction(0x41);
  reminder->SetAppPath(u"\\Windows\\app.exe");
  ASSERT_EQ(m_store->SaveReminder(reminder.get()), S_OK);
  CReminderItem readReminder;
  ASSERT_EQ(m_store->GetReminder(reminder->GetID(), &readReminder), S_OK);
  EXPECT_EQ(readReminder.GetAlertAction(), 0x41u);
  EXPECT_EQ(std::u16string(readReminder.GetAppPath().GetString()), u"\\Windows\\app.exe");
  EXPECT_EQ(m_store->GetReminder(reminder->GetID() + 5, &readReminder), S_FALSE);

  auto colour = std::make_unique<CColorCodingItem>();
  colour->SetTodoItemID(4);
  colour->SetFontColor(0);  // black is a colour
  colour->SetBold(1);
  ASSERT_EQ(m_store->SaveColorCoding(colour.get()), S_OK);
  CColorCodingItem readColour;
  ASSERT_EQ(m_store->GetColorCoding(colour->GetID(), &readColour), S_OK);
  // A colour of 0 has to stay distinct from -1, the value of one that was never set, as the
  // highlight colour below shows.
  EXPECT_EQ(readColour.GetFontColor(), 0);
  EXPECT_EQ(readColour.GetBold(), 1);
  EXPECT_EQ(readColour.GetHighlightColor(), -1);

  auto flag = std::make_unique<CFlagItem>();
  flag->SetCaption(u"Red");
  std::vector<BYTE> icon(150000);
  // The pattern repeats every 251 bytes, a length that does not divide the usual block sizes. Byte
  // 4096, for example, holds 80 while byte 0 holds 0, so a block of an icon that is lost, repeated
  // or swapped shows up in the comparison.
  for (size_t i = 0; i < icon.size(); ++i) icon[i] = static_cast<BYTE>(i % 251);
  flag->SetIcon(icon.data(), static_cast<DWORD>(icon.size()));
  flag->SetUID(u"{F}");
  flag->SetVer(NextVersion());
  ASSERT_EQ(m_store->SaveFlag(flag.get()), S_OK);
  auto plain = std::make_unique<CFlagItem>();
  plain->SetCaption(u"Plain");
  ASSERT_EQ(m_store->SaveFlag(plain.get()), S_OK);
  CFlagItems flags;
  ASSERT_EQ(m_store->GetFlagList(&flags, TRUE), S_OK);
  ASSERT_EQ(flags.GetCount(), 2);
  CFlagItem* red = flags.FindByID(flag->GetID());
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(std::vector<BYTE>(red->GetIcon(), red->GetIcon() + red->GetIconLength()), icon);
  // The list is filled again without icons, which are then reported with length 0 although the
  // file still has them. The pointer red belongs to the earlier contents.
  ASSERT_EQ(m_store->GetFlagList(&flags, FALSE), S_OK);
  EXPECT_EQ(flags.FindByID(flag->GetID())->GetIconLength(), 0u);

  auto task = FullTask(u"Viewed", NextVersion());
  SaveTask(task.get());
  CTodoViewIndexItem entry;
  entry.SetViewID(2);
  entry.SetTodoItemID(task->GetID());
  entry.SetItemIndex(7);
  entry.SetVer(NextVersion());
  ASSERT_EQ(m_store->SaveViewIndex(&entry), S_OK);
  // A view has one row for each task: the second save has to change the index from 7 to 8 and not
  // add a row.
  entry.SetItemIndex(8);
  ASSERT_EQ(m_store->SaveViewIndex(&entry), S_OK);
  CTodoViewIndexItem gone;
  gone.SetViewID(2);
  // This ID belongs to no task. The store accepts the row all the same, and it is PurgeViewIndexes
  // that removes it, leaving the one entry counted below.
  gone.SetTodoItemID(task->GetID() + 50);
  ASSERT_EQ(m_store->SaveViewIndex(&gone), S_OK);
  ASSERT_EQ(m_store->PurgeViewIndexes(), S_OK);
  CTodoViewIndexItems entries;
  ASSERT_EQ(m_store->GetViewIndexes(2, &entries), S_OK);
  ASSERT_EQ(entries.GetCount(), 1);
  EXPECT_EQ(entries.GetAt(0)->GetItemIndex(), 8);

  CBookmarkList bookmarks;
  auto bookmark = std::make_unique<CBookmarkItem>();
  bookmark->SetTodoItemID(task->GetID());
  // The save has to succeed in every store, even in one that keeps no bookmarks; only the list
  // read afterwards shows the difference.
  ASSERT_EQ(m_store->SaveBookmark(bookmark.get()), S_OK);
  ASSERT_EQ(m_store->GetBookmarkList(&bookmarks), S_OK);
  EXPECT_EQ(bookmarks.GetCount(), GetParam().bookmarks ? 1 : 0);
  bookmarks.RemoveAll();
}

TEST_P(StoreConformanceTest, PropertiesAndVersionStampsLast) {
  ASSERT_EQ(m_store->SetPropertyString(u"EPPREFIX", SysAllocString(u"[P, \"x\"]")), S_OK);
  ASSERT_EQ(m_store->SetPropertyInt(u"SORT_TYPE", 1, FALSE), S_OK);
  // The number needs more than 32 bits. Cut to 32 it would come back as 0x23456789.
  ASSERT_EQ(m_store->SetPropertyInt64(u"BIG", 0x123456789LL, FALSE), S_OK);
  CIntList list;
  list.Add(3);
  list.Add(-111);
  ASSERT_EQ(m_store->SetPropertyIntList(u"LIST", &list), S_OK);
  LONGLONG first = NextVersion();
  LONGLONG second = NextVersion();
  // Each call hands out the next number with no gap. After the reopen the count has to go on from
  // the last one: a stamp given twice would make two changes look equally old.
  EXPECT_EQ(second, first + 1);
  Reopen();
  EXPECT_EQ(Text(m_store->GetPropertyString(u"EPPREFIX", u"none")), "[P, \"x\"]");
  EXPECT_EQ(m_store->GetPropertyInt(u"SORT_TYPE", 0), 1);
  EXPECT_EQ(m_store->GetPropertyInt64(u"BIG", 0), 0x123456789LL);
  // A property that was never set gives back the default of the call.
  EXPECT_EQ(m_store->GetPropertyInt(u"MISSING", 42), 42);
  // The caller owns the list that is returned, hence the unique_ptr.
  std::unique_ptr<CIntList> read(m_store->GetPropertyIntList(u"LIST"));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->Contains(-111));
  EXPECT_EQ(m_store->GetCurrentVersion(), second);
  EXPECT_EQ(NextVersion(), second + 1);
}

TEST_P(StoreConformanceTest, InternetSyncPairings) {
  // A store whose files do not start out with the table for these pairings gets it this way, so
  // this block has to come before the first SaveInetSyncItem. The provider is needed only for that
  // and is gone again at the end of the block.
  if (!GetParam().syncTable) {
    // As internet sync does: a sync provider with its structure check.
    vorbel::test::ScopedStoreEngines engines;
    std::unique_ptr<CSyncDataProvider> member(CSyncDataProvider::CreateFromDataProvider(m_store.get(), TRUE));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(Text(member->GetLastErrorText()), "");
  }
  auto item = std::make_unique<CInetSyncItem>();
  item->SetServer(SysAllocString(u"https://sync.example/"));
  item->SetFileUID(SysAllocString(u"{FILE}"));
  item->SetFileName(SysAllocString(u"Work"));
  // The sent stamp does not fit into 32 bits and would come back as 5 if it were cut, while the
  // received stamp is small enough to be kept either way.
  item->SetLastSentTS(0x100000005LL);
  item->SetLastRecvTS(7);
  ASSERT_EQ(m_store->SaveInetSyncItem(item.get()), S_OK);
  item->SetLastRecvTS(9);
  // A second save of the same pairing updates it. A count of 2 below would mean that each sync
  // left another row behind.
  ASSERT_EQ(m_store->SaveInetSyncItem(item.get()), S_OK);
  CInetSyncItems items;
  ASSERT_EQ(m_store->GetInetSyncList(&items), S_OK);
  ASSERT_EQ(items.GetCount(), 1);
  EXPECT_EQ(items.GetAt(0)->GetLastSentTS(), 0x100000005LL);
  EXPECT_EQ(items.GetAt(0)->GetLastRecvTS(), 9);
}

TEST_P(StoreConformanceTest, CopyBackupAndRestoreKeepTheData) {
  auto task = FullTask(u"Saved", NextVersion());
  SaveTask(task.get());
  std::u16string copy = platform::PlatformPath(TempDir() / (std::string("Copy") + GetParam().extension));
  ASSERT_EQ(m_store->CopyDatabase(copy.c_str(), u"", u""), S_OK) << Text(m_store->GetLastErrorText());
  std::unique_ptr<CDataProvider> copied(GetParam().make());
  // The copy is opened by a second store object of the same kind while the original stays open, so
  // it has to be a complete file of its own.
  ASSERT_EQ(copied->Open(copy.c_str(), u"", u"", -1, TRUE), S_OK);
  CTodoItem read;
  ASSERT_EQ(copied->GetTodoItem(task->GetID(), &read, FALSE, FALSE, FALSE, FALSE), S_OK);
  EXPECT_EQ(DifferentFields(read, *task, GetParam().lost), std::vector<std::string>{});
  // The version count has to travel with the data, or changes made in the copy would be stamped
  // with numbers already in use.
  EXPECT_EQ(copied->GetCurrentVersion(), m_store->GetCurrentVersion());
  copied.reset();

  ASSERT_EQ(m_store->Backup(), S_OK);
  // The deletion comes after the backup, so a restore has to undo it: the task is found again only
  // if the file really went back to the state that was saved.
  task->SetDeleted(TRUE);
  ASSERT_TRUE(SUCCEEDED(m_store->SaveTodoItem(task.get(), FALSE)));
  ASSERT_EQ(m_store->Restore(), S_OK);
  EXPECT_EQ(m_store->GetTodoItem(task->GetID(), &read, FALSE, FALSE, FALSE, FALSE), S_OK);
}

// A transaction is the caller's to end: closing commits it, and nothing that
// closes the file to open it again (a copy, a backup, a reopen, a restore)
// runs under it, so none can commit half of it or lose it.
TEST_P(StoreConformanceTest, AnOpenTransactionIsNeverEndedHalfWayAndCloseCommitsIt) {
  auto kept = FullTask(u"Kept", NextVersion());
  SaveTask(kept.get());
  std::u16string copy = platform::PlatformPath(TempDir() / (std::string("Copy") + GetParam().extension));
  CBstr backup(m_store->GetBackupFileName());
  ASSERT_FALSE(backup.IsNull());
  const struct {
    const char* what;
    HRESULT (*run)(CDataProvider*, LPCTSTR copy);
  } operations[] = {
      {"copy", [](CDataProvider* store, LPCTSTR target) { return store->CopyDatabase(target, u"", u""); }},
      {"backup", [](CDataProvider* store, LPCTSTR) { return store->Backup(); }},
      {"fast reopen", [](CDataProvider* store, LPCTSTR) { return store->Reopen(TRUE); }},
      {"reopen", [](CDataProvider* store, LPCTSTR) { return store->Reopen(FALSE); }},
      {"restore", [](CDataProvider* store, LPCTSTR) { return store->Restore(); }},
  };
  // Every operation gets a transaction of its own with one update and one insert. It has to be
  // refused with E_STORE_IN_TRANSACTION, leave an error text and keep the store open.
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.what);
    ASSERT_EQ(m_store->BeginTransaction(), S_OK);
    kept->SetCaption(u"Renamed");
    SaveTask(kept.get());
    auto added = FullTask(u"Added", NextVersion());
    SaveTask(added.get());
    EXPECT_EQ(operation.run(m_store.get(), copy.c_str()), E_STORE_IN_TRANSACTION);
    EXPECT_FALSE(Text(m_store->GetLastErrorText()).empty());
    EXPECT_TRUE(m_store->IsOpen());
    // A refusal has to come before any file is touched. These two checks also depend on no copy or
    // backup having been made earlier in the test, which is why the backup that succeeds comes
    // only after the loop.
    EXPECT_FALSE(std::filesystem::exists(platform::HostPath(copy)));
    EXPECT_FALSE(std::filesystem::exists(platform::HostPath(backup.Text())));
    // The transaction is still whole: a rollback takes back both changes.
    ASSERT_TRUE(SUCCEEDED(m_store->RollbackTransaction()));
    auto tree = Load();
    ASSERT_EQ(tree->GetCount(), 1);
    EXPECT_EQ(std::u16string(tree->GetAt(0)->GetCaption().GetString()), u"Kept");
    // The rollback changed the file but not the record in memory, so the caption is set back to
    // match the row.
    kept->SetCaption(u"Kept");
  }
  // Once ended, they run.
  EXPECT_EQ(m_store->Backup(), S_OK) << Text(m_store->GetLastErrorText());

  // Close commits what the transaction changed.
  ASSERT_EQ(m_store->BeginTransaction(), S_OK);
  kept->SetCaption(u"Closed over");
  SaveTask(kept.get());
  EXPECT_EQ(m_store->Close(), S_OK);
  Reopen();
  CTodoItem read;
  ASSERT_EQ(m_store->GetTodoItem(kept->GetID(), &read, FALSE, FALSE, FALSE, FALSE), S_OK);
  EXPECT_EQ(std::u16string(read.GetCaption().GetString()), u"Closed over");
}

// A close whose commit the engine refuses says so: what the transaction
// changed is not in the file, and the close does not report it saved.
TEST_P(StoreConformanceTest, ACloseWhoseCommitFailsReportsTheFailure) {
  // Declared before the reopen so that it is in place when the new connection is made.
  vorbel::test::CommitRefusal refusal;
  Reopen();  // on a connection the refusal reaches
  auto kept = FullTask(u"Kept", NextVersion());
  SaveTask(kept.get());
  ASSERT_EQ(m_store->BeginTransaction(), S_OK);
  kept->SetCaption(u"Never committed");
  SaveTask(kept.get());
  // Switched on only after the task is saved, so that the begin and the save succeed and the
  // commit inside Close is the step that fails.
  refusal.Refuse(true);
  const HRESULT hr = m_store->Close();
  // Lifted before the result is checked, so that the reopen and the read below work normally
  // whatever the close answered.
  refusal.Refuse(false);
  EXPECT_TRUE(FAILED(hr)) << "reported 0x" << std::hex << hr;
  // The store is closed even though its commit failed; the caller learns of the loss from the
  // result alone and cannot try the commit again on this connection.
  EXPECT_FALSE(m_store->IsOpen());
  Reopen();
  CTodoItem read;
  ASSERT_EQ(m_store->GetTodoItem(kept->GetID(), &read, FALSE, FALSE, FALSE, FALSE), S_OK);
  EXPECT_EQ(std::u16string(read.GetCaption().GetString()), u"Kept");
}

// Every entry of kStores runs the whole suite, and its name becomes the end of each test's name.
// GoogleTest therefore needs these names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(EveryStore, StoreConformanceTest, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
