// The fixture of the Windows CE database store tests: each test runs with
// the ADO CE 3.1 store and again with the ADO CE 3.0 store, on a data file in
// the test's temporary folder, with raw statements beside the store for what
// the store itself would not write.
#pragma once

#include "exchange/SyncDataProvider.h"
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/system/Path.h"
#include "stores/ADOCE31DataProvider.h"
#include "stores/CDBDataProvider.h"
#include "stores/StoreEngines.h"
#include "tests/storage/LogCapture.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorbel::test {

inline std::unique_ptr<CCeDataProvider> MakeCeStore(const CeStoreIdentity* identity) {
  if (identity == &CCDBDataProvider::kIdentity) return std::make_unique<CCDBDataProvider>();
  return std::make_unique<CADOCE31DataProvider>();
}

// What a field value reads as, for comparing rows.
std::string DescribeValue(const VARIANT& value);

// The stores' engines registered with the factories for one test.
class ScopedStoreEngines {
 public:
  ScopedStoreEngines() { RegisterStoreEngines(); }
  ~ScopedStoreEngines() {
    CDataProvider::RegisterStoreConstructor(u"cdb31", nullptr);
    CDataProvider::RegisterStoreConstructor(u"cdb30", nullptr);
    CDataProvider::RegisterStoreConstructor(u"mssql", nullptr);
    CDataProvider::RegisterVolumeMounter(nullptr);
    CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineADOCE31, nullptr);
    CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineADOCE30, nullptr);
    CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineSQLCe, nullptr);
  }
  ScopedStoreEngines(const ScopedStoreEngines&) = delete;
  ScopedStoreEngines& operator=(const ScopedStoreEngines&) = delete;
};

class CeStoreTest : public ::testing::TestWithParam<const CeStoreIdentity*> {
 public:
  // A new volume at the path with only the tables and rows of `statements`
  // (an older file, or a damaged one).
  static void MakeVolume(LPCTSTR path, std::initializer_list<const char16_t*> statements);
  // A file of an old release with the rows of `statements`: TodoItems up to
  // IsExpanded with the legacy columns Modified1 and Modified2 after UID,
  // Places without anything after NoteID, Notes without SequenceNo, and none
  // of the later tables.
  static void MakeOldVolume(LPCTSTR path, std::initializer_list<const char16_t*> statements);

 protected:
  void SetUp() override {
    m_path = platform::PlatformPath(TempDir() / "Work.vbd");
    m_store = MakeCeStore(GetParam());
  }

  LPCTSTR Path() const { return m_path.c_str(); }
  std::filesystem::path HostFile() const { return platform::HostPath(m_path); }
  std::string ErrorText() const { return platform::Utf16ToUtf8(TakeText(m_store->GetLastErrorText())); }

  void CreateAndOpen() {
    ASSERT_EQ(m_store->CreateDatabase(Path(), u"", u""), S_OK) << ErrorText();
    ASSERT_EQ(m_store->Open(Path(), u"", u"", -1, TRUE), S_OK) << ErrorText();
  }


  // A statement straight to the open store's connection.
  HRESULT Run(const char16_t* statement) { return m_store->ExecuteNonQuery(CeStatement(statement)); }
  // Every row of a query, the values joined by '|'.
  std::vector<std::string> Rows(const char16_t* query);
  std::string Property(const char16_t* name);

  std::u16string m_path;
  std::unique_ptr<CCeDataProvider> m_store;
};

}  // namespace vorbel::test
