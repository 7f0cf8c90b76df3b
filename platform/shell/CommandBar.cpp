/*
 * Creates command bars as windows of one toolbar class and turns the CommandBar_* calls into
 * messages to them. A bar starts either as a child of its parent or, through SHCreateMenuBar, as a
 * popup along the menu bar strip; menus, pictures, buttons and combo boxes are then sent to it.
 * Nothing is stored here: the state lives in the windows, and even the SIP button is found by
 * searching the bar's children.
 */
#include "platform/shell/CommandBar.h"

#include "platform/base/HResult.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/ComboBox.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/FullScreenDialogs.h"
#include "platform/shell/InputPanel.h"

namespace {

// Checks only that the handle is a live window, not its class. It sets the last error, so callers
// need only return their own failure value.
bool IsBar(HWND bar) {
  if (!IsWindow(bar)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

int DefaultHeight() { return platform::gdi::ScalePixels(26); }

// Bitmap resource `id` of `instance` (null: the executable) added to the bar.
int AddBitmapResource(HWND bar, HINSTANCE instance, int id, int count) {
  HBITMAP bitmap = LoadBitmap(instance, MAKEINTRESOURCE(id));
  if (!bitmap) return -1;
  // With a null instance, the second field is taken as a bitmap handle instead of a resource id.
  TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bitmap)};
  auto first = static_cast<int>(SendMessage(bar, TB_ADDBITMAP, count, reinterpret_cast<LPARAM>(&add)));
  DeleteObject(bitmap);  // the bar keeps its own copy of the pictures
  return first;
}

}  // namespace

HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id) {
  // The class must be registered before CreateWindowEx can find it.
  platform::shell::RegisterShellClasses();
  if (!IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  RECT pc{};
  GetClientRect(parent, &pc);
  // The width is the parent's client width at this moment, and the height is the default one.
  return CreateWindowEx(0, kCommandBarClass, u"", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NODIVIDER, 0, 0,
                        pc.right, DefaultHeight(), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        instance, nullptr);
}

BOOL SHCreateMenuBar(PSHMENUBARINFO info) {
  platform::shell::RegisterShellClasses();
  if (!info || info->cbSize < sizeof(SHMENUBARINFO) || !IsWindow(info->hwndParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Cleared before the steps that can still fail, so after a failed menu load or window creation
  // the caller finds null here.
  info->hwndMB = nullptr;
  HMENU menu = nullptr;
  if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
    // Loaded before the window exists, so a missing menu resource leaves no bar to clean up.
    menu = LoadMenu(info->hInstRes, info->nToolBarId);
    if (!menu) return FALSE;
  }
  const RECT strip = platform::shell::MenuBarStrip();
  DWORD style = WS_POPUP | TBSTYLE_FLAT | CCS_NODIVIDER | ((info->dwFlags & SHCMBF_HIDDEN) ? 0 : WS_VISIBLE);
  HWND bar = CreateWindowEx(WS_EX_NOACTIVATE, kCommandBarClass, u"", style, strip.left, strip.top,
                            strip.right - strip.left, strip.bottom - strip.top, info->hwndParent, nullptr,
                            info->hInstRes, nullptr);
  if (!bar) {
    // No bar has received the menu yet, so it must be freed here.
    if (menu) DestroyMenu(menu);
    return FALSE;
  }
  if (menu) SendMessage(bar, TB_INSERTMENUBAR, 0, reinterpret_cast<LPARAM>(menu));
  // The result is not checked: the bar is still created and returned when its pictures cannot be
  // loaded.
  if (info->nBmpId && info->cBmpImages > 0) AddBitmapResource(bar, info->hInstRes, info->nBmpId, info->cBmpImages);
  if (info->dwFlags & SHCMBF_HIDESIPBUTTON) platform::shell::ShowSipButton(false);
  else platform::shell::ShowBarSipButton(bar, true);
  info->hwndMB = bar;
  return TRUE;
}

BOOL CommandBar_InsertMenubar(HWND bar, HINSTANCE instance, WORD menuId, WORD position) {
  if (!IsBar(bar)) return FALSE;
  HMENU menu = LoadMenu(instance, menuId);
  if (!menu) return FALSE;
  return static_cast<BOOL>(SendMessage(bar, TB_INSERTMENUBAR, position, reinterpret_cast<LPARAM>(menu)));
}

BOOL CommandBar_InsertMenubarEx(HWND bar, HINSTANCE instance, LPTSTR menu, WORD position) {
  if (!IsBar(bar)) return FALSE;
  HMENU handle = instance ? LoadMenu(instance, menu) : reinterpret_cast<HMENU>(menu);
  // Covers both cases: a resource that failed to load and a caller's handle that is not a menu.
  if (!IsMenu(handle)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(SendMessage(bar, TB_INSERTMENUBAR, position, reinterpret_cast<LPARAM>(handle)));
}

int CommandBar_AddBitmap(HWND bar, HINSTANCE instance, int bitmapId, int imageCount, int imageWidth,
                         int imageHeight) {
  if (!IsBar(bar)) return -1;
  // The size must be set before the strip is added, since the toolbar divides the strip into
  // images by it. A zero or negative width or height leaves the bar's current size in force.
  if (imageWidth > 0 && imageHeight > 0) SendMessage(bar, TB_SETBITMAPSIZE, 0, MAKELONG(imageWidth, imageHeight));
  return AddBitmapResource(bar, instance, bitmapId, imageCount);
}

BOOL CommandBar_AddButtons(HWND bar, UINT count, LPTBBUTTON buttons) {
  // A bad handle stops at the first operand, so no message is sent; otherwise any nonzero answer
  // becomes TRUE.
  return IsBar(bar) && SendMessage(bar, TB_ADDBUTTONS, count, reinterpret_cast<LPARAM>(buttons));
}

BOOL CommandBar_InsertButton(HWND bar, int position, LPTBBUTTON button) {
  return IsBar(bar) && SendMessage(bar, TB_INSERTBUTTON, position, reinterpret_cast<LPARAM>(button));
}

HWND CommandBar_InsertComboBox(HWND bar, HINSTANCE instance, int width, UINT style, WORD id, WORD position) {
  if (!IsBar(bar)) return nullptr;
  platform::controls::RegisterControlClasses();
  RECT rc{};
  GetClientRect(bar, &rc);
  // Leaves one scaled pixel free above and below: if that is 1 and the bar's client height is 26,
  // the combo box gets 24.
  int h = rc.bottom - 2 * platform::gdi::ScalePixels(1);
  HWND combo = CreateWindowEx(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, h, bar,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (!combo) return nullptr;
  SendMessage(combo, WM_SETFONT, SendMessage(bar, WM_GETFONT, 0, 0), FALSE);
  // The combo box was created at 0, 0; this message hands it to the bar for its place in the row.
  SendMessage(bar, TB_INSERTWINDOW, position, reinterpret_cast<LPARAM>(combo));
  return combo;
}

HMENU CommandBar_GetMenu(HWND bar, WORD) {
  return IsBar(bar) ? reinterpret_cast<HMENU>(SendMessage(bar, TB_GETMENUBAR, 0, 0)) : nullptr;
}

// Both flag arguments are ignored and nothing is added; a live window is enough for TRUE.
BOOL CommandBar_AddAdornments(HWND bar, DWORD, DWORD) { return IsBar(bar); }

BOOL CommandBar_AddToolTips(HWND bar, UINT count, LPTSTR* texts) {
  return IsBar(bar) && SendMessage(bar, TB_SETTOOLTIPS, count, reinterpret_cast<LPARAM>(texts));
}

int CommandBar_Height(HWND bar) {
  RECT rc{};
  // Measures the whole window, borders included, and gives 0 for a bad handle.
  if (!IsBar(bar) || !GetWindowRect(bar, &rc)) return 0;
  return rc.bottom - rc.top;
}

BOOL CommandBar_Show(HWND bar, BOOL show) {
  if (!IsBar(bar)) return FALSE;
  // SW_SHOWNA shows the bar without activating it, so the active window stays as it was.
  ShowWindow(bar, show ? SW_SHOWNA : SW_HIDE);
  return TRUE;
}

// IsWindowVisible also looks at the parents, so a shown bar inside a hidden parent gives FALSE.
BOOL CommandBar_IsVisible(HWND bar) { return IsBar(bar) && IsWindowVisible(bar); }

BOOL CommandBar_DrawMenuBar(HWND bar, WORD) {
  if (!IsBar(bar)) return FALSE;
  // Only marks the bar for repainting; the drawing follows with its next paint message.
  InvalidateRect(bar, nullptr, TRUE);
  return TRUE;
}

void CommandBar_Destroy(HWND bar) {
  // Tests the handle directly instead of through IsBar, so a null or already destroyed bar is
  // skipped without setting the last error.
  if (IsWindow(bar)) DestroyWindow(bar);
}

namespace platform::shell {

HWND BarSipButton(HWND bar) {
  if (!IsWindow(bar)) return nullptr;
  // Walks the direct children and returns the first SIP button, so buttons nested deeper are not
  // found.
  for (HWND child = GetWindow(bar, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsSipButton(child)) return child;
  }
  return nullptr;
}

BOOL ShowBarSipButton(HWND bar, bool show) {
  if (!IsBar(bar)) return FALSE;
  HWND button = BarSipButton(bar);
  // The button is made on the first request to show it; hiding a bar that has none creates
  // nothing.
  if (!button && show) button = CreateBarSipButton(bar);
  if (button) ShowWindow(button, show ? SW_SHOWNA : SW_HIDE);
  // Sent after the button's visibility has changed, so that the bar sizes itself for the new
  // state.
  SendMessage(bar, TB_AUTOSIZE, 0, 0);
  // Hiding succeeds even without a button, while showing fails if none could be created.
  return button != nullptr || !show;
}

}  // namespace platform::shell
