// Helpers of the device sync tests: data files with tasks made through the
// SQLite store, the file mappings in the registry as the desktop program
// writes them, and runs of the sync service stand-in (synchost) that load
// the real library in a process of its own.
#pragma once

#include "exchange/DatasetFormat.h"
#include "model/PlaceItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "platform/base/Utf.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/system/Registry.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

inline void StoreBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A remote function's input buffer, built field by field; a text goes as
// its byte length and its UTF-16 units with the terminating zero.
class RapiBuffer {
 public:
  RapiBuffer& U32(DWORD value) { return Raw(&value, 4); }
  RapiBuffer& U64(LONGLONG value) { return Raw(&value, 8); }
  RapiBuffer& Text(const std::u16string& text) {
    U32(static_cast<DWORD>((text.size() + 1) * 2));
    return Raw(text.c_str(), (text.size() + 1) * 2);
  }
  RapiBuffer& Raw(const void* data, size_t size) {
    bytes.append(static_cast<const char*>(data), size);
    return *this;
  }
  std::string bytes;
};

// The text's UTF-16 little-endian bytes, as the streams and datasets carry it.
inline std::string Utf16Bytes(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// A new SQLite data file at `host` with one task a caption; with a context
// caption, also that context, linked to every task.
inline void MakeDataFile(const std::filesystem::path& host, const std::vector<std::u16string>& captions,
                         const std::u16string& context = u"") {
  CSQLiteDataProvider store;
  std::u16string path = PlatformPathOfHost(host);
  ASSERT_EQ(store.CreateDatabase(path.c_str(), nullptr, nullptr), S_OK);
  ASSERT_EQ(store.Open(path.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
  LONGLONG version = 0;
  CPlaceItem place;
  if (!context.empty()) {
    place.SetCaption(context.c_str());
    ASSERT_EQ(place.GenerateUID(), S_OK);
    ASSERT_EQ(store.GetNextVersion(&version), S_OK);
    place.SetVer(version);
    ASSERT_EQ(store.SavePlace(&place), S_OK);
    ASSERT_GT(place.GetID(), 0);
  }
  for (const std::u16string& caption : captions) {
    CTodoItem item;
    item.SetCaption(caption.c_str());
    ASSERT_EQ(item.CreateUID(), S_OK);
    ASSERT_EQ(store.GetNextVersion(&version), S_OK);
    item.SetVer(version);
    ASSERT_EQ(store.SaveTodoItem(&item, FALSE), S_OK);
    if (!context.empty()) {
      CTodoItemPlace link;
      link.SetTodoItemID(item.GetID());
      link.SetPlaceID(place.GetID());
      ASSERT_EQ(store.SaveTodoItemPlace(&link), S_OK);
    }
  }
  store.Close();
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Every file under a folder with its bytes, but those named in `skip`.
inline std::map<std::string, std::string> FolderBytes(const std::filesystem::path& folder,
                                                      const std::vector<std::string>& skip = {}) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (entry.is_regular_file() && std::find(skip.begin(), skip.end(), name) == skip.end()) {
      files[entry.path().string()] = LoadBytes(entry.path());
    }
  }
  return files;
}

// The head of an upload: the mappings table with the one current row, the
// paths quoted as the dataset writers quote every text.
inline std::u16string MappingsTable(const std::u16string& desktop, const std::u16string& device, LONGLONG desktopSince,
                                    LONGLONG deviceStamp) {
  std::u16string text = u"[mappings]\r\nDesktop,Device,Direction,Conflict,DesktopMinTimestamp,DeviceMinTimestamp,"
                        u"IsCurrent\r\n";
  AppendQuotedValue(text, desktop.c_str());
  text += u",";
  AppendQuotedValue(text, device.c_str());
  text += u",0,0," + platform::Utf8ToUtf16(std::to_string(desktopSince)) + u"," +
          platform::Utf8ToUtf16(std::to_string(deviceStamp)) + u",1\r\n";
  return text;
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

// Switches the library's log on for the mappings of the partner bit, as its
// own setting does there.
inline void SwitchMappingLogOn(UINT partnerBit) {
  const std::u16string name = u"SOFTWARE\\VBQ\\Sync\\Mappings\\" + platform::Utf8ToUtf16(std::to_string(partnerBit));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const DWORD on = 1;
  RegSetValueEx(key, u"LogEnabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
  RegCloseKey(key);
}

// Runs synchost with the library (the built one unless given) and the
// arguments; its "name=value" lines. Its errors go to `stderrFile` when given.
inline std::map<std::string, std::string> RunHost(const std::vector<std::string>& args, int* exitCode = nullptr,
                                                  const std::string& library = DEVSYNC_LIBRARY_PATH,
                                                  const std::filesystem::path& stderrFile = {}) {
  vorbel::test::ProcessSpec spec;
  spec.argv = {SYNCHOST_PATH, args.at(0), library};
  spec.argv.insert(spec.argv.end(), args.begin() + 1, args.end());
  spec.stdoutFile = vorbel::test::TempDir() / "synchost.out";
  spec.stderrFile = stderrFile;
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

// A download stream: the header's name and stamp, and the dataset after it.
struct Stream {
  std::u16string name;
  LONGLONG stamp = 0;
  std::string dataset;  // UTF-16 bytes
};

// Reads a download stream, checking its header against its size.
inline bool ParseStream(const std::string& bytes, Stream* stream) {
  if (bytes.size() < 27 || bytes.compare(0, 7, "VBQSYNC") != 0) return false;
  DWORD headerSize, dataSize, nameLength;
  std::memcpy(&headerSize, bytes.data() + 7, 4);
  std::memcpy(&dataSize, bytes.data() + 11, 4);
  std::memcpy(&nameLength, bytes.data() + 15, 4);
  if (headerSize != 27 + 2 * nameLength || headerSize + dataSize != bytes.size()) return false;
  stream->name.assign(reinterpret_cast<const char16_t*>(bytes.data() + 19), nameLength);
  std::memcpy(&stream->stamp, bytes.data() + 19 + 2 * nameLength, 8);
  stream->dataset = bytes.substr(headerSize);
  return true;
}

// A window of the program's notify class on this thread, served by
// `procedure` (a send to it is a direct call); gone with the object.
class NotifyStandIn {
 public:
  explicit NotifyStandIn(WNDPROC procedure) {
    WNDCLASS wc{};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = u"VBQ_Notify_Class";
    // Registered already, the class would bring another procedure to the window.
    m_registered = RegisterClass(&wc) != 0;
    EXPECT_TRUE(m_registered) << "the notify class is registered already in this process";
    m_window = CreateWindow(u"VBQ_Notify_Class", u"VBQ_Notify_Window", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                            nullptr);
    EXPECT_NE(m_window, nullptr);
  }
  ~NotifyStandIn() {
    DestroyWindow(m_window);
    if (m_registered) UnregisterClass(u"VBQ_Notify_Class", nullptr);
  }
  NotifyStandIn(const NotifyStandIn&) = delete;
  NotifyStandIn& operator=(const NotifyStandIn&) = delete;

 private:
  bool m_registered = false;
  HWND m_window = nullptr;
};

}  // namespace devsync_test
