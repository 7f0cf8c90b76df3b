// The child program of the SQLite store's crash and full-disk tests. The
// first argument says what to do:
//
//   save-until-killed <path> <name> txn|auto
//        open the data file and save tasks without end, inside one open
//        transaction (txn) or each by itself (auto); after the first 200
//        saves set event "<name>.ready". The parent kills it.
//   fill <path> <extra bytes> <result file>
//        open the data file, limit the size of every file this process
//        writes to the data file's size plus the extra bytes, and save tasks
//        with long captions until a save fails; the failing HRESULT and the
//        store's error text go to the result file as "0x%08x <text>".
//        Exit code 0 when a save failed, 1 when none did.
// Exit codes 2 and above report a failed step.
#include "model/TodoItem.h"
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/system/Event.h"
#include "platform/system/Path.h"
#include "platform/system/Wait.h"
#include "storage/SQLiteDataProvider.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::u16string Wide(const char* text) { return platform::Utf8ToUtf16(text); }

bool SetNamedEvent(const std::u16string& name) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
  if (event == nullptr) return false;
  SetEvent(event);
  // Keep the name alive: the parent may not have seen it yet, and this
  // process ends only when it is killed.
  return true;
}

HRESULT SaveTask(CSQLiteDataProvider& store, int n, const std::u16string& filler) {
  CTodoItem task;
  task.SetCaption((u"child task " + Wide(std::to_string(n).c_str()) + filler).c_str());
  task.SetItemIndex(n);
  return store.SaveTodoItem(&task, FALSE);
}

int SaveUntilKilled(const std::u16string& path, const std::u16string& name, bool transaction) {
  CSQLiteDataProvider store;
  if (store.Open(path.c_str(), nullptr, nullptr, 0, TRUE) != S_OK) return 2;
  if (transaction && store.BeginTransaction() != S_OK) return 3;
  for (int n = 0;; ++n) {
    if (SaveTask(store, n, u"") != S_OK) return 4;
    if (n == 200 && !SetNamedEvent(name + u".ready")) return 5;
  }
}

int Fill(const std::u16string& path, long long extra, const char* resultFile) {
  CSQLiteDataProvider store;
  if (store.Open(path.c_str(), nullptr, nullptr, 0, TRUE) != S_OK) return 2;
  std::error_code error;
  auto size = std::filesystem::file_size(platform::HostPath(path), error);
  if (error) return 3;
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(size) + static_cast<rlim_t>(extra);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
  std::u16string filler(1000, u'x');
  for (int n = 0; n < 1000000; ++n) {
    HRESULT hr = SaveTask(store, n, filler);
    if (hr != S_OK) {
      CBstr text = store.GetLastErrorText();
      char code[16];
      std::snprintf(code, sizeof(code), "0x%08x", static_cast<unsigned>(hr));
      std::ofstream out(platform::HostPath(Wide(resultFile)));
      out << code << ' ' << platform::Utf16ToUtf8(text.Text());
      store.Close();
      return 0;
    }
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 64;
  std::string mode = argv[1];
  if (mode == "save-until-killed") return SaveUntilKilled(Wide(argv[2]), Wide(argv[3]), std::string(argv[4]) == "txn");
  if (mode == "fill") return Fill(Wide(argv[2]), std::atoll(argv[3]), argv[4]);
  return 64;
}
