// The database updater's tests share this fixture: a SQLite data file open
// in a store with a sync provider on its connection, datasets written as
// text into the test's folder and applied, and raw SQL to put rows in and
// look at what the updater wrote.
#pragma once

#include "exchange/DBUpdater.h"
#include "exchange/SyncDataProvider.h"
#include "platform/base/Utf.h"
#include "storage/SQLiteStatement.h"
#include "tests/exchange/DatasetFiles.h"
#include "tests/storage/SqliteTestFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace exchange_test {

using Counts = std::array<LONG, CDBUpdater::kCounterCount>;

// Well-formed UIDs: U(n) is "{0000000n-0000-4000-8000-00000000000n}".
inline std::string U(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-0000-4000-8000-%012X}", n, n);
  return text;
}

// The SQLite store, whose version counter cannot be read again while
// `failReload` is set.
class CUpdaterStore : public CSQLiteDataProvider {
 public:
  bool failReload = false;
  HRESULT ReloadNextVersion(LONGLONG* next) override {
    if (!failReload) return CSQLiteDataProvider::ReloadNextVersion(next);
    if (next != nullptr) *next = GetCurrentVersion() + 1;
    return HRESULT_FROM_SQLITE(11);  // SQLITE_CORRUPT
  }
};

class UpdaterTest : public vorbel::test::SqliteFileTest {
 protected:
  void SetUp() override {
    SqliteFileTest::SetUp();
    CreateAndOpen(store_);
    member_.reset(CSyncDataProvider::CreateFromDataProvider(&store_, TRUE));
    ASSERT_NE(member_, nullptr);
  }
  void TearDown() override {
    member_.reset();
    store_.Close();
  }

  // Writes the dataset (UTF-8 unless said) and applies it.
  BOOL Apply(const std::string& text, int direction = 0, int rule = 0, LONGLONG lastSync = 0,
             Encoding encoding = Encoding::kUtf8) {
    std::filesystem::path file = exchange_test::HostFile("in.csv");
    StoreBytes(file, EncodeText(platform::Utf8ToUtf16(text), encoding));
    return ApplyFile(platform::PlatformPath(file), direction, rule, lastSync, encoding == Encoding::kUtf8);
  }
  BOOL ApplyFile(const std::u16string& path, int direction = 0, int rule = 0, LONGLONG lastSync = 0,
                 bool utf8 = true) {
    CDBUpdater updater(member_.get(), path.c_str(), direction, rule, lastSync, utf8 ? TRUE : FALSE, nullptr);
    LONG* c = counts_.data();
    BOOL ok = updater.ApplyModifications(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9], 0,
                                         &version_, &c[10], &c[11], &c[12]);
    runVersion_ = updater.GetRunVersion();
    return ok;
  }

  LONG Count(CDBUpdater::Counter counter) const { return counts_[counter]; }
  LONG Total() const {
    LONG total = 0;
    for (LONG c : counts_) total += c;
    return total;
  }

  void Exec(const std::string& sql) { ASSERT_EQ(store_.ExecuteNonQuery(sql.c_str()), SQLITE_OK) << sql; }
  // Rows of a query, columns joined by '|', NULL as "NULL".
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    CSQLiteStatement s;
    EXPECT_EQ(store_.PrepareStatement(sql.c_str(), &s), SQLITE_OK) << sql;
    while (s.Step() == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(s.Get()); ++i) {
        if (i > 0) row += '|';
        const unsigned char* text = sqlite3_column_text(s.Get(), i);
        row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
      }
      rows.push_back(row);
    }
    return rows;
  }
  std::string Value(const std::string& sql) {
    std::vector<std::string> rows = Rows(sql);
    return rows.empty() ? std::string("<none>") : rows.front();
  }
  LONGLONG NextVer() { return std::stoll(Value("select PropValue from VorbelSys where PropName = 'NEXTVER'")); }
  void SetNextVer(LONGLONG next) {
    Exec("insert or replace into VorbelSys (PropName, PropValue) values ('NEXTVER', '" + std::to_string(next) + "')");
    store_.LoadNextVersion();
  }

  CUpdaterStore store_;
  std::unique_ptr<CSyncDataProvider> member_;
  Counts counts_{};
  LONGLONG version_ = 0;
  LONGLONG runVersion_ = 0;
};

// The start of every dataset the tests write.
inline const char kHeader[] = "[SysVersions]\r\nFileVersion,ProgramVersion,Edition\r\n3,1.0.0.0,PPC\r\n";

}  // namespace exchange_test
