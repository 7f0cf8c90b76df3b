#include "platform/shell/FullScreenDialogs.h"

#include "platform/gui/DialogBox.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/Control.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/PaintInternal.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/InputPanel.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace platform::shell {
namespace {

// What a dialog's bar standing in the strip keeps for its way back: the
// extended style it had along the dialog's bottom. Its presence marks the bar.
class StripBar : public gui::WindowState {
 public:
  explicit StripBar(LONG_PTR exStyle) : exStyle(exStyle) {}
  const LONG_PTR exStyle;
};

const void* StripBarKey() {
  static const char key = 0;
  return &key;
}

bool IsCommandBar(HWND hwnd) { return controls::HasClass(hwnd, kCommandBarClass); }

// The shell menu bars of `dialog`: top-level command bars it owns.
std::vector<HWND> MenuBarsOf(HWND dialog) {
  std::vector<HWND> bars;
  for (HWND h : gdi::LocalTopLevelWindows()) {
    if (GetWindow(h, GW_OWNER) == dialog && IsCommandBar(h)) bars.push_back(h);
  }
  return bars;
}

// The top of the shell menu bar `dialog` shows, or INT_MAX.
int MenuBarTop(HWND dialog) {
  int top = INT_MAX;
  for (HWND h : MenuBarsOf(dialog)) {
    RECT rc{};
    if (IsWindowVisible(h) && GetWindowRect(h, &rc)) top = std::min(top, static_cast<int>(rc.top));
  }
  return top;
}

// The bar a dialog carries along its bottom (shown, though the dialog may
// still be hidden), or null.
HWND BottomBar(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const DWORD style = static_cast<DWORD>(GetWindowLong(child, GWL_STYLE));
    if (IsCommandBar(child) && (style & WS_VISIBLE) && (style & 3) == CCS_BOTTOM && !(style & CCS_NOPARENTALIGN))
      return child;
  }
  return nullptr;
}

HWND BarInStrip(HWND dialog) {
  for (HWND h : MenuBarsOf(dialog)) {
    if (gui::GetWindowState(h, StripBarKey()) != nullptr) return h;
  }
  return nullptr;
}

void PlaceInStrip(HWND bar, HWND insertAfter, UINT flags) {
  const RECT strip = MenuBarStrip();
  SetWindowPos(bar, insertAfter, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top,
               SWP_NOACTIVATE | flags);
  SendMessage(bar, TB_AUTOSIZE, 0, 0);  // its buttons and windows across the strip's width
  RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The dialog's bar becomes its shell menu bar, in the strip over whatever
// the windows behind show there. It takes no activation, as such bars do.
void MoveToStrip(HWND dialog, HWND bar) {
  const LONG_PTR exStyle = GetWindowLongPtr(bar, GWL_EXSTYLE);
  if (!gui::SetWindowState(bar, StripBarKey(), std::make_unique<StripBar>(exStyle))) return;
  SetParent(bar, nullptr);
  SetWindowLong(bar, GWL_STYLE, (GetWindowLong(bar, GWL_STYLE) & ~WS_CHILD) | WS_POPUP);
  SetWindowLong(bar, GWL_EXSTYLE, exStyle | WS_EX_NOACTIVATE);
  SetWindowLongPtr(bar, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(dialog));
  PlaceInStrip(bar, HWND_TOP, 0);
}

// Back into the dialog; laid out along its bottom once the dialog has its size.
void MoveBackIntoDialog(HWND dialog, HWND bar) {
  std::unique_ptr<gui::WindowState> record = gui::TakeWindowState(bar, StripBarKey());
  const auto* strip = dynamic_cast<const StripBar*>(record.get());
  SetWindowLong(bar, GWL_STYLE, (GetWindowLong(bar, GWL_STYLE) & ~WS_POPUP) | WS_CHILD);
  if (strip != nullptr) SetWindowLong(bar, GWL_EXSTYLE, strip->exStyle);
  SetParent(bar, dialog);
}

// The screen turned: what followed the work area follows it again.
void FollowTurn(const RECT& formerWorkArea) { RefitDialogs(formerWorkArea); }

// Heard from the window layer as soon as the shell is loaded, as the hold
// recognizer is installed (Gesture.cpp).
[[maybe_unused]] const bool kDialogsFollowTheScreen = (gui::SetWorkAreaListener(&FollowTurn), true);

}  // namespace

bool IsDialog(HWND hwnd) { return controls::HasClass(hwnd, gui::DialogClassName()); }

RECT MenuBarStrip() {
  const gdi::ScreenMode screen = gdi::CurrentScreen();
  return RECT{0, screen.height - gdi::ScalePixels(26), screen.width, screen.height};
}

RECT FullScreenArea(HWND dialog, RECT workArea) {
  workArea.bottom = std::min(static_cast<int>(workArea.bottom), MenuBarTop(dialog));
  return workArea;
}

void RefitDialogs(const RECT& before) {
  struct Dialog {
    HWND hwnd;
    bool filled;  // the work area before, less its menu bar
  };
  std::vector<Dialog> dialogs;
  for (HWND h : gdi::LocalTopLevelWindows()) {
    if (!IsDialog(h)) continue;
    RECT rc{};
    const RECT area = FullScreenArea(h, before);
    dialogs.push_back({h, GetWindowRect(h, &rc) && EqualRect(&rc, &area)});
  }
  // The shell menu bars stay in the strip, wherever the screen's bottom is now.
  for (HWND h : gdi::LocalTopLevelWindows()) {
    if (IsCommandBar(h) && GetWindow(h, GW_OWNER) != nullptr) PlaceInStrip(h, nullptr, SWP_NOZORDER);
  }
  const RECT after = gui::WorkArea();
  const bool panelUp = IsSipShown();
  for (const Dialog& d : dialogs) {
    // A bar in the strip goes back with the panel, also into a dialog that
    // has since taken another size.
    HWND back = panelUp ? nullptr : BarInStrip(d.hwnd);
    if (back != nullptr) MoveBackIntoDialog(d.hwnd, back);
    if (!d.filled) continue;
    if (HWND bar = panelUp ? BottomBar(d.hwnd) : nullptr) MoveToStrip(d.hwnd, bar);
    const RECT fill = FullScreenArea(d.hwnd, after);
    SetWindowPos(d.hwnd, nullptr, fill.left, fill.top, fill.right - fill.left, fill.bottom - fill.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (const Dialog& d : dialogs) {
    if (HWND bar = BottomBar(d.hwnd)) SendMessage(bar, TB_AUTOSIZE, 0, 0);  // along the bottom it has now
  }
}

HWND DialogBar(HWND dialog) {
  if (HWND bar = BarInStrip(dialog)) return bar;
  return BottomBar(dialog);
}

}  // namespace platform::shell
