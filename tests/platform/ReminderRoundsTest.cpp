// The reminder service's rounds over the person's kept actions
// (CPendingRequests), in this process: a program window of this thread that
// has one data file open answers the service's sends, and the service counts
// its waits on a clock the test moves. An action for a file that waits (the
// program refused it: its file is not open) holds back no action for another
// file: that one lands in the round its arrival starts, or in the first round
// after its own wait has run out, while the waiting file's wait has not.
#include "platform/base/HResult.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/services/reminder/PendingRequests.h"
#include "platform/services/reminder/PersonRequest.h"
#include "platform/system/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// A namespace of its own: the suite's files are compiled in batches.
namespace reminder_rounds_test {

using platform::reminder::CPendingRequests;
using Clock = CPendingRequests::Clock;

constexpr LPCTSTR kServiceClass = u"ReminderRoundsTestService";

// The program: `open` is its open file, loaded. A dismiss for that file is
// answered from `answers` while it has any (then 1, stored); one for another
// file, 0 (not stored).
struct Program {
  std::u16string open;
  std::deque<LONG> answers;
  struct Asked {
    ULONG_PTR code;  // REM_PROGRAM_IS_DATA_LOADED's message is asked with no file
    std::u16string file;
    LONG answer;
  };
  std::vector<Asked> asked;

  int Count(ULONG_PTR code, const std::u16string& file) const {
    return static_cast<int>(
        std::count_if(asked.begin(), asked.end(), [&](const Asked& a) { return a.code == code && a.file == file; }));
  }
  // Everything the service asked or sent about `file`.
  int AllAbout(const std::u16string& file) const {
    return static_cast<int>(std::count_if(asked.begin(), asked.end(), [&](const Asked& a) { return a.file == file; }));
  }
};

Program* g_program = nullptr;
CPendingRequests* g_pending = nullptr;

std::u16string PathField(const BYTE* bytes, size_t offset) {
  std::u16string path(REM_FILE_UNITS, u'\0');
  std::memcpy(path.data(), bytes + offset, REM_FILE_UNITS * sizeof(char16_t));
  path.resize(path.find(u'\0'));
  return path;
}

LONG Answer(Program& program, ULONG_PTR code, const std::u16string& file) {
  switch (code) {
    case REM_PROGRAM_DISMISS: {
      if (file != program.open) return 0;
      if (program.answers.empty()) return 1;
      const LONG answer = program.answers.front();
      program.answers.pop_front();
      return answer;
    }
    case REM_PROGRAM_FILE_IN_USE:
      return file == program.open ? 1 : 0;
    case REM_PROGRAM_GET_OPEN_FILE_TYPE:
      return 1;  // some file is open
    default:
      return 0;
  }
}

LRESULT ProgramProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == REM_PROGRAM_IS_DATA_LOADED) {
    g_program->asked.push_back({0, u"", 0});
    return 0;  // loaded
  }
  if (message != WM_COPYDATA || lParam == 0) return DefWindowProc(hwnd, message, wParam, lParam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  const auto* bytes = static_cast<const BYTE*>(data->lpData);
  size_t fileOffset = REM_PROGRAM_FILE_FILE_OFFSET;
  if (data->dwData == REM_PROGRAM_DISMISS) fileOffset = REM_PROGRAM_DISMISS_FILE_OFFSET;
  if (data->dwData == REM_PROGRAM_GET_LIST) fileOffset = REM_PROGRAM_GET_LIST_FILE_OFFSET;
  const std::u16string file = PathField(bytes, fileOffset);
  const LONG answer = Answer(*g_program, data->dwData, file);
  g_program->asked.push_back({data->dwData, file, answer});
  return answer;
}

LRESULT ServiceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CPendingRequests::kDeliverMessage || message == WM_TIMER) {
    if (g_pending != nullptr) g_pending->Deliver();
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// How the case brings the other file's action to its round.
struct RoundCase {
  const char* name;
  // Tries of Work's dismiss before the other file's action: the first is
  // refused (not stored), each later one finds Work not open. Each waits
  // twice as long as the one before, from 100 ms.
  int workTries;
  // The other file's dismiss is refused once beside a job first: it lands
  // in the round after its own wait (100 ms), Work's not yet run out.
  bool otherRefusedFirst;
};
void PrintTo(const RoundCase& c, std::ostream* out) { *out << c.name; }

class ReminderRoundsTest : public ::testing::TestWithParam<RoundCase> {
 protected:
  void SetUp() override {
    const std::filesystem::path folder = vorbel::test::DocumentsDir();
    std::ofstream(folder / "Work.vbd") << "";
    std::ofstream(folder / "Other.vbd") << "";
    m_work = platform::PlatformPath(folder / "Work.vbd");
    m_other = platform::PlatformPath(folder / "Other.vbd");
    m_program.open = m_other;
    g_program = &m_program;

    WNDCLASS program{};
    program.lpfnWndProc = ProgramProc;
    program.lpszClassName = REMINDER_SERVICE_PROGRAM_WINDOW_CLASS;
    ASSERT_NE(RegisterClass(&program), 0);
    WNDCLASS service{};
    service.lpfnWndProc = ServiceProc;
    service.lpszClassName = kServiceClass;
    ASSERT_NE(RegisterClass(&service), 0);
    m_programWindow = CreateWindow(REMINDER_SERVICE_PROGRAM_WINDOW_CLASS, u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(m_programWindow, nullptr);
    m_serviceWindow = CreateWindow(kServiceClass, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_serviceWindow, nullptr);
    m_pending = std::make_unique<CPendingRequests>(m_serviceWindow, 10000, [this] { return m_now; });
    g_pending = m_pending.get();
  }
  void TearDown() override {
    g_pending = nullptr;
    m_pending.reset();
    if (m_serviceWindow != nullptr) DestroyWindow(m_serviceWindow);
    if (m_programWindow != nullptr) DestroyWindow(m_programWindow);
    UnregisterClass(kServiceClass, nullptr);
    UnregisterClass(REMINDER_SERVICE_PROGRAM_WINDOW_CLASS, nullptr);
    g_program = nullptr;
  }

  // The person dismisses a reminder of `file` in the service.
  void Dismiss(const std::u16string& file) {
    std::vector<BYTE> block(REM_PROGRAM_DISMISS_SIZE, 0);
    std::memcpy(block.data(), &REM_MESSAGE_VERSION, sizeof(DWORD));
    const DWORD reminder = 7;
    std::memcpy(block.data() + REM_PROGRAM_DISMISS_ID_OFFSET, &reminder, sizeof(DWORD));
    std::memcpy(block.data() + REM_PROGRAM_DISMISS_FILE_OFFSET, file.c_str(), (file.size() + 1) * sizeof(char16_t));
    platform::reminder::PersonRequest request;
    ASSERT_TRUE(platform::reminder::ReadPersonRequest(REM_PROGRAM_DISMISS, block.data(), block.size(), &request));
    m_pending->Take(std::move(request));
  }

  // Handles what is in the service's queue: the rounds posted to it (and a
  // retry timer whose real time has passed, which finds nothing more due on
  // the test's clock).
  static void Serve() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  // The retry timer's round, `ms` later on the service's clock.
  void RoundAfter(int ms) {
    m_now += std::chrono::milliseconds(ms);
    m_pending->Deliver();
  }

  std::u16string m_work;
  std::u16string m_other;
  Program m_program;
  Clock::time_point m_now = Clock::now();
  HWND m_programWindow = nullptr;
  HWND m_serviceWindow = nullptr;
  std::unique_ptr<CPendingRequests> m_pending;
};

INSTANTIATE_TEST_SUITE_P(, ReminderRoundsTest,
                         ::testing::Values(RoundCase{"ArrivingAfterTheFirstRefusal", 1, false},
                                           RoundCase{"ArrivingWhileItsFileIsNotOpen", 4, false},
                                           RoundCase{"ItsOwnWaitRunOutFirst", 4, true}),
                         [](const ::testing::TestParamInfo<RoundCase>& info) { return info.param.name; });

TEST_P(ReminderRoundsTest, AnActionOfAFileThatWaitsHoldsBackNoneOfAnotherFile) {
  const RoundCase& c = GetParam();
  // Work's dismiss, refused: the program has Other open. Each try after the
  // first asks where it can land, and finds Work not open.
  Dismiss(m_work);
  Serve();
  ASSERT_EQ(m_program.Count(REM_PROGRAM_DISMISS, m_work), 1);
  for (int tried = 1, wait = 100; tried < c.workTries; ++tried, wait *= 2) {
    RoundAfter(wait);
    ASSERT_EQ(m_program.Count(REM_PROGRAM_GET_OPEN_FILE_TYPE, m_work), tried) << "Work's wait ran out, not tried";
  }
  const int workAsked = m_program.AllAbout(m_work);

  if (c.otherRefusedFirst) m_program.answers = {REM_PROGRAM_ANSWER_JOB_RUNNING};
  Dismiss(m_other);
  Serve();
  if (c.otherRefusedFirst) {
    ASSERT_EQ(m_program.Count(REM_PROGRAM_DISMISS, m_other), 1);
    // Its own wait has run out; Work's, twice as long at least, has not.
    RoundAfter(100);
  }
  EXPECT_EQ(m_program.Count(REM_PROGRAM_DISMISS, m_other), c.otherRefusedFirst ? 2 : 1)
      << "the other file's dismiss waited for Work's";
  EXPECT_TRUE(m_program.asked.back().code == REM_PROGRAM_DISMISS && m_program.asked.back().answer == 1)
      << "the other file's dismiss not stored last";
  EXPECT_EQ(m_program.AllAbout(m_work), workAsked) << "Work tried before its wait ran out";

  // Work's dismiss is still kept, and tried again when its own wait has run out.
  RoundAfter(5000);
  EXPECT_EQ(m_program.Count(REM_PROGRAM_GET_OPEN_FILE_TYPE, m_work), c.workTries);
  EXPECT_EQ(m_program.Count(REM_PROGRAM_DISMISS, m_other), c.otherRefusedFirst ? 2 : 1) << "stored twice";
}

}  // namespace reminder_rounds_test
