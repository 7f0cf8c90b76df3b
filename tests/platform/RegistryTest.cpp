/*
 * Checks the registry calls against a database kept in the home folder. Small helpers create keys
 * and write values, and the tests read them back through queries, enumeration and key information.
 * They cover sizes, types, letter case, deletion under open handles and a corrupt database. The
 * last test starts two processes that write at once and counts what is left.
 */
#include "platform/system/Registry.h"

#include "platform/base/HResult.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

const BYTE* Bytes(const void* p) { return static_cast<const BYTE*>(p); }

LONG SetString(HKEY key, const char16_t* name, const std::u16string& text) {
  // The size is in bytes and includes the terminating zero, as REG_SZ data is stored with it.
  return RegSetValueEx(key, name, 0, REG_SZ, Bytes(text.c_str()), static_cast<DWORD>((text.size() + 1) * 2));
}

LONG SetDword(HKEY key, const char16_t* name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, Bytes(&value), sizeof(value));
}

HKEY Create(HKEY root, const char16_t* path, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  // EXPECT is used because the helper returns a value; the handle stays null if creation fails.
  // Callers close the key.
  EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition), ERROR_SUCCESS);
  return key;
}

TEST(RegistryTest, StringSizeNegotiation) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ");
  ASSERT_EQ(SetString(key, u"Wave", u"\\Windows\\Alarm1.wav"), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  // A null buffer asks for the size alone, so a caller can allocate before reading.
  ASSERT_EQ(RegQueryValueEx(key, u"Wave", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, (19u + 1u) * 2u);  // bytes, with the terminating zero

  BYTE small[8];
  DWORD small_size = sizeof(small);
  // Eight bytes hold 4 units and the value needs 20, so the call fails but still reports the full
  // 40 bytes.
  EXPECT_EQ(RegQueryValueEx(key, u"Wave", nullptr, &type, small, &small_size), ERROR_MORE_DATA);
  EXPECT_EQ(small_size, size);

  TCHAR text[260];
  DWORD text_size = sizeof(text);
  ASSERT_EQ(RegQueryValueEx(key, u"Wave", nullptr, &type, reinterpret_cast<BYTE*>(text), &text_size), ERROR_SUCCESS);
  EXPECT_EQ(text_size, size);
  EXPECT_EQ(std::u16string(text), u"\\Windows\\Alarm1.wav");

  EXPECT_EQ(RegQueryValueEx(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A buffer without a size is refused, since the call couldn't know how much fits.
  EXPECT_EQ(RegQueryValueEx(key, u"Wave", nullptr, &type, reinterpret_cast<BYTE*>(text), nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST(RegistryTest, TypedValuesRoundTrip) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VBQ\\Sync\\Mappings");
  ASSERT_EQ(SetDword(key, u"MappingCount", 3), ERROR_SUCCESS);
  const BYTE blob[] = {0, 1, 2, 0xFF, 0};
  ASSERT_EQ(RegSetValueEx(key, u"DevTS_0", 0, REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);
  // The compiler adds the second closing zero that ends the list: 9 units, so sizeof gives 18
  // bytes.
  const char16_t multi[] = u"one\0two\0";
  ASSERT_EQ(RegSetValueEx(key, u"List", 0, REG_MULTI_SZ, Bytes(multi), sizeof(multi)), ERROR_SUCCESS);
  // The null name written here is read back below as an empty name: both mean the default value.
  ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);  // empty default value

  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  DWORD three = 3;
  const Case cases[] = {
      {u"MappingCount", REG_DWORD, std::vector<BYTE>(Bytes(&three), Bytes(&three) + 4)},
      {u"DevTS_0", REG_BINARY, std::vector<BYTE>(blob, blob + sizeof(blob))},
      {u"List", REG_MULTI_SZ, std::vector<BYTE>(Bytes(multi), Bytes(multi) + sizeof(multi))},
      {u"", REG_BINARY, {}},
  };
  for (const Case& c : cases) {
    BYTE data[64];
    DWORD type = 0, size = sizeof(data);
    ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::vector<BYTE>(data, data + size), c.data);
  }
  // Rewriting a value changes its type and data.
  ASSERT_EQ(SetString(key, u"MappingCount", u"x"), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueEx(key, u"MappingCount", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // One letter and its zero take 4 bytes, as the old dword did, so it is the type check that shows
  // the change.
  EXPECT_EQ(size, 4u);
  RegCloseKey(key);
}

TEST(RegistryTest, NamesIgnoreCaseAndKeepIt) {
  DWORD disposition = 0;
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ\\MainForm", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(SetDword(key, u"DisableSIP", 1), ERROR_SUCCESS);
  RegCloseKey(key);

  HKEY again = Create(HKEY_CURRENT_USER, u"SOFTWARE\\vbq\\Vbq\\MAINFORM", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  DWORD value = 0, size = sizeof(value);
  EXPECT_EQ(RegQueryValueEx(again, u"disablesip", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  // Writing through another spelling replaces the value and also takes over the new spelling,
  // unlike a key, which keeps its first one.
  ASSERT_EQ(SetDword(again, u"DISABLESIP", 0), ERROR_SUCCESS);  // the same value, not a second one
  TCHAR name[32];
  // Name sizes count units, not bytes. They include room for the zero going in and leave it out
  // coming back, hence 8 for MainForm below.
  DWORD name_size = 32;
  ASSERT_EQ(RegEnumValue(again, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"DISABLESIP");
  name_size = 32;
  EXPECT_EQ(RegEnumValue(again, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(again);

  HKEY parent;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"software\\VBQ\\vbq", 0, KEY_READ, &parent), ERROR_SUCCESS);
  name_size = 32;
  ASSERT_EQ(RegEnumKeyEx(parent, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"MainForm");  // the case it was created with
  EXPECT_EQ(name_size, 8u);
  RegCloseKey(parent);

  // Starts as a bogus handle, so the check below shows that a failed open sets it to null.
  HKEY missing = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
  // The three roots are separate trees.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\VBQ", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryTest, EnumerationAndInfo) {
  HKEY key = Create(HKEY_CLASSES_ROOT, u"CLSID\\{F49C559D-E9E5-467C-8C18-3326AAE4EBCC}");
  // Created out of order on purpose: enumeration must return the keys sorted without regard to
  // case. A case-sensitive sort would put b last.
  for (const char16_t* sub : {u"ProgID", u"InprocServer32", u"b"}) RegCloseKey(Create(key, sub));
  ASSERT_EQ(SetString(key, u"zeta", u"1"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, u"alpha", u"12345"), ERROR_SUCCESS);

  std::vector<std::u16string> keys;
  TCHAR name[64];
  DWORD name_size;
  for (DWORD i = 0;; ++i) {
    // The call overwrites the size with the name's length, so it has to be reset before each
    // round.
    name_size = 64;
    LONG result = RegEnumKeyEx(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(result, ERROR_SUCCESS);
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"b", u"InprocServer32", u"ProgID"}));
  // Index 1 is InprocServer32, whose 14 letters don't fit in 3 units.
  name_size = 3;
  EXPECT_EQ(RegEnumKeyEx(key, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  // Values come in the order they were first written.
  name_size = 64;
  DWORD type, size = 0;
  ASSERT_EQ(RegEnumValue(key, 0, name, &name_size, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"zeta");
  EXPECT_EQ(size, 4u);

  // The maxima cover all entries: 14 letters for InprocServer32, 5 for alpha and 12 bytes for its
  // data, which is 5 letters and a zero at 2 bytes each. Name lengths leave out the zero, data
  // sizes include it.
  DWORD sub_keys, max_key, values, max_name, max_data;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &sub_keys, &max_key, nullptr, &values, &max_name,
                            &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 3u);
  EXPECT_EQ(max_key, 14u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(max_name, 5u);
  EXPECT_EQ(max_data, 12u);
  RegCloseKey(key);
}

TEST(RegistryTest, DeleteKeyRemovesTheTreeAndOpenHandlesNoticeIt) {
  HKEY services = Create(HKEY_LOCAL_MACHINE, u"Services");
  // Missing parent keys are created along the path, so one call builds three levels.
  HKEY deep = Create(services, u"VBQRem\\Sub\\Deeper");
  ASSERT_EQ(SetDword(deep, u"Keep", 1), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(services, u"VBQRem"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(services, u"VBQRem"), ERROR_FILE_NOT_FOUND);

  HKEY gone;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem\\Sub", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  DWORD size = 0;
  // The handle outlives its key: reads and writes report the deletion, and the handle must still
  // be closed, once.
  EXPECT_EQ(RegQueryValueEx(deep, u"Keep", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(deep, u"Keep", 2), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(deep), ERROR_INVALID_HANDLE);

  // Recreating the name makes a new key with no old values.
  HKEY fresh = Create(services, u"VBQRem\\Sub\\Deeper");
  EXPECT_EQ(RegQueryValueEx(fresh, u"Keep", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(fresh, u"Keep"), ERROR_FILE_NOT_FOUND);
  // The value is written as Keep and deleted as keep, as deletion ignores case too.
  ASSERT_EQ(SetDword(fresh, u"Keep", 0), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(fresh, u"keep"), ERROR_SUCCESS);
  // An empty name is refused, so a key can't be deleted through its own handle this way.
  EXPECT_EQ(RegDeleteKey(services, u""), ERROR_INVALID_PARAMETER);
  RegCloseKey(fresh);
  RegCloseKey(services);
}

TEST(RegistryTest, FollowsTheHomeFolderAndRefusesACorruptDatabase) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\A");
  ASSERT_EQ(SetDword(key, u"v", 1), ERROR_SUCCESS);
  EXPECT_TRUE(std::filesystem::exists(vorbel::test::HomeDir() / "registry.db"));

  auto other = vorbel::test::TestRoot() / "other-home";
  std::filesystem::create_directories(other);
  // Fills the database file with 4096 bytes of text, so opening it has to fail.
  std::ofstream(other / "registry.db") << std::string(4096, 'x');
  ::setenv("VORBEL_HOME", other.c_str(), 1);
  HKEY result;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &result), ERROR_BADDB);
  DWORD size;
  // The handle was opened under the first home, yet it fails too: handles follow the current
  // home's database. It works again once the variable is restored.
  EXPECT_EQ(RegQueryValueEx(key, u"v", nullptr, nullptr, nullptr, &size), ERROR_BADDB);
  ::setenv("VORBEL_HOME", vorbel::test::HomeDir().c_str(), 1);
  EXPECT_EQ(RegQueryValueEx(key, u"v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Each child process writes its own values and bumps nothing shared, so
// every write must survive whatever the other process does at the same time.
void WriteManyValues(int child, int count) {
  // Both children go through the same four keys, so they also compete to create them. Value names
  // hold the child's number and the index, such as v1_7, so they never collide.
  for (int i = 0; i < count; ++i) {
    HKEY key;
    std::u16string path = u"Software\\Race\\Child" + platform::Utf8ToUtf16(std::to_string(i % 4));
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      _exit(10);
    std::u16string name = platform::Utf8ToUtf16("v" + std::to_string(child) + "_" + std::to_string(i));
    // The exit codes 10, 11 and 12 tell the parent which step failed. _exit leaves at once,
    // without running the exit handlers inherited from the test program.
    if (SetDword(key, name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS) _exit(11);
    RegCloseKey(key);
  }
}

TEST(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kCount = 300;
  // The pipe is a starting gate: each child blocks in read until the parent writes, which it does
  // after both forks.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = ::fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      ::close(ready[1]);
      char go;
      if (::read(ready[0], &go, 1) != 1) _exit(12);  // start together
      WriteManyValues(child, kCount);
      _exit(0);
    }
  }
  ::close(ready[0]);
  // Two bytes, as each child takes one.
  ASSERT_EQ(::write(ready[1], "gg", 2), 2);
  ::close(ready[1]);
  // Both children must have ended before counting, or values still being written would be missed.
  for (pid_t pid : children) EXPECT_EQ(vorbel::test::WaitProcess(pid), 0) << "a child writing values";
  DWORD total = 0;
  for (int k = 0; k < 4; ++k) {
    HKEY key;
    std::u16string path = u"Software\\Race\\Child" + platform::Utf8ToUtf16(std::to_string(k));
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_SUCCESS);
    total += values;
    RegCloseKey(key);
  }
  // Each key should hold 150 values, 75 from each child. A lost write lowers the total below 600,
  // since no name is written twice.
  EXPECT_EQ(total, 2u * kCount);
}

}  // namespace
