// The data model's operations that save through a store, run on a real
// SQLite data file: the tree's dirty-item save, UID assignment and context
// replacement, the contexts' UID assignment and the view order's renumbering.
// What the file holds afterwards is read back from the file itself.
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "tests/storage/SqliteTestFile.h"

namespace {

using vorbel::test::RawDb;
using vorbel::test::SqliteFileTest;

// A(A1), B saved in the file and loaded back into a tree.
class SqliteModelStoreTest : public SqliteFileTest {
 protected:
  // The order matters. CreateAndOpen makes the tables, raw SQL fills them with known IDs and
  // versions, and Reopen lets the store start from the planted NEXTVER before the tree is loaded.
  // The count of 3 takes in the child A1, not just the two top-level tasks.
  void SetUp() override {
    SqliteFileTest::SetUp();
    CreateAndOpen(store);
    RawDb raw(HostFile());
    raw.Exec("insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption, Importance, Ver) values "
             "(1, NULL, 0, 'A', 100, 1), (2, 1, 0, 'A1', 100, 2), (3, NULL, 1, 'B', 100, 3);"
             "insert into VorbelSys values ('NEXTVER', '10');"
             "insert into TodoItemPlaces values (2, 5), (3, 5), (3, 6);");
    ASSERT_EQ(store.Reopen(FALSE), S_OK);
    ASSERT_EQ(store.GetTodoItemList(&tree), S_OK);
    ASSERT_EQ(tree.GetItemCount(nullptr), 3);
  }
  CSQLiteDataProvider store;
  CTodoTree tree;
};

TEST_F(SqliteModelStoreTest, DirtyItemsAreSavedEachWithItsOwnStamp) {
  CTodoItem* a1 = tree.FindItem(nullptr, 2);
  CTodoItem* b = tree.FindItem(nullptr, 3);
  a1->SetCaption(u"A1 changed");
  // The dirty mark is what selects an item for the save. A is left unmarked and must keep its
  // version 1.
  a1->SetDirty();
  b->SetImportance(180);
  b->SetDirty();
  ASSERT_EQ(tree.SaveDirtyItems(&store), S_OK);
  RawDb raw(HostFile());
  // The counter stood at 10, so A1 gets 10, B gets 11 and NEXTVER ends at 12. One stamp shared by
  // the whole save would show as equal versions.
  EXPECT_EQ(raw.Rows("select TodoItemID || ':' || Caption || ':' || Importance || ':' || Ver from TodoItems "
                     "order by TodoItemID"),
            (std::vector<std::string>{"1:A:100:1", "2:A1 changed:100:10", "3:B:180:11"}));
  EXPECT_EQ(raw.Value("select PropValue from VorbelSys where PropName = 'NEXTVER'"), "12");
}

TEST_F(SqliteModelStoreTest, MissingUIDsAreAssignedAndSaved) {
  ASSERT_EQ(tree.AssignMissingUIDs(&store), S_OK);
  RawDb raw(HostFile());
  // A UID in braces has 38 characters: 32 hex digits, 4 hyphens and 2 braces. Counting distinct
  // values also shows that no two tasks share one.
  EXPECT_EQ(raw.Value("select count(distinct UID) from TodoItems where length(UID) = 38"), "3");
  // A second tree loaded from the file shows that the UID written is the one the first tree holds
  // in memory.
  CTodoTree again;
  ASSERT_EQ(store.GetTodoItemList(&again), S_OK);
  EXPECT_EQ(again.FindItem(nullptr, 3)->GetUID(), tree.FindItem(nullptr, 3)->GetUID());
}

TEST_F(SqliteModelStoreTest, MissingUIDsInsideTheCallersTransactionGoWithIt) {
  // The assignment runs inside a transaction its caller opened. It must not commit that by itself,
  // or the rollback could not take the UIDs back.
  ASSERT_EQ(store.BeginTransaction(), S_OK);
  ASSERT_EQ(tree.AssignMissingUIDs(&store), S_OK);
  ASSERT_EQ(store.RollbackTransaction(), S_OK);
  RawDb raw(HostFile());
  // Only the file is rolled back here; the check says nothing about the UIDs the tree holds in
  // memory.
  EXPECT_EQ(raw.Value("select count(*) from TodoItems where length(UID) = 38"), "0");
}

TEST_F(SqliteModelStoreTest, MergingAContextRewritesTheLinksInTheFile) {
  // The merge: every link moves to the remaining context, then the merged
  // one is deleted with what still refers to it.
  ASSERT_EQ(tree.ReplacePlace(5, 6, &store), S_OK);
  CPlaceItem merged;
  merged.SetID(5);
  // With the deleted flag set, SavePlace removes the context and does not write it, so the ID is
  // all it needs.
  merged.SetDeleted(TRUE);
  ASSERT_EQ(store.SavePlace(&merged), S_OK);
  RawDb raw(HostFile());
  // Task 3 was linked to both 5 and 6. Moving 5 to 6 must leave it one link, not the same link
  // twice.
  EXPECT_EQ(raw.Rows("select TodoItemID || '>' || PlaceID from TodoItemPlaces order by TodoItemID, PlaceID"),
            (std::vector<std::string>{"2>6", "3>6"}));
}

TEST_F(SqliteModelStoreTest, ContextsWithoutUIDGetOneAndAreSaved) {
  RawDb raw(HostFile());
  // Only Home lacks a UID. Office has one and version 4, and both must come back unchanged, which
  // shows that it was not given a new UID or stamp.
  raw.Exec("insert into Places (PlaceID, Caption, Ver) values (1, 'Home', 0), (2, 'Office', 4);"
           "update Places set UID = '{00000000-0000-0000-0000-000000000002}' where PlaceID = 2;");
  CPlaceItems places;
  ASSERT_EQ(store.GetPlaceList(&places), S_OK);
  ASSERT_EQ(places.AssignMissingUIDs(&store), S_OK);
  EXPECT_EQ(raw.Value("select length(UID) from Places where PlaceID = 1"), "38");
  EXPECT_EQ(raw.Value("select UID || ':' || Ver from Places where PlaceID = 2"),
            "{00000000-0000-0000-0000-000000000002}:4");
}

TEST_F(SqliteModelStoreTest, MakingRoomInAViewRenumbersTheRowsInTheFile) {
  RawDb raw(HostFile());
  // Three items stand at positions 500, 1000 and 1500 of view 1.
  raw.Exec("insert into ViewIndexes values (1, 1, 500, 1), (1, 2, 1000, 1), (1, 3, 1500, 1);");
  CTodoViewIndexItems items;
  ASSERT_EQ(store.GetViewIndexes(1, &items), S_OK);
  LONG room = 0;
  // Asks for a free position between the first two items. The result must be above 500 and, as the
  // last check shows, below the second item's position after any renumbering.
  ASSERT_EQ(items.MakeRoomAfter(&store, items.GetAt(0), items.GetAt(1), &room), S_OK);
  EXPECT_GT(room, 500);
  CTodoViewIndexItems reread;
  ASSERT_EQ(store.GetViewIndexes(1, &reread), S_OK);
  ASSERT_EQ(reread.GetCount(), 3);
  // The list in memory and the rows in the file must carry the same positions, or the next load
  // would show another order.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reread.GetAt(i)->GetItemIndex(), items.GetAt(i)->GetItemIndex()) << i;
  EXPECT_GT(reread.GetAt(1)->GetItemIndex(), room);
}

}  // namespace
