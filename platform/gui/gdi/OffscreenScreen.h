// The offscreen screen: the device's screen kept in memory. It composes the
// visible top-level windows of this process (bottom of the z-order first)
// and the drag image into one picture, which tests and screenshots read or
// write as PNG. No display is needed.
//
// Chosen with VORBEL_SCREEN=offscreen (platform/gui/host/ScreenHost.h); the
// desktop window of the SDL2 host shows the same picture. Its size comes from
// $VORBEL_SCREEN_SIZE ("240x320", "640x480" for landscape; default 480x640).
// Capture and WritePng first let every window of the process with an update
// region paint (WM_PAINT is sent, so windows of other threads need their
// threads pumping messages). Any thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/gui/gdi/Gdi.h"

#include <filesystem>

namespace platform::gdi {

class OffscreenScreen {
 public:
  // Sets the screen up (size from the environment) and tells the window
  // manager its size; rotations from ChangeDisplaySettingsEx resize it and
  // send WM_SETTINGCHANGE to this process's top-level windows.
  static void Start();
  // A new bitmap of the whole screen as it looks now (the caller deletes it).
  static HBITMAP Capture();
  static HRESULT WritePng(const std::filesystem::path& path);

  // Whoever shows the screen (the desktop host) is told when its picture
  // may have changed: a window painted or drew, windows appeared, moved or
  // went, the drag image moved. The listener is called on any thread, with
  // the drawing layer's locks held at times: it must only take note.
  using ChangeListener = void (*)();
  static void SetChangeListener(ChangeListener listener);
  static void NotifyChanged();
};

}  // namespace platform::gdi
