// Scoped installers of the window layer's process-wide hooks, for tests and
// scripted runs: each installs its hook for its lifetime and puts back the one
// it replaced, on every way out (platform/base/ProcessHook.h).
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/Images.h"

namespace platform {

// Sets the dialog answering hook (SetDialogAutoAnswer); answers the one it replaced.
DialogAutoAnswer ExchangeDialogAutoAnswer(DialogAutoAnswer hook);
bool HasDialogAutoAnswer();

using ScopedDialogAutoAnswer = ScopedHook<&ExchangeDialogAutoAnswer>;

// Sets the message box caption (SetMessageBoxAppName); answers the one it replaced.
std::u16string ExchangeMessageBoxAppName(std::u16string name);

using ScopedMessageBoxAppName = ScopedHook<&ExchangeMessageBoxAppName>;

}  // namespace platform

namespace platform::controls {

// SetHoldRecognizer answers the recognizer it replaced.
using ScopedHoldRecognizer = ScopedHook<&SetHoldRecognizer>;

}  // namespace platform::controls

namespace platform::gdi {

// Sets the image resource loader (SetImageResourceLoader); answers the one it replaced.
ImageResourceLoader ExchangeImageResourceLoader(ImageResourceLoader loader);

using ScopedImageResourceLoader = ScopedHook<&ExchangeImageResourceLoader>;

}  // namespace platform::gdi

namespace platform::gui {

// Sets the clipboard listener (SetClipboardListener); answers the one it replaced.
ClipboardListener ExchangeClipboardListener(ClipboardListener listener);

using ScopedClipboardListener = ScopedHook<&ExchangeClipboardListener>;

// The calling thread's idle hook (SetThreadIdleHook).
struct ThreadIdleHook {
  std::function<BOOL(LONG)> onIdle;
  std::function<BOOL(const MSG*)> isIdleMessage;
};
// Sets the calling thread's idle hook; answers the one it replaced.
ThreadIdleHook ExchangeThreadIdleHook(ThreadIdleHook hook);

using ScopedThreadIdleHook = ScopedHook<&ExchangeThreadIdleHook>;

// Sets the menu track hook (SetMenuTrackHook); answers the one it replaced.
MenuTrackHook ExchangeMenuTrackHook(MenuTrackHook hook);
bool HasMenuTrackHook();

using ScopedMenuTrackHook = ScopedHook<&ExchangeMenuTrackHook>;

// Keeps the clipboard's text for a scope: afterwards the clipboard is closed,
// owned by nobody and holds that text again (or nothing), whatever the scope
// copied or left open.
class ScopedClipboard {
 public:
  ScopedClipboard() : text_(ClipboardText()) {}
  ~ScopedClipboard() {
    ResetClipboard();
    if (!text_.empty()) ReplaceClipboardText(text_);
  }
  ScopedClipboard(const ScopedClipboard&) = delete;
  ScopedClipboard& operator=(const ScopedClipboard&) = delete;

 private:
  std::u16string text_;
};

}  // namespace platform::gui
