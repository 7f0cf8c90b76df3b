// Helpers of the device sync tests: data files with tasks made through the
// SQLite store, the file mappings in the registry as the desktop program
// writes them, and runs of the sync service stand-in (synchost) that load
// the real library in a process of its own.
#pragma once

#include "model/TodoItem.h"
#include "platform/base/Utf.h"
#include "platform/system/Registry.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devsync_test {

using vorbel::test::PlatformPathOfHost;

// The whole file's bytes; empty when it cannot be read.
inline std::string LoadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new SQLite data file at `host` with one task a caption.
inline void MakeDataFile(const std::filesystem::path& host, const std::vector<std::u16string>& captions) {
  CSQLiteDataProvider store;
  std::u16string path = PlatformPathOfHost(host);
  ASSERT_EQ(store.CreateDatabase(path.c_str(), nullptr, nullptr), S_OK);
  ASSERT_EQ(store.Open(path.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
  for (const std::u16string& caption : captions) {
    CTodoItem item;
    item.SetCaption(caption.c_str());
    ASSERT_EQ(item.CreateUID(), S_OK);
    LONGLONG version = 0;
    ASSERT_EQ(store.GetNextVersion(&version), S_OK);
    item.SetVer(version);
    ASSERT_EQ(store.SaveTodoItem(&item, FALSE), S_OK);
  }
  store.Close();
}

inline void AddTasks(const std::filesystem::path& host, const std::vector<std::u16string>& captions) {
  CSQLiteDataProvider store;
  std::u16string path = PlatformPathOfHost(host);
  ASSERT_EQ(store.Open(path.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
  for (const std::u16string& caption : captions) {
    CTodoItem item;
    item.SetCaption(caption.c_str());
    ASSERT_EQ(item.CreateUID(), S_OK);
    LONGLONG version = 0;
    ASSERT_EQ(store.GetNextVersion(&version), S_OK);
    item.SetVer(version);
    ASSERT_EQ(store.SaveTodoItem(&item, FALSE), S_OK);
  }
  store.Close();
}

// The captions and UIDs of the file's tasks, sorted.
inline std::vector<std::string> Tasks(const std::filesystem::path& host) {
  vorbel::test::RawDb db(host);
  return db.Rows("select Caption || '|' || UID from TodoItems where Caption <> '<Inbox>' order by Caption");
}

inline LONGLONG CurrentVersion(const std::filesystem::path& host) {
  vorbel::test::RawDb db(host);
  return std::stoll(db.Value("select PropValue from VorbelSys where PropName = 'NEXTVER'")) - 1;
}

struct Mapping {
  std::u16string desktop;
  std::u16string device;
  DWORD direction = 0;
  DWORD conflict = 0;
  LONGLONG desktopStamp = 0;
  LONGLONG deviceStamp = 0;
};

// Writes the mappings key of the partner bit as the desktop program does.
inline void WriteMappings(UINT partnerBit, const std::vector<Mapping>& mappings, DWORD keepTempFiles = 0) {
  std::u16string name = u"SOFTWARE\\VBQ\\Sync\\Mappings";
  if (partnerBit != 0) name += u"\\" + platform::Utf8ToUtf16(std::to_string(partnerBit));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  auto dword = [&](const std::u16string& value, DWORD data) {
    RegSetValueEx(key, value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), 4);
  };
  auto qword = [&](const std::u16string& value, LONGLONG data) {
    RegSetValueEx(key, value.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(&data), 8);
  };
  auto text = [&](const std::u16string& value, const std::u16string& data) {
    RegSetValueEx(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                  static_cast<DWORD>((data.size() + 1) * 2));
  };
  dword(u"MappingCount", static_cast<DWORD>(mappings.size()));
  dword(u"KeepTempFiles", keepTempFiles);
  for (size_t i = 0; i < mappings.size(); ++i) {
    std::u16string n = platform::Utf8ToUtf16(std::to_string(i));
    text(u"DevFile_" + n, mappings[i].device);
    text(u"DeskFile_" + n, mappings[i].desktop);
    dword(u"Direction_" + n, mappings[i].direction);
    dword(u"Conflict_" + n, mappings[i].conflict);
    qword(u"DevTS_" + n, mappings[i].deviceStamp);
    qword(u"DeskTS_" + n, mappings[i].desktopStamp);
  }
  RegCloseKey(key);
}

// Runs synchost with the library and the arguments; its "name=value" lines.
inline std::map<std::string, std::string> RunHost(const std::vector<std::string>& args, int* exitCode = nullptr) {
  vorbel::test::ProcessSpec spec;
  spec.argv = {SYNCHOST_PATH, args.at(0), DEVSYNC_LIBRARY_PATH};
  spec.argv.insert(spec.argv.end(), args.begin() + 1, args.end());
  spec.stdoutFile = vorbel::test::TempDir() / "synchost.out";
  int code = vorbel::test::WaitProcess(vorbel::test::StartProcess(spec));
  if (exitCode != nullptr) *exitCode = code;
  std::map<std::string, std::string> values;
  std::ifstream in(spec.stdoutFile);
  std::string line;
  while (std::getline(in, line)) {
    size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

}  // namespace devsync_test
