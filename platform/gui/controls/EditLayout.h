// The display lines of an edit control: the text cut at its line ends
// ("\r\n", or a lone "\n") and, when wrapping, at word boundaries to a
// width (a word longer than the width is cut at the width). Spaces at a
// wrap stay at the end of their line. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace platform::controls {

struct EditLine {
  size_t start = 0;    // first character of the line
  size_t length = 0;   // characters shown, trailing spaces of a wrap included
  size_t next = 0;     // where the following line starts
  bool wrapped = false;  // ends at a wrap rather than at a line end
};

// Width in pixels of text[start, start + length) as the control shows it.
using EditMeasure = std::function<int(size_t start, size_t length)>;

// Keeps every line whole.
constexpr int kEditNoWrap = -1;

// Lays out text; without multiline the whole text is one line. Never empty.
std::vector<EditLine> LayoutEditLines(std::u16string_view text, bool multiline, int wrapWidth,
                                      const EditMeasure& measure);

// The display line holding character index; a wrap boundary belongs to the
// line it starts.
size_t EditLineOf(const std::vector<EditLine>& lines, size_t index);

// How many characters of line, ending at its last non-space, are drawn
// (what centring and right alignment measure).
size_t EditVisibleLength(std::u16string_view text, const EditLine& line);

// Where a line of lineWidth starts inside areaWidth for the control's
// alignment (ES_LEFT, ES_CENTER, ES_RIGHT).
int EditAlignOffset(unsigned long style, int lineWidth, int areaWidth);

}  // namespace platform::controls
