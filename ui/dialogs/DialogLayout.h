// What the panels and small dialogs share when they lay themselves out or
// draw their labels: child rectangles in client coordinates, rows stretched
// to a width while they keep their height and vertical place, and the bold
// and underlined copies of a dialog's font. UI thread only.
#pragma once

#include "platform/gui/Wnd.h"
#include "platform/gui/gdi/Font.h"
#include "platform/gui/gdi/Gdi.h"

namespace dialog_layout {

// The gap in pixels between a dialog's edge and its rows, and between rows.
constexpr int kMargin = 5;
// Text colours: a heading in the colour of the active caption (resolved when
// drawn), a link in blue.
constexpr COLORREF kActiveCaptionColor = 0x40000000 | COLOR_ACTIVECAPTION;
constexpr COLORREF kLinkColor = RGB(0, 0, 255);
constexpr COLORREF kDisabledColor = RGB(128, 128, 128);  // a link that cannot be followed now
// The height of a drop-down list box, its field and open list together, in
// pixels of the low-resolution screen.
constexpr int kListDropHeight = 100;
// That height on this screen (twice as many pixels on a high-resolution
// one), so an open list shows as many rows on both.
int DropHeight(int lowResolutionPixels = kListDropHeight);

// The child's rectangle in the parent's client coordinates (empty when there is no such child).
RECT ChildRect(const CWnd& parent, int id);
// How far down the parent's visible children reach, in its client coordinates.
int ChildrenReach(const CWnd& parent);
// Moves the child to x = left with the given width, keeping its top and height.
void StretchRow(const CWnd& parent, int id, int left, int width);
// Moves the child to x = left, keeping its top, width and height.
void MoveToX(const CWnd& parent, int id, int left);
// The height at which a multi-line field shows every line of its text at its
// present width: its lines as it wraps them, in its font, with the margins it
// draws them inside and its frame.
int TextFieldHeight(const CWnd& field);
// Gives the child `id` that height, keeping its top: the children that begin
// below it move by as much as it grew or shrank, and those around it (a
// group box) grow or shrink with it, so every row keeps its distance to it.
void SetRowHeight(const CWnd& parent, int id, int height);

// Makes `target` a copy of `source` with that weight and underline (the font
// it held before is deleted). FALSE, with target empty, when there is no source.
BOOL CreateFontVariant(CFont& target, CFont* source, LONG weight, BOOL underline);
// Makes a dialog fill the screen above the input panel, with the Done button
// of its title, as the framework does for the device's dialogs.
void FillScreen(CWnd& dialog);
// Gives the control that font (it is redrawn).
void SetControlFont(CWnd& control, const CFont& font);
// Puts `argument` into the label's own text where that holds "%s" ("%%"
// shows as "%"). The label's text is the template's; the argument is shown
// as it stands, never read as a format.
void FillLabel(CWnd& label, LPCTSTR argument);

}  // namespace dialog_layout
