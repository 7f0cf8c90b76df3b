/*
 * Lays out a dialog's controls from the top down, in pixels scaled to the current screen. The
 * shared state is y_, the top of the next free row: each row method places its controls there and
 * then moves y_ past them and a margin, so the order of calls is the order on screen.
 * ButtonRowAndFill belongs last, since it measures from the bottom, gives the space left over to
 * one control and uses up the rest. The input panel hook is kept apart from this in one atomic
 * pointer.
 */
#include "platform/gui/FileDialogLayout.h"

#include "platform/base/ProcessHook.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>
#include <atomic>

namespace platform::gui {

void FillScreen(HWND dialog) {
  auto screen = gdi::CurrentScreen();
  MoveWindow(dialog, 0, 0, screen.width, screen.height, TRUE);
}

namespace {
std::atomic<DialogInputPanelHook> g_inputPanelHook{nullptr};
const ProcessHookListing kInputPanelHookListing{
    "the dialogs' input panel hook", [] { return PointerReading(reinterpret_cast<const void*>(g_inputPanelHook.load())); }};
}  // namespace

DialogInputPanelHook SetDialogInputPanelHook(DialogInputPanelHook hook) { return g_inputPanelHook.exchange(hook); }

HWND GiveInputPanel(HWND dialog) {
  // Loaded once, so a hook removed between the test and the call cannot turn into a call through
  // null.
  DialogInputPanelHook hook = g_inputPanelHook.load();
  return hook ? hook(dialog) : nullptr;
}

DialogLayout::DialogLayout(HWND dialog, HWND bar)
    : dialog_(dialog), margin_(gdi::ScalePixels(4)), row_(gdi::ScalePixels(20)), y_(gdi::ScalePixels(4)) {
  GetClientRect(dialog, &client_);
  RECT rc{};
  // A bar standing below the input panel, out of the dialog, takes none of it.
  if (bar && IsChild(dialog, bar) && GetWindowRect(bar, &rc)) {
    const int height = rc.bottom - rc.top;
    // Lowering the bottom here keeps the later rows, the buttons and Remaining() above the bar.
    // With a client area 640 high and a bar of 26, rows end at 614 and the bar is moved to y 614.
    client_.bottom = std::max<LONG>(client_.top, client_.bottom - height);
    MoveWindow(bar, 0, client_.bottom, client_.right, height, TRUE);
  }
}

void DialogLayout::Place(int id, int x, int y, int w, int h) const {
  // An id the dialog lacks is skipped, and a width or height that came out negative on a small
  // screen becomes 0.
  if (HWND item = GetDlgItem(dialog_, id)) MoveWindow(item, x, y, std::max(w, 0), std::max(h, 0), TRUE);
}

int DialogLayout::ButtonHeight() const { return gdi::ScalePixels(22); }

void DialogLayout::Label(int labelId, int controlId, int x, int width, int labelWidth, int rows) const {
  Place(labelId, x, y_ + gdi::ScalePixels(3), labelWidth, row_ - gdi::ScalePixels(3));
  Place(controlId, x + labelWidth + margin_, y_, width - labelWidth - margin_, row_ * rows);
}

int DialogLayout::LabelWidth(int labelId) const {
  int width = gdi::ScalePixels(36);
  HWND label = GetDlgItem(dialog_, labelId);
  if (!label) return width;
  TCHAR text[64] = {};
  const int length = GetWindowText(label, text, 64);
  HDC dc = GetDC(label);
  SIZE size{};
  {
    // The inner block ends the font's selection before the DC is released below.
    ScopedSelect font(dc, reinterpret_cast<HFONT>(SendMessage(label, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32(dc, text, length, &size);
  }
  ReleaseDC(label, dc);
  return std::max<int>(width, size.cx + gdi::ScalePixels(2));
}

void DialogLayout::LabelledRow(int labelId, int controlId, int rows) {
  Label(labelId, controlId, margin_, Width(), LabelWidth(labelId), rows);
  // Moves on by one row even when the control is several rows high, because the extra height is a
  // drop-down that may overlap the rows below.
  y_ += row_ + margin_;
}

void DialogLayout::LabelledColumns(std::initializer_list<std::pair<int, int>> pairs) {
  int n = static_cast<int>(pairs.size());
  if (n == 0) return;
  // The gaps come off first: a Width() of 472 with two pairs and a margin of 4 gives columns of
  // 234, at x 4 and 242.
  int width = (Width() - (n - 1) * margin_) / n;
  int x = margin_;
  for (auto [labelId, controlId] : pairs) {
    // A long label gets at most half its column, which leaves room for the control.
    Label(labelId, controlId, x, width, std::min(LabelWidth(labelId), width / 2), 1);
    x += width + margin_;
  }
  y_ += row_ + margin_;
}

void DialogLayout::FullRow(int id) {
  Place(id, margin_, y_, client_.right - 2 * margin_, row_);
  y_ += row_ + margin_;
}

RECT DialogLayout::Take(int height) {
  RECT band{margin_, y_, client_.right - margin_, y_ + height};
  y_ += height + margin_;
  return band;
}

void DialogLayout::ButtonRowAndFill(int fillId, std::initializer_list<int> buttons) {
  int width = gdi::ScalePixels(56), height = ButtonHeight();
  int top = client_.bottom - margin_ - height;
  // The last margin is added back because no gap follows the last button. With a right edge of
  // 480, a margin of 4 and two buttons of 56, x starts at 360 and the row ends at 476.
  int x = client_.right - margin_ - static_cast<int>(buttons.size()) * (width + margin_) + margin_;
  for (int id : buttons) {
    Place(id, x, top, width, height);
    x += width + margin_;
  }
  if (fillId) Place(fillId, margin_, y_, client_.right - 2 * margin_, top - margin_ - y_);
  y_ = client_.bottom;
}

}  // namespace platform::gui
