// Engine choice and file types: the registry switches, the install folder,
// the provider factory with its registration table, and the file tests.
#include "platform/system/Registry.h"
#include "platform/system/RegistryScript.h"
#include "storage/MessageBoxHost.h"
#include "tests/storage/SqliteTestFile.h"

#include <fstream>

namespace {

using vorbel::test::PlatformPathOfHost;
using vorbel::test::TakeText;
using vorbel::test::TempDir;
using vorbel::test::WriteBytes;

// Creates the key when it is absent and stores one REG_DWORD. ASSERT_EQ leaves only this helper,
// so after a failure the calling test still runs on, with the failure recorded.
void SetDword(HKEY root, const char16_t* key, const char16_t* name, DWORD value) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}

void SetText(HKEY root, const char16_t* key, const char16_t* name, const std::u16string& value) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), ERROR_SUCCESS);
  // REG_SZ data is counted in bytes and includes the terminator: an empty text is stored as one
  // char16_t, not as zero bytes. A null name writes the key's default value, which the
  // InprocServer32 entry further down relies on.
  ASSERT_EQ(RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}

const char16_t kSettings[] = u"Software\\VBQ\\VBQ";
const char16_t kInstall[] = u"SOFTWARE\\Apps\\Quendrix PocketPC Edition";

std::u16string File(const char* name, const std::string& bytes) {
  std::filesystem::path host = TempDir() / name;
  WriteBytes(host, bytes);
  return PlatformPathOfHost(host);
}

// The BSTR is allocated anew for each call and no pointer to it is kept here, so the function
// under test is the one that has to free it.
BOOL RunTest(BOOL (*test)(BSTR), const std::u16string& path) { return test(SysAllocString(path.c_str())); }

TEST(DataProviderEnginesTest, FileKindsByTheirFirstBytes) {
  std::string volume(16, '\0');
  // Puts the mark at offsets 8 to 11 and leaves the twelve other bytes zero.
  volume.replace(8, 4, "EKIM");
  std::string almostVolume = volume;
  // The mark is still in place; one non-zero byte before it is enough for IsValidCDBFile to refuse
  // the file.
  almostVolume[3] = 1;
  const struct {
    const char* name;
    std::string bytes;
    // Expected answers of the three file tests. IsValidCDBFile says no only when it has enough
    // bytes to judge: the 8 bytes of "SQLite f" still give TRUE, the 15 of "sqlite format 3" give
    // FALSE.
    BOOL sqlite, desktop, cdb;
  } cases[] = {
      {"a.vbd", std::string("SQLite format 3") + std::string(100, '\0'), TRUE, FALSE, FALSE},
      {"b.vbd", "VorbelDataFile and more", FALSE, TRUE, FALSE},
      {"c.vbd", volume, FALSE, FALSE, TRUE},
      {"d.vbd", almostVolume, FALSE, FALSE, FALSE},
      {"e.vbd", "", FALSE, FALSE, TRUE},                       // empty: unreadable, taken for a volume
      {"f.vbd", "SQLite f", FALSE, FALSE, TRUE},               // too short for every test
      {"g.vbd", std::string(64, '\x5a'), FALSE, FALSE, FALSE},  // garbage
      {"h.vbd", "sqlite format 3", FALSE, FALSE, FALSE},        // case matters
  };
  for (const auto& c : cases) {
    std::u16string path = File(c.name, c.bytes);
    EXPECT_EQ(RunTest(CDataProvider::IsValidSQLiteFile, path), c.sqlite) << c.name;
    EXPECT_EQ(RunTest(CDataProvider::IsDesktopVBQFile, path), c.desktop) << c.name;
    EXPECT_EQ(RunTest(CDataProvider::IsValidCDBFile, path), c.cdb) << c.name;
  }
  // A path without a file is answered like an empty one, so TRUE from IsValidCDBFile does not
  // prove that the file exists.
  std::u16string missing = PlatformPathOfHost(TempDir() / "missing.vbd");
  EXPECT_FALSE(RunTest(CDataProvider::IsValidSQLiteFile, missing));
  EXPECT_FALSE(RunTest(CDataProvider::IsDesktopVBQFile, missing));
  EXPECT_TRUE(RunTest(CDataProvider::IsValidCDBFile, missing));
  CSQLiteDataProvider store;
  EXPECT_TRUE(store.IsValidFile(File("s.vbd", std::string("SQLite format 3") + std::string(100, '\0')).c_str()));
}

TEST(DataProviderEnginesTest, SqlCeFilesGoByTheirName) {
  // No file is created for these paths, as the ending alone decides. Its case is ignored, but the
  // dot belongs to it: ".vbdx" passes and "vbdx" does not.
  const std::pair<const char16_t*, BOOL> cases[] = {
      {u"\\My Documents\\Work.vbdx", TRUE}, {u"\\x.VBDX", TRUE}, {u"\\x.vbd", FALSE},
      {u".vbdx", TRUE},                     {u"vbdx", FALSE},    {u"", FALSE},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(CDataProvider::IsValidSQLCeFile(SysAllocString(path)), expected) << platform::Utf16ToUtf8(path);
  }
  EXPECT_FALSE(CDataProvider::IsValidSQLCeFile(nullptr));
}

TEST(DataProviderEnginesTest, TheFileTestsLogTheirEntryAndResult) {
  // The capture has to be in place before the call whose lines it should hold.
  vorbel::test::LogCapture log;
  ASSERT_TRUE(log.Works());
  std::u16string path = File("a.vbd", "VorbelDataFile");
  CDataProvider::IsDesktopVBQFile(SysAllocString(path.c_str()));
  auto lines = vorbel::test::LinesFrom(log.Lines(), u"ENTER: CDataProvider::IsDesktopVBQFile");
  // Stops the test here when a line is absent, since the next checks index the first two.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], u"ENTER: CDataProvider::IsDesktopVBQFile(`" + path + u"`)");
  EXPECT_EQ(lines[1], u"LEAVE: CDataProvider::IsDesktopVBQFile() = 1");
}

TEST(DataProviderEnginesTest, TheFactoryBuildsSQLiteAndOtherEnginesOnlyWhenRegistered) {
  // All three flags are set, and the SQLite one in the middle wins over the SQL CE one.
  std::unique_ptr<CDataProvider> sqlite(CDataProvider::CreateDataProvider(TRUE, TRUE, TRUE));
  ASSERT_NE(sqlite, nullptr);
  EXPECT_EQ(std::u16string(sqlite->GetProviderName()), u"sqlite3");
  EXPECT_EQ(sqlite->GetOpenOptions(), -1);

  // With SQLite off, the SQL CE flag is looked at before the ADO version: {TRUE, TRUE} means
  // "mssql", and only without SQL CE does ado31 choose between "cdb31" and "cdb30".
  const struct {
    BOOL ado31, sqlce;
    const char16_t* kind;
  } others[] = {{TRUE, TRUE, u"mssql"}, {TRUE, FALSE, u"cdb31"}, {FALSE, FALSE, u"cdb30"}};
  for (const auto& c : others) {
    // Cleared in each round, or the error left by the round before would satisfy the check.
    SetLastError(0);
    EXPECT_EQ(CDataProvider::CreateDataProvider(c.ado31, FALSE, c.sqlce), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  }

  // Static storage lets the lambda below count without a capture.
  static int registered;
  registered = 0;  // a repeated run counts afresh
  CDataProvider::RegisterStoreConstructor(u"cdb30", []() -> CDataProvider* {
    ++registered;
    return new CSQLiteDataProvider();  // any store will do for the table
  });
  std::unique_ptr<CDataProvider> built(CDataProvider::CreateDataProvider(FALSE, FALSE, FALSE));
  EXPECT_NE(built, nullptr);
  EXPECT_EQ(registered, 1);
  EXPECT_EQ(CDataProvider::CreateDataProvider(TRUE, FALSE, FALSE), nullptr);  // cdb31 still missing
  // Registering null takes the entry out again. Left in, it would outlive the test, and a repeated
  // run would get a store where the "cdb30" row above expects none.
  CDataProvider::RegisterStoreConstructor(u"cdb30", nullptr);
  EXPECT_EQ(CDataProvider::CreateDataProvider(FALSE, FALSE, FALSE), nullptr);
}

TEST(DataProviderEnginesTest, SwitchesStartSetAndAdoVersionCanBeLowered) {
  EXPECT_EQ(CDataProvider::GetSQLCeSupport(), 1);
  EXPECT_EQ(CDataProvider::GetSQLiteSupport(), 1);
  EXPECT_EQ(CDataProvider::GetUseADOCE31(), 1);
  CDataProvider::SetUseADOCE31(0);
  EXPECT_EQ(CDataProvider::GetUseADOCE31(), 0);
  // The switch is shared by the whole process, so it goes back to 1; otherwise a repeated run
  // would fail at the check of its starting value.
  CDataProvider::SetUseADOCE31(1);
}

TEST(DataProviderEnginesTest, SQLiteIsEnabledByTheRegistryAndByTheInstallationDefaults) {
  EXPECT_FALSE(CDataProvider::IsSQLiteEnabled());
  SetDword(HKEY_CURRENT_USER, kSettings, u"EnableSQLite", 0);
  EXPECT_FALSE(CDataProvider::IsSQLiteEnabled());
  SetDword(HKEY_CURRENT_USER, kSettings, u"EnableSQLite", 1);
  EXPECT_TRUE(CDataProvider::IsSQLiteEnabled());
  // Drops the 1 just written, so that the last check rests on what install.reg applies.
  RegDeleteKey(HKEY_CURRENT_USER, kSettings);

  platform::RegistryScript script;
  ASSERT_EQ(script.ParseFile(std::string(VORBEL_RESOURCES_DIR) + "/install.reg"), S_OK) << script.error();
  ASSERT_EQ(script.Apply({{u"InstallDir", u"\\Program Files\\Quendrix\\"}}), S_OK) << script.error();
  EXPECT_TRUE(CDataProvider::IsSQLiteEnabled());
}

TEST(DataProviderEnginesTest, SqlCeAvailabilityFollowsItsSwitchLibrariesAndProvider) {
  std::filesystem::path folder = TempDir() / "install";
  std::filesystem::create_directories(folder);
  SetText(HKEY_LOCAL_MACHINE, kInstall, u"InstallDir", PlatformPathOfHost(folder));
  const char* libraries[] = {"sqlcecompact35.dll", "sqlceer35EN.dll", "sqlceme35.dll",
                             "sqlceoledb35.dll",   "sqlceqp35.dll",   "sqlcese35.dll"};
  // Leaves out the sixth library, to show that all of them are needed.
  for (int i = 0; i < 5; ++i) WriteBytes(folder / libraries[i], "x");
  EXPECT_FALSE(CDataProvider::IsSQLCeAvailable());  // five of six
  WriteBytes(folder / libraries[5], "x");
  EXPECT_TRUE(CDataProvider::IsSQLCeAvailable());
  // A stored 0 turns SQL CE off although all six libraries are there.
  SetDword(HKEY_CURRENT_USER, kSettings, u"EnableSQLCe", 0);
  EXPECT_FALSE(CDataProvider::IsSQLCeAvailable());
  SetDword(HKEY_CURRENT_USER, kSettings, u"EnableSQLCe", 1);
  std::filesystem::remove_all(folder);
  // A stored 1 is enough by itself: the folder with the libraries is gone by now.
  EXPECT_TRUE(CDataProvider::IsSQLCeAvailable());
  RegDeleteKey(HKEY_CURRENT_USER, kSettings);
  // Without the switch the libraries decide again, and they were removed with the folder.
  EXPECT_FALSE(CDataProvider::IsSQLCeAvailable());

  // A registered provider whose library exists counts alone.
  std::filesystem::path provider = TempDir() / "provider.dll";
  WriteBytes(provider, "x");
  SetText(HKEY_CLASSES_ROOT, u"CLSID\\{F49C559D-E9E5-467C-8C18-3326AAE4EBCC}\\InprocServer32", nullptr,
          PlatformPathOfHost(provider));
  EXPECT_TRUE(CDataProvider::IsSQLCeAvailable());
}

TEST(DataProviderEnginesTest, TheInstallFolderEndsInABackslash) {
  EXPECT_EQ(CDataProvider::GetInstallDir(), nullptr);
  // The backslash is added only where the stored text does not end in one, so an empty text
  // becomes a lone backslash. The 259-character folder comes back with 260 characters, 261 with
  // the terminator, which a MAX_PATH buffer would not hold.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"\\Program Files\\Quendrix", u"\\Program Files\\Quendrix\\"},
      {u"\\Program Files\\Quendrix\\", u"\\Program Files\\Quendrix\\"},
      {u"", u"\\"},
      {std::u16string(259, u'a'), std::u16string(259, u'a') + u"\\"},
  };
  for (const auto& [stored, expected] : cases) {
    SetText(HKEY_LOCAL_MACHINE, kInstall, u"InstallDir", stored);
    LPTSTR folder = CDataProvider::GetInstallDir();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::u16string(folder), expected);
    // The folder is a new array on each call and belongs to the caller, who frees it with
    // delete[].
    delete[] folder;
  }
  // Removes the InstallDir value left by the loop, so that the folder can only come from the value
  // named "InstlDir". It gets its backslash in the same way.
  RegDeleteKey(HKEY_LOCAL_MACHINE, kInstall);
  SetText(HKEY_LOCAL_MACHINE, kInstall, u"InstlDir", u"\\Old");
  LPTSTR folder = CDataProvider::GetInstallDir();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(std::u16string(folder), u"\\Old\\");
  delete[] folder;
}

}  // namespace
