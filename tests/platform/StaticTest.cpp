#include "tests/platform/ControlTestSupport.h"

namespace vorbel::test {
namespace {

using StaticTest = ControlTest;

TEST_F(StaticTest, DrawsItsTextAndNotifiesTapsOnlyWithSsNotify) {
  HWND plain = Make(u"static", u"Label", SS_LEFT, 10, 10, 100, 20, 1);
  HWND link = Make(u"STATIC", u"Link", SS_LEFT | SS_NOTIFY, 10, 40, 100, 20, 2);
  EXPECT_GT(CountColor(plain, {0, 0, 100, 20}, GetSysColor(COLOR_WINDOWTEXT)), 5);
  Tap(plain, 3, 3);
  Tap(link, 3, 3);
  ASSERT_EQ(Count(WM_COMMAND, STN_CLICKED), 1);
  EXPECT_EQ(notices_[0].id, 2);
  SetWindowText(plain, u"");
  EXPECT_EQ(CountColor(plain, {0, 0, 100, 20}, GetSysColor(COLOR_WINDOWTEXT)), 0);
}

TEST_F(StaticTest, ShowsTheBitmapItIsGivenAndAnswersTheOldOne) {
  HWND s = Make(u"STATIC", u"", SS_BITMAP, 10, 10, 40, 40, 3);
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(screen, bmp);
  RECT all{0, 0, 8, 8};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(screen, &all, red);
  SelectObject(screen, old);
  DeleteDC(screen);
  EXPECT_EQ(SendMessage(s, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp)), 0);
  EXPECT_EQ(Pixel(s, 4, 4), RGB(255, 0, 0));
  EXPECT_EQ(SendMessage(s, STM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bmp));
  DeleteObject(bmp);
  DeleteObject(red);
}

}  // namespace
}  // namespace vorbel::test
