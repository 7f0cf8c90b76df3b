#include "app/AppMessages.h"
#include "platform/base/Utf.h"
#include "platform/gui/WindowClass.h"
#include "platform/system/Module.h"
#include "tests/vorbel/AppTestSupport.h"
#include "vorbel/RunApplication.h"

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_TRUE(HandOverToRunningInstance(main, line.c_str()));
  PumpMessages();
  EXPECT_EQ(g_handOver.bringToFront, 1);
  ASSERT_EQ(g_handOver.codes.size(), 1u);
  EXPECT_EQ(g_handOver.codes[0], 130u);
  EXPECT_EQ(g_handOver.sizes[0], (line.size() + 1) * 2);
  EXPECT_EQ(g_handOver.texts[0], line);

  // An empty command line: only brought to the front.
  EXPECT_TRUE(HandOverToRunningInstance(main, u""));
  EXPECT_TRUE(HandOverToRunningInstance(main, nullptr));
  PumpMessages();
  EXPECT_EQ(g_handOver.bringToFront, 3);
  EXPECT_EQ(g_handOver.codes.size(), 1u);

  DestroyWindow(notify);
  EXPECT_FALSE(HandOverToRunningInstance(main, line.c_str()));  // nobody to hand it to
  DestroyWindow(main);
}
