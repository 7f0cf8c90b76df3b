// Fonts, text metrics and DrawText/ExtTextOut. Glyph shapes depend on the
// host's fonts, so these tests look at sizes, positions and where ink is,
// never at exact pixels of a glyph.
#include "platform/gui/gdi/Gdi.h"

#include "platform/base/HResult.h"
#include "tests/platform/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using vorbel::test::MemoryCanvas;

namespace {

// A negative height asks for the character height, a positive one for the whole cell. The caller
// owns the font returned; nearly every test hands it straight to a FontScope, which deletes it.
HFONT MakeFont(int height, int weight = FW_NORMAL, LPCTSTR face = u"Tahoma", bool underline = false) {
  return CreateFont(height, 0, 0, 0, weight, FALSE, underline, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

// Selects a font into a DC for the scope.
class FontScope {
 public:
  // Takes over the font, so a caller must not delete it or use it in a second scope. The DC has to
  // outlive the scope, which is why each canvas is declared before it.
  FontScope(HDC dc, HFONT font) : dc_(dc), font_(font), old_(SelectObject(dc, font)) {}
  ~FontScope() {
    // The former font goes back first, because GDI does not delete an object while a DC still has
    // it selected.
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

TEST(DrawTextTest, NegativeHeightIsTheCharacterHeightPositiveTheCell) {
  MemoryCanvas c(10, 10);
  for (int h : {11, 22, 40}) {
    SCOPED_TRACE(h);
    {
      FontScope f(c.dc(), MakeFont(-h));
      TEXTMETRIC tm{};
      ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));
      // The cell height includes the internal leading, so taking that away leaves the character
      // height that was asked for: for -22, a result from 21 to 23 passes, which allows for
      // rounding.
      EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, h, 1);
      EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
      EXPECT_GT(tm.tmAveCharWidth, 0);
      EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    }
    {
      FontScope f(c.dc(), MakeFont(h));
      TEXTMETRIC tm{};
      GetTextMetrics(c.dc(), &tm);
      EXPECT_NEAR(tm.tmHeight, h, 1);
    }
  }
}

TEST(DrawTextTest, MissingFaceFallsBackAndLogFontIsKeptAsGiven) {
  MemoryCanvas c(10, 10);
  HFONT font = MakeFont(-11, FW_BOLD, u"Tahoma");
  LOGFONT lf{};
  // GetObject returns the number of bytes it wrote, so the full structure size shows that all of
  // lf was filled.
  ASSERT_EQ(GetObject(font, sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  FontScope f(c.dc(), font);
  TCHAR face[LF_FACESIZE];
  GetTextFace(c.dc(), LF_FACESIZE, face);
  // The LOGFONT goes on naming the face requested, while GetTextFace names the one really
  // selected. This expects DejaVu Sans to be installed on the host.
  EXPECT_EQ(std::u16string(face), u"DejaVu Sans");
}

TEST(DrawTextTest, ExtentGrowsWithSizeWeightAndText) {
  MemoryCanvas c(10, 10);
  // Returns both extents despite its name. The scope inside deletes the font, so each call needs a
  // new one from MakeFont.
  auto width = [&](HFONT font, const std::u16string& text) {
    FontScope f(c.dc(), font);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32(c.dc(), text.c_str(), static_cast<int>(text.size()), &size));
    return size;
  };
  SIZE small = width(MakeFont(-11), u"Hello world");
  SIZE large = width(MakeFont(-22), u"Hello world");
  SIZE bold = width(MakeFont(-11, FW_BOLD), u"Hello world");
  SIZE longer = width(MakeFont(-11), u"Hello world, again");
  EXPECT_GT(small.cx, 30);
  // Hinting and rounding keep doubled text from being exactly twice as wide, so a fifth of the
  // small width is allowed: 60 pixels would accept 108 to 132.
  EXPECT_NEAR(large.cx, 2 * small.cx, small.cx / 5);
  EXPECT_GT(large.cy, small.cy);
  EXPECT_GT(bold.cx, small.cx);
  EXPECT_GT(longer.cx, small.cx);
  EXPECT_EQ(width(MakeFont(-11), u"").cx, 0);
}

TEST(DrawTextTest, CalcRectMeasuresSingleAndWrappedText) {
  MemoryCanvas c(10, 10);
  FontScope f(c.dc(), MakeFont(-12));
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc(), &tm);
  const TCHAR* text = u"The quick brown fox jumps over the lazy dog";
  SIZE extent{};
  GetTextExtentPoint32(c.dc(), text, -1, &extent);

  // An empty rectangle away from the origin: DT_CALCRECT draws nothing and moves the right and
  // bottom edges, so the checks compare differences, not coordinates.
  RECT one{5, 5, 5, 5};
  int h = DrawText(c.dc(), text, -1, &one, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(h, tm.tmHeight);
  EXPECT_EQ(one.right - one.left, extent.cx);
  EXPECT_EQ(one.bottom - one.top, tm.tmHeight);

  // A third of the single-line width forces at least three lines, as breaks fall only between
  // words. The bottom starts above the top because the call replaces it.
  RECT wrapped{2, 2, 2 + extent.cx / 3, 0};
  h = DrawText(c.dc(), text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  EXPECT_GE(h, 3 * tm.tmHeight);
  EXPECT_EQ(h % tm.tmHeight, 0);
  EXPECT_EQ(wrapped.bottom - wrapped.top, h);
  EXPECT_LE(wrapped.right - wrapped.left, extent.cx / 3 + 1);

  RECT lines{0, 0, 500, 0};
  EXPECT_EQ(DrawText(c.dc(), u"one\ntwo\nthree", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
  RECT empty{0, 0, 100, 0};
  // Even an empty text measures one line high.
  EXPECT_EQ(DrawText(c.dc(), u"", 0, &empty, DT_CALCRECT), tm.tmHeight);
}

TEST(DrawTextTest, AlignmentPlacesTheTextInTheRectangle) {
  // The rectangle runs from 10 to 290, with its middle at 150. The bounds leave the word 100
  // pixels or so: at the left edge, at the right edge, or 50 to either side of the middle.
  struct Case {
    UINT format;
    int minLeft;
    int maxRight;
  } cases[] = {
      {DT_LEFT, 10, 110},
      {DT_RIGHT, 190, 291},
      {DT_CENTER, 100, 200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.format);
    // A new canvas for each case, or the ink of the previous alignment would count too.
    MemoryCanvas c(300, 40);
    FontScope f(c.dc(), MakeFont(-14));
    RECT r{10, 0, 290, 40};
    DrawText(c.dc(), u"Middle", -1, &r, k.format | DT_SINGLELINE | DT_VCENTER);
    int left = c.LeftmostInk(0, 40), right = c.RightmostInk(0, 40);
    ASSERT_GE(left, 0);
    EXPECT_GE(left, k.minLeft);
    EXPECT_LE(right, k.maxRight);
    // Vertically centred: no ink in the top and bottom quarter rows.
    EXPECT_EQ(c.Ink(RECT{0, 0, 300, 8}), 0);
    EXPECT_EQ(c.Ink(RECT{0, 33, 300, 40}), 0);
  }
}

TEST(DrawTextTest, TextIsClippedToTheRectangleUnlessNoClip) {
  MemoryCanvas c(300, 30);
  FontScope f(c.dc(), MakeFont(-16));
  RECT r{0, 0, 40, 30};
  DrawText(c.dc(), u"A rather long line of text", -1, &r, DT_SINGLELINE);
  EXPECT_GT(c.Ink(RECT{0, 0, 40, 30}), 0);
  EXPECT_EQ(c.Ink(RECT{40, 0, 300, 30}), 0);
  // Drawn second on the same canvas, since the check for no ink past 40 holds only before this
  // call.
  DrawText(c.dc(), u"A rather long line of text", -1, &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(c.Ink(RECT{40, 0, 300, 30}), 0);
}

TEST(DrawTextTest, EndEllipsisKeepsTheTextInsideAndShortensIt) {
  MemoryCanvas c(400, 30);
  FontScope f(c.dc(), MakeFont(-16));
  const TCHAR* text = u"An overly long caption that does not fit";
  RECT r{0, 0, 120, 30};
  // DT_NOCLIP turns clipping off, so only the shortening of the text can keep ink out of the area
  // from 120 on.
  DrawText(c.dc(), text, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_EQ(c.Ink(RECT{120, 0, 400, 30}), 0);  // even without clipping
  EXPECT_GT(c.RightmostInk(0, 30), 100);       // the ellipsis reaches the end
  // Short text is drawn as it is.
  MemoryCanvas d(400, 30);
  FontScope g(d.dc(), MakeFont(-16));
  RECT wide{0, 0, 400, 30};
  DrawText(d.dc(), u"Short", -1, &wide, DT_SINGLELINE | DT_END_ELLIPSIS);
  SIZE s{};
  GetTextExtentPoint32(d.dc(), u"Short", 5, &s);
  EXPECT_LE(d.RightmostInk(0, 30), s.cx);
}

TEST(DrawTextTest, PrefixMarksAreRemovedUnlessNoPrefix) {
  MemoryCanvas c(10, 10);
  FontScope f(c.dc(), MakeFont(-12));
  RECT a{0, 0, 0, 0}, b{0, 0, 0, 0}, plain{0, 0, 0, 0};
  DrawText(c.dc(), u"&File", -1, &a, DT_CALCRECT | DT_SINGLELINE);
  DrawText(c.dc(), u"&File", -1, &b, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  DrawText(c.dc(), u"File", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(a.right, plain.right);
  EXPECT_GT(b.right, plain.right);
  RECT amp{0, 0, 0, 0}, one{0, 0, 0, 0};
  // A doubled mark stands for one literal ampersand, so this must be as wide as "A&B" measured
  // with prefixes off.
  DrawText(c.dc(), u"A&&B", -1, &amp, DT_CALCRECT | DT_SINGLELINE);
  DrawText(c.dc(), u"A&B", -1, &one, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(amp.right, one.right);
}

// The mnemonic's line lies under its letter alone, in whole pixels of the
// text colour, also under a letter as narrow as "I" and at menu sizes.
TEST(DrawTextTest, TheMnemonicIsUnderlinedCrisplyUnderItsLetter) {
  for (int height : {-11, -12, -16, -22}) {
    SCOPED_TRACE(height);
    MemoryCanvas c(200, 40);
    FontScope f(c.dc(), MakeFont(height));
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc(), &tm);
    SetTextColor(c.dc(), RGB(0, 0, 0));
    SetBkMode(c.dc(), TRANSPARENT);
    RECT all{0, 0, 200, 40};
    DrawText(c.dc(), u"Database &Info", -1, &all, DT_SINGLELINE);
    RECT before{0, 0, 0, 0};
    // The right edge of this measurement is where the "I" begins; the next one, with the letter
    // added, gives where it ends.
    DrawText(c.dc(), u"Database ", -1, &before, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    RECT letter{0, 0, 0, 0};
    DrawText(c.dc(), u"Database I", -1, &letter, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // Below the baseline, where no letter of the text reaches, a solid line.
    int solid = 0, left = 200, right = 0;
    // Starts one row below the first row under the baseline, so that soft glyph edges there are
    // not taken for the line.
    for (int y = tm.tmAscent + 1; y < tm.tmHeight; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (c.At(x, y) != RGB(255, 255, 255)) {
          // Any pixel that is not white widens the extent, but only pure black counts as solid. A
          // blurred line would therefore spread out yet fail the solid count. Without a line,
          // solid stays 0 and fails as well.
          left = std::min(left, x);
          right = std::max(right, x);
        }
        solid += c.At(x, y) == RGB(0, 0, 0);
      }
    }
    EXPECT_GE(solid, 2);
    EXPECT_GE(left, before.right - 2);
    EXPECT_LE(right, letter.right + 1);
  }
}

TEST(DrawTextTest, ColoursBackgroundModeAndUnderline) {
  MemoryCanvas c(200, 60);
  {
    FontScope f(c.dc(), MakeFont(-20));
    // The colour is given as a system colour index with a flag, not as RGB; the pixels are then
    // compared with what GetSysColor returns for that index.
    SetTextColor(c.dc(), SYS_COLOR_INDEX_FLAG | COLOR_HIGHLIGHT);
    SetBkColor(c.dc(), RGB(0, 255, 0));
    SetBkMode(c.dc(), OPAQUE);
    TextOut(c.dc(), 0, 0, u"Hi", 2);
    EXPECT_EQ(c.At(0, 0), RGB(0, 255, 0));  // opaque: the cell is filled
    // Counts only pixels of the exact colour; smoothed glyph edges blend with the background and
    // are left out.
    int highlight = 0;
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 40; ++x) highlight += c.At(x, y) == GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_GT(highlight, 5);
    SetBkMode(c.dc(), TRANSPARENT);
    TextOut(c.dc(), 100, 0, u"Hi", 2);
    EXPECT_EQ(c.At(100, 0), RGB(255, 255, 255));
  }
  // An underlined font puts ink below the baseline where a plain one has none.
  SetTextColor(c.dc(), RGB(0, 0, 0));
  // Kept outside the scopes because the plain font's ascent and height place both strips measured
  // below.
  TEXTMETRIC tm{};
  {
    FontScope f(c.dc(), MakeFont(-20, FW_NORMAL, u"Tahoma", false));
    GetTextMetrics(c.dc(), &tm);
    TextOut(c.dc(), 0, 30, u"nnnn", 4);
  }
  {
    FontScope f(c.dc(), MakeFont(-20, FW_NORMAL, u"Tahoma", true));
    TextOut(c.dc(), 100, 30, u"nnnn", 4);
  }
  // The text starts at y 30, and "n" has no descender, so any ink in these rows can only be an
  // underline.
  RECT belowPlain{0, 30 + tm.tmAscent + 1, 60, 30 + tm.tmHeight};
  RECT belowUnderlined{100, 30 + tm.tmAscent + 1, 160, 30 + tm.tmHeight};
  EXPECT_EQ(c.Ink(belowPlain), 0);
  EXPECT_GT(c.Ink(belowUnderlined), 10);
}

TEST(DrawTextTest, ExtTextOutOpaqueAndClippedRectangle) {
  MemoryCanvas c(100, 30);
  FontScope f(c.dc(), MakeFont(-16));
  SetBkColor(c.dc(), RGB(255, 255, 0));
  RECT r{0, 0, 30, 30};
  ExtTextOut(c.dc(), 2, 2, ETO_OPAQUE | ETO_CLIPPED, &r, u"Clipped text", 12, nullptr);
  // This corner lies below and beside the glyphs, so it shows the fill of ETO_OPAQUE reaching the
  // rectangle's last pixel.
  EXPECT_EQ(c.At(29, 29), RGB(255, 255, 0));
  EXPECT_EQ(c.Ink(RECT{30, 0, 100, 30}), 0);
}

// EnumFontFamilies calls this for each font found; lParam carries the address of the caller's
// vector. Returning nonzero keeps the enumeration going.
int CollectFamily(const ENUMLOGFONT* font, const TEXTMETRIC* tm, DWORD type, LPARAM lParam) {
  auto* names = reinterpret_cast<std::vector<std::u16string>*>(lParam);
  names->push_back(font->elfLogFont.lfFaceName);
  EXPECT_EQ(type, TRUETYPE_FONTTYPE);
  EXPECT_GT(tm->tmHeight, 0);
  return 1;
}

TEST(DrawTextTest, EnumFontFamiliesListsTheHostFamiliesAndTheSystemFace) {
  std::vector<std::u16string> names;
  EnumFontFamilies(nullptr, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&names));
  auto has = [&](const std::u16string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  EXPECT_TRUE(has(u"DejaVu Sans"));
  // Tahoma has to be listed even though selecting it yields DejaVu Sans, so that programs looking
  // for the face find it.
  EXPECT_TRUE(has(u"Tahoma"));
  names.clear();
  // Naming a family limits the listing to it, without regard to case, and it must come back once.
  EnumFontFamilies(nullptr, u"dejavu sans", CollectFamily, reinterpret_cast<LPARAM>(&names));
  EXPECT_EQ(names.size(), 1u);
  // LOGPIXELSY follows the screen: the default screen is high-resolution.
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 192);
}

}  // namespace
