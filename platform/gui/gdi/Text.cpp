// Drawing text: DrawText with its layout flags, ExtTextOut and TextOut.
//
// Pango breaks and ellipsises lines; lines are placed here, one font height
// apart, so that heights agree with GetTextMetrics and GetTextExtentPoint32.
#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/gui/gdi/GdiInternal.h"

#include <algorithm>
#include <cmath>

namespace platform::gdi {

namespace {

// Positions index the stripped text, not the string the caller passed, and stand in ascending
// order because StripPrefixes appends them as it scans.
struct Prefixed {
  std::u16string text;
  std::vector<size_t> underlined;  // unit positions in text
};

// "&x" shows x underlined, "&&" one ampersand; a trailing "&" shows nothing.
Prefixed StripPrefixes(const std::u16string& in, bool hideUnderline) {
  // "&File && E&xit" becomes "File & Exit" with underlined {0, 8}: the F and the x. The doubled
  // ampersand leaves one character and no position.
  Prefixed out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'&') {
      if (i + 1 >= in.size()) break;
      ++i;
      // Recorded before the character is appended, so the current length is the index that
      // character is about to get.
      if (in[i] != u'&' && !hideUnderline) out.underlined.push_back(out.text.size());
    }
    out.text.push_back(in[i]);
  }
  return out;
}

// Pango measures in units of 1/PANGO_SCALE pixel. Rounding up keeps the last partly covered pixel
// inside the width: at a scale of 1024, 10300 units give 11 pixels.
int Width(PangoLayoutLine* line) {
  PangoRectangle logical;
  pango_layout_line_get_extents(line, nullptr, &logical);
  return static_cast<int>(std::ceil(logical.width / double(PANGO_SCALE)));
}

// The mnemonic lines under one laid-out line whose text starts at x and whose
// baseline is at `baseline`: whole pixels in the text colour, so that the
// line reads as clearly as the letters (a line of Pango's own lands between
// pixel rows and comes out faint, or not at all under a narrow letter).
void DrawPrefixUnderlines(cairo_t* cr, PangoLayoutLine* line, const Prefixed& p, const FontMetrics& m, int x,
                          int baseline) {
  if (p.underlined.empty()) return;
  // At least one pixel, so small fonts still get a line; a font height of 40 gives 2.
  const int thickness = std::max(1, m.height / 20);
  const int below = std::max(1, m.descent / 3);
  for (size_t pos : p.underlined) {
    // Pango indexes its text by UTF-8 bytes, while the stored positions count UTF-16 units. The
    // byte length of the text before the position converts one to the other: after a single "é",
    // position 1 becomes byte 2.
    const auto start = static_cast<int>(Utf16ToUtf8(std::u16string_view(p.text).substr(0, pos)).size());
    // A wrapped text comes here once per line, with all its positions each time; those belonging
    // to other lines are skipped.
    if (start < line->start_index || start >= line->start_index + line->length) continue;
    int lead = 0, trail = 0;
    pango_layout_line_index_to_x(line, start, FALSE, &lead);
    pango_layout_line_index_to_x(line, start, TRUE, &trail);
    // In right-to-left text the trailing edge lies left of the leading one, hence min and max
    // instead of a fixed order.
    const int left = x + static_cast<int>(std::floor(std::min(lead, trail) / double(PANGO_SCALE)));
    const int right = x + static_cast<int>(std::ceil(std::max(lead, trail) / double(PANGO_SCALE)));
    cairo_rectangle(cr, left, baseline + below, std::max(1, right - left), thickness);
  }
  // Fills all collected rectangles at once with the current source, so the caller must have set
  // the text colour beforehand.
  cairo_fill(cr);
}

void FillBackground(cairo_t* cr, const DcObject& dc, double x, double y, double w, double h) {
  if (dc.state.bkMode != OPAQUE || w <= 0) return;
  SetSourceColor(cr, dc.state.bkColor);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// Both measures and draws, and returns the text height in pixels. The caller holds GdiLock. The
// rectangle is written to only under DT_CALCRECT; otherwise it just positions and clips the text.
int DrawTextOn(DcObject& dc, const std::u16string& raw, RECT& rect, UINT format) {
  auto font = DcFont(dc);
  FontMetrics m = MetricsOf(*font);
  Prefixed p = (format & DT_NOPREFIX) ? Prefixed{raw, {}} : StripPrefixes(raw, format & DT_HIDEPREFIX);
  bool calc = format & DT_CALCRECT;
  bool single = format & DT_SINGLELINE;
  bool wrap = (format & DT_WORDBREAK) && !single;
  int boxWidth = std::max<int>(0, rect.right - rect.left);
  int boxHeight = std::max<int>(0, rect.bottom - rect.top);

  cairo_t* measure = MeasureCairo();
  Canvas canvas(dc, true);
  // With nothing to draw on, the layout is still built on the measuring context, so the height can
  // be returned.
  cairo_t* cr = calc || !canvas.ok() ? measure : canvas.cr();
  PangoLayout* layout = MakeLayout(cr, *font, Utf16ToUtf8(p.text));
  if (single) pango_layout_set_single_paragraph_mode(layout, TRUE);
  if (wrap) {
    pango_layout_set_width(layout, boxWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // A word too long for the line breaks where it must, without a hyphen
    // that would become part of a path or name the reader copies.
    PangoAttrList* attrs = pango_layout_get_attributes(layout);
    // The layout owns the list it returns, so a copy is changed. The layout takes its own
    // reference when the list is set, and ours is dropped afterwards.
    attrs = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  UINT ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
  // Skipped when measuring, so the computed rectangle has room for the whole text.
  if (ellipsis && !calc) {
    pango_layout_set_width(layout, boxWidth * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, (format & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    // Pango reads a negative height as a number of lines per paragraph: a box of 50 with a font
    // height of 16 gives -3.
    if (wrap) pango_layout_set_height(layout, -std::max(1, boxHeight / m.height));  // lines that fit
  }

  // The lines belong to the layout, which must therefore outlive the drawing loop below.
  std::vector<PangoLayoutLine*> lines;
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
    lines.push_back(static_cast<PangoLayoutLine*>(l->data));
  }
  int widest = 0;
  for (PangoLayoutLine* line : lines) widest = std::max(widest, Width(line));
  int height = static_cast<int>(lines.size()) * m.height;
  if (p.text.empty()) height = m.height;

  int result = height;
  if (calc) {
    rect.right = rect.left + (wrap ? std::max(widest, 0) : widest);
    rect.bottom = rect.top + height;
  } else if (canvas.ok()) {
    if (!(format & DT_NOCLIP)) {
      cairo_rectangle(cr, rect.left, rect.top, boxWidth, boxHeight);
      cairo_clip(cr);
    }
    int y = rect.top;
    // Vertical placement applies to single lines only. For a box from 10 to 50 and a height of 16,
    // centring gives y = 22 and a result of 28, the distance from the box's top to the text's
    // bottom; DT_BOTTOM gives 34 and 40.
    if (single && (format & DT_VCENTER)) y = rect.top + (boxHeight - height) / 2;
    else if (single && (format & DT_BOTTOM)) y = rect.bottom - height;
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) result = y - rect.top + height;
    for (PangoLayoutLine* line : lines) {
      int w = Width(line);
      int x = rect.left;
      // A line wider than the box gets an x left of it and sticks out on both sides.
      if (format & DT_CENTER) x = rect.left + (boxWidth - w) / 2;
      else if (format & DT_RIGHT) x = rect.right - w;
      FillBackground(cr, dc, x, y, w, m.height);
      // Set again for each line, since FillBackground may have changed the source to the
      // background colour.
      SetSourceColor(cr, dc.state.textColor);
      cairo_move_to(cr, x, y + m.ascent);
      pango_cairo_show_layout_line(cr, line);
      DrawPrefixUnderlines(cr, line, p, m, x, y + m.ascent);
      y += m.height;
    }
  }
  g_object_unref(layout);
  return result;
}

}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;
using platform::Utf16ToUtf8;

int DrawText(HDC hdc, LPCTSTR text, int count, LPRECT rect, UINT format) {
  if (!rect || (!text && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  if (!dc) return 0;
  // A negative count means the text ends at its terminating null; otherwise exactly count units
  // are taken. Null text gets here only with a count of 0.
  std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text ? text : u"", count);
  return DrawTextOn(*dc, s, *rect, format);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCTSTR text, UINT count, const int*) {
  if (!text && count != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  if (!dc) return FALSE;
  auto font = DcFont(*dc);
  FontMetrics m = MetricsOf(*font);
  std::u16string s(text ? text : u"", count);
  Canvas canvas(*dc, true);
  if (!canvas.ok()) return TRUE;
  cairo_t* cr = canvas.cr();
  // This fill ignores the background mode, unlike FillBackground below, and precedes the text so
  // as not to cover it.
  if (rect && (options & ETO_OPAQUE)) {
    SetSourceColor(cr, dc->state.bkColor);
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_fill(cr);
  }
  if (rect && (options & ETO_CLIPPED)) {
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_clip(cr);
  }
  UINT align = dc->state.textAlign;
  // With TA_UPDATECP the DC's current position replaces the x and y passed in.
  if (align & TA_UPDATECP) {
    x = dc->state.position.x;
    y = dc->state.position.y;
  }
  PangoLayout* layout = MakeLayout(cr, *font, Utf16ToUtf8(s));
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  int w = line ? Width(line) : 0;
  int left = x;
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE the TA_BOTTOM bit. The full masks must be
  // compared first, or centred text would be taken for right-aligned.
  if ((align & TA_CENTER) == TA_CENTER) left = x - w / 2;
  else if (align & TA_RIGHT) left = x - w;
  int top = y;
  // Turns y into the top of the line: with y = 100 and an ascent of 12, top is 88, and adding the
  // ascent when drawing puts the baseline back on 100.
  if ((align & TA_BASELINE) == TA_BASELINE) top = y - m.ascent;
  else if (align & TA_BOTTOM) top = y - m.height;
  FillBackground(cr, *dc, left, top, w, m.height);
  if (line) {
    SetSourceColor(cr, dc->state.textColor);
    cairo_move_to(cr, left, top + m.ascent);
    pango_cairo_show_layout_line(cr, line);
  }
  g_object_unref(layout);
  if (align & TA_UPDATECP) {
    // Centred text leaves the position alone. From x = 100 with a width of 30, right-aligned text
    // moves it to 70 and left-aligned text to 130, ready for the next piece.
    if ((align & TA_CENTER) == TA_CENTER) {
    } else if (align & TA_RIGHT) {
      dc->state.position.x = x - w;
    } else {
      dc->state.position.x = x + w;
    }
  }
  return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCTSTR text, int count) {
  // Unlike DrawText, a negative count is no request to find the end; cast to unsigned it would
  // become a huge length.
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOut(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}
