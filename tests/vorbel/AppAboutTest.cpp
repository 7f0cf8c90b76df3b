#include "platform/gui/gdi/Screen.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/AppTestSupport.h"
#include "vorbel/DlgAbout.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vorbel::test;

namespace {

constexpr TCHAR kSyncKey[] = u"Windows CE Services\\Synchronization\\Objects\\VBQSync";

void SetSyncLibrary(const std::u16string& path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSyncKey, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, u"Store", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                          static_cast<DWORD>((path.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

CString TextOf(CWnd* dialog, int id) {
  CString text;
  dialog->GetDlgItem(id)->GetWindowText(text);
  return text;
}

// Shown itself (the dialog made here is not shown).
bool IsShown(CWnd* dialog, int id) {
  return (GetWindowLong(dialog->GetDlgItem(id)->m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

CRect RectOf(CWnd* dialog, int id) {
  CRect rc;
  dialog->GetDlgItem(id)->GetWindowRect(&rc);
  dialog->ScreenToClient(&rc);
  return rc;
}

class AppAboutTest : public ShellScreenTest {};

}  // namespace

TEST(AppAboutLayout, PortraitAndLandscapePlaceTheRowsAroundTheImage) {
  const RECT image{10, 10, 52, 50};  // 42 x 40
  struct Case {
    bool landscape;
    CPoint web, mail, legal, fixedText, syncLibrary;
  } cases[] = {
      // Row step 20 + 5 = 25; the links below the image in portrait, beside it in landscape.
      {false, {5, 55}, {5, 80}, {5, 105}, {5, 130}, {5, 155}},
      {true, {47, 0}, {47, 25}, {5, 55}, {5, 80}, {5, 105}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.landscape);
    const ABOUT_LAYOUT layout = ComputeAboutLayout(image, 20, 300, c.landscape);
    EXPECT_EQ(layout.product, CRect(47, 10, 47 + 258, 35));
    EXPECT_EQ(layout.version, CPoint(47, 10 + 37));  // 1.5 steps, rounded toward zero
    EXPECT_EQ(layout.web, c.web);
    EXPECT_EQ(layout.mail, c.mail);
    EXPECT_EQ(layout.legal, c.legal);
    EXPECT_EQ(layout.fixedText, c.fixedText);
    EXPECT_EQ(layout.syncLibrary, c.syncLibrary);
  }
}

TEST_F(AppAboutTest, ShowsVersionAndHidesTheSyncLineWithoutTheLibrary) {
  CDlgAbout dlg;
  ASSERT_TRUE(dlg.Create(CDlgAbout::IDD, nullptr));
  EXPECT_EQ(CString(u"Quendrix"), TextOf(&dlg, CDlgAbout::IDC_PRODUCT));
  // The test program carries no version information.
  EXPECT_EQ(CString(u"Version <unknown>"), TextOf(&dlg, CDlgAbout::IDC_VERSION));
  EXPECT_FALSE(IsShown(&dlg, CDlgAbout::IDC_SYNC_LIBRARY));

  // The texts stand where the layout puts them for the screen.
  const CRect image = RectOf(&dlg, CDlgAbout::IDC_IMAGE);
  CRect client;
  dlg.GetClientRect(&client);
  const bool landscape = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
  const ABOUT_LAYOUT layout =
      ComputeAboutLayout(image, RectOf(&dlg, CDlgAbout::IDC_LEGAL).Height(), client.Width(), landscape);
  EXPECT_EQ(RectOf(&dlg, CDlgAbout::IDC_PRODUCT), layout.product);
  EXPECT_EQ(RectOf(&dlg, CDlgAbout::IDC_VERSION).TopLeft(), layout.version);
  EXPECT_EQ(RectOf(&dlg, CDlgAbout::IDC_WEB).TopLeft(), layout.web);
  EXPECT_EQ(RectOf(&dlg, CDlgAbout::IDC_MAIL).TopLeft(), layout.mail);
  EXPECT_EQ(RectOf(&dlg, CDlgAbout::IDC_LEGAL).TopLeft(), layout.legal);
  EXPECT_EQ(RectOf(&dlg, CDlgAbout::IDC_FIXED_TEXT).TopLeft(), layout.fixedText);
  dlg.DestroyWindow();
}

TEST_F(AppAboutTest, SyncLibraryVersionComesFromTheRegisteredLibrary) {
  EXPECT_TRUE(CDlgAbout::GetSyncLibraryVersion().IsEmpty());  // no key
  SetSyncLibrary(u"");
  EXPECT_TRUE(CDlgAbout::GetSyncLibraryVersion().IsEmpty());
  const std::filesystem::path plain = TempDir() / "plain.dll";
  std::ofstream(plain) << "no version here";
  SetSyncLibrary(platform::PlatformPath(plain));
  EXPECT_TRUE(CDlgAbout::GetSyncLibraryVersion().IsEmpty());

  // The program itself carries version information.
  SetSyncLibrary(platform::PlatformPath(VORBEL_PROGRAM));
  EXPECT_EQ(CDlgAbout::GetSyncLibraryVersion(), CString(u"1.0.0"));
  CDlgAbout dlg;
  ASSERT_TRUE(dlg.Create(CDlgAbout::IDD, nullptr));
  EXPECT_TRUE(IsShown(&dlg, CDlgAbout::IDC_SYNC_LIBRARY));
  EXPECT_EQ(CString(u"Device sync library 1.0.0"), TextOf(&dlg, CDlgAbout::IDC_SYNC_LIBRARY));
  dlg.DestroyWindow();
}
