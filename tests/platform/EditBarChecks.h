// What a person does with the scroll bar of a multi-line field, checked on
// any such field (a control of its own, or one of a dialog): taps and a drag
// posted at screen points as a screen host delivers them, and keys sent to
// the field. Shared by the control's tests and the tests of the dialogs that
// hold such fields, at every screen size.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/Screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vorbel::test {

// A text of `count` short lines, "line 1" to "line <count>".
inline std::u16string NumberedLines(int count) {
  std::u16string text;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) text += u"\r\n";
    for (char c : "line " + std::to_string(i)) {
      if (c) text += static_cast<char16_t>(c);
    }
  }
  return text;
}

inline int FirstVisibleLine(HWND field) { return static_cast<int>(::SendMessage(field, EM_GETFIRSTVISIBLELINE, 0, 0)); }
inline int CaretLine(HWND field) {
  return static_cast<int>(::SendMessage(field, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
}

// The field's bar as GetScrollInfo reads it.
inline SCROLLINFO FieldBar(HWND field) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  EXPECT_TRUE(::GetScrollInfo(field, SB_VERT, &si));
  return si;
}

// Whether the bar shows at a point of the field's client area.
inline bool BarAt(HWND field, POINT pt) {
  ::ClientToScreen(field, &pt);
  return ::SendMessage(field, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) == HTVSCROLL;
}

// The pen on the field at a point of its client area.
inline void PenAt(HWND field, UINT message, POINT pt) {
  ::ClientToScreen(field, &pt);
  platform::gui::PostMouseInput(message, pt, message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
}

// The track below the thumb scrolls a page; the thumb dragged to the bottom
// shows the last page.
inline void ExpectTrackAndThumbScroll(HWND field, const std::function<void()>& settle, int page, int last) {
  RECT client{};
  ::GetClientRect(field, &client);
  const int w = ::GetSystemMetrics(SM_CXVSCROLL);
  const int x = client.right - w / 2;
  PenAt(field, WM_LBUTTONDOWN, {x, client.bottom - w - 2});
  PenAt(field, WM_LBUTTONUP, {x, client.bottom - w - 2});
  settle();
  EXPECT_EQ(FirstVisibleLine(field), std::min(page, last)) << "the track below the thumb";
  // Each move as the screen host delivers it, once the field holds the pen.
  ::SendMessage(field, WM_VSCROLL, SB_TOP, 0);
  // The pen stays down until the next move: off the bar that is a
  // tap-and-hold on the text, whose menu would wait for a tap.
  ASSERT_TRUE(BarAt(field, {x, w + 2})) << "the thumb to drag";
  PenAt(field, WM_LBUTTONDOWN, {x, w + 2});  // the thumb, right below the up arrow
  settle();
  PenAt(field, WM_MOUSEMOVE, {x, client.bottom / 2});
  settle();
  EXPECT_GT(FirstVisibleLine(field), 0) << "the thumb follows the pen";
  PenAt(field, WM_MOUSEMOVE, {x, client.bottom + 4 * w});
  settle();
  PenAt(field, WM_LBUTTONUP, {x, client.bottom + 4 * w});
  settle();
  EXPECT_EQ(FirstVisibleLine(field), last) << "the thumb dragged to the bottom";
  EXPECT_EQ(::GetScrollPos(field, SB_VERT), last);
  EXPECT_EQ(::GetCapture(), nullptr) << "the pen let go";
}

// The field holds a text taller than itself, shown from its first line.
// Its bar shows at its right edge beside the text; its arrows scroll a line,
// its track a page, its thumb dragged to the bottom shows the last page; the
// Down key (and typing, in a field that takes it) brings the caret's line
// into view, and the thumb follows. `settle` lets the windows handle what
// was posted.
inline void ExpectBarScrollsTheField(HWND field, const std::function<void()>& settle, const std::string& where) {
  SCOPED_TRACE(where);
  settle();
  ASSERT_EQ(FirstVisibleLine(field), 0) << "the field opens at its first line";
  const SCROLLINFO si = FieldBar(field);
  const int page = static_cast<int>(si.nPage);
  const int last = si.nMax - page + 1;  // the bar's last position
  ASSERT_GT(last, 1) << "the text is taller than the field";
  RECT client{};
  ::GetClientRect(field, &client);
  const int w = ::GetSystemMetrics(SM_CXVSCROLL);
  const int x = client.right - w / 2;
  // What follows taps the bar.
  ASSERT_TRUE(BarAt(field, {x, client.bottom / 2})) << "the bar shows";
  EXPECT_FALSE(BarAt(field, {client.right - w - 2, client.bottom / 2})) << "the bar is no wider than a bar";
  RECT text{};
  ::SendMessage(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  EXPECT_LE(text.right, client.right - w) << "the text lies beside the bar";

  const auto tap = [&](POINT pt) {
    PenAt(field, WM_LBUTTONDOWN, pt);
    PenAt(field, WM_LBUTTONUP, pt);
    settle();
  };
  const int caret = CaretLine(field);
  tap({x, client.bottom - 2});
  EXPECT_EQ(FirstVisibleLine(field), 1) << "the down arrow";
  EXPECT_EQ(::GetScrollPos(field, SB_VERT), 1);
  tap({x, 2});
  EXPECT_EQ(FirstVisibleLine(field), 0) << "the up arrow";
  EXPECT_EQ(CaretLine(field), caret) << "the bar leaves the caret where it was";
  // A field too short for a track between the arrows (one line, above the
  // input panel on a landscape screen) has only them.
  if (client.bottom >= 3 * w) ExpectTrackAndThumbScroll(field, settle, page, last);

  // The caret on the first line, then down past the last line shown.
  ::SendMessage(field, WM_VSCROLL, SB_TOP, 0);
  tap({4, 4});
  ASSERT_EQ(CaretLine(field), 0);
  for (int i = 0; i <= page + 1; ++i) {
    ::SendMessage(field, WM_KEYDOWN, VK_DOWN, 1);
    ::SendMessage(field, WM_KEYUP, VK_DOWN, 1);
  }
  settle();
  const int line = CaretLine(field), first = FirstVisibleLine(field);
  EXPECT_EQ(line, page + 2);
  EXPECT_GT(first, 0) << "the field followed the caret";
  EXPECT_GE(line, first);
  EXPECT_LT(line, first + page + 1);
  EXPECT_EQ(::GetScrollPos(field, SB_VERT), first) << "the thumb followed";
  if (::GetWindowLong(field, GWL_STYLE) & ES_READONLY) return;
  ::SendMessage(field, WM_VSCROLL, SB_TOP, 0);
  ::SendMessage(field, WM_CHAR, u'x', 1);
  settle();
  const int shown = FirstVisibleLine(field);
  EXPECT_GT(shown, 0) << "typing brings the caret back into view";
  EXPECT_LT(line, shown + page + 1);
  EXPECT_EQ(::GetScrollPos(field, SB_VERT), shown);
}

}  // namespace vorbel::test
