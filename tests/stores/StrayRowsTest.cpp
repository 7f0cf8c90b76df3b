// Reminders and colour codings of no task, in the Windows CE database stores
// and the SQL Server Compact store: a whole-tree load deletes them, and a
// delete that fails (a read-only file) is logged while the load stands and
// its error text stays clear. The rows are met again at the next load and go
// once the file can be written.
#include "model/TodoTree.h"
#include "platform/system/FileSystem.h"
#include "stores/MSSQLDataProvider.h"
#include "tests/stores/CeStoreTest.h"

#include <vector>

namespace vorbel::test {
namespace {

using Statements = std::vector<const char16_t*>;

// A task, a reminder and a colour coding of task 9, which is not there.
const Statements kCeRows = {
    u"insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption) values (1, 0, 1, 'one')",
    u"insert into Reminders (ReminderID, TodoItemID) values (5, 9)",
    u"insert into ColorCoding (ColorCodingID, TodoItemID) values (6, 9)"};
const Statements kSqlCeRows = {u"insert into TodoItems (Caption, ParentItemID, Ver) values ('one', NULL, 1)",
                               u"insert into Reminders (TodoItemID, Reminder) values (9, 40000.0)",
                               u"insert into ColorCoding (TodoItemID) values (9)"};

// A statement straight to the open store's connection.
HRESULT RunOnCe(CDataProvider& store, const char16_t* text) {
  return dynamic_cast<CCeDataProvider&>(store).ExecuteNonQuery(CeStatement(text));
}
HRESULT RunOnSqlCe(CDataProvider& store, const char16_t* text) {
  return dynamic_cast<CMSSQLDataProvider&>(store).ExecuteNonQuery(text);
}

template <class Store>
std::unique_ptr<CDataProvider> Make() {
  return std::make_unique<Store>();
}

struct StoreKind {
  const char* name;
  const char* file;
  std::unique_ptr<CDataProvider> (*make)();
  HRESULT (*run)(CDataProvider&, const char16_t*);
  const Statements* statements;
};

const StoreKind kStores[] = {
    {"ADO CE 3.1", "Work.vbd", &Make<CADOCE31DataProvider>, &RunOnCe, &kCeRows},
    {"ADO CE 3.0", "Work.vbd", &Make<CCDBDataProvider>, &RunOnCe, &kCeRows},
    {"SQL Server Compact", "Work.vbdx", &Make<CMSSQLDataProvider>, &RunOnSqlCe, &kSqlCeRows},
};

// The log lines of one whole-tree load that contain `text`.
int LoadAndCount(CDataProvider& store, const char16_t* text) {
  static int loads = 0;
  LogCapture log(("load" + std::to_string(++loads) + ".log").c_str());
  CTodoTree tree;
  EXPECT_EQ(store.GetTodoItemList(&tree), S_OK);
  EXPECT_EQ(tree.GetCount(), 1);
  EXPECT_EQ(std::u16string(store.GetLastErrorText().Text()), u"");
  int count = 0;
  for (const std::u16string& line : log.Lines()) count += line.find(text) != std::u16string::npos ? 1 : 0;
  return count;
}

TEST(StrayRowsTest, ADeleteThatFailsIsLoggedAndTheLoadStands) {
  ScopedStoreEngines engines;
  for (const StoreKind& kind : kStores) {
    SCOPED_TRACE(kind.name);
    const std::u16string path = platform::PlatformPath(TempDir() / kind.file);
    std::filesystem::remove(platform::HostPath(path));
    {
      std::unique_ptr<CDataProvider> store = kind.make();
      ASSERT_EQ(store->CreateDatabase(path.c_str(), u"", u""), S_OK);
      ASSERT_EQ(store->Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
      for (const char16_t* statement : *kind.statements) ASSERT_EQ(kind.run(*store, statement), S_OK);
      ASSERT_EQ(store->Close(), S_OK);
    }

    ASSERT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_READONLY));
    {
      std::unique_ptr<CDataProvider> store = kind.make();
      ASSERT_EQ(store->OpenWithoutCheck(path.c_str(), u"", u"", -1, TRUE), S_OK);
      EXPECT_EQ(LoadAndCount(*store, u"Orphan reminder in the DB"), 1);
      EXPECT_EQ(LoadAndCount(*store, u"ERROR: Unable to run `delete from"), 2);  // the reminder, the colour coding
      store->Close();
    }

    ASSERT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    std::unique_ptr<CDataProvider> store = kind.make();
    ASSERT_EQ(store->Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
    EXPECT_EQ(LoadAndCount(*store, u"Orphan color coding in the DB"), 1);
    EXPECT_EQ(LoadAndCount(*store, u"Orphan"), 0);  // gone for good
    store->Close();
  }
}

}  // namespace
}  // namespace vorbel::test
