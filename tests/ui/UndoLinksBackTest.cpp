// The links an undo gives back with a deleted record, on every store, when a
// task comes back under another ID than it had: another task, one another
// program added, holds the old ID since. The other tasks' dependencies on a
// task deleted on the outline page follow it to where it comes back, and a
// context deleted on the contexts page gives a task that held it its link
// back where the task is now. What a store of its own reads from the file
// and what memory holds agree after each undo and redo, and no link names
// the task that holds the old ID.
#include "app/AppMessages.h"
#include "model/TodoLink.h"
#include "tests/stores/StoreKinds.h"
#include "tests/ui/ContextsPageTestSupport.h"
#include "tests/ui/OutlineFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorbel::test {
namespace undo_links_back {

class UndoLinksBackTest : public OutlineStoreFileTest {
 protected:
  void SetUp() override {
    OutlineStoreFileTest::SetUp();
    autoAnswer_.emplace([](const platform::DialogQuestion&) -> std::optional<platform::DialogAnswer> {
      return platform::DialogAnswer{IDYES, {}, 0};
    });
  }
  void TearDown() override {
    DestroyPlacesPage();
    OutlineStoreFileTest::TearDown();
  }

  // Office; P; D1 and D2's subtask D21 after P, D2 after D1; B (Office)
  // with B.1 (Office); the outline page on them.
  void NewFile(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(CreateFile(name, {u"Office"}));
    CTodoItem* p = Stored(u"P");
    CTodoItem* d1 = Stored(u"D1");
    CTodoItem* d2 = Stored(u"D2");
    CTodoItem* d21 = Stored(u"D21", d2);
    Stored(u"B.1", Stored(u"B", nullptr, {u"Office"}), {u"Office"});
    Depend(d1, p);
    Depend(d21, p);
    Depend(d2, d1);
    MakePage();
    Pump();
  }

  // A top-level task "Other" that another program wrote under `id`, which
  // the deletion freed; the page shows it.
  void TakeID(LONG id) {
    auto* other = new CTodoItem(nullptr);
    other->SetID(id);
    other->SetCaption(u"Other");
    other->SetParentItemID(-1);
    other->SetItemIndex((tree_->GetCount() + 1) * 1000);
    ASSERT_EQ(other->CreateUID(), S_OK);
    Save(other);
    tree_->Add(other);
    ASSERT_EQ(other->GetID(), id) << "the store wrote the row under another ID";
    page_->SendMessage(WM_DATA_RELOADED);
    Pump();
  }
  LONG IdOf(LPCTSTR caption) {
    const CTodoItem* task = Find(caption);
    return task != nullptr ? task->GetID() : 0;
  }
  CTodoItem* Find(LPCTSTR caption) {
    for (CTodoItem* task : AllTasks())
      if (task->GetCaption() == caption) return task;
    return nullptr;
  }

  void DeleteTask(LPCTSTR caption) {
    Select(caption);
    Command(ID_OUTLINE_DELETE_TASK);
  }
  // Deletes the context on the contexts page, which is gone again after.
  void DeleteContext(LPCTSTR caption) {
    DestroyPlacesPage();
    places_ = ShowPlacesPage(&host_, *context_, width_, height_);
    Pump();
    const LONG id = context_->GetPlaces()->FindByCaption(caption, 0)->GetID();
    places_->SendMessage(WM_SELECT_ITEM, static_cast<WPARAM>(id));
    Pump();
    places_->SendMessage(WM_COMMAND, ID_CONTEXTS_DELETE);
    Pump();
    DestroyPlacesPage();
  }
  void DestroyPlacesPage() {
    if (places_ && places_->GetSafeHwnd() != nullptr) places_->DestroyWindow();
    places_.reset();
  }

  // One line a task: its caption, its contexts and the captions of the
  // tasks it depends on ("?" for an ID no task has), with `ids` also the
  // IDs of both.
  static Lines Describe(CTodoTree& tree, CPlaceItems& places, bool ids) {
    std::map<LONG, std::string> captions;
    std::vector<CTodoItem*> tasks;
    std::function<void(CTodoItem*)> collect = [&](CTodoItem* task) {
      captions[task->GetID()] = task->GetCaption().ToUtf8();
      tasks.push_back(task);
      for (int i = 0; i < task->GetChildCount(); ++i) collect(task->GetChild(i));
    };
    for (int i = 0; i < tree.GetCount(); ++i) collect(tree.GetAt(i));
    auto name = [&](LONG id) {
      return (captions.count(id) != 0 ? captions[id] : "?") + (ids ? "#" + std::to_string(id) : std::string());
    };
    Lines lines;
    for (CTodoItem* task : tasks) {
      std::vector<std::string> contexts, predecessors;
      for (int i = 0; i < task->GetPlaceCount(); ++i) {
        const CPlaceItem* place = places.FindByID(task->GetPlace(i)->GetPlaceID());
        contexts.push_back(place != nullptr ? place->GetCaption().ToUtf8() : "?");
      }
      for (int i = 0; i < task->GetPredecessorCount(); ++i)
        predecessors.push_back(name(task->GetPredecessor(i)->GetLinkedItemID()));
      std::sort(contexts.begin(), contexts.end());
      std::sort(predecessors.begin(), predecessors.end());
      std::string line = name(task->GetID()) + " |";
      for (const std::string& context : contexts) line += " " + context;
      line += " | after";
      for (const std::string& predecessor : predecessors) line += " " + predecessor;
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  void Expect(const Lines& expected, bool ids, const std::string& where) {
    EXPECT_EQ(ReadBack([ids](CTodoTree& tree, CPlaceItems& places, CDataProvider&) {
                return Describe(tree, places, ids);
              }),
              expected)
        << where << ": the file";
    EXPECT_EQ(Describe(*tree_, *context_->GetPlaces(), ids), expected) << where << ": memory";
  }
  // The lines with IDs as they stand in memory: the links must name these.
  Lines InMemoryWithIDs() { return Describe(*tree_, *context_->GetPlaces(), true); }

  std::unique_ptr<CTestPlacesPage> places_;
};

// P deleted: D1 and D21 lose their dependency on it. Its undo puts P back,
// under its own ID or, when another task holds that ID now, under a new
// one; either way D1 and D21 depend on P again, and on nothing else.
TEST_P(UndoLinksBackTest, TheOtherTasksDependenciesOnADeletedTaskFollowItToWhereItComesBack) {
  const Lines start = {"B | Office | after", "B.1 | Office | after", "D1 | | after P", "D2 | | after D1",
                       "D21 | | after P",    "P | | after"};
  const Lines deleted = {"B | Office | after", "B.1 | Office | after", "D1 | | after", "D2 | | after D1",
                         "D21 | | after"};
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "another task holds P's ID" : "P comes back under its own ID");
    ASSERT_NO_FATAL_FAILURE(NewFile(taken ? "Taken" : "Own"));
    Expect(start, false, "the file as made");
    const LONG oldId = IdOf(u"P");
    errors_.clear();
    DeleteTask(u"P");
    Expect(deleted, false, "deleted");
    Lines back = start;
    if (taken) {
      ASSERT_NO_FATAL_FAILURE(TakeID(oldId));
      back.push_back("Other | | after");
      std::sort(back.begin(), back.end());
    }
    Command(ID_EDIT_UNDO);
    Expect(back, false, "undone");
    EXPECT_EQ(IdOf(u"P") == oldId, !taken) << "P's ID after the undo";
    const Lines backIDs = InMemoryWithIDs();
    Expect(backIDs, true, "undone, with IDs");
    Command(ID_EDIT_REDO);
    Expect(taken ? Lines{"B | Office | after", "B.1 | Office | after", "D1 | | after", "D2 | | after D1",
                         "D21 | | after", "Other | | after"}
                 : deleted,
           false, "redone");
    Command(ID_EDIT_UNDO);
    Expect(back, false, "undone again");
    Expect(InMemoryWithIDs(), true, "undone again, with IDs");
    EXPECT_EQ(errors_, std::vector<std::u16string>{});
  }
}

// Office deleted, then B (with B.1): each loses its link to Office. B comes
// back under a new ID, as another task holds its old one now; undoing
// Office's deletion then gives B its link back where B is, and B.1 its own.
TEST_P(UndoLinksBackTest, AContextsDeletionUndoneGivesAHolderBackUnderANewIDItsLink) {
  ASSERT_NO_FATAL_FAILURE(NewFile("Holder"));
  const Lines start = {"B | Office | after", "B.1 | Office | after", "D1 | | after P", "D2 | | after D1",
                       "D21 | | after P",    "P | | after"};
  Expect(start, false, "the file as made");
  errors_.clear();
  ASSERT_NO_FATAL_FAILURE(DeleteContext(u"Office"));
  Expect({"B | | after", "B.1 | | after", "D1 | | after P", "D2 | | after D1", "D21 | | after P", "P | | after"},
         false, "the context deleted");
  const LONG oldB = IdOf(u"B");
  DeleteTask(u"B");
  ASSERT_NO_FATAL_FAILURE(TakeID(oldB));
  Command(ID_EDIT_UNDO);
  ASSERT_NE(IdOf(u"B"), oldB) << "B came back under its own ID";
  const Lines withoutOffice = {"B | | after",      "B.1 | | after",   "D1 | | after P", "D2 | | after D1",
                               "D21 | | after P", "Other | | after", "P | | after"};
  Expect(withoutOffice, false, "B back");
  Command(ID_EDIT_UNDO);
  const Lines all = {"B | Office | after", "B.1 | Office | after", "D1 | | after P", "D2 | | after D1",
                     "D21 | | after P",    "Other | | after",      "P | | after"};
  Expect(all, false, "the context's deletion undone");
  Expect(InMemoryWithIDs(), true, "the context's deletion undone, with IDs");
  Command(ID_EDIT_REDO);
  Expect(withoutOffice, false, "the context deleted again");
  Command(ID_EDIT_UNDO);
  Expect(all, false, "undone again");
  Expect(InMemoryWithIDs(), true, "undone again, with IDs");
  EXPECT_EQ(errors_, std::vector<std::u16string>{});
}

VORBEL_STORE_FILE_SUITES(UndoLinksBackTest);

}  // namespace undo_links_back
}  // namespace vorbel::test
