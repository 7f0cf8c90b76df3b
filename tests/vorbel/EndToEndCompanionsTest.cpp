// The companions from a fresh home, set up as the README says (`vbqutil
// startservice` in the install folder): the set-up registers the quick
// entry's COM class and New-menu entry and starts the reminder service
// stand-in; the launcher then opens the quick entry dialog, and a task with
// a context and a due date reaches the running main program, or, without
// it, the file, where the program's next start finds it. Real processes on
// the offscreen screen; the dialog comes up with the values a former opening
// left (as a person's typing leaves them) and its buttons are pressed.
#include "model/TodoItem.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/Utf.h"
#include "platform/gui/DialogCodes.h"
#include "platform/system/Path.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/support/LogFileLines.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndSetUpSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"
#include "vorbel/NotifyProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace companions_test {

using namespace vorbel::test;
namespace fs = std::filesystem;

constexpr const char16_t* kDialogTitle = u"New VBQ To-Do Item";
constexpr const char16_t* kClsidKey = u"CLSID\\{F23DA517-87BA-4805-91F7-B11F70A6B8BB}";
constexpr const char16_t* kNewMenuKey =
    u"SOFTWARE\\Microsoft\\Shell\\Extensions\\NewMenu\\{F23DA517-87BA-4805-91F7-B11F70A6B8BB}";
constexpr WORD kAddTaskButton = 201;  // the quick entry's "Add task"

HWND WaitForDialog() {
  HWND dialog = nullptr;
  // The callers say it when none came.
  (void)WaitUntil("the quick entry dialog", [&] { return (dialog = FindWindow(nullptr, kDialogTitle)) != nullptr; },
                  kProgramPace);
  return dialog;
}

// The quick entry's remembered values, as a former opening left them.
void Remember(LPCTSTR name, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQNewMenu", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

class EndToEndCompanionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = PlatformPath(DocumentsDir() / "Vorbel.vbd");
    MakeDataFile(file_, 2, 2);  // "Task 1", "Task 2"; "Context 1", "Context 2"
    due_ = COleDateTime(2030, 5, 17, 9, 30, 0).m_dt;
  }
  void TearDown() override { EXPECT_TRUE(EndServicesHost()) << "the services host did not end"; }

  // What the dialog comes up with: the file, a caption, the second context, a due date.
  void RememberTask(const std::u16string& caption) {
    Remember(u"LastUsedDataFile", file_);
    Remember(u"TaskCaption", caption);
    Remember(u"SelPlaceIDs", u"2");
    char due[32];
    std::snprintf(due, sizeof due, "%.9f", due_);
    Remember(u"Due", platform::Utf8ToUtf16(due));
  }

  // The stored task of that caption: "id|parent|due|contexts", or "" when none.
  std::string StoredTask(const std::string& caption) {
    RawDb db(platform::HostPath(file_));
    const std::string task = db.Value(
        "select t.TodoItemID || '|' || p.Caption || '|' || t.DueDateTime || '|' || "
        "(select group_concat(PlaceID) from TodoItemPlaces where TodoItemID = t.TodoItemID) "
        "from TodoItems t join TodoItems p on p.TodoItemID = t.ParentItemID where t.Caption = '" +
        caption + "'");
    return task == "<none>" ? std::string() : task;
  }

  // The task as the running program holds it (its tree, not the file), asked
  // through its notify window as the reminder service asks, waited for (its
  // answer is "no" until its tree is loaded).
  ::testing::AssertionResult ProgramHasTask(HWND notify, LONG id, CTodoItem* task) {
    return WaitUntil("the task " + std::to_string(id) + " in the running program",
                     [&] { return AskProgramForTask(notify, id, task); }, kProgramPace);
  }
  bool AskProgramForTask(HWND notify, LONG id, CTodoItem* task) {
    const fs::path answer = TempDir() / "todo.txt";
    fs::remove(answer);
    std::vector<BYTE> block(REM_TODO_MESSAGE_DATA_SIZE, 0);
    const DWORD version = 1;
    std::memcpy(block.data() + NOTIFY_VERSION_OFFSET, &version, 4);
    std::memcpy(block.data() + NOTIFY_FILE_OFFSET, file_.c_str(), file_.size() * 2);
    std::memcpy(block.data() + REM_TODO_ITEM_OFFSET, &id, 4);
    const std::u16string answerPath = PlatformPath(answer);
    std::memcpy(block.data() + REM_TODO_ANSWER_OFFSET, answerPath.c_str(), answerPath.size() * 2);
    COPYDATASTRUCT data = {REM_GET_TODO_ITEM, static_cast<DWORD>(block.size()), block.data()};
    DWORD_PTR reply = 0;
    if (!SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 10000, &reply) ||
        reply != 1) {
      return false;
    }
    // "[Todo]", "TodoItem", then the task's record in hexadecimal (UTF-16 lines).
    const std::string bytes = ReadBytes(answer);
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    const std::u16string head = u"[Todo]\r\nTodoItem\r\n";
    if (text.rfind(head, 0) != 0) return false;
    std::vector<BYTE> record;
    for (size_t i = head.size(); i + 1 < text.size() && text[i] != u'\r'; i += 2) {
      record.push_back(static_cast<BYTE>(std::stoi(platform::Utf16ToUtf8(text.substr(i, 2)), nullptr, 16)));
    }
    return task->FromByteArray(record.data(), record.data() + record.size()) != nullptr;
  }

  // Starts the program on the file; its notify window once it has one.
  HWND StartProgram(CVorbelProcess& program) {
    if (!program.Start(Quoted(file_))) return nullptr;
    return program.WaitForNotifyWindow(kStartTimeoutMs);
  }

  static void ExpectInTheInboxWithTheSecondContext(const std::string& stored) {
    EXPECT_NE(stored.find("|<Inbox>|"), std::string::npos) << stored;
    EXPECT_EQ(stored.substr(stored.rfind('|')), "|2") << stored;
  }

  std::u16string file_;
  double due_ = 0;
};

// Also what the utility's startservice does as its own process: the quick
// entry library registered from the install folder.
TEST_F(EndToEndCompanionsTest, TheSetUpRegistersTheQuickEntryAndStartsTheReminderService) {
  ASSERT_EQ(RunSetUp(), 0);
  const std::u16string folder = PlatformPath(InstallFolder()) + u"\\";
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", u"InstallDir"), folder);
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, std::u16string(kClsidKey) + u"\\InprocServer32", nullptr),
            folder + u"libVBQNewMenu.so");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, u"VBQNewMenu.RapidTaskEntry\\CurVer", nullptr),
            u"VBQNewMenu.RapidTaskEntry.1");
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, kNewMenuKey, nullptr), u"VBQ To-Do Item");
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, u"Services\\VBQRem", u"Dll"), u"VBQRemindSvc.dll");
  EXPECT_NE(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr) << "the reminder service does not run";

  // Set up again (as every `make run` does): the running service stays the one.
  ASSERT_EQ(RunSetUp(), 0);
  EXPECT_EQ(ServiceJournal(), (std::vector<std::string>{"init"}));
  EXPECT_NE(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr);
}

// A home set up before from another folder (another checkout, a moved one):
// the set-up makes the installation in its own folder the one.
TEST_F(EndToEndCompanionsTest, TheSetUpTakesTheInstallationOverFromAnotherFolder) {
  for (auto [root, path] : {std::pair{HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ"},
                            std::pair{HKEY_LOCAL_MACHINE, u"Services\\VBQRem"},
                            std::pair{HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition"}}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    if (root == HKEY_LOCAL_MACHINE && std::u16string(path).starts_with(u"SOFTWARE")) {
      const std::u16string elsewhere = u"\\nowhere\\quendrix\\";
      RegSetValueEx(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(elsewhere.c_str()),
                    static_cast<DWORD>((elsewhere.size() + 1) * sizeof(char16_t)));
    }
    RegCloseKey(key);
  }
  ASSERT_EQ(RunSetUp(), 0);
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", u"InstallDir"),
            PlatformPath(InstallFolder()) + u"\\");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, std::u16string(kClsidKey) + u"\\InprocServer32", nullptr),
            PlatformPath(InstallFolder() / "libVBQNewMenu.so"));
  EXPECT_NE(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr) << "the reminder service does not run";
}

TEST_F(EndToEndCompanionsTest, TheSetUpWithTheUtilitysLogOnLogsItsStepsAndEndsClean) {
  SwitchLogOn(u"VBQUtilLogEnabled");
  ASSERT_EQ(RunSetUp(), 0);  // the process's own exit status: a sanitizer's report would make it 1
  EXPECT_TRUE(LogHoldsInOrder(TempDir() / "VBQUtil.log",
                              {"ENTER: WinMain('startservice')", "Calling start service routine...",
                               "ENTER: CReminderSvcController::StartService(VBQRem)", "Executing ActivateService()...",
                               "LEAVE: StartService() = 0x", "LEAVE: WinMain() = 0x00000000",
                               "DESTROY: ========== Log "}));
}

TEST_F(EndToEndCompanionsTest, QuickEntryAddsATaskWithAContextAndADueDateToTheRunningProgram) {
  ASSERT_EQ(RunSetUp(), 0);
  CVorbelProcess program;
  HWND notify = StartProgram(program);
  ASSERT_NE(notify, nullptr) << "the program did not start";
  CTodoItem first;
  ASSERT_TRUE(ProgramHasTask(notify, 1, &first)) << "the program did not load its file";

  RememberTask(u"Buy seeds");
  CVorbelProcess launcher;
  ASSERT_TRUE(launcher.Start(u"", PlatformPath(InstallFolder() / "vbqrapidtaskentry")));
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << "the quick entry dialog did not open";
  PostMessage(dialog, WM_COMMAND, MAKEWPARAM(kAddTaskButton, BN_CLICKED), 0);
  std::string stored;
  ASSERT_TRUE(WaitUntil("the task stored", [&] { return !(stored = StoredTask("Buy seeds")).empty(); }, kProgramPace));
  ExpectInTheInboxWithTheSecondContext(stored);
  CTodoItem task;
  ASSERT_TRUE(ProgramHasTask(notify, std::stol(stored), &task)) << "the running program does not have the task";
  EXPECT_EQ(platform::Utf16ToUtf8(task.GetCaption().GetString()), "Buy seeds");
  EXPECT_NEAR(task.GetDueDateTime().m_dt, due_, 1e-6);

  PostMessage(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(launcher.WaitForExit(kStartTimeoutMs), 0u);
  EXPECT_TRUE(program.IsRunning());
}

TEST_F(EndToEndCompanionsTest, QuickEntryWithoutTheProgramWritesTheFileAndTheNextStartHasTheTask) {
  ASSERT_EQ(RunSetUp(), 0);
  RememberTask(u"Call the plumber");
  CVorbelProcess launcher;
  ASSERT_TRUE(launcher.Start(u"", PlatformPath(InstallFolder() / "vbqrapidtaskentry")));
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << "the quick entry dialog did not open";
  PostMessage(dialog, WM_COMMAND, IDOK, 0);  // Close stores the typed task
  EXPECT_EQ(launcher.WaitForExit(kStartTimeoutMs), 0u);
  const std::string stored = StoredTask("Call the plumber");
  ASSERT_FALSE(stored.empty()) << "the task is not in the file";
  ExpectInTheInboxWithTheSecondContext(stored);

  CVorbelProcess program;
  HWND notify = StartProgram(program);
  ASSERT_NE(notify, nullptr) << "the program did not start";
  CTodoItem task;
  ASSERT_TRUE(ProgramHasTask(notify, std::stol(stored), &task)) << "the program's start did not load the task";
  EXPECT_EQ(platform::Utf16ToUtf8(task.GetCaption().GetString()), "Call the plumber");
  EXPECT_NEAR(task.GetDueDateTime().m_dt, due_, 1e-6);
}

}  // namespace companions_test
