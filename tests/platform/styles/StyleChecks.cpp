/*
 * Tries out each style bit in the table at the end by making one control with the bit and, in
 * nearly every check, a twin without it, then comparing how they behave. The checks drive the
 * controls through messages, taps and keys, and judge them by replies, window text, notices
 * counted by the bench, or dark pixels read from a picture of the screen. The bench methods here
 * make the windows and remember them in a list. HonouredStyles hands the table to the test, which
 * calls DestroyMade after each check, so ids, positions and notice counts start afresh for the
 * next one.
 */
#include "tests/platform/styles/StyleChecks.h"

#include "platform/gui/DialogBox.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/controls/Control.h"
#include "platform/gui/controls/DropCalendar.h"
#include "platform/gui/controls/HeaderMessages.h"
#include "platform/gui/controls/ListViewMessages.h"
#include "platform/gui/controls/TreeViewMessages.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/system/Module.h"
#include "resources/include/vorbel_dialogs.rh"
#include "tests/platform/EditBarChecks.h"

#include <algorithm>

namespace vorbel::test {

// The rectangle holds edges, not a size: {10, 10, 110, 40} makes a control 100 wide and 30 high at
// (10, 10). The window is added to made_, so checks need not destroy it themselves.
HWND StyleBench::Control(std::u16string_view cls, LPCTSTR text, DWORD style, RECT at, int id) {
  // A string_view need not end in a null, which the window calls require, so the name is copied
  // into a string first.
  const std::u16string name(cls);
  HWND h = Make(name.c_str(), text, style, at.left, at.top, at.right - at.left, at.bottom - at.top, id);
  made_.push_back(h);
  return h;
}

// Passes the style on exactly as given, with no bits added, which lets ChildCheck and VisibleCheck
// leave out WS_CHILD or WS_VISIBLE. The bench's window is the parent of a child and the owner of a
// popup.
HWND StyleBench::Window(std::u16string_view cls, DWORD style, RECT at, int id) {
  const std::u16string name(cls);
  HWND h = CreateWindowEx(0, name.c_str(), u"", style, at.left, at.top, at.right - at.left, at.bottom - at.top, parent_,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  made_.push_back(h);
  return h;
}

// Ends one check's windows and notices. The notices are cleared after the windows are destroyed,
// so those sent while they go down are dropped too and cannot be counted by the next check.
void StyleBench::DestroyMade() {
  for (HWND h : made_) {
    // A check may already have destroyed its own window, as DisableDragDropCheck does, so each
    // handle is tested first.
    if (IsWindow(h)) DestroyWindow(h);
  }
  made_.clear();
  notices_.clear();
  PumpMessages();
}

namespace {

// Dark means the three channels add up to less than 384, an average under 128. A grey of 127 gives
// 381 and counts as ink, a grey of 128 gives 384 and does not, and pure red at 255 does count.
bool Dark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128; }

// A client rectangle starts at (0, 0), so callers read right and bottom as the width and height.
RECT ClientOf(HWND h) {
  RECT rc{};
  GetClientRect(h, &rc);
  return rc;
}

}  // namespace

// Counts the dark pixels of rc. The checks use it to ask whether text or a frame was drawn in one
// part of a control.
int StyleBench::Ink(HWND h, RECT rc) { return CountPixels(h, rc, Dark); }

namespace {

// Which pixels of the window's client area have ink, row by row, from one
// picture of the screen.
std::vector<std::vector<bool>> InkMap(HWND h) {
  // Pending paint messages have to be handled before the capture, or the picture would show the
  // window as it was before its last change.
  PumpMessages();
  const RECT client = ClientOf(h);
  // One capture serves the whole map, so its rows all belong to the same moment. It shows the
  // screen, not the window alone, so the checks place their controls side by side when they
  // compare ink.
  HBITMAP shot = platform::gdi::OffscreenScreen::Capture();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  // Indexed as ink[y][x], with one row for each client pixel row. A client area of no height gives
  // an empty map, which the callers' loops pass over.
  std::vector<std::vector<bool>> ink(static_cast<size_t>(client.bottom), std::vector<bool>(static_cast<size_t>(client.right)));
  for (int y = 0; y < client.bottom; ++y) {
    for (int x = 0; x < client.right; ++x) {
      POINT pt{x, y};
      // The picture is addressed in screen coordinates, while the map and the callers' rectangles
      // use client ones.
      ClientToScreen(h, &pt);
      ink[static_cast<size_t>(y)][static_cast<size_t>(x)] = Dark(GetPixel(dc, pt.x, pt.y));
    }
  }
  // The bitmap is taken out of the device context before either is deleted, as a bitmap still
  // selected into one cannot be deleted properly.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  return ink;
}

}  // namespace

// Gives the first and last pixel rows with any ink, counted from 0 and both included. A window
// without ink gives {-1, -1}, so a test that the last row is small also holds for a blank window.
std::pair<int, int> StyleBench::InkRows(HWND h) {
  const auto ink = InkMap(h);
  int first = -1, last = -1;
  for (size_t y = 0; y < ink.size(); ++y) {
    if (std::find(ink[y].begin(), ink[y].end(), true) == ink[y].end()) continue;
    if (first < 0) first = static_cast<int>(y);
    last = static_cast<int>(y);
  }
  return {first, last};
}

// Counts the rows of rc that hold at least one dark pixel between its left and right edges. Unlike
// InkRows it ignores gaps, so it measures how much height the text fills wherever the text starts.
// rc.top must not be negative, since it becomes an index.
int StyleBench::InkRowCount(HWND h, RECT rc) {
  const auto ink = InkMap(h);
  int rows = 0;
  for (int y = rc.top; y < rc.bottom && y < static_cast<int>(ink.size()); ++y) {
    const auto& row = ink[static_cast<size_t>(y)];
    // Both column bounds are held within the row, so a rectangle wider than the window stays
    // inside the vector. One that starts past the right edge gives an empty range and counts
    // nothing.
    const auto from = row.begin() + std::clamp<LONG>(rc.left, 0, static_cast<LONG>(row.size()));
    const auto to = row.begin() + std::clamp<LONG>(rc.right, 0, static_cast<LONG>(row.size()));
    rows += std::find(from, to, true) != to;
  }
  return rows;
}

// Gives the column of the rightmost dark pixel over all rows, or -1 when there is none. With the
// same text start, a larger value means wider text.
int StyleBench::InkRight(HWND h) {
  int right = -1;
  for (const auto& row : InkMap(h)) {
    // Scans from the right and stops at the first ink. The index is unsigned, so it is compared
    // before it is lowered, which ends the loop after column 0 without wrapping round.
    for (size_t x = row.size(); x-- > 0;) {
      if (row[x]) {
        right = std::max(right, static_cast<int>(x));
        break;
      }
    }
  }
  return right;
}

namespace {

using std::u16string_view;

// Measures one text line in the font the control itself uses, so the checks' limits follow the
// font rather than a fixed pixel count. WM_GETFONT answers 0 when no font was set, and the default
// GUI font stands in for it.
int LineHeightOf(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(h, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return tm.tmHeight;
}

// ---- The window manager's bits, on any class ----

void ChildCheck(StyleBench& b, u16string_view cls) {
  // Made with Window so that the style is exactly what is written here. GA_ROOT climbs the chain
  // of parents to the top: from the child it arrives at the bench's window, while the popup is its
  // own root, although the bench's window owns it.
  HWND child = b.Window(cls, WS_CHILD | WS_VISIBLE, {10, 10, 110, 40});
  EXPECT_EQ(GetAncestor(child, GA_ROOT), b.Parent()) << "a child of the parent";
  HWND top = b.Window(cls, WS_POPUP | WS_VISIBLE, {10, 10, 110, 40});
  EXPECT_EQ(GetAncestor(top, GA_ROOT), top) << "without it a window of its own";
}

// Neither window is shown by a later call, so visibility comes from the creation style alone.
// IsWindowVisible also looks at the ancestors, so the bench's window must itself be visible.
void VisibleCheck(StyleBench& b, u16string_view cls) {
  EXPECT_TRUE(IsWindowVisible(b.Window(cls, WS_CHILD | WS_VISIBLE, {10, 10, 110, 40})));
  EXPECT_FALSE(IsWindowVisible(b.Window(cls, WS_CHILD, {10, 50, 110, 80})));
}

// The control without the bit is made first and so comes first in tab order. If the bit made no
// difference, the search would stop there instead of at the second control.
void TabStopCheck(StyleBench& b, u16string_view cls) {
  HWND skipped = b.Control(cls, u"", 0, {10, 10, 110, 40}, 101);
  HWND stop = b.Control(cls, u"", WS_TABSTOP, {10, 50, 110, 80}, 102);
  // A null start asks for the first tab stop of the parent.
  HWND first = GetNextDlgTabItem(b.Parent(), nullptr, FALSE);
  // An editable combo box takes the tab stop into its field.
  EXPECT_TRUE(first == stop || IsChild(stop, first)) << "Tab reaches the control with the bit";
  EXPECT_FALSE(first == skipped || IsChild(skipped, first)) << "and passes the one without";
}

// Both controls are 100 by 50 outside, so a smaller client area can only come from the frame.
void BorderCheck(StyleBench& b, u16string_view cls) {
  const RECT framed = ClientOf(b.Control(cls, u"", WS_BORDER, {10, 10, 110, 60}, 101));
  const RECT plain = ClientOf(b.Control(cls, u"", 0, {120, 10, 220, 60}, 102));
  EXPECT_LT(framed.right, plain.right) << "the border takes room from the client area";
  EXPECT_LT(framed.bottom, plain.bottom);
}

// ---- STATIC ----

void StaticCenterCheck(StyleBench& b, u16string_view) {
  // The control is 200 wide and the text just two letters. Centred, it falls within columns 60 to
  // 139 and leaves the first 60 blank, which is where the left-aligned twin has its ink.
  HWND centred = b.Control(u"STATIC", u"ab", SS_CENTER, {10, 10, 210, 30}, 101);
  HWND left = b.Control(u"STATIC", u"ab", SS_LEFT, {10, 40, 210, 60}, 102);
  EXPECT_EQ(StyleBench::Ink(centred, {0, 0, 60, 20}), 0);
  EXPECT_GT(StyleBench::Ink(centred, {60, 0, 140, 20}), 0);
  EXPECT_GT(StyleBench::Ink(left, {0, 0, 60, 20}), 0);
}

// Both statics are sent the same icon and have no text, so whatever differs from the background in
// the second one would have to be the icon.
void StaticIconCheck(StyleBench& b, u16string_view) {
  HICON icon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDI_PROGRAM));
  ASSERT_NE(icon, nullptr);
  HWND image = b.Control(u"STATIC", u"", SS_ICON, {10, 10, 60, 60}, 101);
  HWND text = b.Control(u"STATIC", u"", SS_LEFT, {70, 10, 120, 60}, 102);
  SendMessage(image, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  SendMessage(text, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  // Counts whatever is not background instead of dark pixels, so the light parts of the icon count
  // as well.
  const auto notBack = [](COLORREF c) { return c != GetSysColor(COLOR_STATIC); };
  EXPECT_GT(b.CountPixels(image, {0, 0, 50, 50}, notBack), 50) << "the icon is drawn";
  EXPECT_EQ(b.CountPixels(text, {0, 0, 50, 50}, notBack), 0) << "a text static draws no icon";
}

// The text is too long for a width of 60. Rows count from 0, so a single line of height h fills at
// most rows 0 to h - 1 and its last ink row is below h, while a second line puts ink at h or lower
// down.
void StaticNoWrapCheck(StyleBench& b, u16string_view) {
  const LPCTSTR text = u"one two three four five six";
  HWND single = b.Control(u"STATIC", text, SS_LEFTNOWORDWRAP, {10, 10, 70, 70}, 101);
  HWND wrapped = b.Control(u"STATIC", text, SS_LEFT, {80, 10, 140, 70}, 102);
  const int h = LineHeightOf(single);
  EXPECT_LT(StyleBench::InkRows(single).second, h) << "one line, cut at the edge";
  EXPECT_GE(StyleBench::InkRows(wrapped).second, h) << "wrapped onto more lines";
}

// With prefixes handled, && stands for one & and the third & marks the b, so the text is drawn as
// a&b. With SS_NOPREFIX it is drawn as a&&&b, two characters wider, and so its ink ends further
// right.
void StaticNoPrefixCheck(StyleBench& b, u16string_view) {
  HWND raw = b.Control(u"STATIC", u"a&&&b", SS_LEFT | SS_NOPREFIX, {10, 10, 110, 30}, 101);
  HWND marked = b.Control(u"STATIC", u"a&&&b", SS_LEFT, {10, 40, 110, 60}, 102);
  EXPECT_GT(StyleBench::InkRight(raw), StyleBench::InkRight(marked)) << "every & shown";
}

// The count covers notices from both controls, so the quiet one is tapped first: 0 shows it sent
// nothing, and the 1 after the second tap can only come from the other.
void StaticNotifyCheck(StyleBench& b, u16string_view) {
  HWND told = b.Control(u"STATIC", u"label", SS_LEFT | SS_NOTIFY, {10, 10, 110, 30}, 101);
  HWND quiet = b.Control(u"STATIC", u"label", SS_LEFT, {10, 40, 110, 60}, 102);
  StyleBench::Tap(quiet, 5, 5);
  EXPECT_EQ(b.Count(WM_COMMAND, STN_CLICKED), 0);
  StyleBench::Tap(told, 5, 5);
  EXPECT_EQ(b.Count(WM_COMMAND, STN_CLICKED), 1);
}

void StaticCenterImageCheck(StyleBench& b, u16string_view) {
  HWND middle = b.Control(u"STATIC", u"label", SS_LEFT | SS_CENTERIMAGE, {10, 10, 110, 90}, 101);
  HWND top = b.Control(u"STATIC", u"label", SS_LEFT, {120, 10, 220, 90}, 102);
  EXPECT_GT(StyleBench::InkRows(middle).first, 20) << "the text in the middle";
  EXPECT_LT(StyleBench::InkRows(top).first, 10) << "the text at the top";
}

// ---- BUTTON ----

void DefPushCheck(StyleBench& b, u16string_view) {
  // Asks for the dialog code instead of pressing Enter: DLGC_DEFPUSHBUTTON is how a button tells a
  // dialog that it is the default one.
  HWND def = b.Control(u"BUTTON", u"OK", BS_DEFPUSHBUTTON, {10, 10, 110, 40}, 101);
  HWND push = b.Control(u"BUTTON", u"OK", BS_PUSHBUTTON, {10, 50, 110, 80}, 102);
  EXPECT_TRUE(SendMessage(def, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) << "Enter presses it";
  EXPECT_FALSE(SendMessage(push, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
}

// The taps land near the left edge at half height, over the box. Two taps show that the state goes
// both ways, and the push button shows that a tap alone sets no check mark.
void AutoCheckBoxCheck(StyleBench& b, u16string_view) {
  HWND box = b.Control(u"BUTTON", u"Reminder", BS_AUTOCHECKBOX, {10, 10, 110, 40}, 101);
  HWND push = b.Control(u"BUTTON", u"Reminder", BS_PUSHBUTTON, {10, 50, 110, 80}, 102);
  StyleBench::Tap(box, 5, 15);
  EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  StyleBench::Tap(box, 5, 15);
  EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  StyleBench::Tap(push, 5, 15);
  EXPECT_EQ(SendMessage(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// The dialog code must equal DLGC_STATIC exactly, so a frame that also reported itself as a button
// would fail. The tap goes inside the frame, where a push button would have answered with
// BN_CLICKED.
void GroupBoxCheck(StyleBench& b, u16string_view) {
  HWND frame = b.Control(u"BUTTON", u"Due", BS_GROUPBOX, {10, 10, 210, 110}, 101);
  EXPECT_EQ(SendMessage(frame, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_STATIC));
  StyleBench::Tap(frame, 20, 50);
  EXPECT_EQ(b.Count(WM_COMMAND, BN_CLICKED), 0) << "a frame is no button";
  EXPECT_GT(StyleBench::Ink(frame, {0, 0, 200, 100}), 0) << "the frame is drawn";
}

// WS_GROUP on the first button alone puts both in one group. The first is tapped before the second
// so that it has a mark to lose.
void AutoRadioCheck(StyleBench& b, u16string_view) {
  HWND one = b.Control(u"BUTTON", u"One", BS_AUTORADIOBUTTON | WS_GROUP, {10, 10, 110, 40}, 101);
  HWND two = b.Control(u"BUTTON", u"Two", BS_AUTORADIOBUTTON, {10, 50, 110, 80}, 102);
  StyleBench::Tap(one, 5, 15);
  StyleBench::Tap(two, 5, 15);
  EXPECT_EQ(SendMessage(two, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(one, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "the other of its group unchecked";
}

// Groups follow the order of creation: One and Two form the first, Three and Four the second.
// Tapping Three leaves One checked because Three starts a new group, and tapping Four clears Three
// because Four carries no WS_GROUP and stays in its group.
void RadioGroupCheck(StyleBench& b, u16string_view) {
  HWND first = b.Control(u"BUTTON", u"One", BS_AUTORADIOBUTTON | WS_GROUP, {10, 10, 110, 40}, 101);
  b.Control(u"BUTTON", u"Two", BS_AUTORADIOBUTTON, {10, 50, 110, 80}, 102);
  HWND next = b.Control(u"BUTTON", u"Three", BS_AUTORADIOBUTTON | WS_GROUP, {10, 90, 110, 120}, 103);
  HWND inside = b.Control(u"BUTTON", u"Four", BS_AUTORADIOBUTTON, {10, 130, 110, 160}, 104);
  StyleBench::Tap(first, 5, 15);
  StyleBench::Tap(next, 5, 15);
  EXPECT_EQ(SendMessage(first, BM_GETCHECK, 0, 0), BST_CHECKED) << "a new group starts with the bit";
  StyleBench::Tap(inside, 5, 15);
  EXPECT_EQ(SendMessage(next, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "the group goes on without it";
}

void OwnerDrawButtonCheck(StyleBench& b, u16string_view) {
  int drawn = 0;
  // WM_DRAWITEM goes to a button's parent, so this check makes a parent of its own whose handler
  // can count the requests.
  HWND owner = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200,
                               [&](HWND, UINT msg, WPARAM, LPARAM l, LRESULT* r) {
                                 if (msg != WM_DRAWITEM) return false;
                                 drawn += reinterpret_cast<DRAWITEMSTRUCT*>(l)->CtlType == ODT_BUTTON;
                                 *r = TRUE;
                                 return true;
                               });
  HWND drawnByOwner = CreateWindowEx(0, u"BUTTON", u"x", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 60, 30, owner,
                                     nullptr, nullptr, nullptr);
  PumpMessages();
  EXPECT_GT(drawn, 0) << "the owner draws it";
  // The owner-drawn button may be painted more than once, so the number so far is kept and
  // compared. The push button is placed below the first one without touching it, so showing it
  // gives the first no reason to repaint.
  const int before = drawn;
  CreateWindowEx(0, u"BUTTON", u"x", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 50, 60, 30, owner, nullptr, nullptr,
                 nullptr);
  PumpMessages();
  EXPECT_EQ(drawn, before) << "a push button draws itself";
  EXPECT_NE(drawnByOwner, nullptr);
  // This window is not in made_, so it is destroyed here. That must come before the return,
  // because its handler refers to the local variable drawn.
  DestroyWindow(owner);
  PumpMessages();
  (void)b;
}

// A button centres its text vertically, so the last ink row would not tell one line from two. The
// check counts rows with ink instead: one line fills at most its own height, and the 2 extra rows
// are tolerance.
void MultiLineButtonCheck(StyleBench& b, u16string_view) {
  const LPCTSTR text = u"Always Open Now";
  HWND wrapped = b.Control(u"BUTTON", text, BS_PUSHBUTTON | BS_MULTILINE, {10, 10, 60, 90}, 101);
  HWND single = b.Control(u"BUTTON", text, BS_PUSHBUTTON, {70, 10, 120, 90}, 102);
  const int h = LineHeightOf(wrapped);
  // The frame's own dark edge is left out: the rows between its edges.
  const RECT inside{4, 4, 46, 76};
  EXPECT_GT(StyleBench::InkRowCount(wrapped, inside), h + 2) << "more than one line";
  EXPECT_LE(StyleBench::InkRowCount(single, inside), h + 2) << "one line";
}

// ---- COMBOBOX ----

// The combo box's field, or null.
HWND FieldOf(HWND combo) {
  // Looks at direct children only. A null result is a real answer here: DropDownListCheck expects
  // it, as a list without typing has no EDIT child.
  for (HWND c = GetWindow(combo, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (platform::controls::HasClass(c, u"EDIT")) return c;
  }
  return nullptr;
}

void DropDownCheck(StyleBench& b, u16string_view) {
  HWND combo = b.Control(u"COMBOBOX", u"", CBS_DROPDOWN | CBS_AUTOHSCROLL, {10, 10, 160, 200}, 101);
  // The ASSERT leaves the check at once, so nothing is typed into a null window.
  ASSERT_NE(FieldOf(combo), nullptr) << "a field to type in";
  StyleBench::Type(FieldOf(combo), u"12");
  EXPECT_EQ(StyleBench::TextOf(combo), u"12");
}

// With no field to type in, the box's text can only come from the selected entry, so one is added
// and selected before the text is read.
void DropDownListCheck(StyleBench& b, u16string_view) {
  HWND combo = b.Control(u"COMBOBOX", u"", CBS_DROPDOWNLIST, {10, 10, 160, 200}, 101);
  EXPECT_EQ(FieldOf(combo), nullptr) << "a list only";
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Week"));
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(StyleBench::TextOf(combo), u"Week");
}

// Forty digits do not fit a box 60 wide. The field without the bit must end up with fewer, but not
// with none: the last expectation rules out a field that took no typing at all.
void ComboAutoScrollCheck(StyleBench& b, u16string_view) {
  const std::u16string typed(40, u'7');
  HWND scrolls = b.Control(u"COMBOBOX", u"", CBS_DROPDOWN | CBS_AUTOHSCROLL, {10, 10, 70, 200}, 101);
  HWND fixed = b.Control(u"COMBOBOX", u"", CBS_DROPDOWN, {80, 10, 140, 200}, 102);
  StyleBench::Type(FieldOf(scrolls), typed);
  StyleBench::Type(FieldOf(fixed), typed);
  EXPECT_EQ(StyleBench::TextOf(FieldOf(scrolls)), typed) << "typing scrolls past the field's end";
  EXPECT_LT(StyleBench::TextOf(FieldOf(fixed)).size(), typed.size()) << "no more than the field's width";
  EXPECT_FALSE(StyleBench::TextOf(FieldOf(fixed)).empty());
}

// The entries are added out of order as Month, Day, Week, and the first entry is read back: Day if
// sorted, Month if kept as added. The buffer of 16 holds the longest of them with its null.
void ComboSortCheck(StyleBench& b, u16string_view) {
  HWND sorted = b.Control(u"COMBOBOX", u"", CBS_DROPDOWNLIST | CBS_SORT, {10, 10, 160, 200}, 101);
  HWND kept = b.Control(u"COMBOBOX", u"", CBS_DROPDOWNLIST, {170, 10, 320, 200}, 102);
  for (HWND combo : {sorted, kept}) {
    for (LPCTSTR s : {u"Month", u"Day", u"Week"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  TCHAR first[16] = {};
  SendMessage(sorted, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
  EXPECT_EQ(std::u16string(first), u"Day");
  SendMessage(kept, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
  EXPECT_EQ(std::u16string(first), u"Month");
}

void ComboBarCheck(StyleBench& b, u16string_view) {
  // Drops a list of 20 entries, taps where a scroll bar would be and returns the index of the top
  // entry. Still 0 means that nothing scrolled.
  const auto droppedTopAfterTrackTap = [&](DWORD style, int id) {
    HWND combo = b.Control(u"COMBOBOX", u"", CBS_DROPDOWNLIST | style, {10, 10, 160, 150}, id);
    for (int i = 0; i < 20; ++i) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    RECT field{};
    GetWindowRect(combo, &field);
    // The dropped list is found by position, 5 pixels in from the field's left edge and 5 below
    // its bottom.
    HWND list = WindowFromPoint({field.left + 5, field.bottom + 5});
    const RECT client = ClientOf(list);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    // Aims at the track just above the bar's lower arrow, which pages down. With a bar 17 wide
    // that is 8 pixels from the right edge and 19 from the bottom.
    StyleBench::Tap(list, client.right - bar / 2, client.bottom - bar - 2);
    const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    return top;
  };
  EXPECT_GT(droppedTopAfterTrackTap(WS_VSCROLL, 101), 0) << "the dropped list's bar pages";
  EXPECT_EQ(droppedTopAfterTrackTap(0, 102), 0) << "no bar: the tap picks an entry";
}

// ---- EDIT ----

void EditCenterCheck(StyleBench& b, u16string_view) {
  // Both fields are 200 wide, so the short word stays clear of the first 60 columns when centred
  // and begins within them when not.
  HWND centred = b.Control(u"EDIT", u"Wait", ES_MULTILINE | ES_CENTER, {10, 10, 210, 40}, 101);
  HWND left = b.Control(u"EDIT", u"Wait", ES_MULTILINE, {10, 50, 210, 80}, 102);
  EXPECT_EQ(StyleBench::Ink(centred, {0, 0, 60, 30}), 0);
  EXPECT_GT(StyleBench::Ink(left, {0, 0, 60, 30}), 0);
}

// The carriage return stands for Enter. The multi-line field stores it as a line break of two
// characters, and the single-line one drops it and keeps the letters.
void EditMultiLineCheck(StyleBench& b, u16string_view) {
  HWND lines = b.Control(u"EDIT", u"", ES_MULTILINE, {10, 10, 210, 80}, 101);
  HWND single = b.Control(u"EDIT", u"", 0, {10, 90, 210, 120}, 102);
  for (HWND e : {lines, single}) StyleBench::Type(e, u"a\rb");
  EXPECT_EQ(StyleBench::TextOf(lines), u"a\r\nb");
  EXPECT_EQ(StyleBench::TextOf(single), u"ab");
}

void EditPasswordCheck(StyleBench& b, u16string_view) {
  HWND hidden = b.Control(u"EDIT", u"secret", ES_PASSWORD | ES_AUTOHSCROLL, {10, 10, 210, 40}, 101);
  HWND shown = b.Control(u"EDIT", u"secret", ES_AUTOHSCROLL, {10, 50, 210, 80}, 102);
  HWND target = b.Control(u"EDIT", u"", ES_AUTOHSCROLL, {10, 90, 210, 120}, 103);
  // Copies the whole text of one field through the clipboard into the target and returns what
  // arrived. The target is emptied first so that text from an earlier call cannot be mistaken for
  // a paste; the selection from 0 to -1 covers everything.
  const auto copyFrom = [&](HWND from) {
    SetWindowText(target, u"");
    SendMessage(from, EM_SETSEL, 0, -1);
    SendMessage(from, WM_COPY, 0, 0);
    SendMessage(target, WM_PASTE, 0, 0);
    return StyleBench::TextOf(target);
  };
  EXPECT_EQ(copyFrom(shown), u"secret");
  SetWindowText(shown, u"");
  EXPECT_EQ(copyFrom(hidden), u"secret") << "nothing new copied: the clipboard keeps the last";
  // Both fields hold the same word, so ink that ends at a different column means that other
  // characters were drawn in its place.
  EXPECT_NE(StyleBench::InkRight(hidden), StyleBench::InkRight(b.Control(u"EDIT", u"secret", 0, {10, 130, 210, 160}, 104)))
      << "drawn as stars";
}

void EditAutoVScrollCheck(StyleBench& b, u16string_view) {
  // Room for three lines and 2 pixels over: a line height of 16 gives 50. The height comes from
  // the parent's font, so the count of 3 below relies on the fields using a font of the same
  // height.
  const RECT at{10, 10, 210, 10 + 3 * LineHeightOf(b.Parent()) + 2};
  HWND scrolls = b.Control(u"EDIT", u"", ES_MULTILINE | ES_AUTOVSCROLL, at, 101);
  HWND fixed = b.Control(u"EDIT", u"", ES_MULTILINE, {220, at.top, 420, at.bottom}, 102);
  // Five lines are typed into each. The first field keeps all five and scrolls down to the last,
  // while the second refuses the breaks that would start a fourth line.
  for (HWND e : {scrolls, fixed}) StyleBench::Type(e, u"1\r2\r3\r4\r5");
  EXPECT_EQ(SendMessage(scrolls, EM_GETLINECOUNT, 0, 0), 5);
  EXPECT_GT(FirstVisibleLine(scrolls), 0) << "it scrolled to the typing";
  EXPECT_EQ(SendMessage(fixed, EM_GETLINECOUNT, 0, 0), 3) << "no more lines than it shows";
}

// The field's version of ComboAutoScrollCheck: forty wide letters cannot fit in 60 pixels, so
// without the bit the typing stops early, though not before some letters were taken.
void EditAutoHScrollCheck(StyleBench& b, u16string_view) {
  const std::u16string typed(40, u'w');
  HWND scrolls = b.Control(u"EDIT", u"", ES_AUTOHSCROLL, {10, 10, 70, 40}, 101);
  HWND fixed = b.Control(u"EDIT", u"", 0, {80, 10, 140, 40}, 102);
  for (HWND e : {scrolls, fixed}) StyleBench::Type(e, typed);
  EXPECT_EQ(StyleBench::TextOf(scrolls), typed) << "typing scrolls past the field's end";
  EXPECT_LT(StyleBench::TextOf(fixed).size(), typed.size()) << "no more than the field's width";
  EXPECT_FALSE(StyleBench::TextOf(fixed).empty());
}

void EditReadOnlyCheck(StyleBench& b, u16string_view) {
  HWND locked = b.Control(u"EDIT", u"kept", ES_READONLY, {10, 10, 210, 40}, 101);
  HWND open = b.Control(u"EDIT", u"kept", 0, {10, 50, 210, 80}, 102);
  for (HWND e : {locked, open}) {
    // With everything selected, a typed letter replaces the old text, so the open field ends as x
    // alone and the locked one shows no change.
    SendMessage(e, EM_SETSEL, 0, -1);
    StyleBench::Type(e, u"x");
  }
  EXPECT_EQ(StyleBench::TextOf(locked), u"kept");
  EXPECT_EQ(StyleBench::TextOf(open), u"x");
}

// Asks each field whether it wants a given key, as a dialog does before it handles the key itself.
// The message travels in lParam because the answer depends on which key it is.
void EditWantReturnCheck(StyleBench& b, u16string_view) {
  HWND wants = b.Control(u"EDIT", u"", ES_MULTILINE | ES_WANTRETURN, {10, 10, 210, 80}, 101);
  HWND passes = b.Control(u"EDIT", u"", ES_MULTILINE, {10, 90, 210, 160}, 102);
  MSG enter{wants, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_TRUE(SendMessage(wants, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS)
      << "Enter breaks the line";
  enter.hwnd = passes;
  EXPECT_FALSE(SendMessage(passes, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS)
      << "Enter is the dialog's";
  // The field that gives up Enter still claims the Down key, which shows that the refusal above
  // concerns Enter and not the keyboard as a whole.
  MSG down{passes, WM_KEYDOWN, VK_DOWN, 0, 0, {0, 0}};
  EXPECT_TRUE(SendMessage(passes, WM_GETDLGCODE, VK_DOWN, reinterpret_cast<LPARAM>(&down)) & DLGC_WANTALLKEYS);
}

// The letter stands between two digits, so the result 12 also shows that typing goes on after a
// refused character.
void EditNumberCheck(StyleBench& b, u16string_view) {
  HWND digits = b.Control(u"EDIT", u"", ES_NUMBER, {10, 10, 210, 40}, 101);
  HWND any = b.Control(u"EDIT", u"", 0, {10, 50, 210, 80}, 102);
  for (HWND e : {digits, any}) StyleBench::Type(e, u"1a2");
  EXPECT_EQ(StyleBench::TextOf(digits), u"12");
  EXPECT_EQ(StyleBench::TextOf(any), u"1a2");
}

void EditBarCheck(StyleBench& b, u16string_view) {
  // Twenty lines are far more than a field 70 high can show, so there is something to scroll in
  // both. The point tested lies half a bar's width inside the right edge.
  const std::u16string text = NumberedLines(20);
  HWND bar = b.Control(u"EDIT", text.c_str(), ES_MULTILINE | WS_VSCROLL, {10, 10, 210, 80}, 101);
  HWND plain = b.Control(u"EDIT", text.c_str(), ES_MULTILINE, {10, 90, 210, 160}, 102);
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_TRUE(BarAt(bar, {ClientOf(bar).right - w / 2, 30}));
  EXPECT_FALSE(BarAt(plain, {ClientOf(plain).right - w / 2, 30}));
}

// ---- SysDateTimePick32 ----

SYSTEMTIME Noon() {
  // A fixed moment keeps the checks independent of today's date. It lies mid-month, mid-year and
  // at midday, so one step of the month, day or hour does not roll over into another field.
  SYSTEMTIME st{};
  st.wYear = 2026;
  st.wMonth = 6;
  st.wDay = 15;
  st.wHour = 12;
  return st;
}

// Gives each picker the date of Noon, so the checks can compare against known values: month 6, day
// 15, hour 12.
HWND Picker(StyleBench& b, DWORD style, RECT at, int id) {
  HWND p = b.Control(u"SysDateTimePick32", u"", style, at, id);
  const SYSTEMTIME st = Noon();
  SendMessage(p, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  return p;
}

// Drops the reply that tells a date from no date, so it suits pickers known to hold one.
// ShowNoneCheck reads that reply itself.
SYSTEMTIME PickerTime(HWND p) {
  SYSTEMTIME st{};
  SendMessage(p, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  return st;
}

void UpDownPickerCheck(StyleBench& b, u16string_view) {
  HWND arrows = Picker(b, DTS_SHORTDATEFORMAT | DTS_UPDOWN, {10, 10, 210, 40}, 101);
  SetFocus(arrows);
  StyleBench::Tap(arrows, 190, 9);  // the upper arrow
  EXPECT_EQ(b.Count(WM_NOTIFY, DTN_DROPDOWN), 0) << "arrows, no calendar";
  // Month and day are packed into one number, 1506 for 15 June. A step of the month gives 1507 and
  // a step of the day 1606, so the check need not know which of the two the locale puts first.
  EXPECT_NE(PickerTime(arrows).wMonth + PickerTime(arrows).wDay * 100, 6 + 15 * 100) << "a field stepped";
  HWND drop = Picker(b, DTS_SHORTDATEFORMAT, {10, 50, 210, 80}, 102);
  StyleBench::Tap(drop, 190, 15);
  // The count runs over the whole check and was 0 above, so the one notice comes from this picker.
  EXPECT_EQ(b.Count(WM_NOTIFY, DTN_DROPDOWN), 1) << "the button drops the calendar";
  // Escape closes the calendar, so it does not stay open over whatever comes next.
  StyleBench::Key(drop, VK_ESCAPE);
}

void ShowNoneCheck(StyleBench& b, u16string_view) {
  HWND none = Picker(b, DTS_SHOWNONE, {10, 10, 210, 40}, 101);
  HWND always = Picker(b, DTS_SHORTDATEFORMAT, {10, 50, 210, 80}, 102);
  // DTM_SETSYSTEMTIME answers nonzero when it accepts the value. Clearing the date works with the
  // check box, and the picker then reports GDT_NONE; the picker without the box must refuse.
  EXPECT_TRUE(SendMessage(none, DTM_SETSYSTEMTIME, GDT_NONE, 0));
  SYSTEMTIME st{};
  EXPECT_EQ(SendMessage(none, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), static_cast<LRESULT>(GDT_NONE));
  EXPECT_FALSE(SendMessage(always, DTM_SETSYSTEMTIME, GDT_NONE, 0)) << "no date only with a check box";
}

void TimeFormatCheck(StyleBench& b, u16string_view) {
  HWND time = Picker(b, DTS_TIMEFORMAT, {10, 10, 210, 40}, 101);
  HWND date = Picker(b, DTS_SHORTDATEFORMAT, {10, 50, 210, 80}, 102);
  // The tap picks the field at the left edge and Up steps it once. In the time picker that takes
  // the hour from 12 to 13 and leaves the month alone, while in the date picker the hour stays 12.
  for (HWND p : {time, date}) {
    SetFocus(p);
    StyleBench::Tap(p, 6, 15);  // the first field
    StyleBench::Key(p, VK_UP);
  }
  EXPECT_EQ(PickerTime(time).wHour, 13) << "its first field is the hour";
  EXPECT_EQ(PickerTime(time).wMonth, 6);
  EXPECT_EQ(PickerTime(date).wHour, 12);
}

void RightAlignCheck(StyleBench& b, u16string_view) {
  // Drops the calendar and returns the gaps between its left and right edges and the picker's. The
  // picker is 400 wide so that the calendar is narrower, as with equal widths both alignments
  // would look the same.
  const auto dropped = [&](DWORD style, int id) {
    HWND p = Picker(b, DTS_SHORTDATEFORMAT | style, {10, 10, 410, 40}, id);
    SetFocus(p);
    StyleBench::Key(p, VK_F4);
    // The calendar is asked for and measured while it is open, before Escape closes it.
    HWND calendar = reinterpret_cast<HWND>(SendMessage(p, DTM_GETMONTHCAL, 0, 0));
    RECT cal{}, field{};
    GetWindowRect(calendar, &cal);
    GetWindowRect(p, &field);
    StyleBench::Key(p, VK_ESCAPE);
    return std::pair<LONG, LONG>{cal.left - field.left, field.right - cal.right};
  };
  EXPECT_EQ(dropped(DTS_RIGHTALIGN, 101).second, 0) << "the calendar ends at the picker's right edge";
  EXPECT_EQ(dropped(0, 102).first, 0) << "the calendar starts at the picker's left edge";
}

// ---- SysListView32 ----

HWND List(StyleBench& b, DWORD style, RECT at, int id) {
  // A list with one column 100 wide and three rows, shared by the list checks. The casts drop
  // const because the structures declare a writable pointer, though inserting only reads the text.
  HWND l = b.Control(u"SysListView32", u"", style, at, id);
  LVCOLUMN column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 100;
  column.pszText = const_cast<LPTSTR>(u"Item");
  SendMessage(l, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
  for (int i = 0; i < 3; ++i) {
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<LPTSTR>(u"row");
    SendMessage(l, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  return l;
}

HWND HeaderOf(HWND list) { return reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0)); }

// The mask names the selected bit alone, so the row's other states, such as focus, are left as
// they were.
void SelectRow(HWND list, int i) {
  LVITEM state{};
  state.stateMask = state.state = LVIS_SELECTED;
  SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&state));
}

// Pixels of an unfocused control's selection (drawn in the face colour) in
// its first row.
int UnfocusedSelection(StyleBench& b, HWND control, RECT row) {
  // Compares for the exact face colour, so text and background in the row do not count unless they
  // have that very colour.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  return b.CountPixels(control, row, [&](COLORREF c) { return c == face; });
}
RECT FirstRow(HWND list) {
  RECT rc{};
  // LVM_GETITEMRECT uses the rectangle both ways: on entry, left says which part of the row is
  // wanted, and on return the four edges overwrite it.
  rc.left = LVIR_BOUNDS;
  SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc));
  return rc;
}

void ReportCheck(StyleBench& b, u16string_view) {
  EXPECT_TRUE(IsWindowVisible(HeaderOf(List(b, LVS_REPORT, {10, 10, 210, 110}, 101)))) << "titles over the columns";
  EXPECT_FALSE(IsWindowVisible(HeaderOf(List(b, LVS_ICON, {10, 120, 210, 220}, 102))));
}

void SingleSelCheck(StyleBench& b, u16string_view) {
  HWND single = List(b, LVS_REPORT | LVS_SINGLESEL, {10, 10, 210, 110}, 101);
  HWND many = List(b, LVS_REPORT, {10, 120, 210, 220}, 102);
  // Row 1 is selected without clearing row 0 first. The single-selection list has to drop row 0 by
  // itself, giving a count of 1 against 2.
  for (HWND l : {single, many}) {
    SelectRow(l, 0);
    SelectRow(l, 1);
  }
  EXPECT_EQ(SendMessage(single, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(many, LVM_GETSELECTEDCOUNT, 0, 0), 2);
}

void ListShowSelCheck(StyleBench& b, u16string_view) {
  HWND always = List(b, LVS_REPORT | LVS_SHOWSELALWAYS, {10, 10, 210, 110}, 101);
  HWND focused = List(b, LVS_REPORT, {10, 120, 210, 220}, 102);
  // The focus is put on the parent, so neither list has it when the pixels are counted, and
  // SelectRow does not give it back.
  SetFocus(b.Parent());
  for (HWND l : {always, focused}) SelectRow(l, 0);
  EXPECT_GT(UnfocusedSelection(b, always, FirstRow(always)), 20);
  EXPECT_EQ(UnfocusedSelection(b, focused, FirstRow(focused)), 0);
}

// F2 on the focused row edits its label in place (so does a second tap on it).
void ListEditLabelsCheck(StyleBench& b, u16string_view) {
  const auto edits = [&](DWORD style, RECT at, int id) {
    HWND l = List(b, LVS_REPORT | style, at, id);
    SetFocus(l);
    // F2 works on the focused row, so row 0 is given the focused state along with the selected
    // one.
    LVITEM state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(l, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    StyleBench::Key(l, VK_F2);
    // An edit control exists only while a label is being edited. It is asked for before the focus
    // moves away, because losing the focus ends the edit.
    const bool editing = SendMessage(l, LVM_GETEDITCONTROL, 0, 0) != 0;
    SetFocus(b.Parent());
    return editing;
  };
  EXPECT_TRUE(edits(LVS_EDITLABELS, {10, 10, 210, 110}, 101));
  EXPECT_FALSE(edits(0, {10, 120, 210, 220}, 102));
}

void NoColumnHeaderCheck(StyleBench& b, u16string_view) {
  EXPECT_FALSE(IsWindowVisible(HeaderOf(List(b, LVS_REPORT | LVS_NOCOLUMNHEADER, {10, 10, 210, 110}, 101))));
  EXPECT_TRUE(IsWindowVisible(HeaderOf(List(b, LVS_REPORT, {10, 120, 210, 220}, 102))));
}

void NoSortHeaderCheck(StyleBench& b, u16string_view) {
  const auto clicks = [&](DWORD style, int id) {
    HWND header = HeaderOf(List(b, LVS_REPORT | style, {10, 10, 210, 110}, id));
    RECT title{};
    SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&title));
    // Forgets the notices sent while the list was built and by the run before, so the count holds
    // just what this tap causes.
    b.Notices().clear();
    StyleBench::Tap(header, (title.left + title.right) / 2, (title.top + title.bottom) / 2);
    return b.Count(WM_NOTIFY, LVN_COLUMNCLICK);
  };
  EXPECT_EQ(clicks(LVS_NOSORTHEADER, 101), 0) << "the titles are no buttons";
  EXPECT_EQ(clicks(0, 102), 1);
}

// ---- SysTabControl32 ----

void TabBottomCheck(StyleBench& b, u16string_view) {
  // Returns the top of the first tab. The control is 200 high, so 100 is the middle and tells tabs
  // along the bottom from tabs along the top, whatever the tab height.
  const auto tabTop = [&](DWORD style, int id) {
    HWND tabs = b.Control(u"SysTabControl32", u"", style, {10, 10, 210, 210}, id);
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPTSTR>(u"Notes");
    SendMessage(tabs, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    RECT rc{};
    SendMessage(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc));
    return rc.top;
  };
  EXPECT_GT(tabTop(TCS_BOTTOM, 101), 100) << "the tabs along the bottom";
  EXPECT_LT(tabTop(0, 102), 100);
}

// ---- SysTreeView32 ----

HTREEITEM AddItem(HWND tree, LPCTSTR text, HTREEITEM parent = TVI_ROOT) {
  // TVI_LAST keeps siblings in the order they are added. The returned handle lets Tree put a child
  // under the new item.
  TVINSERTSTRUCT tvi{parent, TVI_LAST, {}};
  tvi.item.mask = TVIF_TEXT;
  tvi.item.pszText = const_cast<LPTSTR>(text);
  return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&tvi)));
}

// A tree of a parent and its child, the parent's text rectangle.
HWND Tree(StyleBench& b, DWORD style, RECT at, int id, RECT* parentText = nullptr) {
  HWND t = b.Control(u"SysTreeView32", u"", style, at, id);
  HTREEITEM home = AddItem(t, u"Home");
  AddItem(t, u"Paint", home);
  // Expanding comes after the child is added, since an item without children has nothing to
  // expand.
  SendMessage(t, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(home));
  // TVM_GETITEMRECT expects the item's handle at the start of the rectangle it is to fill, so the
  // handle is written there first and then overwritten by the result. TRUE asks for the text
  // alone, not the whole row.
  if (parentText) {
    *reinterpret_cast<HTREEITEM*>(parentText) = home;
    SendMessage(t, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(parentText));
  }
  return t;
}

HTREEITEM Root(HWND tree) {
  return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
}

// Hit-tests each pixel left of the root item's text, at half the row's height, and stops at the
// first one that the tree calls a button. This needs no knowledge of where or how large the button
// is.
bool HasButton(HWND tree) {
  RECT text{};
  *reinterpret_cast<HTREEITEM*>(&text) = Root(tree);
  SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
  for (int x = 0; x < text.left; ++x) {
    TVHITTESTINFO hit{};
    hit.pt = {x, (text.top + text.bottom) / 2};
    SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.flags & TVHT_ONITEMBUTTON) return true;
  }
  return false;
}

// Both trees have TVS_LINESATROOT, which makes room for a button at the top level, so the button
// bit is the one difference between them.
void TreeButtonsCheck(StyleBench& b, u16string_view) {
  EXPECT_TRUE(HasButton(Tree(b, TVS_HASBUTTONS | TVS_LINESATROOT, {10, 10, 210, 110}, 101)));
  EXPECT_FALSE(HasButton(Tree(b, TVS_LINESATROOT, {10, 120, 210, 220}, 102)));
}

void TreeLinesCheck(StyleBench& b, u16string_view) {
  RECT home{};
  HWND lined = Tree(b, TVS_HASLINES | TVS_LINESATROOT, {10, 10, 210, 110}, 101, &home);
  HWND bare = Tree(b, TVS_LINESATROOT, {10, 120, 210, 220}, 102);
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  // The text starts in the same column in both trees, so one strip serves for both. The 20 pixels
  // past the root's text reach the lines in front of the indented child.
  const RECT indent{0, 0, home.left + 20, 100};  // the child's lines too
  EXPECT_GT(b.CountPixels(lined, indent, [&](COLORREF c) { return c == grey; }), 5) << "the lines are drawn";
  EXPECT_EQ(b.CountPixels(bare, indent, [&](COLORREF c) { return c == grey; }), 0);
}

// Compares where the root's text begins: with room for lines at the top level it moves right by
// the indent.
void LinesAtRootCheck(StyleBench& b, u16string_view) {
  RECT atRoot{}, flush{};
  Tree(b, TVS_HASLINES | TVS_LINESATROOT, {10, 10, 210, 110}, 101, &atRoot);
  Tree(b, TVS_HASLINES, {10, 120, 210, 220}, 102, &flush);
  EXPECT_GT(atRoot.left, flush.left) << "the top items indented for their lines";
}

// F2 on the selected item edits its label in place (so does a second tap on it).
void TreeEditLabelsCheck(StyleBench& b, u16string_view) {
  const auto edits = [&](DWORD style, RECT at, int id) {
    HWND t = Tree(b, style, at, id);
    SetFocus(t);
    SendMessage(t, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Root(t)));
    StyleBench::Key(t, VK_F2);
    // Whether an edit is open is read first, because the next message ends it. TRUE there cancels
    // the edit, so the label keeps its text.
    const bool editing = SendMessage(t, TVM_GETEDITCONTROL, 0, 0) != 0;
    SendMessage(t, TVM_ENDEDITLABELNOW, TRUE, 0);
    SetFocus(b.Parent());
    return editing;
  };
  EXPECT_TRUE(edits(TVS_EDITLABELS, {10, 10, 210, 110}, 101));
  EXPECT_FALSE(edits(0, {10, 120, 210, 220}, 102));
}

void DisableDragDropCheck(StyleBench& b, u16string_view) {
  // Presses in the middle of the root's text, moves 40 pixels down with the button held, which is
  // well past the distance where a drag begins, and lets go. The result is the number of drags the
  // tree announced.
  const auto drags = [&](DWORD style, int id) {
    RECT home{};
    HWND t = Tree(b, style, {10, 10, 210, 110}, id, &home);
    const POINT from{(home.left + home.right) / 2, (home.top + home.bottom) / 2};
    // Drops the notices from building and expanding the tree, and from the earlier run.
    b.Notices().clear();
    SendMessage(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessage(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x, from.y + 40));
    SendMessage(t, WM_LBUTTONUP, 0, MAKELPARAM(from.x, from.y + 40));
    const int n = b.Count(WM_NOTIFY, TVN_BEGINDRAG);
    // Both runs use the same place, so the tree goes away before the next one is made there.
    DestroyWindow(t);
    return n;
  };
  EXPECT_EQ(drags(TVS_DISABLEDRAGDROP, 101), 0);
  EXPECT_EQ(drags(0, 102), 1);
}

void TreeShowSelCheck(StyleBench& b, u16string_view) {
  HWND always = Tree(b, TVS_SHOWSELALWAYS, {10, 10, 210, 110}, 101);
  HWND focused = Tree(b, 0, {10, 120, 210, 220}, 102);
  for (HWND t : {always, focused}) SendMessage(t, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Root(t)));
  SetFocus(b.Parent());
  // The row is measured in one tree and used for both, which works because they have the same size
  // and items. FALSE asks for the whole row, not just its text.
  RECT row{};
  *reinterpret_cast<HTREEITEM*>(&row) = Root(always);
  SendMessage(always, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row));
  EXPECT_GT(UnfocusedSelection(b, always, row), 20);
  EXPECT_EQ(UnfocusedSelection(b, focused, row), 0);
}

// ---- msctls_trackbar32, msctls_updown32 ----

void AutoTicksCheck(StyleBench& b, u16string_view) {
  // The two bars have the same size and a range of 0 to 10, so more ink in one must come from the
  // extra ticks.
  const auto ink = [&](DWORD style, int y, int id) {
    HWND bar = b.Control(u"msctls_trackbar32", u"", style, {10, y, 210, y + 40}, id);
    SendMessage(bar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
    return StyleBench::Ink(bar, ClientOf(bar));
  };
  EXPECT_GT(ink(TBS_AUTOTICKS, 10, 101), ink(0, 60, 102)) << "a tick at every step";
}

// A number field with a spin made for it.
std::pair<HWND, HWND> Spin(StyleBench& b, DWORD style, int y, int id) {
  // Takes two ids, id for the field and id + 1 for the spin, so callers go on at 103 after 101.
  // The spin starts at x 150, away from the field's right edge at 110, so that AlignRightCheck can
  // see whether it moved.
  HWND buddy = b.Control(u"EDIT", u"0", ES_AUTOHSCROLL, {10, y, 110, y + 24}, id);
  HWND spin = b.Control(u"msctls_updown32", u"", style, {150, y, 166, y + 24}, id + 1);
  // The range goes up to 5000 so that the 1234 of NoThousandsCheck is a valid position.
  SendMessage(spin, UDM_SETRANGE32, 0, 5000);
  SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  return {buddy, spin};
}

// Both spins are moved to 7, but only the field whose spin has the bit follows; the other keeps
// its initial 0.
void SetBuddyIntCheck(StyleBench& b, u16string_view) {
  auto [told, tellsSpin] = Spin(b, UDS_SETBUDDYINT, 10, 101);
  auto [left, keeps] = Spin(b, 0, 50, 103);
  SendMessage(tellsSpin, UDM_SETPOS32, 0, 7);
  SendMessage(keeps, UDM_SETPOS32, 0, 7);
  EXPECT_EQ(StyleBench::TextOf(told), u"7");
  EXPECT_EQ(StyleBench::TextOf(left), u"0");
}

void AlignRightCheck(StyleBench& b, u16string_view) {
  auto [buddy, spin] = Spin(b, UDS_ALIGNRIGHT, 10, 101);
  auto [other, placed] = Spin(b, 0, 50, 103);
  RECT field{}, arrows{}, stays{};
  GetWindowRect(buddy, &field);
  GetWindowRect(spin, &arrows);
  GetWindowRect(placed, &stays);
  // The field gives up part of its width to the spin, so the two edges meet exactly with no
  // overlap.
  EXPECT_EQ(arrows.left, field.right) << "at the field's right edge, the field narrowed";
  RECT parent{};
  GetWindowRect(b.Parent(), &parent);
  // Window rectangles are in screen coordinates, so the parent's left edge is taken off to get
  // back to the 150 passed at creation. This holds as long as the parent has no frame at its left.
  EXPECT_EQ(stays.left - parent.left, 150) << "where it was made";
  (void)other;
}

// The key goes to the field, not to the spin, and the spin's position is what is read: 1 after one
// step up from 0, or still 0 without the bit.
void ArrowKeysCheck(StyleBench& b, u16string_view) {
  auto [keys, keysSpin] = Spin(b, UDS_SETBUDDYINT | UDS_ARROWKEYS, 10, 101);
  auto [plain, plainSpin] = Spin(b, UDS_SETBUDDYINT, 50, 103);
  for (HWND field : {keys, plain}) {
    SetFocus(field);
    StyleBench::Key(field, VK_UP);
  }
  EXPECT_EQ(SendMessage(keysSpin, UDM_GETPOS32, 0, 0), 1);
  EXPECT_EQ(SendMessage(plainSpin, UDM_GETPOS32, 0, 0), 0);
}

// The second field is compared only for being different from 1234, because the separator depends
// on the locale; in US English it would read 1,234.
void NoThousandsCheck(StyleBench& b, u16string_view) {
  auto [plain, plainSpin] = Spin(b, UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 10, 101);
  auto [grouped, groupedSpin] = Spin(b, UDS_SETBUDDYINT, 50, 103);
  SendMessage(plainSpin, UDM_SETPOS32, 0, 1234);
  SendMessage(groupedSpin, UDM_SETPOS32, 0, 1234);
  EXPECT_EQ(StyleBench::TextOf(plain), u"1234");
  EXPECT_NE(StyleBench::TextOf(grouped), u"1234") << "grouped by the locale";
}

// The kind of a static is a number in the low bits, not a set of flags, so the whole field has to
// be compared. SS_CENTER is 1 and SS_ICON is 3: testing the bit of SS_CENTER alone would take an
// icon for centred text.
constexpr DWORD kStaticType = SS_TYPEMASK;
constexpr DWORD kButtonType = BS_TYPEMASK;
// CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3, so both low bits are needed to tell them apart.
constexpr DWORD kComboType = 0x0003;
// DTS_TIMEFORMAT is 9, which includes the 1 of DTS_UPDOWN. Under this mask of 12 it leaves 8, so a
// time picker matches the row for the format and, separately, the row for the arrows.
constexpr DWORD kDateFormat = DTS_LONGDATEFORMAT | 0x0008;

// A row applies to a control when its class matches, or is *, and the style under the mask equals
// the value. Values of zero never match, so plain kinds such as SS_LEFT and BS_PUSHBUTTON have no
// row and serve as the twins. The test fails for a row that no script uses, so a new row needs a
// script that gives the style. Class and name together identify a row, which is why WS_VSCROLL can
// stand under both COMBOBOX and EDIT.
constexpr StyleCheck kChecks[] = {
    {u"*", "WS_CHILD", WS_CHILD, WS_CHILD, "a window inside its parent", ChildCheck},
    {u"*", "WS_VISIBLE", WS_VISIBLE, WS_VISIBLE, "shown from the start", VisibleCheck},
    {u"*", "WS_TABSTOP", WS_TABSTOP, WS_TABSTOP, "Tab stops at it", TabStopCheck},
    {u"*", "WS_BORDER", WS_BORDER, WS_BORDER, "a frame around the client area", BorderCheck},

    {u"STATIC", "SS_CENTER", kStaticType, SS_CENTER, "the text centred", StaticCenterCheck},
    {u"STATIC", "SS_ICON", kStaticType, SS_ICON, "draws its icon", StaticIconCheck},
    {u"STATIC", "SS_LEFTNOWORDWRAP", kStaticType, SS_LEFTNOWORDWRAP, "one line, not wrapped", StaticNoWrapCheck},
    {u"STATIC", "SS_NOPREFIX", SS_NOPREFIX, SS_NOPREFIX, "& shown as it stands", StaticNoPrefixCheck},
    {u"STATIC", "SS_NOTIFY", SS_NOTIFY, SS_NOTIFY, "a tap sends STN_CLICKED", StaticNotifyCheck},
    {u"STATIC", "SS_CENTERIMAGE", SS_CENTERIMAGE, SS_CENTERIMAGE, "the text in the middle of its height",
     StaticCenterImageCheck},

    {u"BUTTON", "BS_DEFPUSHBUTTON", kButtonType, BS_DEFPUSHBUTTON, "the button Enter presses", DefPushCheck},
    {u"BUTTON", "BS_AUTOCHECKBOX", kButtonType, BS_AUTOCHECKBOX, "a tap ticks and clears it", AutoCheckBoxCheck},
    {u"BUTTON", "BS_GROUPBOX", kButtonType, BS_GROUPBOX, "a frame that takes no taps", GroupBoxCheck},
    {u"BUTTON", "BS_AUTORADIOBUTTON", kButtonType, BS_AUTORADIOBUTTON, "a tap picks it and clears its group",
     AutoRadioCheck},
    {u"BUTTON", "BS_OWNERDRAW", kButtonType, BS_OWNERDRAW, "its owner draws it (WM_DRAWITEM)", OwnerDrawButtonCheck},
    {u"BUTTON", "BS_MULTILINE", BS_MULTILINE, BS_MULTILINE, "its text wraps", MultiLineButtonCheck},
    {u"BUTTON", "WS_GROUP", WS_GROUP, WS_GROUP, "starts a group of radio buttons", RadioGroupCheck},

    {u"COMBOBOX", "CBS_DROPDOWN", kComboType, CBS_DROPDOWN, "a field to type in over the list", DropDownCheck},
    {u"COMBOBOX", "CBS_DROPDOWNLIST", kComboType, CBS_DROPDOWNLIST, "a list only", DropDownListCheck},
    {u"COMBOBOX", "CBS_AUTOHSCROLL", CBS_AUTOHSCROLL, CBS_AUTOHSCROLL, "its field scrolls as it is typed into",
     ComboAutoScrollCheck},
    {u"COMBOBOX", "CBS_SORT", CBS_SORT, CBS_SORT, "the entries sorted", ComboSortCheck},
    {u"COMBOBOX", "WS_VSCROLL", WS_VSCROLL, WS_VSCROLL, "the dropped list's scroll bar", ComboBarCheck},

    {u"EDIT", "ES_CENTER", ES_CENTER | ES_RIGHT, ES_CENTER, "the lines centred", EditCenterCheck},
    {u"EDIT", "ES_MULTILINE", ES_MULTILINE, ES_MULTILINE, "lines", EditMultiLineCheck},
    {u"EDIT", "ES_PASSWORD", ES_PASSWORD, ES_PASSWORD, "stars shown, nothing copied", EditPasswordCheck},
    {u"EDIT", "ES_AUTOVSCROLL", ES_AUTOVSCROLL, ES_AUTOVSCROLL, "scrolls to lines typed past its last",
     EditAutoVScrollCheck},
    {u"EDIT", "ES_AUTOHSCROLL", ES_AUTOHSCROLL, ES_AUTOHSCROLL, "scrolls to text typed past its end",
     EditAutoHScrollCheck},
    {u"EDIT", "ES_READONLY", ES_READONLY, ES_READONLY, "takes no typing", EditReadOnlyCheck},
    {u"EDIT", "ES_WANTRETURN", ES_WANTRETURN, ES_WANTRETURN, "Enter breaks the line, in a dialog too",
     EditWantReturnCheck},
    {u"EDIT", "ES_NUMBER", ES_NUMBER, ES_NUMBER, "digits only", EditNumberCheck},
    {u"EDIT", "WS_VSCROLL", WS_VSCROLL, WS_VSCROLL, "a scroll bar beside lines taller than the field", EditBarCheck},

    {u"SysDateTimePick32", "DTS_UPDOWN", DTS_UPDOWN, DTS_UPDOWN, "arrows step the field, no calendar",
     UpDownPickerCheck},
    {u"SysDateTimePick32", "DTS_SHOWNONE", DTS_SHOWNONE, DTS_SHOWNONE, "a check box for no date", ShowNoneCheck},
    {u"SysDateTimePick32", "DTS_TIMEFORMAT", kDateFormat, DTS_TIMEFORMAT & kDateFormat, "the time",
     TimeFormatCheck},
    {u"SysDateTimePick32", "DTS_RIGHTALIGN", DTS_RIGHTALIGN, DTS_RIGHTALIGN, "the calendar drops right-aligned",
     RightAlignCheck},

    {u"SysListView32", "LVS_REPORT", LVS_TYPEMASK, LVS_REPORT, "rows under column titles", ReportCheck},
    {u"SysListView32", "LVS_SINGLESEL", LVS_SINGLESEL, LVS_SINGLESEL, "one row selected at most", SingleSelCheck},
    {u"SysListView32", "LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS, LVS_SHOWSELALWAYS, "the selection shown unfocused",
     ListShowSelCheck},
    {u"SysListView32", "LVS_EDITLABELS", LVS_EDITLABELS, LVS_EDITLABELS, "labels edited in place",
     ListEditLabelsCheck},
    {u"SysListView32", "LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER, LVS_NOCOLUMNHEADER, "no column titles",
     NoColumnHeaderCheck},
    {u"SysListView32", "LVS_NOSORTHEADER", LVS_NOSORTHEADER, LVS_NOSORTHEADER, "the titles are no buttons",
     NoSortHeaderCheck},

    {u"SysTabControl32", "TCS_BOTTOM", TCS_BOTTOM, TCS_BOTTOM, "the tabs along the bottom", TabBottomCheck},

    {u"SysTreeView32", "TVS_HASBUTTONS", TVS_HASBUTTONS, TVS_HASBUTTONS, "a button before each parent",
     TreeButtonsCheck},
    {u"SysTreeView32", "TVS_HASLINES", TVS_HASLINES, TVS_HASLINES, "lines join the items", TreeLinesCheck},
    {u"SysTreeView32", "TVS_LINESATROOT", TVS_LINESATROOT, TVS_LINESATROOT, "lines and buttons at the top level",
     LinesAtRootCheck},
    {u"SysTreeView32", "TVS_EDITLABELS", TVS_EDITLABELS, TVS_EDITLABELS, "labels edited in place",
     TreeEditLabelsCheck},
    {u"SysTreeView32", "TVS_DISABLEDRAGDROP", TVS_DISABLEDRAGDROP, TVS_DISABLEDRAGDROP, "no drag begins",
     DisableDragDropCheck},
    {u"SysTreeView32", "TVS_SHOWSELALWAYS", TVS_SHOWSELALWAYS, TVS_SHOWSELALWAYS, "the selection shown unfocused",
     TreeShowSelCheck},

    {u"msctls_trackbar32", "TBS_AUTOTICKS", TBS_AUTOTICKS, TBS_AUTOTICKS, "a tick at every step", AutoTicksCheck},

    {u"msctls_updown32", "UDS_SETBUDDYINT", UDS_SETBUDDYINT, UDS_SETBUDDYINT, "the position shown in its field",
     SetBuddyIntCheck},
    {u"msctls_updown32", "UDS_ALIGNRIGHT", UDS_ALIGNRIGHT, UDS_ALIGNRIGHT, "placed at its field's right edge",
     AlignRightCheck},
    {u"msctls_updown32", "UDS_ARROWKEYS", UDS_ARROWKEYS, UDS_ARROWKEYS, "Up and Down in its field step it",
     ArrowKeysCheck},
    {u"msctls_updown32", "UDS_NOTHOUSANDS", UDS_NOTHOUSANDS, UDS_NOTHOUSANDS, "no thousands separator",
     NoThousandsCheck},
};

}  // namespace

// The span points at the constant table, which lasts as long as the program, so callers may keep
// it and the rows are not copied.
std::span<const StyleCheck> HonouredStyles() { return kChecks; }

}  // namespace vorbel::test
