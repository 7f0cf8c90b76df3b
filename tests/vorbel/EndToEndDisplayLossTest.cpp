// The real programs on a desktop that goes away or stops answering: the end
// of a desktop session, a remote display that drops. The program ends by
// itself, in order (what it keeps for its file until closing is written),
// with a code that says its display went away, and the next start shows its
// window; an end signal ends it in order at any moment, and ends it all the
// same while its display does not answer.
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"
#include "tests/vorbel/EndToEndSetUpSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

const std::vector<std::u16string> kFiveTasks = {u"Task 1", u"Task 2", u"Task 3", u"Task 4", u"Task 5"};

// What a program wrote on its standard error says that its display went
// away, and tells of no fault on its way out (the sanitizers' reports) and
// of no end forced after the orderly one could not finish.
::testing::AssertionResult SaysItsDisplayIsGone(const std::string& said, const std::string& program,
                                                const std::string& display) {
  const std::string line =
      program + ": the display \"" + display + "\" is gone (its X server ended or the connection broke); ending.\n";
  if (said.find(line) == std::string::npos || said.find("Sanitizer") != std::string::npos ||
      said.find("still running") != std::string::npos) {
    return ::testing::AssertionFailure() << "it wrote:\n" << said;
  }
  return ::testing::AssertionSuccess();
}

class EndToEndDisplayLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(TempDir() / "files");
    file_ = PlatformPath(TempDir() / "files" / "Tasks.vbd");
    MakeDataFile(file_, 5);
  }

  // The program started on `display` with the data file, once its window
  // stands on the desktop; what it writes on its standard error is kept
  // (CVorbelProcess::ErrorOutput).
  ::testing::AssertionResult StartAndShow(CVorbelProcess& program, const VirtualDisplay& display) {
    const bool started = StartShownOnDesktop(program, display.name(), Quoted(file_));
    if (!started) return ::testing::AssertionFailure() << "not started on " << display.name();
    if (program.WaitForNotifyWindow(kStartTimeoutMs) == nullptr) {
      return ::testing::AssertionFailure() << "no notify window; running: " << program.IsRunning();
    }
    if (WaitForSteadyDesktop(display.name(), kStartTimeoutMs).empty()) {
      return ::testing::AssertionFailure() << "no window on the desktop " << display.name();
    }
    return ::testing::AssertionSuccess();
  }

  // Its exit code once it has ended, with a clear failure while it still runs.
  static DWORD EndedWithin(CVorbelProcess& program, const char* after) {
    const DWORD code = program.WaitForExit(kStartTimeoutMs);
    EXPECT_NE(code, static_cast<DWORD>(STILL_ACTIVE))
        << "the program still runs " << kStartTimeoutMs / 1000 << " s after " << after;
    return code;
  }

  std::u16string file_;
};

}  // namespace

// The X server ends under the program, while it runs and while it closes
// (as a desktop session's end closes the windows, then the server): it ends
// with 1, saying why, leaves its file as stored, and a new start on
// another desktop shows its window and ends in order. Before, Xlib's exit
// on the host's thread ran the program's teardown under its running main
// thread, and waited for the host's thread, that same thread, to end.
TEST_F(EndToEndDisplayLossTest, TheProgramEndsWhenItsDisplayGoesAwayAndStartsAgain) {
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "while it closes" : "while it runs");
    auto first = std::make_unique<VirtualDisplay>();
    if (first->name().empty()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop is not tested";
    const std::string name = first->name();
    {
      CVorbelProcess program;
      ASSERT_TRUE(StartAndShow(program, *first));
      if (closing) {
        // The server answers nothing until it ends, so the program is
        // closing, its windows gone, when it meets the end.
        first->Freeze(true);
        HWND main = program.MainWindow();
        ASSERT_NE(main, nullptr);
        PostMessage(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntil("the main window to close", [&] { return program.MainWindow() == nullptr; },
                              kProgramPace));
      }
      first->End();
      EXPECT_EQ(EndedWithin(program, "its display went away"), 1u);
      EXPECT_TRUE(SaysItsDisplayIsGone(program.ErrorOutput(), "vorbel", name));
    }
    first.reset();
    EXPECT_EQ(FileTaskCaptions(file_), kFiveTasks);

    VirtualDisplay second;
    ASSERT_FALSE(second.name().empty());
    CVorbelProcess again;
    ASSERT_TRUE(StartAndShow(again, second)) << "the next start found what the first left behind";
    EXPECT_EQ(DesktopWindowCount(second.name()), 1);
    EXPECT_TRUE(CloseDesktopWindow(second.name()));
    EXPECT_EQ(again.WaitForExit(kStartTimeoutMs), 0u);
  }
}

// The display goes away after a person chose "(none)" in the to-do page's
// context selector, a choice the program keeps for the file until it closes
// it: the program ends with 1, saying why, after closing its file in order,
// and the next start shows the choice. Before, the program ended at once
// from the host's thread, and what it kept for the file was lost.
TEST_F(EndToEndDisplayLossTest, WhatTheProgramKeepsForItsFileIsWrittenWhenItsDisplayGoesAway) {
  constexpr POINT kToDoTab{140, 565};
  constexpr POINT kContextSelector{240, 523};  // below the list in portrait
  constexpr int kSelectorTop = 505;
  constexpr int kSelectorBottom = 540;
  auto first = std::make_unique<VirtualDisplay>();
  if (first->name().empty()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop is not tested";
  const std::string name = first->name();
  const auto tap = [](const VirtualDisplay& display, POINT at) {
    const DesktopPicture shown = GrabDesktopWindow(display.name());
    EXPECT_TRUE(ClickDesktop(display.name(), at));
    return WaitForSteadyDesktopOtherThan(display.name(), shown, kStartTimeoutMs);
  };
  DesktopPicture all;
  {
    CVorbelProcess program;
    ASSERT_TRUE(StartAndShow(program, *first));
    all = tap(*first, kToDoTab);
    ASSERT_FALSE(tap(*first, kContextSelector).empty()) << "the selector did not open";
    ASSERT_TRUE(TypeOnDesktop(name, "", {"Down", "Return"}));  // "(none)", below "(all)"
    ASSERT_FALSE(WaitForSteadyDesktopOtherThan(name, all, kStartTimeoutMs).empty()) << "no context chosen";
    first->End();
    EXPECT_EQ(EndedWithin(program, "its display went away"), 1u);
    EXPECT_TRUE(SaysItsDisplayIsGone(program.ErrorOutput(), "vorbel", name));
  }
  first.reset();
  EXPECT_EQ(FileTaskCaptions(file_), kFiveTasks);
  EXPECT_EQ(ReadColumn(TempDir() / "files" / "Tasks.vbd", "select PropValue from VorbelSys where PropName = ?",
                       "TODO_SELECTEDPLACEID"),
            std::vector<std::string>{"-111"});

  VirtualDisplay second;
  ASSERT_FALSE(second.name().empty());
  CVorbelProcess again;
  ASSERT_TRUE(StartAndShow(again, second));
  const DesktopPicture shown = tap(second, kToDoTab);
  ASSERT_EQ(shown.width, all.width);
  ASSERT_EQ(shown.height, all.height);
  // The same tasks; the selector shows another choice than "(all)".
  const auto rows = [](const DesktopPicture& picture, int top, int bottom) {
    return std::vector<std::uint32_t>(picture.pixels.begin() + static_cast<size_t>(top) * picture.width,
                                      picture.pixels.begin() + static_cast<size_t>(bottom) * picture.width);
  };
  EXPECT_TRUE(rows(shown, 0, kSelectorTop) == rows(all, 0, kSelectorTop)) << "other tasks shown";
  EXPECT_TRUE(rows(shown, kSelectorTop, kSelectorBottom) != rows(all, kSelectorTop, kSelectorBottom))
      << "the next start does not show the choice";
  EXPECT_TRUE(CloseDesktopWindow(second.name()));
  EXPECT_EQ(again.WaitForExit(kStartTimeoutMs), 0u);
}

// The quick entry opens its dialog on the desktop, a screen of its own: its
// display going away ends it the same way, and SIGTERM ends it in order.
TEST_F(EndToEndDisplayLossTest, TheQuickEntryEndsWhenItsDisplayGoesAwayAndBySIGTERM) {
  ASSERT_EQ(RunSetUp(), 0);
  for (const bool signal : {false, true}) {
    SCOPED_TRACE(signal ? "SIGTERM" : "the display gone");
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop is not tested";
    CVorbelProcess entry;
    ASSERT_TRUE(entry.Start(u"", PlatformPath(InstallFolder() / "vbqrapidtaskentry"), {}, display.name()));
    ASSERT_FALSE(WaitForSteadyDesktop(display.name(), kStartTimeoutMs).empty()) << "the quick entry is not shown";
    if (signal) {
      kill(static_cast<pid_t>(entry.Id()), SIGTERM);
      EXPECT_EQ(EndedWithin(entry, "SIGTERM"), 0u);
    } else {
      display.End();
      EXPECT_EQ(EndedWithin(entry, "its display went away"), 1u);
      EXPECT_TRUE(SaysItsDisplayIsGone(entry.ErrorOutput(), "vbqrapidtaskentry", display.name()));
    }
  }
  EXPECT_TRUE(EndServicesHost());
}

// SIGTERM, SIGINT and SIGHUP end the program in order on the desktop, with
// its main window up and while a message box waits for its answer.
TEST_F(EndToEndDisplayLossTest, AnEndSignalEndsTheProgramInOrderOnTheDesktop) {
  VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop is not tested";
  const fs::path empty = TempDir() / "files" / "Empty.vbd";
  WriteBytes(empty, "");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::testing::Message() << "signal " << signal);
    {
      SCOPED_TRACE("the main window up");
      CVorbelProcess program;
      ASSERT_TRUE(StartAndShow(program, display));
      kill(static_cast<pid_t>(program.Id()), signal);
      EXPECT_EQ(EndedWithin(program, "the signal"), 0u);
    }
    {
      SCOPED_TRACE("a message box up");
      CVorbelProcess program;
      ASSERT_TRUE(StartShownOnDesktop(program, display.name(), Quoted(PlatformPath(empty))));
      ASSERT_NE(program.WaitForTopWindow(kBoxClass, u"Invalid file format", kStartTimeoutMs), nullptr);
      ASSERT_FALSE(WaitForSteadyDesktop(display.name(), kStartTimeoutMs).empty());
      kill(static_cast<pid_t>(program.Id()), signal);
      EXPECT_EQ(EndedWithin(program, "the signal"), 0u);
    }
  }
  EXPECT_EQ(FileTaskCaptions(file_), kFiveTasks);
}

// A display that stops answering (its server frozen, as a remote display
// whose network stopped) holds the program's desktop host in its wait: an
// end signal still ends the program, which cannot end in order, with 1
// (before, it waited for its host for good).
TEST_F(EndToEndDisplayLossTest, AnEndSignalEndsTheProgramWhoseDisplayDoesNotAnswer) {
  VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop is not tested";
  CVorbelProcess program;
  ASSERT_TRUE(StartAndShow(program, display));
  display.Freeze(true);
  kill(static_cast<pid_t>(program.Id()), SIGTERM);
  const DWORD code = EndedWithin(program, "SIGTERM while its display did not answer");
  display.Freeze(false);
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(FileTaskCaptions(file_), kFiveTasks);
}
