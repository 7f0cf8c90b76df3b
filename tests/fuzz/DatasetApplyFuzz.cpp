// Applying a peer's modification dataset to a data file: the updater runs on
// a fresh SQLite file, which must then pass the engine's integrity check,
// reopen with the store's structure check and load as a whole tree.
// Input: one byte of settings (bit 0: UTF-8, else UTF-16; bits 1-2: sync
// direction; bits 3-4: conflict rule; bit 5: a last sync stamp of 1, else 0),
// then the dataset's bytes.
// fuzz-link: exchange
// fuzz-resources: resources/vorbel/strings.rc
#include "exchange/DBUpdater.h"
#include "exchange/SyncDataProvider.h"
#include "model/FlagItems.h"
#include "model/PlaceItems.h"
#include "model/TodoTree.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/fuzz/FuzzSupport.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::filesystem::path Folder() { return fuzz::UseScratchFolders() / "tmp"; }

// A new data file is made once and copied for every input.
const std::filesystem::path& Template() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path path = Folder() / "template.vbd";
    CSQLiteDataProvider store;
    FUZZ_CHECK(store.CreateDatabase(platform::PlatformPath(path).c_str(), nullptr, nullptr) == S_OK);
    return path;
  }();
  return file;
}

std::string IntegrityCheck(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  std::string result = "cannot run the check";
  if (sqlite3_prepare_v2(db, "pragma integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Template();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const int direction = ((data[0] >> 1) & 3) % 3;
  const int rule = ((data[0] >> 3) & 3) % 3;
  const LONGLONG lastSync = (data[0] >> 5) & 1;

  const std::filesystem::path file = Folder() / "Work.vbd";
  const std::filesystem::path dataset = Folder() / "in.csv";
  std::filesystem::copy_file(Template(), file, std::filesystem::copy_options::overwrite_existing);
  {
    std::ofstream out(dataset, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const std::u16string path = platform::PlatformPath(file);

  {
    CSQLiteDataProvider store;
    FUZZ_CHECK(store.Open(path.c_str(), nullptr, nullptr, 0, TRUE) == S_OK);
    std::unique_ptr<CSyncDataProvider> member(CSyncDataProvider::CreateFromDataProvider(&store, TRUE));
    FUZZ_CHECK(member != nullptr);
    CDBUpdater updater(member.get(), platform::PlatformPath(dataset).c_str(), direction, rule, lastSync,
                       utf8 ? TRUE : FALSE, nullptr);
    LONG c[CDBUpdater::kCounterCount] = {};
    LONGLONG version = 0;
    updater.ApplyModifications(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9], 0, &version,
                               &c[10], &c[11], &c[12]);
    FUZZ_CHECK(IntegrityCheck(static_cast<sqlite3*>(store.GetConnection())) == "ok");
    member.reset();
    store.Close();
  }

  CSQLiteDataProvider store;
  FUZZ_CHECK(store.Open(path.c_str(), nullptr, nullptr, 0, TRUE) == S_OK);
  CTodoTree tree;
  FUZZ_CHECK(store.GetTodoItemList(&tree) == S_OK);
  CPlaceItems places;
  FUZZ_CHECK(store.GetPlaceList(&places) == S_OK);
  CFlagItems flags;
  FUZZ_CHECK(store.GetFlagList(&flags, TRUE) == S_OK);
  store.Close();
  return 0;
}
