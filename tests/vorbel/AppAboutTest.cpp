#include "platform/gui/WindowClass.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "storage/FileVersionInfo.h"
#include "tests/support/ControlText.h"
#include "tests/support/ScreenSizeTest.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/TextsFit.h"
#include "tests/vorbel/AppTestSupport.h"
#include "vorbel/DlgAbout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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
  struct Case {
    const char* what;
    int imageBottom;
    bool landscape;
    CPoint web, mail, legal, fixedText, syncLibrary;
  } cases[] = {
      // Row step 20 + 5 = 25; the links below the image in portrait.
      {"portrait", 50, false, {5, 55}, {5, 80}, {5, 105}, {5, 130}, {5, 155}},
      // Beside a tall image in landscape, in the two rows that end at its
      // bottom; the rest 5 below it.
      {"landscape, tall image", 125, true, {47, 75}, {47, 100}, {5, 130}, {5, 155}, {5, 180}},
      // An image too short for them: the links below the version, not over
      // the title and the version; the rest after the links.
      {"landscape, short image", 50, true, {47, 72}, {47, 97}, {5, 122}, {5, 147}, {5, 172}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RECT image{10, 10, 52, c.imageBottom};  // 42 wide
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

namespace {

// The About box on each screen the program runs on.
class AppAboutScreenTest : public OnEachScreen<AppAboutTest> {};

}  // namespace

// Every text of the box is whole, stands in the box and clear of the others
// and of the image, in portrait and in landscape, where the image is too
// short to have the title, the version and both links beside it.
TEST_P(AppAboutScreenTest, EveryTextIsWholeAndNothingOverlaps) {
  SetSyncLibrary(platform::PlatformPath(VORBEL_PROGRAM));
  CDlgAbout dlg;
  ASSERT_TRUE(dlg.Create(CDlgAbout::IDD, nullptr));
  // The texts the program shows from its own version information.
  CFileVersionInfo program(platform::PlatformPath(VORBEL_PROGRAM).c_str());
  ASSERT_NE(program.GetLegalCopyright(), nullptr);
  dlg.GetDlgItem(CDlgAbout::IDC_VERSION)->SetWindowText(u"Version 1.0.0");
  dlg.GetDlgItem(CDlgAbout::IDC_LEGAL)->SetWindowText(program.GetLegalCopyright());
  dlg.ShowWindow(SW_SHOW);
  PumpMessages();

  ui_test::ExpectTextsFit(dlg.m_hWnd);
  CRect client;
  dlg.GetClientRect(&client);
  const int ids[] = {CDlgAbout::IDC_IMAGE, CDlgAbout::IDC_PRODUCT,    CDlgAbout::IDC_VERSION,
                     CDlgAbout::IDC_WEB,   CDlgAbout::IDC_MAIL,       CDlgAbout::IDC_LEGAL,
                     CDlgAbout::IDC_FIXED_TEXT, CDlgAbout::IDC_SYNC_LIBRARY};
  std::vector<CRect> shown;
  for (int id : ids) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(IsShown(&dlg, id));
    const CRect rc = RectOf(&dlg, id);
    EXPECT_GE(rc.top, client.top);
    EXPECT_LE(rc.bottom, client.bottom) << "below the box's foot";
    EXPECT_GE(rc.left, client.left);
    EXPECT_LE(rc.left + ControlTextWidth(dlg.GetDlgItem(id)->m_hWnd), client.right) << "cut at the box's right edge";
    for (size_t i = 0; i < shown.size(); ++i) {
      CRect both;
      EXPECT_FALSE(both.IntersectRect(&rc, &shown[i])) << "over control " << ids[i];
    }
    shown.push_back(rc);
  }
  EXPECT_TRUE(ScreenMatchesPicture("vorbel/about_" + m_size + ".png"));
  dlg.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Screens, AppAboutScreenTest, ProgramScreens(), ScreenName);
