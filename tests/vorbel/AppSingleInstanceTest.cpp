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
#include "tests/vorbel/AppTestSupport.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/RunApplication.h"
#include "vorbel/VorbelApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

TEST_F(AppSingleInstanceTest, HandOverPostsBringToFrontAndSendsTheCommandLine) {
  HWND main = MakeTopLevel(u"AppInstanceMain");
  HWND notify = MakeNotifyClassWindow(&StandInNotifyProc);
  ASSERT_NE(notify, nullptr);
  const std::u16string line = u"\"\\My Documents\\Work.vbd\" /gototaskid=17";
  EXPECT_TRUE(SUCCEEDED(HandOverToRunningInstance(main, line.c_str())));
  PumpMessages();
  EXPECT_EQ(g_handOver.bringToFront, 1);
  ASSERT_EQ(g_handOver.codes.size(), 1u);
  EXPECT_EQ(g_handOver.codes[0], 130u);
  EXPECT_EQ(g_handOver.sizes[0], (line.size() + 1) * 2);
  EXPECT_EQ(g_handOver.texts[0], line);

  // An empty command line: only brought to the front.
  EXPECT_EQ(HandOverToRunningInstance(main, u""), S_OK);
  EXPECT_EQ(HandOverToRunningInstance(main, nullptr), S_OK);
  PumpMessages();
  EXPECT_EQ(g_handOver.bringToFront, 3);
  EXPECT_EQ(g_handOver.codes.size(), 1u);

  DestroyWindow(notify);
  // Nobody to hand it to: as though its window were gone; nothing to hand, nothing lost.
  EXPECT_EQ(HandOverToRunningInstance(main, line.c_str()), HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(HandOverToRunningInstance(main, u""), S_OK);
  DestroyWindow(main);
}

namespace {

LRESULT g_openFileAnswer = 0;

LRESULT AnsweringNotifyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) return g_openFileAnswer;
  return msg == WM_BRING_TO_FRONT ? 0 : DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

// The running instance's answer is not taken for done when it says that the
// line was not taken over; a line it never began because it is ending
// (taken back by its end) reads as the instance ending, which the start
// waits out, and so does a window that is gone.
TEST_F(AppSingleInstanceTest, AHandOverTellsALineTakenOverFromOneRefusedOrTakenBack) {
  HWND main = MakeTopLevel(u"AppInstanceMain");
  const std::u16string line = u"\"\\My Documents\\Work.vbd\" /compltaskid=9";
  struct Case {
    LRESULT answer;
    HRESULT handedOver;
    BOOL ending;
  } cases[] = {
      {S_OK, S_OK, FALSE},
      {(LRESULT)(LONG)OPEN_FILE_E_NOT_TAKEN, OPEN_FILE_E_NOT_TAKEN, FALSE},
      {(LRESULT)(LONG)E_INVALIDARG, E_INVALIDARG, FALSE},
  };
  HWND notify = MakeNotifyClassWindow(&AnsweringNotifyProc);
  ASSERT_NE(notify, nullptr);
  for (const Case& c : cases) {
    g_openFileAnswer = c.answer;
    const HRESULT hr = HandOverToRunningInstance(main, line.c_str());
    EXPECT_EQ(hr, c.handedOver);
    EXPECT_EQ(IsInstanceEnding(hr), c.ending);
  }
  DestroyWindow(notify);

  // The instance's notify window on a thread of its own, the program asked to end.
  g_openFileAnswer = S_OK;
  HWND served = nullptr;
  HANDLE made = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread instance([&] {
    served = MakeNotifyClassWindow(&AnsweringNotifyProc);
    SetEvent(made);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    DestroyWindow(served);
  });
  ASSERT_EQ(WaitForSingleObject(made, 30000), WAIT_OBJECT_0);
  CloseHandle(made);
  platform::gui::SetEndThread();
  platform::gui::RequestEnd(0);
  const HRESULT takenBack = HandOverToRunningInstance(main, line.c_str());
  MSG quit;
  while (PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  platform::gui::ResetEndRequest();
  PostThreadMessage(GetWindowThreadProcessId(served, nullptr), WM_QUIT, 0, 0);
  instance.join();
  EXPECT_EQ(takenBack, HRESULT_FROM_WIN32(ERROR_CANCELLED));
  EXPECT_TRUE(IsInstanceEnding(takenBack));
  EXPECT_TRUE(IsInstanceEnding(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE)));
  for (const DWORD lost : {ERROR_TIMEOUT, ERROR_BROKEN_PIPE}) {
    EXPECT_FALSE(IsInstanceEnding(HRESULT_FROM_WIN32(lost))) << "an answer not heard may have been carried out";
    EXPECT_TRUE(IsHandOverAnswerLost(HRESULT_FROM_WIN32(lost)));
  }
  EXPECT_FALSE(IsHandOverAnswerLost(takenBack));
  DestroyWindow(main);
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
  struct Box {
    const char* picture;
    CString text;
    UINT icon;
    const char16_t* says;
  } boxes[] = {
      {"second_start_wait_ended",
       HandOverFailureText(HRESULT_FROM_WIN32(ERROR_TIMEOUT), line.c_str(), TRUE), MB_ICONSTOP,
       u"This start of Quendrix was asked to end before the running Quendrix answered."},
      {"switches_end_unknown", CVorbelApp::SwitchesNotAppliedText(IDS_SWITCHES_END_UNKNOWN, switches.c_str()),
       MB_ICONEXCLAMATION, u"the data file this command line was meant for is not known"},
      {"switches_new_file", CVorbelApp::SwitchesNotAppliedText(IDS_SWITCHES_NEW_FILE, switches.c_str()),
       MB_ICONEXCLAMATION, u"a new one was made"},
      {"switches_other_file", CVorbelApp::SwitchesNotAppliedText(IDS_SWITCHES_OTHER_FILE, switches.c_str()),
       MB_ICONEXCLAMATION, u"Another command line opened a data file"},
      {"switches_no_file_picked", CVorbelApp::SwitchesNotAppliedText(IDS_SWITCHES_NO_FILE_PICKED, switches.c_str()),
       MB_ICONEXCLAMATION, u"No data file was chosen from the list"},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.picture);
    const std::u16string text(box.text.GetString());
    EXPECT_NE(text.find(box.says), std::u16string::npos);
    EXPECT_NE(text.find(box.picture == std::string("second_start_wait_ended") ? line : switches), std::u16string::npos)
        << "the line is not in the box";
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
