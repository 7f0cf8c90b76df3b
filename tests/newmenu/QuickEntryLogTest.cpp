// The quick entry with its log switched on, as real processes: the launcher
// opens the dialog of a registered copy of the library (its log lies beside
// it), a task is stored, the launcher ends clean and the log holds the whole
// session, from the object's construction to the closing line written as
// the library unloads.
#include "tests/newmenu/QuickEntryTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using namespace quickentry_test;
using vorbel::test::TempDir;

std::string LoadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log's lines (UTF-16LE, CR LF) as UTF-8.
std::vector<std::string> LogLines(const std::filesystem::path& file) {
  const std::string bytes = LoadBytes(file);
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2) {
    lines.push_back(platform::Utf16ToUtf8(text.substr(start, end - start)));
  }
  return lines;
}

TEST(QuickEntryLogTest, ALauncherSessionWithTheLogOnEndsCleanAndLogsEveryStep) {
  const std::filesystem::path library = TempDir() / "libVBQNewMenu.so";
  std::filesystem::copy_file(VBQNEWMENU_LIBRARY, library);
  std::string command = std::string(NEWMENU_HOST) + " register '" + library.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::filesystem::path file = TempDir() / "Work.vbd";
  MakeDataFile(file, {u"Garden"});
  Remember(u"LastUsedDataFile", PlatformPathOfHost(file));
  Remember(u"TaskCaption", u"Mow the lawn");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  const DWORD on = 1;
  RegSetValueEx(key, u"RTELogEnabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
  RegCloseKey(key);

  Program launcher;
  ASSERT_TRUE(launcher.Start(RAPIDENTRY_PROGRAM));
  HWND dialog = WaitForWindow(u"New VBQ To-Do Item");
  ASSERT_NE(dialog, nullptr) << "the quick entry dialog did not open";
  PostMessage(dialog, WM_COMMAND, IDOK, 0);  // Close stores the typed task
  EXPECT_EQ(launcher.Wait(30000), 0);

  const std::vector<std::string> lines = LogLines(library.string() + ".log");
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  size_t at = 0;
  for (const char* text : {"-*- The log has been enabled -*-", "CRapidTaskEntry::CRapidTaskEntry()",
                           "CRapidTaskEntry::FinalConstruct()", "CRapidTaskEntry::CreateNewItem(hwndParent: 0x",
                           "ENTER: CRapidTaskEntry::DoCreateNewItem(hwndParent: 0x", "Invoking FindWindow()...",
                           "FindWindow() = 0x00000000", "Attaching to the parent window...", "Parent window attached",
                           "Creating dialog...", "Going modal...", "CDlgRapidEntry::OnOK()", "OnAddTask()",
                           "The file is not open by VBQ, add task.", "OnAddTask() = 0x00000000", "Modal result is 1.",
                           "LEAVE: CRapidTaskEntry::DoCreateNewItem() = 0x00000000",
                           "CRapidTaskEntry::CreateNewItem() = 0x00000000", "CRapidTaskEntry::FinalRelease()",
                           "CRapidTaskEntry::~CRapidTaskEntry()", "DESTROY: ========== Log "}) {
    size_t next = at;
    while (next < lines.size() && lines[next].find(text) == std::string::npos) ++next;
    ASSERT_LT(next, lines.size()) << "no line with '" << text << "' after line " << at << " of\n" << all;
    at = next + 1;
  }
  EXPECT_EQ(at, lines.size()) << "the closing banner is the last line";
  vorbel::test::RawDb db(file);
  EXPECT_EQ(db.Rows("select Caption from TodoItems order by TodoItemID"),
            (std::vector<std::string>{"Garden", "<Inbox>", "Mow the lawn"}));
}

}  // namespace
