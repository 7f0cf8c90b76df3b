// The device sync library when an end comes while it waits for an answer:
// its own process asked to end (the utility's end request) stops the waits
// that have not begun the work, and a change test that the end cut short
// fails instead of answering "not modified"; a main program that ends after
// it said it has the file open, before it told the whole of the file's stamp
// (both halves), leaves the answer to the file itself.
#include "devsync/AppHelper.h"
#include "devsync/SyncFolder.h"
#include "devsync/UtilWorkers.h"
#include "storage/ExitRequest.h"
#include "tests/devsync/DevSyncFixture.h"
#include "tests/devsync/FakeMainProgram.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using namespace devsync_test;
using vorbel::test::TempDir;
using vorbel::test::WaitUntil;

TEST(LibraryEndTest, AChangeTestCutShortByTheEndFailsInsteadOfAnsweringNotModified) {
  const std::filesystem::path device = TempDir() / "Device.vbd";
  MakeDataFile(device, {u"Changed since 0"});
  const std::u16string path = PlatformPathOfHost(device);
  for (const BOOL ending : {FALSE, TRUE}) {
    SCOPED_TRACE(ending ? "asked to end" : "not asked to end");
    const CScopedExitRequest exitRequest(ending);
    BOOL changed = FALSE;
    LONGLONG current = 0;
    LPTSTR error = nullptr;
    const HRESULT hr = DoUtilGetHasModifications(path.c_str(), 0, &changed, &current, &error);
    std::free(error);
    if (ending) {
      EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_CANCELLED)) << "the file was not looked at: no answer";
    } else {
      EXPECT_EQ(hr, S_OK);
      EXPECT_TRUE(changed);
      EXPECT_EQ(current, CurrentVersion(device));
    }
  }
}

TEST(LibraryEndTest, TheWaitForTheProgramsLoadEndsWhenTheProcessIsAskedToEnd) {
  FakeMainProgram program({});
  program.SetLoading(true);
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    WaitWhileAppLoads();
    returned.store(true);
  });
  EXPECT_TRUE(WaitUntil("the wait asking again", [&] { return program.LoadQuestions() >= 2; }));
  {
    const CScopedExitRequest exitRequest(TRUE);
    const int asked = program.LoadQuestions();
    // The wait asks once a second: three more questions and it did not hear the end.
    EXPECT_TRUE(WaitUntil("the wait ending or asking on",
                          [&] { return returned.load() || program.LoadQuestions() >= asked + 3; }));
    EXPECT_TRUE(returned.load()) << "the wait went on while the program loads";
    program.SetLoading(false);  // ends a wait that did not hear the end
    waiter.join();
  }
}

TEST(LibraryEndTest, AProgramThatEndsBeforeItTellsTheWholeStampLeavesTheAnswerToTheFile) {
  // A stamp whose halves, taken alone, make no stamp the file has.
  constexpr LONGLONG kToldStamp = (LONGLONG{5} << 32) | 7;
  const struct {
    const char* what;
    ULONG_PTR lastAnswer;
    const char* file;  // one each: a file examined stays in use 3 s after
  } ends[] = {
      {"ends after saying the file is open", MSG_FILE_IN_USE, "Open"},
      {"ends after telling the low half of the stamp", MSG_GET_TIMESTAMP, "Low"},
  };
  for (const auto& end : ends) {
    // With `direct` (the library's own change test) the file is examined; the
    // remote function's test, without it, is not answered, so that the utility examines it.
    for (const BOOL direct : {FALSE, TRUE}) {
      SCOPED_TRACE(std::string("the program ") + end.what + (direct ? ", direct" : ", not direct"));
      const std::filesystem::path device = TempDir() / (end.file + std::string(direct ? "Direct.vbd" : "Remote.vbd"));
      MakeDataFile(device, {u"Changed since 0"});
      const std::u16string path = PlatformPathOfHost(device);
      FakeMainProgram program({path});
      program.TellStamp(kToldStamp);
      program.EndAfterAnswering(end.lastAnswer);
      LONGLONG current = -1;
      BOOL queried = -1;
      const BOOL dirty = CVBQSyncFolder::IsFileDirty(path.c_str(), 0, &current, direct, &queried);
      EXPECT_EQ(queried, direct);
      EXPECT_EQ(dirty, direct);
      EXPECT_EQ(current, direct ? CurrentVersion(device) : 0);
    }
  }
}

TEST(LibraryEndTest, AProgramThatTellsTheWholeStampIsBelieved) {
  constexpr LONGLONG kToldStamp = (LONGLONG{5} << 32) | 7;
  const std::filesystem::path device = TempDir() / "Open.vbd";
  MakeDataFile(device, {u"Changed since 0"});
  const std::u16string path = PlatformPathOfHost(device);
  FakeMainProgram program({path});
  program.TellStamp(kToldStamp);
  LONGLONG current = -1;
  BOOL queried = -1;
  EXPECT_TRUE(CVBQSyncFolder::IsFileDirty(path.c_str(), kToldStamp - 1, &current, FALSE, &queried));
  EXPECT_TRUE(queried);
  EXPECT_EQ(current, kToldStamp);
}

}  // namespace
