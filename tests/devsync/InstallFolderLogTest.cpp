// The library's reader of the install folder with the library's log on:
// "InstallDir", else "InstlDir", each read announced and each failure's code
// logged, and the folder it found.
#include "devsync/AppHelper.h"
#include "devsync/SyncGlobals.h"
#include "platform/base/HResult.h"
#include "platform/system/Path.h"
#include "storage/Log.h"
#include "tests/support/LogFileLines.h"
#include "tests/support/TestEnvironment.h"

namespace {

using vorbel::test::LogHoldsInOrder;
using vorbel::test::TempDir;

constexpr LPCTSTR kInstallKey = u"SOFTWARE\\Apps\\Quendrix PocketPC Edition";

void SetInstallValue(LPCTSTR name, const std::u16string& folder) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (!folder.empty()) {
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                  static_cast<DWORD>((folder.size() + 1) * 2));
  }
  RegCloseKey(key);
}

// The folder the library reads, with its log written to `log`.
CString ReadInstallFolderLogged(const std::filesystem::path& log) {
  std::filesystem::remove(log);
  const std::u16string path = platform::PlatformPath(log);
  GetSyncLog()->SetFileName(path.c_str());
  GetSyncLog()->SetEnabled(TRUE);
  CString folder = CVBQAppHelper::GetInstallFolder();
  ReleaseLog();
  return folder;
}

TEST(InstallFolderLogTest, EachValueReadIsAnnouncedAndEachFailureLogged) {
  const std::filesystem::path log = TempDir() / "sync.log";

  SetInstallValue(u"InstallDir", u"\\Program Files\\Quendrix");
  EXPECT_EQ(ReadInstallFolderLogged(log), u"\\Program Files\\Quendrix\\");
  EXPECT_TRUE(LogHoldsInOrder(log, {"Reading InstallDir...", "InstallDir = `\\Program Files\\Quendrix`",
                                    " finished =========="}));

  // The installer's older value name.
  RegDeleteKey(HKEY_LOCAL_MACHINE, kInstallKey);
  SetInstallValue(u"InstlDir", u"\\Storage Card\\Quendrix\\");
  EXPECT_EQ(ReadInstallFolderLogged(log), u"\\Storage Card\\Quendrix\\");
  EXPECT_TRUE(LogHoldsInOrder(log, {"Reading InstallDir...", "InstallDir returned 0x00000002, reading InstlDir...",
                                    "InstallDir = `\\Storage Card\\Quendrix\\`", " finished =========="}));

  // Neither value: no folder.
  RegDeleteKey(HKEY_LOCAL_MACHINE, kInstallKey);
  SetInstallValue(u"InstallDir", u"");
  EXPECT_EQ(ReadInstallFolderLogged(log), u"");
  EXPECT_TRUE(LogHoldsInOrder(log, {"Reading InstallDir...", "InstallDir returned 0x00000002, reading InstlDir...",
                                    "InstlDir returned 0x00000002", " finished =========="}));
}

}  // namespace
