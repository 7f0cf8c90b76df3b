// What the random person sees on the device screen: where the command bar,
// the tab strip and the list rows lie at each screen size, what changed
// since the last step (a menu, a list or a dialog that opened), the dark
// blue captions of dialogs and message boxes, and the push buttons inside a
// box. Pure functions of pictures; any thread.
#pragma once

#include "platform/gui/Rect.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <vector>

namespace vorbel::monkey {

using test::DesktopPicture;

// The device screen's fixed parts, from its size. Everything the pages and
// full-screen dialogs draw is laid out in device units that double on the
// 480 x 640 screen.
struct ScreenLayout {
  int width = 0;
  int height = 0;
  int scale = 1;  // 2 on a high-resolution screen
  CRect bar;      // the command bar along the bottom: File, Edit, Tools, toolbar icons
  CRect tabs;     // the strip above it: the pages' tabs and More, a dialog's tab icons
  CRect body;     // the rest: lists, trees, a dialog's fields
  int row = 0;    // the height of a list or tree row

  // Device units in pixels: Scaled(15) is 30 at 480 x 640.
  int Scaled(int units) const { return units * scale; }
};
ScreenLayout LayoutOf(int width, int height);

// The boxes of the picture that differ from `before`, biggest first: the
// pictures are compared in squares of `cell` pixels, squares that differ are
// joined with their neighbours, and groups of fewer than `fewestCells`
// squares (a moved caret, a toggled check box) are left out. Nothing when
// the sizes differ.
std::vector<CRect> ChangedBoxes(const DesktopPicture& before, const DesktopPicture& after, int cell,
                                int fewestCells);

// The menu in a box that changed when it opened: the box down to the menu's
// dark bottom edge, leaving out the menu's button in the bar below it.
CRect MenuBox(const DesktopPicture& picture, const CRect& changed);

// The dark blue caption bands of dialogs and message boxes, top first: rows
// with at least `minWidth` pixels of the caption colour, joined.
std::vector<CRect> Captions(const DesktopPicture& picture, int minWidth);

// The "ok" button of a full-screen dialog's caption: a white frame in the
// band's right half; empty when the band has none.
CRect CaptionButton(const DesktopPicture& picture, const CRect& caption, int scale);

// The box below a message box's caption: as wide as the caption, down to
// where the box's face colour ends.
CRect BoxBelow(const DesktopPicture& picture, const CRect& caption);

// Push buttons inside `within`: dark frames from `minWidth` pixels wide and
// from `minHeight` high.
std::vector<CRect> Buttons(const DesktopPicture& picture, const CRect& within, int minWidth, int minHeight);

}  // namespace vorbel::monkey
