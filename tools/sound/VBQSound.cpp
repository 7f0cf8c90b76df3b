/*
 * Checks the path before anything else, so an unusable one ends in a beep without starting COM.
 * Otherwise a window hosts the player control, playback is started, and the thread pumps messages
 * until a deadline worked out from the media's duration. One result variable runs through it all,
 * and the playing steps overwrite what creating the control left there.
 */
#include "tools/sound/VBQSound.h"

#include "platform/base/Bstr.h"
#include "platform/base/String.h"
#include "platform/com/ComInit.h"
#include "platform/com/media/MediaPlayer.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Module.h"
#include "platform/system/Thread.h"
#include "platform/system/TickCount.h"

namespace {

constexpr const TCHAR* kHostClass = u"VBQ_MPHOST_Class";
constexpr const TCHAR* kHostWindow = u"VBQ_MPHOST_Window";
constexpr const TCHAR* kPlayerClsid = u"{6BF52A52-394A-11d3-B153-00C04F79FAA6}";

LRESULT HostWndProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

HWND CreateHostWindow() {
  WNDCLASS wc{};
  wc.lpfnWndProc = &HostWndProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = kHostClass;
  RegisterClass(&wc);
  return CreateWindow(kHostClass, kHostWindow, WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
}

// The play time in milliseconds; the last failing step's result in *hr.
double StartPlaying(IUnknown* control, const CString& path, HRESULT* hr) {
  ComPtr<IWMPCore> player;
  *hr = control->QueryInterface(IID_IWMPCore, player.OutVoid());
  if (FAILED(*hr)) return 0;
  ComPtr<IWMPSettings> settings;
  // The volume is optional: a failure here leaves *hr alone and the sound still plays.
  if (SUCCEEDED(player->get_settings(settings.Out())) && settings) settings->put_volume(100);
  ComPtr<IWMPControls> controls;
  *hr = player->get_controls(controls.Out());
  if (FAILED(*hr)) return 0;
  CBstr url = CBstr::Copy(path.GetString());
  *hr = player->put_URL(url.Get());
  if (FAILED(*hr)) return 0;
  *hr = controls->play();
  if (FAILED(*hr)) return 0;
  ComPtr<IWMPMedia> media;
  // Without an item the sound already plays, so *hr stays a success and the time falls back to
  // 3000.
  if (FAILED(controls->get_currentItem(media.Out()))) media.Reset();
  return GetPlayTime(media.get());
}

}  // namespace

double GetPlayTime(IWMPMedia* media) {
  // Stays for a negative duration too: 2.5 s gives 2500, 0 gives 10000, -1 gives 3000.
  double playTime = 3000;
  double seconds = 0;
  if (media != nullptr && SUCCEEDED(media->get_duration(&seconds))) {
    if (seconds > 0) playTime = seconds * 1000;
    if (seconds == 0) playTime = 10000;
  }
  return playTime;
}

HRESULT VBQSoundMain(LPCTSTR commandLine) {
  CString path(commandLine != nullptr ? commandLine : u"");
  // The length check keeps a lone quote from counting as both ends; a bare pair becomes empty and
  // beeps below.
  if (path.GetLength() >= 2 && path[0] == u'"' && path[path.GetLength() - 1] == u'"') {
    path = path.Mid(1, path.GetLength() - 2);
  }
  if (path.IsEmpty() || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
    MessageBeep(MB_ICONHAND);
    return S_OK;
  }
  HRESULT hr = CoInitializeEx(nullptr, 0);
  if (FAILED(hr)) return hr;
  AtlAxWinInit();
  HWND host = CreateHostWindow();
  MSG msg{};
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
  if (host == nullptr) {
    CoUninitialize();
    return hr;
  }
  IUnknown* container = nullptr;
  IUnknown* control = nullptr;
  hr = AtlAxCreateControlEx(kPlayerClsid, host, nullptr, &container, &control);
  if (SUCCEEDED(hr)) {
    const double playTime = StartPlaying(control, path, &hr);
    if (SUCCEEDED(hr)) {
      // Ends after the sound's time, not when the player says it is over.
      const DWORD deadline = GetTickCount() + 100 + static_cast<DWORD>(playTime);
      // The signed difference holds when the tick count wraps: at 0xFFFFFFF0 with the deadline at
      // 0x10 it is -32, so the wait goes on.
      while (static_cast<LONG>(GetTickCount() - deadline) < 0) {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessage(&msg);
        }
        Sleep(10);
      }
    }
  }
  // Either may be null after a failed creation; both must be released while COM is still
  // initialized.
  if (control != nullptr) control->Release();
  if (container != nullptr) container->Release();
  DestroyWindow(host);
  CoUninitialize();
  return hr;
}
