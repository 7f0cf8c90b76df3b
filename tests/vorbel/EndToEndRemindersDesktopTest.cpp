// The reminder service from the program's menus, as a person uses it on a
// desktop (a private X server, the SDL2 host), after the README's set-up:
// Tools > Reminders Service offers Stop while the service runs and Start
// while it does not, both work, and a reminder set in Task Properties
// reaches the service stand-in, which writes down what it is told.
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "platform/base/Utf.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"
#include "tests/vorbel/EndToEndSetUpSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace reminders_desktop_test {

using namespace vorbel::test;

// Where a person taps, on the 480 x 640 device screen.
constexpr POINT kToolsMenu{166, 613};
constexpr POINT kRemindersServiceItem{248, 460};  // Tools: Reminders Service >
constexpr POINT kStartItem{61, 460};              // its sub-menu
constexpr POINT kStopItem{61, 501};
constexpr POINT kFirstTask{128, 23};
constexpr POINT kPropertiesButton{229, 615};  // the toolbar's task properties
constexpr POINT kReminderPanel{138, 563};     // the properties' alarm clock tab
constexpr POINT kReminderBox{15, 496};
constexpr POINT kTitleOk{442, 25};
// The texts of the menu items, where they are dark when the item can be chosen.
constexpr RECT kShowWindowText{145, 405, 420, 432};  // Tools: Show Reminders Window
constexpr RECT kStartText{37, 448, 90, 472};
constexpr RECT kStopText{37, 489, 90, 513};

// Whether a menu item's text is drawn dark (it can be chosen) rather than grey.
bool IsDark(const DesktopPicture& shown, const RECT& text) {
  for (int y = text.top; y < text.bottom && y < shown.height; ++y) {
    for (int x = text.left; x < text.right && x < shown.width; ++x) {
      const std::uint32_t pixel = shown.pixels[static_cast<size_t>(y) * shown.width + x];
      if (((pixel >> 16) & 0xFF) < 0x40 && ((pixel >> 8) & 0xFF) < 0x40 && (pixel & 0xFF) < 0x40) return true;
    }
  }
  return false;
}

bool ServiceRuns() { return FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr) != nullptr; }

class EndToEndRemindersDesktopTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(EndServicesHost()) << "the services host did not end"; }

  DesktopPicture Tap(POINT at, const DesktopPicture& shown) {
    EXPECT_TRUE(ClickDesktop(display_.name(), at));
    return WaitForSteadyDesktopOtherThan(display_.name(), shown, kStartTimeoutMs);
  }
  // Tools > Reminders Service, the sub-menu open.
  DesktopPicture OpenServiceMenu(const DesktopPicture& shown) {
    const DesktopPicture tools = Tap(kToolsMenu, shown);
    return Tap(kRemindersServiceItem, tools);
  }

  VirtualDisplay display_;
};

TEST_F(EndToEndRemindersDesktopTest, TheServiceStopsAndStartsFromTheMenuAndAReminderSetInTaskPropertiesReachesIt) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(RunSetUp(), 0);
  ASSERT_TRUE(ServiceRuns());
  const std::u16string file = PlatformPath(DocumentsDir() / "Vorbel.vbd");
  MakeDataFile(file, 1);
  CVorbelProcess program;
  ASSERT_TRUE(StartShownOnDesktop(program, display_.name(), Quoted(file)));
  ASSERT_NE(program.WaitForNotifyWindow(kStartTimeoutMs), nullptr);
  DesktopPicture shown = WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
  ASSERT_FALSE(shown.empty());

  // Running: Stop and Show Reminders Window can be chosen, Start cannot.
  shown = OpenServiceMenu(shown);
  EXPECT_TRUE(IsDark(shown, kShowWindowText));
  EXPECT_FALSE(IsDark(shown, kStartText));
  EXPECT_TRUE(IsDark(shown, kStopText));
  shown = Tap(kStopItem, shown);
  ASSERT_NE(program.TopWindow(kBoxClass, nullptr), nullptr) << "no word that the service stopped";
  const std::optional<POINT> ok = BoxButton(shown);
  ASSERT_TRUE(ok) << "no OK on the word that the service stopped";
  shown = Tap(*ok, shown);
  EXPECT_TRUE(WaitUntil("the service stopped", [] { return !ServiceRuns(); }, kProgramPace));

  // Stopped: only Start.
  shown = OpenServiceMenu(shown);
  EXPECT_FALSE(IsDark(shown, kShowWindowText));
  EXPECT_TRUE(IsDark(shown, kStartText));
  EXPECT_FALSE(IsDark(shown, kStopText));
  shown = Tap(kStartItem, shown);
  EXPECT_TRUE(WaitUntil("the service started again", ServiceRuns, kProgramPace));
  EXPECT_EQ(program.TopWindow(kBoxClass, nullptr), nullptr) << "Start reported a failure";
  // Started by the set-up, told of the file's opening, stopped, started again.
  std::vector<std::string> journal = ServiceJournal();
  journal.erase(std::remove_if(journal.begin(), journal.end(),
                               [](const std::string& line) { return line.rfind("13", 0) == 0; }),
                journal.end());
  EXPECT_EQ(journal, (std::vector<std::string>{"init", "deinit", "init"}));

  // A reminder for the task, set in its properties.
  shown = Tap(kFirstTask, shown);
  shown = Tap(kPropertiesButton, shown);
  shown = Tap(kReminderPanel, shown);
  shown = Tap(kReminderBox, shown);
  Tap(kTitleOk, shown);
  std::string added;
  ASSERT_TRUE(WaitUntil(
      "the service told of the reminder",
      [&] {
        for (const std::string& line : ServiceJournal()) {
          if (line.rfind("260 2 ", 0) == 0) added = line;
        }
        return !added.empty();
      },
      kProgramPace));
  // "260 <kind> <reminder id> <n> <the task's record in hexadecimal>"
  const std::string hex = added.substr(added.rfind(' ') + 1);
  std::vector<BYTE> record;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    record.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  CTodoItem task;
  ASSERT_NE(task.FromByteArray(record.data(), record.data() + record.size()), nullptr);
  EXPECT_EQ(platform::Utf16ToUtf8(task.GetCaption().GetString()), "Task 1");
  ASSERT_NE(task.GetReminder(), nullptr);

  EXPECT_TRUE(CloseDesktopWindow(display_.name()));
  EXPECT_EQ(program.WaitForExit(kStartTimeoutMs), 0u);
}

}  // namespace reminders_desktop_test
