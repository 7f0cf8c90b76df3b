/*
 * Creates STATIC windows through the ControlTest fixture and judges them by the pixels they draw
 * and the notifications their parent records. Each test builds controls with Make, acts on them
 * with taps or messages, then counts or compares colours in client coordinates. The parent's
 * record is notices_, so a control that must stay silent shows up there as a missing entry.
 */
#include "tests/platform/ControlTestSupport.h"

#include <algorithm>
#include <vector>

namespace vorbel::test {
namespace {

using StaticTest = ControlTest;

TEST_F(StaticTest, DrawsItsTextAndNotifiesTapsOnlyWithSsNotify) {
  HWND plain = Make(u"static", u"Label", SS_LEFT, 10, 10, 100, 20, 1);
  HWND link = Make(u"STATIC", u"Link", SS_LEFT | SS_NOTIFY, 10, 40, 100, 20, 2);
  EXPECT_GT(CountColor(plain, {0, 0, 100, 20}, GetSysColor(COLOR_WINDOWTEXT)), 5);
  Tap(plain, 3, 3);
  Tap(link, 3, 3);
  // Both labels were tapped, so a count of one means that one of them stayed silent; the id below
  // tells which one spoke.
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
  // The bitmap has to leave this DC before the control gets it, because GDI lets a bitmap be
  // selected into one DC at a time.
  SelectObject(screen, old);
  DeleteDC(screen);
  EXPECT_EQ(SendMessage(s, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp)), 0);
  EXPECT_EQ(Pixel(s, 4, 4), RGB(255, 0, 0));
  EXPECT_EQ(SendMessage(s, STM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bmp));
  DeleteObject(bmp);
  DeleteObject(red);
}

TEST_F(StaticTest, AnAmpersandMarksTheMnemonicUnlessSsNoPrefix) {
  constexpr int kW = 120, kH = 24;
  int y = 0;
  // A label's client area, row by row.
  auto label = [&](LPCTSTR text, DWORD style) {
    // Each label sits 28 pixels below the last, so none covers another and the ids 100, 128, 156
    // stay distinct.
    HWND h = Make(u"STATIC", text, SS_LEFT | style, 0, y, kW, kH, 100 + y);
    y += kH + 4;
    std::vector<COLORREF> pixels;
    CountPixels(h, {0, 0, kW, kH}, [&](COLORREF c) {
      pixels.push_back(c);
      return true;
    });
    return pixels;
  };
  const auto plain = label(u"Save", SS_NOPREFIX);
  const auto marked = label(u"&Save", 0);
  const auto literal = label(u"&Save", SS_NOPREFIX);
  EXPECT_EQ(label(u"A&&B", 0), label(u"A&B", SS_NOPREFIX));  // "&&" shows one
  EXPECT_NE(literal, plain);                                 // drawn as it is
  // The mnemonic draws the same letters, with a line under the first only.
  ASSERT_NE(marked, plain);
  // Both pictures have the same size and letters, so the pixels that differ are the underline, and
  // the loop collects its bounds.
  int underLeft = kW, underRight = 0, underTop = kH;
  for (size_t i = 0; i < marked.size(); ++i) {
    if (marked[i] == plain[i]) continue;
    // Index 250, for example, is column 10 of row 2.
    const int x = static_cast<int>(i) % kW;
    underLeft = std::min(underLeft, x);
    underRight = std::max(underRight, x);
    underTop = std::min(underTop, static_cast<int>(i) / kW);
  }
  EXPECT_LT(underRight, kW / 5);  // under the "S" alone
  EXPECT_GT(underTop, kH / 2);    // below the letters' middle
  EXPECT_GE(underRight - underLeft, 3);
}

}  // namespace
}  // namespace vorbel::test
