// Starts of the real program beside one that is ending, or beside a notify
// window of a program that does not take the program role: every line is
// carried out once, in the order the starts began, on the file it was meant
// for; or its start says why not, and none waits for good.
#include "platform/base/Utf.h"
#include "resources/include/framework_commands.rh"
#include "tests/vorbel/AppTestSupport.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/EndToEndHeldProgram.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

using namespace vorbel::test;

namespace beside_an_end {

// The captions of the file's complete top-level tasks in the order they were
// completed (a daily task's completion leaves a completed copy, whose id
// comes after those made before it); {"?"} when it cannot be read.
std::vector<std::u16string> CompletedInOrder(const std::u16string& path) {
  CSQLiteDataProvider store;
  if (store.Open(path.c_str(), u"", u"", -1, FALSE) != S_OK) return {u"?"};
  CTodoTree tree;
  if (store.GetTodoItemList(&tree) != S_OK) return {u"?"};
  std::vector<std::pair<LONG, std::u16string>> completed;
  for (int i = 0; i < tree.GetCount(); ++i) {
    const CTodoItem* task = tree.GetAt(i);
    if (task->GetIsComplete()) completed.emplace_back(task->GetID(), task->GetCaption().GetString());
  }
  std::sort(completed.begin(), completed.end());
  std::vector<std::u16string> captions;
  for (const auto& [id, caption] : completed) captions.push_back(caption);
  return captions;
}

// Where the ending program is held while the starts come: in the write of
// another program's request, or in a reload (a job behind its progress window).
enum class HeldIn { kRequest, kReload };

struct EndCase {
  const char* name;
  HeldIn held;
  bool aFirst;  // start A (completing Daily A) begins before start B
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndToEndStartsBesideAnEndTest : public ::testing::TestWithParam<EndCase> {};

INSTANTIATE_TEST_SUITE_P(Orders, EndToEndStartsBesideAnEndTest,
                         ::testing::Values(EndCase{"InARequestAFirst", HeldIn::kRequest, true},
                                           EndCase{"InARequestBFirst", HeldIn::kRequest, false},
                                           EndCase{"InAReloadAFirst", HeldIn::kReload, true},
                                           EndCase{"InAReloadBFirst", HeldIn::kReload, false}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The program is held (in a request's write, or in a reload) and asked to
// end; then start A (task switches alone: complete Daily A) and, once its
// line waits, start B (complete Daily B). The lines wait for the end, bound
// to the file the program had open; the start whose line comes first takes
// the ended program's place and carries both out, in the order the starts
// began, each once; the other ends with -1 once its line is done.
TEST_P(EndToEndStartsBesideAnEndTest, TwoStartsDuringAnEndHaveTheirLinesCarriedOutOnceInTheirOrder) {
  const EndCase& c = GetParam();
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  MakeDataFile(work, 3, 1);
  const LONG taskA = AddDailyTask(work, u"Daily A");
  const LONG taskB = AddDailyTask(work, u"Daily B");
  ASSERT_FALSE(HasFailure());
  auto lineOf = [](LONG id) { return u"/compltaskid=" + platform::Utf8ToUtf16(std::to_string(id)); };

  CVorbelProcess first;
  CHeldFirst heldRequest;
  CWriteGate gate;
  HWND notify = nullptr;
  ASSERT_NO_FATAL_FAILURE(
      StartOnFile(first, work, &notify, c.held == HeldIn::kRequest ? heldRequest.Shim() : gate.Shim()));
  if (c.held == HeldIn::kRequest) {
    ASSERT_NO_FATAL_FAILURE(heldRequest.Hold(notify));
  } else {
    ASSERT_NO_FATAL_FAILURE(DropContextUids(work));
    gate.Close();
    PostMessage(first.MainWindow(), WM_COMMAND, ID_FILE_REFRESH, 0);
    ASSERT_TRUE(WaitUntil("the reload held in its write", [&] { return gate.Holds(); }, kProgramPace));
  }
  ASSERT_EQ(kill(static_cast<pid_t>(first.Id()), SIGTERM), 0);

  CVorbelProcess a;
  CVorbelProcess b;
  CVorbelProcess& earlier = c.aFirst ? a : b;
  CVorbelProcess& later = c.aFirst ? b : a;
  for (CVorbelProcess* start : {&earlier, &later}) {
    start->KeepErrors();
    ASSERT_TRUE(start->Start(lineOf(start == &a ? taskA : taskB)));
    ASSERT_TRUE(WaitUntil("the start's line to wait", [&] { return SaysItsLineWaits(*start) || !start->IsRunning(); },
                          kProgramPace));
    ASSERT_TRUE(start->IsRunning()) << start->EndReport();
  }
  EXPECT_EQ(CompletedInOrder(work), std::vector<std::u16string>{}) << "a line was carried out by the ending program";

  heldRequest.Release();
  gate.Open();
  const DWORD code = first.WaitForExit(kStartTimeoutMs);
  // In order, or by the end's bound on a machine too slow for an orderly end.
  EXPECT_TRUE(code == 0 || code == 1) << first.EndReport();

  // One start runs in the program's place; the other ends once its line is done.
  CVorbelProcess* inPlace = nullptr;
  ASSERT_TRUE(WaitUntil("a start in the program's place",
                        [&] {
                          for (CVorbelProcess* start : {&a, &b})
                            if (start->NotifyWindow() != nullptr) inPlace = start;
                          return inPlace != nullptr || (!a.IsRunning() && !b.IsRunning());
                        },
                        kProgramPace));
  ASSERT_NE(inPlace, nullptr) << a.EndReport() << "\n" << b.EndReport();
  CVorbelProcess& handed = inPlace == &a ? b : a;
  EXPECT_EQ(handed.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << handed.EndReport();
  HWND inPlaceNotify = inPlace->NotifyWindow();
  ASSERT_TRUE(WaitUntil("both lines carried out where the start runs",
                        [&] {
                          return (HasLoaded(*inPlace, inPlaceNotify) && CompletedInOrder(work).size() >= 2) ||
                                 !inPlace->IsRunning();
                        },
                        kProgramPace))
      << inPlace->EndReport();
  EXPECT_EQ(FileInUse(inPlaceNotify, work), 1);
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(*inPlace));
  EXPECT_EQ(CompletedInOrder(work), c.aFirst ? (std::vector<std::u16string>{u"Daily A", u"Daily B"})
                                            : (std::vector<std::u16string>{u"Daily B", u"Daily A"}))
      << "not each once, in the order the starts began";
}

// A notify window is there, but no program holds the role (a program that
// does not take it, at the end of its run): the start takes the role, says
// that it waits, and runs once that window is gone, its line carried out.
// When the window stays longer than an end may take, it says so and ends
// with a failure, nothing done; it never ends with 0 having done nothing.
class EndToEndStartBesideANotifyWindowTest : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Window, EndToEndStartBesideANotifyWindowTest, ::testing::Values(true, false),
                         TwoCaseNames("Goes", "Stays"));

TEST_P(EndToEndStartBesideANotifyWindowTest, AStartWaitsForItToGoAndRunsOrSaysWhyNot) {
  const bool goes = GetParam();
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  MakeDataFile(work, 3);
  // Gone on every way out: the next program would not start beside it.
  std::unique_ptr<HWND__, BOOL (*)(HWND)> notify(MakeNotifyClassWindow(&StandInNotifyProc), &DestroyWindow);
  ASSERT_NE(notify, nullptr);

  CVorbelProcess start;
  start.KeepErrors();
  ASSERT_TRUE(start.Start(Quoted(work) + u" /compltaskid=2"));
  ASSERT_TRUE(WaitUntil("the start to wait for the window",
                        [&] {
                          return start.ErrorOutput().find("without taking command lines") != std::string::npos ||
                                 !start.IsRunning();
                        },
                        kProgramPace));
  ASSERT_TRUE(start.IsRunning()) << start.EndReport();
  EXPECT_EQ(CompleteTaskIds(work), std::vector<LONG>{});
  if (!goes) {
    EXPECT_EQ(start.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_TIMEOUT)))
        << start.EndReport();
    EXPECT_NE(start.ErrorOutput().find("the command line was not carried out"), std::string::npos)
        << start.EndReport();
    EXPECT_EQ(CompleteTaskIds(work), std::vector<LONG>{});
    return;
  }
  notify.reset();
  HWND own = start.WaitForNotifyWindow(kStartTimeoutMs);
  ASSERT_NE(own, nullptr) << start.EndReport();
  ASSERT_TRUE(WaitUntil("the start's file loaded", [&] { return HasLoaded(start, own) && FileInUse(own, work) == 1; },
                        kProgramPace))
      << start.EndReport();
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(start));
  EXPECT_EQ(CompleteTaskIds(work), std::vector<LONG>{2});
}

}  // namespace beside_an_end

namespace beside_an_end {

// A start whose line waited for an end runs in the ended program's place,
// and its line is not carried out there (no such task): being the program
// now, it says so in a box of its own, and ends with the failure as its
// exit code once the person closes it.
TEST(EndToEndRunInPlaceTest, AStartRunningInPlaceSaysThatItsOwnLineWasNotCarriedOut) {
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  MakeDataFile(work, 3);
  CVorbelProcess first;
  CHeldFirst held;
  HWND notify = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnFile(first, work, &notify, held.Shim()));
  ASSERT_NO_FATAL_FAILURE(held.Hold(notify));
  CVorbelProcess second;
  ASSERT_NO_FATAL_FAILURE(held.StartSecondAndEndFirst(first, second, u"/compltaskid=99"));
  held.Release();
  first.WaitForExit(kStartTimeoutMs);

  HWND box = second.WaitForTopWindow(kBoxClass, u"Quendrix", kStartTimeoutMs);
  ASSERT_NE(box, nullptr) << "no word that the line was not carried out: " << second.EndReport();
  HWND secondNotify = second.NotifyWindow();
  ASSERT_NE(secondNotify, nullptr);
  EXPECT_EQ(FileInUse(secondNotify, work), 1) << "the line's file is not open";
  PostMessage(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  HWND frame = nullptr;
  ASSERT_TRUE(WaitUntil("the box closed", [&] { return (frame = second.MainWindow()) != nullptr &&
                                                       second.TopWindow(kBoxClass, nullptr) == nullptr; },
                        kProgramPace));
  PostMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_NOT_FOUND)))
      << second.EndReport();
  EXPECT_EQ(CompleteTaskIds(work), std::vector<LONG>{});
}

}  // namespace beside_an_end
