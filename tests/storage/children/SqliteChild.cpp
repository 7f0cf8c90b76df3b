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
//   open-full <path> <folder> <result file>
//        in a mount namespace of its own, mount a small memory file system
//        at the folder, copy the data file into it, fill what room is left
//        and open the copy; the open's HRESULT, the store's error text and
//        the message a person is shown go to the result file as
//        "0x%08x <text>\n<message>\nfiles: <name>(<size>)..." (the folder's
//        files, sorted). Exit code 77 when this machine gives no namespace or file
//        system for it.
//   open-beside <path> <result file>
//        with every file this process writes held to 1 KiB, so that the
//        engine makes a shared-memory file but cannot grow it: open the data
//        file in a store that stays open, then open it in a second store,
//        which fails; the result file gets "<size of the shared-memory file
//        beside the first store> 0x%08x <the second open's HRESULT>
//        <whether the shared-memory file is still there, 1 or 0>".
// Exit codes 2 and above report a failed step.
#include "model/TodoItem.h"
#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/system/Event.h"
#include "platform/system/Path.h"
#include "platform/system/Wait.h"
#include "storage/CommonHelpers.h"
#include "storage/SQLiteDataProvider.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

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

bool WriteText(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

// A mount namespace of its own: as root directly, else as root of a user
// namespace of its own.
bool OwnMountNamespace() {
  if (unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

int OpenOnFullDisk(const std::u16string& path, const std::u16string& folder, const char* resultFile) {
  namespace fs = std::filesystem;
  const fs::path host = platform::HostPath(folder);
  std::error_code error;
  fs::create_directories(host, error);
  if (!OwnMountNamespace() || mount("tmpfs", host.c_str(), "tmpfs", 0, "size=1m") != 0) return 77;
  const fs::path copy = host / "Work.vbd";
  fs::copy_file(platform::HostPath(path), copy, error);
  if (error) return 2;
  {
    std::ofstream filler(host / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 1024 && filler.write(block.data(), block.size()); ++i) filler.flush();
  }
  CSQLiteDataProvider store;
  const std::u16string copyPath = platform::PlatformPath(copy);
  const HRESULT hr = store.Open(copyPath.c_str(), nullptr, nullptr, 0, TRUE);
  if (hr == S_OK) return 3;
  CBstr text = store.GetLastErrorText();
  char code[16];
  std::snprintf(code, sizeof(code), "0x%08x", static_cast<unsigned>(hr));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(host, error)) {
    std::error_code sizeError;
    names.push_back(entry.path().filename().string() + "(" + std::to_string(fs::file_size(entry.path(), sizeError)) +
                    ")");
  }
  std::sort(names.begin(), names.end());
  std::string files;
  for (const std::string& name : names) files += " " + name;
  std::ofstream out(platform::HostPath(Wide(resultFile)));
  out << code << ' ' << platform::Utf16ToUtf8(text.Text()) << '\n'
      << platform::Utf16ToUtf8(BuildCheckResultMessage(hr, u"").GetString()) << "\nfiles:" << files;
  return 0;
}

int OpenBeside(const std::u16string& path, const char* resultFile) {
  namespace fs = std::filesystem;
  const fs::path shm = platform::HostPath(path).string() + "-shm";
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return 2;
  rlimit limit = saved;
  limit.rlim_cur = 1024;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
  CSQLiteDataProvider first;
  if (first.OpenWithoutCheck(path.c_str(), nullptr, nullptr, 0, FALSE) != S_OK) return 4;
  std::error_code error;
  const auto made = fs::file_size(shm, error);
  if (error) return 5;
  CSQLiteDataProvider second;
  const HRESULT hr = second.Open(path.c_str(), nullptr, nullptr, 0, TRUE);
  const bool kept = fs::exists(shm);
  if (setrlimit(RLIMIT_FSIZE, &saved) != 0) return 6;
  char code[16];
  std::snprintf(code, sizeof(code), "0x%08x", static_cast<unsigned>(hr));
  std::ofstream out(platform::HostPath(Wide(resultFile)));
  out << made << ' ' << code << ' ' << (kept ? 1 : 0);
  return out ? 0 : 7;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 64;
  std::string mode = argv[1];
  if (mode == "open-beside") return OpenBeside(Wide(argv[2]), argv[3]);
  if (argc < 5) return 64;
  if (mode == "save-until-killed") return SaveUntilKilled(Wide(argv[2]), Wide(argv[3]), std::string(argv[4]) == "txn");
  if (mode == "fill") return Fill(Wide(argv[2]), std::atoll(argv[3]), argv[4]);
  if (mode == "open-full") return OpenOnFullDisk(Wide(argv[2]), Wide(argv[3]), argv[4]);
  return 64;
}
