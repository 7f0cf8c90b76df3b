// Taps on the program's check lists as a person makes them on the screen:
// on the box of the row the list's bottom edge cuts, and double taps on its
// rows and scroll bar; whether a list scrolls sideways, and whether its
// columns fit its rows. For the tests of every list with boxes (contexts,
// inclusions, purge, filter, quick entry).
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/HeaderMessages.h"
#include "platform/gui/controls/ListViewMessages.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/platform/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vorbel::test {

// Whether the list shows a horizontal scroll bar.
inline bool ScrollsSideways(HWND list) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  EXPECT_TRUE(GetScrollInfo(list, SB_HORZ, &info));
  return info.nMax + 1 > static_cast<int>(info.nPage);
}

// The height of the list's header as it shows (0 without one).
inline int HeaderHeight(HWND list) {
  const auto header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
  RECT rc{};
  if (header == nullptr || !IsWindowVisible(header) || !GetWindowRect(header, &rc)) return 0;
  return rc.bottom - rc.top;
}

// The height of one row (0 without rows).
inline int ListRowHeight(HWND list) {
  RECT row{LVIR_BOUNDS, 0, 0, 0};
  if (SendMessage(list, LVM_GETITEMCOUNT, 0, 0) == 0 ||
      !SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)))
    return 0;
  return row.bottom - row.top;
}

// Whether the rows all fit below the header without scrolling up and down.
inline bool RowsFitUpAndDown(HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  const int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  return count * ListRowHeight(list) <= client.bottom - HeaderHeight(list);
}

// How wide a column the rows show without scrolling sideways: the client
// area, less the vertical scroll bar when the rows do not all fit.
inline int ShownRowsWidth(HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  return client.right - (RowsFitUpAndDown(list) ? 0 : GetSystemMetrics(SM_CXVSCROLL));
}

inline int ColumnWidth(HWND list, int column = 0) {
  return static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

// How many rows fit below the list's header (it needs a row to measure).
inline int RowsThatFit(HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  const int row = ListRowHeight(list);
  return row > 0 ? (client.bottom - HeaderHeight(list)) / row : 0;
}

// The columns of a list that fits them to its rows: together exactly as wide
// as the rows show (no strip left empty beside them), no horizontal scroll
// bar over the last row, the vertical one only when the rows do not all fit
// below the header.
inline void ExpectColumnsFitTheRows(HWND list, const std::string& where) {
  const auto header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
  const int columns = std::max(1, static_cast<int>(SendMessage(header, HDM_GETITEMCOUNT, 0, 0)));
  int together = 0;
  for (int column = 0; column < columns; ++column) together += ColumnWidth(list, column);
  EXPECT_EQ(together, ShownRowsWidth(list)) << where << ": the columns are not as wide as the rows";
  EXPECT_FALSE(ScrollsSideways(list)) << where << ": a horizontal scroll bar over the last row";
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  EXPECT_TRUE(GetScrollInfo(list, SB_VERT, &info));
  EXPECT_EQ(info.nMax + 1 > static_cast<int>(info.nPage), !RowsFitUpAndDown(list))
      << where << ": the vertical scroll bar";
}

inline RECT ListRowRect(HWND list, int row, int part = LVIR_BOUNDS) {
  RECT rc{part, 0, 0, 0};
  SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rc));
  return rc;
}

// The bottom of what shows of the rows: the client area less a horizontal scroll bar.
inline int RowsBottom(HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  return client.bottom - (ScrollsSideways(list) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
}

// The row the list's bottom edge cuts (-1: none).
inline int RowCutByTheBottomEdge(HWND list) {
  const int bottom = RowsBottom(list);
  const int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    const RECT rc = ListRowRect(list, row);
    if (rc.top < bottom && rc.bottom > bottom) return row;
  }
  return -1;
}

// The row the bottom edge cuts, about half shown: where the rows end at the
// edge, the list gives up half a row of its height.
inline int CutTheLastShownRow(HWND list) {
  int row = RowCutByTheBottomEdge(list);
  if (row >= 0) return row;
  const RECT first = ListRowRect(list, 0);
  RECT frame{};
  GetWindowRect(list, &frame);
  SetWindowPos(list, nullptr, 0, 0, frame.right - frame.left,
               frame.bottom - frame.top - (first.bottom - first.top) / 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages();
  row = RowCutByTheBottomEdge(list);
  EXPECT_GE(row, 0) << "no row is cut by the list's bottom edge";
  return row;
}

// The middle of what shows of a row's check box (its state image), in the
// list's client area.
inline POINT BoxOfShownPart(HWND list, int row) {
  const RECT bounds = ListRowRect(list, row), icon = ListRowRect(list, row, LVIR_ICON);
  const POINT pt{(bounds.left + icon.left) / 2 + 1, (bounds.top + std::min<int>(bounds.bottom, RowsBottom(list))) / 2};
  LVHITTESTINFO hit{pt, 0, -1, -1};
  EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), row);
  EXPECT_EQ(hit.flags, LVHT_ONITEMSTATEICON) << "not on the row's box";
  return pt;
}

// A tap, as the screen delivers it, at a point of the list's client area;
// handled before the call returns.
inline void TapList(HWND list, POINT pt) {
  ClientToScreen(list, &pt);
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
  PumpMessages();
}

// Two quick taps at one point: the second comes as a double tap.
inline void DoubleTapList(HWND list, POINT pt) {
  ClientToScreen(list, &pt);
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
  platform::gui::PostMouseInput(WM_LBUTTONDBLCLK, pt, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
  PumpMessages();
}

// The vertical scroll bar's down arrow and its track just above it.
inline POINT DownArrowOf(HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  return {client.right - bar / 2, RowsBottom(list) - bar / 2};
}
inline POINT TrackAboveTheDownArrow(HWND list) {
  POINT pt = DownArrowOf(list);
  pt.y -= GetSystemMetrics(SM_CXVSCROLL) / 2 + 3;
  return pt;
}

}  // namespace vorbel::test
