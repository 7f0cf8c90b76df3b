// Starts of the real program beside one that is ending: two that wait for the
// same end, and one that finds nothing of the running program but its notify
// window. Every line is carried out once, or said not to be.
#include "platform/base/Utf.h"
#include "platform/system/Mutex.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/EndToEndHeldProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

// The captions of the file's complete top-level tasks, sorted ({"?"} when it
// cannot be read).
std::vector<std::u16string> CompleteTaskCaptions(const std::u16string& path) {
  CSQLiteDataProvider store;
  if (store.Open(path.c_str(), u"", u"", -1, FALSE) != S_OK) return {u"?"};
  CTodoTree tree;
  if (store.GetTodoItemList(&tree) != S_OK) return {u"?"};
  std::vector<std::u16string> captions;
  for (int i = 0; i < tree.GetCount(); ++i) {
    if (tree.GetAt(i)->GetIsComplete()) captions.emplace_back(tree.GetAt(i)->GetCaption().GetString());
  }
  std::sort(captions.begin(), captions.end());
  return captions;
}

bool SaysItWaitsForTheEnd(const CVorbelProcess& start) {
  return start.ErrorOutput().find("waits for its end") != std::string::npos;
}

enum class Order { kAFirst, kBFirst };

class EndToEndStartsBesideAnEndTest : public ::testing::TestWithParam<Order> {};

}  // namespace

// The program is held in a write of another process's request and asked to
// end; start A (completing task A) and start B (completing task B) both wait
// for that end, one after the other. Whichever takes the program's place
// runs there; the other hands its line to that one instead of waiting the
// end's bound out and saying that the line was not taken over. Each task is
// completed once (a daily task completed twice leaves two complete copies).
TEST_P(EndToEndStartsBesideAnEndTest, TwoStartsWaitingForTheSameEndBothHaveTheirLinesCarriedOut) {
  const std::u16string work = platform::PlatformPath(DocumentsDir() / "Work.vbd");
  MakeDataFile(work, 3);
  const LONG taskA = AddDailyTask(work, u"Daily A");
  const LONG taskB = AddDailyTask(work, u"Daily B");
  ASSERT_FALSE(HasFailure());
  // The file named: the start that runs in place opens it also after an end
  // by the bound, which leaves the file the program had open unknown.
  auto lineOf = [&](LONG id) { return Quoted(work) + u" /compltaskid=" + platform::Utf8ToUtf16(std::to_string(id)); };

  CVorbelProcess first;
  CHeldFirst held;
  HWND notify = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnFile(first, work, &notify, held.Shim()));
  ASSERT_NO_FATAL_FAILURE(held.Hold(notify));

  CVorbelProcess a;
  CVorbelProcess b;
  const bool aFirst = GetParam() == Order::kAFirst;
  CVorbelProcess& earlier = aFirst ? a : b;
  CVorbelProcess& later = aFirst ? b : a;
  ASSERT_NO_FATAL_FAILURE(held.StartSecondAndEndFirst(first, earlier, lineOf(aFirst ? taskA : taskB)));
  later.KeepErrors();
  ASSERT_TRUE(later.Start(lineOf(aFirst ? taskB : taskA)));
  ASSERT_TRUE(WaitUntil("the later start to wait for the end",
                        [&] { return SaysItWaitsForTheEnd(later) || !later.IsRunning(); }, kProgramPace));
  ASSERT_TRUE(later.IsRunning()) << later.EndReport();

  held.Release();  // the program finishes the request and ends
  const DWORD code = first.WaitForExit(kStartTimeoutMs);
  // In order, or by the end's bound on a machine too slow for an orderly end.
  EXPECT_TRUE(code == 0 || code == 1) << first.EndReport();
  EXPECT_TRUE(held.Stored()) << "the begun request was not answered as stored";

  // Each start ends as handed over (-1) or runs in the program's place; a
  // box says that its line was lost.
  for (CVorbelProcess* start : {&a, &b}) {
    ASSERT_TRUE(WaitUntil(
        "the start to hand its line over or run",
        [&] {
          return !start->IsRunning() || start->NotifyWindow() != nullptr ||
                 start->TopWindow(kBoxClass, u"Quendrix") != nullptr;
        },
        kProgramPace))
        << start->EndReport();
    ASSERT_EQ(start->TopWindow(kBoxClass, u"Quendrix"), nullptr)
        << "the start said that its line was not taken over: " << start->EndReport();
  }
  CVorbelProcess* inPlace = nullptr;
  for (CVorbelProcess* start : {&a, &b}) {
    if (start->IsRunning()) {
      EXPECT_EQ(inPlace, nullptr) << "both starts run as the program";
      inPlace = start;
    } else {
      EXPECT_EQ(start->WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << start->EndReport();
    }
  }
  ASSERT_NE(inPlace, nullptr) << "neither start runs in the program's place";
  HWND inPlaceNotify = inPlace->NotifyWindow();
  ASSERT_TRUE(WaitUntil("the file loaded where the start runs",
                        [&] { return HasLoaded(*inPlace, inPlaceNotify) && FileInUse(inPlaceNotify, work) == 1; },
                        kProgramPace))
      << inPlace->EndReport();
  // The line handed over was carried out before its start ended; the own
  // line of the one in place, once its file is open.
  ASSERT_TRUE(WaitUntil("both tasks complete",
                        [&] { return CompleteTaskCaptions(work).size() >= 2 || !inPlace->IsRunning(); },
                        kProgramPace));
  ASSERT_NO_FATAL_FAILURE(CloseAndWait(*inPlace));
  EXPECT_EQ(CompleteTaskCaptions(work), (std::vector<std::u16string>{u"Daily A", u"Daily B"}));
}

INSTANTIATE_TEST_SUITE_P(Orders, EndToEndStartsBesideAnEndTest, ::testing::Values(Order::kAFirst, Order::kBFirst),
                         [](const ::testing::TestParamInfo<Order>& info) {
                           return std::string(info.param == Order::kAFirst ? "AFirst" : "BFirst");
                         });

// The program's mutex is there and of the program nothing but its notify
// window (as at the end of its run, its other windows gone): the start hands
// its line to that window as to a running program, and ends with -1, instead
// of ending at once with nothing said.
TEST(EndToEndStartBesideANotifyWindowTest, AStartThatFindsOnlyTheNotifyWindowHandsItsLineThere) {
  g_handOver = HandOverRecord();
  std::u16string name = ProgramPath();
  std::replace(name.begin(), name.end(), u'\\', u'/');
  const std::unique_ptr<void, BOOL (*)(HANDLE)> mutex(CreateMutex(nullptr, FALSE, name.c_str()), &CloseHandle);
  ASSERT_NE(mutex, nullptr);
  // Gone on every way out: the next program would not start beside it.
  const std::unique_ptr<HWND__, BOOL (*)(HWND)> notify(MakeNotifyClassWindow(&StandInNotifyProc), &DestroyWindow);
  ASSERT_NE(notify, nullptr);

  CVorbelProcess start;
  start.KeepErrors();
  const std::u16string line = u"/compltaskid=7";
  ASSERT_TRUE(start.Start(line));
  EXPECT_EQ(start.WaitForExit(kStartTimeoutMs), static_cast<DWORD>(-1)) << start.EndReport();
  PumpMessages();
  EXPECT_EQ(g_handOver.bringToFront, 1);
  ASSERT_EQ(g_handOver.codes.size(), 1u) << "the line was not handed over";
  EXPECT_EQ(g_handOver.codes[0], static_cast<ULONG_PTR>(MSG_OPEN_FILE));
  EXPECT_EQ(g_handOver.texts[0], line);
}
