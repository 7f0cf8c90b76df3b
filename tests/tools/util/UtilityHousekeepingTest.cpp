// vbqutil startservice with the reminder service switched off (Keep 0): the
// service is not started, and the leftover files are
// deleted all the same: every "*.delme" in the install folder and the
// service library's leftover in the Windows folder, nothing else. The
// utility runs from an install folder of the test's own, as setting an
// installation up makes the utility's folder the install folder.
#include "platform/base/HResult.h"
#include "platform/gui/Window.h"
#include "platform/system/File.h"
#include "platform/system/FileSystem.h"
#include "tests/support/LogFileLines.h"
#include "tests/tools/util/UtilityRun.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace util_test;
using vorbel::test::DocumentsDir;

// vbqutil linked (or copied) into `folder`; its path there.
std::filesystem::path PlaceUtility(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path utility = folder / std::filesystem::path(VBQUTIL_PATH).filename();
  std::error_code linked;
  std::filesystem::create_hard_link(VBQUTIL_PATH, utility, linked);
  if (linked) std::filesystem::copy_file(VBQUTIL_PATH, utility);
  return utility;
}

void SetKeepOff() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  const DWORD off = 0;
  RegSetValueEx(key, u"Keep", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
  RegCloseKey(key);
}

// `folder` with folders of at most 100 characters below it, so that its
// platform path is `length` characters long.
std::filesystem::path FolderOfLength(std::filesystem::path folder, size_t length) {
  if (length < platform::PlatformPath(folder).size() + 2) {
    ADD_FAILURE() << folder << " is too long already";
    return folder;
  }
  for (size_t add; (add = length - platform::PlatformPath(folder).size()) > 0;) {
    size_t name = std::min<size_t>(add - 1, 100);
    if (add - (name + 1) == 1) --name;  // no folder name of 0 characters
    folder /= std::string(name, 'd');
  }
  return folder;
}

// The stored install folder; "<none>" when there is none.
std::u16string StoredInstallDir() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return u"<none>";
  }
  char16_t buffer[1024] = {};
  DWORD size = sizeof(buffer) - sizeof(char16_t);
  const LONG result = RegQueryValueEx(key, u"InstallDir", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? std::u16string(buffer) : u"<none>";
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UtilityHousekeepingTest, StartServiceWithKeepOffDeletesOnlyTheLeftoverFiles) {
  SetKeepOff();

  const std::filesystem::path install = DocumentsDir() / "install";
  const std::filesystem::path windows = DocumentsDir() / "windows";
  std::filesystem::create_directories(install);
  std::filesystem::create_directories(windows);
  for (const char* name : {"Old.delme", "VBQRemindSvc.dll.delme", "Locked.DELME", "Keep.txt", "Keep.delme.txt"}) {
    Store(install / name, name);
  }
  SetFileAttributes(platform::PlatformPath(install / "Locked.DELME").c_str(), FILE_ATTRIBUTE_READONLY);
  for (const char* name : {"VBQRemindSvc.dll.delme", "Other.delme"}) Store(windows / name, name);
  const std::filesystem::path utility = PlaceUtility(install);
  setenv("VORBEL_WINDOWS", windows.c_str(), 1);

  EXPECT_EQ(RunUtility(u"startservice", utility), 0u);
  unsetenv("VORBEL_WINDOWS");

  EXPECT_EQ(Names(install), (std::vector<std::string>{"Keep.delme.txt", "Keep.txt", utility.filename()}));
  EXPECT_EQ(Names(windows), std::vector<std::string>{"Other.delme"});
  EXPECT_EQ(Bytes(install / "Keep.txt"), "Keep.txt");
  // The service was not started and stays switched off.
  EXPECT_EQ(FindWindow(u"VBQRem_Notify_Class", nullptr), nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD keep = 1;
  DWORD size = sizeof(keep);
  EXPECT_EQ(RegQueryValueEx(key, u"Keep", nullptr, nullptr, reinterpret_cast<BYTE*>(&keep), &size), ERROR_SUCCESS);
  EXPECT_EQ(keep, 0u);
  RegCloseKey(key);
}

// Setting the installation up makes the utility's folder the install
// folder, as long as the utility's path fits MAX_PATH (259 characters and
// the zero). From a longer path the folder is not known: the stored one
// stays, and the log says why.
TEST(UtilityHousekeepingTest, StartServiceFromAPathTooLongKeepsTheStoredInstallFolder) {
  SetKeepOff();
  vorbel::test::SwitchLogOn(u"VBQUtilLogEnabled");
  const std::u16string stored = u"\\Program Files\\Quendrix\\";
  const size_t nameLength = std::filesystem::path(VBQUTIL_PATH).filename().string().size();
  for (const size_t length : {size_t{MAX_PATH} - 1, size_t{MAX_PATH}}) {
    SCOPED_TRACE(length);
    SetInstallDir("/Program Files/Quendrix");
    const std::filesystem::path folder = FolderOfLength(DocumentsDir() / std::to_string(length), length - 1 - nameLength);
    const std::filesystem::path utility = PlaceUtility(folder);
    ASSERT_EQ(platform::PlatformPath(utility).size(), length);
    const std::filesystem::path log = vorbel::test::TempDir() / "VBQUtil.log";
    std::filesystem::remove(log);

    EXPECT_EQ(RunUtility(u"startservice", utility), 0u);
    if (length < MAX_PATH) {
      EXPECT_EQ(StoredInstallDir(), platform::PlatformPath(folder) + u"\\");
    } else {
      EXPECT_EQ(StoredInstallDir(), stored);
      EXPECT_TRUE(vorbel::test::LogHoldsInOrder(
          log, {"ERROR: Installation defaults not applied: the program's folder is not known (0x800700CE); the "
                "stored install folder stays as it is.",
                "WinMain() = 0x00000000", " finished =========="}));
    }
  }
}

}  // namespace
