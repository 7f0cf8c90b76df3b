// Choosing and starting the screen a program draws on.
//
// $VORBEL_SCREEN=offscreen keeps the screen in memory (tests, screenshots,
// headless runs of real processes). Otherwise the desktop window of the SDL2
// host is opened; where no display is available StartScreen writes why to
// stderr and fails, and the program should exit non-zero.
// Call once, on the thread that starts the program, before windows are made:
// that thread runs the program's message loop, which SIGTERM, SIGINT, SIGHUP,
// the close button of the desktop window and the loss of the desktop's
// display end (platform/gui/EndRequest.h): the command in hand finishes and
// the program closes what it has open, as on its own exit. A program that a
// signal or the loss asked to end and that has not ended in order within
// seconds ends with exit code 1.
#pragma once

#include "platform/base/HResult.h"

namespace platform::host {

HRESULT StartScreen();
// Closes the desktop window, if one is open. Safe to call more than once.
// False when the display went away while the program ran: the program then
// exits with 1, however it ended.
bool StopScreen();
// Whether the program draws on the desktop, where a person sees it (the SDL2
// host), rather than in memory.
bool IsOnDesktop();

}  // namespace platform::host
