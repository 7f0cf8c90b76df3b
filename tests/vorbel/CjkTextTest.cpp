// Text in Chinese, Japanese and Korean is drawn with the glyphs of a face the
// set-up installs (scripts/bootstrap), not as boxes for missing glyphs.
#include "app/AppContext.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/OffscreenScreen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// How many pixel rows the text's ink covers, drawn black on white.
int InkRows(HFONT font, const std::u16string& text, int* height) {
  constexpr int kSize = 96;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, kSize, kSize);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all{0, 0, kSize, kSize};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  RECT rc{8, 8, kSize, kSize};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  *height = metrics.tmHeight;
  int rows = 0;
  for (int y = 0; y < kSize; ++y) {
    bool ink = false;
    for (int x = 0; x < kSize && !ink; ++x) ink = GetRValue(GetPixel(dc, x, y)) < 128;
    rows += ink ? 1 : 0;
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return rows;
}

}  // namespace

// Each script's sign for a plain horizontal stroke: its glyph is a thin bar,
// where the box that stands in for a missing glyph is as tall as a letter.
TEST(CjkTextTest, CaptionsInChineseJapaneseAndKoreanAreDrawnWithGlyphs) {
  platform::gdi::OffscreenScreen::Start();
  HFONT font = GetAppContext().GetSettings().CreateItemFont(0);  // the face and size of a task row
  ASSERT_NE(font, nullptr);
  struct Sign {
    const char* script;
    std::u16string text;
  } signs[] = {{"Chinese", u"\u4e00"}, {"Japanese", u"\u30fc"}, {"Korean", u"\u3161"}};
  for (const Sign& sign : signs) {
    SCOPED_TRACE(sign.script);
    int height = 0;
    const int rows = InkRows(font, sign.text, &height);
    EXPECT_GT(rows, 0) << "nothing drawn";
    EXPECT_LE(rows, height / 4) << "a box, not the stroke: no face for the script";
  }
  DeleteObject(font);
}
