// Helpers of the SQLite store tests: a data file in the test's temporary
// folder, raw access to it through the engine (to look at what the store
// wrote, or to put rows in that the store would not write), and the bytes of
// a file for "left unchanged" checks.
#pragma once

#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/storage/LogCapture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vorbel::test {

inline std::u16string TakeText(BSTR text) { return CBstr(text).Text(); }
inline std::u16string TakeText(const CBstr& text) { return text.Text(); }

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A raw connection to a file, for checks beside the store. `vfs` opens the
// database inside another engine's container (platform/data/ContainerVfs.h).
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file, const char* vfs = nullptr) {
    if (sqlite3_open_v2(file.string().c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file;
    }
    sqlite3_busy_timeout(m_db, 5000);
  }
  ~RawDb() { sqlite3_close(m_db); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  sqlite3* db() const { return m_db; }
  void Exec(const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message != nullptr ? message : "");
    sqlite3_free(message);
  }
  // The rows of a query, each row's columns joined by '|' (NULL as "NULL").
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i > 0) row += '|';
        const unsigned char* text = sqlite3_column_text(stmt, i);
        row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rows;
  }
  std::string Value(const std::string& sql) {
    std::vector<std::string> rows = Rows(sql);
    return rows.empty() ? std::string("<none>") : rows.front();
  }

 private:
  sqlite3* m_db = nullptr;
};

// Every row of every table of the database, each table's rows sorted: what
// the file holds, to compare before and after.
inline std::map<std::string, std::vector<std::string>> AllRows(RawDb& db) {
  std::map<std::string, std::vector<std::string>> rows;
  for (const std::string& table :
       db.Rows("select name from sqlite_master where type = 'table' and name not like 'sqlite_%'")) {
    std::vector<std::string> found = db.Rows("select * from \"" + table + "\"");
    std::sort(found.begin(), found.end());
    rows[table] = found;
  }
  return rows;
}

// A data file in the test's temporary folder, created through the store.
class SqliteFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host = TempDir() / "Work.vbd";
    m_path = PlatformPathOfHost(m_host);
  }

  const std::filesystem::path& HostFile() const { return m_host; }
  LPCTSTR Path() const { return m_path.c_str(); }

  // Creates the file and opens it in `store` (with the structure check).
  void CreateAndOpen(CSQLiteDataProvider& store) {
    ASSERT_EQ(store.CreateDatabase(Path(), nullptr, nullptr), S_OK) << Utf16ToUtf8(TakeText(store.GetLastErrorText()));
    ASSERT_EQ(store.Open(Path(), nullptr, nullptr, 0, TRUE), S_OK) << Utf16ToUtf8(TakeText(store.GetLastErrorText()));
  }
  static std::string Utf16ToUtf8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

  std::filesystem::path m_host;
  std::u16string m_path;
};

}  // namespace vorbel::test
