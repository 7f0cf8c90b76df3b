// The whole-tree load of the Windows CE database stores: each task gets its
// own context links, predecessor links, reminder and colour coding (the one
// with the lowest ID when there are several), tasks reach their parents, and
// rows of tasks that are not there are logged and deleted.
#include "model/ColorCodingItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "tests/stores/CeStoreTest.h"

namespace vorbel::test {
namespace {

// The IDs come in the order the task holds them, unsorted, so comparing with a vector checks the
// order as well as the contents.
std::vector<LONG> PlaceIDs(const CTodoItem* item) {
  std::vector<LONG> ids;
  for (int i = 0; i < item->GetPlaceCount(); ++i) ids.push_back(item->GetPlace(i)->GetPlaceID());
  return ids;
}

std::vector<LONG> PredecessorIDs(const CTodoItem* item) {
  std::vector<LONG> ids;
  for (int i = 0; i < item->GetPredecessorCount(); ++i) ids.push_back(item->GetPredecessor(i)->GetLinkedItemID());
  return ids;
}

// Direct children only; deeper levels need a call for each child.
std::vector<LONG> ChildIDs(const CTodoItem* item) {
  std::vector<LONG> ids;
  for (int i = 0; i < item->GetChildCount(); ++i) ids.push_back(item->GetChild(i)->GetID());
  return ids;
}

TEST_P(CeStoreTest, TheWholeTreeLoadHandsEachTaskItsOwnRows) {
  CreateAndOpen();
  // The capture has to be in place before the load, which is when the orphans are logged.
  LogCapture log;
  for (const char16_t* statement : {
           u"insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption) values (1, 0, 1, 'one')",
           u"insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption) values (2, 1, 2, 'two')",
           u"insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption) values (3, 1, 1, 'three')",
           u"insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption) values (4, 0, 2, 'four')",
           u"insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption) values (5, 9, 1, 'lost')",
           u"insert into TodoItemPlaces (TodoItemID, PlaceID) values (4, 40)",
           u"insert into TodoItemPlaces (TodoItemID, PlaceID) values (2, 20)",
           u"insert into TodoItemPlaces (TodoItemID, PlaceID) values (2, 21)",
           u"insert into TodoPredecessors (TodoItemID, LinkedItemID) values (3, 1)",
           u"insert into TodoPredecessors (TodoItemID, LinkedItemID) values (2, 4)",
           u"insert into Reminders (ReminderID, TodoItemID) values (11, 2)",
           u"insert into Reminders (ReminderID, TodoItemID) values (10, 2)",
           u"insert into Reminders (ReminderID, TodoItemID) values (12, 4)",
           u"insert into Reminders (ReminderID, TodoItemID) values (13, 999)",
           u"insert into ColorCoding (ColorCodingID, TodoItemID) values (20, 3)",
           u"insert into ColorCoding (ColorCodingID, TodoItemID) values (21, 777)",
       }) {
    ASSERT_EQ(Run(statement), S_OK) << platform::Utf16ToUtf8(statement);
  }

  CTodoTree tree;
  ASSERT_EQ(m_store->GetTodoItemList(&tree), S_OK) << ErrorText();
  // Five task rows go in, but only 1 and 4 are at the top level. Task 5 names parent 9, which does
  // not exist, and must not be moved up to the top.
  ASSERT_EQ(tree.GetCount(), 2);
  CTodoItem* one = tree.GetAt(0);
  CTodoItem* four = tree.GetAt(1);
  EXPECT_EQ(one->GetID(), 1);
  EXPECT_EQ(four->GetID(), 4);
  // Siblings follow ItemIndex, not the ID: task 3 has index 1 and task 2 has index 2. The GetChild
  // calls below rely on this order.
  EXPECT_EQ(ChildIDs(one), (std::vector<LONG>{3, 2}));
  // With nullptr the count covers the whole tree: tasks 1 to 4, without the lost one.
  EXPECT_EQ(tree.GetItemCount(nullptr), 4);
  CTodoItem* two = one->GetChild(1);
  CTodoItem* three = one->GetChild(0);

  EXPECT_EQ(PlaceIDs(two), (std::vector<LONG>{20, 21}));
  EXPECT_EQ(PlaceIDs(four), (std::vector<LONG>{40}));
  EXPECT_TRUE(PlaceIDs(one).empty());
  EXPECT_EQ(PredecessorIDs(two), (std::vector<LONG>{4}));
  EXPECT_EQ(PredecessorIDs(three), (std::vector<LONG>{1}));
  EXPECT_TRUE(PredecessorIDs(four).empty());
  ASSERT_NE(two->GetReminder(), nullptr);
  // Reminders 11 and 10 both belong to task 2, and 11 was inserted first. The lower ID wins
  // whatever the order of insertion; 11 is not attached, yet its row stays in the file, as the
  // query below shows.
  EXPECT_EQ(two->GetReminder()->GetID(), 10);
  ASSERT_NE(four->GetReminder(), nullptr);
  EXPECT_EQ(four->GetReminder()->GetID(), 12);
  EXPECT_EQ(one->GetReminder(), nullptr);
  ASSERT_NE(three->GetColorCoding(), nullptr);
  EXPECT_EQ(three->GetColorCoding()->GetID(), 20);
  EXPECT_EQ(two->GetColorCoding(), nullptr);

  // The rows of tasks that are not there are gone; the task without a way
  // to the top level stays in the file.
  EXPECT_EQ(Rows(u"select ReminderID from Reminders order by ReminderID"),
            (std::vector<std::string>{"10", "11", "12"}));
  // Colour coding 21 belongs to task 777, which is not in the file, so its row goes and 20
  // remains.
  EXPECT_EQ(Rows(u"select ColorCodingID from ColorCoding"), (std::vector<std::string>{"20"}));
  EXPECT_EQ(Rows(u"select TodoItemID from TodoItems where TodoItemID = 5"), (std::vector<std::string>{"5"}));
  std::vector<std::u16string> lines = log.Lines();
  // Looks for the text anywhere in a line, so whatever the log puts before or after the message
  // does not matter.
  auto logged = [&lines](const char16_t* text) {
    for (const std::u16string& line : lines) {
      if (line.find(text) != std::u16string::npos) return true;
    }
    return false;
  };
  // All three kinds of orphan are logged, but only the reminder and the colour coding are deleted.
  // The task row may hold a user's data and is kept.
  EXPECT_TRUE(logged(u"Orphan to-do item in the DB: 5"));
  EXPECT_TRUE(logged(u"Orphan reminder in the DB: 13"));
  EXPECT_TRUE(logged(u"Orphan color coding in the DB: 21"));
}

}  // namespace
}  // namespace vorbel::test
