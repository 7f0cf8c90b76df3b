/*
 * Checks a text script that creates, fills and deletes registry keys. Parse reads the whole text
 * first, and Apply then writes the result to the registry, putting in the variables it is given.
 * The tests read the registry back through two helpers that return marker values for a missing key
 * or a wrong type. Failures of either step are checked by result code, line number and message.
 */
#include "platform/system/RegistryScript.h"

#include "platform/system/Path.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform::RegistryScript;

// A literal with its embedded zeros, without the one the compiler adds.
template <size_t N>
std::u16string Raw(const char16_t (&text)[N]) {
  // N counts the compiler's closing zero, so N - 1 drops it and keeps zeros written in the
  // literal.
  return std::u16string(text, N - 1);
}

// Returns a marker text instead of failing, so a test can tell a missing key from a missing value
// or a wrong type.
std::u16string ReadString(HKEY root, const char16_t* path, const char16_t* name, DWORD expected_type = REG_SZ) {
  HKEY key;
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
  TCHAR text[260] = {};
  DWORD type = 0, size = sizeof(text);
  LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return u"<no value>";
  if (type != expected_type) return u"<wrong type>";
  // The size is in bytes and includes stored zeros. Halving it gives the units, so callers compare
  // terminators too.
  return std::u16string(text, size / 2);
}

DWORD ReadDword(HKEY root, const char16_t* path, const char16_t* name) {
  HKEY key;
  // 0xDEAD stands for a key that can't be opened. The type starts at 0, so a value that isn't a
  // REG_DWORD gives 0xBAD.
  DWORD value = 0xDEAD, type = 0, size = sizeof(value);
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xDEAD;
  RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return type == REG_DWORD ? value : 0xBAD;
}

TEST(RegistryScriptTest, AppliesKeysValuesAndDeletions) {
  // Mixes what the parser must accept: a byte order mark, both line endings, both comment signs,
  // long and short root names, and spaces and mixed case in hex bytes.
  const char* text =
      "\xEF\xBB\xBF; what the installer writes\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\VBQ PocketPC Edition]\r\n"
      "\"InstallDir\"=\"$(InstallDir)\"   ; the install folder\r\n"
      "[HKCU\\Software\\VBQ\\VBQ]\n"
      "\"EnableSQLite\"=dword:00000001\n"
      "\"Blob\"=hex:01, ff,2A\n"
      "\"List\"=multi:\"one\",\"two\"\n"
      "\"Exp\"=expand:\"%TEMP%\\\\x \\\"q\\\" $$5\"\n"
      "@=\"default\"\n"
      "\n"
      "# old things\n"
      "[HKEY_CLASSES_ROOT\\Old]\n"
      "\"Gone\"=\"soon\"\n"
      "\"Gone\"=-\n"
      "[-HKEY_CLASSES_ROOT\\Older]\n"
      "[-HKEY_CLASSES_ROOT\\NeverThere]\n";
  HKEY older;
  // The key to be deleted gets a child first, so the script's deletion has to remove a tree.
  // NeverThere has no such setup: deleting a key that doesn't exist is no error.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, u"Older\\Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &older, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(older);

  RegistryScript script;
  ASSERT_EQ(script.Parse(text), S_OK) << script.error();
  ASSERT_EQ(script.Apply({{u"InstallDir", u"\\Program Files\\VBQ"}}), S_OK) << script.error();

  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\VBQ PocketPC Edition", u"InstallDir"),
            Raw(u"\\Program Files\\VBQ\0"));
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", u"EnableSQLite"), 1u);
  // The script's doubled backslash, escaped quotes and $$ become one backslash, plain quotes and
  // one $. %TEMP% is stored unexpanded.
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", u"Exp", REG_EXPAND_SZ),
            Raw(u"%TEMP%\\x \"q\" $5\0"));
  // Each text in the list has its own zero, and one more zero ends the list.
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", u"List", REG_MULTI_SZ),
            Raw(u"one\0two\0\0"));
  // A null name reads the key's default value, which the script writes as @.
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", nullptr), Raw(u"default\0"));
  HKEY key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE blob[8];
  DWORD size = sizeof(blob), type;
  ASSERT_EQ(RegQueryValueEx(key, u"Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(std::vector<BYTE>(blob, blob + size), (std::vector<BYTE>{0x01, 0xFF, 0x2A}));
  RegCloseKey(key);
  // The key itself must remain after its value is deleted; a missing key would give the other
  // marker.
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"Old", u"Gone"), u"<no value>");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"Older\\Child", u"x"), u"<no key>");
}

TEST(RegistryScriptTest, KeepingExistingValuesFillsInOnlyWhatIsMissing) {
  const char* text =
      "[HKEY_LOCAL_MACHINE\\Services\\VBQRem]\n"
      "\"Keep\"=dword:00000001\n"
      "\"Order\"=dword:00000009\n"
      "\"Dll\"=\"$(Folder)VBQRemindSvc.dll\"\n";
  HKEY key;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  // Keep is 0 here and 1 in the script, so the value left after each Apply shows which side won.
  const DWORD off = 0;
  RegSetValueEx(key, u"Keep", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
  RegCloseKey(key);

  RegistryScript script;
  ASSERT_EQ(script.Parse(text), S_OK) << script.error();
  // Keeping works value by value: Keep stays 0 although Order and Dll are added to the same key.
  ASSERT_EQ(script.Apply({{u"Folder", u"\\a\\"}}, RegistryScript::Existing::kKeep), S_OK) << script.error();
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", u"Keep"), 0u);
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", u"Order"), 9u);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", u"Dll"), Raw(u"\\a\\VBQRemindSvc.dll\0"));

  // Replacing, the default: every value is the script's.
  ASSERT_EQ(script.Apply({{u"Folder", u"\\b\\"}}), S_OK) << script.error();
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", u"Keep"), 1u);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", u"Dll"), Raw(u"\\b\\VBQRemindSvc.dll\0"));
}

TEST(RegistryScriptTest, BadInputNamesTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* message_part;
  };
  const Case cases[] = {
      {"\"a\"=\"b\"\n", 1, "must follow a key line"},
      {"[HKEY_USERS\\x]\n", 1, "unknown root key \"HKEY_USERS\""},
      {"; c\n[HKCU\\a\n", 2, "no closing ']'"},
      {"[HKCU\\a]\n\"v\" \"x\"\n", 2, "expected '='"},
      {"[HKCU\\a]\n\"v\"=dword:123456789\n", 2, "1 to 8 hexadecimal digits"},
      {"[HKCU\\a]\n\n\"v\"=dword:\n", 3, "1 to 8 hexadecimal digits"},
      {"[HKCU\\a]\n\"v\"=hex:1\n", 2, "two hexadecimal digits"},
      {"[HKCU\\a]\n\"v\"=hex:01,\n", 2, "expected a byte after ','"},
      {"[HKCU\\a]\n\"v\"=\"C:\\path\"\n", 2, "backslash"},
      {"[HKCU\\a]\n\"v\"=\"open\n", 2, "no closing quote"},
      {"[HKCU\\a]\n\"v\"=qword:1\n", 2, "unknown value"},
      {"[HKCU\\a]\n\"v\"=\"x\" y\n", 2, "unexpected text after the value"},
      {"[-HKCU\\a]\n\"v\"=\"x\"\n", 2, "key that is being deleted"},
      {"[-HKLM]\n", 1, "root key cannot be deleted"},
      {"[HKCU\\a\\\\b]\n", 1, "empty part"},
      {"[HKCU\\a]\nv=1\n", 2, "expected a key line"},
      {"[HKCU\\a]\n\"v\"=multi:\"a\",\n", 2, "multi: expected a quoted text"},
  };
  for (const Case& c : cases) {
    RegistryScript script;
    EXPECT_EQ(script.Parse(c.text), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << c.text;
    EXPECT_EQ(script.error_line(), c.line) << c.text;
    EXPECT_NE(script.error().find(c.message_part), std::string::npos) << script.error();
    // rfind with position 0 matches at the start only, so the message must begin with the line
    // number.
    EXPECT_EQ(script.error().rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << script.error();
    EXPECT_EQ(script.Apply(), S_OK);  // a failed parse leaves nothing to apply
  }
  // None of the bad scripts may leave its key behind, even where the key line itself was correct.
  HKEY key;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"a", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryScriptTest, UnknownVariableFailsAtApplyWithItsLine) {
  RegistryScript script;
  // Parse accepts both faulty references because variables are looked up later, in Apply.
  ASSERT_EQ(script.Parse("[HKCU\\Software\\X]\n\"A\"=\"1\"\n\"B\"=\"$(Missing)\"\n\"C\"=\"$(Broken\"\n"), S_OK);
  EXPECT_EQ(script.Apply(), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  EXPECT_EQ(script.error_line(), 3);
  EXPECT_NE(script.error().find("unknown variable $(Missing)"), std::string::npos);
  EXPECT_EQ(script.Apply({{u"Missing", u"m"}}), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  EXPECT_EQ(script.error_line(), 4);
  EXPECT_EQ(script.ParseFile("/nonexistent/script.reg"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

}  // namespace
