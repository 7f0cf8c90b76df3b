// The remote functions through the RAPI server stand-in (synchost rapi),
// with the real vbqutil doing the file work in a process of its own: buffers
// built byte by byte, outputs checked byte by byte, and results compared with
// what the exchange code gives in process.
#include "exchange/DiffExtractor.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/services/ServicesManager.h"
#include "platform/system/DeviceInfo.h"
#include "platform/system/Event.h"
#include "platform/system/Handle.h"
#include "platform/system/Path.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "tests/devsync/DevSyncFixture.h"
#include "tests/devsync/InstallFolder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace devsync_test;
using vorbel::test::TempDir;

std::filesystem::path HostPath(std::u16string path) {
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  return platform::Utf16ToUtf8(path);
}

// Reads an output buffer field by field.
class Output {
 public:
  explicit Output(std::string bytes) : bytes_(std::move(bytes)) {}
  DWORD U32() { return Take<DWORD>(); }
  LONGLONG U64() { return Take<LONGLONG>(); }
  std::u16string Text() {
    DWORD length = U32();
    if (length == 0) return u"";
    EXPECT_LE(pos_ + length, bytes_.size());
    std::u16string text(reinterpret_cast<const char16_t*>(bytes_.data() + pos_), length / 2);
    pos_ += length;
    EXPECT_EQ(text.back(), u'\0');
    text.pop_back();
    return text;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  template <typename T>
  T Take() {
    T value{};
    EXPECT_LE(pos_ + sizeof(T), bytes_.size());
    if (pos_ + sizeof(T) <= bytes_.size()) std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return value;
  }
  std::string bytes_;
  size_t pos_ = 0;
};

class RapiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = TempDir() / "Device.vbd";
    devicePath_ = PlatformPathOfHost(device_);
    // vbqutil lies in the Windows folder, the library in the install folder.
    setenv("VORBEL_WINDOWS", std::filesystem::path(VBQUTIL_PATH).parent_path().c_str(), 1);
    SetInstallDir(std::filesystem::path(DEVSYNC_LIBRARY_PATH).parent_path());
  }
  // Left set, the folder would hold for every later test in this process.
  void TearDown() override { unsetenv("VORBEL_WINDOWS"); }

  // Calls the export with the input; the output buffer, or nullopt for none.
  std::optional<std::string> Call(const std::string& name, const std::string& input) {
    std::filesystem::path in = TempDir() / "rapi.in";
    std::filesystem::path out = TempDir() / "rapi.out";
    std::ofstream(in, std::ios::binary | std::ios::trunc) << input;
    auto result = RunHost({"rapi", name, in.string(), out.string()});
    EXPECT_EQ(result["rapi"], "0x00000000") << name;
    if (result["output"] == "-1") return std::nullopt;
    return LoadBytes(out);
  }

  std::filesystem::path device_;
  std::u16string devicePath_;
};

TEST_F(RapiTest, DeviceIdIsThirtySixCharactersOfTheMachinesIdBytes) {
  auto output = Call("GetDeviceID", "");
  ASSERT_TRUE(output);
  Output out(*output);
  EXPECT_EQ(out.U32(), 1u);
  std::u16string id = out.Text();
  EXPECT_TRUE(out.AtEnd());
  ASSERT_EQ(id.size(), 36u);
  std::array<BYTE, 16> bytes{};
  ASSERT_TRUE(platform::DeviceIdBytes(bytes));
  char expected[40];
  DWORD first;
  WORD second, third;
  std::memcpy(&first, bytes.data(), 4);
  std::memcpy(&second, bytes.data() + 4, 2);
  std::memcpy(&third, bytes.data() + 6, 2);
  std::snprintf(expected, sizeof expected, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", first, second, third,
                bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  EXPECT_EQ(platform::Utf16ToUtf8(id), expected);
}

TEST_F(RapiTest, VersionsOfTheLibraryTheMainProgramBesideItAndTheUtility) {
  // The installation: the main program lies beside the library.
  auto output = Call("GetVersions", "");
  ASSERT_TRUE(output);
  ASSERT_EQ(output->size(), 16u);
  const BYTE installed[16] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(output->data(), installed, 16), 0);

  // A library with no main program beside it reports zeros for it.
  const std::filesystem::path alone = TempDir() / "libDevVBQSync.so";
  std::filesystem::copy_file(DEVSYNC_LIBRARY_PATH, alone);
  const std::filesystem::path in = TempDir() / "rapi.in";
  const std::filesystem::path out = TempDir() / "rapi.out";
  std::ofstream(in, std::ios::binary | std::ios::trunc).close();
  vorbel::test::ProcessSpec spec;
  spec.argv = {SYNCHOST_PATH, "rapi", alone.string(), "GetVersions", in.string(), out.string()};
  ASSERT_EQ(vorbel::test::WaitProcess(vorbel::test::StartProcess(spec)), 0);
  const std::string lone = LoadBytes(out);
  ASSERT_EQ(lone.size(), 16u);
  const BYTE noProgram[16] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(lone.data(), noProgram, 16), 0);
}

TEST_F(RapiTest, InputThatDoesNotParseGivesNoOutput) {
  const std::pair<const char*, std::string> cases[] = {
      {"CreateVBDFile", RapiBuffer().U32(1).bytes},                                       // shorter than 8
      {"CreateVBDFile", RapiBuffer().U32(1).U32(400).U32(0).bytes},                       // text past the end
      {"CreateVBDFile", RapiBuffer().U32(0).U32(0).bytes},                                // version 0: no path
      {"GetModifications", RapiBuffer().U32(1).U64(0).bytes},                             // shorter than 16
      {"GetModifications", RapiBuffer().U32(2).U64(0).Text(devicePath_).bytes},           // v2 without its flag
      {"GetHasModifications", RapiBuffer().U32(1).U64(0).U32(0xFFFFFFFF).bytes},          // huge length
      {"ApplyModifications", RapiBuffer().U32(1).Text(devicePath_).U32(2).U32(0).bytes},  // stamp missing
  };
  for (const auto& [name, input] : cases) EXPECT_FALSE(Call(name, input)) << name;
}

TEST_F(RapiTest, GetModificationsThroughTheUtilityMatchesTheExtractorInProcess) {
  MakeDataFile(device_, {u"Buy milk", u"Call Ann"});
  for (DWORD utf8 : {0u, 1u}) {
    auto output = Call("GetModifications", RapiBuffer().U32(2).U64(0).Text(devicePath_).U32(utf8).bytes);
    ASSERT_TRUE(output);
    Output out(*output);
    EXPECT_EQ(out.U32(), 1u);
    std::u16string dataset = out.Text();
    EXPECT_EQ(out.U64(), CurrentVersion(device_));
    EXPECT_EQ(out.U32(), 0u);
    EXPECT_EQ(out.Text(), u"");
    EXPECT_TRUE(out.AtEnd());

    // The same dataset as the extractor writes in process, but for the
    // program version of [SysVersions].
    std::filesystem::path local = TempDir() / "local.csv";
    std::filesystem::remove(local);
    CDiffExtractor extractor(devicePath_.c_str(), PlatformPathOfHost(local).c_str(), nullptr);
    LONGLONG highest = 0;
    ASSERT_TRUE(extractor.GetModified(0, &highest, nullptr, utf8, 0));
    std::string remote = LoadBytes(HostPath(dataset));
    std::string mine = LoadBytes(local);
    auto records = [&](const std::string& bytes) {
      std::u16string text = utf8 ? platform::Utf8ToUtf16(bytes)
                                 : std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
      size_t at = text.find(u"[TodoItems]");
      return at == std::u16string::npos ? std::u16string() : text.substr(at);
    };
    EXPECT_FALSE(records(mine).empty());
    EXPECT_EQ(records(remote), records(mine));
    std::filesystem::remove(HostPath(dataset));
  }
}

TEST_F(RapiTest, ApplyModificationsThroughTheUtilityAddsTheDesktopsTasksAndDeletesTheDataset) {
  MakeDataFile(device_, {u"On the device"});
  std::filesystem::path desktop = TempDir() / "Desktop.vbd";
  MakeDataFile(desktop, {u"From the desktop", u"Also from the desktop"});
  // The desktop may put the dataset anywhere; it is deleted after its use.
  std::filesystem::create_directories(vorbel::test::DocumentsDir() / "From the desktop");
  std::filesystem::path dataset = vorbel::test::DocumentsDir() / "From the desktop" / "upload.csv";
  CDiffExtractor extractor(PlatformPathOfHost(desktop).c_str(), PlatformPathOfHost(dataset).c_str(), nullptr);
  LONGLONG highest = 0;
  ASSERT_TRUE(extractor.GetModified(0, &highest, nullptr, TRUE, 0));

  const LONGLONG bigStamp = 5000000000LL;  // above 32 bits, reaches the utility unchanged
  auto output = Call("ApplyModifications",
                     RapiBuffer().U32(2).Text(devicePath_).Text(PlatformPathOfHost(dataset)).U64(bigStamp).U32(1).bytes);
  ASSERT_TRUE(output);
  Output out(*output);
  EXPECT_EQ(out.U32(), 1u);
  EXPECT_EQ(out.U32(), 0u);
  EXPECT_EQ(out.Text(), u"");
  EXPECT_TRUE(out.AtEnd());
  EXPECT_EQ(Tasks(device_).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(dataset));
}

// Every row of every table of a SQLite data file, each table's rows sorted.
std::map<std::string, std::vector<std::string>> FileRows(const std::filesystem::path& file) {
  vorbel::test::RawDb db(file);
  return vorbel::test::AllRows(db);
}

// What an upload of tasks, a context and links leaves in a data file: the
// tasks and contexts by caption and UID, and how many rows each table has.
std::vector<std::string> UploadedContent(const std::filesystem::path& file) {
  std::vector<std::string> content = Tasks(file);
  vorbel::test::RawDb db(file);
  for (const std::string& place : db.Rows("select Caption || '|' || UID from Places order by Caption"))
    content.push_back("context " + place);
  for (const auto& [table, rows] : FileRows(file)) content.push_back(table + ": " + std::to_string(rows.size()));
  return content;
}

// The desktop's tasks, context and links applied to the device's file while
// the file refuses every write to one table the apply writes, each in turn.
// Records are written one by one and those written before the refusal stay
// (the next sync applies the rest): the call must report the failure, and
// the same upload sent again once the cause is gone must leave the file
// holding everything once, as an apply that went through does.
TEST_F(RapiTest, ApplyModificationsThatTheFileRefusesReportsTheFailureAndLosesNothingOnTheNextTry) {
  MakeDataFile(device_, {u"On the device"});
  const std::filesystem::path desktop = TempDir() / "Desktop.vbd";
  MakeDataFile(desktop, {u"From the desktop", u"Also from the desktop"}, u"Office");
  const std::filesystem::path dataset = vorbel::test::DocumentsDir() / "upload.csv";
  CDiffExtractor extractor(PlatformPathOfHost(desktop).c_str(), PlatformPathOfHost(dataset).c_str(), nullptr);
  LONGLONG highest = 0;
  ASSERT_TRUE(extractor.GetModified(0, &highest, nullptr, TRUE, 0));
  const std::string datasetBytes = LoadBytes(dataset);
  const std::string deviceBytes = LoadBytes(device_);
  // The upload, sent (again); the result code of the call.
  auto apply = [&]() -> DWORD {
    StoreBytes(dataset, datasetBytes);
    auto output = Call("ApplyModifications",
                       RapiBuffer().U32(2).Text(devicePath_).Text(PlatformPathOfHost(dataset)).U64(0).U32(1).bytes);
    if (!output) return 0xFFFFFFFF;
    Output out(*output);
    EXPECT_EQ(out.U32(), 1u);
    const DWORD code = out.U32();
    EXPECT_EQ(out.Text().empty(), code == 0) << "an error text comes with a failure, and only with one";
    return code;
  };

  // The tables an apply that goes through writes, and what it leaves.
  const auto untouched = FileRows(device_);
  ASSERT_EQ(apply(), 0u);
  const std::vector<std::string> whole = UploadedContent(device_);
  std::vector<std::string> tables;
  for (const auto& [table, rows] : FileRows(device_)) {
    if (untouched.at(table) != rows) tables.push_back(table);
  }
  ASSERT_GE(tables.size(), 3u) << "tasks, context and links";

  for (const std::string& table : tables) {
    SCOPED_TRACE("every write to " + table + " refused");
    StoreBytes(device_, deviceBytes);
    const char* changes[] = {"insert", "update", "delete"};
    {
      vorbel::test::RawDb db(device_);
      for (const char* change : changes) {
        db.Exec(std::string("create trigger refuse_") + change + " before " + change + " on \"" + table +
                "\" begin select raise(abort, 'the disk is full'); end");
      }
    }
    const auto refused = FileRows(device_).at(table);
    EXPECT_TRUE(FAILED(static_cast<HRESULT>(apply()))) << "the failure reported as success";
    EXPECT_EQ(FileRows(device_).at(table), refused);
    {
      vorbel::test::RawDb db(device_);
      for (const char* change : changes) db.Exec(std::string("drop trigger refuse_") + change);
    }
    EXPECT_EQ(apply(), 0u) << "sent again";
    EXPECT_EQ(UploadedContent(device_), whole);
  }
}

TEST_F(RapiTest, ApplyModificationsRefusesAFileThatIsNoDatasetAndLeavesItAsItIs) {
  MakeDataFile(device_, {u"On the device"});
  const std::filesystem::path folder = vorbel::test::DocumentsDir();
  std::filesystem::path utf16 = folder / "utf16.csv";
  CDiffExtractor extractor(devicePath_.c_str(), PlatformPathOfHost(utf16).c_str(), nullptr);
  LONGLONG highest = 0;
  ASSERT_TRUE(extractor.GetModified(0, &highest, nullptr, FALSE, 0));
  StoreBytes(folder / "diary.txt", "Dear diary,\r\n");
  StoreBytes(folder / "system.ini", Utf16Bytes(u"[boot]\r\nshell=explorer\r\n"));
  StoreBytes(folder / "empty.csv", "");
  const struct {
    const char* what;
    std::filesystem::path file;
    DWORD utf8;
  } cases[] = {
      {"the data file", device_, 0},
      {"the data file, UTF-8", device_, 1},
      {"a text", folder / "diary.txt", 1},
      {"a file whose section no dataset has", folder / "system.ini", 0},
      {"an empty file", folder / "empty.csv", 0},
      {"a UTF-16 dataset said to be UTF-8", utf16, 1},
  };
  for (const auto& c : cases) {
    const std::string file = LoadBytes(c.file);
    const std::string data = LoadBytes(device_);
    const auto documents = FolderBytes(folder);
    auto output = Call("ApplyModifications",
                       RapiBuffer().U32(2).Text(devicePath_).Text(PlatformPathOfHost(c.file)).U64(0).U32(c.utf8).bytes);
    ASSERT_TRUE(output) << c.what;
    Output out(*output);
    EXPECT_EQ(out.U32(), 1u);
    EXPECT_EQ(out.U32(), static_cast<DWORD>(E_INVALIDARG)) << c.what;
    EXPECT_NE(out.Text(), u"") << c.what;
    EXPECT_TRUE(std::filesystem::exists(c.file)) << c.what << ": deleted";
    EXPECT_TRUE(LoadBytes(c.file) == file) << c.what << ": changed";
    EXPECT_TRUE(LoadBytes(device_) == data) << c.what << ": the data file changed";
    EXPECT_TRUE(FolderBytes(folder) == documents) << c.what << ": a file changed";
  }
  // A dataset that is not there: the system's word for it.
  auto output = Call("ApplyModifications",
                     RapiBuffer().U32(1).Text(devicePath_).Text(PlatformPathOfHost(folder / "none.csv")).U64(0).bytes);
  ASSERT_TRUE(output);
  Output missing(*output);
  EXPECT_EQ(missing.U32(), 1u);
  EXPECT_EQ(missing.U32(), static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
  EXPECT_NE(missing.Text(), u"");
}

TEST_F(RapiTest, AFailedGetModificationsLeavesNoEmptyDatasetFile) {
  // The files of the call itself are there before, so that only what the
  // library leaves would show.
  for (const char* name : {"rapi.in", "rapi.out", "synchost.out"}) StoreBytes(TempDir() / name, "");
  const std::vector<std::string> before = FolderNames(TempDir());
  const std::u16string missing = PlatformPathOfHost(TempDir() / "Missing.vbd");
  auto output = Call("GetModifications", RapiBuffer().U32(1).U64(0).Text(missing).bytes);
  ASSERT_TRUE(output);
  Output out(*output);
  EXPECT_EQ(out.U32(), 1u);
  EXPECT_EQ(out.Text(), u"");  // no dataset file
  EXPECT_EQ(out.U64(), 0);
  EXPECT_TRUE(FAILED(static_cast<HRESULT>(out.U32())));
  EXPECT_NE(out.Text(), u"");
  EXPECT_TRUE(out.AtEnd());
  EXPECT_EQ(FolderNames(TempDir()), before);
}

// The utility writes its response line by line: one ended (killed) before
// its HRESULT line did not tell the outcome, and the call reports a failure,
// never the success of a line that is not there.
TEST_F(RapiTest, AResponseCutShortBeforeItsResultIsAFailure) {
  MakeDataFile(device_, {u"Task"});
  // In the utility's place: a program that writes the first lines of a
  // response over the request and is killed.
  const std::filesystem::path windows = TempDir() / "windows";
  const std::filesystem::path cut = TempDir() / "cut.response";
  std::filesystem::create_directories(windows);
  std::ofstream(windows / "vbqutil") << "#!/bin/sh\n"
                                     << "response=$(printf '%s' \"$2\" | tr '\\\\' '/')\n"
                                     << "cat '" << cut.string() << "' > \"$response\"\n"
                                     << "kill -KILL $$\n";
  std::filesystem::permissions(windows / "vbqutil", std::filesystem::perms::owner_all);
  setenv("VORBEL_WINDOWS", windows.c_str(), 1);
  const struct {
    const char* function;
    std::string input;
    std::u16string written;  // the lines before the HRESULT's
  } cases[] = {
      {"GetModifications", RapiBuffer().U32(1).U64(0).Text(devicePath_).bytes, u"12345\r\n"},
      {"GetHasModifications", RapiBuffer().U32(1).U64(0).Text(devicePath_).bytes, u"1\r\n12345\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    StoreBytes(cut, Utf16Bytes(c.written));
    auto output = Call(c.function, c.input);
    ASSERT_TRUE(output);
    Output out(*output);
    EXPECT_EQ(out.U32(), 1u);
    if (std::string(c.function) == "GetModifications") {
      out.Text();
      out.U64();
    } else {
      out.U32();
      out.U64();
    }
    EXPECT_TRUE(FAILED(static_cast<HRESULT>(out.U32())));
  }
}

TEST_F(RapiTest, HasModificationsAndCreateThroughTheUtility) {
  MakeDataFile(device_, {u"Task"});
  const LONGLONG current = CurrentVersion(device_);
  for (LONGLONG since : {LONGLONG{0}, current}) {
    auto output = Call("GetHasModifications", RapiBuffer().U32(1).U64(since).Text(devicePath_).bytes);
    ASSERT_TRUE(output);
    Output out(*output);
    EXPECT_EQ(out.U32(), 1u);
    EXPECT_EQ(out.U32(), since < current ? 1u : 0u);
    EXPECT_EQ(out.U64(), current);
    EXPECT_EQ(out.U32(), 0u);
    EXPECT_EQ(out.Text(), u"");
  }

  std::u16string created = PlatformPathOfHost(TempDir() / "New.vbd");
  auto output = Call("CreateVBDFile", RapiBuffer().U32(1).Text(created).bytes);
  ASSERT_TRUE(output);
  Output out(*output);
  EXPECT_EQ(out.U32(), 2u);
  EXPECT_EQ(out.U32(), 0u);
  EXPECT_EQ(out.Text(), u"");
  EXPECT_EQ(out.Text(), created);
  EXPECT_TRUE(std::filesystem::exists(TempDir() / "New.vbd"));

  // A file that cannot be made: the failure and the system's text.
  std::u16string impossible = PlatformPathOfHost(TempDir() / "no" / "such" / "folder.vbd");
  output = Call("CreateVBDFile", RapiBuffer().U32(1).Text(impossible).bytes);
  ASSERT_TRUE(output);
  Output failed(*output);
  EXPECT_EQ(failed.U32(), 2u);
  EXPECT_TRUE(FAILED(static_cast<HRESULT>(failed.U32())));
}

TEST_F(RapiTest, UtilityRefusesALibraryOutsideTheInstallFolderAndIncompleteRequests) {
  auto runUtility = [](const std::string& verb, const std::vector<std::u16string>& lines) {
    std::filesystem::path request = TempDir() / "request.txt";
    std::u16string text;
    for (const auto& line : lines) text += line + u"\r\n";
    std::ofstream(request, std::ios::binary | std::ios::trunc)
        << std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    vorbel::test::ProcessSpec spec;
    spec.argv = {VBQUTIL_PATH, verb, request.string()};
    return static_cast<DWORD>(vorbel::test::WaitProcess(vorbel::test::StartProcess(spec)));
  };
  MakeDataFile(device_, {u"Task"});
  std::u16string response = PlatformPathOfHost(TempDir() / "request.txt");
  // Linux exit statuses keep 8 bits of the HRESULT; the library reads all 32.
  EXPECT_EQ(runUtility("checkfilehasmodifications", {devicePath_, u"\\tmp\\evil.so", response}), 0x05u);
  EXPECT_EQ(runUtility("getfilemodifications", {devicePath_, PlatformPathOfHost(DEVSYNC_LIBRARY_PATH), response}),
            0x57u);
}

TEST_F(RapiTest, WakeupSetsTheReminderServiceEvent) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, u"VBQREMNOTIFY");
  ASSERT_NE(event, nullptr);
  vorbel::test::ProcessSpec spec;
  spec.argv = {VBQUTIL_PATH, "wakeup"};
  pid_t pid = vorbel::test::StartProcess(spec);
  EXPECT_EQ(WaitForSingleObject(event, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(vorbel::test::WaitProcess(pid), 0);
  CloseHandle(event);
}

}  // namespace

namespace {

TEST(VBQUtilTest, StartServiceInstallsAndStartsTheReminderService) {
  std::u16string install = platform::PlatformPath(SERVICES_INSTALL_DIR) + u"\\";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                static_cast<DWORD>((install.size() + 1) * 2));
  RegCloseKey(key);
  ASSERT_EQ(FindWindow(u"VBQRem_Notify_Class", nullptr), nullptr);

  vorbel::test::ProcessSpec spec;
  spec.argv = {VBQUTIL_PATH, "startservice"};
  EXPECT_EQ(vorbel::test::WaitProcess(vorbel::test::StartProcess(spec)), 0);
  EXPECT_NE(FindWindow(u"VBQRem_Notify_Class", nullptr), nullptr);
  // The service key is there now, Keep on.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  HWND host = FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr);
  if (host != nullptr) PostMessage(host, WM_CLOSE, 0, 0);
  for (int i = 0; i < 1000 && FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr) != nullptr; ++i) Sleep(10);
}

}  // namespace
