// A task that leaves the file takes its place in the starred order along,
// in memory and in the file, whichever way it leaves: deleted with its
// subtree, purged, deleted again by a redo, or taken away by the undo of
// its creation. The store may give the next new task the ID of the one that
// went, which must then have no place. The undo of a delete or a purge puts
// the places back; its redo takes them again.
#include "model/TodoTree.h"

#include "model/UndoActionTodoItem.h"
#include "platform/base/Utf.h"
#include "tests/model/CompletionFixture.h"
#include "tests/model/ModelTestHelpers.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::IsEmpty;
using Places = std::vector<std::string>;

// Alpha and Bravo, then Xray with its subtask Xray 1 (the newest tasks:
// theirs are the file's largest IDs), each with its place; Xray is
// completed long ago.
struct StarredWorld : CompletionWorld {
  explicit StarredWorld(bool newIds = false) {
    store.keepIds = !newIds;
    store.reuseIds = newIds;
    alpha = build.Add(u"Alpha");
    bravo = build.Add(u"Bravo");
    xray = build.Add(u"Xray");
    xray1 = build.Add(u"Xray 1", xray);
    xray->SetIsComplete(TRUE);
    xray->SetCompletionDateTime(COleDateTime(kNow - 40));
    GiveUIDs();
    store.Import(tree);
    Star(alpha, 500);
    Star(xray, 1000);
    Star(xray1, 1500);
    Star(bravo, 2000);
  }
  // "caption index" of the places in memory, in order.
  Places InMemory() {
    Places places;
    for (int i = 0; i < viewIndexes.GetCount(); ++i) {
      const CTodoViewIndexItem* entry = viewIndexes.GetAt(i);
      const CTodoItem* task = tree.FindItem(nullptr, entry->GetTodoItemID());
      places.push_back((task ? Caption(task) : std::string("<no task>")) + " " +
                       std::to_string(entry->GetItemIndex()));
    }
    return places;
  }
  // The same of the file's rows.
  Places InFile() {
    std::vector<std::pair<LONGLONG, std::string>> rows;
    for (const auto& [key, index] : store.ViewPlaces()) {
      const CTodoItem* task = tree.FindItem(nullptr, key.second);
      rows.emplace_back(index, (task ? Caption(task) : std::string("<no task>")) + " " + std::to_string(index));
    }
    std::sort(rows.begin(), rows.end());
    Places places;
    for (const auto& row : rows) places.push_back(row.second);
    return places;
  }
  void ExpectPlaces(const Places& places, const std::string& where) {
    EXPECT_EQ(InMemory(), places) << where;
    EXPECT_EQ(InFile(), places) << where;
    EXPECT_THAT(Differences(), IsEmpty()) << where;
  }
  static std::string Caption(const CTodoItem* task) { return platform::Utf16ToUtf8(Text(task->GetCaption())); }

  const Places all{"Alpha 500", "Xray 1000", "Xray 1 1500", "Bravo 2000"};
  const Places left{"Alpha 500", "Bravo 2000"};
  CTodoItem *alpha, *bravo, *xray, *xray1;
};

TEST(DeletedTaskPlaceTest, ADeletedOrPurgedSubtreeTakesItsPlacesAlongAndItsUndoPutsThemBack) {
  struct Command {
    const char* what;
    std::function<HRESULT(StarredWorld&)> run;
  } commands[] = {
      {"delete",
       [](StarredWorld& w) {
         auto step = std::make_unique<CUndoStep>(UndoDelete, UndoSubjectTodoItem);
         const HRESULT hr = w.tree.DeleteItem(w.xray, TRUE, step.get());
         w.tree.TraversePostOrder(CTodoTree::DeleteIfMarked, nullptr, nullptr);
         if (SUCCEEDED(hr)) w.undo.AddStep(step.release());
         return hr;
       }},
      {"purge",
       [](StarredWorld& w) {
         auto step = std::make_unique<CUndoStep>(UndoPurge, UndoSubjectTodoItems);
         int count = 0;
         const HRESULT hr = CTodoTree::PurgeCompletedItems(&w.tree, nullptr, &w.store, &w.tree,
                                                           COleDateTime(CompletionWorld::kNow - 30), FALSE, &count,
                                                           step.get());
         if (hr == S_OK) w.undo.AddStep(step.release());
         return hr;
       }},
  };
  for (const bool newIds : {false, true}) {
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(command.what) + (newIds ? ", new IDs" : ""));
      StarredWorld w(newIds);
      const LONG xrayId = w.xray->GetID();
      const LONG xray1Id = w.xray1->GetID();
      w.ExpectPlaces(w.all, "before");
      ASSERT_EQ(command.run(w), S_OK);
      ASSERT_EQ(w.tree.GetCount(), 2);
      w.ExpectPlaces(w.left, "gone");
      EXPECT_EQ(w.viewIndexes.Find(xrayId), nullptr) << "no place for the next task of this ID";
      EXPECT_EQ(w.viewIndexes.Find(xray1Id), nullptr);
      for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(w.Undo(), S_OK);
        w.ExpectPlaces(w.all, "undone");
        ASSERT_EQ(w.Redo(), S_OK);
        w.ExpectPlaces(w.left, "redone");
      }
    }
  }
}

// A task whose place came without an undo action of its own (another
// program's change, read with the file) loses it when the undo of its
// creation takes it away.
TEST(DeletedTaskPlaceTest, TheUndoOfACreationTakesThePlaceOfTheTaskAlong) {
  StarredWorld w;
  CTodoItem* yankee = w.build.Add(u"Yankee");
  yankee->CreateUID();
  w.store.ImportItem(yankee);
  w.undo.AddAction(new CUndoActionTodoItem(&w.tree, nullptr, yankee));
  w.Star(yankee, 2500);
  w.ExpectPlaces({"Alpha 500", "Xray 1000", "Xray 1 1500", "Bravo 2000", "Yankee 2500"}, "before");
  ASSERT_EQ(w.Undo(), S_OK);
  w.ExpectPlaces(w.all, "undone");
}

}  // namespace
