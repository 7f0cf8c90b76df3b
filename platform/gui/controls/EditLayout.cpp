/*
 * Cuts text into display lines and finds lines, drawn lengths and alignment offsets from them,
 * holding no state of its own. LayoutEditLines splits at line ends, and WrapParagraph cuts each
 * piece further when a width is given, relying on the caller's measure for pixel widths. The lines
 * come out in ascending order of start, which the binary search in EditLineOf depends on.
 */
#include "platform/gui/controls/EditLayout.h"

#include "platform/gui/controls/ControlStyles.h"

#include <algorithm>

namespace platform::controls {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

// Most characters from start that fit width: at least one, so a narrow
// control still makes progress.
size_t CharsThatFit(size_t start, size_t end, int width, const EditMeasure& measure) {
  size_t n = 1;
  while (start + n < end && measure(start, n + 1) <= width) ++n;
  return n;
}

// Cuts the paragraph text[start, end) into wrapped lines.
void WrapParagraph(std::u16string_view text, size_t start, size_t end, int width, const EditMeasure& measure,
                   std::vector<EditLine>& out) {
  size_t pos = start;
  for (;;) {
    // The last word end that fits; the spaces after it stay on this line.
    size_t cut = pos;
    bool overflows = false;
    for (size_t i = pos; i < end;) {
      size_t wordEnd = i;
      while (wordEnd < end && !IsSpace(text[wordEnd])) ++wordEnd;
      // The word is measured from the line's start without the spaces after it, so those cannot
      // force a wrap. At 10 pixels a character and a width of 40, "aa bbb" becomes "aa " and
      // "bbb".
      overflows = wordEnd > pos && measure(pos, wordEnd - pos) > width;
      if (overflows) break;
      while (wordEnd < end && IsSpace(text[wordEnd])) ++wordEnd;
      cut = i = wordEnd;
    }
    if (!overflows) break;  // the rest fits; spaces at its end hang past the edge
    if (cut == pos) cut = pos + CharsThatFit(pos, end, width, measure);
    // A last character wider than the width leaves nothing to carry over; the closing push_back
    // emits it, with no empty line after it.
    if (cut == end) break;
    out.push_back({pos, cut - pos, cut, true});
    pos = cut;
  }
  out.push_back({pos, end - pos, end, false});
}

}  // namespace

std::vector<EditLine> LayoutEditLines(std::u16string_view text, bool multiline, int wrapWidth,
                                      const EditMeasure& measure) {
  std::vector<EditLine> lines;
  if (!multiline) wrapWidth = kEditNoWrap;
  size_t start = 0;
  auto paragraph = [&](size_t end, size_t next) {
    if (wrapWidth < 0) {
      lines.push_back({start, end - start, end, false});
    } else {
      WrapParagraph(text, start, end, wrapWidth, measure, lines);
    }
    lines.back().next = next;
    start = next;
  };
  if (multiline) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'\n') continue;
      // The test i > start keeps text[i - 1] from reading before the text at i = 0. "a\r\nb" gives
      // a first line of start 0, length 1, next 3.
      paragraph((i > start && text[i - 1] == u'\r') ? i - 1 : i, i + 1);
    }
  }
  // Runs even when no characters are left, so empty text, or text ending at a line end, still gets
  // its empty last line.
  paragraph(text.size(), text.size());
  return lines;
}

size_t EditLineOf(const std::vector<EditLine>& lines, size_t index) {
  auto after = std::upper_bound(lines.begin(), lines.end(), index,
                                [](size_t at, const EditLine& line) { return at < line.start; });
  return after == lines.begin() ? 0 : static_cast<size_t>(after - lines.begin()) - 1;
}

size_t EditVisibleLength(std::u16string_view text, const EditLine& line) {
  size_t n = line.length;
  while (n > 0 && IsSpace(text[line.start + n - 1])) --n;
  return n;
}

int EditAlignOffset(unsigned long style, int lineWidth, int areaWidth) {
  int room = std::max(0, areaWidth - lineWidth);
  if (style & ES_CENTER) return room / 2;
  if (style & ES_RIGHT) return room;
  return 0;
}

}  // namespace platform::controls
