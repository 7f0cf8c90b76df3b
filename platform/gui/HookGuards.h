// Scoped installers of the window layer's process-wide hooks, for tests and
// scripted runs: each installs its hook for its lifetime and puts back the one
// it replaced, on every way out (platform/base/ProcessHook.h).
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/controls/MessageBox.h"

namespace platform {

// Sets the dialog answering hook (SetDialogAutoAnswer); answers the one it replaced.
DialogAutoAnswer ExchangeDialogAutoAnswer(DialogAutoAnswer hook);
bool HasDialogAutoAnswer();

using ScopedDialogAutoAnswer = ScopedHook<&ExchangeDialogAutoAnswer>;

}  // namespace platform

namespace platform::gui {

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
