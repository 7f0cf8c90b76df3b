/*
 * Routes end signals into a bounded end request, then starts the in-memory or the SDL screen as
 * VORBEL_SCREEN says.
 */
#include "platform/gui/host/ScreenHost.h"

#include "platform/gui/EndRequest.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/host/SdlScreen.h"
#include "platform/system/EndSignals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::host {

HRESULT StartScreen() {
  gui::SetEndThread();
  WatchEndSignals([](int) { gui::RequestBoundedEnd(0); });
  const char* which = std::getenv("VORBEL_SCREEN");
  if (which && std::strcmp(which, "offscreen") == 0) {
    gdi::OffscreenScreen::Start();
    return S_OK;
  }
  // Unset, empty and "sdl" go on to the desktop; "SDL" is refused, as strcmp minds case.
  if (which && *which && std::strcmp(which, "sdl") != 0) {
    std::fprintf(stderr, "Unknown screen \"%s\" in VORBEL_SCREEN: use \"offscreen\" or \"sdl\".\n", which);
    return E_INVALIDARG;
  }
  return SdlScreen::Start();
}

bool StopScreen() {
  // After an offscreen start no host thread exists, so this returns at once and the result is
  // true.
  SdlScreen::Stop();
  return !SdlScreen::WasLost();
}

bool IsOnDesktop() { return SdlScreen::IsRunning(); }

}  // namespace platform::host
