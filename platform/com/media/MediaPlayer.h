// The platform's media player control, and the control hosting that puts it
// into a window (AtlAxWinInit, AtlAxCreateControlEx).
//
// The player is a built-in COM class (CLSID_WindowsMediaPlayer, created by
// CoCreateInstance without registration) backed by SDL2_mixer: it plays WAV,
// MP3 and OGG files, reports a file's duration in seconds and honours the
// volume (0 to 100). Where the host has no audio device it plays to nothing
// (SDL's dummy audio driver) and still reports the duration.
//
// Its interfaces, as the programs call them:
//   IWMPCore      put_URL (the file; loads it), get_URL, get_controls, get_settings
//   IWMPControls  play, stop, get_currentItem (the loaded file)
//   IWMPSettings  put_volume, get_volume
//   IWMPMedia     get_duration (seconds, 0 when unknown)
// A file that cannot be read fails put_URL with HRESULT_FROM_WIN32
// (ERROR_FILE_NOT_FOUND) or E_FAIL (not a sound the player knows).
//
// Thread rules: the objects are used on the thread that made them; the
// sound plays on the audio library's own thread.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/gui/WinTypes.h"

DEFINE_GUID(CLSID_WindowsMediaPlayer, 0x6BF52A52, 0x394A, 0x11D3, 0xB1, 0x53, 0x00, 0xC0, 0x4F, 0x79, 0xFA, 0xA6);
DEFINE_GUID(IID_IWMPCore, 0x6BF52A4F, 0x394A, 0x11D3, 0xB1, 0x53, 0x00, 0xC0, 0x4F, 0x79, 0xFA, 0xA6);

struct IWMPMedia : IUnknown {
  virtual HRESULT get_duration(double* pDuration) = 0;

 protected:
  ~IWMPMedia() = default;
};

struct IWMPSettings : IUnknown {
  virtual HRESULT put_volume(long lVolume) = 0;
  virtual HRESULT get_volume(long* plVolume) = 0;

 protected:
  ~IWMPSettings() = default;
};

struct IWMPControls : IUnknown {
  virtual HRESULT play() = 0;
  virtual HRESULT stop() = 0;
  virtual HRESULT get_currentItem(IWMPMedia** ppMedia) = 0;

 protected:
  ~IWMPControls() = default;
};

struct IWMPCore : IUnknown {
  virtual HRESULT put_URL(BSTR bstrURL) = 0;
  virtual HRESULT get_URL(BSTR* pbstrURL) = 0;
  virtual HRESULT get_controls(IWMPControls** ppControl) = 0;
  virtual HRESULT get_settings(IWMPSettings** ppSettings) = 0;

 protected:
  ~IWMPCore() = default;
};

struct IStream;

// Makes control hosting available (and the built-in player class known).
BOOL AtlAxWinInit();
// Creates the control named by its CLSID text inside the window; the
// container and the control come back with a reference each.
HRESULT AtlAxCreateControlEx(LPCOLESTR lpszName, HWND hWnd, IStream* pStream, IUnknown** ppUnkContainer,
                             IUnknown** ppUnkControl);
