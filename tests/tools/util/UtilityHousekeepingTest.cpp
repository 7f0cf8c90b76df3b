// vbqutil startservice with the reminder service switched off (Keep 0): the
// service is not started, and the leftover files are
// deleted all the same: every "*.delme" in the install folder and the
// service library's leftover in the Windows folder, nothing else. The
// utility runs from an install folder of the test's own, as setting an
// installation up makes the utility's folder the install folder.
#include "platform/gui/Window.h"
#include "platform/system/File.h"
#include "platform/system/FileSystem.h"
#include "tests/tools/util/UtilityRun.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace util_test;
using vorbel::test::DocumentsDir;

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UtilityHousekeepingTest, StartServiceWithKeepOffDeletesOnlyTheLeftoverFiles) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  const DWORD off = 0;
  RegSetValueEx(key, u"Keep", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
  RegCloseKey(key);

  const std::filesystem::path install = DocumentsDir() / "install";
  const std::filesystem::path windows = DocumentsDir() / "windows";
  std::filesystem::create_directories(install);
  std::filesystem::create_directories(windows);
  for (const char* name : {"Old.delme", "VBQRemindSvc.dll.delme", "Locked.DELME", "Keep.txt", "Keep.delme.txt"}) {
    Store(install / name, name);
  }
  SetFileAttributes(platform::PlatformPath(install / "Locked.DELME").c_str(), FILE_ATTRIBUTE_READONLY);
  for (const char* name : {"VBQRemindSvc.dll.delme", "Other.delme"}) Store(windows / name, name);
  const std::filesystem::path utility = install / std::filesystem::path(VBQUTIL_PATH).filename();
  std::error_code linked;
  std::filesystem::create_hard_link(VBQUTIL_PATH, utility, linked);
  if (linked) std::filesystem::copy_file(VBQUTIL_PATH, utility);
  setenv("VORBEL_WINDOWS", windows.c_str(), 1);

  EXPECT_EQ(RunUtility(u"startservice", utility), 0u);
  unsetenv("VORBEL_WINDOWS");

  EXPECT_EQ(Names(install), (std::vector<std::string>{"Keep.delme.txt", "Keep.txt", utility.filename()}));
  EXPECT_EQ(Names(windows), std::vector<std::string>{"Other.delme"});
  EXPECT_EQ(Bytes(install / "Keep.txt"), "Keep.txt");
  // The service was not started and stays switched off.
  EXPECT_EQ(FindWindow(u"VBQRem_Notify_Class", nullptr), nullptr);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD keep = 1;
  DWORD size = sizeof(keep);
  EXPECT_EQ(RegQueryValueEx(key, u"Keep", nullptr, nullptr, reinterpret_cast<BYTE*>(&keep), &size), ERROR_SUCCESS);
  EXPECT_EQ(keep, 0u);
  RegCloseKey(key);
}

}  // namespace
