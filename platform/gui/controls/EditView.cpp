// The edit control's view: its display lines, the geometry of text, caret
// and bar, drawing, and scrolling.
#include "platform/gui/controls/EditControl.h"

#include "platform/gui/Activation.h"
#include "platform/gui/gdi/Painting.h"

#include <algorithm>

namespace platform::controls {

namespace {

constexpr int kMargin = 2;

// Measures with a font on the control's DC.
class TextMeter {
 public:
  TextMeter(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd_)), old_(SelectObject(dc_, font)) {}
  ~TextMeter() {
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  TextMeter(const TextMeter&) = delete;
  TextMeter& operator=(const TextMeter&) = delete;
  int Width(const std::u16string& s) const { return s.empty() ? 0 : TextSize(dc_, s).cx; }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace

// ---- Lines and geometry ----

RECT EditControl::TextAreaIn(RECT rc, bool besideBar) const {
  if (besideBar) rc.right = std::max<LONG>(rc.left, rc.right - GetSystemMetrics(SM_CXVSCROLL));
  InflateRect(&rc, -kMargin, -kMargin / 2);
  if (!Multiline()) {
    int h = LineHeight();
    int top = std::max<int>(rc.top, (rc.top + rc.bottom - h) / 2);
    rc.top = top;
    rc.bottom = std::max<int>(top + h, rc.bottom);
  }
  return rc;
}

int EditControl::PageLines() const {
  const RECT area = TextArea(false);
  return std::max(1, static_cast<int>(area.bottom - area.top) / std::max(1, LineHeight()));
}

std::vector<EditLine> EditControl::LayOut(const std::u16string& text, bool besideBar) const {
  const RECT area = TextArea(besideBar);
  const int wrap = Wraps() ? std::max(0, static_cast<int>(area.right - area.left)) : kEditNoWrap;
  TextMeter meter(hwnd(), Font());
  const bool masked = password_ || (Style() & ES_PASSWORD);
  return LayoutEditLines(text, Multiline(), wrap, [&](size_t start, size_t length) {
    std::u16string s = text.substr(start, length);
    if (masked) std::fill(s.begin(), s.end(), password_ ? password_ : u'*');
    return meter.Width(s);
  });
}

// The bar shows while the text laid out beside it is taller than the field.
const EditControl::Layout& EditControl::CurrentLayout() const {
  const RECT client = ClientRect();
  LayoutKey key{text_, client.right, client.bottom, Font(),
                Style() & (ES_MULTILINE | ES_AUTOHSCROLL | ES_PASSWORD | WS_VSCROLL), password_};
  if (!layout_.lines.empty() && key == layout_.key) return layout_;
  layout_.key = std::move(key);
  layout_.bar = HasBarStyle();
  layout_.lines = LayOut(text_, layout_.bar);
  if (layout_.bar && static_cast<int>(layout_.lines.size()) <= PageLines()) {
    layout_.bar = false;
    if (Wraps()) layout_.lines = LayOut(text_, false);
  }
  layout_.lineHeight = LineHeight();
  return layout_;
}

ScrollBarLayout EditControl::Bar() const {
  const RECT client = ClientRect();
  ScrollBarLayout bar;
  bar.area = {std::max<LONG>(client.left, client.right - GetSystemMetrics(SM_CXVSCROLL)), client.top, client.right,
              client.bottom};
  bar.max = std::max(0, static_cast<int>(Lines().size()) - 1);
  bar.page = static_cast<UINT>(PageLines());
  return bar;
}

bool EditControl::OnBar(POINT pt) const {
  if (!BarShown()) return false;
  const RECT area = Bar().area;
  return PtInRect(&area, pt) != FALSE;
}

std::u16string EditControl::Shown(size_t start, size_t length) const {
  std::u16string s = text_.substr(start, length);
  if (password_ || (Style() & ES_PASSWORD)) std::fill(s.begin(), s.end(), password_ ? password_ : u'*');
  return s;
}

int EditControl::TextWidth(const std::u16string& shown) const { return TextMeter(hwnd(), Font()).Width(shown); }

// Left edge of a line's text: scrolled, and placed by the alignment.
int EditControl::LineLeft(const EditLine& line) const {
  RECT area = TextRect();
  int offset = 0;
  if (Multiline() && (Style() & (ES_CENTER | ES_RIGHT))) {
    EditLine drawn = line;
    drawn.length = EditVisibleLength(text_, line);
    offset = EditAlignOffset(Style(), Extent(drawn, drawn.length), area.right - area.left);
  }
  return area.left - scrollX_ + offset;
}

// Top of a display line, counted from the first visible one.
int EditControl::LineTop(size_t line) const {
  if (!Multiline()) return TextRect().top;
  return TextRect().top + (static_cast<int>(line) - static_cast<int>(firstLine_)) * LineHeight() - topCut_;
}

// The character of line nearest to x (client coordinates).
size_t EditControl::IndexAtX(const EditLine& line, int x) const {
  x -= LineLeft(line);
  size_t last = LastCaretColumn(line);
  size_t best = 0;
  TextMeter meter(hwnd(), Font());
  int before = 0;
  for (size_t c = 1; c <= last; ++c) {
    int after = meter.Width(Shown(line.start, c));
    if (x > (before + after) / 2) best = c;
    before = after;
  }
  return line.start + best;
}

// A wrapped line's end is the next line's start: its caret stops one short.
size_t EditControl::LastCaretColumn(const EditLine& line) {
  return line.wrapped && line.length > 0 ? line.length - 1 : line.length;
}

int EditControl::Extent(const EditLine& line, size_t column) const {
  if (column == 0) return 0;
  return TextWidth(Shown(line.start, column));
}

POINT EditControl::CaretPoint() const {
  const auto& lines = Lines();
  size_t li = LineOf(caret_);
  return {LineLeft(lines[li]) + Extent(lines[li], caret_ - lines[li].start), LineTop(li)};
}

size_t EditControl::HitTest(POINT pt) const {
  const auto& lines = Lines();
  RECT area = TextRect();
  int row = Multiline() ? (pt.y - area.top + topCut_) / std::max(1, LineHeight()) + static_cast<int>(firstLine_) : 0;
  return IndexAtX(lines[static_cast<size_t>(std::clamp(row, 0, static_cast<int>(lines.size()) - 1))], pt.x);
}

bool EditControl::HasRoomFor(const std::u16string& text) const {
  if (!Multiline()) {
    if (Style() & ES_AUTOHSCROLL) return true;
    const RECT area = TextArea(false);
    std::u16string shown = text;
    if (password_ || (Style() & ES_PASSWORD)) std::fill(shown.begin(), shown.end(), password_ ? password_ : u'*');
    return TextWidth(shown) <= area.right - area.left;
  }
  if (Style() & (ES_AUTOVSCROLL | WS_VSCROLL)) return true;
  return static_cast<int>(LayOut(text, false).size()) <= PageLines();
}

// ---- Drawing ----

void EditControl::Paint(HDC dc, const RECT& client) {
  HBRUSH brush = ReadOnly() || !Enabled() ? ParentBrush(dc, WM_CTLCOLORSTATIC, COLOR_STATIC)
                                          : ParentBrush(dc, WM_CTLCOLOREDIT, COLOR_WINDOW);
  COLORREF textColor = GetTextColor(dc);
  FillRect(dc, &client, brush);
  if (BarShown()) Bar().Paint(dc, static_cast<int>(firstLine_), ScrollBarLayout::Part::kNone, Enabled());
  RECT area = TextRect();
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  const auto& lines = Lines();
  auto [selStart, selEnd] = Selection();
  int lineHeight = LineHeight();
  for (size_t i = Multiline() ? firstLine_ : 0; i < lines.size(); ++i) {
    int y = LineTop(i);
    if (y >= area.bottom) break;
    PaintLine(dc, lines[i], LineLeft(lines[i]), y, lineHeight, selStart, selEnd, textColor);
  }
  if (Focused() && selStart == selEnd) {
    POINT at = CaretPoint();
    RECT caret{at.x, at.y, at.x + 1, at.y + lineHeight};
    FillSys(dc, caret, COLOR_WINDOWTEXT);
  }
}

void EditControl::PaintLine(HDC dc, const EditLine& line, int x, int y, int h, size_t selStart, size_t selEnd,
                            COLORREF textColor) {
  std::u16string shown = Shown(line);
  size_t a = std::clamp(selStart, line.start, line.start + line.length) - line.start;
  size_t b = std::clamp(selEnd, line.start, line.start + line.length) - line.start;
  SetTextColor(dc, textColor);
  TextOut(dc, x, y, shown.c_str(), static_cast<int>(shown.size()));
  bool showSel = Focused() || (Style() & ES_NOHIDESEL);
  if (a == b || !showSel) return;
  int x0 = x + TextSize(dc, shown.substr(0, a)).cx;
  int x1 = x + TextSize(dc, shown.substr(0, b)).cx;
  RECT sel{x0, y, x1, y + h};
  FillSys(dc, sel, COLOR_HIGHLIGHT);
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  std::u16string part = shown.substr(a, b - a);
  TextOut(dc, x0, y, part.c_str(), static_cast<int>(part.size()));
}

// ---- Scrolling ----

// Whether the caret's line lay whole in the text area as the field was laid
// out last (before a resize or a new font changes it).
bool EditControl::CaretInView() const {
  const Layout& last = layout_;
  if (last.lines.empty() || last.key.text != text_ || last.lineHeight <= 0) return false;
  const RECT area = TextAreaIn({0, 0, last.key.width, last.key.height}, last.bar);
  const int line = static_cast<int>(EditLineOf(last.lines, caret_));
  const int top = area.top + (line - static_cast<int>(firstLine_)) * last.lineHeight - topCut_;
  return top >= area.top && top + last.lineHeight <= area.bottom;
}

void EditControl::EnsureCaretVisible() {
  RECT area = TextRect();
  const auto& lines = Lines();
  size_t li = LineOf(caret_);
  if (Multiline()) {
    ScrollToLine(static_cast<int>(firstLine_), topCut_);  // the text may have lost lines
    const int h = std::max(1, LineHeight()), height = area.bottom - area.top;
    const int top = LineTop(li) - area.top;
    if (top < 0) {
      ScrollToLine(static_cast<int>(li));
    } else if (top + h > height && top < height && h <= height) {
      // Cut by the bottom edge: up only until it ends there.
      const int cut = (static_cast<int>(li) + 1) * h - height;  // the lines' pixels above the area afterwards
      ScrollToLine(cut / h, cut % h);
    } else if (top + h > height) {
      ScrollToLine(std::max(0, static_cast<int>(li) - PageLines() + 1));
    }
  }
  if (Wraps()) {
    scrollX_ = 0;  // wrapped lines never reach past the width
    return;
  }
  int x = Extent(lines[li], caret_ - lines[li].start);
  int width = area.right - area.left;
  int scrollX = scrollX_;
  if (x < scrollX) scrollX = std::max(0, x - width / 3);
  if (x > scrollX + width - 1) scrollX = x - width + 1 + width / 3;
  // A single line scrolled along shows as much of itself as fits: no room
  // is left empty after its end (a path with the caret at its end shows
  // the file name at the right edge).
  if (!Multiline()) scrollX = std::min(scrollX, std::max(0, Extent(lines[0], lines[0].length) - width + 1));
  if (scrollX != scrollX_) {
    scrollX_ = scrollX;
    Invalidate();
  }
}

// `line` at the top of the text area, `cut` pixels of it above; a cut top
// line stays only while lines below it are left to show.
void EditControl::ScrollToLine(int line, int cut) {
  if (!Multiline()) return;
  const int count = static_cast<int>(Lines().size());
  line = std::clamp(line, 0, std::max(0, count - 1));
  if (line >= count - PageLines()) cut = 0;
  if (static_cast<size_t>(line) == firstLine_ && cut == topCut_) return;
  firstLine_ = static_cast<size_t>(line);
  topCut_ = cut;
  Invalidate();
}

// EM_LINESCROLL: may scroll until the last line is at the top.
void EditControl::ScrollBy(int dx, int dy) {
  if (!Multiline()) return;
  ScrollToLine(static_cast<int>(firstLine_) + dy);
  if (!Wraps()) scrollX_ = std::max(0, scrollX_ + dx * std::max(1, LineHeight() / 2));
  Invalidate();
}

// The bar's steps and the thumb; none goes past the last page.
void EditControl::OnVScroll(int code, int pos) {
  if (!Multiline()) return;
  const int page = PageLines(), top = static_cast<int>(firstLine_);
  const int most = std::max(0, static_cast<int>(Lines().size()) - page);
  auto to = [&](int line) { ScrollToLine(std::clamp(line, 0, most)); };
  switch (code) {
    case SB_LINEUP: return to(topCut_ > 0 ? top : top - 1);
    case SB_LINEDOWN: return to(top + 1);
    case SB_PAGEUP: return to(top - page);
    case SB_PAGEDOWN: return to(top + page);
    case SB_TOP: return to(0);
    case SB_BOTTOM: return to(most);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return to(pos);
    default: return;
  }
}

// A tap on the bar: a line or a page, or the thumb taken. False off the bar.
bool EditControl::TapBar(POINT pt) {
  return BarShown() &&
         barPen_.Press(hwnd(), Bar(), pt, static_cast<int>(firstLine_), [this](int code) { OnVScroll(code, 0); });
}

// After a resize or a new font: the lines change; a caret that was in view
// stays in view, otherwise the scroll only stays in range. A single line
// keeps its caret in view.
void EditControl::Relayout() {
  if (!Multiline()) {
    EnsureCaretVisible();
    Invalidate();
    return;
  }
  const bool follow = CaretInView();
  ScrollToLine(static_cast<int>(firstLine_), topCut_);  // in range of the new lines
  if (Wraps()) scrollX_ = 0;
  if (follow) EnsureCaretVisible();
  Invalidate();
}

}  // namespace platform::controls
