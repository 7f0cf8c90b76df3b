// Choosing and starting the screen a program draws on.
//
// $VORBEL_SCREEN=offscreen keeps the screen in memory (tests, screenshots,
// headless runs of real processes). Otherwise the desktop window of the SDL2
// host is opened; where no display is available StartScreen writes why to
// stderr and fails, and the program should exit non-zero.
// Call once, on the thread that starts the program, before windows are made:
// that thread runs the program's message loop, which SIGTERM, SIGINT, SIGHUP
// and the close button of the desktop window end (platform/gui/EndRequest.h).
// A program that a signal asked to end and that has not ended in order
// within seconds ends with exit code 1; so does one whose X display goes
// away (DisplayLoss.h).
#pragma once

#include "platform/base/HResult.h"

namespace platform::host {

HRESULT StartScreen();
// Closes the desktop window, if one is open. Safe to call more than once.
void StopScreen();

}  // namespace platform::host
