// The quick entry with real processes on the offscreen screen: the library
// registered by the installer's step, the launcher and the New-menu host
// opening its dialog, a task that goes into the data file without a main
// program and to a running `vorbel` with it, one dialog at a time, and the
// launcher's message for an unregistered class.
#include "tests/newmenu/QuickEntryTestSupport.h"
#include "tests/support/Wait.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

namespace {

using namespace quickentry_test;
using vorbel::test::TempDir;

constexpr const char16_t* kDialogTitle = u"New VBQ To-Do Item";
// The tests read an answer of 0 as "loading is over"; anything else means the program has to be
// asked again.
constexpr UINT kIsDataLoaded = 0x52D;  // WM_IS_DATA_LOADED

// Runs the New-menu host stand-in; its "name=value" lines.
std::map<std::string, std::string> RunHost(const std::vector<std::string>& args) {
  std::string command = "VORBEL_SCREEN=offscreen " + std::string(NEWMENU_HOST);
  // The single quotes keep the shell from touching spaces, backslashes and braces, so an argument
  // must not hold a single quote itself.
  for (const std::string& arg : args) command += " '" + arg + "'";
  std::map<std::string, std::string> values;
  FILE* out = popen(command.c_str(), "r");
  // With an empty map a lookup by [] yields an empty string, so the caller's comparison with
  // "0x00000000" fails there.
  if (out == nullptr) return values;
  char line[512];
  while (std::fgets(line, sizeof(line), out) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t equals = text.find('=');
    // Splits at the first equals sign: "a=b=c" gives "a" the value "b=c". Lines without one are
    // dropped, and a repeated name keeps its last value.
    if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
  }
  pclose(out);
  return values;
}

bool KeyExists(HKEY root, const std::u16string& path) {
  HKEY key = nullptr;
  // Any failure to open counts as absent, not just a missing key.
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Each test begins with a data file made with the one task "Garden", remembered as the last used
// one, and with the class registered. Because SetUp registers anew, a test may unregister the
// class without spoiling the next.
class QuickEntryProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = TempDir() / "Work.vbd";
    MakeDataFile(file_, {u"Garden"});
    Remember(u"LastUsedDataFile", PlatformPathOfHost(file_));
    auto registered = RunHost({"register", VBQNEWMENU_LIBRARY});
    ASSERT_EQ(registered["register"], "0x00000000");
  }

  // One string a task, as caption|parent caption|note, in the order of the IDs. The left joins
  // keep tasks without parent or note, which show "-" there: "Garden|-|-".
  std::vector<std::string> Tasks() {
    vorbel::test::RawDb db(file_);
    return db.Rows(
        "select t.Caption || '|' || ifnull(p.Caption, '-') || '|' || ifnull(n.Note, '-') from TodoItems t "
        "left join TodoItems p on p.TodoItemID = t.ParentItemID left join Notes n on n.NoteID = t.NoteID "
        "order by t.TodoItemID");
  }

  // Starts the launcher and waits for its dialog.
  HWND OpenWithLauncher(Program& launcher) {
    // EXPECT, since the ASSERT macros return without a value and so don't compile in a function
    // that returns a handle. Callers check the handle for null instead.
    EXPECT_TRUE(launcher.Start(RAPIDENTRY_PROGRAM));
    return WaitForWindow(kDialogTitle);
  }

  std::filesystem::path file_;
};

TEST_F(QuickEntryProcessTest, RegistrationWritesTheClassAndTheNewMenuEntry) {
  const std::u16string clsid = u"CLSID\\{F23DA517-87BA-4805-91F7-B11F70A6B8BB}";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, (clsid + u"\\InprocServer32").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  TCHAR path[300] = {};
  // Of the 600 bytes 598 are offered, so the last character stays zero and the text is terminated
  // whatever the registry returns.
  DWORD type = 0, size = sizeof(path) - 2;
  RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(key);
  EXPECT_EQ(std::u16string(path), PlatformPathOfHost(VBQNEWMENU_LIBRARY));
  const std::u16string newMenu =
      u"SOFTWARE\\Microsoft\\Shell\\Extensions\\NewMenu\\{F23DA517-87BA-4805-91F7-B11F70A6B8BB}";
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, newMenu.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD enabled = 0;
  // The size is both input and output of each query, so it is set again before every call.
  size = sizeof(enabled);
  RegQueryValueEx(key, u"Enabled", nullptr, &type, reinterpret_cast<BYTE*>(&enabled), &size);
  size = sizeof(path) - 2;
  RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(key);
  EXPECT_EQ(enabled, 1u);
  EXPECT_EQ(std::u16string(path), u"VBQ To-Do Item");
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"VBQNewMenu.RapidTaskEntry\\CurVer"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"TypeLib\\{BDA8A82C-C748-47C9-81DD-4B54422D1DBE}\\1.0"));

  auto unregistered = RunHost({"unregister", VBQNEWMENU_LIBRARY});
  EXPECT_EQ(unregistered["unregister"], "0x00000000");
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, clsid));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"VBQNewMenu.RapidTaskEntry"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"VBQNewMenu.RapidTaskEntry.1"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, newMenu));
  // Unregistering must remove just its own class: the shared CLSID parent stays, and so does the
  // type library's key.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"TypeLib\\{BDA8A82C-C748-47C9-81DD-4B54422D1DBE}\\1.0"));
}

TEST_F(QuickEntryProcessTest, WithoutAMainProgramTheTaskIsWrittenIntoTheFile) {
  Remember(u"TaskCaption", u"Call the plumber");
  Remember(u"Notes", u"after nine");
  Program launcher;
  HWND dialog = OpenWithLauncher(launcher);
  ASSERT_NE(dialog, nullptr);
  PostMessage(dialog, WM_COMMAND, IDOK, 0);  // Close stores the typed task
  EXPECT_EQ(launcher.Wait(30000), 0);
  // "<Inbox>" was not in the file made by SetUp; it is added ahead of the new task, which becomes
  // its child.
  EXPECT_EQ(Tasks(), (std::vector<std::string>{"Garden|-|-", "<Inbox>|-|-", "Call the plumber|<Inbox>|after nine"}));
}

TEST_F(QuickEntryProcessTest, ATaskReachesTheRunningMainProgramAndItsFile) {
  Program vorbel;
  ASSERT_TRUE(vorbel.Start(VORBEL_PROGRAM, u"\"" + PlatformPathOfHost(file_) + u"\""));
  HWND notify = nullptr;
  // A start under the sanitizers takes a while; an ask talks to the program.
  const vorbel::test::WaitOptions start{.deadline = std::chrono::seconds(60), .every = std::chrono::milliseconds(50)};
  ASSERT_TRUE(vorbel::test::WaitUntil("the main program's notify window", [&] {
    // The handle is kept by the assignment inside the condition, for the messages sent below.
    return (notify = FindWindow(u"VBQ_Notify_Class", nullptr)) != nullptr;
  }, start));
  ASSERT_TRUE(vorbel::test::WaitUntil("the main program's file loaded", [&] {
    // Starts at 1, and the call must also succeed, so a timed-out ask can't pass for an answer of
    // 0.
    DWORD_PTR loading = 1;
    return SendMessageTimeout(notify, kIsDataLoaded, 0, 0, SMTO_NORMAL, 10000, &loading) != 0 && loading == 0;
  }, start));

  Remember(u"TaskCaption", u"Buy seeds");
  Program launcher;
  HWND dialog = OpenWithLauncher(launcher);
  ASSERT_NE(dialog, nullptr);
  PostMessage(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(launcher.Wait(30000), 0);
  EXPECT_TRUE(vorbel.Running());
  // Stored by the main program, which keeps the file open and saves each change at once.
  EXPECT_EQ(Tasks(), (std::vector<std::string>{"Garden|-|-", "<Inbox>|-|-", "Buy seeds|<Inbox>|-"}));
}

TEST_F(QuickEntryProcessTest, ASecondLauncherBringsTheOpenDialogForward) {
  Program first;
  HWND dialog = OpenWithLauncher(first);
  ASSERT_NE(dialog, nullptr);
  Program second;
  ASSERT_TRUE(second.Start(RAPIDENTRY_PROGRAM));
  EXPECT_EQ(second.Wait(30000), 0);  // at once, without a message
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(FindWindow(nullptr, kDialogTitle), dialog);
  EXPECT_EQ(GetForegroundWindow(), dialog);
  PostMessage(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(first.Wait(30000), 0);
  // No caption was remembered here, so IDOK adds neither a task nor the "<Inbox>" row seen in the
  // other tests.
  EXPECT_EQ(Tasks(), (std::vector<std::string>{"Garden|-|-"}));  // nothing typed, nothing stored
}

TEST_F(QuickEntryProcessTest, TheNewMenuHostOpensTheDialogFromTheRegistration) {
  Remember(u"TaskCaption", u"Water the roses");
  std::map<std::string, std::string> result;
  // RunHost returns when the host's output ends, so it waits on its own thread while this one
  // finds and closes the dialog.
  std::thread host([&] { result = RunHost({"new"}); });
  HWND dialog = WaitForWindow(kDialogTitle);
  if (dialog != nullptr) PostMessage(dialog, WM_COMMAND, IDOK, 0);
  // Joined before any ASSERT can leave the test: destroying a thread that is still joinable ends
  // the whole process. The join also makes it safe to read the result.
  host.join();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(result["entry"], "{F23DA517-87BA-4805-91F7-B11F70A6B8BB}");
  EXPECT_EQ(result["create"], "0x00000000");
  EXPECT_EQ(result["item"], "0x00000000");
  EXPECT_EQ(Tasks().back(), "Water the roses|<Inbox>|-");
}

TEST_F(QuickEntryProcessTest, TheLauncherReportsAnUnregisteredClass) {
  // Undoes the registration made by SetUp, so the launcher finds no class to create.
  RunHost({"unregister", VBQNEWMENU_LIBRARY});
  Program launcher;
  ASSERT_TRUE(launcher.Start(RAPIDENTRY_PROGRAM));
  HWND box = WaitForWindow(u"Rapid Task Entry Error");
  ASSERT_NE(box, nullptr);
  PostMessage(box, WM_COMMAND, IDOK, 0);
  // The exit code is 0 even after the error message, so the message box is what tells this case
  // from a good run.
  EXPECT_EQ(launcher.Wait(30000), 0);
}

}  // namespace
