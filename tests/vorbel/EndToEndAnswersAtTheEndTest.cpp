// The real program, its data file on a slow card (every write to it held),
// asked to end (SIGTERM) at moments all through another process's add-task
// request, as the quick entry sends it: whatever the moment, the sender
// hears "stored" exactly when the file holds the task, so that a sender that
// keeps a task it was told failed never stores it twice.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/SlowCard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"
#include "tests/vorbel/client/NotifyTestSupport.h"

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// An add-task request takes some twenty writes: spread over most of a second.
constexpr const char* kSlowWriteMs = "40";

// What the sender heard.
struct Answer {
  BOOL sent = FALSE;
  DWORD_PTR result = 0;
  DWORD error = 0;
  bool Stored() const { return sent && SUCCEEDED(static_cast<HRESULT>(static_cast<LONG>(result))); }
  std::string Text() const {
    char text[64];
    if (sent)
      std::snprintf(text, sizeof text, "answered 0x%08X", static_cast<unsigned>(result));
    else
      std::snprintf(text, sizeof text, "failed with error %u", static_cast<unsigned>(error));
    return text;
  }
};

Answer SendAddTask(HWND notify, LPCTSTR caption) {
  CTodoItem item;
  item.SetCaption(caption);
  item.SetItemIndex(0);
  notify_test::Bytes block = notify_test::AddTaskBlock(-1, 0, item, nullptr, nullptr);
  COPYDATASTRUCT cds{MSG_ADD_TASK, static_cast<DWORD>(block.size()), block.data()};
  Answer answer;
  answer.sent = SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 60000,
                                   &answer.result);
  answer.error = GetLastError();
  return answer;
}

}  // namespace

TEST(EndToEndAnswersAtTheEndTest, AnAddTaskRequestIsAnsweredAsTheFileHasItWheneverTheEndComes) {
  fs::create_directories(TempDir() / "files");
  int stored = 0, refused = 0;
  // From before the request reaches the program to after its commit.
  for (int afterMs : {0, 40, 120, 250, 400, 550, 750, 1100}) {
    SCOPED_TRACE("SIGTERM " + std::to_string(afterMs) + " ms after the request was sent");
    const fs::path host = TempDir() / "files" / ("Work" + std::to_string(afterMs) + ".vbd");
    MakeDataFile(PlatformPath(host), 1);
    const fs::path slowFlag = TempDir() / "files" / ("slow" + std::to_string(afterMs));
    ASSERT_FALSE(HasFatalFailure());
    CVorbelProcess program;
    {
      const ScopedSlowCard slowCard({{"VORBEL_SLOW_CARD_MS", kSlowWriteMs}, {"VORBEL_SLOW_CARD_FLAG", slowFlag.string()}});
      ASSERT_TRUE(program.Start(Quoted(PlatformPath(host))));
    }
    const HWND notify = program.WaitForNotifyWindow(kStartTimeoutMs);
    ASSERT_NE(notify, nullptr) << program.EndReport();
    ASSERT_TRUE(WaitUntil(
        "the program to load its file",
        [&] {
          DWORD_PTR loading = 1;
          return (SendMessageTimeout(notify, WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &loading) && loading == 0) ||
                 !program.IsRunning();
        },
        kProgramPace));
    ASSERT_TRUE(program.IsRunning()) << program.EndReport();

    const std::u16string caption = u"Sent " + platform::Utf8ToUtf16(std::to_string(afterMs));
    Answer answer;
    // The card is slow from the request on until its answer.
    std::ofstream(slowFlag).put('1');
    std::thread sender([&] { answer = SendAddTask(notify, caption.c_str()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    ASSERT_EQ(kill(static_cast<pid_t>(program.Id()), SIGTERM), 0);
    sender.join();
    fs::remove(slowFlag);  // the answer is in: the rest of the end need not be slow
    const DWORD code = program.WaitForExit(kStartTimeoutMs);
    ASSERT_NE(code, static_cast<DWORD>(STILL_ACTIVE)) << "the program did not end";
    EXPECT_EQ(code, 0u) << program.EndReport();

    const std::vector<std::string> inFile =
        ReadColumn(host, "select count(*) from TodoItems where Caption = ?", platform::Utf16ToUtf8(caption).c_str());
    ASSERT_EQ(inFile.size(), 1u);
    EXPECT_EQ(inFile[0] == "1", answer.Stored()) << "the sender heard it " << answer.Text()
                                                  << " and the file holds it " << inFile[0] << " times";
    (answer.Stored() ? stored : refused) += 1;
  }
  std::printf("Of the requests, %d were stored and %d refused.\n", stored, refused);
}
