// The reminder service stand-in, started through the services host as a real
// process, and what the main program tells it: the file brackets, and one
// item notification (with the task's byte record) for every reminder that a
// completion or deletion through the model changes. Also the controller's
// start and stop rules and the refusal of malformed blocks.
#include "app/ReminderNotifications.h"
#include "app/ReminderServiceNotifier.h"
#include "app/ReminderSvcController.h"
#include "model/ReminderItem.h"
#include "platform/base/Utf.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/services/ServicesManager.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "platform/system/Thread.h"
#include "tests/app/TaskCommands.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorbel::test::HomeDir;
using vorbel::test::TaskCommandTest;

// The controller hands these back as plain DWORD results: 5023 when there is no service window to
// show or no library to unload, 1058 when Keep is 0 and the start is not forced.
constexpr DWORD ERROR_INVALID_STATE = 5023;
constexpr DWORD ERROR_SERVICE_DISABLED = 1058;

// The size of a registry text is given in bytes and includes its terminating zero: a folder of 4
// characters is stored as (4 + 1) * 2 = 10 bytes. A failed ASSERT leaves only this helper, not the
// test that called it.
void SetInstallDir(const std::u16string& folder) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", 0, nullptr, 0, 0,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD size = static_cast<DWORD>((folder.size() + 1) * sizeof(char16_t));
  ASSERT_EQ(RegSetValueEx(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Opens the key without creating it, so CReminderSvcController::Install, run by SetUp, must have
// come first. The cases set their values before they call Start.
void SetServiceValue(LPCTSTR name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, 0, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// As SetServiceValue, but for text; the byte count again includes the terminating zero.
void SetServiceText(LPCTSTR name, LPCTSTR text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, 0, &key), ERROR_SUCCESS);
  const DWORD size = static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Returns 99 when the key or the value cannot be read, so that a failed read cannot pass for the 0
// a case expects.
DWORD ReadKeep() {
  HKEY key = nullptr;
  DWORD keep = 99;
  DWORD size = sizeof(keep);
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", 0, 0, &key) != ERROR_SUCCESS) return keep;
  RegQueryValueEx(key, u"Keep", nullptr, nullptr, reinterpret_cast<BYTE*>(&keep), &size);
  RegCloseKey(key);
  return keep;
}

// Two capital digits for each byte, the high half first: 0x3F becomes "3F". The journal writes its
// records in the same form, and the comparison is by text.
std::string Hex(const std::vector<BYTE>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (BYTE b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// Gives the record of the task as it is at this moment. Call it between the commands, since the
// next one may change the task again.
std::string RecordHex(const CTodoItem* item) {
  std::vector<BYTE> bytes(item->GetByteSize());
  item->ToByteArray(bytes.data());
  return Hex(bytes);
}

// Installs the service in the registry and a notifier on the context, but starts nothing: each
// case chooses between a start in the host, a direct start in this process, or none.
class ReminderServiceTest : public TaskCommandTest {
 protected:
  // The base class goes first because the notifier is built on its context. The install folder is
  // where the host looks for the library, so it is set before any case can call Start.
  void SetUp() override {
    TaskCommandTest::SetUp();
    SetInstallDir(platform::PlatformPath(SERVICES_INSTALL_DIR));
    ASSERT_EQ(CReminderSvcController::Install(), 0u);
    m_serviceNotifier = std::make_unique<CReminderServiceNotifier>(&Context());
    m_notifierInstalled.emplace(m_serviceNotifier.get());
  }

  // Whatever the case did, the next finds no service: none in a host, and no
  // service library left in this process by a case that ended between
  // Direct_Init and Direct_Deinit (its window would answer the next case).
  void TearDown() override {
    // The notifier was built with the address of the context, so it is taken out before the base
    // class tears down. The results of the next two calls are ignored: both return an error when a
    // case has already stopped its service or never started one.
    m_notifierInstalled.reset();
    CReminderSvcController::Direct_Deinit();
    CReminderSvcController::Stop();
    CloseHost();
    TaskCommandTest::TearDown();
  }

  // Ends the services host that ActivateService started, and waits for its
  // window to go.
  static void CloseHost() {
    // No host window is a normal outcome, as for cases that run the library directly. PostMessage
    // returns before the window has handled WM_CLOSE, hence the wait.
    HWND host = FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr);
    if (host == nullptr) return;
    PostMessage(host, WM_CLOSE, 0, 0);
    EXPECT_TRUE(vorbel::test::WaitUntil("the services host closed",
                                        [] { return FindWindow(platform::SERVICES_HOST_WINDOW_CLASS, nullptr) == nullptr; }));
  }

  // Reads the whole file again at each call, so a caller can poll it. A missing file gives an
  // empty list.
  static std::vector<std::string> Journal() {
    std::vector<std::string> lines;
    std::ifstream in(HomeDir() / "VBQRemindSvc.journal");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The journal's lines since the service started (after "init").
  static std::vector<std::string> Told() {
    // Only an "init" on the first line is dropped; a later one would stay and show up in the
    // comparison.
    std::vector<std::string> lines = Journal();
    if (!lines.empty() && lines.front() == "init") lines.erase(lines.begin());
    return lines;
  }

  // An empty journal gives an empty text instead of a call to back() on an empty list, which makes
  // this usable inside WaitUntil.
  static std::string LastTold() {
    const std::vector<std::string> lines = Told();
    return lines.empty() ? std::string() : lines.back();
  }

  std::string File() const { return platform::Utf16ToUtf8(Path()); }

  // Declared before the object that installs it, and so destroyed after it.
  std::unique_ptr<CReminderServiceNotifier> m_serviceNotifier;
  std::optional<CScopedReminderNotifier> m_notifierInstalled;
};

// Compares the whole journal in order at the end, so a notification that is missing, doubled or
// out of place fails the case as much as a wrong one.
TEST_F(ReminderServiceTest, TheServiceHearsTheBracketsAndEveryReminderChangeOfTheModel) {
  CTodoItem* bills = AddTask(u"Pay the bills");
  bills->SetDueDateTime(vorbel::test::kDue);
  SaveTask(bills);
  // DATE counts days, so 1.0 / 24 is one hour before the due time.
  AddReminder(bills, DATE(vorbel::test::kDue) - 1.0 / 24);
  CTodoItem* car = AddTask(u"Wash the car");
  AddReminder(car, DATE(vorbel::test::kDue));
  LoadFromFile();

  ASSERT_EQ(CReminderSvcController::Start(FALSE), 0u);
  ASSERT_NE(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr);
  EXPECT_EQ(Journal(), std::vector<std::string>{"init"});

  // The create pair lies inside the reload pair. The journal shows the codes in the order of the
  // calls: 131, 133, 134, 132. A result of 1 means the service took the block.
  EXPECT_EQ(NotifyReminderServiceReloadStart(Path()), 1);
  EXPECT_EQ(NotifyReminderServiceCreateStart(Path()), 1);
  EXPECT_EQ(NotifyReminderServiceCreateEnd(Path()), 1);
  EXPECT_EQ(NotifyReminderServiceReloadEnd(Path()), 1);
  EXPECT_EQ(PostToReminderService(WM_REM_REFRESH, 0, REM_REFRESH_MARKER), TRUE);
  // A message sent later may be handled before the posted one: wait for it.
  ASSERT_TRUE(vorbel::test::WaitUntil("the refresh written down", [] { return LastTold() == "refresh"; }));

  // LoadFromFile put a new tree in the context, so the pointers from AddTask are no longer the
  // tasks the commands work on.
  bills = Find(u"Pay the bills");
  car = Find(u"Wash the car");
  ASSERT_NE(bills, nullptr);
  ASSERT_NE(car, nullptr);
  // The numbers are read now because the car task is deleted before the expected lines are put
  // together.
  const LONG billsReminder = bills->GetReminder()->GetID();
  const LONG carReminder = car->GetReminder()->GetID();
  ASSERT_EQ(SetComplete(bills, TRUE), S_OK);
  // Taken before the undo, which changes the record; the size goes with it because the journal
  // line shows both.
  const std::string completed = RecordHex(bills);
  const std::string completedSize = std::to_string(bills->GetByteSize());
  ASSERT_EQ(UndoStep(), S_OK);
  bills = Find(u"Pay the bills");
  const std::string reopened = RecordHex(bills);
  const std::string reopenedSize = std::to_string(bills->GetByteSize());
  ASSERT_EQ(DeleteTask(car), S_OK);
  EXPECT_EQ(CReminderSvcController::ShowRemindersWindow(), 1);

  const std::string file = File();
  // An item line holds the code 260, the kind of change (3 changed, 1 removed), the reminder's
  // number, the record size and the record. A removal carries no record, so its line ends in "0 "
  // with the space kept. The bill's reminder has the same number before and after the undo.
  const std::vector<std::string> expected = {
      "131 " + file,
      "133 " + file,
      "134 " + file,
      "132 " + file,
      "refresh",
      "260 3 " + std::to_string(billsReminder) + " " + completedSize + " " + completed,
      "260 3 " + std::to_string(billsReminder) + " " + reopenedSize + " " + reopened,
      "260 1 " + std::to_string(carReminder) + " 0 ",
      "activate",
  };
  EXPECT_EQ(Told(), expected);
  // Were the two records equal, the lines above could not tell the completion from its undo.
  EXPECT_NE(completed, reopened);

  EXPECT_EQ(CReminderSvcController::Stop(), 0u);
  EXPECT_EQ(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr);
  EXPECT_EQ(Journal().back(), "deinit");
}

TEST_F(ReminderServiceTest, MalformedBlocksAreRefusedBeforeAnythingIsRead) {
  ASSERT_EQ(CReminderSvcController::Start(FALSE), 0u);
  // The size is the real length of the block, while n is the record length that an item block
  // claims. With terminated false the path is filled up to its end.
  struct Case {
    const char* what;
    ULONG_PTR code;
    size_t size;
    DWORD version;
    bool terminated;
    DWORD n;
  };
  // The lengths sit right beside the valid ones: 10 bytes follow the fixed part where 11 are
  // claimed. With 0xFFFFFFFF, a sum in 32 bits would wrap to REM_ITEM_FIXED_SIZE - 1 and seem to
  // fit.
  const Case cases[] = {
      {"file block one byte short", REM_DATA_RELOAD_START, REM_FILE_MESSAGE_SIZE - 1, 1, true, 0},
      {"file block one byte long", REM_DATA_RELOAD_END, REM_FILE_MESSAGE_SIZE + 1, 1, true, 0},
      {"file block of another version", REM_FILE_CREATE_START, REM_FILE_MESSAGE_SIZE, 2, true, 0},
      {"file path without its zero", REM_FILE_CREATE_END, REM_FILE_MESSAGE_SIZE, 1, false, 0},
      {"item block shorter than its fixed part", REM_ITEM_NOTIFY, REM_ITEM_FIXED_SIZE - 1, 1, true, 0},
      {"item record longer than the block", REM_ITEM_NOTIFY, REM_ITEM_FIXED_SIZE + 10, 1, true, 11},
      {"item record size near the top of its range", REM_ITEM_NOTIFY, REM_ITEM_FIXED_SIZE, 1, true, 0xFFFFFFFF},
      {"unknown code", 999, 16, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A block of zeros already holds an empty, terminated path; only the version and the fields
    // under test are written over it.
    std::vector<BYTE> block(c.size, 0);
    if (c.size >= 4) std::memcpy(block.data(), &c.version, 4);
    if (!c.terminated) {
      // Sets the low byte of each UTF-16 unit and leaves the high byte 0, so every unit reads as
      // 'x' and none ends the path. The bounds on i + 1 keep both bytes of a unit inside the
      // block.
      for (size_t i = REM_FILE_OFFSET; i + 1 < REM_FILE_MESSAGE_SIZE && i + 1 < c.size; i += 2) block[i] = 'x';
    }
    // The kind is "changed", which carries a record, so that the claimed size matters. A block too
    // short for the size field gets neither value.
    if (c.size >= REM_ITEM_SIZE_OFFSET + 4) {
      std::memcpy(block.data() + REM_ITEM_KIND_OFFSET, &REM_CHANGE_CHANGED, 4);
      std::memcpy(block.data() + REM_ITEM_SIZE_OFFSET, &c.n, 4);
    }
    COPYDATASTRUCT data = {c.code, static_cast<DWORD>(block.size()), block.data()};
    // The send returns the service's answer, so the journal line is there at once and needs no
    // wait.
    EXPECT_EQ(SendToReminderService(&data), 0);
    EXPECT_EQ(Told().back(), "refused " + std::to_string(c.code) + " " + std::to_string(c.size));
  }
  // Any marker but REM_REFRESH_MARKER is refused. This message is posted, not sent, so the case
  // has to wait for its line.
  PostToReminderService(WM_REM_REFRESH, 0, 12345);
  ASSERT_TRUE(vorbel::test::WaitUntil("the refresh refused", [] { return LastTold() == "refused refresh 0"; }));
  // A removed reminder's block is 539 bytes and is taken.
  EXPECT_EQ(::NotifyReminderServiceItemChange(Path(), REM_CHANGE_REMOVED, 7, nullptr), 1);
  // The refusal is now the last line but one, so the accepted block added exactly one line.
  EXPECT_EQ(Told().end()[-2], "refused refresh 0");
  EXPECT_EQ(Told().back(), "260 1 7 0 ");
}

// A forced start passes over Keep without writing it back, so a later unforced start would be
// refused again.
TEST_F(ReminderServiceTest, KeepZeroStartsOnlyWhenForcedAndStaysZero) {
  SetServiceValue(u"Keep", 0);
  EXPECT_EQ(CReminderSvcController::Start(FALSE), ERROR_SERVICE_DISABLED);
  EXPECT_EQ(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr);
  EXPECT_EQ(CReminderSvcController::Start(TRUE), 0u);
  EXPECT_NE(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr);
  EXPECT_EQ(ReadKeep(), 0u);
}

// With Index 2 the service does not answer to index 0. Stop has to find it without being told the
// index.
TEST_F(ReminderServiceTest, StopFindsTheServiceUnderItsIndex) {
  SetServiceValue(u"Index", 2);
  ASSERT_EQ(CReminderSvcController::Start(FALSE), 0u);
  EXPECT_EQ(CReminderSvcController::StopByDeviceName(u"VBQ", 0), FALSE);
  EXPECT_EQ(CReminderSvcController::Stop(), 0u);
  EXPECT_EQ(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr);
  // Nothing left to stop: the error of the last try.
  EXPECT_NE(CReminderSvcController::Stop(), 0u);
}

// A name with a folder part is refused with ERROR_INVALID_NAME, whether it climbs with "..",
// starts at the root or uses forward slashes. A plain name passes that check and fails only
// because there is no such file, so just a nonzero result is expected there.
TEST_F(ReminderServiceTest, TheHostLoadsLibrariesOnlyFromTheInstallFolder) {
  for (LPCTSTR dll : {u"..\\VBQRemindSvc.dll", u"\\tmp\\VBQRemindSvc.dll", u"/tmp/VBQRemindSvc.dll"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(dll));
    SetServiceText(u"Dll", dll);
    EXPECT_EQ(CReminderSvcController::Start(FALSE), static_cast<DWORD>(ERROR_INVALID_NAME));
  }
  SetServiceText(u"Dll", u"Missing.dll");
  EXPECT_NE(CReminderSvcController::Start(FALSE), 0u);
  EXPECT_EQ(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr);
}

// A notification without a service gives 0, while the window call gives an error code in place of
// its usual 1.
TEST_F(ReminderServiceTest, WithoutTheServiceNothingIsSentAndTheWindowIsMissing) {
  EXPECT_EQ(NotifyReminderServiceReloadStart(Path()), 0);
  EXPECT_EQ(CReminderSvcController::ShowRemindersWindow(), static_cast<LRESULT>(ERROR_INVALID_STATE));
  EXPECT_EQ(CReminderSvcController::Direct_Deinit(), ERROR_INVALID_STATE);
}

TEST_F(ReminderServiceTest, TheLibraryRunsInsideThisProcessBetweenDirectInitAndDeinit) {
  ASSERT_EQ(CReminderSvcController::Direct_Init(), 0u);
  HWND window = FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr);
  ASSERT_NE(window, nullptr);
  DWORD owner = 0;
  // A host would own the window from another process; the same process number proves that the
  // library was loaded here.
  GetWindowThreadProcessId(window, &owner);
  EXPECT_EQ(owner, GetCurrentProcessId());
  EXPECT_EQ(NotifyReminderServiceReloadStart(Path()), 1);
  EXPECT_EQ(Told(), std::vector<std::string>{"131 " + File()});
  EXPECT_EQ(CReminderSvcController::Direct_Deinit(), 0u);
  EXPECT_EQ(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr);
  // The first call ended the direct run, so a second finds nothing to unload.
  EXPECT_EQ(CReminderSvcController::Direct_Deinit(), ERROR_INVALID_STATE);
}

// Start reads the service's key, so after the removal it reports that the service does not exist,
// not that it is disabled.
TEST_F(ReminderServiceTest, UninstallRemovesTheServiceKey) {
  EXPECT_EQ(CReminderSvcController::Uninstall(), 0u);
  EXPECT_EQ(CReminderSvcController::Start(FALSE), ERROR_SERVICE_DOES_NOT_EXIST);
}

}  // namespace
