/*
 * Checks that a CWinApp becomes the current application and thread while it exists, and that its
 * profile calls write values that both it and the platform functions read back. Each test builds
 * its own app on the stack, so its scope sets how long the global lookup finds it.
 */
#include "platform/gui/WinApp.h"
#include "platform/system/Profile.h"

#include <gtest/gtest.h>

namespace {

TEST(WinAppTest, TheApplicationIsFoundAndKnowsItsName) {
  EXPECT_EQ(nullptr, AfxGetApp());
  {
    CWinApp app(u"Vorbel");
    EXPECT_EQ(&app, AfxGetApp());
    EXPECT_EQ(&app, AfxGetThread());
    EXPECT_EQ(CString(u"Vorbel"), CString(AfxGetAppName()));
    // The command line and show command reach the app through this call, not its constructor.
    EXPECT_TRUE(AfxWinInit(nullptr, nullptr, (LPTSTR)u"x.vbd", 5));
    EXPECT_EQ(CString(u"x.vbd"), CString(app.m_lpCmdLine));
    EXPECT_EQ(5, app.m_nCmdShow);
  }
  EXPECT_EQ(nullptr, AfxGetApp());
}

TEST(WinAppTest, SettingsGoToTheApplicationsRegistryKey) {
  CWinApp app(u"VBQ");
  app.SetRegistryKey(u"VBQ");
  EXPECT_EQ(CString(u"VBQ"), CString(app.m_pszProfileName));
  EXPECT_EQ(7u, app.GetProfileInt(u"Settings", u"Missing", 7));
  EXPECT_TRUE(app.WriteProfileInt(u"Settings", u"Count", 42));
  EXPECT_TRUE(app.WriteProfileString(u"Settings", u"Name", u"Ann"));
  const BYTE bytes[] = {1, 2, 3};
  EXPECT_TRUE(app.WriteProfileBinary(u"Settings", u"Blob", bytes, 3));
  EXPECT_EQ(42u, app.GetProfileInt(u"Settings", u"Count", 0));
  EXPECT_EQ(CString(u"Ann"), app.GetProfileString(u"Settings", u"Name"));
  BYTE* data = nullptr;
  UINT size = 0;
  // On success the caller owns the returned array; asserting here keeps data[2] from being read
  // through a null pointer.
  ASSERT_TRUE(app.GetProfileBinary(u"Settings", u"Blob", &data, &size));
  EXPECT_EQ(3u, size);
  EXPECT_EQ(3, data[2]);
  delete[] data;
  // The same values through the profile functions under Software\VBQ\VBQ.
  EXPECT_EQ(42u, platform::GetProfileInt(platform::ProfileSettingsKey(u"VBQ", u"VBQ"), u"Settings", u"Count", 0));
}

}  // namespace
