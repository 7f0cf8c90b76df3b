// Scoped installers of the window layer's process-wide hooks, for tests and
// scripted runs: each installs its hook for its lifetime and puts back the one
// it replaced, on every way out. The Has* readings let a test runner check
// that nothing was left installed.
#pragma once

#include "platform/gui/MenuApi.h"
#include "platform/gui/controls/MessageBox.h"

#include <utility>

namespace platform {

// Sets the dialog answering hook (SetDialogAutoAnswer); answers the one it replaced.
DialogAutoAnswer ExchangeDialogAutoAnswer(DialogAutoAnswer hook);
bool HasDialogAutoAnswer();

class ScopedDialogAutoAnswer {
 public:
  explicit ScopedDialogAutoAnswer(DialogAutoAnswer hook) : previous_(ExchangeDialogAutoAnswer(std::move(hook))) {}
  ~ScopedDialogAutoAnswer() { ExchangeDialogAutoAnswer(std::move(previous_)); }
  ScopedDialogAutoAnswer(const ScopedDialogAutoAnswer&) = delete;
  ScopedDialogAutoAnswer& operator=(const ScopedDialogAutoAnswer&) = delete;

 private:
  DialogAutoAnswer previous_;
};

}  // namespace platform

namespace platform::gui {

// Sets the menu track hook (SetMenuTrackHook); answers the one it replaced.
MenuTrackHook ExchangeMenuTrackHook(MenuTrackHook hook);
bool HasMenuTrackHook();

class ScopedMenuTrackHook {
 public:
  explicit ScopedMenuTrackHook(MenuTrackHook hook) : previous_(ExchangeMenuTrackHook(std::move(hook))) {}
  ~ScopedMenuTrackHook() { ExchangeMenuTrackHook(std::move(previous_)); }
  ScopedMenuTrackHook(const ScopedMenuTrackHook&) = delete;
  ScopedMenuTrackHook& operator=(const ScopedMenuTrackHook&) = delete;

 private:
  MenuTrackHook previous_;
};

}  // namespace platform::gui
