// The SQLite store's load of the whole tree once the process's exit is
// requested (the program is ending): it stops before its next row, fails,
// hands back nothing and leaves the file as it was, the orphan rows that a
// whole load deletes included.
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "storage/ExitRequest.h"
#include "tests/storage/SqliteTestFile.h"

#include <memory>

namespace {

using vorbel::test::AllRows;
using vorbel::test::RawDb;
using vorbel::test::SqliteFileTest;
using vorbel::test::TakeText;

class SqliteLoadExitTest : public SqliteFileTest {
 protected:
  void SetUp() override {
    SqliteFileTest::SetUp();
    CreateAndOpen(store);
  }
  LONG Add(LONG parent, const char16_t* caption) {
    CTodoItem item;
    item.SetParentItemID(parent);
    item.SetCaption(caption);
    EXPECT_EQ(store.SaveTodoItem(&item, FALSE), S_OK);
    return item.GetID();
  }
  CSQLiteDataProvider store;
};

TEST_F(SqliteLoadExitTest, AnExitRequestStopsTheLoadAndTheFileStaysAsItWas) {
  const LONG root = Add(0, u"root");
  Add(root, u"child");
  Add(0, u"second");
  RawDb raw(HostFile());
  raw.Exec(("insert into Reminders (ReminderID, TodoItemID) values (50, 777);"  // of no task
            "insert into ColorCoding (ColorCodingID, TodoItemID) values (60, 777);"
            "insert into Reminders (ReminderID, TodoItemID) values (51, " + std::to_string(root) + ");"
            "insert into TodoItemPlaces values (" + std::to_string(root) + ", 1);")
               .c_str());
  const auto before = AllRows(raw);

  {
    CScopedExitRequest exit(TRUE);
    CTodoTree tree;
    EXPECT_EQ(store.GetTodoItemList(&tree), CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_INTERRUPT));
    EXPECT_EQ(tree.GetCount(), 0) << "a load that stopped handed back tasks";
    EXPECT_FALSE(TakeText(store.GetLastErrorText()).empty());
    EXPECT_EQ(AllRows(raw), before) << "the stopped load changed the file";
  }

  // Without the request the same store loads the whole tree, and deletes
  // the rows of no task.
  CTodoTree tree;
  ASSERT_EQ(store.GetTodoItemList(&tree), S_OK);
  ASSERT_EQ(tree.GetCount(), 2);
  EXPECT_EQ(tree.GetAt(0)->GetChildCount(), 1);
  ASSERT_NE(tree.GetAt(0)->GetReminder(), nullptr);
  EXPECT_EQ(raw.Rows("select ReminderID from Reminders"), std::vector<std::string>{"51"});
  EXPECT_EQ(raw.Value("select count(*) from ColorCoding"), "0");
}

}  // namespace
