// The offscreen screen: composing windows into one picture, a full drawing
// sample checked pixel by pixel (and kept as PNG), screen sizes and rotation.
#include "platform/gui/gdi/OffscreenScreen.h"

#include "platform/gui/Geometry.h"
#include "platform/gui/gdi/ImageListApi.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/PaintDC.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/platform/PaintTestSupport.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

using platform::gdi::OffscreenScreen;
using vorbel::test::MakePaintWindow;
using vorbel::test::PumpMessages;

namespace {

// Gives each test a freshly started offscreen screen of the default size and destroys the tracked
// windows afterwards, so neither a size setting nor a window leaks into the next test.
class OffscreenScreenTest : public ::testing::Test {
 protected:
  // The size variable has to be cleared before Start, because Start reads it; a leftover value
  // would change the 480x640 screen the tests count on.
  void SetUp() override {
    ::unsetenv("VORBEL_SCREEN_SIZE");
    OffscreenScreen::Start();
  }
  void TearDown() override {
    // Windows go first and their remaining messages are pumped while the screen is still in place;
    // the reset comes last.
    for (HWND h : windows_) DestroyWindow(h);
    PumpMessages();
    ::unsetenv("VORBEL_SCREEN_SIZE");
    platform::gdi::ResetScreen();
  }
  // Registers a window for TearDown and hands it back, so creation can be wrapped in place. A
  // failed creation is tracked as null too, before the test's own assertion sees it.
  HWND Track(HWND h) {
    windows_.push_back(h);
    return h;
  }

  // Reads pixels of a captured screen.
  struct Shot {
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    // Members are initialised in declaration order, so the bitmap and the DC both exist when the
    // body selects one into the other.
    Shot() : bitmap(OffscreenScreen::Capture()), dc(CreateCompatibleDC(nullptr)) { old = SelectObject(dc, bitmap); }
    ~Shot() {
      // GDI does not delete a bitmap that is still selected into a DC, so the old one is put back
      // first.
      SelectObject(dc, old);
      DeleteDC(dc);
      DeleteObject(bitmap);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    // Counts the pixels that differ from the background. Right and bottom are exclusive, so
    // RECT{210, 300, 250, 330} covers x 210 to 249 and y 300 to 329, 1200 pixels.
    int Ink(RECT r, COLORREF background) const {
      int n = 0;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) != background;
      return n;
    }
  };

  std::vector<HWND> windows_;
};

// Differs from white and from the other colours in the sample, so a pixel of this colour means
// nothing was drawn there.
constexpr COLORREF kBackground = RGB(250, 250, 240);

// Everything the pages draw, in one window: fonts, lines, fills, a
// gradient, ellipsised and clipped text, image list pictures.
void PaintSample(HWND hwnd, HIMAGELIST images) {
  // The paint DC also validates the window's update region, which ends the run of WM_PAINT
  // messages. Being declared first, it is destroyed after the pens, brushes and fonts below.
  CPaintDC dc(hwnd);
  CRect client;
  GetClientRect(hwnd, &client);
  dc.FillSolidRect(client, kBackground);

  // Fills: a fixed colour, and a system colour given with the index flag.
  dc.FillSolidRect(10, 10, 100, 40, RGB(128, 255, 128));
  CBrush flagged(SYS_COLOR_INDEX_FLAG | COLOR_ACTIVECAPTION);
  dc.FillRect(CRect(120, 10, 220, 50), &flagged);

  // A gradient band.
  TRIVERTEX v[2] = {{10, 60, 0xFF00, 0, 0, 0}, {460, 90, 0, 0, 0xFF00, 0}};
  // The vertex colour channels are 16 bits wide, so 0xFF00 is full intensity. The two indexes name
  // the corners in v: red at the left edge, blue at the right.
  GRADIENT_RECT g{0, 1};
  dc.GradientFill(v, 2, &g, 1, GRADIENT_FILL_RECT_H);

  // Lines: solid, dashed, and a rounded label box.
  CPen solid(PS_SOLID, 1, RGB(0, 0, 0));
  CPen dashed(PS_DASH, 1, RGB(160, 160, 160));
  // The original pen is kept from the first selection only; the later selections replace pens of
  // this function and their results are not needed.
  CPen* oldPen = dc.SelectObject(&solid);
  dc.MoveTo(10, 100);
  dc.LineTo(460, 100);
  dc.SelectObject(&dashed);
  dc.MoveTo(10, 105);
  dc.LineTo(460, 105);
  CBrush due(RGB(0xDE, 0x08, 0x00));
  CPen duePen(PS_SOLID, 1, RGB(0xDE, 0x08, 0x00));
  dc.SelectObject(&duePen);
  CBrush* oldBrush = dc.SelectObject(&due);
  dc.RoundRect(340, 115, 460, 145, 5, 5);
  // Brush and pen are restored before the local objects are destroyed, since a GDI object must not
  // be deleted while a DC still uses it.
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);

  // Text in several fonts and sizes.
  dc.SetBkMode(TRANSPARENT);
  int y = 115;
  struct Face {
    int height;
    int weight;
    BYTE italic;
    BYTE underline;
    BYTE strike;
  } faces[] = {{-11, FW_NORMAL, 0, 0, 0}, {-16, FW_BOLD, 0, 0, 0}, {-22, FW_NORMAL, 1, 0, 0},
               {-22, FW_NORMAL, 0, 1, 0}, {-30, FW_LIGHT, 0, 0, 1}};
  // Negative heights ask for a character height in pixels. Each row moves down by that height plus
  // 12, so the lines start at y 115, 138, 166, 200 and 234.
  for (const Face& f : faces) {
    CFont font;
    font.CreateFont(f.height, 0, 0, 0, f.weight, f.italic, f.underline, f.strike, DEFAULT_CHARSET, 0, 0, 0, 0,
                    u"Tahoma");
    CFont* old = dc.SelectObject(&font);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOut(10, y, CString(u"Tasks and projects"));
    y += -f.height + 12;
    // The font dies at the end of this pass, so it has to leave the DC first.
    dc.SelectObject(old);
  }
  CFont small;
  small.CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
  CFont* old = dc.SelectObject(&small);
  dc.SetTextColor(RGB(255, 255, 255));
  // The same rectangle as the rounded box above, so the white text is centred on the red fill.
  CRect label(340, 115, 460, 145);
  dc.DrawText(CString(u"Today"), label, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);

  // An ellipsised caption and a clipped one.
  dc.SetTextColor(SYS_COLOR_INDEX_FLAG | COLOR_HIGHLIGHT);
  CRect ellipsis(10, 300, 210, 330);
  dc.DrawText(CString(u"A caption far too long to fit in its box"), ellipsis,
              DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  dc.SetTextColor(RGB(0, 0, 0));
  // Fifty pixels wide and without DT_NOCLIP, so DrawText has to cut the text at x 60.
  CRect clipped(10, 340, 60, 370);
  dc.DrawText(CString(u"Clipped at sixty pixels"), clipped, DT_SINGLELINE | DT_NOPREFIX);
  CRect wrapped(250, 300, 460, 420);
  dc.DrawText(CString(u"Word break wraps this text over several lines inside the box."), wrapped,
              DT_WORDBREAK | DT_NOPREFIX);
  dc.SelectObject(old);

  // Image list pictures, normal and selected.
  ImageList_Draw(images, 0, dc, 10, 440, ILD_NORMAL);
  // The same picture as before, 50 pixels further right, so the plain and the selected drawing can
  // be compared at equal offsets.
  ImageList_Draw(images, 0, dc, 60, 440, ILD_SELECTED);
  ImageList_Draw(images, 1, dc, 110, 440, ILD_TRANSPARENT);
  dc.DrawFocusRect(CRect(5, 435, 160, 480));
}

// Builds the image list used by the drawing and drag tests; index 0 is red, index 1 blue. The
// caller owns the list and has to destroy it.
HIMAGELIST MakeImages() {
  // Two 32x32 pictures: a red square and a blue one, with magenta corners.
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(mem, 64, 32);
  HGDIOBJ old = SelectObject(mem, strip);
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255)), red = CreateSolidBrush(RGB(255, 0, 0)),
         blue = CreateSolidBrush(RGB(0, 0, 255));
  // Each square is inset by 4 pixels in its 32-pixel cell. The second cell begins at x 32, so its
  // square spans 36 to 60.
  RECT all{0, 0, 64, 32}, a{4, 4, 28, 28}, b{36, 4, 60, 28};
  FillRect(mem, &all, magenta);
  FillRect(mem, &a, red);
  FillRect(mem, &b, blue);
  // The strip must be out of the DC before the image list reads it.
  SelectObject(mem, old);
  DeleteDC(mem);
  HIMAGELIST list = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 2, 1);
  // The list cuts the strip into 32-pixel pictures and makes the magenta pixels transparent. It
  // keeps its own copy, so the strip can be deleted afterwards.
  ImageList_AddMasked(list, strip, RGB(255, 0, 255));
  DeleteObject(strip);
  DeleteObject(magenta);
  DeleteObject(red);
  DeleteObject(blue);
  return list;
}

TEST_F(OffscreenScreenTest, DrawsTheSampleWindowAndChecksItsPixels) {
  HIMAGELIST images = MakeImages();
  HWND hwnd = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 480, 640,
                                    [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
                                      if (msg != WM_PAINT) return false;
                                      PaintSample(h, images);
                                      *r = 0;
                                      return true;
                                    }));
  ASSERT_NE(hwnd, nullptr);
  PumpMessages();
  Shot shot;

  EXPECT_EQ(shot.At(50, 30), RGB(128, 255, 128));
  // The point lies in the fill from x 120 to 220, which proves that the index flag was resolved to
  // the system colour and not taken as RGB bits.
  EXPECT_EQ(shot.At(170, 30), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(shot.At(300, 30), kBackground);
  // Both points are two pixels inside the band, where the blend is almost pure: at x 12, red is
  // about 255 * 448 / 450, or 254. The bound of 240 leaves room for rounding.
  COLORREF left = shot.At(12, 75), right = shot.At(458, 75);
  EXPECT_GT(GetRValue(left), 240);
  EXPECT_GT(GetBValue(right), 240);
  EXPECT_EQ(shot.At(200, 100), RGB(0, 0, 0));
  EXPECT_EQ(shot.At(460, 100), kBackground);  // the end point is left out
  // Inside the label box, near its bottom edge and below the centred text, so the plain fill
  // shows.
  EXPECT_EQ(shot.At(400, 140), RGB(0xDE, 0x08, 0x00));
  EXPECT_GT(shot.Ink(RECT{370, 118, 430, 142}, RGB(0xDE, 0x08, 0x00)), 10);  // white "Today"

  // Text is there where it was drawn, in every size.
  EXPECT_GT(shot.Ink(RECT{10, 115, 200, 135}, kBackground), 30);
  // The largest line starts at y 234, so this area takes in most of the 30-pixel text.
  EXPECT_GT(shot.Ink(RECT{10, 240, 300, 290}, kBackground), 100);
  // The ellipsised caption stays in its box and uses the highlight colour.
  EXPECT_GT(shot.Ink(RECT{10, 300, 210, 330}, kBackground), 50);
  // This gap lies between the caption's right edge at 210 and the wrapped text's left edge at 250,
  // so any ink here has escaped its box.
  EXPECT_EQ(shot.Ink(RECT{210, 300, 250, 330}, kBackground), 0);
  int highlight = 0;
  // Counts exact matches only, so glyph edges blended with the background do not add to the
  // number.
  for (int x = 10; x < 210; ++x)
    for (int yy = 300; yy < 330; ++yy) highlight += shot.At(x, yy) == GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_GT(highlight, 10);
  // Clipped text: ink inside, none beyond the box.
  EXPECT_GT(shot.Ink(RECT{10, 340, 60, 370}, kBackground), 20);
  // Stops at x 240, short of the wrapped text that starts at 250 and shares these rows.
  EXPECT_EQ(shot.Ink(RECT{60, 340, 240, 370}, kBackground), 0);
  // Wrapped text takes several lines, all inside its box.
  EXPECT_GT(shot.Ink(RECT{250, 340, 460, 400}, kBackground), 50);
  EXPECT_EQ(shot.Ink(RECT{250, 420, 470, 430}, kBackground), 0);

  // Image list: transparent corners, the picture, the selected blend.
  EXPECT_EQ(shot.At(11, 441), kBackground);
  // Offset (15, 15) in the picture drawn at (10, 440), well inside the red square. The corner
  // check before it used offset (1, 1), in the 4-pixel magenta border.
  EXPECT_EQ(shot.At(25, 455), RGB(255, 0, 0));
  COLORREF selected = shot.At(75, 455);
  EXPECT_NE(selected, RGB(255, 0, 0));
  // Selection mixes the picture half and half with the highlight colour. Red has no blue part, so
  // the result's blue is half the highlight's, within 3 for rounding.
  EXPECT_NEAR(GetBValue(selected), GetBValue(GetSysColor(COLOR_HIGHLIGHT)) / 2, 3);
  EXPECT_EQ(shot.At(125, 455), RGB(0, 0, 255));
  EXPECT_EQ(shot.At(300, 600), kBackground);

  EXPECT_TRUE(vorbel::test::ScreenMatchesPicture("platform/gdi-sample.png"));
  ImageList_Destroy(images);
}

TEST_F(OffscreenScreenTest, ComposesWindowsInZOrderOverTheDesktop) {
  // Makes a window handler that fills the client area with one colour. The colour is captured by
  // value, because the handler is used after this call has returned.
  auto filler = [](COLORREF color) {
    return [color](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
      if (msg != WM_PAINT) return false;
      CPaintDC dc(h);
      CRect rc;
      GetClientRect(h, &rc);
      dc.FillSolidRect(rc, color);
      *r = 0;
      return true;
    };
  };
  HWND below = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, filler(RGB(255, 0, 0))));
  // Overlaps the first window from (100, 100) to (200, 200). Created later, it lies on top, so
  // (150, 150) must be blue.
  HWND above = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, filler(RGB(0, 0, 255))));
  // Created without WS_VISIBLE; the point (50, 350) inside it must therefore show the desktop.
  HWND hidden = Track(MakePaintWindow(nullptr, WS_POPUP, 0, 300, 100, 100, filler(RGB(0, 255, 0))));
  ASSERT_TRUE(below && above && hidden);
  // No messages are pumped in this test, so the windows have to be painted by the time the capture
  // returns.
  Shot shot;
  EXPECT_EQ(shot.At(50, 50), RGB(255, 0, 0));
  EXPECT_EQ(shot.At(150, 150), RGB(0, 0, 255));
  EXPECT_EQ(shot.At(250, 250), RGB(0, 0, 255));
  EXPECT_EQ(shot.At(50, 350), GetSysColor(COLOR_BACKGROUND));
  // The last pixel of the 480x640 screen, which shows that the desktop fills it to the corner.
  EXPECT_EQ(shot.At(479, 639), GetSysColor(COLOR_BACKGROUND));
}

TEST_F(OffscreenScreenTest, ScreenSizeComesFromTheSettingAndRotates) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 26);  // doubled on the high-resolution screen
  ::setenv("VORBEL_SCREEN_SIZE", "240x320", 1);
  // Starting again without a reset is enough to take up the new size.
  OffscreenScreen::Start();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 13);
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 96);
  RECT desk{};
  GetWindowRect(GetDesktopWindow(), &desk);
  EXPECT_EQ(desk.right, 240);
  ::setenv("VORBEL_SCREEN_SIZE", "640x480", 1);
  OffscreenScreen::Start();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  {
    Shot shot;
    BITMAP bm{};
    GetObject(shot.bitmap, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 640);
    EXPECT_EQ(bm.bmHeight, 480);
  }
  ::setenv("VORBEL_SCREEN_SIZE", "nonsense", 1);
  OffscreenScreen::Start();
  // A setting that does not read as a size falls back to the default width.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);

  // Rotation: the supported set, the current orientation, a turn.
  // The count outlives the test's body: the window hears its end in TearDown.
  auto changes = std::make_shared<int>(0);
  // Returning false leaves each message to the normal handling; the handler merely counts setting
  // changes.
  HWND hwnd = Track(MakePaintWindow(nullptr, WS_POPUP, 0, 0, 10, 10,
                                    [changes](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
                                      *changes += msg == WM_SETTINGCHANGE;
                                      return false;
                                    }));
  const int& settingChanges = *changes;
  ASSERT_NE(hwnd, nullptr);
  DEVMODE mode{};
  mode.dmSize = sizeof(mode);
  // With this field set, the call writes the supported rotations into dmDisplayOrientation as a
  // bit set. CDS_TEST keeps it from changing anything.
  mode.dmFields = DM_DISPLAYQUERYORIENTATION;
  ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(mode.dmDisplayOrientation, DMDO_90 | DMDO_180 | DMDO_270);
  mode.dmFields = DM_DISPLAYORIENTATION;
  ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(mode.dmDisplayOrientation, DMDO_0);
  mode.dmDisplayOrientation = DMDO_270;
  // Flags of 0 apply the turn. A quarter turn swaps the sides, so 480x640 becomes 640x480.
  ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  // Exactly one notice, already delivered although no messages were pumped since the call; the two
  // CDS_TEST queries sent none.
  EXPECT_EQ(settingChanges, 1);
  // The orientations are the values 0, 1, 2 and 4, so 3 would be two rotations at once.
  mode.dmDisplayOrientation = 3;  // not an orientation
  EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr), DISP_CHANGE_BADMODE);
  mode.dmDisplayOrientation = DMDO_180;
  ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
  // A structure size too small for the orientation fields is refused as a bad parameter, before
  // the valid mode in it counts.
  mode.dmSize = 4;
  EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr), DISP_CHANGE_BADPARAM);
}

TEST_F(OffscreenScreenTest, DragImageIsDrawnOnTop) {
  HIMAGELIST images = MakeImages();
  HWND hwnd = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 480, 640));
  // The hot spot (16, 16) is the picture's centre. Entering at (200, 200) puts its top left corner
  // at (184, 184), so the blue square covers the tested point.
  ASSERT_TRUE(ImageList_BeginDrag(images, 1, 16, 16));
  ImageList_DragEnter(hwnd, 200, 200);
  {
    Shot shot;
    EXPECT_EQ(shot.At(200, 200), RGB(0, 0, 255));
    EXPECT_EQ(shot.At(100, 100), GetSysColor(COLOR_WINDOW));
  }
  ImageList_DragLeave(hwnd);
  {
    // A new capture is needed, as a Shot holds the picture of the moment it was made.
    Shot shot;
    EXPECT_EQ(shot.At(200, 200), GetSysColor(COLOR_WINDOW));
  }
  // The drag ends before its image list is destroyed.
  ImageList_EndDrag();
  ImageList_Destroy(images);
}

}  // namespace
