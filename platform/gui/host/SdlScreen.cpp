#include "platform/gui/host/SdlScreen.h"

#include "platform/base/Utf.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/GdiInternal.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/PaintInternal.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/gui/host/DisplayLoss.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::host {
namespace {

constexpr Uint32 kFrameMs = 30;  // at most one picture this often: changes in a burst are shown together
// How often the host looks at a desktop whose connection it cannot watch.
constexpr int kUnwatchedMs = 10;

// Text the program put on the clipboard, waiting for the host thread to hand
// it to the desktop (only that thread calls SDL).
std::mutex clipboardMutex;
std::optional<std::string> clipboardOut;

std::atomic<SdlScreen::StepHook> g_stepHook{nullptr};
const ProcessHookListing kStepHookListing{"the screen host's step hook",
                                          [] { return InstalledReading(g_stepHook.load() != nullptr); }};

void AtStep(SdlScreen::Step step, int waitMs) {
  if (SdlScreen::StepHook hook = g_stepHook.load()) hook(step, waitMs);
}

std::atomic<SdlScreen::WakeWriteHook> g_wakeWriteHook{nullptr};
const ProcessHookListing kWakeWriteHookListing{"the screen host's wake-up write hook",
                                               [] { return InstalledReading(g_wakeWriteHook.load() != nullptr); }};

void WakeHost();
void TheHostChanged();
void TheHostLost();

void MirrorClipboard(const std::u16string& text) {
  {
    std::lock_guard lock(clipboardMutex);
    clipboardOut = Utf16ToUtf8(text);
  }
  WakeHost();
}

// The virtual key of a desktop key; 0 for keys the device has no key for.
UINT VirtualKeyOf(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return (UINT)('A' + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return (UINT)('0' + (sym - SDLK_0));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return VK_F1 + (UINT)(sym - SDLK_F1);
  switch (sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LSHIFT: return VK_LSHIFT;
    case SDLK_RSHIFT: return VK_RSHIFT;
    case SDLK_LCTRL: return VK_LCONTROL;
    case SDLK_RCTRL: return VK_RCONTROL;
    case SDLK_LALT: return VK_LMENU;
    case SDLK_RALT: return VK_RMENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    default: return 0;
  }
}

// Keys whose characters arrive as text (so that every keyboard layout types
// what its keys show); they go in as WM_KEYDOWN only with Ctrl or Alt held.
bool TypesText(SDL_Keycode sym) { return sym > SDLK_SPACE && sym < 0x7F; }

class Host {
 public:
  HRESULT Start() {
    std::unique_lock lock(mutex_);
    if (thread_.joinable()) return S_OK;
    // What the loss left of SDL is never used again.
    if (lost_.load()) {
      std::fprintf(stderr, "No screen is available (the display went away).\n");
      return E_FAIL;
    }
    // Made once and kept: other threads may still be waking the host of an
    // earlier start through it.
    if (wakeFd_.load() < 0) {
      const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (fd < 0) {
        std::fprintf(stderr, "The screen host cannot start: it has no descriptor to be woken through (%s).\n",
                     std::strerror(errno));
        return E_FAIL;
      }
      wakeFd_.store(fd);
    }
    started_ = false;
    startResult_ = E_FAIL;
    stop_ = false;
    ended_ = false;
    thread_ = std::thread([this] { Run(); });
    startedCv_.wait(lock, [this] { return started_; });
    HRESULT hr = startResult_;
    if (FAILED(hr)) {
      lock.unlock();
      thread_.join();
    }
    return hr;
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      if (!thread_.joinable()) return;
      // Reached from the host thread only through exit() there (a library
      // that ends the program): it cannot wait for itself. After a loss the
      // host thread stays where the loss found it.
      if (thread_.get_id() == std::this_thread::get_id() || lost_.load()) {
        thread_.detach();
        return;
      }
      stop_ = true;
    }
    Wake();
    // The host thread may be painting this thread's windows as it is asked to
    // stop: it sends them WM_PAINT and waits. Take those until it has ended
    // (or the display went away under it). Each round wakes it once more, past
    // wakePending_: the end never rests on a single wake-up.
    std::unique_lock lock(mutex_);
    while (!ended_ && !lost_.load()) {
      frameCv_.wait_for(lock, std::chrono::milliseconds(5));
      lock.unlock();
      WriteWake();
      MSG msg;
      PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
      lock.lock();
    }
    if (!ended_) {
      thread_.detach();
      return;
    }
    lock.unlock();
    thread_.join();
  }

  // The picture may have changed, or there is something else to do: the
  // host thread leaves its wait. No SDL here: only the host thread may meet
  // a broken display.
  void Changed() {
    changed_.store(true);
    Wake();
  }
  // Whoever wakes the host has first set down what it wants (the stop, a
  // frame asked for, a change, the clipboard); after each wake-up the host
  // looks at all of that before it sleeps again. wakePending_ saves a write
  // for each change made while a wake-up is on its way. Invariant: while it
  // is set, either the counter holds a write the host has not drained (or
  // one is being written), or the host has drained the counter and not yet
  // cleared the flag, and so has still to look for work. So the host drains
  // first and clears after (TakeWake): a Wake() between the two writes
  // nothing, and the look that follows sees what it set down. (Cleared
  // first, a Wake() between the two would write just before the drain and
  // leave the flag set over an empty counter: every later Wake() would then
  // return without a write while the host slept.)
  void Wake() {
    if (lost_.load() || wakePending_.exchange(true)) return;
    WriteWake();
  }
  // Adds one to the counter (a counter too full to take it wakes the host anyway).
  void WriteWake() {
    const int fd = wakeFd_.load();
    if (fd < 0 || lost_.load()) return;
    if (SdlScreen::WakeWriteHook hook = g_wakeWriteHook.load(); hook != nullptr && !hook()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
  }

  // On the host thread, inside Xlib's handler: no SDL, no X.
  void Lost() {
    lost_.store(true);
    {
      std::lock_guard lock(mutex_);
      frameCv_.notify_all();
    }
    if (!gui::RequestBoundedEnd(1)) CloseTopLevelWindows();
  }

  bool IsRunning() {
    std::lock_guard lock(mutex_);
    return thread_.joinable() && started_ && SUCCEEDED(startResult_) && !lost_.load();
  }
  bool WasLost() const { return lost_.load(); }

  SdlScreen::Placement GetPlacement() {
    std::lock_guard lock(mutex_);
    return placement_;
  }

  bool WaitForFrame(DWORD timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable() || FAILED(startResult_) || lost_.load()) return false;
    std::uint64_t wanted = ++frameRequests_;
    lock.unlock();
    Wake();
    lock.lock();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (framesShown_ < wanted && !stop_ && !lost_.load()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      frameCv_.wait_for(lock, std::chrono::milliseconds(5));
      // The frame paints this thread's windows through sent WM_PAINTs: take them.
      lock.unlock();
      MSG msg;
      PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
      lock.lock();
    }
    return !stop_ && !lost_.load();
  }

  ~Host() {
    Stop();
    if (wakeFd_.load() >= 0) close(wakeFd_.load());
  }

 private:
  void ReportStart(HRESULT hr) {
    std::lock_guard lock(mutex_);
    started_ = true;
    startResult_ = hr;
    startedCv_.notify_all();
  }

  void Run() {
    // The program watches the end signals itself (ScreenHost.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The picture is copied by the processor anyway: the window's own
    // framebuffer, not a texture of an OpenGL renderer (which brings the
    // whole GL stack in to show one image).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Every click on the device screen is a tap. SDL drops a click that comes
    // with the window's taking the keyboard (which a desktop without a
    // window manager gives it as it maps it): on a busy machine the first tap
    // after the window opened could be lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    EndOnDisplayLoss(TheHostLost);
    const std::string problem = OpenVideo();
    if (!problem.empty()) {
      std::fprintf(stderr, "No screen is available (%s): run with a display, or set VORBEL_SCREEN=offscreen.\n",
                   problem.c_str());
      SDL_Quit();
      ReportStart(E_FAIL);
      return;
    }
    gdi::OffscreenScreen::Start();
    TakeWake();  // what was left from an earlier start
    gdi::OffscreenScreen::SetChangeListener([] { TheHostChanged(); });
    ReportStart(S_OK);
    SDL_StartTextInput();
    platform::gui::SetClipboardListener(MirrorClipboard);
    TakeDesktopClipboard();
    // Nothing is drawn or read until something changes: the host sleeps
    // until the desktop sends something or it is woken (a change of the
    // picture, a frame asked for, the clipboard, the stop).
    Uint32 lastShown = 0;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
      }
      GiveDesktopClipboard();
      if (FrameRequested() || (changed_.load() && SDL_GetTicks() - lastShown >= kFrameMs)) {
        changed_.store(false);
        ShowScreen();
        lastShown = SDL_GetTicks();
      }
      // Last before the sleep: what the desktop sent meanwhile, read off its
      // connection, so that nothing waits in Xlib's queue while the host
      // sleeps on the connection.
      SDL_Event e;
      bool handled = false;
      while (SDL_PollEvent(&e)) {
        Handle(e);
        handled = true;
      }
      if (!handled) AwaitWork(lastShown);
    }
    gdi::OffscreenScreen::SetChangeListener(nullptr);
    platform::gui::SetClipboardListener(nullptr);
    SDL_StopTextInput();
    CloseWindow();
    SDL_Quit();
    std::lock_guard lock(mutex_);
    ended_ = true;
    frameCv_.notify_all();
  }

  // Until the desktop or the program has something for the host: the
  // desktop's connection and the wake-up descriptor are watched, for at most
  // as long as the next frame may wait.
  void AwaitWork(Uint32 lastShown) {
    {
      std::lock_guard lock(mutex_);
      if (stop_ || frameRequests_ > framesShown_) return;
    }
    int waitMs = -1;
    if (changed_.load()) {
      const Uint32 since = SDL_GetTicks() - lastShown;
      if (since >= kFrameMs) return;
      waitMs = (int)(kFrameMs - since);
    }
    if (window_ != nullptr && displayFd_ < 0 && (waitMs < 0 || waitMs > kUnwatchedMs)) waitMs = kUnwatchedMs;
    AtStep(SdlScreen::Step::kLooked, waitMs);
    pollfd watched[2] = {{wakeFd_.load(), POLLIN, 0}, {displayFd_, POLLIN, 0}};
    poll(watched, displayFd_ >= 0 ? 2 : 1, waitMs);
    AtStep(SdlScreen::Step::kWoken, waitMs);
    TakeWake();
  }

  // The counter drained first, the flag cleared after (see Wake).
  void TakeWake() {
    std::uint64_t wakes = 0;
    [[maybe_unused]] const ssize_t got = read(wakeFd_.load(), &wakes, sizeof wakes);
    AtStep(SdlScreen::Step::kTakingWake, -1);
    wakePending_.store(false);
  }

  // Starts SDL's video on the desktop the environment names; why not, or
  // empty. Left to itself SDL falls back to drivers without a desktop (an
  // invisible surface), where the program would run on unseen, so only the
  // desktop drivers whose display is named are tried, unless the user names
  // a driver. An empty variable names nothing.
  static std::string OpenVideo() {
    auto named = [](const char* name) {
      const char* value = std::getenv(name);
      return value != nullptr && *value != '\0';
    };
    if (!named("SDL_VIDEODRIVER")) {
      std::string drivers;
      if (named("DISPLAY")) drivers = "x11";
      if (named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
      if (drivers.empty()) return "no display";
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);  // also over an empty variable
    }
    if (InitVideo() == 0) return {};
    std::string problem = SDL_GetError();
    if (named("DISPLAY"))
      problem = "the display \"" + std::string(std::getenv("DISPLAY")) + "\" cannot be opened: " + problem;
    return problem;
  }

  // SDL asks D-Bus for the desktop's session bus (screen saver, input
  // methods). Where none is running, libdbus would start one through the X
  // server, and that path leaks what it read; such a start is not wanted
  // anyway, so for SDL's start the session bus is plainly absent. The
  // variable is put back before anything else runs.
  static int InitVideo() {
    const bool noBus = std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr;
    if (noBus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (noBus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    return rc;
  }

  // The desktop window opens when the program first shows a window, so that
  // a start that only hands its command line over shows nothing.
  void ShowScreen() {
    if (!window_) {
      bool shown = false;
      for (HWND h : gdi::LocalTopLevelWindows()) shown = shown || IsWindowVisible(h);
      if (!shown) {
        MarkFramesShown();
        return;
      }
      if (!OpenWindow()) {
        std::fprintf(stderr, "The screen window cannot open: %s\n", SDL_GetError());
        CloseWindow();
        MarkFramesShown();
        gui::RequestEnd(1);
        return;
      }
    }
    Present();
  }

  void MarkFramesShown() {
    std::lock_guard lock(mutex_);
    framesShown_ = frameRequests_;
    frameCv_.notify_all();
  }

  bool OpenWindow() {
    gdi::ScreenMode m = gdi::CurrentScreen();
    double scale = FitScale(m.width, m.height);
    int w = std::max(1, (int)(m.width * scale));
    int h = std::max(1, (int)(m.height * scale));
    window_ = SDL_CreateWindow("Quendrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    displayFd_ = DisplayConnectionOf(window_);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    return MakeTexture(m.width, m.height);
  }

  // The largest scale up to 1 at which the screen fits the desktop's work area.
  static double FitScale(int width, int height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return 1.0;
    double sx = (usable.w - 40) / (double)width;
    double sy = (usable.h - 80) / (double)height;
    return std::clamp(std::min(sx, sy), 0.25, 1.0);
  }

  bool MakeTexture(int width, int height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) return false;
    // The renderer scales the picture and maps the mouse back to device pixels.
    SDL_RenderSetLogicalSize(renderer_, width, height);
    textureW_ = width;
    textureH_ = height;
    last_.clear();
    return true;
  }

  void CloseWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    displayFd_ = -1;
  }

  bool FrameRequested() {
    std::lock_guard lock(mutex_);
    return frameRequests_ > framesShown_;
  }

  // Copies the device screen into the window when it changed (or when asked).
  void Present() {
    std::uint64_t request;
    {
      std::lock_guard lock(mutex_);
      request = frameRequests_;
    }
    gdi::ScreenMode m = gdi::CurrentScreen();
    if (m.width != textureW_ || m.height != textureH_) {
      if (!MakeTexture(m.width, m.height)) return;
      double scale = FitScale(m.width, m.height);
      SDL_SetWindowSize(window_, std::max(1, (int)(m.width * scale)), std::max(1, (int)(m.height * scale)));
    }
    HBITMAP bitmap = gdi::OffscreenScreen::Capture();
    if (!bitmap) return;
    bool changed = false;
    {
      std::lock_guard gdiLock(gdi::GdiLock());
      auto bm = gdi::FindAs<gdi::BitmapObject>(bitmap, gdi::Kind::Bitmap);
      if (bm && bm->surface && bm->surface->width() == textureW_ && bm->surface->height() == textureH_) {
        bm->surface->Flush();
        const auto* data = cairo_image_surface_get_data(bm->surface->get());
        int stride = cairo_image_surface_get_stride(bm->surface->get());
        size_t size = (size_t)stride * textureH_;
        if (last_.size() != size || std::memcmp(last_.data(), data, size) != 0 || dirtyWindow_) {
          last_.assign(data, data + size);
          SDL_UpdateTexture(texture_, nullptr, data, stride);
          changed = true;
        }
      }
    }
    DeleteObject(bitmap);
    if (changed || request > framesShownLocked()) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_RenderPresent(renderer_);
      dirtyWindow_ = false;
    }
    UpdatePlacement();
    std::lock_guard lock(mutex_);
    framesShown_ = std::max(framesShown_, request);
    frameCv_.notify_all();
  }

  std::uint64_t framesShownLocked() {
    std::lock_guard lock(mutex_);
    return framesShown_;
  }

  void UpdatePlacement() {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    double scale = std::min(w / (double)textureW_, h / (double)textureH_);
    // The logical size is centred in the window when the aspect differs.
    SdlScreen::Placement p{x + (int)((w - textureW_ * scale) / 2), y + (int)((h - textureH_ * scale) / 2), scale};
    std::lock_guard lock(mutex_);
    placement_ = p;
  }

  static POINT DevicePoint(int x, int y) { return POINT{x, y}; }

  // The desktop's clipboard text, when it changed, becomes the program's.
  void TakeDesktopClipboard() {
    if (!SDL_HasClipboardText()) return;
    char* text = SDL_GetClipboardText();
    if (text && desktopText_ != text) {
      desktopText_ = text;
      platform::gui::ReplaceClipboardText(Utf8ToUtf16(text));
    }
    SDL_free(text);
  }
  void GiveDesktopClipboard() {
    std::optional<std::string> text;
    {
      std::lock_guard lock(clipboardMutex);
      text.swap(clipboardOut);
    }
    if (!text) return;
    desktopText_ = *text;  // so that its own update event does not bring it back
    SDL_SetClipboardText(text->c_str());
  }

  // When nobody runs the program's loop (no end thread to tell), its windows close.
  static void CloseTopLevelWindows() {
    for (HWND h : gdi::LocalTopLevelWindows()) PostMessage(h, WM_CLOSE, 0, 0);
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_CLIPBOARDUPDATE:
        TakeDesktopClipboard();
        break;
      case SDL_QUIT:
        // The desktop window closed: the program ends, or, when nobody runs
        // its loop for the program, its windows close.
        if (!gui::RequestEnd(0)) CloseTopLevelWindows();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_MOVED) {
          dirtyWindow_ = true;
          changed_.store(true);
        }
        // Not every desktop tells of a new clipboard owner: look again when
        // the user comes back to the window, as after copying elsewhere.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_ENTER) {
          TakeDesktopClipboard();
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (down) TakeDesktopClipboard();  // before a tap that may paste
        // A desktop without a window manager gives the keyboard to nobody
        // once the window that had it closes (quick entry's): a click takes
        // it back, as a window manager does.
        if (down && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS)) SDL_SetWindowInputFocus(window_);
        // The user came to this program: its window in front is the one in
        // front again, also for the other programs (one started after it
        // took the foreground). The user's own input says so; the desktop's
        // focus events may come late, after the user went elsewhere.
        if (down) gui::TakeForegroundBack();
        POINT pt = DevicePoint(e.button.x, e.button.y);
        pointer_ = pt;
        if (e.button.button == SDL_BUTTON_LEFT) {
          UINT msg = down ? (e.button.clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
          gui::PostMouseInput(msg, pt, down ? MK_LBUTTON : 0);
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
          // The right button is a finished tap-and-hold at the point.
          gui::SetKeyDown(VK_RBUTTON, down);
          gui::PostMouseInput(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, pt, down ? MK_LBUTTON : 0);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        pointer_ = DevicePoint(e.motion.x, e.motion.y);
        if (e.motion.state & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)) {
          gui::PostMouseInput(WM_MOUSEMOVE, pointer_, MK_LBUTTON);
        }
        break;
      case SDL_MOUSEWHEEL: {
        // The wheel turns what is under the pointer (a scrolling page, a list).
        int turn = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) turn = -turn;
        if (turn != 0) gui::PostWheelInput(pointer_, turn * WHEEL_DELTA);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        if (down) gui::TakeForegroundBack();  // as a tap does
        SDL_Keycode sym = e.key.keysym.sym;
        UINT vk = VirtualKeyOf(sym);
        if (!vk) break;
        bool chord = (e.key.keysym.mod & (KMOD_CTRL | KMOD_LALT)) != 0;
        if (TypesText(sym) && !chord) gui::SetKeyDown(vk, down);
        else gui::PostKeyInput(vk, down);
        break;
      }
      case SDL_TEXTINPUT: {
        std::u16string text = Utf8ToUtf16(e.text.text);
        for (char16_t c : text) {
          if (c != u' ') gui::PostCharInput(c);  // the space key already typed it
        }
        break;
      }
      default:
        break;
    }
  }

  std::atomic<bool> changed_{false};
  std::atomic<bool> wakePending_{false};
  std::atomic<bool> lost_{false};  // the display went away: the host thread stays in Xlib's handler
  std::atomic<int> wakeFd_{-1};    // an eventfd: other threads wake the host through it
  std::mutex mutex_;
  std::condition_variable startedCv_;
  std::condition_variable frameCv_;
  std::thread thread_;
  bool started_ = false;
  bool stop_ = false;
  bool ended_ = false;  // the host thread has left its loop
  HRESULT startResult_ = E_FAIL;
  std::uint64_t frameRequests_ = 0;
  std::uint64_t framesShown_ = 0;
  SdlScreen::Placement placement_;

  // Used on the host thread only.
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int displayFd_ = -1;  // the desktop connection behind window_, when it can be watched
  int textureW_ = 0;
  int textureH_ = 0;
  bool dirtyWindow_ = false;
  POINT pointer_{};  // where the desktop's pointer is on the device screen
  std::vector<unsigned char> last_;
  std::string desktopText_;
};

Host& TheHost() {
  static Host host;
  return host;
}

void TheHostChanged() { TheHost().Changed(); }
void TheHostLost() { TheHost().Lost(); }
void WakeHost() { TheHost().Wake(); }

}  // namespace

HRESULT SdlScreen::Start() { return TheHost().Start(); }
void SdlScreen::Stop() { TheHost().Stop(); }
bool SdlScreen::IsRunning() { return TheHost().IsRunning(); }
bool SdlScreen::WasLost() { return TheHost().WasLost(); }
SdlScreen::Placement SdlScreen::GetPlacement() { return TheHost().GetPlacement(); }
bool SdlScreen::WaitForFrame(DWORD timeoutMs) { return TheHost().WaitForFrame(timeoutMs); }
SdlScreen::StepHook SdlScreen::ExchangeStepHook(StepHook hook) { return g_stepHook.exchange(hook); }
SdlScreen::WakeWriteHook SdlScreen::ExchangeWakeWriteHook(WakeWriteHook hook) { return g_wakeWriteHook.exchange(hook); }

}  // namespace platform::host
