// The clipboard: text in and out (CF_UNICODETEXT, CF_TEXT) under the
// platform's ownership rules. One window (or thread, for a null window) at a
// time has it open; OpenClipboard by another fails with ERROR_ACCESS_DENIED.
// SetClipboardData takes over the memory block (from LocalAlloc or
// GlobalAlloc); GetClipboardData hands out a block the clipboard keeps. Asking
// for one text format when only the other was put converts it (CF_TEXT is
// Latin-1 here).
//
// The screen host mirrors the text to the desktop's clipboard through the
// listener and ReplaceClipboardText below. Process-wide; any thread.
#pragma once

#include "platform/gui/WinTypes.h"

#include <string>

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();  // the clipboard must be open; its owner becomes the opener
HANDLE SetClipboardData(UINT format, HANDLE data);  // null with last error on failure
HANDLE GetClipboardData(UINT format);  // null when not open or no such data
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

namespace platform::gui {

// Told the Unicode text on CloseClipboard after the text changed (on the
// closing thread; keep it short). One listener; null removes it.
using ClipboardListener = void (*)(const std::u16string& text);
void SetClipboardListener(ClipboardListener listener);
// Puts text from the desktop on the clipboard (no listener call); false while
// a window has the clipboard open.
bool ReplaceClipboardText(const std::u16string& text);
// The Unicode text now on the clipboard (converted from CF_TEXT if need be).
std::u16string ClipboardText();
// Empties and closes the clipboard (tests).
void ResetClipboard();

}  // namespace platform::gui
