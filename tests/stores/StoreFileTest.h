// The fixture of the suites that run over every store (kStores): a new data
// file of the store's kind in the test's temporary folder, open in a store,
// with raw access to the database the engine keeps it in, for rows the
// store itself would not write (or no longer reads).
#pragma once

#include "model/TodoTree.h"
#include "platform/data/ContainerVfs.h"
#include "platform/system/Path.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/stores/StoreKinds.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vorbel::test {

class StoreFileTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { CreateAndOpen("Work"); }

  // A new file of that name (and the store's extension), open in a new store.
  void CreateAndOpen(const std::string& name) {
    m_path = platform::PlatformPath(TempDir() / (name + GetParam().extension));
    std::filesystem::remove(platform::HostPath(m_path));
    m_store.reset(GetParam().make());
    ASSERT_EQ(m_store->CreateDatabase(m_path.c_str(), u"", u""), S_OK) << Text(m_store->GetLastErrorText());
    Open();
  }
  void Open() {
    ASSERT_EQ(m_store->Open(m_path.c_str(), u"", u"", -1, TRUE), S_OK) << Text(m_store->GetLastErrorText());
  }
  void Reopen() {
    m_store.reset(GetParam().make());
    Open();
  }
  LONGLONG NextVersion() {
    LONGLONG version = 0;
    EXPECT_EQ(m_store->GetNextVersion(&version), S_OK);
    return version;
  }
  LONG SaveTask(CTodoItem* task) {
    EXPECT_EQ(m_store->SaveTodoItem(task, TRUE), S_OK) << Text(m_store->GetLastErrorText());
    return task->GetID();
  }
  std::unique_ptr<CTodoTree> Load() {
    auto tree = std::make_unique<CTodoTree>();
    EXPECT_EQ(m_store->GetTodoItemList(tree.get()), S_OK) << Text(m_store->GetLastErrorText());
    return tree;
  }
  // A connection of its own to the database inside the file's container.
  std::unique_ptr<RawDb> Raw() const {
    const StoreKind& kind = GetParam();
    return std::make_unique<RawDb>(platform::HostPath(m_path),
                                   kind.container ? platform::data::ContainerVfsName(kind.container()) : nullptr);
  }

  std::u16string m_path;
  std::unique_ptr<CDataProvider> m_store;
};

}  // namespace vorbel::test
