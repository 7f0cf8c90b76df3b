// The display rules that the task lists of the pages and the dialogs share:
// the size of the small icons beside a task row, the text of a to-do row that
// carries its project's name, and the short form of a context name in a
// dialog's sentence. UI thread only (they read the application's settings).
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CAppContext;
class CTodoItem;
class CWnd;

// The icon size of task rows (8, 16 or 32 pixels) from the item font's height
// (a negative pixel height, as the settings keep it, not yet doubled for the
// screen): on a high-resolution screen 32 for a font taller than 8 pixels,
// else 16; otherwise 8 for a font smaller than 11 pixels, else 16.
int GetItemIconSize(BOOL highResolution, int itemFontHeight);
// The same for the context's screen and item font.
int GetItemIconSize(const CAppContext& context);

// A task caption with its project's name: start + project + end, put before
// the caption with prefix notation and after it otherwise. Nothing is added
// between the parts; every blank comes from the start and end strings.
CString EncodeProjectName(LPCTSTR start, LPCTSTR end, LPCTSTR project, LPCTSTR caption, BOOL prefixNotation);

// A context name as the dialogs' sentences show it: a name of more than 20
// characters becomes its first 17 followed by "..."; a shorter one stays.
// A pair of UTF-16 units that form one character is never split.
CString ShortenContextName(LPCTSTR name);

// The zoom bar's caption label of the outline and the to-do list: the
// zoomed task's caption between double quotes and a full stop, cut to the
// longest beginning that fits before ...". when it is wider than the label;
// two double quotes without a task or caption.
void FitZoomCaption(CWnd& label, const CTodoItem* task);

// The lowest client y of `window` that the input panel leaves uncovered:
// `bottom`, or the panel's top where the panel is up and reaches above it.
int BottomAbovePanel(CWnd& window, int bottom);

// A window's own text measured in the window's own font (pixels): the width
// on one line, and the height when wrapped at words within `width`.
int GetWindowTextWidth(CWnd& window);
int GetWindowTextHeight(CWnd& window, int width);

// The width a drop-down list needs to show `text` whole in its field: the
// text in the box's own font beside the field's frame and button.
int GetDropListWidthFor(CWnd& box, LPCTSTR text);
