#include "app/AppMessages.h"
#include "platform/base/Utf.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/WindowClass.h"
#include "platform/system/Event.h"
#include "platform/system/Module.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "resources/include/shell.rh"
#include "storage/CommonHelpers.h"
#include "tests/support/ScreenSizeTest.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/AppTestSupport.h"
#include "ui/pages/UiCommon.h"
#include "vorbel/CommandLineQueue.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/ProgramMarks.h"
#include "vorbel/RunApplication.h"
#include "vorbel/SecondStart.h"
#include "vorbel/VorbelApp.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace vorbel::test;

namespace {

std::u16string OwnPath() {
  TCHAR path[MAX_PATH] = {};
  GetModuleFileName(nullptr, path, MAX_PATH);
  return path;
}

class AppSingleInstanceTest : public ShellScreenTest {
 protected:
  void SetUp() override {
    ShellScreenTest::SetUp();
    g_handOver = HandOverRecord();
  }
};

}  // namespace

TEST_F(AppSingleInstanceTest, SearchSkipsHelperWindowsAndOtherPrograms) {
  std::u16string upper = OwnPath();
  platform::ToUpperInPlace(upper);  // paths compare without regard to case
  struct Case {
    LPCTSTR className;
    bool found;
  } cases[] = {
      {u"VBQ_Notify_Class", false}, {u"FAKEIMEUI", false},       {u"OLEAUT32", false},
      {u"default ime", false},      {u"Tooltips_Class32", false}, {u"AppInstanceMain", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className, c.className + std::char_traits<char16_t>::length(c.className)));
    HWND window = std::u16string(c.className) == u"VBQ_Notify_Class" ? MakeNotifyClassWindow(&StandInNotifyProc)
                                                                       : MakeTopLevel(c.className);
    ASSERT_NE(window, nullptr);
    INSTANCE_SEARCH search;
    upper.copy(search.szPath, MAX_PATH - 1);
    EXPECT_EQ(FindInstanceWindowProc(window, reinterpret_cast<LPARAM>(&search)), c.found ? FALSE : TRUE);
    EXPECT_EQ(search.hWnd, c.found ? window : nullptr);

    INSTANCE_SEARCH other;
    std::u16string(u"\\elsewhere\\vorbel").copy(other.szPath, MAX_PATH - 1);
    EXPECT_TRUE(FindInstanceWindowProc(window, reinterpret_cast<LPARAM>(&other)));
    EXPECT_EQ(other.hWnd, nullptr);
    DestroyWindow(window);
  }
}

TEST_F(AppSingleInstanceTest, SearchFindsAWindowOfTheProgramOrNothing) {
  EXPECT_EQ(FindRunningInstanceWindow(u"\\elsewhere\\vorbel", 1), nullptr);
  HWND window = MakeTopLevel(u"AppInstanceMain");
  HWND found = FindRunningInstanceWindow(OwnPath().c_str(), 1);
  EXPECT_NE(found, nullptr);
  DWORD pid = 0;
  GetWindowThreadProcessId(found, &pid);
  EXPECT_EQ(pid, static_cast<DWORD>(getpid()));
  DestroyWindow(window);
}

namespace {

// Another process of the user that holds the program role until the file
// `release` appears: this test binary again, as the peer below.
class CRoleHolder {
 public:
  CRoleHolder() : m_release(TempDir() / "role-release"), m_held(TempDir() / "role-held") {
    m_pid = StartTestPeer("ProgramRolePeer.HoldsTheRole",
                          {"VORBEL_ROLE_PEER_HOME=" + HomeDir().string(), "VORBEL_ROLE_PEER_HELD=" + m_held.string(),
                           "VORBEL_ROLE_PEER_RELEASE=" + m_release.string()});
  }
  ~CRoleHolder() { Release(); }
  bool Holds() { return WaitUntil("the peer to hold the role", [&] { return std::filesystem::exists(m_held); }); }
  void Release() {
    if (m_pid <= 0) return;
    std::ofstream(m_release).put('1');
    EXPECT_EQ(WaitTestPeer(m_pid), 0);
    m_pid = -1;
  }

 private:
  std::filesystem::path m_release;
  std::filesystem::path m_held;
  pid_t m_pid = -1;
};

// Runs the start's side of `line` on a thread of its own (this one plays the
// program and serves its windows), as a start that found the role held.
class CWaitingStart {
 public:
  explicit CWaitingStart(std::u16string line, HRESULT hrQueue = S_OK) : m_line(std::move(line)) {
    m_thread = std::thread([this, hrQueue] {
      CCommandLineQueue queue;
      if (SUCCEEDED(hrQueue)) queue.Open();
      m_outcome = HandLineToProgram(queue, hrQueue, m_line.c_str(), FALSE, &m_exitCode);
      // The role is given back by the thread that took it.
      m_tookRole = CProgramRole::IsOwned() != FALSE;
      CProgramRole::Release();
      m_over = true;
    });
  }
  ~CWaitingStart() { Join(); }
  bool IsOver() const { return m_over.load(); }
  // Waits for its end, serving this thread's windows meanwhile.
  int Join() {
    if (m_thread.joinable()) {
      PumpUntil("the start to end", [&] { return IsOver(); });
      m_thread.join();
    }
    return m_exitCode;
  }
  StartOutcome Outcome() const { return m_outcome; }
  bool TookRole() const { return m_tookRole; }

 private:
  std::u16string m_line;
  bool m_tookRole = false;
  std::atomic<bool> m_over{false};
  int m_exitCode = 0;
  StartOutcome m_outcome = StartOutcome::kOver;
  std::thread m_thread;
};

// The id of the line that the stand-in notify window heard of last (0: none yet).
LONGLONG HeardLine() { return g_handOver.ids.empty() ? 0 : g_handOver.ids.back(); }

}  // namespace

// Runs only as the peer process of the tests here: takes the program role
// and holds it until it is told to let go.
TEST(ProgramRolePeer, HoldsTheRole) {
  const char* home = std::getenv("VORBEL_ROLE_PEER_HOME");
  const char* held = std::getenv("VORBEL_ROLE_PEER_HELD");
  const char* release = std::getenv("VORBEL_ROLE_PEER_RELEASE");
  if (!home || !held || !release) GTEST_SKIP() << "the peer of the program role's tests";
  setenv("VORBEL_HOME", home, 1);
  ASSERT_TRUE(CProgramRole::Take(0));
  std::ofstream(held).put('1');
  while (!std::filesystem::exists(release)) Sleep(10);
  CProgramRole::Release();
}

// A start that finds the program role held queues its line bound to the
// program's file, tells the program (WM_BRING_TO_FRONT, then MSG_OPEN_FILE
// naming the queued line) and ends as the line's end says: -1 once done, the
// failure's code once failed, ERROR_BROKEN_PIPE when the process carrying it
// out is gone.
TEST_F(AppSingleInstanceTest, AStartQueuesItsLineTellsTheProgramAndEndsAsTheLineEnds) {
  CRoleHolder holder;
  ASSERT_TRUE(holder.Holds());
  CCommandLineQueue program;
  ASSERT_EQ(program.Open(), S_OK);
  ASSERT_EQ(program.SetServed(ServedState::kFile, u"\\docs\\Work.vbd"), S_OK);
  const std::unique_ptr<HWND__, BOOL (*)(HWND)> notify(MakeNotifyClassWindow(&StandInNotifyProc), &DestroyWindow);
  ASSERT_NE(notify, nullptr);
  const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  struct Case {
    const char* name;
    LPCTSTR taker;  // the mark the line is taken under
    LineState end;  // kCarrying: left taken
    HRESULT hr;
    int exitCode;
  } cases[] = {
      {"done", ProcessMark(), LineState::kDone, S_OK, -1},
      {"failed", ProcessMark(), LineState::kFailed, notFound, static_cast<int>(notFound)},
      {"its carrier gone", u"VBQ_PROCESS_1_1", LineState::kCarrying, S_OK,
       static_cast<int>(HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_handOver = HandOverRecord();
    CWaitingStart start(u"/compltaskid=12");
    ASSERT_TRUE(PumpUntil("the program to hear of the line", [] { return HeardLine() != 0; }));
    // Posted before the line was named, though a sent message may be served first.
    EXPECT_TRUE(PumpUntil("the program brought forward", [] { return g_handOver.bringToFront == 1; }));
    EXPECT_EQ(g_handOver.texts.back(), u"/compltaskid=12");
    COMMAND_LINE line;
    ASSERT_EQ(program.TakeNext(c.taker, &line), S_OK);
    EXPECT_EQ(line.nID, HeardLine());
    EXPECT_EQ(line.strFile, u"\\docs\\Work.vbd") << "switches alone act on the program's file";
    EXPECT_EQ(line.strStarter, ProcessMark());
    EXPECT_FALSE(start.IsOver()) << "the start ended before its line did";
    if (c.end != LineState::kCarrying) ASSERT_EQ(program.Finish(line.nID, c.hr, u"why not"), S_OK);
    EXPECT_EQ(start.Join(), c.exitCode);
    EXPECT_EQ(program.Read(line.nID, &line), S_FALSE) << "the start leaves its line behind";
  }

  // Nothing queued: an empty line only brings the program forward; switches
  // alone where the program has no file, and a queue that cannot be used, say why.
  g_handOver = HandOverRecord();
  EXPECT_EQ(CWaitingStart(u"").Join(), -1);
  // Posted: it may still wait in this thread's queue when the start ends.
  EXPECT_TRUE(PumpUntil("the program brought forward", [] { return g_handOver.bringToFront == 1; }));
  ASSERT_EQ(program.SetServed(ServedState::kNone, nullptr), S_OK);
  EXPECT_EQ(CWaitingStart(u"/gototaskid=3").Join(), static_cast<int>(OPEN_FILE_E_NOT_TAKEN));
  const HRESULT refused = HRESULT_FROM_SQLITE(SQLITE_CANTOPEN);
  EXPECT_EQ(CWaitingStart(u"/gototaskid=3", refused).Join(), static_cast<int>(refused));
  EXPECT_TRUE(g_handOver.ids.empty()) << "a line that was not queued was named to the program";
  BOOL waiting = TRUE;
  EXPECT_EQ(program.HasWaiting(&waiting), S_OK);
  EXPECT_FALSE(waiting);
}

// Once the role is free with its line still waiting, the start runs in the
// program's place: it takes the role, and its line waits for it there.
TEST_F(AppSingleInstanceTest, AStartWhoseLineOutlivesTheProgramTakesItsPlace) {
  CRoleHolder holder;
  ASSERT_TRUE(holder.Holds());
  CCommandLineQueue queue;
  ASSERT_EQ(queue.Open(), S_OK);
  ASSERT_EQ(queue.SetServed(ServedState::kFile, u"\\docs\\Work.vbd"), S_OK);
  CWaitingStart start(u"/compltaskid=5");
  BOOL waiting = FALSE;
  ASSERT_TRUE(PumpUntil("the line queued", [&] { return queue.HasWaiting(&waiting) == S_OK && waiting; }));
  EXPECT_FALSE(start.IsOver());
  holder.Release();
  start.Join();
  EXPECT_EQ(start.Outcome(), StartOutcome::kRunsAsProgram);
  EXPECT_TRUE(start.TookRole());
  COMMAND_LINE line;
  ASSERT_EQ(queue.TakeNext(ProcessMark(), &line), S_OK);
  EXPECT_EQ(line.strLine, u"/compltaskid=5");
  EXPECT_EQ(line.strFile, u"\\docs\\Work.vbd");
}

namespace {

// The boxes of a start whose command line was not carried out, on each
// screen that keeps pictures.
class SecondStartBoxTest : public OnEachScreen<AppSingleInstanceTest> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Screens, SecondStartBoxTest, ::testing::ValuesIn(kPictureScreens), ScreenName);

// Each box says what happened to the line and shows it whole.
TEST_P(SecondStartBoxTest, TheBoxesSayWhatHappenedToTheLine) {
  const std::u16string line = u"\\My Documents\\Work.vbd /compltaskid=12";
  const std::u16string switches = u"/compltaskid=12";
  CString noTask;
  noTask.Format(ui_common::LoadText(IDS_LINE_NO_SUCH_TASK), u"/My Documents/Work.vbd", 12);
  struct Box {
    const char* picture;
    CString text;
    UINT icon;
    const char16_t* says;
    const std::u16string& shows;
  } boxes[] = {
      {"second_start_no_task", LineNotCarriedOutText(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), noTask, line.c_str()),
       MB_ICONSTOP, u"holds no task 12", line},
      {"second_start_lost",
       LineNotCarriedOutText(HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE), ui_common::LoadText(IDS_LINE_LOST), line.c_str()),
       MB_ICONSTOP, u"It may have been done", line},
      {"switches_new_file", CVorbelApp::SwitchesNotAppliedText(IDS_SWITCHES_NEW_FILE, switches.c_str()),
       MB_ICONEXCLAMATION, u"a new one was made", switches},
      {"switches_other_file", CVorbelApp::SwitchesNotAppliedText(IDS_SWITCHES_OTHER_FILE, switches.c_str()),
       MB_ICONEXCLAMATION, u"Another command line opened a data file", switches},
      {"switches_no_file_picked", CVorbelApp::SwitchesNotAppliedText(IDS_SWITCHES_NO_FILE_PICKED, switches.c_str()),
       MB_ICONEXCLAMATION, u"No data file was chosen from the list", switches},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.picture);
    const std::u16string text(box.text.GetString());
    EXPECT_NE(text.find(box.says), std::u16string::npos);
    EXPECT_NE(text.find(box.shows), std::u16string::npos) << "the line is not in the box";
    bool shown = false;
    platform::ScopedDialogAutoAnswer answer([&](const platform::DialogQuestion& question) {
      shown = true;
      EXPECT_EQ(question.text, text);
      EXPECT_TRUE(ScreenMatchesPicture(std::string("vorbel/") + box.picture + "_" + m_size + ".png"));
      return std::optional<platform::DialogAnswer>(platform::DialogAnswer{});
    });
    EXPECT_EQ(MessageBox(nullptr, box.text, u"Quendrix", MB_OK | box.icon), IDOK);
    EXPECT_TRUE(shown);
  }
}
