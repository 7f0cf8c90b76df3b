/*
 * Checks the small lists of the model: integers, the map between IDs and UIDs, flags, and the
 * places of tasks in a view. The place tests build a list with MakeView and hand a FakeStore to
 * the call as its file, so that a change can be followed on both sides. Positions takes a picture
 * of the list in the same form as the store's rows, and the two are compared directly after a
 * renumbering has failed or been put back.
 */
#include "model/BookmarkList.h"
#include "model/FlagItems.h"
#include "model/IntList.h"
#include "model/ModelStore.h"
#include "model/TodoViewIndexItems.h"
#include "model/UIDMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

TEST(IntList, GrowsBy128AndReadsZeroOutside) {
  CIntList list;
  EXPECT_EQ(list.GetCapacity(), 0);
  for (int i = 0; i < 129; ++i) EXPECT_EQ(list.Add(i * 2), i);
  // 128 entries fill the first block, so the 129th brings a second one: 2 * 128 = 256.
  EXPECT_EQ(list.GetCapacity(), 256);
  EXPECT_EQ(list.GetAt(-1), 0);
  EXPECT_EQ(list.GetAt(129), 0);
  // The last entry, 128 * 2; that it equals the capacity is chance.
  EXPECT_EQ(list.GetAt(128), 256);
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  // RemoveAll drops the entries but keeps the room for the next filling; only FreeBuffer gives it
  // back.
  EXPECT_EQ(list.GetCapacity(), 256);
  list.FreeBuffer();
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(IntList, FindRemoveAndDuplicates) {
  CIntList list;
  for (LONG v : {5, -111, 5, 9}) list.Add(v);
  EXPECT_EQ(list.Find(5), 0);
  EXPECT_EQ(list.Find(7), -1);
  EXPECT_TRUE(list.Contains(-111));
  // Only the first 5 goes, and the rest close up in order: -111, 5, 9.
  EXPECT_TRUE(list.Remove(5));
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetAt(0), -111);
  EXPECT_EQ(list.GetAt(1), 5);
  EXPECT_FALSE(list.Remove(42));
  list.RemoveAt(2);  // the last one: only the count drops
  EXPECT_EQ(list.GetCount(), 2);
  list.RemoveAt(7);
  EXPECT_EQ(list.GetCount(), 2);
  CIntList copy(list);
  EXPECT_EQ(copy.GetAt(1), 5);
}

TEST(UIDMap, LooksUpByIDAndByUIDIgnoringCase) {
  CUIDMap map;
  EXPECT_EQ(map.Add(3, u"{ABCDEF00-0000-0000-0000-00000000000A}"), 0);
  // The same ID may be added twice; lookups by ID then answer with the earlier entry.
  EXPECT_EQ(map.Add(3, u"{SECOND}"), 1);
  EXPECT_EQ(map.GetID(u"{abcdef00-0000-0000-0000-00000000000a}"), 3);
  EXPECT_EQ(map.GetID(u"{none}"), 0);
  EXPECT_EQ(map.GetID(nullptr), 0);
  EXPECT_EQ(map.GetUID(3), CString(u"{ABCDEF00-0000-0000-0000-00000000000A}"));
  EXPECT_TRUE(map.GetUID(4).IsEmpty());
  map.SetUID(3, u"{NEW}");
  EXPECT_EQ(map.GetUID(3), CString(u"{NEW}"));
  // An unknown ID is not added by SetUID, so the count stays at the two entries from above.
  map.SetUID(8, u"{NOBODY}");
  EXPECT_EQ(map.GetCount(), 2);
  map.RemoveAll();
  EXPECT_EQ(map.GetCount(), 0);
}

TEST(FlagItems, LookupsByIDUIDAndCaption) {
  CFlagItems flags;
  auto* red = new CFlagItem;
  red->SetID(4);
  red->SetCaption(u"R\u00e9d");
  red->SetUID(u"{AA}");
  flags.Add(red);
  EXPECT_EQ(flags.FindByID(4), red);
  // 0 is the ID of no flag, just as an empty UID or a null caption matches nothing.
  EXPECT_EQ(flags.FindByID(0), nullptr);
  EXPECT_EQ(flags.FindByUID(u"{aa}"), red);
  EXPECT_EQ(flags.FindByUID(u""), nullptr);
  // Ignoring case has to reach beyond ASCII: the accented small letter matches its capital.
  EXPECT_EQ(flags.FindByCaption(u"R\u00c9D"), red);
  EXPECT_EQ(flags.FindByCaption(nullptr), nullptr);
  EXPECT_EQ(flags.GetAt(1), nullptr);
  CBookmarkList bookmarks;
  bookmarks.Add(new CBookmarkItem);
  EXPECT_EQ(bookmarks.GetCount(), 1);
}

// A store that hands out stamps 100, 101, ... and remembers what was saved.
class FakeStore : public IModelStore {
 public:
  HRESULT GetNextVersion(LONGLONG* version) override {
    if (failVersion) return E_FAIL;
    *version = next++;
    return S_OK;
  }
  HRESULT SavePlace(CPlaceItem*) override { return S_OK; }
  HRESULT SaveViewIndex(CTodoViewIndexItem* entry) override {
    // The counter moves on even when the call fails, so the writes that put the entries back
    // afterwards succeed. A failing call leaves both saved and rows as they were.
    if (calls++ == failSaveAt) return E_FAIL;
    saved.push_back({entry->GetTodoItemID(), entry->GetItemIndex()});
    rows[entry->GetTodoItemID()] = {entry->GetItemIndex(), entry->GetVer()};
    return S_OK;
  }
  // The file: task -> (ItemIndex, Ver) as last saved.
  std::map<LONG, std::pair<LONG, LONGLONG>> rows;
  LONGLONG next = 100;
  bool failVersion = false;
  int failSaveAt = -1;  // that call fails (counting from 0), once
  int calls = 0;
  // Each successful save in order, repeats included, while rows keeps only the last one of a task.
  std::vector<std::pair<LONG, LONG>> saved;
};

// Entries stand in the order given, not sorted by index, and have no UID or version unless the
// test sets them.
CTodoViewIndexItems MakeView(std::initializer_list<std::pair<LONG, LONG>> entries) {
  CTodoViewIndexItems view;
  for (auto [task, index] : entries) {
    CTodoViewIndexItem entry;
    entry.SetViewID(1);
    entry.SetTodoItemID(task);
    entry.SetItemIndex(index);
    view.Add(entry);
  }
  return view;
}

TEST(TodoViewIndexItems, FindCompareSortAndMax) {
  CTodoViewIndexItems view = MakeView({{3, 1000}, {4, 500}, {5, 500}});
  int position = -1;
  EXPECT_EQ(view.Find(5, &position)->GetItemIndex(), 500);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(view.Find(0, &position), nullptr);
  // A miss also sets the position to 0, which is a valid position; only the null result tells the
  // two apart.
  EXPECT_EQ(position, 0);
  EXPECT_EQ(view.GetMaxItemIndex(), 1000);
  view.Sort();
  EXPECT_EQ(view.GetAt(0)->GetTodoItemID(), 4);  // stable
  EXPECT_EQ(view.GetAt(1)->GetTodoItemID(), 5);
  EXPECT_EQ(view.GetAt(2)->GetTodoItemID(), 3);
  EXPECT_EQ(view.GetAt(3), nullptr);
  // Neither task has a place, so they are equal. A task with a place comes before one without, and
  // two with places compare by index, here 1000 against 500.
  EXPECT_EQ(view.Compare(8, 9), 0);
  EXPECT_EQ(view.Compare(4, 9), -1);
  EXPECT_EQ(view.Compare(3, 4), 1);
  // The maximum starts from 0, so a list with only negative indexes gives the same answer as an
  // empty one.
  EXPECT_EQ(MakeView({{1, -5}}).GetMaxItemIndex(), 0);
  EXPECT_EQ(MakeView({}).GetMaxItemIndex(), 0);
}

TEST(TodoViewIndexItems, MoveItemsAfterAnchor) {
  CTodoViewIndexItems view = MakeView({{3, 1000}, {8, 1500}, {7, 4000}, {9, 4500}});
  FakeStore store;
  CIntList ids;
  ids.Add(7);
  ids.Add(9);
  EXPECT_EQ(view.MoveItemsAfter(&store, ids, 3), S_OK);
  std::map<LONG, LONG> index;
  for (int i = 0; i < view.GetCount(); ++i) index[view.GetAt(i)->GetTodoItemID()] = view.GetAt(i)->GetItemIndex();
  // The listed tasks follow the anchor in steps of 500: 1000 + 500 for 7, then 2000 for 9. Task 8
  // stood at 1500, in their way, and is pushed by two steps to 2500.
  EXPECT_EQ(index[7], 1500);
  EXPECT_EQ(index[9], 2000);
  EXPECT_EQ(index[8], 2500);
  EXPECT_EQ(index[3], 1000);
  for (int i = 0; i < view.GetCount(); ++i)
    if (view.GetAt(i)->GetTodoItemID() != 3) {
      // What moved carries the new stamp; the anchor did not move and is left out of this check.
      EXPECT_EQ(view.GetAt(i)->GetVer(), 100);
    }
  EXPECT_EQ(store.next, 101) << "one stamp for the whole move";
}

TEST(TodoViewIndexItems, MoveItemsAfterDoesNothingWithoutAnchorOrIDs) {
  CTodoViewIndexItems view = MakeView({{3, 1000}});
  FakeStore store;
  CIntList ids;
  EXPECT_EQ(view.MoveItemsAfter(&store, ids, 3), S_OK);
  ids.Add(7);
  // An anchor of 0 and one without a place in this view are both no error: nothing is written and
  // the call succeeds.
  EXPECT_EQ(view.MoveItemsAfter(&store, ids, 0), S_OK);
  EXPECT_EQ(view.MoveItemsAfter(&store, ids, 42), S_OK);
  EXPECT_TRUE(store.saved.empty());
  store.failVersion = true;
  // With IDs and a known anchor the call does need a stamp, and the failure to get one is its
  // result.
  EXPECT_EQ(view.MoveItemsAfter(&store, ids, 3), E_FAIL);
}

TEST(TodoViewIndexItems, MakeRoomAfterPushesEntriesAtOrAboveTheBase) {
  CTodoViewIndexItems view = MakeView({{1, 500}, {2, 1000}, {3, 1000}, {4, 1500}});
  view.GetAt(1)->SetUID(u"{B}");
  view.GetAt(2)->SetUID(u"{a}");  // below the anchor's UID: stays
  FakeStore store;
  CTodoViewIndexItem* anchor = view.GetAt(1);
  LONG room = 0;
  EXPECT_EQ(view.MakeRoomAfter(&store, anchor, nullptr, &room), S_OK);
  // The room at 1500 lies between entry 3, which stays at 1000, and the anchor, which is pushed by
  // 1000 to 2000. Entry 4 goes from 1500 to 2500 by the same distance.
  EXPECT_EQ(room, 1500);
  EXPECT_EQ(view.GetAt(0)->GetItemIndex(), 500);
  EXPECT_EQ(view.GetAt(1)->GetItemIndex(), 2000) << "the anchor itself at the base moves";
  EXPECT_EQ(view.GetAt(2)->GetItemIndex(), 1000);
  EXPECT_EQ(view.GetAt(3)->GetItemIndex(), 2500);
  EXPECT_EQ(store.saved.size(), 2u);

  CTodoViewIndexItems pair = MakeView({{1, 500}, {2, 1000}});
  FakeStore other;
  EXPECT_EQ(pair.MakeRoomAfter(&other, pair.GetAt(1), pair.GetAt(0), &room), S_OK);
  // With a second entry given, the free index lies between the two: 500, room at 1000, and the
  // anchor now at 2000.
  EXPECT_EQ(room, 1000);
  EXPECT_EQ(pair.GetAt(0)->GetItemIndex(), 500) << "the second entry never moves";
  EXPECT_EQ(pair.GetAt(1)->GetItemIndex(), 2000);
}

// Task -> (ItemIndex, Ver) of every entry.
std::map<LONG, std::pair<LONG, LONGLONG>> Positions(CTodoViewIndexItems& view) {
  // Keyed by task, so a change in the order of the list alone does not count as a difference.
  std::map<LONG, std::pair<LONG, LONGLONG>> positions;
  for (int i = 0; i < view.GetCount(); ++i)
    positions[view.GetAt(i)->GetTodoItemID()] = {view.GetAt(i)->GetItemIndex(), view.GetAt(i)->GetVer()};
  return positions;
}

// Whichever save of a renumbering fails, it is the result, and every entry
// is as it was, in the list and (written back under its old stamp) in the
// file; a renumbering that worked gives the entries as they were for a
// caller whose own change fails, and PutBack makes them so again.
TEST(TodoViewIndexItems, AFailedRenumberingPutsEveryEntryBack) {
  struct Case {
    const char* what;
    int saves;  // of the run that works
    std::function<HRESULT(CTodoViewIndexItems&, FakeStore&, CTodoViewIndexItems::Former*)> run;
  } cases[] = {
      {"make room", 3,
       [](CTodoViewIndexItems& view, FakeStore& store, CTodoViewIndexItems::Former* former) {
         LONG room = 0;
         // The three saves are those of 2, 3 and 9; entry 1 is the second entry and keeps its
         // place.
         return view.MakeRoomAfter(&store, view.GetAt(1), view.GetAt(0), &room, former);
       }},
      // 9 is pushed by the walk, then placed as a listed task: it goes back
      // to where it stood before both.
      {"move after", 3,
       [](CTodoViewIndexItems& view, FakeStore& store, CTodoViewIndexItems::Former* former) {
         CIntList ids;
         ids.Add(2);
         ids.Add(9);
         return view.MoveItemsAfter(&store, ids, 3, former);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fresh = [] {
      CTodoViewIndexItems view = MakeView({{1, 500}, {2, 501}, {3, 1000}, {9, 1500}});
      // 7 differs from the store's first stamp of 100, so an entry put back in place but left with
      // the new stamp is noticed.
      for (int i = 0; i < view.GetCount(); ++i) view.GetAt(i)->SetVer(7);
      return view;
    };
    auto seeded = [](CTodoViewIndexItems& view) {
      FakeStore store;
      // The file must start out equal to the list. Otherwise the rows of entries that are never
      // saved, such as that of task 1, would be absent from the comparison.
      store.rows = Positions(view);
      return store;
    };
    for (int failAt = 0; failAt < c.saves; ++failAt) {
      SCOPED_TRACE("save " + std::to_string(failAt) + " fails");
      CTodoViewIndexItems view = fresh();
      FakeStore store = seeded(view);
      const auto before = Positions(view);
      store.failSaveAt = failAt;
      CTodoViewIndexItems::Former former;
      EXPECT_EQ(c.run(view, store, &former), E_FAIL);
      EXPECT_EQ(Positions(view), before);
      EXPECT_EQ(store.rows, before);
      // After a failure the call has already put everything back, so the caller is given nothing
      // to put back a second time.
      EXPECT_TRUE(former.empty());
    }
    CTodoViewIndexItems view = fresh();
    FakeStore store = seeded(view);
    const auto before = Positions(view);
    CTodoViewIndexItems::Former former;
    ASSERT_EQ(c.run(view, store, &former), S_OK);
    // Keeps the loop above honest: if a run took more saves than stated, the failure of the later
    // ones would go untested.
    EXPECT_EQ(static_cast<int>(store.saved.size()), c.saves);
    EXPECT_NE(Positions(view), before);
    view.PutBack(nullptr, former);
    EXPECT_EQ(Positions(view), before) << "the list alone";
    EXPECT_NE(store.rows, before);
    // The same former entries serve again, and the file is written although the list already
    // stands as it was.
    view.PutBack(&store, former);
    EXPECT_EQ(store.rows, before) << "and the file";
  }
}

}  // namespace
